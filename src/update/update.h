#pragma once
// Self-update: at start-up the two mirrors race to name a newer version; on request the
// installer is downloaded, checked against the compiled-in minisign key in memory, written to a
// private temporary folder and started. The menu holds the `Updater` and polls it every frame.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"

namespace plinq {

// What the installer is called on each platform: its key under "platforms" in latest.json and
// the extension of the download and of the local file.
struct InstallerNames {
  std::string_view platform_key;
  std::string_view extension;
};
inline constexpr InstallerNames WINDOWS_INSTALLER{"windows-x86_64", ".exe"};
inline constexpr InstallerNames LINUX_INSTALLER{"linux-x86_64", ".run"};
#ifdef _WIN32
inline constexpr InstallerNames INSTALLER_NAMES = WINDOWS_INSTALLER;
#else
inline constexpr InstallerNames INSTALLER_NAMES = LINUX_INSTALLER;
#endif

// base + "/quorbel-plinq_" + version + "_x64-setup" + extension: the only address a mirror may name.
std::string installer_url(std::string_view base, std::string_view version);
// "quorbel-plinq-" + version + "-setup" + extension.
std::string installer_file_name(std::string_view version);

// The whole installer is held in memory until it is verified.
inline constexpr size_t INSTALLER_CAP = size_t{512} << 20;
inline constexpr size_t DOWNLOAD_PIECE = 65536;
inline constexpr float PROGRESS_FLOOR = 0.02f;

template <class T>
struct UpdateResult {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  static UpdateResult failure(std::string why) { return UpdateResult{std::nullopt, std::move(why)}; }
};
struct Done {};  // the value of a step that only succeeds or fails

struct UpdateInfo {
  std::string version;    // three dot-separated numbers, as the mirror gave them
  std::string url;        // the installer address
  std::string signature;  // Base64 of the minisign signature text
  bool operator==(const UpdateInfo&) const = default;
};

inline constexpr int32_t INSTALL_IDLE = -1;
inline constexpr int32_t INSTALL_DOWNLOADING = 1;
inline constexpr int32_t INSTALL_STARTED = 2;
inline constexpr int32_t INSTALL_FAILED = 3;

struct InstallState {
  int32_t code = INSTALL_IDLE;
  float value = 0.0f;
};

// For the update bar: kind 0 idle, 1 downloading (value = progress), 2 installer started,
// 3 failed (value 0 for all but 1).
struct UpdateStatus {
  int32_t kind = 0;
  float value = 0.0f;
};

// Starts the written installer with its arguments and does not wait; false when it did not start.
using InstallerLauncher = std::function<bool(const std::string& path, const std::vector<std::string>& args)>;

// Everything the updater depends on. The program uses `compiled_in`; tests build their own, with
// their own key, mirrors, folders and launcher.
struct UpdateSetup {
  std::array<std::string, 2> mirrors;
  std::string public_key;  // Base64 of the minisign public key text (comment line, key line)
  std::filesystem::path temp_root;
  std::string program_folder;  // handed to the installer as "/D=" + folder
  InstallerLauncher launch;
  std::chrono::milliseconds manifest_timeout{6000};
  std::chrono::milliseconds download_timeout{120000};
  size_t installer_cap = INSTALLER_CAP;

  // The configured mirrors, the key built into this program, the temporary-files folder, the
  // running program's folder and the real process start.
  static UpdateSetup compiled_in();
};

// The Base64 minisign public key built into the program; never read from anywhere else.
std::string_view update_public_key();

struct SharedUpdateInfo {
  std::mutex mutex;
  std::optional<UpdateInfo> info;
};
struct SharedInstallState {
  std::mutex mutex;
  InstallState state;
};
using SharedProgress = std::atomic<float>;

// The menu's handle. Every call is quick and made on the interface thread; the network work runs
// on detached threads that share the records above.
class Updater {
 public:
  // Nothing found and nothing started: what the menu holds until `main` hands it the real one.
  static Updater idle();
  // Starts the mirror race with the compiled-in setup.
  static Updater create();
  static Updater create(UpdateSetup setup);

  Updater(Updater&&) noexcept = default;
  Updater& operator=(Updater&&) noexcept = default;
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  UpdateStatus status() const;
  std::optional<std::string> available_version() const;
  // Downloads, verifies and starts the found installer on a worker thread. Does nothing without
  // a found version or while a download runs or the installer has started.
  void install();

