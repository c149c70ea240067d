// Download, verification and installer start against scripted mirrors on 127.0.0.1, with keys
// and signatures made by minisign at test time.
#include <gtest/gtest.h>

#include "integration/update/mirror_stub.h"
#include "unit/update/minisign_tool.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// Gives the same bytes on every run: 7, 138, 13 and so on. As 131 is odd, each run of 256 bytes
// holds every byte value once, zero and line breaks included, so a text-mode slip would show.
std::string installer_bytes(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// The key, the installer and its signature are made once and shared by the suite, while mirrors,
// temp folder, launches and progress are new for each test. Tests must therefore change a copy of
// big, not big itself.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tool = new MinisignTool;
    key = tool->make_key("release");
    big = installer_bytes(1000000);
    big_signature = to_base64(tool->sign(key, big, false));
  }
  static void TearDownTestSuite() { delete tool; }

  // The launcher in this setup points at the fixture's launches member, so nothing using the setup
  // may outlive the test.
  UpdateSetup setup() {
    return {.mirrors = {primary.base(), second.base()},
            .public_key = key.public_base64,
            .temp_root = temp.path,
            .program_folder = "/opt/quorbel games/plinq",
            .launch = launches.launcher(),
            .manifest_timeout = 5s,
            .download_timeout = 10s};
  }
  // The signature is that of big whatever the version, so a mirror serving other bytes must fail
  // verification.
  UpdateInfo info_on(const MirrorStub& mirror, const std::string& version = "2.0.5") {
    return {version, installer_url(mirror.base(), version), big_signature};
  }
  // An updater that has found 2.0.5 on the primary mirror.
  Updater found_updater(UpdateSetup s) {
    // Later calls to set may drop this manifest, because the updater is returned only after it has
    // found the version.
    primary.set({.manifest = manifest_json(primary.base(), "2.0.5", big_signature), .installer = big});
    Updater u = Updater::create(std::move(s));
    // This has to be EXPECT: a fatal assertion returns without a value, which a function returning
    // an Updater cannot do.
    EXPECT_TRUE(wait_until([&] { return u.available_version().has_value(); }));
    return u;
  }

  static inline MinisignTool* tool = nullptr;
  static inline MinisignTool::Key key;
  static inline std::string big, big_signature;

  MirrorStub primary, second;
  TempFolder temp;
  Launches launches;
  SharedProgress progress{0.02f};
};

}  // namespace

TEST_F(Install, ProgressFollowsContentLengthPieceByPiece) {
  // The second piece waits for the gate, so progress stands still at 65536 / 1000000 = 0.065536
  // for as long as the test needs.
  primary.set({.installer = big, .pieces = {65536, 1000000 - 65536}});
  UpdateResult<std::string> got;
  // download_verified blocks until the end, so it runs on its own thread; got may be read only
  // after the join.
  std::thread download([&] { got = download_verified(info_on(primary).url, big_signature, progress, setup()); });
  EXPECT_TRUE(wait_until([&] { return progress.load() == 0.065536f; })) << progress.load();
  primary.gate.open();
  download.join();
  ASSERT_TRUE(got.ok()) << got.error;
  EXPECT_EQ(*got.value, big);
  EXPECT_EQ(progress.load(), 1.0f);
  // Content-Length counts the bytes as sent, so a compressed reply would not match the size of the
  // installer.
  EXPECT_EQ(primary.accept_encoding(), "identity");
}

