// The asset server: GET /assets/<name> serves the file <name> from the folder given by
// --assets=DIR. Only names of the asset URL form are served, so a request can never leave the
// folder; anything else, or a missing file, is 404.
#include <fstream>
#include <iterator>
#include <string>

#include "devserver.h"

namespace plinq::dev {

namespace {

std::string content_type(const std::string& name) {
  return name.ends_with(".jpg") ? "image/jpeg" : "image/png";
}

}  // namespace

void register_assets(Hosts& hosts, const Options& options) {
  std::string dir = options.get("assets");
  if (dir.empty()) return;
  hosts.primary.Get(R"(/assets/([A-Za-z0-9_]+\.(?:png|jpg)))",
                    [dir](const httplib::Request& req, httplib::Response& res) {
                      std::string name = req.matches[1];
                      std::ifstream in(dir + "/" + name, std::ios::binary);
                      if (!in) {
                        res.status = 404;
                        return;
                      }
                      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                      res.set_content(std::move(body), content_type(name));
                    });
}

}  // namespace plinq::dev
