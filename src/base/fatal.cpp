/*
 * Prints the message and ends the process at once with status 1, running no exit handlers.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace plinq {

void fatal(std::string_view what) {
  std::fprintf(stderr, "quorbel-plinq: fatal: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace plinq
