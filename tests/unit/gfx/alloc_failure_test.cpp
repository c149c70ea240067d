// Memory running out while a picture is resampled: the texture store gives no texture for that
// size and goes on. This program replaces the global operator new so that a test can make large
// allocations fail as they do when memory is exhausted (it is kept apart from the other tests).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "gfx/texture_store.h"
#include "support/recording_device.h"
#include "support/texture_fixtures.h"

namespace {

// Allocations of at least this many bytes fail.
std::atomic<size_t> FAIL_FROM{SIZE_MAX};

void* allocate(size_t n) {
  if (n >= FAIL_FROM.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}

void* allocate_or_null(size_t n) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate_or_null(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace plinq {
namespace {

TEST(ResamplingWithoutMemory, GivesNoTextureAndTheStoreGoesOn) {
  testing::RecordingDevice device;
  TextureStore store(testing::offline_icon_source());
  testing::inject_image(store, "portrait_axe", 64, 64);

  FAIL_FROM = 256 * 1024;  // a 300 x 300 copy needs 360,000 bytes
  EXPECT_FALSE(store.texture(device, "portrait_axe", 300, 300, false));
  EXPECT_FALSE(store.texture(device, "portrait_axe#gray", 300, 300, true));
  EXPECT_FALSE(store.texture_linear(device, "portrait_axe", 290, 290));
  EXPECT_EQ(device.created, 0);
  EXPECT_TRUE(store.texture(device, "portrait_axe", 32, 32, false)) << "sizes that fit are still made";
  FAIL_FROM = SIZE_MAX;

  EXPECT_TRUE(store.texture(device, "portrait_axe", 64, 64, false));
  EXPECT_FALSE(store.texture(device, "portrait_axe", 300, 300, false)) << "remembered, not tried every frame";
  EXPECT_EQ(device.created, 2);
}

}  // namespace
}  // namespace plinq
