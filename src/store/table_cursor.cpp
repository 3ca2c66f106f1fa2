/*
 * Walks one table's rows in key or index order, optionally limited to those linked to a master
 * cursor's row, and edits one row at a time. The current row is held apart from the key list and
 * the record pages, which load when a count or row number is needed and are dropped by
 * invalidateRows(). append() or edit() fill a separate edit record, setValue() changes it and
 * notes the field, and post() checks it, writes it and finds the row again. Moving to another row
 * cancels an edit. A connection must be set before open().
 */
#include "store/table_cursor.h"

#include "store/catalog.h"
#include "store/field_values.h"
#include "store/row_rules.h"
#include "store/statement_batch.h"
#include "store/transaction.h"
#include "text/initials.h"

#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

namespace kelda {
namespace {
// Rows read by one page query in recordAt(). Row 450 lies on page 450 / 200 = 2, at offset 450 -
// 400 = 50.
constexpr int kPageSize = 200;
// Caps the cache at 64 * 200 = 12800 records. When it is full, recordAt() drops the whole cache
// rather than picking a page to evict.
constexpr int kMaxCachedPages = 64;

// Quoting keeps the letter case of a name and lets an SQL keyword serve as a column or table name.
QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}
} // namespace

// The definition is looked up once. An unknown name throws here, so the other methods use table_
// without a null check.
TableCursor::TableCursor(const QString& objectName, const QString& tableName, QObject* parent)
    : QObject(parent), table_(findTable(tableName))
{
    setObjectName(objectName);
    if (!table_)
        throw StoreError(QStringLiteral("알 수 없는 테이블입니다: %1").arg(tableName));
}

void TableCursor::setDatabase(const QSqlDatabase& db)
{
    db_ = db;
}

// Opening an open cursor does nothing and keeps its row and any edit.
void TableCursor::open()
{
    if (isOpen())
        return;
    if (!store::tableExists(db_, table_->name))
        throw StoreError(QStringLiteral("테이블이 없습니다: %1").arg(table_->fileName));
    // The state must change before first(), because checkBrowse() refuses an inactive cursor.
    state_ = State::Browse;
    // Every query binds masterValue_, so it has to be read before first() runs one.
    if (master_)
        masterValue_ = master_->value(masterField_);
    invalidateRows();
    first();
    emit stateChanged();
}

void TableCursor::close()
{
    if (!isOpen())
        return;
    // Set before clearCurrent(), which then reports a change just when a row was current.
    state_ = State::Inactive;
    clearCurrent();
    invalidateRows();
    emit stateChanged();
    emit rowsReset();
}

// An empty name means row key order. An unknown name throws before anything changes, so the
// previous order stays in force.
void TableCursor::setIndexName(const QString& indexName)
{
    if (!indexName.isEmpty()) {
        const auto it = std::find_if(table_->indexes.begin(), table_->indexes.end(), [&](const IndexDef& ix) {
            return ix.name.compare(indexName, Qt::CaseInsensitive) == 0;
        });
        if (it == table_->indexes.end())
            throw StoreError(QStringLiteral("%1에 %2 색인이 없습니다.").arg(table_->fileName, indexName));
    }
    indexName_ = indexName;
    // The cached key statement contains the ORDER BY of the old index.
    keySql_.clear();
    if (isOpen()) {
        // The row stays current across the change of order. Only its row number moves, so it is
        // looked up again by key.
        const QVariant key = currentKey_;
        invalidateRows();
        if (!key.isValid() || !gotoKey(key))
            first();
        emit rowsReset();
    }
}

// A null master removes the link. No rows are reloaded here: the new link takes effect with
// open(), refresh() or the next change of the master's linked value.
void TableCursor::setMasterLink(TableCursor* master, const QString& masterField, const QString& detailField)
{
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    keySql_.clear();
    if (master_)
        connect(master_, &TableCursor::currentChanged, this, &TableCursor::onMasterChanged);
}

