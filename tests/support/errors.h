// Catching the run-time errors that the code under test raises.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "platform/error.h"

namespace stripemark::testing_support {

// The error the action raised, or nothing when it returned.
inline std::optional<platform::RuntimeError> ErrorFrom(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::RuntimeError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the error the action raised, or 0 when it returned.
template <typename F>
int32_t ErrorOf(F&& action) {
  const std::optional<platform::RuntimeError> error = ErrorFrom(std::forward<F>(action));
  return error ? error->number() : 0;
}

}  // namespace stripemark::testing_support
