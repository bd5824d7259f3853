// The event yield: lets the host process its pending user-interface events in the middle of a
// long operation. Without a host's handler (a command-line host has no event loop) it does
// nothing. Handlers run on the caller's thread and may call back into the control.
#pragma once

#include <functional>

namespace stripemark::platform {

// Installs the host's handler (an empty function removes it) and returns the one it replaced.
std::function<void()> SetEventHandler(std::function<void()> handler);

// Processes pending events: calls the host's handler, if any.
void DoEvents();

}  // namespace stripemark::platform
