// The text field of the dodge page and its report dialog: it holds no text of its own, takes the
// typed characters while it has the focus and edits at the end only.
#include <chrono>

#include "menu/dodge/page.h"
#include "platform/input.h"
#include "text/text.h"

namespace plinq {

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Scalar values of UTF-8 text; a malformed byte is skipped.
template <class F>
void for_each_scalar(std::string_view text, F&& f) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = ok && is_continuation(b);
      cp = (cp << 6) | (b & 0x3F);
    }
    i += ok ? len : 1;
    if (ok) f(cp);
  }
}

bool is_scalar_value(uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }
bool is_control(uint32_t c) { return c < 32 || (c >= 127 && c <= 159); }

void append_scalar(std::string& text, uint32_t c) {
  char buf[4];
  text.append(buf, encode_utf8(c, buf));
}

// Caret shown 550 ms of every second, in phase with the last page switch.
bool caret_on(const Menu& m) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m.now() - m.page_switched_at).count();
  return (since < 0 ? 0 : since) % 1000 <= 549;
}

}  // namespace

size_t scalar_count(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += !is_continuation(static_cast<unsigned char>(c));
  return n;
}

std::string edit_field_text(std::string_view current, std::span<const uint32_t> chars, size_t max_chars, bool multi_line,
                            const std::function<std::string()>& clipboard) {
  std::string text(current);
  size_t n = scalar_count(text);
  for (uint32_t c : chars) {
    if (c == 8) {
      if (text.empty()) continue;
      // A whole character, never half of one.
      size_t cut = text.size() - 1;
      while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
      text.erase(cut);
      --n;
    } else if (c == 13) {
      // The limit holds for line feeds as for everything else typed.
      if (multi_line && n < max_chars) {
        text += '\n';
        ++n;
      }
    } else if (c == 22) {
      for_each_scalar(clipboard(), [&](uint32_t p) {
        if (n < max_chars && !is_control(p)) {
          append_scalar(text, p);
          ++n;
        }
      });
    } else if (!is_control(c) && is_scalar_value(c) && n < max_chars) {
      append_scalar(text, c);
      ++n;
    }
  }
  return text;
}

std::optional<std::string> DodgePage::text_field(Menu& m, std::string_view id, float x, float y, float w, float h,
                                                 std::string_view placeholder, std::string_view current,
                                                 size_t max_chars, bool multi_line) {
  // Focus: a press inside takes it (and drops what was typed before), any other press drops it.
  if (m.clicked) {
    if (m.inside(x, y, w, h)) {
      focused_field.emplace(id);
      MENU_CHAR_QUEUE.clear();
    } else if (focused_field == id) {
      focused_field.reset();
    }
  }
  const bool focused = focused_field == id;
  m.shape(x, y, w, h, 6, 0xFF24201Eu, focused ? 0xFFE07F4Fu : 0x14FFFFFFu);

  std::optional<std::string> result;
  if (focused) {
    const std::vector<uint32_t> chars = MENU_CHAR_QUEUE.take();
    if (!chars.empty()) {
      std::string edited = edit_field_text(current, chars, max_chars, multi_line, [&] { return m.clipboard_text(); });
      if (edited != current) result = std::move(edited);
    }
  }
  const std::string_view text = result ? std::string_view(*result) : current;
  const bool caret = focused && caret_on(m);

  if (!multi_line) {
    const float cy = y + h / 2;
    if (text.empty())
      m.label(FONT_TEXT, placeholder, 13, 0x9B928E, 0, x + 9, cy);
    else
      m.label(FONT_TEXT, text, 13, 0xEDEAE9, 0, x + 9, cy);
    if (caret) {
      const float tw = text_width(FONT_TEXT, text, 13);
      m.rect(x + 10 + tw, cy - 8, x + 11 + tw, cy + 8, 0xFFFFFF, m.alpha_byte(255));
    }
    return result;
  }

  const std::vector<std::string> lines = wrap_lines(FONT_TEXT, text, 13, w - 18);
  if (text.empty()) m.label(FONT_TEXT, placeholder, 13, 0x9B928E, 0, x + 9, y + 14);
  for (size_t i = 0; i < lines.size() && i < 5; ++i)
    if (!lines[i].empty()) m.label(FONT_TEXT, lines[i], 13, 0xEDEAE9, 0, x + 9, y + 14 + 18 * static_cast<float>(i));
  if (caret) {
    const size_t k = lines.empty() ? 0 : std::min<size_t>(lines.size() - 1, 4);
    const float tw = lines.empty() ? 0 : text_width(FONT_TEXT, lines.back(), 13);
    const float top = y + 7 + 18 * static_cast<float>(k);
    m.rect(x + 10 + tw, top, x + 11 + tw, top + 15, 0xFFFFFF, m.alpha_byte(255));
  }
  return result;
}

}  // namespace plinq
