#pragma once
// A started data store in a fresh program home: CreateDB has run and, when asked, the data
// module is open. Tests read and change the real database: the SQLite file, or a database of
// its own on the PostgreSQL test server.
#include "store/dm.h"
#include "store_backend.h"
#include "temp_home.h"

#include <QSqlDatabase>

#include <memory>

namespace kelda::test {

class StoreFixture {
public:
    explicit StoreFixture(bool openDm = true);
    explicit StoreFixture(Backend backend, bool openDm = true);
    ~StoreFixture();

    Backend backend() const { return choice_.backend(); }
    TDm& dm() { return *dm_; }
    const TempHome& home() const { return home_; }
    QSqlDatabase db() const;
    void openDm();
    void closeDm();

    // Runs a statement with bindings on the open connection; fails the test on error.
    QSqlQuery sql(const QString& statement, const QVariantList& binds = {});
    qlonglong count(const QString& table);

private:
    TempHome home_;
    StoreChoice choice_;
    std::unique_ptr<TDm> dm_;
};

} // namespace kelda::test
