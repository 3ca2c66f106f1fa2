#pragma once
// The two stores a test can run on: the SQLite file in the data directory, or a fresh database
// on the PostgreSQL cluster that the test run starts (tests/pg_test_cluster.sh; its info file
// is named by the environment variable KELDA_TEST_PG_INFO, else found in the build folder). Store, data module and transaction tests are
// value-parameterised over both.
#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace kelda::test {

enum class Backend { Sqlite, Postgres };

// Test name suffixes: "Sqlite", "Postgres".
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// Base of the parameterised store suites.
class BackendTest : public ::testing::TestWithParam<Backend> {};

#define KELDA_ON_BOTH_STORES(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                                          \
                             ::testing::Values(::kelda::test::Backend::Sqlite, ::kelda::test::Backend::Postgres),  \
                             ::kelda::test::backendName)

// While it lives, the program home's "Kelda.ini" points the store at the chosen backend: for
// PostgreSQL a database made for this object alone (dropped at the end), with the password in
// PGPASSWORD as a user would give it. Throws when the test server cannot be reached, so a
// PostgreSQL test fails loudly instead of passing on nothing.
class StoreChoice {
public:
    StoreChoice(Backend backend, const QString& homePath);
    ~StoreChoice();
    StoreChoice(const StoreChoice&) = delete;
    StoreChoice& operator=(const StoreChoice&) = delete;

    Backend backend() const { return backend_; }
    QString databaseName() const { return database_; }

private:
    Backend backend_;
    QString database_;
};

// The test server as the info file describes it.
struct TestServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
};
TestServer testServer(); // throws std::runtime_error when there is none

// A connection to the test server's maintenance database, for creating and dropping databases.
QSqlDatabase serverAdmin();

} // namespace kelda::test
