#include "store/create_db.h"

#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/catalog.h"
#include "store/name_search.h"
#include "store/schema.h"
#include "store/schema_evolution.h"
#include "store/transaction.h"
#include "text/clock.h"
#include "text/text_utils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kelda {

QString DataDir;

namespace {
const QString kAliasSection = QStringLiteral("Alias");
const QString kCreateConnection = QStringLiteral("Kelda.create");

IniFile keldaIni()
{
    return IniFile(homeFile(QStringLiteral("Kelda.ini")));
}

QString defaultDataDir()
{
    return QDir(programHome()).filePath(QStringLiteral("Data"));
}

QString stripSeparator(QString path)
{
    path = QDir::cleanPath(path);
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}
} // namespace

void EnsureAlias(const QString& aliasName)
{
    IniFile ini = keldaIni();
    const QString wanted = aliasName.trimmed().toLower();
    for (const QString& key : ini.keys(kAliasSection))
        if (key.trimmed().toLower() == wanted)
            return;
    const QString dir = defaultDataDir();
    if (!QFileInfo(dir).isDir() && !QDir().mkdir(dir))
        throw StartupError(QStringLiteral("cannot create %1").arg(dir));
    if (!ini.writeString(kAliasSection, aliasName, dir))
        throw StartupError(QStringLiteral("cannot write %1").arg(ini.path()));
}

QString AliasDataPath(const QString& aliasName)
{
    const IniFile ini = keldaIni();
    const QString wanted = aliasName.trimmed().toLower();
    for (const QString& key : ini.keys(kAliasSection)) {
        if (key.trimmed().toLower() != wanted)
            continue;
        const QString path = ini.readString(kAliasSection, key).trimmed();
        if (!path.isEmpty())
            return stripSeparator(QDir(programHome()).absoluteFilePath(path));
    }
    return stripSeparator(defaultDataDir());
}

QList<std::pair<QString, QVariant>> DefaultSetupValues()
{
    return {{QStringLiteral("Reader"), QStringLiteral("KBTYPE")},
            {QStringLiteral("Port"), QStringLiteral("NONE")},
            {QStringLiteral("ReadStart"), 1},
            {QStringLiteral("ReadEnd"), 5},
            {QStringLiteral("CashVIP"), 10},
            {QStringLiteral("CreditVIP"), 5},
            {QStringLiteral("CashGOLD"), 10},
            {QStringLiteral("CreditGOLD"), 5},
            {QStringLiteral("CashSILVER"), 10},
            {QStringLiteral("CreditSILVER"), 5},
            {QStringLiteral("EventChk"), 1},
            {QStringLiteral("BackupDate"), DateText(Today())},
            {QStringLiteral("BackupPath"), QDir(programHome()).filePath(QStringLiteral("Backup"))},
            {QStringLiteral("BackupChk"), 0},
            {QStringLiteral("Title"), QStringLiteral("")}};
}

void CreateMissingTables(const QSqlDatabase& db)
{
    const int version = store::schemaVersion(db);
    // A store of an older version is brought up to this one once; later starts only look in
    // the catalog, so that start-up does not grow with the data.
    const bool upgrade = version < store::kSchemaVersion;
    bool created = false;
    for (const TableDef& table : schemaTables()) {
        if (!store::tableExists(db, table.name)) {
            // A new table comes whole: the table, its indexes and, for the settings, its row.
            Transaction tx(db);
            store::exec(db, store::createTableSql(table, store::engineOf(db)));
            for (const IndexDef& ix : table.indexes)
                store::exec(db, store::createIndexSql(table, ix));
            if (table.name == QLatin1String("Setup")) {
                // No comes from the store: 1 in a new table, and the store's counter stays ahead.
                QStringList columns, marks;
                QVariantList values;
                for (const auto& [field, value] : DefaultSetupValues()) {
                    columns.append(u'"' + field + u'"');
                    marks.append(QStringLiteral("?"));
                    values.append(value);
                }
                store::exec(db,
                            QStringLiteral("INSERT INTO \"Setup\" (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                            values);
            }
            store::ensureInitials(db, table);
            tx.commit();
            created = true;
            continue;
        }
        // An existing table keeps its rows and fields; on an upgrade a field the schema has
        // since widened is widened in place, new fields are added and the initials of the rows
        // computed. Lost indexes come back at every start (the catalog tells).
        if (upgrade) {
            store::widenTextFields(db, table);
            store::addMissingFields(db, table);
        }
        for (const IndexDef& ix : table.indexes)
            if (!store::indexExists(db, store::sqlIndexName(table, ix)))
                store::exec(db, store::createIndexSql(table, ix));
        if (upgrade)
            store::ensureInitials(db, table);
    }
    // Recorded when all is done: an upgrade cut short runs again whole at the next start. A
    // settings table made anew has lost the server's record and gets it again.
    if (upgrade || created)
        store::setSchemaVersion(db, std::max(version, store::kSchemaVersion));
}

void CreateDB()
{
    try {
        EnsureAlias(QStringLiteral("Kelda"));
    } catch (const std::exception&) {
        throw StartupError(QStringLiteral("데이터 경로를 설정할 수 없습니다."));
    }
    const QString dataPath = AliasDataPath(QStringLiteral("Kelda"));
    if (dataPath.isEmpty())
        throw StartupError(QStringLiteral("데이터 경로를 알 수 없습니다."));
    if (!QFileInfo(dataPath).isDir() && !QDir().mkdir(dataPath))
        throw StartupError(QStringLiteral("데이터 경로를 만들 수 없습니다."));

    store::Location where;
    try {
        where = store::configuredLocation();
    } catch (const StoreError& e) {
        throw StartupError(e.message());
    }
    if (where.engine == store::Engine::Sqlite) {
        const QString share = networkFileSystemOf(dataPath);
        if (!share.isEmpty())
            throw StartupError(NetworkShareRefusal(dataPath, share));
    }

    try {
        const QSqlDatabase db = store::open(dataPath, kCreateConnection, where);
        CreateMissingTables(db);
    } catch (const StoreError& e) {
        store::close(kCreateConnection);
        throw StartupError(e.message());
    }
    store::close(kCreateConnection);
}

QString NetworkShareRefusal(const QString& dataPath, const QString& fileSystem)
{
    return QStringLiteral("데이터 폴더가 네트워크 파일 시스템(%1)에 있습니다:\r%2\r\r"
                          "SQLite 데이터 파일은 네트워크 폴더에서 여러 컴퓨터가 함께 쓰면 손상될 수 있습니다. "
                          "여러 계산대가 한 데이터를 함께 쓰려면 서버 모드(PostgreSQL)를 쓰십시오: "
                          "Kelda.ini의 [Store]에 Driver=postgres와 서버의 Host, Port, Database, User를 적습니다.")
        .arg(fileSystem, QDir::toNativeSeparators(dataPath));
}

void WriteVersionInfo()
{
    keldaIni().writeString(QStringLiteral("VerInfo"), QStringLiteral("Ver"), QStringLiteral("130"));
}

} // namespace kelda
