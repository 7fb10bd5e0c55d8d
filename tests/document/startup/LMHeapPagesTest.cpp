// The allocator settings the program restarts with: the large-page one added to what the user
// set, never a second restart, and none when turned off or under a memory checker.
#include <gtest/gtest.h>

#include "document/startup/LMHeapPages.h"

namespace {

TEST(LargeHeapPages, SettingsToRestartWith) {
  struct Case {
    const char* current;
    const char* off;
    std::optional<std::string> expected;
    const char* preload = nullptr;
  };
  const Case cases[] = {
      {nullptr, nullptr, "glibc.malloc.hugetlb=1"},
      {"", nullptr, "glibc.malloc.hugetlb=1"},
      // The user's own settings are kept, in front.
      {"glibc.malloc.tcache_count=0", nullptr,
       "glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
      // Already there, whatever the value: the restarted program, or the user's choice.
      {"glibc.malloc.hugetlb=1", nullptr, std::nullopt},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", nullptr, std::nullopt},
      // Turned off, unless the switch says 0.
      {nullptr, "1", std::nullopt},
      {nullptr, "yes", std::nullopt},
      {nullptr, "0", "glibc.malloc.hugetlb=1"},
      {nullptr, "", "glibc.malloc.hugetlb=1"},
      // Under a memory checker the program stays where it is; other preloads go along.
      {nullptr, nullptr, std::nullopt, "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so"},
      {nullptr, nullptr, "glibc.malloc.hugetlb=1", "/usr/lib/libheaptrack_preload.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.current ? c.current : "(none)") << " / " << (c.off ? c.off : "(none)"));
    EXPECT_EQ(LMLargeHeapPagesSettings(c.current, c.off, c.preload), c.expected);
  }
}

}  // namespace
