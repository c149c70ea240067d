// The settings file on a POSIX system: the folder 0700 and the files 0600, since the watch code
// is a credential; the folder under $APPDATA, else $XDG_CONFIG_HOME, else ~/.config.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "config/settings.h"

namespace plinq {
namespace fs = std::filesystem;

namespace {

constexpr const char* FOLDER_NAME = "quorbel plinq";

bool write_private(const fs::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool create_private_dirs(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir) create_private_dirs(dir.parent_path());
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

SettingsText read_settings_file(const fs::path& path) {
  using State = SettingsText::State;
  SettingsText out;
  // Without blocking: a pipe at the path would otherwise hold start-up until someone writes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat link{};
    // A link whose target is gone is still the user's: not missing, and not ours to replace.
    if (err == ENOENT && ::lstat(path.c_str(), &link) != 0) return out;
    out.state = State::Unreadable;
    return out;
  }
  out.state = State::Unreadable;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(SETTINGS_FILE_CAP)) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        out.state = State::Read;
        out.bytes = std::move(bytes);
        break;
      }
      // The file may have grown since fstat: the cap holds for what is read.
      if (bytes.size() + static_cast<size_t>(n) > SETTINGS_FILE_CAP) break;
      bytes.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

const char* env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' ? v : nullptr;
}

}  // namespace

const SettingsFiles& SettingsFiles::system() {
  static const SettingsFiles files{
      create_private_dirs,
      [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p, ec);
      },
      write_private,
      [](const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; },
      [](const fs::path& p) { ::unlink(p.c_str()); },
      read_settings_file,
  };
  return files;
}

std::optional<fs::path> settings_path() {
  fs::path base;
  if (const char* appdata = env_nonempty("APPDATA")) {
    base = appdata;
  } else if (const char* xdg = env_nonempty("XDG_CONFIG_HOME")) {
    base = xdg;
  } else if (const char* home = env_nonempty("HOME")) {
    base = fs::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / FOLDER_NAME / "settings.json";
}

}  // namespace plinq
