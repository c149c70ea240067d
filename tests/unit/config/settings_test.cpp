/*
 * Checks the settings store: how dotted paths are read and typed, how changes mark the tree dirty,
 * how a stored file is laid over the defaults, and what a save leaves on disk. Tests that need no
 * disk build a store from JSON text or load it without a path, while the SettingsFile tests work
 * in a temporary folder. The usual order there is load, set, save, after which dirty_since tells
 * whether the values reached the file. Saves can go through a table of file functions that
 * FaultyFiles wraps, so chosen steps fail while the others touch the real disk.
 */
#include "config/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

#include "support/env.h"
#include "support/temp_folder.h"

using namespace plinq;
namespace fs = std::filesystem;

namespace {

// Owner-only permissions are the POSIX form; on Windows the folder under %APPDATA% is the user's.
#ifndef _WIN32
void expect_mode(const fs::path& p, unsigned mode) {
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat st{};
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The mask drops the file type bits, so a regular file with mode 0100600 compares equal to 0600.
  EXPECT_EQ(st.st_mode & 0777, mode) << p;
}
#else
// Keeps the tests that call it the same on both platforms; here it checks nothing.
void expect_mode(const fs::path&, unsigned) {}
#endif

// Binary mode keeps NULs and line ends as stored. A file that cannot be opened reads as an empty
// string, so tests for absence ask fs::exists or describe instead.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the parent folder first, so a test can place a file before any save has created the
// folder. The unnamed stream closes at the end of its statement, so the bytes are there for the
// next load.
void write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// The real file system with switches to make single steps fail.
struct FaultyFiles {
  // Each switch goes by file name: settings.tmp for the first two, settings.json for the last. The
  // steps for the backup are therefore left working.
  bool fail_tmp_write = false, fail_rename = false, fail_direct_write = false;
  bool full_disk = false;  // every write stops half-way and fails
  int backups = 0;         // attempts to write the backup's copy
  // The functions in the returned table hold this, so the FaultyFiles object must outlive the
  // table. Switches are read at each call, and the count runs on across tables made from the same
  // object.
  SettingsFiles files() {
    SettingsFiles f = SettingsFiles::system();
    // Taken out before the member is replaced, so that the wrapper calls the real writer and not
    // itself.
    auto real_write = f.write;
    f.write = [this, real_write](const fs::path& p, const std::string& s) {
      const fs::path name = p.filename();
      // Counted ahead of the fault switches, so an attempt that then fails counts too.
      if (name == "settings.before-native.tmp") ++backups;
      if (full_disk) {
        // The first half really lands on disk before the failure is reported: a text of 30 bytes
        // leaves a file of 15, which the save then has to clear away.
        real_write(p, s.substr(0, s.size() / 2));
        return false;
      }
      // Unlike the full disk, this fails without creating anything.
      if (name == "settings.tmp" && fail_tmp_write) return false;
      if (name == "settings.json" && fail_direct_write) return false;
      return real_write(p, s);
    };
    auto real_rename = f.rename;
    f.rename = [this, real_rename](const fs::path& a, const fs::path& b) {
      // With the switch on, the real rename is not reached for settings.tmp, so that file stays
      // where it is. Renames of other files still go through.
      return !(fail_rename && a.filename() == "settings.tmp") && real_rename(a, b);
    };
    return f;
  }
};

}  // namespace

