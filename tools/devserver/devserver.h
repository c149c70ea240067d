#pragma once
// The pieces of the local stand-in server. Each area registers its own routes and reads its own
// options; main owns the listening sockets.
#include <httplib.h>

#include <map>
#include <string>

namespace plinq::dev {

// Command-line options as "--name=value" or "--name value" (a bare "--name" is "1").
struct Options {
  std::map<std::string, std::string> values;
  std::string get(const std::string& name, const std::string& fallback = "") const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
  bool has(const std::string& name) const { return values.count(name) > 0; }
};

// The primary host (service, assets, first mirror) and the second host (the service's second
// host and the second mirror), on two loopback ports.
struct Hosts {
  httplib::Server& primary;
  httplib::Server& second;
  int primary_port;
  int second_port;
  std::string primary_base() const { return "http://127.0.0.1:" + std::to_string(primary_port); }
  std::string second_base() const { return "http://127.0.0.1:" + std::to_string(second_port); }
};

void register_assets(Hosts& hosts, const Options& options);
void register_service(Hosts& hosts, const Options& options);
void register_mirrors(Hosts& hosts, const Options& options);

}  // namespace plinq::dev
