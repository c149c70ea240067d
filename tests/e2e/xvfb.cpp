/*
 * Puts a private X display under the calling test process and runs other programs on it.
 * start_xvfb must come before any spawn that needs the display, because spawn copies this
 * process's environment, DISPLAY included, at the moment of the call. Both fork through
 * spawn_tied, which ties the child's life to its parent. The server's pid stays in XVFB_PID for
 * the exit handler, while a pid from spawn belongs to the caller, who reaps it through wait_exit
 * or kill_child.
 */
#include "e2e/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace plinq::e2e {
namespace {

// Above zero it marks the server as started, which makes later start_xvfb calls return at once,
// and tells the exit handler what to end.
pid_t XVFB_PID = -1;

// Starts `path` with its standard output (and error) on `output_fd`, or on /dev/null for -1.
// The child is killed when the test process dies, so a crashed or killed test leaves no X server
// or program running behind it. Only async-signal-safe calls between fork and exec.
pid_t spawn_tied(const char* path, char* const argv[], char* const envp[], int output_fd,
                 bool search_path) {
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after prctl; if it died between fork and
  // prctl, the child has a new parent by now and leaves by itself. _exit, unlike exit, skips the
  // inherited exit handlers, among them stop_xvfb, which would end the parent's server.
  if (::getppid() != parent) ::_exit(127);
  int out = output_fd >= 0 ? output_fd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (out < 0) ::_exit(127);
  ::dup2(out, 1);
  ::dup2(out, 2);
  // exec returns only on failure, so a program that cannot be run shows up as exit status 127, not
  // as a failed spawn. The search uses this process's PATH, not the one in `envp`.
  if (search_path) ::execvpe(path, argv, envp);
  else ::execve(path, argv, envp);
  ::_exit(127);
}

// Resetting the caller's pid makes a second call do nothing, so a number the system has since
// reused is never signalled.
void stop(pid_t& pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
}

void stop_xvfb() { stop(XVFB_PID); }

bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  // Empty entries are skipped: "/usr/bin::/bin" tries two folders, and the gap does not turn into
  // a look at "/" itself.
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

bool start_xvfb(int width, int height) {
  if (XVFB_PID > 0) return true;
  if (!on_path("Xvfb")) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2: " << std::strerror(errno);
  // Only the write end goes to the server.
  ::fcntl(fds[1], F_SETFD, 0);
  std::string fd = std::to_string(fds[1]);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen,
                                "-nolisten", "tcp", "-noreset"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the fork.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = spawn_tied("Xvfb", argv.data(), environ, -1, true);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "fork for Xvfb: " << std::strerror(errno);
    return false;
  }
  XVFB_PID = pid;
  std::atexit(stop_xvfb);

  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Short polls let the loop look at the deadline again while the server is silent.
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c = 0;
    ssize_t n = ::read(fds[0], &c, 1);
    // The number ends at the newline: "99\n" gives DISPLAY ":99". A read of 0 means the server has
    // gone, which can be noticed only because the parent closed its own write end above.
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not report its display";
    return false;
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  const std::string wm = test_window_manager();
  if (!wm.empty() && !start_window_manager(wm)) {
    ADD_FAILURE() << "PLINQ_TEST_WM names " << wm << ", which could not be started";
    return false;
  }
  return true;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& env_changes,
            const std::string& output_file, const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& change : env_changes) {
    // The name keeps its '=', so "FOO=1" replaces FOO but leaves FOOBAR alone, and a bare "FOO="
    // is as long as its name and only removes. Each change needs an '='.
    std::string name = change.substr(0, change.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    if (change.size() > name.size()) env.push_back(change);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ADD_FAILURE() << "open " << output_file << ": " << std::strerror(errno);
    return -1;
  }
  // A name without a slash is looked for on PATH.
  pid_t pid = spawn_tied(program.c_str(), argv.data(), envp.data(), out, program.find('/') == std::string::npos);
  ::close(out);
  if (pid < 0) ADD_FAILURE() << "fork for " << program << ": " << std::strerror(errno);
  return pid;
}

// The child is checked before the clock, so even a zero limit looks once. A returned status means
// the child is reaped, and its pid must not go to kill_child afterwards. None also comes back when
// waitpid fails.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void kill_child(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

int run_command(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string shot_path(const std::string& dir, const std::string& name) {
  const std::string wm = test_window_manager();
  return dir + "/" + name + (wm.empty() ? "" : "-" + wm) + ".png";
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string screenshot_rgb(const std::string& png, const std::string& raw) {
  // Taken beside `raw` and only then put in place whole: tests running at once keep pictures under
  // the same names, and one must never read another's half-written file.
  const std::string own = raw + ".png";
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (run_command("import -window root '" + own + "' && convert '" + own + "' -depth 8 'rgb:" + raw + "'") != 0)
      continue;
    std::error_code error;
    const std::string part = png + "." + std::to_string(::getpid());
    // The copy lies beside `png`, so the rename swaps it in within one folder. Errors here are
    // ignored, as the caller's pixels come from `raw`.
    if (std::filesystem::copy_file(own, part, std::filesystem::copy_options::overwrite_existing, error))
      std::filesystem::rename(part, png, error);
    return read_file(raw);
  }
  return {};
}

std::string make_temp_dir() {
  // mkdtemp replaces the six X in place, so `pattern` holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "plinq-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  return pattern;
}

}  // namespace plinq::e2e
