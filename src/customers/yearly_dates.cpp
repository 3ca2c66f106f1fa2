/*
 * Works out the dates of one year and the age for the rows of Gomast and writes them back. The run
 * walks the table by rising Num: it reads a chunk, computes it in memory through the one-customer
 * function, then updates the same rows. Several chunks share a transaction until the batch is
 * full, and progress is reported after each chunk. One caching converter serves the whole run.
 */
#include "customers/yearly_dates.h"

#include "calendar/this_year_date.h"
#include "store/transaction.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelda {
YearlyDates ComputeYearlyDates(const QString& birthDay, const QString& bEm, const QString& marryDay, const QString& mEm,
                               std::optional<int> nai, int year, LunarConverter& converter)
{
    YearlyDates out;
    out.nai = nai;
    if (IsDateOfCalendar(birthDay, bEm)) {
        out.yBirthDay = ThisYearDate(birthDay, bEm, year, converter).value_or(QString(""));
        // The age passed in also survives when CountingAge() gives nothing for the birthday.
        if (const std::optional<int> age = CountingAge(birthDay, year))
            out.nai = *age;
    }
    if (IsDateOfCalendar(marryDay, mEm))
        out.yMarryDay = ThisYearDate(marryDay, mEm, year, converter).value_or(QString(""));
    return out;
}

int RecomputeYearlyDates(const QSqlDatabase& db, const YearlyRunOptions& options)
{
    const int total = store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"Gomast\"")).toInt();
    // Zero or a negative size falls back to the default. By default a chunk is 1000 rows and ten
    // chunks fill a batch; with a batch of 2000 and progress every 5000, the chunk shrinks to
    // 2000.
    const int batchSize = options.batchSize > 0 ? options.batchSize : 10000;
    // Rows are read, computed and written a chunk at a time; the progress follows the chunks.
    const int chunkSize = std::min(batchSize, options.progressRows > 0 ? options.progressRows : 1000);
    CachedLunarConverter converter;

    struct Row {
        qlonglong num;
        YearlyDates dates;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(chunkSize));

    QSqlQuery read(db);
    read.setForwardOnly(true);
    store::check(read, read.prepare(QStringLiteral("SELECT \"Num\", \"BirthDay\", \"BEm\", \"MarryDay\", \"MEm\", \"Nai\" "
                                                   "FROM \"Gomast\" WHERE \"Num\" > ? ORDER BY \"Num\" LIMIT ?")));
    QSqlQuery write(db);
    store::check(write, write.prepare(QStringLiteral(
                            "UPDATE \"Gomast\" SET \"YbirthDay\" = ?, \"YMarryDay\" = ?, \"Nai\" = ? WHERE \"Num\" = ?")));

    std::optional<Transaction> batch;
    int inBatch = 0;
    // The number of the last row handled. Each read starts behind it, so no OFFSET has to skip the
    // rows already done; -1 lets row 0 in.
    qlonglong after = -1;
    int done = 0;
    for (;;) {
        rows.clear();
        read.bindValue(0, after);
        // Cuts the last chunk so that a batch ends exactly on its size: a batch of 2500 is read as
        // 1000, 1000 and 500. The limit stays above zero because inBatch restarts at 0 when the
        // batch is full.
        read.bindValue(1, std::min(chunkSize, batchSize - inBatch));
        store::check(read, read.exec());
        while (read.next()) {
            const QVariant nai = read.value(5);
            rows.push_back({read.value(0).toLongLong(),
                            ComputeYearlyDates(read.value(1).toString(), read.value(2).toString(), read.value(3).toString(),
                                               read.value(4).toString(),
                                               nai.isNull() ? std::nullopt : std::optional<int>(nai.toInt()),
                                               options.year, converter)});
        }
        // Releases the SELECT before the updates and the commit, so no read is left open on the
        // table being written.
        read.finish();
        if (rows.empty())
            break;

        // Opened only once there are rows to write, so an empty table starts no transaction.
        if (!batch)
            batch.emplace(db);
        for (const Row& row : rows) {
            write.bindValue(0, row.dates.yBirthDay);
            write.bindValue(1, row.dates.yMarryDay);
            // An unknown age is written as a NULL of integer type, not as 0.
            write.bindValue(2, row.dates.nai ? QVariant(*row.dates.nai) : QVariant(QMetaType::fromType<int>()));
            write.bindValue(3, row.num);
            store::check(write, write.exec());
        }
        after = rows.back().num;
        done += int(rows.size());
        inBatch += int(rows.size());
        if (inBatch >= batchSize) {
            batch->commit();
            batch.reset();
            inBatch = 0;
        }
        if (options.progress)
            options.progress(done, total);
    }
    // Saves the last, partly filled batch; after an exact multiple of the batch size none is open.
    if (batch)
        batch->commit();
    return total;
}

} // namespace kelda
