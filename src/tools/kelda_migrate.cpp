// kelda-migrate: copies a whole store between the SQLite file and a PostgreSQL server.
//   kelda-migrate [--replace] SOURCE TARGET
// SOURCE and TARGET are a data directory (or its Kelda.db) or postgres://USER@HOST:PORT/DATABASE;
// the server password comes from PGPASSWORD or a pgpass file. The copy is one transaction on
// the target; a target that already holds data is refused unless --replace is given. Prints
// each table's rows and the settings row it carried (its backup folder belongs to the counter
// it was set on), and ends with 0, or with 1 and the reason (the target is unchanged then).
// Like every tool of the program it speaks Korean.
#include "platform/console.h"
#include "platform/file_system.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/migrate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

using namespace kelda;

namespace {

int usage()
{
    writeConsole(stderr, QStringLiteral("사용법: kelda-migrate [--replace] 원본 대상\n"
                                        "  원본, 대상: 자료 폴더(그 안의 SQLite 자료 Kelda.db)\n"
                                        "              또는 postgres://사용자@호스트:포트/데이터베이스 (비밀번호는 PGPASSWORD나 pgpass 파일에서)\n"
                                        "  --replace   대상에 있는 자료를 모두 바꿉니다 (없으면 자료가 있는 대상은 거절합니다)\n"));
    return 2;
}

void print(const QString& text)
{
    writeConsole(stdout, text + QLatin1Char('\n'));
}

QSqlDatabase openEnd(const store::StoreAddress& a, const QString& connection, bool create)
{
    if (a.where.engine == store::Engine::Sqlite) {
        if (!create && !QFileInfo::exists(store::databasePath(a.dataDir)))
            throw StoreError(QStringLiteral("%1에 자료가 없습니다.").arg(a.text()));
        if (create && !QFileInfo(a.dataDir).isDir() && !QDir().mkpath(a.dataDir))
            throw StoreError(QStringLiteral("폴더를 만들 수 없습니다: %1").arg(a.dataDir));
        // The same refusal as the program's: SQLite's locks do not hold on a network share.
        const QString share = networkFileSystemOf(a.dataDir);
        if (!share.isEmpty())
            throw StoreError(NetworkShareRefusal(a.dataDir, share));
    }
    return store::open(a.dataDir, connection, a.where);
}

// The settings row goes with the store. Its backup folder was set on the counter the store comes
// from; a counter that cannot make or write it backs up into its own program home instead.
QString carriedSettings(const QSqlDatabase& target)
{
    const QString backupPath = store::scalar(target, QStringLiteral("SELECT BackupPath FROM Setup")).toString().trimmed();
    if (backupPath.isEmpty())
        return QStringLiteral("설정(Setup)도 옮겼습니다. 백업경로는 비어 있어 각 계산대의 프로그램 폴더의 Backup에 백업합니다.");
    return QStringLiteral("설정(Setup)도 옮겼습니다. 백업경로 %1도 함께 옮겼습니다: 이 폴더를 만들거나 쓸 수 없는 "
                          "계산대는 자기 프로그램 폴더의 Backup에 백업하고 그렇다고 알립니다.")
        .arg(backupPath);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-'))
        return usage();

    const QString kSource = QStringLiteral("kelda-migrate.source");
    const QString kTarget = QStringLiteral("kelda-migrate.target");
    int rc = 0;
    try {
        const store::StoreAddress from = store::parseStoreAddress(args[0]);
        const store::StoreAddress to = store::parseStoreAddress(args[1]);
        if (from.text() == to.text())
            throw StoreError(QStringLiteral("원본과 대상이 같은 자료입니다."));
        print(QStringLiteral("%1의 자료를 %2(으)로 옮깁니다.").arg(from.text(), to.text()));
        const QSqlDatabase source = openEnd(from, kSource, false);
        const QSqlDatabase target = openEnd(to, kTarget, true);
        qlonglong rows = 0;
        const QList<store::TableCopy> copied = store::copyStore(source, target, replace, [&](const store::TableCopy& c) {
            print(QStringLiteral("  %1: %2행").arg(c.table, -10).arg(c.targetRows));
            rows += c.targetRows;
        });
        print(QStringLiteral("%1개 테이블의 %2행을 옮겼습니다. 원본과 대상의 행 수가 같습니다.")
                  .arg(copied.size())
                  .arg(rows));
        print(carriedSettings(target));
    } catch (const StoreError& e) {
        writeConsole(stderr, QStringLiteral("kelda-migrate: ") + e.message() + QLatin1Char('\n'));
        rc = 1;
    }
    store::close(kSource);
    store::close(kTarget);
    return rc;
}
