#pragma once
// The console reporter that also keeps each benchmark's time per iteration by name, so that a
// benchmark program can print the ratio of a measurement to its baseline of the same run.
#include <benchmark/benchmark.h>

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

} // namespace kelda::bench
