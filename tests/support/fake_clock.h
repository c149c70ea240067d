#pragma once
// An injectable program clock: code that reads the program clock through a std::function gets
// this one's `now`, which the test moves by hand.
#include <functional>

namespace plinq::testing {

struct FakeClock {
  double now = 0;
  std::function<double()> fn() {
    return [this] { return now; };
  }
};

}  // namespace plinq::testing
