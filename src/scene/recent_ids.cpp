/*
 * Keeps a ring of texts and a set of views into them in step.
 */
#include "scene/recent_ids.h"

namespace plinq {

bool RecentIds::insert(std::string_view id) {
  if (kept_.count(id) != 0) return false;
  if (kept_.empty()) kept_.reserve(SEEN_EVENTS_KEPT);  // the table's room, once and for all
  if (ring_.size() < SEEN_EVENTS_KEPT) {
    ring_.emplace_back(id);
    kept_.insert(ring_.back());
    return true;
  }
  std::string& oldest = ring_[next_];
  // Must precede the assign, which overwrites the characters this view is hashed by.
  kept_.erase(oldest);
  oldest.assign(id);
  kept_.insert(oldest);
  next_ = (next_ + 1) % SEEN_EVENTS_KEPT;
  return true;
}

}  // namespace plinq
