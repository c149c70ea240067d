// The settings file: the input's first line is a dotted path, the rest the file's bytes. The file
// is loaded from a private temporary folder, every reader runs over the default keys and the
// path, the path is set and the store saved; loading the saved file must give the same tree, and
// the first save must keep the old file's bytes aside.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/http.h"
#include "fuzz_support.h"

using namespace plinq;
namespace fs = std::filesystem;

namespace {

struct Path {
  std::string dotted;
  std::vector<std::string_view> pieces;  // views into `dotted`
};

std::vector<std::string_view> pieces_of(std::string_view dotted) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    size_t dot = dotted.find('.', start);
    out.push_back(dotted.substr(start, dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

void collect(const Json& value, const std::string& prefix, std::vector<Path>& out) {
  if (!value.is_object()) return;
  for (auto it = value.begin(); it != value.end(); ++it) {
    std::string dotted = prefix.empty() ? it.key() : prefix + "." + it.key();
    out.push_back({dotted, {}});
    collect(it.value(), dotted, out);
  }
}

std::vector<Path> PATHS;  // every key of the defaults, nested ones included
fs::path FOLDER, SETTINGS_FILE;

void read_everything(const SettingsStore& store, std::string_view dotted, std::span<const std::string_view> pieces) {
  store.get(dotted);
  store.get_bool(dotted);
  store.get_number(dotted, 7.0f);
  store.get_str(dotted);
  store.get_fade(pieces);
}

std::optional<std::string> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void remove_files() {
  for (const char* name : {"settings.json", "settings.tmp", "settings.before-native.json", "settings.bad.json"})
    ::unlink((FOLDER / name).c_str());
}

// A few values of every kind to set.
Json value_for(size_t n) {
  switch (n % 5) {
    case 0: return true;
    case 1: return 0.55;
    case 2: return "#00ff00";
    case 3: return Json::object({{"x", 1}, {"y", Json::array({2, -3})}});
    default: return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  collect(default_settings(), "", PATHS);
  for (Path& p : PATHS) p.pieces = pieces_of(p.dotted);
  std::string folder = (fs::temp_directory_path() / "plinq-fuzz-settings-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) fuzz::fail("mkdtemp");
  FOLDER = folder;
  SETTINGS_FILE = FOLDER / "settings.json";
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(FOLDER, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  size_t nl = input.find('\n');
  std::string_view dotted = nl == std::string_view::npos ? std::string_view() : input.substr(0, nl);
  std::string_view bytes = nl == std::string_view::npos ? input : input.substr(nl + 1);
  std::vector<std::string_view> pieces = pieces_of(dotted);
  // The program's own paths are short UTF-8 texts; a long one could nest past what a file may hold.
  if (pieces.size() > 8 || !utf8_valid(dotted)) return -1;

  remove_files();
  {
    std::ofstream out(SETTINGS_FILE, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::optional<Json> parsed = parse_json(bytes);
  const bool rejected = !parsed || !parsed->is_object();

  SettingsStore store = SettingsStore::load(SETTINGS_FILE);
  for (const Path& p : PATHS) read_everything(store, p.dotted, p.pieces);
  read_everything(store, dotted, pieces);

  Json value = value_for(dotted.size());
  store.set(dotted, value);
  fuzz::check(json_equal_form(store.get(dotted), value), "a set value does not read back");
  store.save();
  fuzz::check(!store.dirty_since, "the save failed");

  SettingsStore again = SettingsStore::load(SETTINGS_FILE);
  fuzz::check(json_equal_form(again.root, store.root), "the saved file does not load as the same tree");
  fuzz::check(file_bytes(FOLDER / "settings.before-native.json") == std::string(bytes),
              "the first save did not keep the old file");
  auto bad = file_bytes(FOLDER / "settings.bad.json");
  fuzz::check(rejected ? bad == std::string(bytes) : !bad, "a file that did not load was not kept (or one that did was)");
  return 0;
}
