#include "analysis/query_steps.h"

#include "store/sqlite_direct.h"

#include <sqlite3.h>

namespace kelda::analysis {

QuerySteps::QuerySteps(const QSqlDatabase& db, std::function<bool()> keepGoing, int every)
    : keepGoing_(std::move(keepGoing))
{
    handle_ = store::sqliteHandle(db);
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
