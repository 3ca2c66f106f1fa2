// CommitSale of a three-line cart on a PostgreSQL store, against the same statements sent
// through libpq by hand in one transaction (prepared once, as a hand-written client would).
// The server: the cluster named by the info file in KELDA_PG_INFO (as tests/pg_test_cluster.sh
// writes it), else a throw-away cluster that this program starts with that script and stops.
#include "platform/ini_file.h"
#include "sales/transactions.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"
#include "store/table_cursor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ratio_reporter.h"
#include "shop_data.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace kelda;

namespace {

// The connection details are kept as key and value pairs from the info file. The own flag records
// whether this program started the cluster and so has to stop it.
struct Server {
    std::map<std::string, std::string> info;
    QString infoPath;
    bool own = false;
};
Server server;
// A pointer, so that finish can remove the folder at a chosen moment, after the cluster that may
// live with it has stopped.
QTemporaryDir* home = nullptr;
std::unique_ptr<TDm> dm;
// The process id keeps runs on a shared cluster apart: process 4321 works in kelda_bench_4321. The
// id comes from a static function, so it is available before the application object exists.
const std::string kDatabase = "kelda_bench_" + std::to_string(QCoreApplication::applicationPid());

// The source folder is fixed when the program is built, so the script is found from whatever
// directory the benchmark is started in.
const QString kScript = QStringLiteral(KELDA_SOURCE_DIR "/tests/pg_test_cluster.sh");

void startServer()
{
    server.infoPath = qEnvironmentVariable("KELDA_PG_INFO");
    if (server.infoPath.isEmpty()) {
        server.infoPath = QDir(home->path()).filePath(QStringLiteral("cluster.info"));
        // Set before the script runs, so that finish also calls stop when the start fails partway.
        server.own = true;
        std::fprintf(stderr, "Starting a throw-away PostgreSQL cluster ...\n");
        if (QProcess::execute(QStringLiteral("bash"), {kScript, QStringLiteral("start"), server.infoPath}) != 0)
            throw std::runtime_error("the PostgreSQL cluster did not start");
    }
    QFile f(server.infoPath);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + server.infoPath.toStdString());
    // Splits each line at its first equals sign: user=a=b gives the key user and the value a=b.
    // Blank lines and lines without a key are passed over, and trimming removes a trailing
    // carriage return.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            server.info[line.left(eq).toStdString()] = line.mid(eq + 1).trimmed().toStdString();
    // libpq takes the password from this variable when the connection string has none. It
    // therefore serves connect below as well, and the password need not go into the ini file.
    qputenv("PGPASSWORD", QByteArray::fromStdString(server.info["password"]));
}

PGconn* connect(const std::string& database)
{
    // The values go in unquoted, so none of them may contain a space.
    const std::string conninfo = "host=" + server.info["host"] + " port=" + server.info["port"] + " user="
        + server.info["user"] + " dbname=" + database;
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    return c;
}

// For statements whose rows are not needed. Both success states are accepted, because a command
// and a query answer differently.
void run(PGconn* c, const std::string& sql)
{
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    // The message belongs to the result, so it is copied before PQclear frees it.
    const std::string error = PQresultErrorMessage(r);
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + error);
}

void prepare()
{
    home = new QTemporaryDir;
    startServer();
    // A database cannot be dropped or created from within itself, so this goes through the
    // cluster's standing postgres database. The two statements are sent separately because
    // PostgreSQL allows neither inside a transaction block.
    PGconn* admin = connect("postgres");
    run(admin, "DROP DATABASE IF EXISTS " + kDatabase);
    run(admin, "CREATE DATABASE " + kDatabase);
    PQfinish(admin);

    // The home and its ini file are written before CreateDB, so that the program picks the server
    // and the new database instead of a local store.
    qputenv("KELDA_HOME", QFile::encodeName(home->path()));
    IniFile ini(QDir(home->path()).filePath(QStringLiteral("Kelda.ini")));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Driver"), QStringLiteral("postgres"));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Host"), QString::fromStdString(server.info["host"]));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Port"), QString::fromStdString(server.info["port"]));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("User"), QString::fromStdString(server.info["user"]));
    ini.writeString(QStringLiteral("Store"), QStringLiteral("Database"), QString::fromStdString(kDatabase));
    CreateDB();
    {
        // A shop with some history, so that the indexes have work to do.
        TDm setup;
        // The 2300 inserts share one transaction; committing each by itself would make the
        // preparation far slower. The block also ends this TDm before the measured one is opened.
        Transaction tx(setup.database);
        for (int c = 1; c <= 2000; ++c)
            store::exec(setup.database, QStringLiteral("INSERT INTO Gomast (Gono, gName, gLevel) VALUES (?, '손님', 'VIP')"),
                        {QString::asprintf("%06d", c)});
        for (int p = 1; p <= 300; ++p)
            store::exec(setup.database,
                        QStringLiteral("INSERT INTO Sangpum (SangCode, BarCode, SangName, InPay, Danga, Jaego) "
                                       "VALUES (?, ?, '상품', 6000, 10000, 1000000)"),
                        {QString::asprintf("%06d", p), QString::asprintf("880%09d", p)});
        tx.commit();
    }
    // Opened after the rows are committed. The cursor stays on customer 001000, and both
    // benchmarks take their customer from there.
    dm = std::make_unique<TDm>();
    if (!dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("001000")))
        throw std::runtime_error("no customer to sell to");
}

