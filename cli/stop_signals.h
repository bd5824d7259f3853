// SIGINT and SIGTERM taken for a run that stops at them in good order (a batch, a sheet) rather
// than dying with its work half done.
#pragma once

#include <atomic>
#include <csignal>

namespace stripemark::cli {

// SIGINT or SIGTERM, once one has arrived while StopSignals lives; 0 before. g_stop is the batch
// writer's flag, true at the same moment.
extern std::atomic<int> g_signal;
extern std::atomic<bool> g_stop;

// The exit status of a run refused before it began: 2, or 128 and the signal's number when a stop
// came first (130 for SIGINT, 143 for SIGTERM), as a shell shows a run the signal ended.
inline int StatusOfRefusal() noexcept {
  const int signal = g_signal.load();
  return signal != 0 ? 128 + signal : 2;
}

// The signals StopSignals takes: SIGINT and SIGTERM.
sigset_t StopSignalSet() noexcept;

// Takes SIGINT and SIGTERM while it lives (the signal's number lands in g_signal) and gives them
// back to what they were. A read blocked at the signal returns (EINTR), so a reader sees the stop.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

}  // namespace stripemark::cli
