#pragma once
// Splits a byte stream into lines as it arrives: a line ends at "\n", a "\r" right before it is
// dropped, and the last line may end with the stream. A line longer than the cap is an error,
// so a peer cannot make the reader grow without bound.
#include <cstddef>
#include <string>
#include <string_view>

namespace plinq {

enum class LineFeed { More, Stopped, TooLong };

class LineSplitter {
 public:
  explicit LineSplitter(size_t cap) : cap_(cap) {}

  // Hands each completed line to `on_line` (bool(std::string_view): false stops).
  template <class F>
  LineFeed feed(std::string_view chunk, F&& on_line) {
    while (!chunk.empty()) {
      size_t nl = chunk.find('\n');
      if (nl == std::string_view::npos) {
        if (partial_.size() + chunk.size() > cap_ + 1) return LineFeed::TooLong;  // + a "\r"
        partial_.append(chunk);
        return LineFeed::More;
      }
      std::string_view piece = chunk.substr(0, nl);
      chunk.remove_prefix(nl + 1);
      bool go;
      if (partial_.empty()) {
        std::string_view line = trim_cr(piece);  // whole line inside this chunk: no copy
        if (line.size() > cap_) return LineFeed::TooLong;
        go = on_line(line);
      } else {
        partial_.append(piece);
        std::string_view line = trim_cr(partial_);
        if (line.size() > cap_) return LineFeed::TooLong;
        go = on_line(line);
        partial_.clear();
      }
      if (!go) return LineFeed::Stopped;
    }
    return LineFeed::More;
  }

  // The stream ended normally: a last line without "\n" still counts.
  template <class F>
  LineFeed finish(F&& on_line) {
    if (partial_.empty()) return LineFeed::More;
    std::string last = std::move(partial_);
    partial_.clear();
    std::string_view line = trim_cr(last);
    if (line.size() > cap_) return LineFeed::TooLong;
    return on_line(line) ? LineFeed::More : LineFeed::Stopped;
  }

 private:
  static std::string_view trim_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  size_t cap_;
  std::string partial_;
};

}  // namespace plinq
