// How many bytes of the heap the process holds now, for tests that bound what an operation keeps
// or refuses to allocate. Under AddressSanitizer its allocator answers; otherwise glibc's.
#pragma once

#include <malloc.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define STRIPEMARK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRIPEMARK_TEST_ASAN 1
#endif
#endif

#if defined(STRIPEMARK_TEST_ASAN)
#include <sanitizer/allocator_interface.h>
#endif

namespace stripemark::testing_support {

inline int64_t AllocatedBytes() {
#if defined(STRIPEMARK_TEST_ASAN)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace stripemark::testing_support