// The master signals currentChanged for every setValue() too, not just for moves, so the linked
// value is compared first and the detail rows reload when it differs.
void TableCursor::onMasterChanged()
{
    if (!isOpen() || !master_)
        return;
    const QVariant v = master_->value(masterField_);
    if (v == masterValue_ && v.isValid() == masterValue_.isValid())
        return;
    // An unsaved detail edit belongs to the master row just left, so it is dropped, not posted.
    if (state_ != State::Browse)
        cancel();
    masterValue_ = v;
    invalidateRows();
    first();
    emit rowsReset();
}

// The columns stand in the order of table_->fields, so an index from fieldIndex() is also the
// position in a fetched record. value() and recordAt() depend on this. The initials columns are
// not in the list.
QString TableCursor::columns() const
{
    if (columns_.isEmpty()) {
        QStringList cols;
        for (const FieldDef& f : table_->fields)
            cols.append(quoted(f.name));
        columns_ = cols.join(QStringLiteral(", "));
    }
    return columns_;
}

QString TableCursor::whereClause() const
{
    if (!master_)
        return {};
    return QStringLiteral(" WHERE %1 = ?").arg(quoted(detailField_));
}

// Gives one value exactly when whereClause() writes its one placeholder. In every statement these
// binds come first, because the link condition stands first in the WHERE.
QVariantList TableCursor::whereBinds() const
{
    if (!master_)
        return {};
    // A master without rows links to no rows at all.
    const QVariant v = masterValue_;
    return {v.isValid() && !v.isNull() ? v : QVariant(QStringLiteral("\x01"))};
}

