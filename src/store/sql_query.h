#pragma once
// A shared query of the data module (QrAnalyze, QrTotal, QrSMS, DmQuery): the screen that uses
// it sets the statement, binds named parameters (":P0", ":sDate") and opens or executes it.
// Text never becomes part of the statement: values go in only as bound parameters. Numeric
// result columns show as "###,##0;-###,##0".
#include "store/connection.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QVariantMap>

namespace kelda {

class QueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    using QSqlQueryModel::QSqlQueryModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // True when the column holds numbers, from the declared type or, for computed columns,
    // from the values themselves.
    bool isNumericColumn(int column) const;

protected:
    void queryChange() override;

private:
    mutable QHash<int, bool> numericColumns_;
};

// Rows read whole by store::fetchAll, for a grid: numbers show and align as on QueryModel, and
// column titles are set as on any model. Each read replaces the rows.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(store::Rows rows);
    void clear();
    // The columns' names and declared types.
    const QSqlRecord& record() const { return rows_.shape; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

private:
    store::Rows rows_;
    QList<bool> numeric_;
    QHash<int, QVariant> titles_;
};

class SqlQuery : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kNumberFormat = "###,##0;-###,##0";

    SqlQuery(const QString& objectName, QObject* parent = nullptr);

    void setDatabase(const QSqlDatabase& db) { db_ = db; }
    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    void setParams(const QVariantMap& params); // ":P0" -> value, each as setParam
    void clearParams() { params_.clear(); }

    // Runs the statement and keeps its result for grids and reading; throws StoreError.
    void open();
    // Runs a statement that returns no rows; gives the number of rows it changed.
    int execSql();
    void close();
    bool isOpen() const { return open_; }

    QueryModel* model() const { return model_; }
    // Reads all rows of the result (a grid reads them lazily instead).
    int recordCount();
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    QString displayText(int row, const QString& field) const;

signals:
    void opened();

private:
    QSqlDatabase db_;
    QString sql_;
    QVariantMap params_;
    QueryModel* model_;
    bool open_ = false;
};

} // namespace kelda
