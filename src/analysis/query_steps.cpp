#include "analysis/query_steps.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace kelda::analysis {

QuerySteps::QuerySteps(const QSqlDatabase& db, std::function<bool()> keepGoing, int every)
    : keepGoing_(std::move(keepGoing))
{
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return;
    handle_ = *static_cast<sqlite3* const*>(h.constData());
    if (handle_)
        sqlite3_progress_handler(static_cast<sqlite3*>(handle_), every, &QuerySteps::onProgress, this);
}

QuerySteps::~QuerySteps()
{
    if (handle_)
        sqlite3_progress_handler(static_cast<sqlite3*>(handle_), 0, nullptr, nullptr);
}

int QuerySteps::onProgress(void* self)
{
    auto* steps = static_cast<QuerySteps*>(self);
    if (steps->stopped_ || !steps->keepGoing_())
        steps->stopped_ = true;
    return steps->stopped_ ? 1 : 0;
}

} // namespace kelda::analysis
