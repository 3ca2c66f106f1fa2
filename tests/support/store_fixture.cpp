/*
 * Sets up in member order: home_ moves the program home, choice_ writes its ini file, and then
 * CreateDB runs.
 */
#include "store_fixture.h"

#include "store/connection.h"
#include "store/create_db.h"

#include <QSqlQuery>

namespace kelda::test {

StoreFixture::StoreFixture(bool open) : StoreFixture(Backend::Sqlite, open) {}

StoreFixture::StoreFixture(Backend backend, bool open) : choice_(backend, home_.path())
{
    CreateDB();
    if (open)
        openDm();
}

StoreFixture::~StoreFixture()
{
    // The data module must close before choice_ drops the database and home_ removes the folder.
    closeDm();
}

void StoreFixture::openDm()
{
    if (!dm_)
        dm_ = std::make_unique<TDm>();
}

void StoreFixture::closeDm()
{
    dm_.reset();
}

QSqlDatabase StoreFixture::db() const
{
    // Needs an open data module, and so do sql() and count().
    return dm_->database;
}

QSqlQuery StoreFixture::sql(const QString& statement, const QVariantList& binds)
{
    return store::exec(db(), statement, binds);
}

qlonglong StoreFixture::count(const QString& table)
{
    return store::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
}

} // namespace kelda::test
