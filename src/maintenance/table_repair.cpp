#include "maintenance/table_repair.h"

#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"

#include <QSqlQuery>

namespace kelda::maintenance {

const QStringList& RepairedTables()
{
    static const QStringList tables = {
        QStringLiteral("GoMast.DB"),   QStringLiteral("Pay.DB"),     QStringLiteral("Sangpum.DB"),
        QStringLiteral("Setup.DB"),    QStringLiteral("User.DB"),    QStringLiteral("Damdang.DB"),
        QStringLiteral("Account.DB"),  QStringLiteral("GAEJUNG.DB"), QStringLiteral("DmList.DB"),
        QStringLiteral("Sales.DB"),    QStringLiteral("Saunpum.DB"), QStringLiteral("Company.DB"),
        QStringLiteral("SalesTmp.DB"), QStringLiteral("SangInOut.DB"), QStringLiteral("SalesCode.DB"),
        QStringLiteral("Scedule.DB"),  QStringLiteral("Barcode.Db")};
    return tables;
}

namespace {

TableCursor* cursorOf(TDm& dm, const TableDef& table)
{
    for (TableCursor* c : dm.cursors())
        if (c->table().name.compare(table.name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Checks one table and builds its indexes anew.
void repairTable(const QSqlDatabase& db, const TableDef& table)
{
    if (store::engineOf(db) == store::Engine::Postgres) {
        store::exec(db, QStringLiteral("REINDEX TABLE %1").arg(table.name));
        return;
    }
    QSqlQuery check = store::exec(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(table.name));
    QStringList problems;
    while (check.next())
        problems.append(check.value(0).toString());
    check.finish();
    if (problems != QStringList{QStringLiteral("ok")})
        throw StoreError(QStringLiteral("%1: %2").arg(table.fileName, problems.join(QLatin1Char('\n'))));
    store::exec(db, QStringLiteral("REINDEX %1").arg(table.name));
}

// Gives the space of deleted rows back to the disk. Needs every statement of the connection
// finished, so the tables are closed meanwhile.
void compact(TDm& dm)
{
    dm.CloseAllTables();
    if (store::engineOf(dm.database) == store::Engine::Postgres) {
        store::exec(dm.database, QStringLiteral("VACUUM"));
    } else {
        store::exec(dm.database, QStringLiteral("VACUUM"));
        // The rewritten pages sit in the journal until a checkpoint puts them into the file.
        QSqlQuery q = store::exec(dm.database, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
    }
    dm.OpenAllTables();
}

} // namespace

void RepairTables(TDm& dm, const std::function<void(int)>& stepDone)
{
    int done = 0;
    for (const QString& fileName : RepairedTables()) {
        const TableDef* table = findTable(fileName);
        if (!table)
            throw StoreError(QStringLiteral("%1: 알 수 없는 테이블입니다.").arg(fileName));
        TableCursor* cursor = cursorOf(dm, *table);
        if (cursor)
            cursor->close();
        repairTable(dm.database, *table);
        if (cursor) {
            cursor->open();
            cursor->first();
        }
        if (stepDone)
            stepDone(++done);
    }
    compact(dm);
}

} // namespace kelda::maintenance
