// The verified installer on disk and its start: a fresh private folder, an exclusively created
// file, and a process started by argument vector, never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "data/http.h"
#include "update/update.h"

// Writes the installer's bytes into a newly made folder, starts the file as a separate process,
// and finds the folders this needs. A failed write removes file and folder again before the error
// is returned; after a successful one the caller owns both and calls remove_installer if the start
// fails. The file is closed before its path is handed out, since Linux refuses to execute a file
// still open for writing.
extern char** environ;

namespace plinq {
namespace {

// Reads errno, so it must run before any other call that may change it.
std::string errno_text(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

UpdateResult<std::filesystem::path> write_installer(const std::filesystem::path& temp_root, std::string_view version,
                                                    std::string_view bytes) {
  using R = UpdateResult<std::filesystem::path>;
  // mkdtemp replaces the six X in place, hence a writable string, and makes the folder for the
  // owner only.
  std::string folder = (temp_root / "quorbel-plinq-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return R::failure(errno_text("mkdtemp"));
  std::filesystem::path file = std::filesystem::path(folder) / installer_file_name(version);

  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    // Taken before rmdir, which may overwrite errno.
    std::string why = errno_text("open");
    ::rmdir(folder.c_str());
    return R::failure(why);
  }
  // The umask may have taken the owner's execute bit.
  bool ok = ::fchmod(fd, 0700) == 0 && write_all(fd, bytes);
  std::string why = ok ? "" : errno_text("write");
  // close can report a write error that came late; an earlier failure keeps its own message.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errno_text("close");
  }
  if (!ok) {
    remove_installer(file);
    return R::failure(why);
  }
  return {std::move(file), {}};
}

void remove_installer(const std::filesystem::path& file) {
  ::unlink(file.c_str());
  ::rmdir(file.parent_path().c_str());
}

bool spawn_installer(const std::string& path, const std::vector<std::string>& args) {
  // The pointers borrow from path and args, which outlive the call; path also serves as argument
  // zero, and the list must end in null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Not waited for: the program quits once the installer runs.
  return ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

std::string running_program_folder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  return sanitize_utf8(exe.parent_path().string());
}

std::filesystem::path temp_files_folder() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return dir != nullptr && dir[0] != '\0' ? std::filesystem::path(dir) : std::filesystem::path("/tmp");
}

}  // namespace plinq
