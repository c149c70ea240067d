// A mirror's manifest body through the reader behind check_mirror, and its text through the
// version readers. An accepted offer must name a valid, strictly newer version, this mirror's
// own installer address and a signature.
#include <string>

#include "fuzz_support.h"
#include "update/update.h"
#include "update/version.h"

using namespace plinq;

namespace {

constexpr std::string_view MIRROR = "https://dl.quorbel.app/app";

void versions(std::string_view text) {
  std::vector<uint64_t> numbers = version_numbers(text);
  fuzz::check(!numbers.empty() && numbers.size() <= 3, "version_numbers gives one to three numbers");
  valid_version(text);
  plus_decimal(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  versions(body);
  std::optional<UpdateInfo> offer = read_manifest(MIRROR, body);
  if (offer) {
    fuzz::check(valid_version(offer->version), "offered version is not three numbers");
    fuzz::check(version_numbers(APP_VERSION) < version_numbers(offer->version), "offered version is not newer");
    fuzz::check(offer->url == installer_url(MIRROR, offer->version), "offer names another address");
    fuzz::check(!offer->signature.empty(), "offer without a signature");
    versions(offer->version);
  }
  return 0;
}
