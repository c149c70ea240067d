/*
 * Reads the clipboard's text by the X selection protocol: the owner is asked to write it to a
 * property of an unmapped window, its answer is awaited for a limited time, and the bytes are
 * decoded to UTF-16. The first text() opens the connection, and later calls reuse it along with
 * the window.
 */
#include "platform/x11/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <climits>

#include "platform/x11/x_errors.h"

namespace plinq::platform::x11 {
namespace {

// Holds for one request. An owner that is slow to refuse UTF-8 gets a second one, so text() can
// take about twice this.
constexpr auto ANSWER_LIMIT = std::chrono::milliseconds(500);

bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void append_utf16(std::u16string& out, uint32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // Needs a value up to 0x10FFFF. U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
    // whose lower ten, 0x200, give DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Waits for the owner's answer to our conversion request; false when none came in time.
bool wait_for_answer(Display* dpy, Window window, XEvent& answer) {
  auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
  // The queue is checked before each poll, because an event Xlib has already read would not wake
  // the poll.
  while (!XCheckTypedWindowEvent(dpy, window, SelectionNotify, &answer)) {
    // Worked out anew each round, so that unrelated events cannot stretch the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

// UTF-8 to UTF-16 up to the first NUL; a malformed sequence becomes U+FFFD.
std::u16string utf16_of_utf8(const std::string& text) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.c_str());
  const unsigned char* end = p + text.size();
  while (p < end && *p != 0) {
    uint32_t c = *p;
    // The number of continuation bytes the lead byte promises; -1 for a byte that cannot lead,
    // which is replaced alone.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
      append_utf16(out, 0xFFFD);
      ++p;
      continue;
    }
    // Keeps the lead byte's payload bits. E2 82 AC has two extra bytes and mask 0x0F: 0x2, then
    // 0x82, then 0x20AC.
    c &= extra == 0 ? 0x7F : (0x3F >> extra);
    int taken = 1;
    // Stops at the first byte that does not continue the sequence, which is then read as a new
    // character: E2 82 41 gives U+FFFD and "A".
    for (; taken <= extra && p + taken < end && (p[taken] & 0xC0) == 0x80; ++taken)
      c = (c << 6) | (p[taken] & 0x3F);
    // The least value each length may encode. C0 80 decodes to 0, below 0x80, and so becomes
    // U+FFFD instead of ending the text.
    static constexpr uint32_t MIN_OF[] = {0, 0x80, 0x800, 0x10000};
    if (taken <= extra || c < MIN_OF[extra] || !is_scalar_value(c)) c = 0xFFFD;
    append_utf16(out, c);
    p += taken;
  }
  return out;
}

}  // namespace

ClipboardReader::~ClipboardReader() {
  if (display_ == nullptr) return;
  // Done while the pointer still names an open connection. Closing it also destroys window_.
  forget_x_display(display_);
  XCloseDisplay(display_);
}

bool ClipboardReader::connect() {
  if (display_ != nullptr) return true;
  // A failed open leaves display_ null, so the next text() tries again.
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  own_x_display(display_);
  // An unmapped window to receive the text on.
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  return true;
}

std::u16string ClipboardReader::text() {
  if (!connect()) return {};
  Display* dpy = display_;
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom incremental = XInternAtom(dpy, "INCR", False);
  Atom target = XInternAtom(dpy, "PLINQ_CLIPBOARD", False);
  // An answer that came too late for an earlier request is not this one's.
  XEvent stale;
  while (XCheckTypedWindowEvent(dpy, window_, SelectionNotify, &stale)) {
  }
  if (XGetSelectionOwner(dpy, clipboard) == None) return {};

  // UTF-8 first; owners that only have Latin-1 answer the plain STRING target.
  for (Atom wanted : {utf8, static_cast<Atom>(XA_STRING)}) {
    // Otherwise text left from an earlier request could be read as this answer.
    XDeleteProperty(dpy, window_, target);
    XConvertSelection(dpy, clipboard, wanted, target, window_, CurrentTime);
    XFlush(dpy);
    XEvent answer;
    if (!wait_for_answer(dpy, window_, answer)) return {};
    // None is the owner's refusal of this target, so the next is tried; silence above gives up at
    // once.
    if (answer.xselection.property == None) continue;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // The length counts 32-bit units, so a quarter of LONG_MAX asks for everything without
    // overflowing in bytes. True deletes the property once it is read whole.
    bool read = XGetWindowProperty(dpy, window_, target, 0, LONG_MAX / 4, True, AnyPropertyType,
                                   &type, &format, &count, &after, &data) == Success;
    if (read && data != nullptr && format == 8 && type != incremental)
      bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    if (!read || type == incremental || format != 8) return {};
    if (wanted == utf8) return utf16_of_utf8(bytes);
    std::u16string latin1;
    // Latin-1 bytes equal the first 256 code points, so widening each one is the whole conversion.
    for (unsigned char c : bytes) {
      if (c == 0) break;
      latin1.push_back(static_cast<char16_t>(c));
    }
    return latin1;
  }
  return {};
}

}  // namespace plinq::platform::x11
