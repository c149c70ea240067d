#pragma once
// The one store of everything the user sets: a JSON tree addressed by dotted paths, merged over
// the built-in defaults at start-up and written back atomically after a quiet period.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace plinq {

// A settings file is read only up to this size; a larger one counts as unreadable.
inline constexpr size_t SETTINGS_FILE_CAP = 10u << 20;  // 10 MiB

// What reading the settings file found. `Unreadable` is a file that is there but cannot be
// read as one: no permission, an I/O error, too large, or not a regular file at all (a folder,
// a pipe, a device, a broken link).
struct SettingsText {
  enum class State { Missing, Read, Unreadable };
  State state = State::Missing;
  std::string bytes;
};

// File operations of the load and save sequences, replaceable so tests can make any step fail.
struct SettingsFiles {
  std::function<bool(const std::filesystem::path&)> create_dirs;
  std::function<bool(const std::filesystem::path&)> exists;
  std::function<bool(const std::filesystem::path&, const std::string&)> write;
  std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<void(const std::filesystem::path&)> remove;
  std::function<SettingsText(const std::filesystem::path&)> read;

  // The real file system: folders 0700, files 0600 (the watch code is a credential). Reading
  // never blocks (a pipe or a device at the path is refused, not waited on).
  static const SettingsFiles& system();
};

// A new value for SettingsStore::version, never given before in this process.
uint64_t next_settings_version();

class SettingsStore {
 public:
  using Clock = std::chrono::steady_clock;

  std::optional<Clock::time_point> dirty_since;
  Json root;
  bool backup_done = false;

  // Defaults merged with the settings file at `file` (none: defaults only, never saved). A file
  // that is there but cannot be read leaves the defaults too, and is never saved over.
  static SettingsStore load();
  static SettingsStore load(std::optional<std::filesystem::path> file,
                            const SettingsFiles& files = SettingsFiles::system());
  // A read-only store around a tree someone else built (the previews); never dirty, never saved.
  static SettingsStore preview(Json root);

  const Json& get(std::string_view path) const;
  bool get_bool(std::string_view path) const;
  float get_number(std::string_view path, float fallback) const;
  std::string_view get_str(std::string_view path) const;
  float get_fade(std::span<const std::string_view> pieces) const;
  float get_fade(std::initializer_list<std::string_view> pieces) const {
    return get_fade(std::span<const std::string_view>(pieces.begin(), pieces.size()));
  }

  void set(std::string_view path, Json value);
  void reset_section(std::string_view id);
  // Changes with every change made through set and reset_section, and differs between stores
  // made apart, so readers can keep what they read until it changes (a change written into
  // `root` directly does not count).
  uint64_t version() const { return version_; }
  void save();
  void save(const SettingsFiles& files);

  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  std::optional<std::filesystem::path> file_;
  uint64_t version_ = next_settings_version();
  // The file existed but was not a JSON object: it is kept aside before the first save.
  bool rejected_file_ = false;
  // The file is there but could not be read: this run never writes over it.
  bool unreadable_file_ = false;
};

// "$APPDATA/quorbel plinq/settings.json", else under $XDG_CONFIG_HOME, else ~/.config; none
// when no such variable is set.
std::optional<std::filesystem::path> settings_path();

void merge_json(Json& base, const Json& overlay);

// The built-in default tree, built afresh on every call.
Json default_settings();

// "#rrggbb" to 0xAABBGGRR with alpha 255; anything that does not give six hex digits is white.
uint32_t parse_hex_color(std::string_view text);

}  // namespace plinq
