/*
 * Tests the steps of installing an update apart from signatures: download progress, writing and
 * removing the installer file, building its command line, starting it, and the updater's idle and
 * compiled-in setups. The file tests work on real folders below a temporary root and check that
 * nothing is left there. Permission checks run outside Windows only, and process starts on Windows
 * only.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "unit/update/minisign_tool.h"
#include "update/update.h"

using namespace plinq;
using namespace plinq::testing;

// The arguments are bytes received and bytes announced. A share below 0.02 is raised to it and one
// above 1 is cut, while a total of 0 gives no value, so no division by zero can occur.
TEST(DownloadProgress, FollowsContentLengthBetweenTheFloorAndOne) {
  EXPECT_FLOAT_EQ(*download_progress(65536, 1000000), 0.065536f);
  EXPECT_FLOAT_EQ(*download_progress(10000, 1000000), 0.02f);  // the floor, not 0.01
  EXPECT_FLOAT_EQ(*download_progress(1000000, 1000000), 1.0f);
  EXPECT_FLOAT_EQ(*download_progress(3000000, 1000000), 1.0f);  // more than announced
  EXPECT_FALSE(download_progress(65536, 0));                     // unknown length: left alone
}

TEST(DownloadProgress, ContentLengthIsAnUnsignedDecimalOrNothing) {
  // Zero stands both for a real "0" and for text that cannot be read, which download_progress then
  // treats as an unknown length. The last two entries are the largest 64-bit value and one more,
  // which must not wrap.
  struct Case {
    const char* text;
    uint64_t value;
  } cases[] = {{"1000000", 1000000}, {"+42", 42}, {"0", 0}, {"", 0}, {"+", 0}, {"-1", 0}, {"12 ", 0}, {"0x10", 0},
               {"18446744073709551615", 18446744073709551615u}, {"18446744073709551616", 0}};
  for (const Case& c : cases) EXPECT_EQ(plus_decimal(c.text), c.value) << c.text;
}

TEST(InstallerFile, IsWrittenIntoAFreshPrivateFolder) {
  TempFolder root;
  auto first = write_installer(root.path, "2.1.0", "payload");
  // The same arguments a second time must neither fail nor reuse the first folder.
  auto second = write_installer(root.path, "2.1.0", "payload");
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_NE(first.value->parent_path(), second.value->parent_path());
  EXPECT_EQ(first.value->parent_path().parent_path(), root.path);
  EXPECT_EQ(first.value->filename(), "quorbel-plinq-2.1.0-setup" + std::string(INSTALLER_NAMES.extension));
  EXPECT_EQ(read_file(*first.value), "payload");
#ifndef _WIN32
  // lstat does not follow links, so a symbolic link in place of the file would fail the S_ISREG
  // check. The mask 07777 includes the set-id and sticky bits, so the mode has to be exactly
  // owner-only.
  struct stat folder {}, file{};
  ASSERT_EQ(lstat(first.value->parent_path().c_str(), &folder), 0);
  ASSERT_EQ(lstat(first.value->c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0700u);
  EXPECT_TRUE(S_ISREG(file.st_mode));
#endif

  // The call gets the path of the file, but its private folder has to go too, or the root would
  // not be empty.
  remove_installer(*first.value);
  remove_installer(*second.value);
  EXPECT_TRUE(root.entries().empty());
}

TEST(InstallerFile, AFailedWriteLeavesNothing) {
  TempFolder root;
  EXPECT_FALSE(write_installer(root.path / "missing", "2.1.0", "payload").ok());
  EXPECT_TRUE(root.entries().empty());
#ifndef _WIN32
  // Root ignores permission bits, so the refusal cannot be provoked when the tests run as root.
  if (geteuid() != 0) {
    chmod(root.path.c_str(), 0500);  // no new folder can be made
    EXPECT_FALSE(write_installer(root.path, "2.1.0", "payload").ok());
    // Write permission comes back before the temporary folder is cleaned up. The check above is an
    // EXPECT, which does not return early and skip this line.
    chmod(root.path.c_str(), 0700);
    EXPECT_TRUE(root.entries().empty());
  }
#endif
}

// Each argument comes back whole when the Windows run time splits the line, except the folder,
// which the installer takes raw from "/D=" to the end of the line.
TEST(InstallerStart, TheWindowsCommandLineQuotesWhatNeedsIt) {
  // Backslashes are doubled only in front of a quote: two of them and a quote become five and a
  // quote, while an unquoted "tail\" stays as it is. "/D=" is left raw only as the last argument;
  // earlier in the list it is quoted like the others.
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"/P", "/R", "/D=C:\\Program Files\\quorbel plinq"},
       "\"C:\\T m\\setup.exe\" /P /R /D=C:\\Program Files\\quorbel plinq"},
      {{"a b", "", "q\"uote", "tail\\", "back\\\\\"q"},
       "\"C:\\T m\\setup.exe\" \"a b\" \"\" \"q\\\"uote\" tail\\ \"back\\\\\\\\\\\"q\""},
      {{"/D=x y", "last"}, "\"C:\\T m\\setup.exe\" \"/D=x y\" last"},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_command_line("C:\\T m\\setup.exe", c.args), c.line) << c.line;
  // A program path without spaces gets no quotes. The argument's final backslash is doubled, since
  // a single one would escape the closing quote.
  EXPECT_EQ(windows_command_line("C:\\setup.exe", {"with space\\"}), "C:\\setup.exe \"with space\\\\\"");
}

#ifdef _WIN32
TEST(InstallerStart, AProgramStartsWithoutBeingWaitedForAndAMissingOneFails) {
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // A small program that ships with Windows and ends by itself, so a real start can be tested
  // without running an installer.
  const std::string hostname = narrow(std::wstring(system) + L"\\hostname.exe");
  EXPECT_TRUE(spawn_installer(hostname, {"/P", "/R", "/D=C:\\Program Files\\quorbel plinq"}));
  EXPECT_FALSE(spawn_installer(narrow(std::wstring(system) + L"\\no-such-installer.exe"), {"/P"}));
}
#endif

TEST(Updater, TheIdleFormOffersNothingAndStartsNothing) {
  Updater updater = Updater::idle();
  EXPECT_EQ(updater.status().kind, 0);
  EXPECT_FALSE(updater.available_version());
  // Must have no effect: the status is the same before and after.
  updater.install();
  EXPECT_EQ(updater.status().kind, 0);
}

TEST(Updater, CompiledInSetupUsesTheBuiltInKeyAndThisProgramsFolder) {
  UpdateSetup setup = UpdateSetup::compiled_in();
  EXPECT_EQ(setup.public_key, update_public_key());
#ifdef _WIN32
  wchar_t exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  EXPECT_EQ(setup.program_folder, narrow(std::filesystem::path(exe).parent_path().native()));
  EXPECT_EQ(setup.temp_root, temp_files_folder());
  EXPECT_TRUE(std::filesystem::is_directory(setup.temp_root));
#else
  // The link is resolved to the real executable, so the folder is right even when the program was
  // started through a symbolic link.
  EXPECT_EQ(setup.program_folder, std::filesystem::canonical("/proc/self/exe").parent_path().string());
#endif
  EXPECT_EQ(setup.download_timeout, std::chrono::seconds(120));
  EXPECT_EQ(setup.manifest_timeout, std::chrono::seconds(6));
  // 512 shifted left by 20 is 536870912 bytes, or 512 MiB.
  EXPECT_EQ(setup.installer_cap, size_t{512} << 20);
}
