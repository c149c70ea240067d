#include <sys/stat.h>

#include <gtest/gtest.h>

#include "unit/update/minisign_tool.h"
#include "update/update.h"

using namespace plinq;
using namespace plinq::testing;

TEST(DownloadProgress, FollowsContentLengthBetweenTheFloorAndOne) {
  EXPECT_FLOAT_EQ(*download_progress(65536, 1000000), 0.065536f);
  EXPECT_FLOAT_EQ(*download_progress(10000, 1000000), 0.02f);  // the floor, not 0.01
  EXPECT_FLOAT_EQ(*download_progress(1000000, 1000000), 1.0f);
  EXPECT_FLOAT_EQ(*download_progress(3000000, 1000000), 1.0f);  // more than announced
  EXPECT_FALSE(download_progress(65536, 0));                     // unknown length: left alone
}

TEST(DownloadProgress, ContentLengthIsAnUnsignedDecimalOrNothing) {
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
  auto second = write_installer(root.path, "2.1.0", "payload");
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_NE(first.value->parent_path(), second.value->parent_path());
  EXPECT_EQ(first.value->parent_path().parent_path(), root.path);
  EXPECT_EQ(first.value->filename(), "quorbel-plinq-2.1.0-setup" + std::string(INSTALLER_NAMES.extension));
  EXPECT_EQ(read_file(*first.value), "payload");

  struct stat folder {}, file{};
  ASSERT_EQ(lstat(first.value->parent_path().c_str(), &folder), 0);
  ASSERT_EQ(lstat(first.value->c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  EXPECT_EQ(file.st_mode & 07777, 0700u);
  EXPECT_TRUE(S_ISREG(file.st_mode));

  remove_installer(*first.value);
  remove_installer(*second.value);
  EXPECT_TRUE(root.entries().empty());
}

TEST(InstallerFile, AFailedWriteLeavesNothing) {
  TempFolder root;
  EXPECT_FALSE(write_installer(root.path / "missing", "2.1.0", "payload").ok());
  EXPECT_TRUE(root.entries().empty());
  if (geteuid() != 0) {
    chmod(root.path.c_str(), 0500);  // no new folder can be made
    EXPECT_FALSE(write_installer(root.path, "2.1.0", "payload").ok());
    chmod(root.path.c_str(), 0700);
    EXPECT_TRUE(root.entries().empty());
  }
}

TEST(Updater, TheIdleFormOffersNothingAndStartsNothing) {
  Updater updater = Updater::idle();
  EXPECT_EQ(updater.status().kind, 0);
  EXPECT_FALSE(updater.available_version());
  updater.install();
  EXPECT_EQ(updater.status().kind, 0);
}

TEST(Updater, CompiledInSetupUsesTheBuiltInKeyAndThisProgramsFolder) {
  UpdateSetup setup = UpdateSetup::compiled_in();
  EXPECT_EQ(setup.public_key, update_public_key());
  EXPECT_EQ(setup.program_folder, std::filesystem::canonical("/proc/self/exe").parent_path().string());
  EXPECT_EQ(setup.download_timeout, std::chrono::seconds(120));
  EXPECT_EQ(setup.manifest_timeout, std::chrono::seconds(6));
  EXPECT_EQ(setup.installer_cap, size_t{512} << 20);
}
