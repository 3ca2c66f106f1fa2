/*
 * Reads the test cluster's address from a key=value file, keeps one named admin connection to it,
 * and uses that to create and drop the database of each PostgreSQL StoreChoice. The address and
 * database name go into the home's Kelda.ini, while the password travels in PGPASSWORD, which
 * serverAdmin sets before it connects. Errors are thrown, except in the destructor.
 */
#include "store_backend.h"

#include "platform/ini_file.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace kelda::test {

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Postgres ? "Postgres" : "Sqlite";
}

TestServer testServer()
{
    QString infoPath = qEnvironmentVariable("KELDA_TEST_PG_INFO");
    if (infoPath.isEmpty())
        infoPath = QStringLiteral(KELDA_TEST_PG_INFO_FILE);
    QFile f(infoPath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the PostgreSQL test cluster is not running (no " + infoPath.toStdString()
                                 + "): run the tests through ctest, whose test postgres.start starts it");
    TestServer s;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Only the first '=' splits, so "password=a=b" gives the value a=b; blank lines and lines
        // without a key are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq));
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
    }
    // A port that is not a number became 0 in toInt and is caught here too. A missing password is
    // accepted.
    if (s.host.isEmpty() || s.port <= 0 || s.user.isEmpty())
        throw std::runtime_error("incomplete PostgreSQL test cluster info in " + infoPath.toStdString());
    return s;
}

QSqlDatabase serverAdmin()
{
    const QString name = QStringLiteral("kelda.test.admin");
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name);
        if (db.isOpen())
            return db;
    }
    const TestServer s = testServer();
    // The program's own connections find the password where a user would keep it.
    qputenv("PGPASSWORD", s.password.toUtf8());
    // A known but closed connection is reused without opening it yet, because addDatabase under an
    // existing name would replace it and invalidate the copies still held.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    // PostgreSQL cannot drop the database a session is connected to, so the admin connection stays
    // out of the test databases.
    db.setDatabaseName(QStringLiteral("postgres"));
    if (!db.open())
        throw std::runtime_error("cannot reach the PostgreSQL test cluster: " + db.lastError().text().toStdString());
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
    return db;
}

namespace {
QAtomicInt serial;

void adminExec(const QString& sql)
{
    QSqlQuery q(serverAdmin());
    if (!q.exec(sql))
        throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
}
} // namespace

StoreChoice::StoreChoice(Backend backend, const QString& homePath) : backend_(backend)
{
    IniFile ini(QDir(homePath).filePath(QStringLiteral("Kelda.ini")));
    if (backend == Backend::Sqlite)
        return;
    const TestServer s = testServer();
    // The process id keeps test programs that run side by side apart, the serial number the
    // objects within one: process 4321 makes kelda_t4321_0, then kelda_t4321_1.
    database_ = QStringLiteral("kelda_t%1_%2").arg(QCoreApplication::applicationPid()).arg(serial.fetchAndAddRelaxed(1));
    // A process id can come round again, so a leftover of that name is dropped first.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_));
    adminExec(QStringLiteral("CREATE DATABASE %1").arg(database_));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Driver"), QStringLiteral("postgres"));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Host"), s.host);
    ini.writeInteger(QStringLiteral("Store"), QStringLiteral("Port"), s.port);
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Database"), database_);
    ini.writeString(QStringLiteral("Store"), QStringLiteral("User"), s.user);
}

StoreChoice::~StoreChoice()
{
    if (database_.isEmpty())
        return;
    // An exception leaving a destructor would end the whole test program, so it becomes a test
    // failure instead.
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

} // namespace kelda::test
