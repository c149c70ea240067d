#include "config/settings.h"

#include <atomic>

namespace plinq {
namespace fs = std::filesystem;

namespace {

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

}  // namespace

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
      // Joined on the stack: the scene reads dozens of these for each preview it draws.
      char buf[128];
      size_t n = 0;
      std::string long_key;
      for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t need = pieces[i].size() + (i > 0 ? 1 : 0);
        if (long_key.empty() && n + need <= sizeof buf) {
          if (i > 0) buf[n++] = '.';
          pieces[i].copy(buf + n, pieces[i].size());
          n += pieces[i].size();
          continue;
        }
        if (long_key.empty()) long_key.assign(buf, n);
        if (i > 0) long_key += '.';
        long_key += pieces[i];
      }
      const std::string_view key = long_key.empty() ? std::string_view(buf, n) : std::string_view(long_key);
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
    // Never fall back to writing the file in place here: a failed write could truncate it. What
    // the failed write left (empty, or cut short by a full disk) goes.
    files.remove(tmp);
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
