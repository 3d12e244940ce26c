// Work over many independent items split between two threads where the process may use more
// than one processor (file-system calls that mostly wait on the kernel, such as the export's
// links); otherwise, or when no thread can be had, all of it in the caller's thread.
#pragma once

#include <cstddef>
#include <functional>

namespace tavir {

// Calls each(i) once for every i below `count`, in no set order across the two threads; returns
// once all have returned. An exception of `each` ends its thread's share and comes out here
// once both threads have ended.
void SplitOverTwoThreads(std::size_t count, const std::function<void(std::size_t)>& each);

}  // namespace tavir
