// The event yield of a Qt program: while it is in place, every yield of the control (once per
// column of a turn) processes the application's pending events, so that windows repaint, timers
// fire and the user's input is handled in the middle of a long call.
#pragma once

#include <functional>

namespace stripemark::qt {

// Installs the yield for as long as it lives and puts back the one it replaced. Make it after the
// QApplication and let it go before. Deferred deletions are not carried out at the yield: an
// object that deleteLater() was called on lives until the call that yielded has returned.
//
// Whatever runs at the yield may call the control again, hide, close or delete windows; a host
// that lets its handlers do so keeps a reference to the control across its own call
// (PicBoxWidget::control()) and checks its widgets with QPointer after the call.
class EventLoopYield {
 public:
  EventLoopYield();
  ~EventLoopYield();
  EventLoopYield(const EventLoopYield&) = delete;
  EventLoopYield& operator=(const EventLoopYield&) = delete;

 private:
  std::function<void()> replaced_;
};

}  // namespace stripemark::qt
