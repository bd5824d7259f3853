#include "platform/event_yield.h"

#include <utility>

namespace stripemark::platform {
namespace {

std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

std::function<void()> SetEventHandler(std::function<void()> handler) {
  return std::exchange(Handler(), std::move(handler));
}

void DoEvents() {
  // A copy, so that a handler may replace itself while it runs.
  if (const std::function<void()> handler = Handler()) handler();
}

}  // namespace stripemark::platform