// The cart of three lines in the connection's own work table.
const char* const kCart = "INSERT INTO salestmp (sangcode, barcode, sangname, inpay, danga, su, dcpay, sumpay) VALUES "
                          "('000001', '880000000001', '상품', 6000, 10000, 1, 0, 10000), "
                          "('000002', '880000000002', '상품', 6000, 10000, 1, 0, 10000), "
                          "('000003', '880000000003', '상품', 6000, 10000, 1, 0, 10000)";

void BM_ServerCommitSale(benchmark::State& state)
{
    // The library may call this function several times on the same connection, with different
    // iteration counts. Without the delete, the second call would sell six lines instead of three.
    store::exec(dm->database, QStringLiteral("DELETE FROM SalesTmp"));
    store::exec(dm->database, QString::fromUtf8(kCart));
    const SaleFigures f = bench::threeLineSale();
    const QString gono = dm->DbGomast->text(QStringLiteral("Gono"));
    // The cart is read each time, as the sale entry reads it on confirming.
    for (auto _ : state)
        benchmark::DoNotOptimize(CommitSale(*dm, {gono, QStringLiteral("2026-12-15"), ReadCart(dm->database), f}));
}

// The name is the one under which the statement is prepared on the server, and call uses it to run
// it.
struct Statement {
    const char* name;
    const char* sql;
};

// CommitSale's statements, in its order: the day's counter under its lock, the Pay row, the
// customer's totals, the cart, and a line and a stock change per cart line.
const Statement kStatements[] = {
    {"lock", "SELECT pg_advisory_xact_lock(hashtext($1))"},
    {"counter", "SELECT num FROM salescode WHERE gdate = $1 ORDER BY num LIMIT 1"},
    {"bump", "UPDATE salescode SET cnt = COALESCE(cnt, 0) + 1 WHERE num = $1"},
    {"count", "SELECT cnt FROM salescode WHERE num = $1"},
    {"first", "INSERT INTO salescode (gdate, cnt) VALUES ($1, 1)"},
    {"pay", "INSERT INTO pay (gjong, gono, gdate, gmonth, gweek, gtime, salescode, insumpay, sumpay, dcpay, cashpay, "
            "creditpay, mipay, usepoint, bonuspoint, netpay, bigo, cardsa) VALUES ('판매', $1, $2, '2026-12', '화', "
            "'10:00', $3, 18000, 30000, 0, 20000, 10000, 0, 0, 2500, 12000, '상품 외 2 종', NULL)"},
    {"customer", "UPDATE gomast SET outpay = COALESCE(outpay, 0) + 30000, bonusjanpay = COALESCE(bonusjanpay, 0) + 2500, "
                 "mipay = COALESCE(mipay, 0) + 0, incount = COALESCE(incount, 0) + CASE WHEN COALESCE(lastdate, '') < $1 "
                 "THEN 1 ELSE 0 END, lastdate = CASE WHEN COALESCE(lastdate, '') < $1 THEN $1 ELSE lastdate END "
                 "WHERE num = $2"},
    {"cart", "SELECT sangcode, barcode, sangname, inpay, danga, su, dcpay, sumpay FROM salestmp ORDER BY num"},
    {"line", "INSERT INTO sales (salescode, gjong, gono, gdate, gmonth, gweek, gtime, sangcode, barcode, sangname, inpay, "
             "danga, su, dcpay, sumpay) VALUES ($1, '판매', $2, $3, '2026-12', '화', '10:00', $4, $5, $6, $7, $8, $9, "
             "$10, $11)"},
    {"stock", "UPDATE sangpum SET jaego = COALESCE(jaego, 0) - $1 WHERE num = (SELECT num FROM sangpum WHERE sangcode = "
              "$2 ORDER BY num LIMIT 1)"},
};

// Runs a prepared statement with text parameters. The pointers refer to the caller's strings,
// which live until the call returns. As each parameter is a string, NULL cannot be passed. The
// caller owns the result and has to clear it.
PGresult* call(PGconn* c, const char* name, std::initializer_list<std::string> params)
{
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    // Without lengths and formats, libpq treats the parameters as zero-terminated text; the final
    // 0 asks for results as text too.
    PGresult* r = PQexecPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(std::string(name) + ": " + error);
    }
    return r;
}