// With reversed set, each column turns round, so the first row of the result is the last row of
// the normal order. An index on one descending date gives "date DESC, key DESC", and reversed
// "date, key".
QString TableCursor::orderClause(bool reversed) const
{
    QStringList parts;
    bool lastDesc = false;
    if (!indexName_.isEmpty()) {
        for (const IndexDef& ix : table_->indexes) {
            if (ix.name.compare(indexName_, Qt::CaseInsensitive) != 0)
                continue;
            for (int i = 0; i < ix.fields.size(); ++i) {
                // The comparison works as an exclusive or: a descending field read in reverse
                // becomes ascending. A field beyond the end of the descending list counts as
                // ascending.
                const bool desc = (i < ix.descending.size() && ix.descending[i]) != reversed;
                lastDesc = i < ix.descending.size() && ix.descending[i];
                parts.append(quoted(ix.fields[i]) + (desc ? QStringLiteral(" DESC") : QString()));
            }
        }
    }
    // Rows with equal index values keep a fixed order: by row key, in the direction of the
    // index's last field (so a date-descending index shows the newest entry of a day first).
    const bool keyDesc = lastDesc != reversed;
    parts.append(quoted(table_->rowKey()) + (keyDesc ? QStringLiteral(" DESC") : QString()));
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// True when the order is the ascending auto-increment key alone. Then a larger key means a later
// row, which lets next() and prior() step by key comparison, rowOfKey() search by halves and
// recordAt() read a key range.
bool TableCursor::simpleOrder() const
{
    return indexName_.isEmpty() && table_->fields.first().name == table_->rowKey()
        && table_->fields.first().type == FieldType::AutoInc;
}

// Builds the query for the first row that meets the link and the extra condition. The extra values
// are appended after the link value, matching the order of the placeholders.
std::pair<QString, QVariantList> TableCursor::oneRowStatement(const QString& extraWhere, const QVariantList& extraBinds,
                                                              bool reversed) const
{
    QString where = whereClause();
    QVariantList binds = whereBinds();
    if (!extraWhere.isEmpty()) {
        where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where += extraWhere;
        binds += extraBinds;
    }
    return {QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT 1").arg(columns(), quoted(table_->name), where, orderClause(reversed)),
            binds};
}

// Callers take an empty record to mean that no row matched.
QSqlRecord TableCursor::fetchOne(const QString& extraWhere, const QVariantList& extraBinds, bool reversed)
{
    const auto [sql, binds] = oneRowStatement(extraWhere, extraBinds, reversed);
    return store::fetchFirst(db_, sql, binds);
}

// The statement gotoKey() reads the row with.
std::pair<QString, QVariantList> TableCursor::keyStatement(const QVariant& key) const
{
    const FieldDef& f = *table_->field(table_->rowKey());
    // Every refresh reads by key: the text is made once (again if the master went away).
    const bool linked = !master_.isNull();
    // Just the text is reused. The link value is bound anew each time since the master may have
    // moved, and in both branches the key is appended last, after it.
    auto statement = keySql_.isEmpty() || keySqlLinked_ != linked
        ? oneRowStatement(QStringLiteral("%1 = ?").arg(quoted(f.name)), {})
        : std::pair{keySql_, whereBinds()};
    keySql_ = statement.first;
    keySqlLinked_ = linked;
    statement.second.append(store::storedValue(f, key));
    return statement;
}

// Clears both end flags, so first() and last() set theirs after this call.
void TableCursor::setCurrent(const QSqlRecord& rec)
{
    current_ = rec;
    currentKey_ = rec.value(table_->rowKey());
    hasCurrent_ = true;
    eof_ = bof_ = false;
    emit currentChanged();
}

// With no row the cursor stands at the beginning and the end at once. While open it signals even
// if there was no row before, so that linked cursors and listeners hear of an empty result.
void TableCursor::clearCurrent()
{
    const bool had = hasCurrent_;
    current_ = QSqlRecord();
    currentKey_ = QVariant();
    hasCurrent_ = false;
    eof_ = bof_ = true;
    if (had || isOpen())
        emit currentChanged();
}

// Refuses just a closed cursor; Edit and Insert pass. The callers decide themselves what happens
// to an edit.
void TableCursor::checkBrowse(const char* what) const
{
    if (state_ == State::Inactive)
        throw StoreError(QStringLiteral("%1: 테이블이 열려 있지 않습니다 (%2).").arg(objectName(), QLatin1String(what)));
}

bool TableCursor::first()
{
    checkBrowse("first");
    if (state_ != State::Browse)
        cancel();
    const QSqlRecord rec = fetchOne({}, {});
    if (rec.isEmpty()) {
        clearCurrent();
        return false;
    }
    setCurrent(rec);
    bof_ = true;
    return true;
}

bool TableCursor::last()
{
    checkBrowse("last");
    if (state_ != State::Browse)
        cancel();
    // Reads the first row of the reversed order, so going to the end does not need the key list.
    const QSqlRecord rec = fetchOne({}, {}, true);
    if (rec.isEmpty()) {
        clearCurrent();
        return false;
    }
    setCurrent(rec);
    eof_ = true;
    return true;
}

bool TableCursor::next()
{
    checkBrowse("next");
    if (state_ != State::Browse)
        cancel();
    if (!hasCurrent_) {
        eof_ = true;
        return false;
    }
    // While the key list is not loaded, one query for the next larger key is enough. From key 7
    // with 8 deleted it finds 9.
    if (simpleOrder() && !keysLoaded_) {
        const QSqlRecord rec = fetchOne(quoted(table_->rowKey()) + QStringLiteral(" > ?"), {currentKey_});
        if (rec.isEmpty()) {
            eof_ = true;
            return false;
        }
        setCurrent(rec);
        return true;
    }
    // Other orders step by row number, which loads the key list. A current key that is missing
    // from the list gives -1 and counts as the end; the current row stays as it is.
    const int row = recNo();
    if (row < 0 || row + 1 >= recordCount()) {
        eof_ = true;
        return false;
    }
    return moveTo(row + 1);
}

bool TableCursor::prior()
{
    checkBrowse("prior");
    if (state_ != State::Browse)
        cancel();
    if (!hasCurrent_) {
        bof_ = true;
        return false;
    }
    if (simpleOrder() && !keysLoaded_) {
        // The reversed order is essential: with keys 3, 5 and 9 and the cursor on 9, it yields 5,
        // while the normal order would yield 3.
        const QSqlRecord rec = fetchOne(quoted(table_->rowKey()) + QStringLiteral(" < ?"), {currentKey_}, true);
        if (rec.isEmpty()) {
            bof_ = true;
            return false;
        }
        setCurrent(rec);
        return true;
    }
    const int row = recNo();
    if (row <= 0) {
        bof_ = true;
        return false;
    }
    return moveTo(row - 1);
}

bool TableCursor::moveTo(int row)
{
    checkBrowse("moveTo");
    if (state_ != State::Browse)
        cancel();
    ensureKeys();
    if (row < 0 || row >= int(keys_.size()))
        return false;
    // Already on this row: nothing is read and no signal goes out, so an edit cursor's listeners
    // are not disturbed by a repeated move.
    if (hasCurrent_ && currentKey_ == keys_[size_t(row)])
        return true;
    // The key list may be older than the table. A row deleted since then comes back empty, and the
    // cursor stays where it was.
    const QSqlRecord rec = recordAt(row);
    if (rec.isEmpty())
        return false;
    setCurrent(rec);
    return true;
}

// Goes to the first match in the cursor's order, among the linked rows. A failed search leaves the
// current row alone, but an edit has been cancelled by then.
bool TableCursor::locate(const QString& field, const QVariant& value, Qt::CaseSensitivity cs)
{
    checkBrowse("locate");
    const FieldDef* f = table_->field(field);
    if (!f)
        throw StoreError(QStringLiteral("%1에 %2 항목이 없습니다.").arg(table_->fileName, field));
    if (state_ != State::Browse)
        cancel();
    const QString cond = cs == Qt::CaseInsensitive && f->isText()
        ? QStringLiteral("lower(%1) = lower(?)").arg(quoted(f->name))
        : QStringLiteral("%1 = ?").arg(quoted(f->name));
    // The value is converted to the form the column stores, so that it compares equal to what
    // setValue() and post() wrote.
    const QSqlRecord rec = fetchOne(cond, {store::storedValue(*f, value)});
    if (rec.isEmpty())
        return false;
    setCurrent(rec);
    return true;
}

// The link applies here too: a key that exists under another master value is not found.
bool TableCursor::gotoKey(const QVariant& key)
{
    return locate(table_->rowKey(), key);
}

// The position in keys_ is the row number for counts, moves and pages. Rows added or deleted
// through other connections show up after invalidateRows() forces a new load.
void TableCursor::ensureKeys()
{
    if (keysLoaded_)
        return;
    keys_.clear();
    keyRows_.clear();
    const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4")
                            .arg(quoted(table_->rowKey()), quoted(table_->name), whereClause(), orderClause());
    QSqlQuery q = store::exec(db_, sql, whereBinds());
    while (q.next())
        keys_.push_back(q.value(0));
    keysLoaded_ = true;
}

// The pages and the key index are filed by row number, so they go together with the key list. The
// current record stays, and the callers then find their row again.
void TableCursor::invalidateRows()
{
    keysLoaded_ = false;
    keys_.clear();
    keyRows_.clear();
    pages_.clear();
}

int TableCursor::recordCount()
{
    if (!isOpen())
        return 0;
    ensureKeys();
    return int(keys_.size());
}

// Returns -1 for an invalid key or one outside the linked rows.
int TableCursor::rowOfKey(const QVariant& key)
{
    ensureKeys();
    if (!key.isValid())
        return -1;
    // The keys ascend in this order, so a binary search does without the hash.
    if (simpleOrder()) {
        const qlonglong k = key.toLongLong();
        const auto it = std::lower_bound(keys_.begin(), keys_.end(), k,
                                         [](const QVariant& a, qlonglong b) { return a.toLongLong() < b; });
        return it != keys_.end() && it->toLongLong() == k ? int(it - keys_.begin()) : -1;
    }
    // The hash is built at the first lookup; an empty hash beside a filled key list means it is
    // not built yet. Code that shifts rows must therefore clear it.
    if (keyRows_.isEmpty() && !keys_.empty()) {
        keyRows_.reserve(qsizetype(keys_.size()));
        for (size_t i = 0; i < keys_.size(); ++i)
            keyRows_.insert(keys_[i].toString(), int(i));
    }
    return keyRows_.value(key.toString(), -1);
}

int TableCursor::recNo()
{
    if (!hasCurrent_)
        return -1;
    return rowOfKey(currentKey_);
}

// Returns an empty record for a row out of range or one deleted since the keys were loaded.
QSqlRecord TableCursor::recordAt(int row)
{
    if (!isOpen())
        return {};
    ensureKeys();
    if (row < 0 || row >= int(keys_.size()))
        return {};
    const int page = row / kPageSize;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        if (pages_.size() >= kMaxCachedPages)
            pages_.clear();
        const int begin = page * kPageSize;
        const int end = std::min<int>(begin + kPageSize, int(keys_.size()));
        QList<QSqlRecord> rows(end - begin);
        const QString keyCol = quoted(table_->rowKey());
        QString sql;
        QVariantList binds;
        if (simpleOrder()) {
            // One range scan on the key; a filtered cursor's keys may skip, so the filter stays.
            QString where = whereClause();
            where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
            where += QStringLiteral("%1 >= ? AND %1 <= ?").arg(keyCol);
            sql = QStringLiteral("SELECT %1 FROM %2%3").arg(columns(), quoted(table_->name), where);
            binds = whereBinds();
            binds << keys_[size_t(begin)] << keys_[size_t(end - 1)];
        } else {
            QStringList marks;
            for (int i = begin; i < end; ++i) {
                marks.append(QStringLiteral("?"));
                binds.append(keys_[size_t(i)]);
            }
            // In an index order the keys of a page are not a range, so each is named, up to 200
            // placeholders.
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                      .arg(columns(), quoted(table_->name), keyCol, marks.join(u','));
        }
        // Neither query has an ORDER BY, so rows may arrive in any order and are placed by key. A
        // row inserted into the range since the key list was loaded has no slot and is skipped; a
        // deleted one leaves its place empty.
        QHash<QString, int> slot;
        for (int i = begin; i < end; ++i)
            slot.insert(keys_[size_t(i)].toString(), i - begin);
        QSqlQuery q = store::exec(db_, sql, binds);
        const int keyIndex = table_->fieldIndex(table_->rowKey());
        while (q.next()) {
            const auto s = slot.find(q.value(keyIndex).toString());
            if (s != slot.end())
                rows[s.value()] = q.record();
        }
        it = pages_.insert(page, rows);
    }
    return it.value().at(row - page * kPageSize);
}

