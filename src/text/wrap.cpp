// wrap_lines: breaks only at single spaces and line feeds; every candidate is measured through
// the width cache, so wrapping the same text again costs lookups only.
#include <algorithm>

#include "text/text.h"

namespace plinq {

std::vector<std::string> wrap_lines(uint8_t font, std::string_view text, float size,
                                    float max_width) {
  std::vector<std::string> lines;
  std::string current, candidate;
  size_t para_start = 0;
  while (true) {
    const size_t para_end = std::min(text.find('\n', para_start), text.size());
    const std::string_view para = text.substr(para_start, para_end - para_start);
    current.clear();
    size_t word_start = 0;
    while (true) {
      const size_t word_end = std::min(para.find(' ', word_start), para.size());
      const std::string_view word = para.substr(word_start, word_end - word_start);
      candidate = current;
      if (!current.empty()) candidate += ' ';
      candidate += word;
      if (text_width(font, candidate, size) > max_width && !current.empty()) {
        lines.push_back(current);
        current.assign(word);
      } else {
        current.swap(candidate);
      }
      if (word_end == para.size()) break;
      word_start = word_end + 1;
    }
    lines.push_back(current);
    if (para_end == text.size()) break;
    para_start = para_end + 1;
  }
  return lines;
}

}  // namespace plinq
