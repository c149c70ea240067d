#pragma once
// Worker threads of the updater are detached; a thread that cannot be started ends the program.
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/fatal.h"

namespace plinq {

template <class F, class... Args>
void start_detached(F&& body, Args&&... args) {
  try {
    std::thread(std::forward<F>(body), std::forward<Args>(args)...).detach();
  } catch (const std::system_error& e) {
    fatal(std::string("std::thread: ") + e.what());
  }
}

}  // namespace plinq
