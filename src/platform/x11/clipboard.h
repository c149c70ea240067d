#pragma once
// The CLIPBOARD selection's text, asked for over a display connection of its own and waited for
// at most a short while: an owner that never answers (a hung program) must not stop the frame
// loop, which GLFW's own reader would do.
#include <string>

struct _XDisplay;

namespace plinq::platform::x11 {

class ClipboardReader {
 public:
  ClipboardReader() = default;
  ~ClipboardReader();
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  // UTF-16 units up to the first NUL; empty when there is no text, the owner does not answer in
  // time, or the text comes in pieces (only texts of hundreds of kilobytes do).
  std::u16string text();

 private:
  bool connect();

  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace plinq::platform::x11
