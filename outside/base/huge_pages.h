// Transparent huge pages for the memory allocator's areas. A run's blocks hold tens of megabytes
// of rows that are allocated, filled and freed block after block; in 4 KB pages each first touch
// of a page is a fault of its own (about 30,000 at 10,000 employees). glibc backs its areas with
// huge pages when the tunable "glibc.malloc.hugetlb=1" is set, which it reads only when a program
// starts: the program then starts itself again with it, once, at the top of main.
#pragma once

#include <string>
#include <string_view>

namespace tavir {

// Starts this program again (the same process, arguments and environment) with
// "glibc.malloc.hugetlb=1" added to GLIBC_TUNABLES, when the system gives huge pages on request
// only (madvise) and the environment says nothing of that tunable yet. Returns when it did not,
// or could not; the program then goes on as it is.
void RestartWithHugePageMalloc(char** argv);

// GLIBC_TUNABLES with the huge-page tunable added; empty when `tunables` names it already (an
// installer's own choice, "glibc.malloc.hugetlb=0" included).
std::string WithHugePageTunable(std::string_view tunables);

// Whether the kernel's setting of transparent huge pages (the text of
// /sys/kernel/mm/transparent_hugepage/enabled) is "madvise".
bool HugePagesOnRequest(std::string_view setting);

}  // namespace tavir
