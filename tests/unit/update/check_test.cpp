/*
 * Feeds hand-built manifests to read_manifest and checks which ones yield an update and which are
 * refused, then tests the number splitting behind version comparison. The helpers produce a
 * manifest that is valid for the running platform, and a refusal case changes one aspect of it,
 * such as version, address, signature or shape. The expected versions depend on APP_VERSION, which
 * the first test pins.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "update/update.h"
#include "update/version.h"

using namespace plinq;

namespace {

const std::string BASE = "https://mirror-one.example/app";

// The signature is a Json value and not a string so that a test can put a number or null in its
// place.
std::string manifest(const std::string& version, const std::string& url, const Json& signature = "c2ln") {
  Json doc = {{"version", version},
              {"platforms", {{std::string(INSTALLER_NAMES.platform_key), {{"url", url}, {"signature", signature}}}}}};
  return doc.dump();
}

std::string manifest_for(const std::string& version) { return manifest(version, installer_url(BASE, version)); }

}  // namespace

TEST(Manifest, OnlyAStrictlyNewerThreePartVersionIsOffered) {
  // The lists below are sorted around this version. When it is raised, this stops the test first,
  // and the lists have to be moved along with it.
  ASSERT_EQ(APP_VERSION, "2.0.3");
  // Parts compare as numbers, so 2.0.10 is newer than 2.0.3. A plus sign before a part is allowed,
  // and 4294967295 is the largest 32-bit value.
  for (const char* v : {"2.0.4", "2.1.0", "3.0.0", "2.0.10", "+2.1.0", "2.0.+4", "4294967295.0.0"}) {
    auto info = read_manifest(BASE, manifest_for(v));
    ASSERT_TRUE(info) << v;
    EXPECT_EQ(info->version, v);  // kept exactly as received, also in the address
    EXPECT_EQ(info->url, installer_url(BASE, v));
    EXPECT_EQ(info->signature, "c2ln");
  }
  // Well-formed but not newer: 02.00.003 has the same numbers as 2.0.3.
  for (const char* v : {"2.0.3", "+2.0.3", "02.00.003", "2.0.2", "1.99.99", "0.0.0"})
    EXPECT_FALSE(read_manifest(BASE, manifest_for(v))) << "not newer: " << v;
  // These are refused for their form, although several would be newer. 4294967296 is one past the
  // 32-bit range, and the last entry starts with a digit that is not ASCII.
  for (const char* v : {"v2.1.0", "2.1", "2.1.0.1", "2.1.0-beta", "2.1.x", "-2.1.0", "2.1.", "4294967296.0.0", "+.1.0",
                        "2..1", "", " 2.1.0", "2.1.0 ", "+-2.1.0", "٣.0.0"})
    EXPECT_FALSE(read_manifest(BASE, manifest_for(v))) << "refused: " << v;
}

TEST(Manifest, TheAddressMustBeExactlyThisMirrorsInstaller) {
  EXPECT_EQ(installer_url(BASE, "2.1.0"), BASE + "/quorbel-plinq_2.1.0_x64-setup" + std::string(INSTALLER_NAMES.extension));
  const std::string good = installer_url(BASE, "2.1.0");
  const std::string windows = BASE + "/quorbel-plinq_2.1.0_x64-setup.exe";
  const std::string linux_run = BASE + "/quorbel-plinq_2.1.0_x64-setup.run";
  // The comparison is exact, so even an upper-case scheme or a trailing space is refused. The last
  // entry is the installer name of the platform this build is not for.
  for (const std::string& url : {installer_url("https://mirror-two.example/app", "2.1.0"),
                                 BASE + "/quorbel-plinq_2.1.1_x64-setup" + std::string(INSTALLER_NAMES.extension),
                                 BASE + "/other-name_2.1.0_x64-setup" + std::string(INSTALLER_NAMES.extension),
                                 good + " ", good + "?x=1", "HTTPS" + good.substr(5), std::string(),
                                 INSTALLER_NAMES.extension == ".run" ? windows : linux_run})
    EXPECT_FALSE(read_manifest(BASE, manifest("2.1.0", url))) << url;
  // The counterpart to the loop: same version and signature with the right address passes, so the
  // refusals above come from the address.
  EXPECT_TRUE(read_manifest(BASE, manifest("2.1.0", good)));
}

TEST(Manifest, ShapeAndSignatureAreChecked) {
  const std::string url = installer_url(BASE, "2.1.0");
  // A complete entry, but under a platform key that this build does not look up.
  std::string other_platform = Json{{"version", "2.1.0"},
                                    {"platforms", {{"plan9-mips", {{"url", url}, {"signature", "c2ln"}}}}}}
                                   .dump();
  for (const std::string& body : {manifest("2.1.0", url, ""), manifest("2.1.0", url, 7), manifest("2.1.0", url, nullptr),
                                  other_platform, std::string(R"({"version":"2.1.0"})"),
                                  std::string(R"({"version":"2.1.0","platforms":[]})"), std::string(R"(["2.1.0"])"),
                                  std::string(R"({"version":210})"), std::string("not json"), manifest("2.1.0", url) + "x"})
    EXPECT_FALSE(read_manifest(BASE, body)) << body;
}

TEST(VersionNumbers, CompareAsNumbersWithTheLenientSplit) {
  struct Case {
    const char* text;
    std::vector<uint64_t> numbers;
  } cases[] = {
      {"2.0.3", {2, 0, 3}},     {"v2.1.0", {2, 1, 0}},        {"vv3", {3}},
      {"2.1", {2, 1}},          {"2.1.0-beta", {2, 1, 0}},    {"1.2.3.4", {1, 2, 0}},
      {"2-3-4", {2, 3, 4}},     {"+2.+1.+0", {2, 1, 0}},      {"x.1", {0, 1}},
      {"", {0}},                {"18446744073709551616.1", {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(version_numbers(c.text), c.numbers) << c.text;
  EXPECT_LT(version_numbers("2.0.3"), version_numbers("2.0.10"));
  EXPECT_LT(version_numbers("2.0"), version_numbers("2.0.0"));  // a list's beginning is smaller
}
