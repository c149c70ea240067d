// The settings file on Windows: wide paths throughout (a user name is often not ASCII), the folder
// under %APPDATA% (whose access the system already limits to the user), and the new file moved
// over the old one with MoveFileExW.
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "config/settings.h"

namespace plinq {
namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* FOLDER_NAME = L"quorbel plinq";

bool write_file(const fs::path& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const auto piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written > 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(file);
  return CloseHandle(file) && ok;
}

// Only a regular file up to the cap is read; a folder, a device or a pipe at the path is there
// but unreadable.
SettingsText read_file(const fs::path& path) {
  using State = SettingsText::State;
  SettingsText out;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) out.state = State::Unreadable;
    return out;
  }
  out.state = State::Unreadable;
  LARGE_INTEGER size{};
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
      static_cast<uint64_t>(size.QuadPart) <= SETTINGS_FILE_CAP) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[16384];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) break;
      if (got == 0) {
        out.state = State::Read;
        out.bytes = std::move(bytes);
        break;
      }
      // The file may have grown since its size was read: the cap holds for what is read.
      if (bytes.size() + got > SETTINGS_FILE_CAP) break;
      bytes.append(buffer, got);
    }
  }
  CloseHandle(file);
  return out;
}

bool create_folders(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return fs::is_directory(dir, ec);
}

}  // namespace

const SettingsFiles& SettingsFiles::system() {
  static const SettingsFiles files{
      create_folders,
      [](const fs::path& p) {
        std::error_code ec;
        return fs::exists(p, ec);
      },
      write_file,
      [](const fs::path& from, const fs::path& to) {
        return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      [](const fs::path& p) { DeleteFileW(p.c_str()); },
      read_file,
  };
  return files;
}

std::optional<fs::path> settings_path() {
  // Without APPDATA the program runs on the defaults and never saves.
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (appdata == nullptr || appdata[0] == L'\0') return std::nullopt;
  return fs::path(appdata) / FOLDER_NAME / L"settings.json";
}

}  // namespace plinq