// The getters convert nothing: a value of another type gives false, the caller's fallback or an
// empty string. The fallback -1 equals no number stored here, so it shows when it was used.
TEST(SettingsRead, TypingRules) {
  SettingsStore s = SettingsStore::preview(Json::parse(R"({
    "b": true, "one": 1, "u": 90, "d": 0.55, "t": "text", "five": 5, "f": false,
    "": {"": 3}, "a": {"": {"b": "deep"}}
  })"));
  EXPECT_TRUE(s.get_bool("b"));
  EXPECT_FALSE(s.get_bool("one")) << "true only for the JSON boolean";
  EXPECT_FALSE(s.get_bool("t"));
  EXPECT_FALSE(s.get_bool("missing"));
  EXPECT_EQ(s.get_number("u", -1), 90.0f);
  // The getter answers in float, so the stored double 0.55 is narrowed before it is compared.
  EXPECT_EQ(s.get_number("d", -1), 0.55f);
  EXPECT_EQ(s.get_number("b", -1), -1.0f) << "a boolean is not a number";
  EXPECT_EQ(s.get_number("t", -1), -1.0f);
  EXPECT_EQ(s.get_str("t"), "text");
  EXPECT_EQ(s.get_str("five"), "");
  EXPECT_TRUE(s.get("").is_object()) << "the empty path is the empty key";
  // A lone dot separates two empty steps, so the lookup goes through the key "" twice and ends at
  // 3.
  EXPECT_EQ(s.get_number(".", -1), 3.0f);
  // Two dots in a row leave an empty step between them: a, then "", then b.
  EXPECT_EQ(s.get_str("a..b"), "deep");
  EXPECT_TRUE(s.get("b.x").is_null()) << "stepping through a non-object finds nothing";
}

// A fade is 1 for a switch that is true and 0 for anything else, unless the object "~k" holds a
// number for it. That object is flat: its key is the whole path "layers.fog" in one string, not a
// nested step.
TEST(SettingsRead, FadePrefersTheFlatEasedObject) {
  SettingsStore plain = SettingsStore::preview(Json::parse(R"({"layers":{"fog":true,"tp":false,"n":1}})"));
  EXPECT_EQ(plain.get_fade({"layers", "fog"}), 1.0f);
  EXPECT_EQ(plain.get_fade({"layers", "tp"}), 0.0f);
  EXPECT_EQ(plain.get_fade({"layers", "n"}), 0.0f) << "a number switch is off";
  EXPECT_EQ(plain.get_fade({"layers", "none"}), 0.0f);

  SettingsStore eased =
      SettingsStore::preview(Json::parse(R"({"~k":{"layers.fog":0.4,"layers.tp":"x"},"layers":{"fog":true,"tp":true}})"));
  EXPECT_EQ(eased.get_fade({"layers", "fog"}), 0.4f);
  EXPECT_EQ(eased.get_fade({"layers", "tp"}), 1.0f) << "a non-number eased value falls back to the tree";
}

// Puts each kind of value in the way of a step. Objects are extended and missing steps created,
// while null, the number 5 and the array give way to new objects, so the array's element 1 is
// lost.
TEST(SettingsWrite, SetCreatesAndReplacesSteps) {
  SettingsStore s = SettingsStore::preview(Json::parse(R"({"lay":{},"n":null,"x":5,"arr":[1]})"));
  s.set("lay.T", Json{{"x", 1}});
  s.set("binds.menu", "ctrl+KeyM");
  s.set("n.a", 1);
  s.set("x.y.z", true);
  s.set("arr.k", "v");
  // The JSON object keeps its members sorted by key, so the expected text runs arr, binds, lay, n,
  // x whatever the order of the calls.
  EXPECT_EQ(dump_json(s.root),
            R"({"arr":{"k":"v"},"binds":{"menu":"ctrl+KeyM"},"lay":{"T":{"x":1}},"n":{"a":1},"x":{"y":{"z":true}}})");
  EXPECT_TRUE(s.dirty_since.has_value());
}

// The default of show is already true, so this set leaves the tree as it was; the mark does not
// depend on a difference.
TEST(SettingsWrite, SettingAnEqualValueStillMarksDirty) {
  SettingsStore s = SettingsStore::load(std::nullopt);
  EXPECT_FALSE(s.dirty_since);
  s.set("show", true);
  EXPECT_TRUE(s.dirty_since);
}