 private:
  Updater() = default;
  std::shared_ptr<SharedUpdateInfo> info_ = std::make_shared<SharedUpdateInfo>();
  std::shared_ptr<SharedInstallState> state_ = std::make_shared<SharedInstallState>();
  std::shared_ptr<SharedProgress> progress_ = std::make_shared<SharedProgress>(0.0f);
  std::shared_ptr<const UpdateSetup> setup_;
};

// --- the mirror race ---

// Stores the first acceptable answer of the race into `info`.
void update_check_thread(std::shared_ptr<SharedUpdateInfo> info, std::array<std::string, 2> mirrors,
                         std::chrono::milliseconds timeout);
void fetch_latest_thread(Sender<std::optional<UpdateInfo>> sender, std::string base, std::chrono::milliseconds timeout);
// Asks both mirrors at once; the first answer that names a newer version wins. Blocks.
std::optional<UpdateInfo> race_mirrors(const std::array<std::string, 2>& mirrors, std::chrono::milliseconds timeout);
// GET base + "/latest.json" and `read_manifest` on the body.
std::optional<UpdateInfo> check_mirror(const std::string& base, std::chrono::milliseconds timeout);
// The manifest rules: a strict newer version, the exact address on this mirror, a signature.
std::optional<UpdateInfo> read_manifest(std::string_view base, std::string_view body);
// Exactly three "."-separated unsigned 32-bit decimals, each with an optional leading "+".
bool valid_version(std::string_view version);
// The lenient numbers used for comparing; see the definition.
std::vector<uint64_t> version_numbers(std::string_view version);

// --- download and install ---

struct InstallJob {
  UpdateInfo info;
  std::shared_ptr<SharedProgress> progress;
  std::shared_ptr<SharedInstallState> state;
  std::shared_ptr<const UpdateSetup> setup;
};

void install_update_thread(InstallJob job);
// Download (once more from the other mirror on failure), write, start.
UpdateResult<Done> install_update(const UpdateInfo& info, SharedProgress& progress, const UpdateSetup& setup);
// The installer's bytes, only when they verify against the setup's key and `signature`.
UpdateResult<std::string> download_verified(const std::string& url, const std::string& signature,
                                            SharedProgress& progress, const UpdateSetup& setup);
// The progress to show after `received` of `length` bytes; none while the length is unknown.
std::optional<float> download_progress(uint64_t received, uint64_t length);
// An unsigned 64-bit decimal with an optional leading "+" (a "Content-Length", a version piece);
// 0 when it is empty, holds anything else, or overflows.
uint64_t plus_decimal(std::string_view text);

// --- minisign ---

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};
struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 of the data
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};  // over signature + trusted comment
};

// Standard Base64 (with padding) whose bytes must be UTF-8.
UpdateResult<std::string> base64_to_string(std::string_view text);
// The two-line public key text; "\r\n" line ends are accepted.
UpdateResult<MinisignKey> parse_minisign_key(std::string_view text);
// The four-line signature text; "\r\n" line ends are accepted.
UpdateResult<MinisignSignature> parse_minisign_signature(std::string_view text);
UpdateResult<Done> minisign_verify(std::string_view data, const MinisignKey& key, const MinisignSignature& signature);
// Both texts given in Base64, as the key is built in and the manifest carries the signature.
UpdateResult<Done> verify_installer(std::string_view data, std::string_view key_base64, std::string_view signature_base64);

// --- the installer on disk ---

// A fresh private folder under `temp_root` holding the new file (created exclusively, 0700 on
// POSIX). On failure nothing is left behind.
UpdateResult<std::filesystem::path> write_installer(const std::filesystem::path& temp_root, std::string_view version,
                                                    std::string_view bytes);
// Removes the file and its private folder.
void remove_installer(const std::filesystem::path& file);
// Starts the program at `path` (UTF-8) with `args` and does not wait; no shell is involved:
// posix_spawn by argument vector, or on Windows CreateProcessW with windows_command_line.
bool spawn_installer(const std::string& path, const std::vector<std::string>& args);
// The command line that hands `args` to `program` as the Windows run time splits it, except a
// last argument starting with "/D=": the installer reads everything after "/D=" as the folder,
// so that one stays unquoted (a Windows path holds no quotes).
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);
// The folder that holds the running program (invalid UTF-8 replaced); empty when unknown.
std::string running_program_folder();
// $TMPDIR when set, else /tmp; on Windows the user's temporary-files folder.
std::filesystem::path temp_files_folder();

}  // namespace plinq
