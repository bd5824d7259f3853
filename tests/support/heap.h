// The test programs count what they take from the heap: every operator new and delete goes
// through a counter (heap.cpp), so that a test can bound what an operation keeps, or see that a
// refused request allocated nothing.
#pragma once

#include <cstdint>

namespace stripemark::testing_support {

// Bytes asked for by operator new and not yet given back, in the whole process.
int64_t HeapInUse();
// The most HeapInUse has been since the last ResetHeapPeak (or the start).
int64_t HeapPeak();
void ResetHeapPeak();

}  // namespace stripemark::testing_support
