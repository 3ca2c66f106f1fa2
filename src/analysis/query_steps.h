#pragma once
// A long statement run in steps: while the engine works, the given function is called now and
// then (to keep the window alive and show that work goes on); when it gives false the engine
// stops the statement, which then fails. On engines that offer no such hook the statement
// simply runs to its end.
#include <QSqlDatabase>

#include <functional>

namespace kelda::analysis {

class QuerySteps {
public:
    // every: engine instructions between calls.
    QuerySteps(const QSqlDatabase& db, std::function<bool()> keepGoing, int every = 50000);
    ~QuerySteps();
    QuerySteps(const QuerySteps&) = delete;
    QuerySteps& operator=(const QuerySteps&) = delete;
    // True when the function asked to stop.
    bool stopped() const { return stopped_; }

private:
    static int onProgress(void* self);
    void* handle_ = nullptr;
    std::function<bool()> keepGoing_;
    bool stopped_ = false;
};

} // namespace kelda::analysis
