#pragma once
// Keys and signatures made by the real minisign tool, at test time, in a private temporary
// folder that is removed afterwards. No secret key outlives the test.
#include <gtest/gtest.h>
#include <sodium.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "base/wide.h"
#include "update/update.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace plinq::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

inline std::vector<unsigned char> from_base64(std::string_view text) {
  std::vector<unsigned char> out(text.size());
  size_t n = 0;
  sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &n, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(n);
  return out;
}

#ifndef _WIN32
// Runs a program by argument vector with its output silenced; its exit status.
inline int run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::filesystem::path tool_folder_parent() { return std::filesystem::temp_directory_path(); }
inline std::string tool_path(const std::filesystem::path& p) { return p.string(); }
#else
// Under wine the tool is the Linux one, reached through drive Z: (the Unix root), and started
// as a Unix process, for which wine gives no handle to wait on: a shell runs it and leaves its
// exit status in a file once it is done.
inline std::filesystem::path tool_folder_parent() { return "Z:\\tmp"; }

inline std::string tool_path(const std::filesystem::path& p) {
  std::string text = p.generic_string();
  return text.size() >= 2 && (text[0] == 'Z' || text[0] == 'z') && text[1] == ':' ? text.substr(2) : text;
}

inline int run_program(const std::vector<std::string>& args, const std::filesystem::path& status) {
  std::vector<std::string> shell = {
      "-c", "status=$1; shift; PATH=/usr/local/bin:/usr/bin:/bin; \"$@\" </dev/null >/dev/null 2>&1; "
            "echo $? >\"$status.tmp\" && mv \"$status.tmp\" \"$status\"",
      "sh", tool_path(status)};
  shell.insert(shell.end(), args.begin(), args.end());
  std::wstring line = widen(windows_command_line("Z:\\bin\\sh", shell));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  for (int i = 0; i < 3000 && !std::filesystem::exists(status); ++i) Sleep(10);
  std::ifstream in(status);
  int code = -1;
  in >> code;
  return code;
}
#endif

class MinisignTool {
 public:
  struct Key {
    std::string public_text;    // the two-line key file
    std::string public_base64;  // as the program has it built in
    std::filesystem::path secret;
  };

  Key make_key(const std::string& name) {
    std::filesystem::path pub = folder_.path / (name + ".pub");
    std::filesystem::path sec = folder_.path / (name + ".key");
    EXPECT_EQ(run({"minisign", "-G", "-W", "-p", tool_path(pub), "-s", tool_path(sec)}), 0) << "minisign -G";
    Key key{read_file(pub), "", sec};
    key.public_base64 = to_base64(key.public_text);
    return key;
  }

  // The signature file's text for `data`, prehashed ("ED") unless legacy ("Ed").
  std::string sign(const Key& key, std::string_view data, bool legacy) {
    std::filesystem::path file = folder_.path / ("data" + std::to_string(counter_++));
    write_file(file, data);
    std::vector<std::string> args = {"minisign", "-S", "-s", tool_path(key.secret), "-m", tool_path(file),
                                     "-x", tool_path(file) + ".minisig"};
    if (legacy) args.push_back("-l");
    EXPECT_EQ(run(args), 0) << "minisign -S";
    return read_file(file.string() + ".minisig");
  }

  const std::filesystem::path& folder() const { return folder_.path; }

 private:
  int run(const std::vector<std::string>& args) {
#ifdef _WIN32
    return run_program(args, folder_.path / ("status" + std::to_string(counter_++)));
#else
    return run_program(args);
#endif
  }

  TempFolder folder_{"plinq-test-", tool_folder_parent()};
  int counter_ = 0;
};

// Replaces line `index` (0-based) of a signature or key text.
inline std::string with_line(const std::string& text, size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  lines.at(index) = line;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

inline std::string line_of(const std::string& text, size_t index) {
  std::stringstream in(text);
  std::string l;
  for (size_t i = 0; i <= index; ++i) std::getline(in, l);
  return l;
}

}  // namespace plinq::testing
