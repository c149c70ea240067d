#pragma once
// Windows of the test's own beside the overlay, each on a connection of its own: a game under
// it that counts the clicks it receives, and a window that keeps itself on top as a screen
// locker or another overlay does.
#include <atomic>
#include <string>
#include <thread>

namespace plinq::e2e {

// A plain top-level window (managed once a window manager runs), filled with one colour, that
// counts the button presses it receives.
class StandIn {
 public:
  // At (x, y) on the screen; `fullscreen` asks the window manager for the full-screen state
  // from its first map.
  StandIn(const std::string& name, int x, int y, int width, int height, unsigned long rgb, bool fullscreen = false);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  unsigned long window() const { return window_; }
  // Presses received so far.
  int presses();
  // Waits up to `seconds` until at least `count` presses have arrived; the number received.
  int wait_for_presses(int count, double seconds);
  // Asks the window manager to raise and focus it, as a pager or Alt+Tab does.
  void activate();

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
  int presses_ = 0;
};

// An unmanaged (override-redirect) window that raises itself whenever another window comes above
// it, as a screen locker does, on a thread of its own; it counts its raises.
class KeepsItselfOnTop {
 public:
  KeepsItselfOnTop(int x, int y, int width, int height, unsigned long rgb);
  ~KeepsItselfOnTop();
  KeepsItselfOnTop(const KeepsItselfOnTop&) = delete;
  KeepsItselfOnTop& operator=(const KeepsItselfOnTop&) = delete;

  unsigned long window() const { return window_; }
  int raises() const { return raises_.load(); }

 private:
  void run();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  std::atomic<int> raises_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace plinq::e2e
