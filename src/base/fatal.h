#pragma once
// Failures that cannot happen in normal operation end the program with a message naming what
// failed. There is no log: the message goes to stderr.
#include <string_view>

namespace plinq {

[[noreturn]] void fatal(std::string_view what);

}  // namespace plinq
