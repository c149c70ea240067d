/*
 * Exercises a channel's order, timeouts and closing through the lifetimes of its two ends: each
 * sender copy keeps it open, so the tests decide the outcome by when they reset, move or destroy
 * an end.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace plinq;
using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderFromManySenders) {
  auto [tx, rx] = make_channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([tx = tx, t] {
      for (int i = 0; i < 100; ++i) tx.send(t * 1000 + i);
    });
  // The threads hold their own copies; unless this one goes too, the recv loop below never ends.
  tx.reset();
  for (auto& th : threads) th.join();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto v = rx.recv()) {
    // 3042 is item 42 of sender 3.
    int t = *v / 1000, i = *v % 1000;
    EXPECT_GT(i, last[t]) << "per-sender order kept";
    last[t] = i;
    ++count;
  }
  EXPECT_EQ(count, 400);
}

TEST(Channel, ClosedOnlyWhenEverySenderIsGoneAndDrained) {
  auto [tx, rx] = make_channel<int>();
  int out = 0;
  EXPECT_EQ(rx.try_recv(out), RecvStatus::Empty);
  tx.send(7);
  tx.reset();
  EXPECT_EQ(rx.try_recv(out), RecvStatus::Ok);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(rx.try_recv(out), RecvStatus::Closed);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, TimedReceiveWaitsThenReportsEmpty) {
  auto [tx, rx] = make_channel<int>();
  int out = 0;
  EXPECT_EQ(rx.recv_timeout(out, 20ms), RecvStatus::Empty);
  std::thread late([tx = tx] {
    std::this_thread::sleep_for(10ms);
    tx.send(3);
  });
  // Five seconds is only the ceiling: the value sent after 10 ms ends the wait.
  EXPECT_EQ(rx.recv_timeout(out, 5s), RecvStatus::Ok);
  EXPECT_EQ(out, 3);
  late.join();
}

TEST(Channel, SendToDroppedReceiverIsIgnored) {
  auto [tx, rx] = make_channel<std::string>();
  { Receiver<std::string> gone = std::move(rx); }
  EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, BlockingReceiveWakesWhenLastSenderLeaves) {
  auto [tx, rx] = make_channel<int>();
  // Moved, not copied: a sender left in the test would keep recv waiting for good.
  std::thread closer([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(10ms);
    tx.reset();
  });
  EXPECT_FALSE(rx.recv().has_value());
  closer.join();
}