// During an edit the edit record is read, so callers see unsaved input. A null or a cursor without
// a row gives the field's empty value, while an unknown field gives an invalid QVariant.
QVariant TableCursor::value(const QString& field) const
{
    const QSqlRecord& rec = state_ == State::Insert || state_ == State::Edit ? edit_ : current_;
    const int i = table_->fieldIndex(field);
    if (i < 0 || rec.isEmpty())
        return i >= 0 ? emptyValue(table_->fields[i]) : QVariant();
    const QVariant v = rec.value(i);
    if (v.isNull())
        return emptyValue(table_->fields[i]);
    // SQLite has no boolean type and returns a number, which is made a real bool here.
    if (table_->fields[i].type == FieldType::Boolean)
        return v.toBool();
    return v;
}

QString TableCursor::text(const QString& field) const
{
    const QVariant v = value(field);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    const QString s = v.toString();
    // A null QString becomes an empty one that is not null.
    return s.isNull() ? QString("") : s;
}

double TableCursor::number(const QString& field) const
{
    return value(field).toDouble();
}

int TableCursor::integer(const QString& field) const
{
    return value(field).toInt();
}

bool TableCursor::boolean(const QString& field) const
{
    return value(field).toBool();
}

// Fields are appended in schema order, so fieldIndex() works on this record as on a fetched one.
QSqlRecord TableCursor::blankRecord() const
{
    QSqlRecord rec;
    for (const FieldDef& f : table_->fields) {
        QSqlField field(f.name);
        field.setValue(emptyValue(f));
        rec.append(field);
    }
    return rec;
}

