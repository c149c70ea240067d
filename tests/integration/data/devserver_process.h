#pragma once
// Runs the built quorbel-devserver as a child process for the length of a test.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace plinq::testing {

class DevServerProcess {
 public:
  explicit DevServerProcess(std::vector<std::string> args) {
    std::string program = PLINQ_BINARY_DIR "/tools/devserver/quorbel-devserver";
    args.insert(args.begin(), program);
    args.push_back("--die-with-parent");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      throw std::runtime_error("posix_spawn " + program);
    }
    std::string line = read_line(out[0]);
    close(out[0]);
    // "primary=<base> second=<base>"
    auto p = line.find("primary="), s = line.find(" second=");
    if (p != 0 || s == std::string::npos) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      throw std::runtime_error("devserver said: " + line);
    }
    primary_ = line.substr(8, s - 8);
    second_ = line.substr(s + 8);
  }
  ~DevServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;

  // The service bases on the two hosts.
  std::string primary() const { return primary_ + "/api/plinq"; }
  std::string second() const { return second_ + "/api/plinq"; }
  std::string primary_host() const { return primary_; }
  // The environment that points the real program at this server for everything it fetches.
  std::vector<std::string> program_env() const {
    return {"PLINQ_SERVICE_BASE=" + primary(), "PLINQ_SECOND_BASE=" + second(),
            "PLINQ_ASSET_BASE=" + primary_ + "/assets/", "PLINQ_UPDATE_MIRRORS=" + primary_ + "/app " + primary_ + "/app"};
  }

 private:
  static std::string read_line(int fd) {
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    // Generous: a sanitizer build reading a large snapshot folder on a busy machine is slow.
    while (poll(&p, 1, 60000) > 0 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  pid_t pid_ = -1;
  std::string primary_, second_;
};

}  // namespace plinq::testing
