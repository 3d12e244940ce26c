#include "outside/base/huge_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace tavir {
namespace {

// The tunable is added to what the environment holds, and an installer's own setting of it,
// off included, is left as it is (nothing to start again with).
TEST(HugePages, TunableIsAddedUnlessNamedAlready) {
  struct Case {
    const char* tunables;
    const char* expected;
  };
  for (const Case& c :
       {Case{"", "glibc.malloc.hugetlb=1"},
        Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        Case{"glibc.malloc.hugetlb=0", ""},
        Case{"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", ""}}) {
    EXPECT_EQ(WithHugePageTunable(c.tunables), c.expected) << c.tunables;
  }
}

TEST(HugePages, OnlyTheMadviseSettingAsksForThem) {
  EXPECT_TRUE(HugePagesOnRequest("always [madvise] never\n"));
  EXPECT_FALSE(HugePagesOnRequest("[always] madvise never\n"));  // every area has them already
  EXPECT_FALSE(HugePagesOnRequest("always madvise [never]\n"));
  EXPECT_FALSE(HugePagesOnRequest(""));  // no such file
}

}  // namespace
}  // namespace tavir
