#include "update/update.h"

namespace plinq {
namespace {

// The quoting the Windows run time undoes when it splits a command line: quotes around an
// argument with blanks or quotes, a backslash before each quote, and backslashes doubled where
// they come before a quote.
void append_quoted(std::string& line, std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

}  // namespace

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line;
  append_quoted(line, program);
  for (size_t i = 0; i < args.size(); ++i) {
    line += ' ';
    if (i + 1 == args.size() && args[i].starts_with("/D="))
      line += args[i];
    else
      append_quoted(line, args[i]);
  }
  return line;
}

}  // namespace plinq
