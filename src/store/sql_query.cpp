#include "store/sql_query.h"

#include "store/sql_dialect.h"
#include "text/format_float.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace kelda {

namespace {
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}
} // namespace

bool QueryModel::isNumericColumn(int column) const
{
    if (isNumberType(record().field(column).metaType().id()))
        return true;
    // SQLite names no type for computed columns: the first value that is not NULL tells.
    // Kept per column until the next query.
    const auto known = numericColumns_.find(column);
    if (known != numericColumns_.end())
        return known.value();
    for (int row = 0; row < std::min(rowCount(), 64); ++row) {
        const QVariant v = QSqlQueryModel::data(index(row, column), Qt::EditRole);
        if (!v.isNull()) {
            const bool numeric = isNumberType(v.typeId());
            numericColumns_.insert(column, numeric);
            return numeric;
        }
    }
    return false;
}

void QueryModel::queryChange()
{
    numericColumns_.clear();
    QSqlQueryModel::queryChange();
}

namespace {
// What a numeric column shows for the role; invalid for the roles a number does not change.
QVariant numberData(const QVariant& value, int role)
{
    if (role == Qt::DisplayRole)
        return value.isNull() ? QString() : FormatFloat(QString::fromLatin1(SqlQuery::kNumberFormat), value.toDouble());
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}
} // namespace

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if ((role == Qt::DisplayRole || role == Qt::TextAlignmentRole) && index.isValid() && isNumericColumn(index.column()))
        return numberData(QSqlQueryModel::data(index, Qt::EditRole), role);
    return QSqlQueryModel::data(index, role);
}

void RowsModel::setRows(store::Rows rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    titles_.clear();
    numeric_.clear();
    for (int c = 0; c < rows_.shape.count(); ++c) {
        bool numeric = isNumberType(rows_.shape.field(c).metaType().id());
        // A computed column names no type: its first value that is not NULL tells.
        if (!numeric)
            for (const QVariantList& row : rows_.values)
                if (!row[c].isNull()) {
                    numeric = isNumberType(row[c].typeId());
                    break;
                }
        numeric_.append(numeric);
    }
    endResetModel();
}

void RowsModel::clear()
{
    setRows({});
}

int RowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.values.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.shape.count());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.values.size() || index.column() >= numeric_.size())
        return {};
    const QVariant& value = rows_.values[index.row()][index.column()];
    if (numeric_[index.column()] && (role == Qt::DisplayRole || role == Qt::TextAlignmentRole))
        return numberData(value, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return value;
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0
        && section < rows_.shape.count())
        return titles_.value(section, rows_.shape.fieldName(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RowsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= rows_.shape.count())
        return false;
    titles_.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

SqlQuery::SqlQuery(const QString& objectName, QObject* parent) : QObject(parent), model_(new QueryModel(this))
{
    setObjectName(objectName);
}

void SqlQuery::setSql(const QString& sql)
{
    close();
    sql_ = sql;
    params_.clear();
}

void SqlQuery::setParam(const QString& name, const QVariant& value)
{
    params_.insert(name.startsWith(u':') ? name : u':' + name, value);
}

void SqlQuery::setParams(const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        setParam(it.key(), it.value());
}

void SqlQuery::open()
{
    close();
    QSqlQuery q(db_);
    store::check(q, q.prepare(store::dialect(db_, sql_)));
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q.bindValue(it.key(), it.value());
    store::check(q, q.exec());
    model_->setQuery(std::move(q));
    if (model_->lastError().isValid())
        throw StoreError(model_->lastError().text());
    open_ = true;
    emit opened();
}

int SqlQuery::execSql()
{
    close();
    QSqlQuery q(db_);
    store::check(q, q.prepare(store::dialect(db_, sql_)));
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q.bindValue(it.key(), it.value());
    store::check(q, q.exec());
    return q.numRowsAffected();
}

void SqlQuery::close()
{
    if (!open_)
        return;
    model_->clear();
    open_ = false;
}

int SqlQuery::recordCount()
{
    while (model_->canFetchMore())
        model_->fetchMore();
    return model_->rowCount();
}

QVariant SqlQuery::value(int row, int column) const
{
    return model_->data(model_->index(row, column), Qt::EditRole);
}

QVariant SqlQuery::value(int row, const QString& field) const
{
    return value(row, model_->record().indexOf(field));
}

QString SqlQuery::displayText(int row, const QString& field) const
{
    return model_->data(model_->index(row, model_->record().indexOf(field)), Qt::DisplayRole).toString();
}

} // namespace kelda