void TableCursor::setValue(const QString& field, const QVariant& value)
{
    if (state_ != State::Insert && state_ != State::Edit)
        throw StoreError(QStringLiteral("%1: 편집 상태가 아닙니다.").arg(objectName()));
    const int i = table_->fieldIndex(field);
    if (i < 0)
        throw StoreError(QStringLiteral("%1에 %2 항목이 없습니다.").arg(table_->fileName, field));
    const FieldDef& f = table_->fields[i];
    if (f.type == FieldType::AutoInc)
        throw StoreError(QStringLiteral("%1 항목은 읽기 전용입니다.").arg(f.name));
    // Refused at entry, so an over-long text never reaches the row.
    store::checkWidth(*table_, f, value);
    edit_.setValue(i, store::storedValue(f, value));
    // Marks the field for post(), once however often it is set, and even if the value is the same
    // as before.
    if (!dirty_.contains(i))
        dirty_.append(i);
    emit currentChanged();
}

void TableCursor::append()
{
    checkBrowse("append");
    if (state_ != State::Browse)
        cancel();
    // current_ is left untouched, so cancel() returns to the row that was current before.
    edit_ = blankRecord();
    dirty_.clear();
    // A detail row belongs to the master's current key.
    if (master_) {
        // Noted as changed so that post() checks its width like that of an entered field.
        const int i = table_->fieldIndex(detailField_);
        edit_.setValue(i, masterValue_);
        dirty_.append(i);
    }
    state_ = State::Insert;
    emit stateChanged();
    emit currentChanged();
}

