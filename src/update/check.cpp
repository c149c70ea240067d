// The update check: which mirror answer is acceptable, and the race between the two mirrors.
#include <limits>

#include "base/json.h"
#include "data/http.h"
#include "update/detached.h"
#include "update/update.h"
#include "update/version.h"

namespace plinq {
namespace {

// A missing key, or a value that is not an object, reads as null.
const Json& member(const Json& object, std::string_view key) {
  if (!object.is_object()) return json_null();
  auto it = object.find(key);
  return it == object.end() ? json_null() : *it;
}

// Takes one optional leading plus and then at least one digit, up to 4294967295: "+7" and "007"
// pass, while "", "+" and "4294967296" fail.
bool unsigned_32(std::string_view part) {
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return false;
  uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so value fits 32 bits before the next multiplication and the 64-bit
    // sum cannot wrap, however long the text is.
    if (value > std::numeric_limits<uint32_t>::max()) return false;
  }
  return true;
}

}  // namespace

// Empty text, a stray character and overflow all give 0, so a caller cannot tell them from a real
// zero; the download reads a Content-Length of 0 as an unknown length.
uint64_t plus_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the product never wraps: with value 1844674407370955161 a next
    // digit 5 still fits (the 64-bit maximum), while 6 gives 0.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

// read_manifest demands exactly this address, and install_update builds it again for the other
// mirror, so a change here must match what both mirrors serve.
std::string installer_url(std::string_view base, std::string_view version) {
  std::string url(base);
  url += "/quorbel-plinq_";
  url += version;
  url += "_x64-setup";
  url += INSTALLER_NAMES.extension;
  return url;
}

std::string installer_file_name(std::string_view version) {
  std::string name = "quorbel-plinq-";
  name += version;
  name += "-setup";
  name += INSTALLER_NAMES.extension;
  return name;
}

bool valid_version(std::string_view version) {
  int parts = 0;
  while (true) {
    size_t dot = version.find('.');
    if (!unsigned_32(version.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts == 3;
}

// Made for comparing vectors element by element, so 1.10.0 comes after 1.9.9. A piece that is not
// a plain number counts as 0: "v1.2.3-rc" gives {1, 2, 0}.
std::vector<uint64_t> version_numbers(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::vector<uint64_t> numbers;
  // Split at "." or "-" into at most three pieces; the third keeps the rest.
  while (numbers.size() < 2) {
    size_t cut = text.find_first_of(".-");
    if (cut == std::string_view::npos) break;
    numbers.push_back(plus_decimal(text.substr(0, cut)));
    text.remove_prefix(cut + 1);
  }
  numbers.push_back(plus_decimal(text));
  return numbers;
}

// Empty for a malformed manifest and for one with nothing newer alike; the caller cannot tell
// which.
std::optional<UpdateInfo> read_manifest(std::string_view base, std::string_view body) {
  std::optional<Json> doc = parse_json(body);
  if (!doc) return std::nullopt;
  const Json& version = member(*doc, "version");
  if (!version.is_string()) return std::nullopt;
  const std::string& v = version.get_ref<const std::string&>();
  // The form is checked before the order, and an equal version is refused too.
  if (!valid_version(v) || !(version_numbers(APP_VERSION) < version_numbers(v))) return std::nullopt;

  // Missing levels read as null, so the lookups chain without checks and fail at the is_string
  // tests below. The references point into doc.
  const Json& entry = member(member(*doc, "platforms"), INSTALLER_NAMES.platform_key);
  const Json& signature = member(entry, "signature");
  const Json& url = member(entry, "url");
  std::string expected = installer_url(base, v);
  if (!signature.is_string() || signature.get_ref<const std::string&>().empty()) return std::nullopt;
  if (!url.is_string() || url.get_ref<const std::string&>() != expected) return std::nullopt;
  return UpdateInfo{v, std::move(expected), signature.get<std::string>()};
}

std::optional<UpdateInfo> check_mirror(const std::string& base, std::chrono::milliseconds timeout) {
  HttpClient client;
  auto reply = client.fetch({.url = base + "/latest.json", .timeout = timeout}, HTTP_BODY_CAP);
  if (!reply.ok()) return std::nullopt;
  return read_manifest(base, reply.value->body);
}

void fetch_latest_thread(Sender<std::optional<UpdateInfo>> sender, std::string base, std::chrono::milliseconds timeout) {
  std::optional<UpdateInfo> found;
  try {
    found = check_mirror(base, timeout);
  } catch (...) {
    found.reset();
  }
  // Sent after a failure as well, as an empty answer.
  sender.send(std::move(found));  // dropped when the race is already over
}

std::optional<UpdateInfo> race_mirrors(const std::array<std::string, 2>& mirrors, std::chrono::milliseconds timeout) {
  auto [sender, receiver] = make_channel<std::optional<UpdateInfo>>();
  for (const std::string& base : mirrors) start_detached(fetch_latest_thread, sender, base, timeout);
  // The threads hold their own copies; while this one lived, recv would keep waiting after both
  // had finished.
  sender.reset();
  // A mirror with nothing newer does not end the race; only both finishing without an answer does.
  while (std::optional<std::optional<UpdateInfo>> answer = receiver.recv()) {
    // The first acceptable answer wins, even if the slower mirror would offer a higher version.
    if (*answer) return std::move(*answer);
  }
  return std::nullopt;
}

void update_check_thread(std::shared_ptr<SharedUpdateInfo> info, std::array<std::string, 2> mirrors,
                         std::chrono::milliseconds timeout) {
  try {
    std::optional<UpdateInfo> found = race_mirrors(mirrors, timeout);
    if (!found) return;
    // Locked only once the race is over, so readers of info never wait for the network.
    std::lock_guard lock(info->mutex);
    info->info = std::move(found);
  } catch (...) {
    // A failed check offers nothing; it is reported nowhere.
  }
}

}  // namespace plinq
