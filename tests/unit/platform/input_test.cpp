#include "platform/input.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace plinq {
namespace {

// Window events of one frame arrive from several producers (window procedures, hot keys); every
// value arrives once, each producer's in its order, and a take leaves the queue empty.
TEST(InputQueue, TakeGetsEveryValueOnceInArrivalOrder) {
  InputQueue queue;
  constexpr uint32_t PER_THREAD = 2000;
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < 4; ++p)
    producers.emplace_back([&queue, p] {
      for (uint32_t i = 0; i < PER_THREAD; ++i) queue.push(p * PER_THREAD + i);
    });
  std::vector<uint32_t> taken;
  while (taken.size() < 4 * PER_THREAD) {
    std::vector<uint32_t> part = queue.take();
    taken.insert(taken.end(), part.begin(), part.end());
  }
  for (auto& t : producers) t.join();
  EXPECT_TRUE(queue.take().empty());

  std::vector<uint32_t> last(4, UINT32_MAX);
  for (uint32_t v : taken) {
    uint32_t p = v / PER_THREAD;
    ASSERT_TRUE(last[p] == UINT32_MAX || v == last[p] + 1) << v;
    last[p] = v;
  }
}

}  // namespace
}  // namespace plinq
