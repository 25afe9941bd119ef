// Counts the heap that operator new hands out, so that the benchmark can
// print how much memory a packer or the decoder takes: the bytes in use now,
// and the most in use since the peak was last reset. Linked into the
// benchmark program only (it replaces the global operator new and delete).
#pragma once

#include <cstddef>

namespace bench {

std::size_t HeapInUse();
std::size_t HeapPeak();
void ResetHeapPeak();  // the peak starts again from what is in use now

}  // namespace bench