void TableCursor::edit()
{
    checkBrowse("edit");
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    if (!hasCurrent_)
        throw StoreError(QStringLiteral("편집할 자료가 없습니다."));
    // The edit works on a copy, which lets cancel() drop it without reading the row again.
    edit_ = current_;
    dirty_.clear();
    state_ = State::Edit;
    emit stateChanged();
}

// A new row is checked in full, an edited one just in its changed fields. An old value that the
// check would refuse thus does not block a change to another field.
void TableCursor::checkRow() const
{
    if (state_ != State::Insert && state_ != State::Edit)
        return;
    for (int i = 0; i < table_->fields.size(); ++i)
        if (state_ == State::Insert || dirty_.contains(i))
            CheckFieldValue(*table_, table_->fields[i].name, edit_.value(i));
}

// Writes the edit record and returns to Browse. The checks come before the statement, and the
// state is reset after it, so an exception from either leaves the edit open with its input intact.
void TableCursor::post()
{
    if (state_ != State::Insert && state_ != State::Edit)
        return;
    for (int i : dirty_)
        store::checkWidth(*table_, table_->fields[i], edit_.value(i));
    checkRow();

    const QString keyName = table_->rowKey();
    const int keyIndex = table_->fieldIndex(keyName);
    QVariant newKey;
    if (state_ == State::Insert) {
        QStringList cols, marks;
        QVariantList binds;
        for (int i = 0; i < table_->fields.size(); ++i) {
            const FieldDef& f = table_->fields[i];
            // The engine assigns this number, so the column is left out of the INSERT.
            if (f.type == FieldType::AutoInc)
                continue;
            cols.append(quoted(f.name));
            marks.append(QStringLiteral("?"));
            binds.append(store::storedValue(f, edit_.value(i)));
        }
        // The initials columns are not schema fields and cannot be set by callers, so they are
        // derived here from the text of their source field.
        for (const InitialsDef& d : initialsColumnsOf(*table_)) {
            cols.append(quoted(d.column));
            marks.append(QStringLiteral("?"));
            binds.append(NameInitials(edit_.value(table_->fieldIndex(d.field)).toString()));
        }
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table_->name))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(table_->name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        // Declared outside the lambda because lastInsertId() is read from it after the operation.
        QSqlQuery q;
        store::asOperation(db_, [&] { q = store::exec(db_, sql, binds); });
        newKey = table_->fields[keyIndex].type == FieldType::AutoInc ? q.lastInsertId() : edit_.value(keyIndex);
    } else {
        newKey = currentKey_;
        // An edit that set no field sends no UPDATE, but still ends in Browse with the usual
        // signals.
        if (!dirty_.isEmpty()) {
            QStringList sets;
            QVariantList binds;
            for (int i : dirty_) {
                sets.append(quoted(table_->fields[i].name) + QStringLiteral(" = ?"));
                binds.append(store::storedValue(table_->fields[i], edit_.value(i)));
            }
            // A renamed row is found by its new initials at once.
            for (const InitialsDef& d : initialsColumnsOf(*table_)) {
                const int i = table_->fieldIndex(d.field);
                if (dirty_.contains(i)) {
                    sets.append(quoted(d.column) + QStringLiteral(" = ?"));
                    binds.append(NameInitials(edit_.value(i).toString()));
                }
            }
            // The row is found by its old key, since the key itself may be among the changed
            // fields.
            binds.append(currentKey_);
            store::asOperation(db_, [&] {
                store::exec(db_,
                            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quoted(table_->name), sets.join(QStringLiteral(", ")), quoted(keyName)),
                            binds);
            });
            if (dirty_.contains(keyIndex))
                newKey = edit_.value(keyIndex);
        }
    }

    // These three flags must be worked out before state_ and dirty_ are reset below.
    const bool inserted = state_ == State::Insert;
    const bool keyMoved = !inserted && newKey != currentKey_;
    // Whether the row still belongs to this cursor's rows and where it now stands may have
    // changed with the edit; the cheap case is a new row at the end of the primary order.
    const bool orderTouched = !inserted
        && std::any_of(dirty_.begin(), dirty_.end(), [&](int i) {
               const QString& name = table_->fields[i].name;
               if (master_ && name.compare(detailField_, Qt::CaseInsensitive) == 0)
                   return true;
               for (const IndexDef& ix : table_->indexes)
                   if (ix.name.compare(indexName_, Qt::CaseInsensitive) == 0 && ix.fields.contains(name, Qt::CaseInsensitive))
                       return true;
               return false;
           });
    state_ = State::Browse;
    dirty_.clear();
    edit_ = QSqlRecord();

    if (inserted) {
        // A new highest key extends the loaded list without a reload. With 450 rows loaded the new
        // one is row 450, so page 2, perhaps cached with 50 rows, is dropped and the others stay.
        if (keysLoaded_ && simpleOrder() && (keys_.empty() || newKey.toLongLong() > keys_.back().toLongLong())) {
            keys_.push_back(newKey);
            pages_.remove(int(keys_.size() - 1) / kPageSize);
        } else {
            invalidateRows();
        }
        // The new row is not found if its detail field was changed to another master value; the
        // cursor then goes to the first row.
        if (!gotoKey(newKey))
            first();
        emit rowsReset();
    } else if (keyMoved || orderTouched) {
        invalidateRows();
        if (!gotoKey(newKey))
            first();
        emit rowsReset();
    } else {
        // The row kept its place, so just its page is dropped and one row is reported as changed.
        // Without a key list there are no row numbers to report.
        const int row = keysLoaded_ ? rowOfKey(newKey) : -1;
        if (row >= 0)
            pages_.remove(row / kPageSize);
        // Reads the row back, so the current record holds what the database stored.
        gotoKey(newKey);
        if (row >= 0)
            emit rowChanged(row);
    }
    emit stateChanged();
    emit afterPost();
}

