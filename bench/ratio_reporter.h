// The ratios a benchmark program prints after its runs: each benchmark's time per iteration,
// measured in the same run, against another's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace stripemark::bench {

// Keeps the time per iteration of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.iterations > 0) {
        seconds_[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }

  // Prints "NAME (T us) / OVER (T us) = R", then " (goal GOAL)" unless the goal is empty; nothing
  // when either did not run.
  void PrintRatio(const char* name, const char* over, const char* goal) const {
    const auto a = seconds_.find(name);
    const auto b = seconds_.find(over);
    if (a == seconds_.end() || b == seconds_.end()) return;
    std::printf("%s (%.2f us) / %s (%.2f us) = %.3f", name, a->second * 1e6, over, b->second * 1e6,
                a->second / b->second);
    if (goal[0] != '\0') std::printf(" (goal %s)", goal);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace stripemark::bench
