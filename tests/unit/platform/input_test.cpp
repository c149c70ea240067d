#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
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

// The button's state frame by frame, from the window's events before each frame and the state the
// system reports when it is polled, which may run ahead of the events still queued.
TEST(ButtonPresses, EveryPressIsOneFrameDownAndNoneIsSeenTwice) {
  struct Step {
    std::string events;  // 'd' down, 'u' up, before the frame
    bool polled;
    bool down;  // the frame's state
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"events before the poll", {{"d", true, true}, {"", true, true}, {"u", false, false}, {"", false, false}}},
      {"the poll ahead of the press and the release",
       {{"", true, true}, {"d", true, true}, {"", true, true}, {"", false, false}, {"u", false, false}, {"", false, false}}},
      {"a click between two frames", {{"du", false, true}, {"", false, false}, {"", false, false}}},
      {"a click between two frames, polled before its events", {{"", false, false}, {"du", false, true}, {"", false, false}}},
      {"released and pressed again between two frames", {{"d", true, true}, {"ud", true, false}, {"", true, true}}},
      {"two clicks between two frames", {{"dudu", false, true}, {"", false, false}, {"", false, true}, {"", false, false}}},
  };
  for (const Case& k : cases) {
    ButtonPresses presses;
    bool was_down = false;
    for (size_t i = 0; i < k.steps.size(); ++i) {
      for (char e : k.steps[i].events) e == 'd' ? presses.pressed() : presses.released();
      was_down = presses.frame_state(was_down, k.steps[i].polled);
      EXPECT_EQ(was_down, k.steps[i].down) << k.name << ", frame " << i;
    }
  }
}

}  // namespace
}  // namespace plinq
