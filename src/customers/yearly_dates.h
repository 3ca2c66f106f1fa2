#pragma once
// The yearly recomputation of every customer's birthday and anniversary of this year
// (YbirthDay, YMarryDay) and age (Nai), with one converter for the whole run.
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace kelda {

class LunarConverter;

struct YearlyDates {
    QString yBirthDay;
    QString yMarryDay;
    std::optional<int> nai; // nothing: no age known
};

// One customer: both yearly dates start empty; a birthday that is a date gives YbirthDay by
// its flag (empty for a flag other than "양"/"음" or a date that does not convert) and sets
// the age; otherwise the age stays `nai`. The same for the anniversary, without age.
YearlyDates ComputeYearlyDates(const QString& birthDay, const QString& bEm, const QString& marryDay, const QString& mEm,
                               std::optional<int> nai, int year, LunarConverter& converter);

struct YearlyRunOptions {
    int year = 0;
    // Rows saved per transaction: a run over a large register waits on a few disk syncs, not
    // on one per customer.
    int batchSize = 10000;
    // Rows between two progress reports (at most a batch).
    int progressRows = 1000;
    // Rows done so far and the number of customers, every progressRows rows and at the end.
    std::function<void(int done, int total)> progress;
};

// Recomputes every customer in row order, one transaction per batch. A failure (a save the
// store refuses) throws StoreError: the batches saved before it stay saved, the rest of the
// customers stay as they were. Gives the number of customers.
int RecomputeYearlyDates(const QSqlDatabase& db, const YearlyRunOptions& options);

} // namespace kelda
