/*
 * Converts between UTF-8 and UTF-16 in two system calls each way: the first measures the output,
 * the second fills a string of exactly that length.
 */
#include "base/wide.h"

#include <windows.h>

#include <climits>

#include "base/fatal.h"

namespace plinq {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) fatal("widen: text too long");
  const int n = static_cast<int>(utf8.size());
  int len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  std::wstring out(static_cast<size_t>(len > 0 ? len : 0), L'\0');
  if (len > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, out.data(), len);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  // A UTF-16 unit gives at most three UTF-8 bytes, so this bound keeps the output length within an
  // int as well.
  if (utf16.size() > INT_MAX / 3) fatal("narrow: text too long");
  const int n = static_cast<int>(utf16.size());
  int len = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace plinq
