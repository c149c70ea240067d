/*
 * Checks signature verification against keys and signatures that the real minisign tool makes when
 * the suite starts. The fixture signs one installer body with one key in both formats, and the
 * tests pass these on intact, re-encoded or with one part changed. verify_installer takes key and
 * signature as Base64 of their complete texts, so an edit is made on the text and encoded
 * afterwards. The last tests cover the strict Base64 decoder and the key built into the program.
 */
#include <gtest/gtest.h>

#include "unit/update/minisign_tool.h"
#include "update/update.h"

using namespace plinq;
using namespace plinq::testing;

namespace {

// The explicit length is needed because of the NUL after "#!/bin/sh", where construction from a
// plain C string would stop. The 29 bytes are the 28 written ones and the literal's own
// terminator.
const std::string INSTALLER = std::string("#!/bin/sh\0\x01\xff installer body\n", 29);

class Minisign : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share these keys and signatures and
  // must change copies only.
  static void SetUpTestSuite() {
    tool = new MinisignTool;
    key = tool->make_key("signer");
    other = tool->make_key("other");
    prehashed = tool->sign(key, INSTALLER, false);
    legacy = tool->sign(key, INSTALLER, true);
  }
  static void TearDownTestSuite() { delete tool; }

  // The signature line decoded, changed by `edit`, encoded again.
  static std::string edit_signature_line(const std::string& text, void (*edit)(std::vector<unsigned char>&)) {
    std::vector<unsigned char> bytes = from_base64(line_of(text, 1));
    edit(bytes);
    return with_line(text, 1, to_base64(std::string(bytes.begin(), bytes.end())));
  }

  static inline MinisignTool* tool = nullptr;
  static inline MinisignTool::Key key, other;
  static inline std::string prehashed, legacy;
};

}  // namespace

TEST_F(Minisign, PrehashedAndLegacySignaturesOfTheToolVerify) {
  for (const std::string* text : {&prehashed, &legacy}) {
    auto sig = parse_minisign_signature(*text);
    ASSERT_TRUE(sig.ok()) << sig.error;
    // Comparing addresses tells which of the two texts this round is about: the first must be
    // parsed as prehashed, the second as legacy.
    EXPECT_EQ(sig.value->prehashed, text == &prehashed);
    auto r = verify_installer(INSTALLER, key.public_base64, to_base64(*text));
    EXPECT_TRUE(r.ok()) << r.error;
  }
}

TEST_F(Minisign, WindowsLineEndsAreAccepted) {
  auto crlf = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  // The line ends are changed in the texts before encoding, since the Base64 layer covers the
  // complete text, line ends included.
  auto r = verify_installer(INSTALLER, to_base64(crlf(key.public_text)), to_base64(crlf(prehashed)));
  EXPECT_TRUE(r.ok()) << r.error;
}