void BM_LibpqSale(benchmark::State& state)
{
    PGconn* c = connect(kDatabase);
    run(c, "SET client_min_messages TO error");
    // A temporary table comes before the public one in PostgreSQL's name search, so the
    // unqualified salestmp in the cart insert and the cart query means this one. It vanishes with
    // the connection, so every call of this function starts with exactly three lines.
    run(c, "CREATE TEMPORARY TABLE salestmp (LIKE public.salestmp INCLUDING ALL)");
    run(c, kCart);
    for (const Statement& s : kStatements) {
        // No parameter types are given, so the server infers them from the columns and converts
        // the text. This must come after the temporary table is made, so that the cart query is
        // bound to it.
        PGresult* r = PQprepare(c, s.name, s.sql, 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error(std::string(s.name) + ": " + PQresultErrorMessage(r));
        PQclear(r);
    }
    // One day later than the sales of BM_ServerCommitSale, so the two do not share a day's
    // counter.
    const std::string date = "2026-12-16", gono = "001000";
    const std::string customerNum = dm->DbGomast->currentKey().toString().toStdString();
    for (auto _ : state) {
        run(c, "BEGIN");
        // The lock lasts until the transaction ends, so no unlock is needed. A second sale on the
        // same day waits here and cannot draw the same number.
        PQclear(call(c, "lock", {"SalesCode " + date}));
        PGresult* counter = call(c, "counter", {date});
        long n = 1;
        // The counter is raised first and read back afterwards, which the transaction sees with
        // its own change: a stored 41 becomes 42 and gives the code 2026121600042.
        if (PQntuples(counter) > 0) {
            const std::string num = PQgetvalue(counter, 0, 0);
            PQclear(call(c, "bump", {num}));
            PGresult* cnt = call(c, "count", {num});
            n = std::stol(PQgetvalue(cnt, 0, 0));
            PQclear(cnt);
        } else {
            // A day without a counter row gets one starting at 1, the value n already has.
            PQclear(call(c, "first", {date}));
        }
        PQclear(counter);
        char code[32];
        std::snprintf(code, sizeof code, "20261216%05ld", n);
        PQclear(call(c, "pay", {gono, date, code}));
        PQclear(call(c, "customer", {date, customerNum}));
        // The result is held in full by the client, so other statements can run on the connection
        // while its rows are walked.
        PGresult* cart = call(c, "cart", {});
        for (int i = 0; i < PQntuples(cart); ++i) {
            auto v = [&](int col) { return std::string(PQgetvalue(cart, i, col)); };
            // Parameters 4 to 11 take the eight cart columns in the order in which the cart query
            // selects them.
            PQclear(call(c, "line", {code, gono, date, v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7)}));
            // Column 5 is the quantity and column 0 the product code, in the order the stock
            // statement expects.
            PQclear(call(c, "stock", {v(5), v(0)}));
        }
        PQclear(cart);
        // Makes the sale durable and releases the day's lock.
        run(c, "COMMIT");
    }
    PQfinish(c);
}

void finish()
{
    // The program's connection is closed first. FORCE in the drop below ends others that may
    // remain, such as one left by a benchmark that threw.
    dm.reset();
    try {
        PGconn* admin = connect("postgres");
        run(admin, "DROP DATABASE IF EXISTS " + kDatabase + " WITH (FORCE)");
        PQfinish(admin);
    } catch (const std::exception& e) {
        // A failed drop is only printed, so that the cluster is still stopped and the folder
        // removed.
        std::fprintf(stderr, "%s\n", e.what());
    }
    // A cluster named by the environment is left running. This has to come before the folder is
    // deleted, because the stop command needs the info file inside it.
    if (server.own)
        QProcess::execute(QStringLiteral("bash"), {kScript, QStringLiteral("stop"), server.infoPath});
    delete home;
}

} // namespace

BENCHMARK(BM_ServerCommitSale)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LibpqSale)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double saleSeconds = 0, rawSeconds = 0;
    benchmark::Initialize(&argc, argv);
    // Covers both preparation and the benchmarks, so that a failure in either still goes through
    // finish and leaves no database or cluster behind.
    try {
        prepare();
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        saleSeconds = reporter.time("BM_ServerCommitSale");
        rawSeconds = reporter.time("BM_LibpqSale");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        finish();
        return 1;
    }
    // Prints nothing when the libpq run gave no time, for example because a filter left it out. 13
    // ms against 10 ms prints 1.30x.
    if (rawSeconds > 0)
        std::printf("CommitSale on PostgreSQL / the same statements through libpq: %.2fx (goal 1.3x: %s)\n",
                    saleSeconds / rawSeconds, saleSeconds / rawSeconds <= 1.3 ? "met" : "missed");
    finish();
    return 0;
}