// Does nothing outside an edit, so callers may use it without testing the state.
void TableCursor::cancel()
{
    if (state_ != State::Insert && state_ != State::Edit)
        return;
    state_ = State::Browse;
    edit_ = QSqlRecord();
    dirty_.clear();
    emit stateChanged();
    emit currentChanged();
}

void TableCursor::remove()
{
    checkBrowse("remove");
    // A row being inserted is not in the table yet, so dropping the edit is the whole deletion.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (state_ == State::Edit)
        cancel();
    if (!hasCurrent_)
        return;
    // Found before the DELETE, while the key list still contains the row.
    const int row = keysLoaded_ ? rowOfKey(currentKey_) : -1;
    const QVariant oldKey = currentKey_;
    store::asOperation(db_, [&] {
        store::exec(db_,
                    QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(table_->name), quoted(table_->rowKey())),
                    {oldKey});
    });
    // The row after the deleted one becomes current, or the one before when it was the last.
    QSqlRecord after;
    if (row >= 0) {
        // Later rows move up by one: after row 3 is erased, the former row 4 is row 3. Cached
        // pages and the key index would be off by one, so both are cleared.
        keys_.erase(keys_.begin() + row);
        keyRows_.clear();
        pages_.clear();
        if (row < int(keys_.size()))
            after = recordAt(row);
        else if (!keys_.empty())
            after = recordAt(int(keys_.size()) - 1);
    } else {
        invalidateRows();
        if (simpleOrder()) {
            // With keys 3, 5 and 9, deleting 5 leads to 9. Deleting 9 finds no larger key, and the
            // last remaining row, 5, is taken.
            after = fetchOne(quoted(table_->rowKey()) + QStringLiteral(" > ?"), {oldKey});
            if (after.isEmpty())
                after = fetchOne({}, {}, true);
        } else {
            // Without a key list the position in an index order is unknown, so the cursor goes to
            // the first row.
            after = fetchOne({}, {});
        }
    }
    if (after.isEmpty())
        clearCurrent();
    else
        setCurrent(after);
    emit rowsReset();
    emit afterDelete();
}

