#pragma once
// A cursor on one table, as the screens work with it: a current row, moves in the order of an
// index, locate, insert and edit states with post and cancel, delete, and an optional link to a
// master cursor that limits the rows to the master's current key. Rows are read lazily: opening
// reads one row, a grid reads the row keys once and the rows it shows page by page, so a table
// of a million rows opens as fast as one of ten.
#include "store/schema.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <optional>
#include <vector>

namespace kelda {

class TableCursor : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    Q_ENUM(State)

    // objectName is the cursor's name in the data module ("DbGomast").
    TableCursor(const QString& objectName, const QString& tableName, QObject* parent = nullptr);

    void setDatabase(const QSqlDatabase& db);
    QSqlDatabase database() const { return db_; }
    const TableDef& table() const { return *table_; }

    void open();
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Order of the rows: an index of the table by name, or empty for the primary order.
    void setIndexName(const QString& indexName);
    QString indexName() const { return indexName_; }

    // Shows only the rows whose detailField equals masterField of the master's current row.
    void setMasterLink(TableCursor* master, const QString& masterField, const QString& detailField);

    // Moves. Each returns true when the cursor stands on a row afterwards.
    bool first();
    bool last();
    bool next();  // at the last row sets eof() and stays
    bool prior(); // at the first row sets bof() and stays
    bool moveTo(int row);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return !hasCurrent_; }
    // Finds the first row in the current order whose field equals the value.
    bool locate(const QString& field, const QVariant& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    // Makes the row with this row key current.
    bool gotoKey(const QVariant& key);

    int recordCount();
    int recNo(); // 0-based position of the current row; -1 when empty

    // The current row's values; in insert and edit state the values being edited.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    double number(const QString& field) const;
    int integer(const QString& field) const;
    bool boolean(const QString& field) const;
    QVariant currentKey() const { return currentKey_; }

    void setValue(const QString& field, const QVariant& value); // insert or edit state only

    void append();
    void edit();
    void post();   // throws StoreError; the state stays as it was on failure
    // Throws FieldError (store/row_rules.h) when a field the next post writes holds a value no
    // row may hold: every field of a new row, the changed fields of an edited one.
    void checkRow() const;
    void cancel();
    void remove(); // deletes the current row; the cursor moves to the next one
    void emptyTable();

    // Re-reads after changes made outside this cursor, keeping the current row when it exists.
    void refresh();
    // refresh() of several cursors of one connection, their current rows read together (one
    // round trip on a server).
    static void refreshAll(const QList<TableCursor*>& cursors);
    // refreshAll() in two steps, for an operation that writes in a transaction: the rows are
    // read inside it (on the file store under the lock the transaction holds, without a read
    // of their own) and shown once it has committed, so that no cursor shows what a failed
    // commit took back. Nothing is emitted while reading.
    struct PendingRefresh {
        QList<TableCursor*> cursors, reading;
        QList<QSqlRecord> rows;
        QList<QVariant> linkedTo;
    };
    static PendingRefresh readForRefresh(const QList<TableCursor*>& cursors);
    static void applyRefresh(const PendingRefresh& pending);

    // For grids.
    int rowCount() { return recordCount(); }
    QSqlRecord recordAt(int row);
    int rowOfKey(const QVariant& key);

signals:
    void currentChanged();   // another row became current, or the current row's values changed
    void rowsReset();        // rows came or went: a grid reloads
    void rowChanged(int row); // one row's values changed in place
    void stateChanged();
    void afterPost();
    void afterDelete();

private:
    QString columns() const;
    QString whereClause() const;      // "" or " WHERE ..."
    QVariantList whereBinds() const;
    QString orderClause(bool reversed = false) const;
    bool simpleOrder() const;         // primary order on an integer key
    std::pair<QString, QVariantList> oneRowStatement(const QString& extraWhere, const QVariantList& extraBinds,
                                                     bool reversed = false) const;
    QSqlRecord fetchOne(const QString& extraWhere, const QVariantList& extraBinds, bool reversed = false);
    std::pair<QString, QVariantList> keyStatement(const QVariant& key) const;
    void prepareRefresh();
    void setCurrent(const QSqlRecord& rec);
    void clearCurrent();
    void ensureKeys();
    void invalidateRows();
    void checkBrowse(const char* what) const;
    QSqlRecord blankRecord() const;
    void onMasterChanged();

    const TableDef* table_;
    QSqlDatabase db_;
    State state_ = State::Inactive;
    QString indexName_;
    QPointer<TableCursor> master_;
    QString masterField_, detailField_;
    QVariant masterValue_;

    QSqlRecord current_;
    QVariant currentKey_;
    bool hasCurrent_ = false;
    bool eof_ = true, bof_ = true;

    QSqlRecord edit_;
    QList<int> dirty_;

    bool keysLoaded_ = false;
    std::vector<QVariant> keys_;
    QHash<QString, int> keyRows_; // built on demand for orders other than the simple one
    QHash<int, QList<QSqlRecord>> pages_;
    mutable QString columns_;
    mutable QString keySql_; // keyStatement()'s text, made again when the order or link changes
    mutable bool keySqlLinked_ = false;
};

} // namespace kelda
