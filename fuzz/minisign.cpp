// A signature text and a message (split at the first NUL byte) through the signature reader and
// verifier with a fixed test key, both directly and in the manifest's Base64 form. Whatever the
// verifier accepts is checked again here from the raw bytes with libsodium alone: the trusted
// comment and the signature must be the key holder's.
#include <sodium.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/http.h"
#include "fuzz_support.h"
#include "update/update.h"

extern "C" const unsigned char plinq_fuzz_minisign_pub[];
extern "C" const unsigned char plinq_fuzz_minisign_pub_end[];

using namespace plinq;

namespace {

std::string_view key_text() {
  return {reinterpret_cast<const char*>(plinq_fuzz_minisign_pub),
          static_cast<size_t>(plinq_fuzz_minisign_pub_end - plinq_fuzz_minisign_pub)};
}

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

std::optional<std::vector<unsigned char>> unbase64(std::string_view text, size_t length) {
  std::vector<unsigned char> out(text.size() + 1);
  size_t n = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &n, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 || n != length)
    return std::nullopt;
  out.resize(n);
  return out;
}

// The verdict from first principles: four lines (line ends "\n" or "\r\n", blank lines at the end
// allowed), the key's id, Ed25519 over the message or its BLAKE2b-512, and the global signature
// over the signature and the trusted comment.
bool truly_signed(std::string_view text, std::string_view message, const MinisignKey& key) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  constexpr std::string_view TRUSTED = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment: ") || !lines[2].starts_with(TRUSTED)) return false;
  auto sig = unbase64(lines[1], 74);
  auto global = unbase64(lines[3], 64);
  if (!sig || !global || (*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D')) return false;
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2)) return false;
  const unsigned char* ed = sig->data() + 10;
  std::vector<unsigned char> signed_bytes(message.begin(), message.end());
  if ((*sig)[1] == 'D') {
    signed_bytes.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(signed_bytes.data(), signed_bytes.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
  }
  if (crypto_sign_verify_detached(ed, signed_bytes.data(), signed_bytes.size(), key.key.data()) != 0) return false;
  std::vector<unsigned char> comment(ed, ed + 64);
  std::string_view trusted = lines[2].substr(TRUSTED.size());
  comment.insert(comment.end(), trusted.begin(), trusted.end());
  return crypto_sign_verify_detached(global->data(), comment.data(), comment.size(), key.key.data()) == 0;
}

MinisignKey KEY;
std::string KEY_BASE64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (sodium_init() < 0) fuzz::fail("sodium_init");
  auto key = parse_minisign_key(key_text());
  if (!key.ok()) fuzz::fail("the test key does not read");
  KEY = *key.value;
  KEY_BASE64 = base64(key_text());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [text, message] = fuzz::split_at_nul(fuzz::as_text(data, size));

  bool accepted = false;
  auto sig = parse_minisign_signature(text);
  if (sig.ok()) accepted = minisign_verify(message, KEY, *sig.value).ok();
  bool accepted_base64 = verify_installer(message, KEY_BASE64, base64(text)).ok();

  fuzz::check(!accepted || truly_signed(text, message, KEY), "accepted a signature that is not the key holder's");
  fuzz::check(accepted_base64 == (accepted && sanitize_utf8(text) == text),
              "the Base64 form and the text form disagree");

  // The other readers of the same kind of text.
  base64_to_string(text);
  parse_minisign_key(text);
  return 0;
}
