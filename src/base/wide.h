#pragma once
// UTF-8 and the UTF-16 of the Windows calls (Windows builds only). Invalid UTF-8 and unpaired
// surrogates become U+FFFD, so a text always converts.
#include <string>
#include <string_view>

namespace plinq {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace plinq