TEST_F(Install, ProgressHasAFloorAndStaysThereWithoutContentLength) {
  primary.set({.installer = big, .pieces = {10000, 1000000 - 10000}});
  std::thread first([&] { EXPECT_TRUE(download_verified(info_on(primary).url, big_signature, progress, setup()).ok()); });
  // pieces_sent counts what the stub has written, not what the client has read, hence the pause
  // that follows.
  ASSERT_TRUE(wait_until([&] { return primary.pieces_sent() >= 1; }));
  std::this_thread::sleep_for(100ms);  // let the first piece arrive
  EXPECT_EQ(progress.load(), 0.02f);   // 0.01, raised to the floor
  primary.gate.open();
  first.join();
  EXPECT_EQ(progress.load(), 1.0f);

  // The first download left progress at 1, so it is put back by hand. The second mirror is used
  // because the primary's gate is already open and would no longer hold a piece back.
  progress = 0.02f;
  // Half the file arrives before the gate, yet without a total there is no fraction to work out,
  // so 0.5 must not appear.
  second.set({.installer = big, .send_length = false, .pieces = {500000, 500000}});
  std::thread chunked([&] { EXPECT_TRUE(download_verified(info_on(second).url, big_signature, progress, setup()).ok()); });
  ASSERT_TRUE(wait_until([&] { return second.pieces_sent() >= 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(progress.load(), 0.02f);
  second.gate.open();
  chunked.join();
  EXPECT_EQ(progress.load(), 0.02f);  // until the end
}

TEST_F(Install, AnInstallerPastTheCapFailsWhetherAnnouncedOrNot) {
  UpdateSetup small = setup();
  // The cap of 600000 lies below the 1000000 bytes served. With a length the excess is known from
  // the header; without one only the bytes received can reveal it.
  small.installer_cap = 600000;
  primary.set({.installer = big});
  auto announced = download_verified(info_on(primary).url, big_signature, progress, small);
  ASSERT_FALSE(announced.ok());
  // The wording is checked so that a failure for some other reason, such as a bad signature, does
  // not pass for the cap.
  EXPECT_NE(announced.error.find("larger"), std::string::npos);
  primary.set({.installer = big, .send_length = false});
  auto streamed = download_verified(info_on(primary).url, big_signature, progress, small);
  ASSERT_FALSE(streamed.ok());
  EXPECT_NE(streamed.error.find("larger"), std::string::npos);
}

TEST_F(Install, TheOtherMirrorIsTriedExactlyOnceAndABadFileNeverReachesTheDisk) {
  std::string tampered = big;
  // Flipping one bit keeps the length the same, which leaves the signature as the only thing that
  // can tell the file is wrong.
  tampered[500000] ^= 0x20;
  primary.set({.installer = tampered});
  second.set({.installer = tampered});
  auto r = install_update(info_on(primary), progress, setup());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error.find("signature"), std::string::npos) << r.error;
  std::string name = "quorbel-plinq_2.0.5_x64-setup" + std::string(INSTALLER_NAMES.extension);
  // Comparing the whole list checks the name and the count together: one request on each mirror,
  // with no second round.
  EXPECT_EQ(primary.requested(), std::vector<std::string>{name});
  EXPECT_EQ(second.requested(), std::vector<std::string>{name});
  EXPECT_TRUE(launches.seen().empty());
  EXPECT_TRUE(temp.entries().empty());
}

TEST_F(Install, AFailingPrimaryFallsBackToTheSecondAndStartsTheVerifiedFile) {
  primary.set({.installer_status = 500});
  second.set({.installer = big});
  auto r = install_update(info_on(primary), progress, setup());
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(launches.seen().size(), 1u);
  Launches::Call call = launches.seen()[0];
  std::filesystem::path path(call.path);
  EXPECT_EQ(path.filename(), "quorbel-plinq-2.0.5-setup" + std::string(INSTALLER_NAMES.extension));
  // The installer lies one folder below the temp root, so its grandparent is the root.
  EXPECT_EQ(path.parent_path().parent_path(), temp.path);
  // The folder holds a space and still has to arrive as one argument, without added quotes.
  EXPECT_EQ(call.args, (std::vector<std::string>{"/P", "/R", "/D=/opt/quorbel games/plinq"}));
  EXPECT_EQ(call.bytes, big);
  EXPECT_EQ(second.requested().size(), 1u);
}

TEST_F(Install, ALauncherThatFailsFailsTheInstallAndCleansUp) {
  // The stub records the call before it reports failure, so one launch is seen although the
  // install fails.
  launches.succeed = false;
  primary.set({.installer = big});
  EXPECT_FALSE(install_update(info_on(primary), progress, setup()).ok());
  EXPECT_EQ(launches.seen().size(), 1u);
  EXPECT_TRUE(temp.entries().empty());
}

TEST_F(Install, ATimedOutDownloadRestartsOnTheOtherMirrorFromTheFloor) {
  UpdateSetup s = setup();
  // The limit must leave time for the first half to show as 0.5, yet end well before the 20 s
  // after which the stub's gate gives up by itself.
  s.download_timeout = 1500ms;
  Updater updater = found_updater(s);
  primary.set({.installer = big, .pieces = {500000, 500000}});  // never let go: times out
  second.set({.installer = big, .hold_reply = true});
  updater.install();
  EXPECT_TRUE(wait_until([&] { return updater.status().value == 0.5f; }));
  // The second mirror is asked only once the primary has been given up. Its reply is held before
  // the first byte, so the status can be read at the floor without a race.
  EXPECT_TRUE(wait_until([&] { return !second.requested().empty(); }));
  EXPECT_EQ(updater.status().kind, INSTALL_DOWNLOADING);
  EXPECT_EQ(updater.status().value, 0.02f);
  second.gate.open();
  ASSERT_TRUE(wait_until([&] { return updater.status().kind != INSTALL_DOWNLOADING; }));
  EXPECT_EQ(updater.status().kind, INSTALL_STARTED);
  EXPECT_EQ(second.requested(), primary.requested());
}

TEST_F(Install, InstallIsIgnoredWhileBusyOrStartedAndOfferedAgainAfterAFailure) {
  Updater updater = found_updater(setup());
  primary.set({.installer_status = 500});
  second.set({.installer = big, .hold_reply = true});
  updater.install();
  EXPECT_EQ(updater.status().kind, INSTALL_DOWNLOADING);
  EXPECT_EQ(updater.status().value, 0.02f);
  // Once this request is seen, the primary has already failed and the download is parked at the
  // second mirror's gate, so the next click surely falls into the busy time.
  ASSERT_TRUE(wait_until([&] { return second.requested().size() == 1; }));
  updater.install();  // a second click while downloading
  // Shutting is for good: this mirror cannot serve a held reply again, which is why the retry
  // below relies on the primary.
  second.gate.shut();  // the held reply now fails
  ASSERT_TRUE(wait_until([&] { return updater.status().kind != INSTALL_DOWNLOADING; }));
  EXPECT_EQ(updater.status().kind, INSTALL_FAILED);
  EXPECT_EQ(updater.status().value, 0.0f);
  // A click that was not ignored would show up here as an extra request.
  EXPECT_EQ(primary.requested().size(), 1u);
  EXPECT_EQ(second.requested().size(), 1u);

  primary.set({.installer = big});
  updater.install();
  ASSERT_TRUE(wait_until([&] { return updater.status().kind == INSTALL_STARTED; }));
  EXPECT_EQ(primary.requested().size(), 2u);
  updater.install();  // after the start: nothing
  // The pause gives a wrongly accepted click time to reach the mirror before the counts are
  // compared.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(updater.status().kind, INSTALL_STARTED);
  EXPECT_EQ(primary.requested().size(), 2u);
  EXPECT_EQ(launches.seen().size(), 1u);
}

TEST_F(Install, AFixtureInstallerReallyRunsWithItsArguments) {
  std::filesystem::path mark = temp.path / "mark";
  // The script writes its own path and each argument on a line of its own, then renames the file.
  // The mark thus appears only when complete, and the wait below cannot read half of it.
  std::string script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + mark.string() + ".part' && mv '" +
                       mark.string() + ".part' '" + mark.string() + "'\n";
  UpdateSetup s = setup();
  s.temp_root = temp.path / "tmp";
  std::filesystem::create_directory(s.temp_root);
  s.launch = spawn_installer;
  primary.set({.installer = script});
  // The script needs a signature of its own, since the shared one covers only big.
  UpdateInfo info{"2.0.5", installer_url(primary.base(), "2.0.5"), to_base64(tool->sign(key, script, true))};
  ASSERT_TRUE(install_update(info, progress, s).ok());
  // A successful install means only that the script was started; it runs as a separate process, so
  // its output has to be waited for.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(mark); }));
  std::vector<std::string> lines;
  std::ifstream in(mark);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // One path and three arguments make four lines; an argument split at its space would make five.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(std::filesystem::path(lines[0]).parent_path().parent_path(), s.temp_root);
  EXPECT_EQ(std::filesystem::path(lines[0]).filename(), "quorbel-plinq-2.0.5-setup" + std::string(INSTALLER_NAMES.extension));
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"/P", "/R", "/D=/opt/quorbel games/plinq"}));
}
