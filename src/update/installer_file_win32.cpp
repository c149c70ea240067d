// The verified installer on disk and its start on Windows: a fresh folder of its own in the
// user's temporary-files folder (so nothing planted beside the installer, such as a DLL it would
// load, is there), an exclusively created file, and CreateProcessW with a command line built
// from the arguments, never a shell.
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "base/wide.h"
#include "update/update.h"

namespace plinq {
namespace {

std::string error_text(const char* call) { return std::string(call) + ": error " + std::to_string(GetLastError()); }

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// "quorbel-plinq-" and six random letters and digits.
std::wstring random_folder_name(std::mt19937_64& random) {
  static constexpr wchar_t ALPHABET[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = L"quorbel-plinq-";
  std::uniform_int_distribution<size_t> pick(0, std::size(ALPHABET) - 2);
  for (int i = 0; i < 6; ++i) name += ALPHABET[pick(random)];
  return name;
}

}  // namespace

UpdateResult<std::filesystem::path> write_installer(const std::filesystem::path& temp_root, std::string_view version,
                                                    std::string_view bytes) {
  using R = UpdateResult<std::filesystem::path>;
  if (temp_root.empty()) return R::failure("no temporary-files folder");
  std::random_device seed;
  std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ GetTickCount64());
  std::filesystem::path folder;
  for (int attempt = 0;; ++attempt) {
    folder = temp_root / random_folder_name(random);
    if (CreateDirectoryW(folder.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt >= 100) return R::failure(error_text("CreateDirectoryW"));
  }
  std::filesystem::path file = folder / widen(installer_file_name(version));
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    std::string why = error_text("CreateFileW");
    RemoveDirectoryW(folder.c_str());
    return R::failure(why);
  }
  bool ok = write_all(handle, bytes);
  std::string why = ok ? "" : error_text("WriteFile");
  if (!CloseHandle(handle) && ok) {
    ok = false;
    why = error_text("CloseHandle");
  }
  if (!ok) {
    remove_installer(file);
    return R::failure(why);
  }
  return {std::move(file), {}};
}

void remove_installer(const std::filesystem::path& file) {
  DeleteFileW(file.c_str());
  RemoveDirectoryW(file.parent_path().c_str());
}

bool spawn_installer(const std::string& path, const std::vector<std::string>& args) {
  const std::wstring program = widen(path);
  std::wstring line = widen(windows_command_line(path, args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Not waited for: the program quits once the installer runs.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string running_program_folder() {
  std::wstring exe(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    if (n == 0) return {};
    if (n < exe.size()) {
      exe.resize(n);
      break;
    }
    if (exe.size() >= 32768) return {};
    exe.resize(exe.size() * 2);
  }
  const std::filesystem::path folder = std::filesystem::path(exe).parent_path();
  // Unpaired surrogates become U+FFFD.
  return folder.empty() ? std::string() : narrow(folder.native());
}

std::filesystem::path temp_files_folder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
  // None: the install fails rather than write into the current folder.
  if (n == 0 || n >= std::size(buffer)) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace plinq
