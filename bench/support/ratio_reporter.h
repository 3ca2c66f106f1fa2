#pragma once
// The console reporter that also keeps each benchmark's time per iteration by name, so that a
// benchmark program can print the ratio of a measurement to its baseline of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace kelda::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the benchmark function of that name, 0 when it did not run.
    double time(const std::string& name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

// The medians of the program's and the baseline's times of one benchmark, in milliseconds, set
// as its counters "kelda_ms", "sqlite_ms" and "ratio"; gives both.
struct Medians {
    double program = 0;
    double baseline = 0;
};
inline Medians reportMedians(benchmark::State& state, std::vector<double> program, std::vector<double> baseline)
{
    std::sort(program.begin(), program.end());
    std::sort(baseline.begin(), baseline.end());
    const Medians m{program[program.size() / 2], baseline[baseline.size() / 2]};
    state.counters["kelda_ms"] = m.program;
    state.counters["sqlite_ms"] = m.baseline;
    state.counters["ratio"] = m.program / m.baseline;
    return m;
}

} // namespace kelda::bench
