/*
 * Builds the set of service addresses the program uses and checks each one before anything can
 * read it. Environment text or a compiled-in default goes through one shared routine that
 * normalises slashes, splits the mirror list and tests every URL, so explicit values and
 * environment values obey the same rules. The first caller triggers this, and later callers share
 * the result.
 */
#include "data/service_config.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/fatal.h"
#include "data/http.h"

namespace plinq {
namespace {

std::string env_or(const char* name, const char* fallback) {
  // A variable set to empty text counts as unset and gives the fallback.
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' ? v : fallback;
}

std::string without_trailing_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::optional<ServiceConfig> ServiceConfig::make(std::string default_base, std::string second_base,
                                                 std::string asset_base, std::string mirrors, std::string* error) {
  ServiceConfig c;
  c.default_base = without_trailing_slash(std::move(default_base));
  c.second_base = without_trailing_slash(std::move(second_base));
  // Stripping first leaves exactly one slash at the end, however many were given.
  c.asset_base = without_trailing_slash(std::move(asset_base)) + "/";
  std::istringstream words(mirrors);
  std::vector<std::string> list;
  for (std::string w; words >> w;) list.push_back(without_trailing_slash(w));
  auto fail = [&](const std::string& what) -> std::optional<ServiceConfig> {
    if (error) *error = what;
    return std::nullopt;
  };
  // The count is checked before list[0] and list[1] are read.
  if (list.size() != 2) return fail("two update mirrors expected, got \"" + mirrors + "\"");
  c.update_mirrors = {list[0], list[1]};
  for (const std::string* url : {&c.default_base, &c.second_base, &c.asset_base, &c.update_mirrors[0], &c.update_mirrors[1]})
    if (!url_allowed(*url)) return fail("not an HTTPS or loopback URL: \"" + *url + "\"");
  return c;
}

ServiceConfig ServiceConfig::from_environment() {
  std::string why;
  auto c = make(env_or("PLINQ_SERVICE_BASE", PLINQ_DEFAULT_BASE), env_or("PLINQ_SECOND_BASE", PLINQ_SECOND_BASE),
                env_or("PLINQ_ASSET_BASE", PLINQ_ASSET_BASE), env_or("PLINQ_UPDATE_MIRRORS", PLINQ_UPDATE_MIRRORS), &why);
  if (!c) fatal("service configuration: " + why);
  return *c;
}

const ServiceConfig& service_config() {
  // Initialised once, even with concurrent first callers; later environment changes have no
  // effect.
  static const ServiceConfig config = ServiceConfig::from_environment();
  return config;
}

}  // namespace plinq