TEST_F(Minisign, EveryForgeryFailsForItsOwnReason) {
  std::string other_sig = tool->sign(other, INSTALLER, false);
  // Another key's signature carrying this key's id: only the Ed25519 check can catch it.
  std::vector<unsigned char> key_line = from_base64(line_of(key.public_text, 1));
  std::vector<unsigned char> other_line = from_base64(line_of(other_sig, 1));
  // Bytes 2 to 9 are the key id in both the key line and the signature line. With the id copied
  // over, the lookup by id succeeds and the signature itself has to fail.
  std::copy(key_line.begin() + 2, key_line.begin() + 10, other_line.begin() + 2);
  std::string borrowed_id = with_line(other_sig, 1, to_base64(std::string(other_line.begin(), other_line.end())));
  std::string tampered = INSTALLER;
  // Flips one bit of the space after the 0xFF byte, so the length stays the same and only the
  // content differs.
  tampered[12] ^= 1;

  // The reason is a part of the expected error text, which proves that a case was stopped by its
  // own check and not by an earlier one. Byte 5 lies in the key id and byte 1 in the algorithm.
  // The false global signature has the right 64 bytes, so it gets past a length check and fails in
  // verification.
  struct Case {
    const char* name;
    std::string data, key, signature, reason;
  } cases[] = {
      {"tampered file", tampered, key.public_base64, prehashed, "does not match the file"},
      {"tampered file, legacy", tampered, key.public_base64, legacy, "does not match the file"},
      {"wrong key", INSTALLER, other.public_base64, prehashed, "another key"},
      {"other signer with this key id", INSTALLER, key.public_base64, borrowed_id, "does not match the file"},
      {"wrong key id", INSTALLER, key.public_base64,
       edit_signature_line(prehashed, [](std::vector<unsigned char>& b) { b[5] ^= 0x40; }), "another key"},
      {"changed trusted comment", INSTALLER, key.public_base64,
       with_line(prehashed, 2, line_of(prehashed, 2) + " extra"), "global signature"},
      {"broken global signature", INSTALLER, key.public_base64,
       with_line(prehashed, 3, to_base64(std::string(64, 'x'))), "global signature"},
      {"unknown algorithm", INSTALLER, key.public_base64,
       edit_signature_line(prehashed, [](std::vector<unsigned char>& b) { b[1] = 'x'; }), "algorithm"},
  };
  for (const Case& c : cases) {
    auto r = verify_installer(c.data, c.key, to_base64(c.signature));
    // Has to stop here on success, because the next line reads the error text.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST_F(Minisign, MalformedTextsAreRefused) {
  std::string key_line = line_of(key.public_text, 1);
  // The faults here are in the form of the texts, so they are found before any cryptography
  // matters. Cutting the key line to 40 characters leaves valid Base64 of 30 bytes, where a key
  // has 42, and 63 bytes are one short of a signature.
  struct Case {
    const char* name;
    std::string key, signature;
  } cases[] = {
      {"key without comment line", key_line + "\n", prehashed},
      {"key comment without prefix", "minisign public key\n" + key_line + "\n", prehashed},
      {"key line not Base64", with_line(key.public_text, 1, "RWS*notbase64"), prehashed},
      {"key line too short", with_line(key.public_text, 1, key_line.substr(0, 40)), prehashed},
      {"key line with junk after the padding", with_line(key.public_text, 1, key_line + "AA"), prehashed},
      {"key with a third line", key.public_text + "more\n", prehashed},
      {"signature of three lines", key.public_text,
       line_of(prehashed, 0) + "\n" + line_of(prehashed, 1) + "\n" + line_of(prehashed, 2) + "\n"},
      {"trusted comment without prefix", key.public_text, with_line(prehashed, 2, "timestamp:1")},
      {"untrusted comment without prefix", key.public_text, with_line(prehashed, 0, "signature")},
      {"global signature too short", key.public_text, with_line(prehashed, 3, to_base64(std::string(63, 'x')))},
      {"signature line not Base64", key.public_text, with_line(prehashed, 1, "%%%%")},
  };
  for (const Case& c : cases) {
    // Unlike the forgery table, this one holds the key as text, so it is encoded here as well.
    // Only some error is required, not a particular wording.
    auto r = verify_installer(INSTALLER, to_base64(c.key), to_base64(c.signature));
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_FALSE(r.error.empty()) << c.name;
  }
}

TEST(Base64ToString, DecodesStrictlyAndWantsUtf8) {
  EXPECT_EQ(base64_to_string("aGVsbG8=").value, "hello");
  EXPECT_EQ(base64_to_string("").value, "");
  EXPECT_EQ(base64_to_string("0L/RgNC40LLQtdGC").value, "привет");
  // In order: missing padding, too much padding, a space inside, a trailing line feed, unused bits
  // that are not zero, and a character of the URL alphabet. "aGVsbG9=" would give "hello" in a
  // lenient decoder, but only "aGVsbG8=" is its proper encoding.
  for (const char* bad : {"aGVsbG8", "aGVsbG8==", "aGVs bG8=", "aGVsbG8=\n", "aGVsbG9=", "aGVs-G8="})
    EXPECT_FALSE(base64_to_string(bad).ok()) << bad;
  auto not_text = base64_to_string("/w==");  // 0xFF
  ASSERT_FALSE(not_text.ok());
  EXPECT_NE(not_text.error.find("UTF-8"), std::string::npos);
}

TEST(CompiledInKey, IsAWellFormedMinisignKey) {
  // A key that did not parse would fail every install for a reason nobody would see.
  auto text = base64_to_string(update_public_key());
  // The value is dereferenced on the next line, so a failed decode has to end the test here.
  ASSERT_TRUE(text.ok()) << text.error;
  EXPECT_TRUE(parse_minisign_key(*text.value).ok());
}
