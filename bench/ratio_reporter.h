// The ratios a benchmark program prints after its runs: each benchmark's time per iteration,
// measured in the same run, against another's. With --benchmark_repetitions=N (and
// --benchmark_enable_random_interleaving=true for rounds run in turn), each time is the median of
// the repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()].push_back(run.real_accumulated_time /
                                                 static_cast<double>(run.iterations));
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // --benchmark_report_aggregates_only: the median is all there is.
        medians_[run.run_name.str()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }

  // Prints "NAME (T us) / OVER (T us) = R", then " (goal GOAL)" unless the goal is empty; nothing
  // when either did not run.
  void PrintRatio(const char* name, const char* over, const char* goal) const {
    const std::vector<double> top = TimesOf(name);
    const std::vector<double> bottom = TimesOf(over);
    if (top.empty() || bottom.empty()) return;
    const double a = Median(top);
    const double b = Median(bottom);
    std::printf("%s (%.2f us) / %s (%.2f us) = %.3f", name, a * 1e6, over, b * 1e6, a / b);
    if (top.size() > 1 || bottom.size() > 1) {
      std::printf(" (medians of %zu and %zu rounds)", top.size(), bottom.size());
    } else if (medians_.count(name) != 0 && seconds_.count(name) == 0) {
      std::printf(" (medians)");
    }
    if (goal[0] != '\0') std::printf(" (goal %s)", goal);
    std::printf("\n");
  }

 private:
  // The times of each repetition of a benchmark, or its median alone.
  std::vector<double> TimesOf(const char* name) const {
    if (const auto found = seconds_.find(name); found != seconds_.end()) return found->second;
    if (const auto found = medians_.find(name); found != medians_.end()) return {found->second};
    return {};
  }

  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, double> medians_;
};

}  // namespace stripemark::bench
