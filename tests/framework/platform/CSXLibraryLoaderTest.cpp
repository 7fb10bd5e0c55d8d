#include "framework/platform/CSXLibraryLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <string>

namespace {
// The absolute path of the C library this process runs with, found from a function that no
// sanitizer puts its own copy of into the program (as AddressSanitizer does with strlen).
std::string LibCPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  return info.dli_fname;
}
}  // namespace

TEST(SXLibraryLoader, LoadsOnlyByAbsolutePath) {
  const std::string libc = LibCPath();
  ASSERT_FALSE(libc.empty());
  ASSERT_EQ(libc[0], '/');

  CSXLibraryLoader loader;
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_EQ(loader.GetProc("strlen"), nullptr);
  ASSERT_TRUE(loader.Load(libc.c_str()));
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_NE(loader.GetProc("strlen"), nullptr);
  EXPECT_EQ(loader.GetProc("no_such_entry_point_here"), nullptr);
  EXPECT_EQ(loader.GetProc(nullptr), nullptr);

  // A bare name is never searched for; a failed load leaves the loader empty.
  EXPECT_FALSE(loader.Load("libc.so.6"));
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_FALSE(loader.Load(nullptr));
  EXPECT_FALSE(loader.Load("/nonexistent/libnothing.so"));
  EXPECT_EQ(loader.GetProc("strlen"), nullptr);

  CSXDLLLoader dll;
  EXPECT_FALSE(dll.Load("./libc.so.6"));
  EXPECT_NE(dll.LastError(), nullptr);
  EXPECT_FALSE(dll.Load(""));
  EXPECT_TRUE(dll.Load(libc.c_str()));
  EXPECT_NE(dll.GetProc("strlen"), nullptr);
}
