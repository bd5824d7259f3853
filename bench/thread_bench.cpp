// Labels drawn from many threads at once: a labelled 20-digit symbol rendered over and over by 8
// threads against one thread, and beside it the same without its label, which is the machine's
// own ceiling for the drawing of bars (memory, caches, other work on the machine). Each thread
// keeps copies of the glyphs it has drawn and touches nothing shared while it draws them, so the
// labelled drawing should scale as far as the unlabelled one does.
//
//   thread_bench [SECONDS_A_RUN] [ROUNDS]      (default 0.3 s, 7 rounds)
//   thread_bench --draws COUNT [--label] [--threads N]
//
// Each round measures the four cases in turn (so that a machine whose load drifts weighs on all
// of them alike); a figure is the median over the rounds of the symbols a second drawn by all the
// threads together, and of the processor time a symbol took on its own thread (each thread's
// CLOCK_THREAD_CPUTIME_ID). On a busy machine the threads get less than a processor each and the
// symbols a second fall short, but the processor time a symbol stays flat from 1 to 8 threads
// when nothing the threads share makes them wait for each other or pull cache lines back and
// forth: that ratio, 8 threads against one, is the one that shows the work itself scaling.
//
// With --draws the program draws COUNT symbols (labelled with --label) on N threads (1 unless
// told) and stops: bench/thread_shared_ops.sh runs it under callgrind to count what a draw does
// that other threads could feel (atomic instructions, locks, allocations).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "stripemark/stripemark.h"

namespace {

using namespace stripemark;

constexpr const char* kDigits = "12345678901234567890";

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What `threads` threads did together in one run.
struct Run {
  double per_second;    // symbols a second, all threads together
  double cpu_per_draw;  // processor seconds a symbol on its own thread, over all threads
};

// `threads` threads render together, each drawing its own symbol for about `seconds`.
Run Throughput(int threads, bool label, double seconds) {
  const Symbol symbol = Encode(kDigits, {});
  RenderOptions options;
  options.human_readable(label);
  std::atomic<bool> go{false};
  std::atomic<bool> stop{false};
  struct Counts {
    long drawn = 0;
    double cpu = 0;
  };
  std::vector<Counts> counts(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      const double cpu_start = ThreadCpuSeconds();
      long drawn = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        const auto image = Render(symbol, options);
        if (image.width() == 0) std::abort();
        ++drawn;
      }
      // Written once, at the end, so the threads share no cache line while they draw.
      counts[static_cast<size_t>(t)] = {drawn, ThreadCpuSeconds() - cpu_start};
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go.store(true, std::memory_order_release);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  long total = 0;
  double cpu = 0;
  for (const Counts& count : counts) total += count.drawn, cpu += count.cpu;
  return {static_cast<double>(total) / elapsed.count(), cpu / static_cast<double>(total)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// COUNT symbols drawn by each of `threads` threads, for a count of what a draw does.
int DrawOnly(long count, bool label, int threads) {
  const Symbol symbol = Encode(kDigits, {});
  RenderOptions options;
  options.human_readable(label);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (long i = 0; i < count; ++i) {
        if (Render(symbol, options).width() == 0) std::abort();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--draws") == 0) {
    bool label = false;
    int threads = 1;
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--label") == 0) {
        label = true;
      } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
        threads = std::max(1, std::atoi(argv[++i]));
      }
    }
    return DrawOnly(std::atol(argv[2]), label, threads);
  }
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.3;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  constexpr int kThreads = 8;
  std::printf("%u hardware threads; %d rounds of %.2f s a case\n",
              std::thread::hardware_concurrency(), rounds, seconds);
  Throughput(kThreads, true, 0.05);  // every thread's glyphs, and the faces, loaded once
  // By label (1) or not (0): the rounds' figures.
  std::vector<double> one[2], many[2], scaling[2], cpu_one[2], cpu_many[2], cpu_ratio[2];
  for (int round = 0; round < rounds; ++round) {
    for (int label = 1; label >= 0; --label) {
      const Run a = Throughput(1, label != 0, seconds);
      const Run b = Throughput(kThreads, label != 0, seconds);
      one[label].push_back(a.per_second);
      many[label].push_back(b.per_second);
      scaling[label].push_back(b.per_second / a.per_second);
      cpu_one[label].push_back(a.cpu_per_draw);
      cpu_many[label].push_back(b.cpu_per_draw);
      cpu_ratio[label].push_back(b.cpu_per_draw / a.cpu_per_draw);
    }
  }
  for (int label = 1; label >= 0; --label) {
    std::printf("%-17s 1 thread %9.0f/s   %d threads %9.0f/s   %.2fx (rounds %.2f to %.2f)\n",
                label ? "with the label" : "without (ceiling)", Median(one[label]), kThreads,
                Median(many[label]), Median(scaling[label]),
                *std::min_element(scaling[label].begin(), scaling[label].end()),
                *std::max_element(scaling[label].begin(), scaling[label].end()));
    std::printf(
        "%-17s processor time a symbol: 1 thread %.3f us, %d threads %.3f us, %.2fx"
        " (rounds %.2f to %.2f)\n",
        "", Median(cpu_one[label]) * 1e6, kThreads, Median(cpu_many[label]) * 1e6,
        Median(cpu_ratio[label]),
        *std::min_element(cpu_ratio[label].begin(), cpu_ratio[label].end()),
        *std::max_element(cpu_ratio[label].begin(), cpu_ratio[label].end()));
  }
  std::vector<double> against_ceiling;
  for (int round = 0; round < rounds; ++round) {
    against_ceiling.push_back(scaling[1][static_cast<size_t>(round)] /
                              scaling[0][static_cast<size_t>(round)]);
  }
  std::printf(
      "labelled: %d threads / 1 thread = %.2fx (goal >= 6); against the ceiling of the"
      " same rounds %.2f (rounds %.2f to %.2f)\n",
      kThreads, Median(scaling[1]), Median(against_ceiling),
      *std::min_element(against_ceiling.begin(), against_ceiling.end()),
      *std::max_element(against_ceiling.begin(), against_ceiling.end()));
  std::printf(
      "labelled: processor time a symbol, %d threads / 1 thread = %.2fx (1.00 when the"
      " work scales whatever the machine's load; the ceiling's %.2fx)\n",
      kThreads, Median(cpu_ratio[1]), Median(cpu_ratio[0]));
}
