#pragma once
// The baseline side of the benchmarks: SQLite reached directly with prepared statements, and
// the timing of the program's path against it, alternately in the same iterations so that
// both see the same caches.
#include "ratio_reporter.h"

#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelda::bench {

inline void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) { check(sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr), db, sql); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& bind(int i, const QString& s)
    {
        const QByteArray u = s.toUtf8();
        check(sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT), db_, "bind");
        return *this;
    }
    Statement& bind(int i, double v)
    {
        check(sqlite3_bind_double(stmt_, i, v), db_, "bind");
        return *this;
    }
    // Steps up to limit rows (all when negative), reading every column as a grid would.
    int rows(int limit = -1)
    {
        int n = 0;
        while ((limit < 0 || n < limit) && sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
            ++n;
        }
        return n;
    }
    void run()
    {
        const int rc = sqlite3_step(stmt_);
        check(rc, db_, "step");
        sqlite3_reset(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Times the program's path and raw SQLite alternately (prepare, when given, untimed before
// each pair) and gives the median of each; the counters kelda_ms, sqlite_ms and ratio show them.
inline Medians compare(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& program,
                       const std::function<void()>& raw)
{
    const auto ms = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    };
    std::vector<double> a, b;
    for (auto _ : state) {
        if (prepare) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
        }
        auto t = std::chrono::steady_clock::now();
        program();
        a.push_back(ms(t));
        t = std::chrono::steady_clock::now();
        raw();
        b.push_back(ms(t));
    }
    return reportMedians(state, std::move(a), std::move(b));
}

} // namespace kelda::bench