// Readers keep what they read while the version stays: every change through the store moves it,
// reading does not, and two stores never share one.
TEST(SettingsWrite, EveryChangeMovesTheVersionAndStoresNeverShareOne) {
  SettingsStore s = SettingsStore::load(std::nullopt);
  SettingsStore other = SettingsStore::load(std::nullopt);
  // Both stores hold the same defaults, so the version cannot be derived from the values alone.
  EXPECT_NE(s.version(), other.version());
  const uint64_t before = s.version();
  (void)s.get_fade({"layers", "fog"});
  (void)s.get("style.fog");
  EXPECT_EQ(s.version(), before);
  s.set("show", true);
  const uint64_t after_set = s.version();
  EXPECT_NE(after_set, before);
  s.reset_section("fog");
  EXPECT_NE(s.version(), after_set);
  // The version travels with the values: a copy may share it until one of the two is changed.
  const SettingsStore copy = s;
  EXPECT_EQ(copy.version(), s.version()) << "a copy holds the same values";
  // Assignment has to take over the version too, or a reader would go on using what it read from
  // the replaced values.
  s = other;
  EXPECT_EQ(s.version(), other.version());
}

TEST(SettingsWrite, ResetSectionTouchesOnlyItsSection) {
  SettingsStore s = SettingsStore::load(std::nullopt);
  s.set("style.timers.alpha", 10);
  s.set("timers.rosh", false);
  s.set("style.fog.color", "#000000");
  s.set("panel.bg", "#111111");
  // The sets above left the store dirty; clearing the mark lets the check below see the one made
  // by the reset itself.
  s.dirty_since.reset();

  s.reset_section("timers");
  EXPECT_EQ(s.get_number("style.timers.alpha", -1), 100.0f);
  EXPECT_FALSE(s.get_bool("timers.rosh")) << "page switches keep their values";
  EXPECT_EQ(s.get_str("style.fog.color"), "#000000");
  EXPECT_TRUE(s.dirty_since);

  // The look section keeps its values under panel, not under style.
  s.reset_section("look");
  EXPECT_EQ(s.get_str("panel.bg"), "#050506");

  // The defaults have no style entry for dodge, so the tree must come out equal, without an empty
  // style.dodge added, yet the store is marked dirty.
  Json before = s.root;
  s.dirty_since.reset();
  s.reset_section("dodge");
  EXPECT_EQ(s.root, before);
  EXPECT_TRUE(s.dirty_since);

  SettingsStore odd = SettingsStore::preview(Json::parse(R"({"style":7})"));
  odd.reset_section("fog");
  EXPECT_EQ(odd.get_number("style.fog.max", -1), 90.0f) << "a non-object step is replaced";
}

// Only an object laid over an object merges member by member. In every other pairing the overlay
// wins whole: [9] over [1,2,3] gives [9] with no joining, null is stored rather than deleting the
// member, and a plain 5 replaces even the root.
TEST(Merge, ObjectsMergeOtherValuesReplace) {
  struct Case {
    const char *base, *overlay, *expect;
  } cases[] = {
      {R"({"a":{"x":1,"y":2}})", R"({"a":{"y":3,"z":4}})", R"({"a":{"x":1,"y":3,"z":4}})"},
      {R"({"a":[1,2,3]})", R"({"a":[9]})", R"({"a":[9]})"},
      {R"({"a":{}})", R"({"a":[1]})", R"({"a":[1]})"},
      {R"({"a":1})", R"({"a":null})", R"({"a":null})"},
      {R"({"a":1})", R"(5)", R"(5)"},
  };
  for (const auto& c : cases) {
    Json base = Json::parse(c.base);
    merge_json(base, Json::parse(c.overlay));
    EXPECT_EQ(dump_json(base), c.expect) << c.base << " + " << c.overlay;
  }
}

