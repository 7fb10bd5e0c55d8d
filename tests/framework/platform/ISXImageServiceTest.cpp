/*
 * Tests how an image service is registered and found, how a pixel record's head is checked against
 * its length, and how release objects report that they are alive. The registered service is
 * process-wide: SXSetImageService swaps it and returns the former one, so a test that sets it must
 * put that one back.
 */
#include "framework/platform/ISXImageService.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/platform/CSXAutoReleaseObject.h"
#include "tests/support/TestSupport.h"

namespace {
class FakeService : public ISXImageService {
 public:
  size_t Decode(const uint8_t*, size_t, uint8_t*, size_t, const char*) override { return 0; }
  size_t Encode(const uint8_t*, size_t, uint8_t*, size_t, const char*) override { return 0; }
};
}  // namespace

TEST(SXImageService, LoaderBindsTheRegisteredService) {
  ISXImageService* before = SXSetImageService(nullptr);
  {
    CSXImageServiceLoader none;
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(none.GetService(), nullptr);
  }
  FakeService service;
  SXSetImageService(&service);
  CSXImageServiceLoader loader;
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_EQ(loader.GetService(), &service);
  // Restored before the local service is destroyed, or the registration would outlive it.
  EXPECT_EQ(SXSetImageService(before), &service);
}

TEST(SXImageService, PixelRecordHeadMustMatchItsSize) {
  using ideora::test::Bytes;
  // Three 32-bit numbers, 12 bytes in all, then zeroed pixels. A 2 x 3 image needs a stride of 2 *
  // 4 = 8 and 8 * 3 = 24 pixel bytes.
  auto record = [](int32_t w, int32_t h, int32_t stride, size_t pixels) {
    Bytes b;
    b.i32(w).i32(h).i32(stride);
    std::vector<uint8_t> v = b.data();
    v.resize(v.size() + pixels);
    return v;
  };
  int32_t w = 0, h = 0;
  auto good = record(2, 3, 8, 24);
  EXPECT_TRUE(SXCheckPixelRecord(good.data(), good.size(), &w, &h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  // In the overflow row 0x40000000 * 4 is 2^32, which wraps to 0 in 32 bits and would match the
  // stride of 0 and the missing pixels.
  const std::vector<uint8_t> bad[] = {
      record(2, 3, 8, 23),                   // short
      record(2, 3, 8, 25),                   // trailing bytes
      record(2, 3, 12, 36),                  // stride not 4 x width
      record(0, 3, 0, 0),                    // empty
      record(-2, 3, -8, 0),                  // negative
      record(0x40000000, 0x40000000, 0, 0),  // stride overflows 32 bits
      record(0x20000000, 0x7FFFFFFF, int32_t(0x80000000), 0),
  };
  for (const auto& r : bad) EXPECT_FALSE(SXCheckPixelRecord(r.data(), r.size(), &w, &h));
  // One byte less than the head itself.
  EXPECT_FALSE(SXCheckPixelRecord(good.data(), 11, &w, &h));
  EXPECT_FALSE(SXCheckPixelRecord(nullptr, 0, &w, &h));
}

TEST(SXAutoReleaseObject, LiveUntilDeleted) {
  struct Service : CSXAutoReleaseObject {};
  auto* s = new Service();
  EXPECT_TRUE(CSXAutoReleaseObject::IsLive(s));
  delete s;
  EXPECT_FALSE(CSXAutoReleaseObject::IsLive(s));
}
