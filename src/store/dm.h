#pragma once
// The data module: one connection on the data directory, one cursor per table with its data
// source, and the four shared queries. The current row of DbGomast is the current customer of
// the whole program; DbPay (newest first) and DbYeyak follow it.
#include "store/sql_query.h"
#include "store/table_cursor.h"
#include "store/table_model.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>

namespace kelda {

class TDm : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kConnection = "Kelda";

    // Opens the store in DataDir (read from the alias) and every table cursor.
    explicit TDm(QObject* parent = nullptr);
    ~TDm() override;

    QSqlDatabase database;

    TableCursor* DbGomast;
    TableCursor* DbPay;
    TableCursor* DbSangpum;
    TableCursor* DbSetUp;
    TableCursor* DbUser;
    TableCursor* DbDamdang;
    TableCursor* DbAccount;
    TableCursor* DbGaejung;
    TableCursor* DbLabel;
    TableCursor* DbSales;
    TableCursor* DbSaunpum;
    TableCursor* DbCompany;
    TableCursor* DbSalesTemp;
    TableCursor* DbSangInOut;
    TableCursor* DbSalesCode;
    TableCursor* DbScedule;
    TableCursor* DbBarCode;
    TableCursor* DbYeyak;

    TableModel* DsGomast;
    TableModel* DsPay;
    TableModel* DsSangpum;
    TableModel* DsSetup;
    TableModel* DsUser;
    TableModel* DsDamdang;
    TableModel* DsAccount;
    TableModel* DsGaejung;
    TableModel* DsLabel;
    TableModel* DsSales;
    TableModel* DsSaunpum;
    TableModel* DsCompany;
    TableModel* DsSalesTemp;
    TableModel* DsSangInOut;
    TableModel* DsSalesCode;
    TableModel* DsScedule;
    TableModel* DsBarcode;
    TableModel* DsYeyak;

    SqlQuery* QrAnalyze;
    SqlQuery* QrTotal;
    SqlQuery* QrSMS;
    SqlQuery* DmQuery;
    QueryModel* DsAnalyze;
    QueryModel* DsTotal;
    QueryModel* DsSms;

    // Every table cursor, in the order they open.
    const QList<TableCursor*>& cursors() const { return cursors_; }
    TableCursor* cursor(const QString& objectName) const;

    void OpenAllTables();
    void CloseAllTables();
    // Closes every table and the connection, so that the files of the data directory can be
    // replaced (a restore); Reconnect opens the store of DataDir again, upgrades it as the
    // start-up does (CreateMissingTables) and opens every table. A failing Reconnect throws and
    // leaves the module disconnected.
    void Disconnect();
    void Reconnect();
    bool isConnected() const { return database.isValid() && database.isOpen(); }

private:
    TableCursor* addCursor(const char* name, const char* table, TableModel*& source, const char* sourceName);

    QList<TableCursor*> cursors_;
};

// The one data module of the run; null before it is created and after it is destroyed.
extern TDm* Dm;

} // namespace kelda
