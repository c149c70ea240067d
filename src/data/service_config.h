#pragma once
// Where the program talks to: the service, its second host, the asset server and the two update
// mirrors. Built once at start-up from the compiled-in defaults and the PLINQ_* environment
// variables, which exist so tests and self-hosters can point the program at their own service.
#include <array>
#include <optional>
#include <string>

namespace plinq {

struct ServiceConfig {
  std::string default_base;  // ".../api/plinq", no trailing slash
  std::string second_base;   // the second service host, same path
  std::string asset_base;    // ".../assets/", ending in a slash
  std::array<std::string, 2> update_mirrors;  // ".../app", no trailing slash

  // Compiled-in values overridden by PLINQ_SERVICE_BASE, PLINQ_SECOND_BASE, PLINQ_ASSET_BASE and
  // PLINQ_UPDATE_MIRRORS (two bases separated by a space). A value that is not HTTPS (or HTTP to
  // a loopback host) is fatal: the program never talks to a host it was not meant to.
  static ServiceConfig from_environment();
  // The same rules on explicit values; the error names the bad value.
  static std::optional<ServiceConfig> make(std::string default_base, std::string second_base, std::string asset_base,
                                           std::string mirrors, std::string* error = nullptr);
};

// The process-wide configuration, built on first use from the environment.
const ServiceConfig& service_config();

}  // namespace plinq
