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
