// minisign public keys and signatures, checked with libsodium. Everything is verified in memory;
// any parse or decode error is a failure with its own message.
#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/fatal.h"
#include "data/http.h"
#include "update/update.h"

namespace plinq {
namespace {

// Decides whether a block of bytes carries a valid signature from a given public key. The path
// through it is verify_installer: it decodes the Base64 key and signature texts, splits each into
// lines, turns the binary lines into fixed-size structs and hands both to minisign_verify. Each
// step returns an UpdateResult, and the first failure ends the run with its message. Line counts,
// prefixes and decoded lengths are checked before anything is copied out by fixed offset.
constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// The function-local static runs sodium_init once, even when several threads arrive together. A
// repeated initialisation reports 1, so only a negative status is fatal.
void sodium_ready() {
  static const int status = sodium_init();
  if (status < 0) fatal("sodium_init");
}

std::optional<std::vector<unsigned char>> base64_bytes(std::string_view text) {
  // Room for every full group of four characters plus one partial group: 56 characters give 56 / 4
  // * 3 + 3 = 45 bytes, enough for the 42 of a public key.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  // No characters are ignored and no end pointer is taken, so anything after the padding fails.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // Cuts off the spare room, so callers can compare size() with the exact length they expect.
  // Empty text yields an empty vector, not a failure.
  out.resize(length);
  return out;
}

// Lines without their "\n" or "\r\n"; empty lines at the end (the file's last line end) dropped.
std::vector<std::string_view> text_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\nb\n" gives "a" and "b";
  // an empty line in the middle stays and counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Must come before the next step: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// N comes from the destination array, so `from` must have at least N readable bytes; callers check
// the decoded length first.
template <size_t N>
void copy_out(std::array<unsigned char, N>& to, const unsigned char* from) {
  std::memcpy(to.data(), from, N);
}

}  // namespace

UpdateResult<std::string> base64_to_string(std::string_view text) {
  auto bytes = base64_bytes(text);
  if (!bytes) return UpdateResult<std::string>::failure("invalid Base64");
  std::string out(bytes->begin(), bytes->end());
  if (sanitize_utf8(out) != out) return UpdateResult<std::string>::failure("decoded text is not valid UTF-8");
  return {std::move(out), {}};
}

UpdateResult<MinisignKey> parse_minisign_key(std::string_view text) {
  using R = UpdateResult<MinisignKey>;
  std::vector<std::string_view> lines = text_lines(text);
  if (lines.size() != 2) return R::failure("public key: two lines expected");
  if (!lines[0].starts_with(UNTRUSTED_PREFIX)) return R::failure("public key: no untrusted comment");
  auto bytes = base64_bytes(lines[1]);
  if (!bytes) return R::failure("public key: invalid Base64");
  // Layout: algorithm in bytes 0-1, key id in 2-9, key in 10-41. The exact length makes the
  // indexing and both copies below stay in range.
  if (bytes->size() != 2 + 8 + 32) return R::failure("public key: wrong length");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return R::failure("public key: unsupported algorithm");
  MinisignKey key;
  copy_out(key.key_id, bytes->data() + 2);
  copy_out(key.key, bytes->data() + 10);
  return {key, {}};
}

UpdateResult<MinisignSignature> parse_minisign_signature(std::string_view text) {
  using R = UpdateResult<MinisignSignature>;
  std::vector<std::string_view> lines = text_lines(text);
  if (lines.size() != 4) return R::failure("signature: four lines expected");
  if (!lines[0].starts_with(UNTRUSTED_PREFIX)) return R::failure("signature: no untrusted comment");
  if (!lines[2].starts_with(TRUSTED_PREFIX)) return R::failure("signature: no trusted comment");
  auto bytes = base64_bytes(lines[1]);
  if (!bytes) return R::failure("signature: invalid Base64");
  // Same layout as the key, but with a 64-byte signature from byte 10, 74 bytes in all.
  if (bytes->size() != 2 + 8 + 64) return R::failure("signature: wrong length");
  auto global = base64_bytes(lines[3]);
  if (!global) return R::failure("global signature: invalid Base64");
  if (global->size() != 64) return R::failure("global signature: wrong length");

  MinisignSignature sig;
  // Case matters in the second letter: "Ed" signs the data itself, "ED" its hash.
  unsigned char a = (*bytes)[0], b = (*bytes)[1];
  if (a == 'E' && b == 'd') {
    sig.prehashed = false;
  } else if (a == 'E' && b == 'D') {
    sig.prehashed = true;
  } else {
    return R::failure("signature: unsupported algorithm");
  }
  copy_out(sig.key_id, bytes->data() + 2);
  copy_out(sig.signature, bytes->data() + 10);
  // Kept without the prefix, because the global signature covers only the text after it.
  sig.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  copy_out(sig.global_signature, global->data());
  return {std::move(sig), {}};
}

UpdateResult<Done> minisign_verify(std::string_view data, const MinisignKey& key, const MinisignSignature& sig) {
  using R = UpdateResult<Done>;
  sodium_ready();
  if (key.key_id != sig.key_id) return R::failure("signature was made with another key");

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int checked;
  if (sig.prehashed) {
    std::array<unsigned char, 64> digest{};
    // The null key of length 0 selects the unkeyed hash. The digest size is a parameter of
    // BLAKE2b, so another size would give a different hash, not a shortened one.
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    checked = crypto_sign_verify_detached(sig.signature.data(), bytes, data.size(), key.key.data());
  }
  if (checked != 0) return R::failure("signature does not match the file");

  // The trusted comment is covered by the global signature, together with the file signature.
  std::vector<unsigned char> signed_comment(sig.signature.begin(), sig.signature.end());
  // The order is fixed: the 64 signature bytes, then the comment, with no separator. A 10-byte
  // comment makes 74 bytes to check.
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0)
    return R::failure("global signature does not match");
  return {Done{}, {}};
}

// The parsers already begin their messages with "public key: " or a signature prefix, so only the
// Base64 steps add one here. The key is handled first, so its error wins when both are bad.
UpdateResult<Done> verify_installer(std::string_view data, std::string_view key_base64,
                                    std::string_view signature_base64) {
  using R = UpdateResult<Done>;
  auto key_text = base64_to_string(key_base64);
  if (!key_text.ok()) return R::failure("public key: " + key_text.error);
  auto key = parse_minisign_key(*key_text.value);
  if (!key.ok()) return R::failure(key.error);
  auto sig_text = base64_to_string(signature_base64);
  if (!sig_text.ok()) return R::failure("signature: " + sig_text.error);
  auto sig = parse_minisign_signature(*sig_text.value);
  if (!sig.ok()) return R::failure(sig.error);
  return minisign_verify(data, *key.value, *sig.value);
}

}  // namespace plinq