// Deletes every row of the table, including those outside the current master link.
void TableCursor::emptyTable()
{
    checkBrowse("emptyTable");
    cancel();
    store::asOperation(db_, [&] { store::exec(db_, QStringLiteral("DELETE FROM %1").arg(quoted(table_->name))); });
    invalidateRows();
    clearCurrent();
    emit rowsReset();
    emit afterDelete();
}

// Must run before a refresh builds its statements, because they bind the master value read here.
void TableCursor::prepareRefresh()
{
    if (state_ != State::Browse)
        cancel();
    if (master_)
        masterValue_ = master_->value(masterField_);
}

// Stays on the same key if the row still exists, otherwise goes to the first row. An edit in
// progress is dropped.
void TableCursor::refresh()
{
    if (!isOpen())
        return;
    prepareRefresh();
    const QVariant key = currentKey_;
    invalidateRows();
    if (!key.isValid() || !gotoKey(key))
        first();
    emit rowsReset();
}

} // namespace kelda

namespace kelda {

// Just reads and moves no cursor; applyRefresh() shows the result. The result holds plain
// pointers, so the cursors must still exist by then.
TableCursor::PendingRefresh TableCursor::readForRefresh(const QList<TableCursor*>& cursors)
{
    // The rows the cursors stand on, read in one go; a cursor on no row, being edited, or on
    // another connection than the first, refreshes on its own when the rows are shown.
    PendingRefresh p;
    p.cursors = cursors;
    QList<std::pair<QString, QVariantList>> statements;
    for (TableCursor* c : cursors) {
        if (!c->isOpen() || c->state_ != State::Browse)
            continue;
        c->prepareRefresh();
        if (!c->currentKey_.isValid()
            || (!p.reading.isEmpty() && c->db_.connectionName() != p.reading.first()->db_.connectionName()))
            continue;
        // reading, statements and linkedTo grow together, so one index finds a cursor, its row and
        // the master value its query was bound to.
        p.reading.append(c);
        statements.append(c->keyStatement(c->currentKey_));
        p.linkedTo.append(c->masterValue_);
    }
    if (!p.reading.isEmpty())
        p.rows = store::fetchFirstOfEach(p.reading.first()->db_, statements);
    return p;
}

void TableCursor::applyRefresh(const PendingRefresh& p)
{
    for (TableCursor* c : p.cursors) {
        if (!c->isOpen())
            continue;
        const qsizetype i = p.reading.indexOf(c);
        // A master that moved meanwhile (its row read again above) has already reloaded this one.
        if (i < 0 || p.rows[i].isEmpty() || (c->master_ && c->master_->value(c->masterField_) != p.linkedTo[i])) {
            // Also covers a row that is gone and a cursor that was left out of the joint read.
            // refresh() then reads with the master's present value.
            c->refresh();
            continue;
        }
        // The key list and pages are as old as the previous row, so they are dropped even though
        // the current row is already at hand.
        c->invalidateRows();
        c->setCurrent(p.rows[i]);
        emit c->rowsReset();
    }
}

void TableCursor::refreshAll(const QList<TableCursor*>& cursors)
{
    applyRefresh(readForRefresh(cursors));
}

} // namespace kelda
