// The typed library's failures: the run-time errors of the layers below, and its own refusals,
// thrown as stripemark::Error with the number and text of the one table.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "platform/error.h"
#include "stripemark/stripemark.h"

namespace stripemark::library {

// Throws Error `number` with its text ("380: Invalid property value").
[[noreturn]] void Fail(int number);
// Throws Error `number` whose text says, in the user's words, what is wrong.
[[noreturn]] void Fail(int number, const std::string& what);

// Runs `steps`, turning a run-time error into Error with the same number and text, and an
// exhausted allocation into Error 7: what fails still throws, as the library's own Error. (The
// command's cli::Guarded is the other kind: it catches everything and answers an exit status.)
template <typename Steps>
decltype(auto) AsLibraryErrors(Steps&& steps) {
  try {
    return std::forward<Steps>(steps)();
  } catch (const platform::RuntimeError& error) {
    throw Error(error.number(), error.what());
  } catch (const std::bad_alloc&) {
    Fail(platform::err::kOutOfMemory);
  }
}

}  // namespace stripemark::library
