// The two update mirrors: /app/latest.json and the installer, on the primary host (first mirror)
// and the second host (second mirror).
//
//   --mirror-version=V         the version offered (default 2.0.4, newer than the program;
//                              2.0.2, say, is older and offers nothing)
//   --mirror-installer=FILE    the installer served (default: a small stand-in shell script)
//   --mirror-signature=FILE    its minisign signature file (without one the offer cannot verify)
// Faults, on both mirrors unless --mirror-only=primary|second names one:
//   --mirror-tampered          one byte of the installer changed after signing
//   --mirror-bad-signature     the signature's trusted comment changed, so it no longer verifies
//   --mirror-delay=MS          every reply waits that long first
//   --mirror-installer-delay=MS  the installer's reply waits that long first (the download stays
//                              out long enough to be seen on a busy machine)
//   --mirror-no-length         the installer is sent chunked, without Content-Length
//   --mirror-500               every reply is a 500
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "base/fatal.h"
#include "base/json.h"
#include "devserver.h"

namespace plinq::dev {
namespace {

struct MirrorFaults {
  bool tampered = false;
  bool bad_signature = false;
  bool no_length = false;
  bool fail = false;
  int delay_ms = 0;
  int installer_delay_ms = 0;
};

struct Release {
  std::string version;
  std::string installer;
  std::string signature_text;  // the minisign signature file, empty when none was given
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("open " + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string base64(std::string_view bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The trusted comment is the third line; changing it breaks the global signature.
std::string altered(const std::string& signature_text) {
  std::string out;
  std::istringstream in(signature_text);
  int index = 0;
  for (std::string line; std::getline(in, line); ++index) out += line + (index == 2 ? " (altered)\n" : "\n");
  return out;
}

std::string file_name(const std::string& version) { return "quorbel-plinq_" + version + "_x64-setup.run"; }

void serve_mirror(httplib::Server& server, const std::string& base, std::shared_ptr<const Release> release,
                  MirrorFaults faults) {
  std::string installer = release->installer;
  if (faults.tampered && !installer.empty()) installer[installer.size() / 2] ^= 0x01;
  std::string signature_text = release->signature_text.empty() ? "no signature was given to the devserver\n"
                               : faults.bad_signature          ? altered(release->signature_text)
                                                               : release->signature_text;
  Json manifest = {{"version", release->version},
                   {"platforms",
                    {{"linux-x86_64", {{"url", base + "/app/" + file_name(release->version)}, {"signature", base64(signature_text)}}}}}};
  std::string manifest_text = manifest.dump();
  std::string installer_name = file_name(release->version);

  server.Get(R"(/app/([^/]+))", [=](const httplib::Request& req, httplib::Response& res) {
    if (faults.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(faults.delay_ms));
    if (faults.fail) {
      res.status = 500;
      return;
    }
    std::string name = req.matches[1];
    if (name == installer_name && faults.installer_delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(faults.installer_delay_ms));
    if (name == "latest.json") {
      res.set_content(manifest_text, "application/json");
    } else if (name == installer_name && faults.no_length) {
      res.set_chunked_content_provider("application/octet-stream", [installer](size_t offset, httplib::DataSink& sink) {
        if (offset >= installer.size()) {
          sink.done();
          return true;
        }
        return sink.write(installer.data() + offset, std::min<size_t>(65536, installer.size() - offset));
      });
    } else if (name == installer_name) {
      res.set_content(installer, "application/octet-stream");
    } else {
      res.status = 404;
    }
  });
}

}  // namespace

void register_mirrors(Hosts& hosts, const Options& options) {
  auto release = std::make_shared<Release>();
  release->version = options.get("mirror-version", "2.0.4");
  release->installer = options.has("mirror-installer")
                           ? read_whole(options.get("mirror-installer"))
                           : "#!/bin/sh\necho \"quorbel-plinq stand-in installer $*\"\n";
  if (options.has("mirror-signature")) release->signature_text = read_whole(options.get("mirror-signature"));

  MirrorFaults faults{.tampered = options.has("mirror-tampered"),
                      .bad_signature = options.has("mirror-bad-signature"),
                      .no_length = options.has("mirror-no-length"),
                      .fail = options.has("mirror-500"),
                      .delay_ms = std::atoi(options.get("mirror-delay", "0").c_str()),
                      .installer_delay_ms = std::atoi(options.get("mirror-installer-delay", "0").c_str())};
  std::string only = options.get("mirror-only", "");
  serve_mirror(hosts.primary, hosts.primary_base(), release, only == "second" ? MirrorFaults{} : faults);
  serve_mirror(hosts.second, hosts.second_base(), release, only == "primary" ? MirrorFaults{} : faults);
}

}  // namespace plinq::dev
