// Labels drawn from many threads at once: a labelled 20-digit symbol rendered over and over by 8
// threads against one thread, and beside it the same without its label, which is the machine's
// own ceiling for the drawing of bars (memory, caches, other work on the machine). Each thread
// keeps copies of the glyphs it has drawn and touches nothing shared while it draws them, so the
// labelled drawing should scale as far as the unlabelled one does.
//
//   thread_bench [SECONDS_A_RUN] [ROUNDS]      (default 0.3 s, 7 rounds)
//
// Each round measures the four cases in turn (so that a machine whose load drifts weighs on all
// of them alike); a figure is the median over the rounds of the symbols a second drawn by all the
// threads together.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "stripemark/stripemark.h"

namespace {

using namespace stripemark;

// Symbols a second that `threads` threads render together, each drawing its own symbol for about
// `seconds`.
double Throughput(int threads, bool label, double seconds) {
  const Symbol symbol = Encode("12345678901234567890", {});
  RenderOptions options;
  options.human_readable(label);
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  std::vector<long> counts(static_cast<size_t>(threads), 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      long drawn = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        const auto image = Render(symbol, options);
        if (image.width() == 0) std::abort();
        ++drawn;
      }
      counts[static_cast<size_t>(t)] = drawn;
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go.store(true, std::memory_order_release);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  long total = 0;
  for (long count : counts) total += count;
  return static_cast<double>(total) / elapsed.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  constexpr int kThreads = 8;
  std::printf("%u hardware threads; %d rounds of %.2f s a case\n",
              std::thread::hardware_concurrency(), rounds, seconds);
  Throughput(kThreads, true, 0.05);  // every thread's glyphs, and the faces, loaded once
  std::vector<double> one[2], many[2], scaling[2];
  for (int round = 0; round < rounds; ++round) {
    for (int label = 1; label >= 0; --label) {
      const double a = Throughput(1, label != 0, seconds);
      const double b = Throughput(kThreads, label != 0, seconds);
      one[label].push_back(a);
      many[label].push_back(b);
      scaling[label].push_back(b / a);
    }
  }
  for (int label = 1; label >= 0; --label) {
    std::printf("%-16s 1 thread %9.0f/s   %d threads %9.0f/s   %.2fx (rounds %.2f to %.2f)\n",
                label ? "with the label" : "without (ceiling)", Median(one[label]), kThreads,
                Median(many[label]), Median(scaling[label]),
                *std::min_element(scaling[label].begin(), scaling[label].end()),
                *std::max_element(scaling[label].begin(), scaling[label].end()));
  }
  std::printf("labelled: %d threads / 1 thread = %.2fx (goal >= 6), %.0f%% of the ceiling\n",
              kThreads, Median(scaling[1]), 100 * Median(scaling[1]) / Median(scaling[0]));
}
