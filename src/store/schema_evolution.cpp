#include "store/schema_evolution.h"

#include "store/catalog.h"
#include "store/raw_sql.h"
#include "store/transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace kelda {
namespace store {

namespace {
// The settings table's comment on the server: this text and the version.
const QString kVersionNote = QStringLiteral("Kelda schema ");
} // namespace

int schemaVersion(const QSqlDatabase& db)
{
    if (engineOf(db) == Engine::Sqlite)
        return scalarRaw(db, QStringLiteral("PRAGMA user_version"), {}).toInt();
    const QString note = scalarRaw(db,
                                   QStringLiteral("SELECT obj_description(c.oid, 'pg_class') FROM pg_catalog.pg_class c "
                                                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                                  "WHERE n.nspname = current_schema() AND c.relname = 'setup' AND c.relkind = 'r'"),
                                   {})
                             .toString();
    return note.startsWith(kVersionNote) ? note.mid(kVersionNote.size()).toInt() : 0;
}

void setSchemaVersion(const QSqlDatabase& db, int version)
{
    if (engineOf(db) == Engine::Sqlite) {
        execRaw(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    if (version == 0)
        execRaw(db, QStringLiteral("COMMENT ON TABLE setup IS NULL"));
    else
        execRaw(db, QStringLiteral("COMMENT ON TABLE setup IS '%1%2'").arg(kVersionNote).arg(version));
}

bool addMissingFields(const QSqlDatabase& db, const TableDef& table)
{
    const QStringList existing = columnNames(db, table.name);
    if (existing.isEmpty())
        return false;
    QStringList added;
    for (const FieldDef& field : table.fields) {
        if (existing.contains(field.name, Qt::CaseInsensitive))
            continue;
        QString column = QStringLiteral("\"%1\" %2").arg(field.name, sqlType(field, engineOf(db)));
        if (field.isText())
            column += QStringLiteral(" NOT NULL DEFAULT ''");
        added.append(column);
    }
    if (added.isEmpty())
        return false;
    Transaction transaction(db);
    for (const QString& column : added)
        exec(db, QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(table.name, column));
    transaction.commit();
    return true;
}

bool widenTextFields(const QSqlDatabase& db, const TableDef& table)
{
    if (engineOf(db) == Engine::Postgres) {
        // The server changes a declared width in place.
        QHash<QString, int> declared;
        QSqlQuery info = execRaw(db,
                                 QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND table_name = lower(?)"),
                                 {table.name});
        while (info.next())
            if (!info.value(1).isNull())
                declared.insert(info.value(0).toString(), info.value(1).toInt());
        QStringList changes;
        for (const FieldDef& field : table.fields) {
            const auto it = declared.constFind(field.name.toLower());
            if (field.isText() && it != declared.constEnd() && *it < field.width)
                changes.append(QStringLiteral("ALTER COLUMN %1 TYPE VARCHAR(%2)").arg(quotedName(field.name.toLower())).arg(field.width));
        }
        if (changes.isEmpty())
            return false;
        Transaction transaction(db);
        execRaw(db, QStringLiteral("ALTER TABLE %1 %2").arg(quotedName(table.name.toLower()), changes.join(QStringLiteral(", "))));
        transaction.commit();
        return true;
    }
    // Only a table of exactly the schema's fields, as the start-up made it, is rebuilt.
    QStringList names, types;
    {
        QSqlQuery info = exec(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name));
        while (info.next()) {
            names.append(info.value(1).toString());
            types.append(info.value(2).toString().trimmed());
        }
    }
    // The initials columns the store keeps after the fields are left out of the copy; the
    // start-up computes them again.
    const QList<InitialsDef> initials = initialsColumnsOf(table);
    while (names.size() > table.fields.size()
           && std::any_of(initials.begin(), initials.end(),
                          [&](const InitialsDef& d) { return d.column.compare(names.last(), Qt::CaseInsensitive) == 0; })) {
        names.removeLast();
        types.removeLast();
    }
    if (names.size() != table.fields.size())
        return false;
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    bool narrower = false;
    QStringList columns;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FieldDef& field = table.fields[i];
        if (names[i].compare(field.name, Qt::CaseInsensitive) != 0)
            return false;
        columns.append(u'"' + field.name + u'"');
        const QRegularExpressionMatch declared = varchar.match(types[i]);
        if (field.isText() && declared.hasMatch() && declared.captured(1).toInt() < field.width)
            narrower = true;
    }
    if (!narrower)
        return false;

    // SQLite cannot change a column's declared type: a new table takes the rows, then the
    // name, the indexes and the highest number ever given out (so none is given twice).
    TableDef wide = table;
    wide.name = table.name + QStringLiteral("__wide");
    const QString list = columns.join(QStringLiteral(", "));
    // An autoinc key keeps its count in sqlite_sequence, which exists with such a table.
    const bool counted = table.fields.first().type == FieldType::AutoInc && table.fields.first().name == table.rowKey();
    const QString sequenceOf = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?");
    Transaction transaction(db);
    const qlonglong given = counted ? scalar(db, sequenceOf, {table.name}).toLongLong() : 0;
    exec(db, createTableSql(wide));
    exec(db, QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\"").arg(wide.name, list, table.name));
    exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(table.name));
    exec(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(wide.name, table.name));
    for (const IndexDef& index : table.indexes)
        exec(db, createIndexSql(table, index));
    if (counted) {
        const qlonglong copied = scalar(db, sequenceOf, {table.name}).toLongLong();
        exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table.name});
        exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
             {table.name, std::max(given, copied)});
    }
    transaction.commit();
    return true;
}

} // namespace store
} // namespace kelda
