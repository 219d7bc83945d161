// What every benchmark program here shares: the runs repeated (five times
// unless --benchmark_repetitions says otherwise), the table showing each
// case's median, and after it the figures that scripts read, one a line:
//
//   figure: largest transfer: 12.3 ms
//
// A figure is worked out from the medians of the repetitions.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

class Figures : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that piped output stays plain text.
    Figures() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    // The median time per iteration in seconds of the case "BM_Name/args"
    // (or "BM_Name" without arguments); 0 when it did not run.
    double Seconds(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) {
            return 0;
        }
        std::vector<double> t = found->second;
        std::sort(t.begin(), t.end());
        const size_t n = t.size();
        return n % 2 == 1 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }

    // Every case that ran, in name order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : times_) {
            names.push_back(entry.first);
        }
        return names;
    }

    // The repetitions feed the figures; the table shows the medians only
    // (or the single run, when there is one).
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.error_occurred) {
                shown.push_back(run);
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty()) {
                    name += "/" + run.run_name.args;
                }
                times_[name].push_back(run.real_accumulated_time /
                                       static_cast<double>(run.iterations));
                if (run.repetitions <= 1) {
                    shown.push_back(run);
                }
            } else if (run.aggregate_name == "median") {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

  private:
    std::map<std::string, std::vector<double>> times_;
};

// "figure: NAME: VALUE UNIT", or nothing when the value is missing.
inline void PrintFigure(const char* name, double value, const char* unit, int decimals = 2) {
    if (value > 0) {
        std::printf("figure: %s: %.*f%s%s\n", name, decimals, value, *unit ? " " : "", unit);
    }
}

// Runs the benchmarks with five repetitions unless the command line names
// its own, then hands the medians to print.
inline int RunWithFigures(int argc, char** argv, const std::function<void(const Figures&)>& print) {
    std::vector<char*> args(argv, argv + argc);
    const bool repetitions_given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
    });
    static char kRepetitions[] = "--benchmark_repetitions=5";
    if (!repetitions_given) {
        args.insert(args.begin() + 1, kRepetitions);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    Figures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    std::fflush(stdout);
    print(figures);
    return 0;
}

}  // namespace bench