// Pins the whole default tree, so adding, renaming or retuning a default fails here until this
// text is changed with it.
TEST(Defaults, ExactCompactText) {
  EXPECT_EQ(
      dump_json(default_settings()),
      R"({"chargeOff":{"gs":null,"ids":{}},"code":"","dodge":{"ban":{},"blink":0,"first":false,"gs":0,"hero":"","linken":false,"off":{},"on":false,"prio":{},"saves":{},"skip":{}},"enemy":{"abil":"ult","bb":true,"pick":{}},"lay":{},"layers":{"charge":true,"enemy":true,"fog":true,"lotus":true,"scan":true,"smoke":true,"timers":true,"toasts":true,"tp":true,"wardr":true,"wards":true,"wis":true},"monitor":0,"notify":{"aegis":true,"charge":true,"dodge":true,"roshHit":true,"roshKill":true,"scan":true,"smoke":true,"tp":true,"wis":true},"opacity":100,"panel":{"alpha":100,"bg":"#050506","line":true,"radius":100},"rect":null,"scale":100,"show":true,"style":{"charge":{"alpha":100,"color":"#ff4d4d","line":true,"size":100},"enemy":{"alpha":100},"fog":{"alpha":100,"color":"#ff6369","fade":true,"max":90,"ring":"dash","size":100,"style":"portrait","timer":true},"lotus":{"alpha":100,"color":"#ff9ad5","size":100},"scan":{"alpha":100,"color":"#ff6369"},"smoke":{"alpha":100,"color":"#b4a6ff","size":100},"timers":{"alpha":100},"toasts":{"alpha":100},"tp":{"alpha":100,"arrow":true,"color":"#52a9ff","size":100,"timer":true},"wards":{"alpha":100,"obs":"#ffb224","sentry":"#52a9ff","size":100},"wis":{"alpha":100,"size":100}},"timers":{"aegis":true,"glyph":true,"rosh":true,"scan":true}})");
}

TEST(Defaults, EntryCountAndUnsignedNumbers) {
  int entries = 0;
  // A std::function, because the lambda has to call itself by name for nested objects.
  std::function<void(const Json&)> walk = [&](const Json& v) {
    for (auto it = v.begin(); it != v.end(); ++it) {
      // An object counts once for itself and then for its members: panel adds 5, itself and alpha,
      // bg, line and radius.
      ++entries;
      if (it->is_number()) {
        // JSON parsed from text holds 90 as unsigned, while a C++ int would be stored as signed.
        // Both print alike, so the text comparison above cannot tell them apart.
        EXPECT_TRUE(it->is_number_unsigned()) << it.key();
      }
      if (it->is_object()) walk(*it);
    }
  };
  Json d = default_settings();
  walk(d);
  EXPECT_EQ(d.size(), 15u);
  EXPECT_EQ(entries, 105);
}

// The result is laid out as alpha, blue, green, red with alpha fixed at FF, so ff8000 becomes FF
// 00 80 FF. Leading hash marks are dropped and digits past the sixth ignored, so the AA does not
// become the alpha. Fewer than six digits, or another character among the first six, gives opaque
// white.
TEST(ParseHexColor, Table) {
  struct Case {
    const char* text;
    uint32_t colour;
  } cases[] = {
      {"#ff8000", 0xFF0080FF}, {"ff8000", 0xFF0080FF}, {"##ff8000", 0xFF0080FF}, {"#FF8000AA", 0xFF0080FF},
      {"#ff80", 0xFFFFFFFF},   {"#ff80zz", 0xFFFFFFFF}, {"", 0xFFFFFFFF},         {"#", 0xFFFFFFFF},
      {"#050506", 0xFF060505}, {"#ff80\xc3\xa9", 0xFFFFFFFF}, {"#12 456", 0xFFFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.colour) << c.text;
}

// The settings folder below the temporary one is only named here, not created, so tests can see
// whether a save makes it. Its name matches the one settings_path() appends.
class SettingsFile : public ::testing::Test {
 protected:
  plinq::testing::TempFolder dir{"plinq-settings-"};
  fs::path folder() const { return dir.path / "quorbel plinq"; }
  fs::path file() const { return folder() / "settings.json"; }
};

// A stored file needs only some of the members: the colour comes from the file and max from the
// defaults, while the stored pick array replaces the default object.
TEST_F(SettingsFile, LoadMergesAndIgnoresNonObjects) {
  write(file(), R"({"style":{"fog":{"color":"#00ff00"}},"enemy":{"pick":[1]}})");
  SettingsStore s = SettingsStore::load(file());
  EXPECT_EQ(s.get_str("style.fog.color"), "#00ff00");
  EXPECT_EQ(s.get_number("style.fog.max", -1), 90.0f);
  EXPECT_TRUE(s.get("enemy.pick").is_array());
  EXPECT_FALSE(s.dirty_since);
  EXPECT_FALSE(s.backup_done);

  // Anything but exactly one JSON object is dropped whole, even where a valid object comes first
  // and other text follows it.
  for (const char* text : {"[1,2]", "42", "{not json", "{\"a\":1} trailing"}) {
    write(file(), text);
    EXPECT_EQ(SettingsStore::load(file()).root, default_settings()) << text;
  }
}

TEST_F(SettingsFile, SaveWritesCompactPrivateFileAndBacksUpOnce) {
  write(file(), R"({"code":"AAAAAA"})");
  SettingsStore s = SettingsStore::load(file());
  // Nothing was set since the load, so neither the file nor a backup is written, although the tree
  // in memory already holds more than the file does.
  s.save();
  EXPECT_FALSE(fs::exists(folder() / "settings.before-native.json")) << "a clean store does not save";

  s.set("code", "BBBBBB");
  s.save();
  EXPECT_FALSE(s.dirty_since);
  EXPECT_TRUE(s.backup_done);
  // The backup keeps the stored text itself, not the tree merged with the defaults.
  EXPECT_EQ(read(folder() / "settings.before-native.json"), R"({"code":"AAAAAA"})");
  EXPECT_EQ(read(file()), dump_json(s.root));
  // The new text goes to settings.tmp and is then moved over the settings, so a finished save
  // leaves no such file.
  EXPECT_FALSE(fs::exists(folder() / "settings.tmp"));
  expect_mode(file(), 0600);

  s.set("code", "CCCCCC");
  s.save();
  EXPECT_EQ(read(folder() / "settings.before-native.json"), R"({"code":"AAAAAA"})");

  // A later run never touches an existing backup.
  SettingsStore next = SettingsStore::load(file());
  // This store has not done its backup step yet, so here it is the backup already on disk that
  // must stop the copy.
  next.set("code", "DDDDDD");
  next.save();
  EXPECT_EQ(read(folder() / "settings.before-native.json"), R"({"code":"AAAAAA"})");
}

TEST_F(SettingsFile, SaveCreatesPrivateFolder) {
  SettingsStore s = SettingsStore::load(file());
  s.set("show", false);
  s.save();
  EXPECT_FALSE(fs::exists(folder() / "settings.before-native.json")) << "no file, no backup";
  expect_mode(folder(), 0700);
  // The default of show is true, so reading false proves that the value came from the file.
  EXPECT_FALSE(SettingsStore::load(file()).get_bool("show"));
}

TEST_F(SettingsFile, FailedTmpWriteLeavesTheFileAloneAndStaysDirty) {
  write(file(), R"({"code":"AAAAAA"})");
  FaultyFiles faults;
  faults.fail_tmp_write = true;
  SettingsStore s = SettingsStore::load(file());
  s.set("code", "BBBBBB");
  // Kept because a failed save may move the mark forward, but must not clear it or set it back.
  auto changed = *s.dirty_since;
  s.save(faults.files());
  ASSERT_TRUE(s.dirty_since);
  EXPECT_GE(*s.dirty_since, changed) << "retried 300 ms after the failure";
  // A temporary file that cannot be written must not lead to a direct write, which could damage
  // the only good copy.
  EXPECT_EQ(read(file()), R"({"code":"AAAAAA"})");

  faults.fail_tmp_write = false;
  s.save(faults.files());
  EXPECT_FALSE(s.dirty_since);
  EXPECT_EQ(SettingsStore::load(file()).get_str("code"), "BBBBBB");
  // The first save made the backup even though it then failed to store the settings, so the second
  // does not repeat it.
  EXPECT_EQ(faults.backups, 1) << "the backup step runs once per run";
}

// When the finished temporary file cannot be moved into place, the text is written straight into
// settings.json, and that counts as saved.
TEST_F(SettingsFile, FailedRenameFallsBackToDirectWrite) {
  FaultyFiles faults;
  faults.fail_rename = true;
  SettingsStore s = SettingsStore::load(file());
  s.set("code", "BBBBBB");
  s.save(faults.files());
  EXPECT_FALSE(s.dirty_since);
  EXPECT_EQ(SettingsStore::load(file()).get_str("code"), "BBBBBB");
  EXPECT_TRUE(fs::exists(folder() / "settings.tmp")) << "left by the failed rename";

  // With the rename failing as well, both ways to store the text are closed, so the store must
  // stay dirty.
  faults.fail_direct_write = true;
  s.set("code", "CCCCCC");
  s.save(faults.files());
  EXPECT_TRUE(s.dirty_since);
}

TEST_F(SettingsFile, RejectedFileIsKeptBeforeTheFirstSave) {
  // An older rejected file is overwritten, unlike settings.before-native.json, which is kept once
  // it exists.
  write(folder() / "settings.bad.json", "old");
  write(file(), "{\"code\": broken");
  SettingsStore s = SettingsStore::load(file());
  EXPECT_EQ(s.get_str("code"), "");
  s.set("show", true);
  s.save();
  EXPECT_EQ(read(folder() / "settings.bad.json"), "{\"code\": broken");
  EXPECT_EQ(read(file()), dump_json(s.root));
}

TEST_F(SettingsFile, TrailingNulBytesMakeTheFileUnreadableAsJson) {
  // The NULs are appended as a counted string, since one inside a plain literal would end the text
  // there. They follow the closing brace and are no JSON whitespace, so the whole file is
  // rejected, and the kept copy must still contain them.
  const std::string stored = std::string(R"({"code":"AB12CD"})") + std::string(8, '\0');
  write(file(), stored);
  SettingsStore s = SettingsStore::load(file());
  EXPECT_EQ(s.root, default_settings());
  s.set("show", true);
  s.save();
  EXPECT_EQ(read(folder() / "settings.bad.json"), stored);
  EXPECT_EQ(read(file()), dump_json(s.root));
}

TEST_F(SettingsFile, AFullDiskLeavesNoFileCutShortAndTheNextRunMakesAWholeBackup) {
  const std::string stored = R"({"code":"AAAAAA","opacity":55})";
  write(file(), stored);
  FaultyFiles faults;
  faults.full_disk = true;
  SettingsStore s = SettingsStore::load(file());
  s.set("code", "BBBBBB");
  s.save(faults.files());
  EXPECT_EQ(faults.backups, 1);
  // The copy is built under a temporary name. A half copy under the final name would pass for a
  // finished backup in the next run and keep the whole one from being made.
  EXPECT_FALSE(fs::exists(folder() / "settings.before-native.json")) << "no half backup";
  EXPECT_FALSE(fs::exists(folder() / "settings.before-native.tmp"));
  EXPECT_FALSE(fs::exists(folder() / "settings.tmp")) << "the new text cut short is not left beside the file";
  EXPECT_EQ(read(file()), stored);
  EXPECT_TRUE(s.dirty_since);

  // The disk has room again: the next run's first save keeps the whole file.
  SettingsStore next = SettingsStore::load(file());
  next.set("code", "CCCCCC");
  next.save();
  EXPECT_EQ(read(folder() / "settings.before-native.json"), stored);
  EXPECT_EQ(SettingsStore::load(file()).get_str("code"), "CCCCCC");
}

#ifndef _WIN32
namespace {

// What is at a path, without following a link: enough to tell that nothing replaced it.
std::string describe(const fs::path& p) {
  struct stat st{};
  // Any failure of lstat reads as nothing. A link whose target is gone still counts as a link,
  // because lstat looks at the link itself.
  if (::lstat(p.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
  if (S_ISDIR(st.st_mode)) return "folder";
  // Pipes and folders return before the read below, which on a pipe would wait for a writer.
  if (S_ISFIFO(st.st_mode)) return "pipe";
  return "file of " + std::to_string(st.st_size) + " bytes, mode " + std::to_string(st.st_mode & 0777) +
         ", starting " + read(p).substr(0, 32);
}

// Loads on another thread, so that a load that blocks fails the test instead of hanging it.
std::optional<SettingsStore> load_within(const fs::path& file, std::chrono::seconds limit) {
  // The async policy forces a real thread; a deferred task would not start until get() and the
  // time limit would mean nothing.
  auto done = std::async(std::launch::async, [file] { return SettingsStore::load(file); });
  if (done.wait_for(limit) == std::future_status::ready) return done.get();
  // A writer on the pipe lets a blocked open go on, and closing it ends the read.
  int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
  // Without a reader on the pipe, the non-blocking open fails at once and there is nothing to
  // close.
  if (fd >= 0) ::close(fd);
  done.wait();
  return std::nullopt;
}

}  // namespace

TEST_F(SettingsFile, APathThatCannotBeReadRunsOnDefaultsAndIsNeverSavedOver) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  // Each entry puts something at the settings path that a load must refuse. The oversized file is
  // "{}" and SETTINGS_FILE_CAP spaces, two bytes past the cap and valid JSON, so only its size can
  // be the reason.
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"a link to a file that gives an I/O error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }},
      {"a link whose target is gone", [](const fs::path& p) { fs::create_symlink("gone.json", p); }},
      {"a file past the size cap",
       [](const fs::path& p) { write(p, "{}" + std::string(SETTINGS_FILE_CAP, ' ')); }},
      {"a file without read permission",
       [](const fs::path& p) {
         write(p, R"({"code":"AB12CD"})");
         fs::permissions(p, fs::perms::none);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string_view(c.what) == "a file without read permission" && ::geteuid() == 0) {
      std::printf("skipped: %s (root reads it anyway)\n", c.what);
      continue;
    }
    // Removing the folder deletes links themselves and not what they point to, so /dev/zero and
    // the others stay untouched.
    fs::remove_all(folder());
    fs::create_directories(folder());
    c.make(file());
    const std::string before = describe(file());

    std::optional<SettingsStore> s = load_within(file(), std::chrono::seconds(5));
    ASSERT_TRUE(s) << "the load blocked";
    EXPECT_EQ(s->root, default_settings());
    // A text that was read but rejected is set aside and replaced; a path that could not be read
    // has no content to set aside, so the save has to give up and leave it.
    s->set("code", "ZZ99ZZ");
    s->save();
    EXPECT_TRUE(s->dirty_since) << "nothing was saved";
    EXPECT_EQ(describe(file()), before);
    for (const char* other : {"settings.tmp", "settings.before-native.json", "settings.bad.json"})
      EXPECT_EQ(describe(folder() / other), "nothing") << other;
  }
}
#else
// On Windows a folder and a file past the cap are the paths that are there but cannot be read.
TEST_F(SettingsFile, APathThatCannotBeReadRunsOnDefaultsAndIsNeverSavedOver) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"a file past the size cap", [](const fs::path& p) { write(p, "{}" + std::string(SETTINGS_FILE_CAP, ' ')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directories(folder());
    c.make(file());
    // Type and size stand in for describe, which exists only in the POSIX branch.
    const auto kind = fs::status(file()).type();
    // The size is asked for regular files only, since file_size on a folder is not portable.
    const auto size = fs::is_regular_file(file()) ? fs::file_size(file()) : 0;
    SettingsStore s = SettingsStore::load(file());
    EXPECT_EQ(s.root, default_settings());
    s.set("code", "ZZ99ZZ");
    s.save();
    EXPECT_TRUE(s.dirty_since) << "nothing was saved";
    EXPECT_EQ(fs::status(file()).type(), kind);
    if (fs::is_regular_file(file())) {
      EXPECT_EQ(fs::file_size(file()), size);
    }
    for (const char* other : {"settings.tmp", "settings.before-native.json", "settings.bad.json"})
      EXPECT_FALSE(fs::exists(folder() / other)) << other;
  }
}
#endif

// Without a path the save stops before the backup step, and the change stays marked.
TEST_F(SettingsFile, NoPathNeverSaves) {
  SettingsStore s = SettingsStore::load(std::nullopt);
  s.set("show", false);
  s.save();
  EXPECT_TRUE(s.dirty_since);
  EXPECT_FALSE(s.backup_done);
}

#ifndef _WIN32
TEST(SettingsPath, EnvironmentOrder) {
  plinq::testing::EnvGuard a("APPDATA"), x("XDG_CONFIG_HOME"), h("HOME");
  plinq::testing::set_env("APPDATA", "/ad");
  plinq::testing::set_env("XDG_CONFIG_HOME", "/xdg");
  plinq::testing::set_env("HOME", "/home/u");
  EXPECT_EQ(settings_path(), fs::path("/ad/quorbel plinq/settings.json"));
  plinq::testing::unset_env("APPDATA");
  EXPECT_EQ(settings_path(), fs::path("/xdg/quorbel plinq/settings.json"));
  // An empty variable counts as unset, so the search goes on to HOME.
  plinq::testing::set_env("XDG_CONFIG_HOME", "");
  EXPECT_EQ(settings_path(), fs::path("/home/u/.config/quorbel plinq/settings.json"));
  plinq::testing::unset_env("HOME");
  EXPECT_EQ(settings_path(), std::nullopt);
}
#else
// Only APPDATA counts, read as UTF-16: a user name in Cyrillic must survive into the path.
TEST(SettingsPath, AppDataAloneAndInFullUnicode) {
  plinq::testing::EnvGuard a("APPDATA"), h("HOME");
  // Set through the wide call, because the narrow one goes through a code page that may lack these
  // letters.
  _wputenv_s(L"APPDATA", L"C:\\Users\\\u0418\u0432\u0430\u043d\\AppData\\Roaming");
  EXPECT_EQ(settings_path(), fs::path(L"C:\\Users\\\u0418\u0432\u0430\u043d\\AppData\\Roaming\\quorbel plinq\\settings.json"));
  plinq::testing::unset_env("APPDATA");
  // HOME is given a value so that a fallback to it would show.
  plinq::testing::set_env("HOME", "C:\\home");
  EXPECT_EQ(settings_path(), std::nullopt) << "no fallback to another variable";
}

// The real writer in a folder whose name is not ASCII, replacing the file by a move.
TEST_F(SettingsFile, WideFolderNamesSaveAndLoad) {
  const fs::path wide = dir.path / L"\u0418\u0432\u0430\u043d" / "quorbel plinq" / "settings.json";
  SettingsStore s = SettingsStore::load(wide);
  s.set("code", "AAAAAA");
  s.save();
  // The first save creates the file; only this second one has an existing file to move over.
  s.set("code", "BBBBBB");
  s.save();
  EXPECT_FALSE(s.dirty_since);
  EXPECT_EQ(SettingsStore::load(wide).get_str("code"), "BBBBBB");
  EXPECT_FALSE(fs::exists(wide.parent_path() / "settings.tmp")) << "moved over the file";
}
#endif
