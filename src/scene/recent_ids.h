#pragma once
// The ids of the events a scene has turned into cards, the latest SEEN_EVENTS_KEPT of them in
// arrival order. A match has a few hundred events, so a match sees every one of its own; a
// service that sends new ids without end can neither grow the scene nor, since the table's room
// is made once, stall a frame while a large table rehashes.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace plinq {

inline constexpr size_t SEEN_EVENTS_KEPT = 4096;

class RecentIds {
 public:
  // Adds the id, forgetting the oldest one when SEEN_EVENTS_KEPT are kept already; false when
  // the id was there.
  bool insert(std::string_view id);
  bool empty() const { return kept_.empty(); }

 private:
  // In arrival order, from next_ on once full. A deque, so the texts never move while it grows
  // (short ones are held inside the string objects).
  std::deque<std::string> ring_;
  size_t next_ = 0;
  std::unordered_set<std::string_view> kept_;  // views of ring_'s texts
};

}  // namespace plinq
