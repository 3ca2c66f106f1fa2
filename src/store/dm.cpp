#include "store/dm.h"

#include "store/connection.h"
#include "store/create_db.h"

namespace kelda {

TDm* Dm = nullptr;

TDm::TDm(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Dm"));
    DataDir = AliasDataPath(QStringLiteral("Kelda"));
    database = store::open(DataDir, QString::fromLatin1(kConnection));

    DbGomast = addCursor("DbGomast", "GoMast.DB", DsGomast, "DsGomast");
    DbPay = addCursor("DbPay", "Pay.DB", DsPay, "DsPay");
    DbSangpum = addCursor("DbSangpum", "Sangpum.DB", DsSangpum, "DsSangpum");
    DbSetUp = addCursor("DbSetUp", "Setup.DB", DsSetup, "DsSetup");
    DbUser = addCursor("DbUser", "User.DB", DsUser, "DsUser");
    DbDamdang = addCursor("DbDamdang", "Damdang.DB", DsDamdang, "DsDamdang");
    DbAccount = addCursor("DbAccount", "Account.DB", DsAccount, "DsAccount");
    DbGaejung = addCursor("DbGaejung", "GAEJUNG.DB", DsGaejung, "DsGaejung");
    DbLabel = addCursor("DbLabel", "DmList.DB", DsLabel, "DsLabel");
    DbSales = addCursor("DbSales", "Sales.DB", DsSales, "DsSales");
    DbSaunpum = addCursor("DbSaunpum", "Saunpum.DB", DsSaunpum, "DsSaunpum");
    DbCompany = addCursor("DbCompany", "Company.DB", DsCompany, "DsCompany");
    DbSalesTemp = addCursor("DbSalesTemp", "SalesTmp.DB", DsSalesTemp, "DsSalesTemp");
    DbSangInOut = addCursor("DbSangInOut", "SangInOut.DB", DsSangInOut, "DsSangInOut");
    DbSalesCode = addCursor("DbSalesCode", "SalesCode.DB", DsSalesCode, "DsSalesCode");
    DbScedule = addCursor("DbScedule", "Scedule.DB", DsScedule, "DsScedule");
    DbBarCode = addCursor("DbBarCode", "Barcode.Db", DsBarcode, "DsBarcode");
    DbYeyak = addCursor("DbYeyak", "Yeyak.DB", DsYeyak, "DsYeyak");

    DbPay->setIndexName(QStringLiteral("IGono_Gdate"));
    DbPay->setMasterLink(DbGomast, QStringLiteral("Gono"), QStringLiteral("Gono"));
    DbYeyak->setIndexName(QStringLiteral("iGono"));
    DbYeyak->setMasterLink(DbGomast, QStringLiteral("Gono"), QStringLiteral("Gono"));

    QrAnalyze = new SqlQuery(QStringLiteral("QrAnalyze"), this);
    QrTotal = new SqlQuery(QStringLiteral("QrTotal"), this);
    QrSMS = new SqlQuery(QStringLiteral("QrSMS"), this);
    DmQuery = new SqlQuery(QStringLiteral("DmQuery"), this);
    for (SqlQuery* q : {QrAnalyze, QrTotal, QrSMS, DmQuery})
        q->setDatabase(database);
    DsAnalyze = QrAnalyze->model();
    DsTotal = QrTotal->model();
    DsSms = QrSMS->model();
    DsAnalyze->setObjectName(QStringLiteral("DsAnalyze"));
    DsTotal->setObjectName(QStringLiteral("DsTotal"));
    DsSms->setObjectName(QStringLiteral("DsSms"));

    try {
        OpenAllTables();
    } catch (...) {
        CloseAllTables();
        store::close(QString::fromLatin1(kConnection));
        throw;
    }
    Dm = this;
}

TDm::~TDm()
{
    CloseAllTables();
    // Cursors, models and queries hold the connection; they go before it is removed.
    qDeleteAll(children());
    cursors_.clear();
    database = QSqlDatabase();
    store::close(QString::fromLatin1(kConnection));
    if (Dm == this)
        Dm = nullptr;
}

TableCursor* TDm::addCursor(const char* name, const char* table, TableModel*& source, const char* sourceName)
{
    auto* c = new TableCursor(QString::fromLatin1(name), QString::fromLatin1(table), this);
    c->setDatabase(database);
    source = new TableModel(QString::fromLatin1(sourceName), c, this);
    cursors_.append(c);
    return c;
}

TableCursor* TDm::cursor(const QString& objectName) const
{
    for (TableCursor* c : cursors_)
        if (c->objectName().compare(objectName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TDm::OpenAllTables()
{
    for (TableCursor* c : cursors_)
        c->open();
}

void TDm::CloseAllTables()
{
    for (TableCursor* c : cursors_)
        c->close();
}

void TDm::Disconnect()
{
    CloseAllTables();
    for (SqlQuery* q : {QrAnalyze, QrTotal, QrSMS, DmQuery})
        q->close();
    // Every holder lets go of the connection before it is removed.
    for (TableCursor* c : cursors_)
        c->setDatabase(QSqlDatabase());
    for (SqlQuery* q : {QrAnalyze, QrTotal, QrSMS, DmQuery})
        q->setDatabase(QSqlDatabase());
    database = QSqlDatabase();
    store::close(QString::fromLatin1(kConnection));
}

void TDm::Reconnect()
{
    if (isConnected())
        return;
    database = store::open(DataDir, QString::fromLatin1(kConnection));
    for (TableCursor* c : cursors_)
        c->setDatabase(database);
    for (SqlQuery* q : {QrAnalyze, QrTotal, QrSMS, DmQuery})
        q->setDatabase(database);
    try {
        // The store now in place may be a restored one of an older version: it gets the
        // upgrade of the start before any screen reads it.
        CreateMissingTables(database);
        OpenAllTables();
    } catch (...) {
        Disconnect();
        throw;
    }
}

} // namespace kelda
