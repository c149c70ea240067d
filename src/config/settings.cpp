#include "config/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace plinq {
namespace fs = std::filesystem;

namespace {

constexpr const char* FOLDER_NAME = "quorbel plinq";
constexpr const char* BACKUP_NAME = "settings.before-native.json";
// A file that did not load is kept here before the first save replaces it.
constexpr const char* REJECTED_NAME = "settings.bad.json";

// Calls f(piece) for every piece of a dotted path; an empty piece is the empty key.
template <class F>
void for_each_piece(std::string_view path, F&& f) {
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) {
      f(path.substr(start));
      return;
    }
    f(path.substr(start, dot - start));
    start = dot + 1;
  }
}

const Json* step(const Json* at, std::string_view piece) {
  if (at == nullptr || !at->is_object()) return nullptr;
  auto it = at->find(piece);
  return it == at->end() ? nullptr : &*it;
}

// Goes to `piece` below `at`, creating it; a step holding anything but an object becomes one.
Json& step_create(Json& at, std::string_view piece) {
  if (!at.is_object()) at = Json::object();
  auto it = at.find(piece);
  if (it != at.end()) return *it;
  return at[std::string(piece)] = Json::object();
}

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

// `from` copied to `to` through a temporary file and a rename, so that `to` is either whole or
// absent (a disk that fills up part-way leaves nothing, and a later run tries again).
bool keep_copy(const SettingsFiles& files, const fs::path& from, const fs::path& to) {
  SettingsText text = files.read(from);
  if (text.state != SettingsText::State::Read) return false;
  fs::path tmp = to;
  tmp.replace_extension("tmp");
  if (files.write(tmp, text.bytes) && files.rename(tmp, to)) return true;
  files.remove(tmp);
  return false;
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

void merge_json(Json& base, const Json& overlay) {
  if (base.is_object() && overlay.is_object()) {
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
      auto existing = base.find(it.key());
      if (existing != base.end())
        merge_json(*existing, it.value());
      else
        base[it.key()] = it.value();
    }
    return;
  }
  base = overlay;
}

uint64_t next_settings_version() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

SettingsStore SettingsStore::load() { return load(settings_path()); }

SettingsStore SettingsStore::load(std::optional<fs::path> file, const SettingsFiles& files) {
  SettingsStore store;
  store.root = default_settings();
  store.file_ = std::move(file);
  if (!store.file_) return store;
  SettingsText text = files.read(*store.file_);
  if (text.state == SettingsText::State::Unreadable) {
    store.unreadable_file_ = true;
  } else if (text.state == SettingsText::State::Read) {
    auto parsed = parse_json(text.bytes);
    if (parsed && parsed->is_object())
      merge_json(store.root, *parsed);
    else
      store.rejected_file_ = true;
  }
  return store;
}

SettingsStore SettingsStore::preview(Json root) {
  SettingsStore store;
  store.root = std::move(root);
  store.backup_done = true;
  return store;
}

const Json& SettingsStore::get(std::string_view path) const {
  const Json* at = &root;
  for_each_piece(path, [&](std::string_view piece) { at = step(at, piece); });
  return at != nullptr ? *at : json_null();
}

bool SettingsStore::get_bool(std::string_view path) const {
  const Json& v = get(path);
  return v.is_boolean() && v.get<bool>();
}

float SettingsStore::get_number(std::string_view path, float fallback) const {
  auto n = json_number(get(path));
  return n ? static_cast<float>(*n) : fallback;
}

std::string_view SettingsStore::get_str(std::string_view path) const {
  const Json& v = get(path);
  return v.is_string() ? std::string_view(v.get_ref<const std::string&>()) : std::string_view();
}

float SettingsStore::get_fade(std::span<const std::string_view> pieces) const {
  if (root.is_object()) {
    auto eased = root.find("~k");
    if (eased != root.end() && eased->is_object()) {
      std::string key;
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) key += '.';
        key += pieces[i];
      }
      auto it = eased->find(key);
      if (it != eased->end()) {
        if (auto n = json_number(*it)) return static_cast<float>(*n);
      }
    }
  }
  const Json* at = &root;
  for (std::string_view piece : pieces) at = step(at, piece);
  if (at != nullptr && at->is_boolean()) return at->get<bool>() ? 1.0f : 0.0f;
  return 0.0f;
}

void SettingsStore::set(std::string_view path, Json value) {
  Json* at = &root;
  for_each_piece(path, [&](std::string_view piece) { at = &step_create(*at, piece); });
  *at = std::move(value);
  version_ = next_settings_version();
  dirty_since = Clock::now();
}

void SettingsStore::reset_section(std::string_view id) {
  Json defaults = default_settings();
  if (id == "look") {
    step_create(root, "panel") = defaults["panel"];
  } else {
    auto it = defaults["style"].find(id);
    if (it != defaults["style"].end()) {
      Json& style = step_create(root, "style");
      step_create(style, id) = std::move(*it);
    }
  }
  version_ = next_settings_version();
  dirty_since = Clock::now();
}

void SettingsStore::save() { save(SettingsFiles::system()); }

void SettingsStore::save(const SettingsFiles& files) {
  if (!dirty_since) return;
  // Like having no file at all: the store stays dirty, and an unreadable file stays as it is.
  if (!file_ || unreadable_file_) return;
  const fs::path& file = *file_;
  const fs::path folder = file.parent_path();
  files.create_dirs(folder);

  if (!backup_done) {
    backup_done = true;
    if (files.exists(file)) {
      if (!files.exists(folder / BACKUP_NAME)) keep_copy(files, file, folder / BACKUP_NAME);
      // A file that did not load as settings would be lost to the first save: keep it for the user.
      if (rejected_file_) keep_copy(files, file, folder / REJECTED_NAME);
    }
  }

  std::string text;
  text.reserve(128);
  try {
    text = dump_json(root);
  } catch (...) {
    return;
  }

  fs::path tmp = file;
  tmp.replace_extension("tmp");
  if (!files.write(tmp, text)) {
    // Never fall back to writing the file in place here: a failed write could truncate it.
    dirty_since = Clock::now();
    return;
  }
  if (files.rename(tmp, file)) {
    dirty_since.reset();
    return;
  }
  if (files.write(file, text))
    dirty_since.reset();
  else
    dirty_since = Clock::now();
}

uint32_t parse_hex_color(std::string_view text) {
  size_t start = text.find_first_not_of('#');
  std::string_view rest = start == std::string_view::npos ? std::string_view() : text.substr(start);
  uint32_t rgb = 0xFFFFFF;
  if (rest.size() >= 6) {
    uint32_t v = 0;
    bool ok = true;
    for (size_t i = 0; i < 6 && ok; ++i) {
      char c = rest[i];
      int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) ok = false;
      v = v * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
    }
    if (ok) rgb = v;
  }
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 0xFF000000u | (b << 16) | (g << 8) | r;
}

}  // namespace plinq
