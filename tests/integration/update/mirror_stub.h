#pragma once
// A scripted update mirror on 127.0.0.1 for the updater's integration tests: it serves
// /app/latest.json and the installer, and can answer late, fail, or hold the installer between
// pieces until the test lets it go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"
#include "update/update.h"

namespace plinq::testing {

using namespace std::chrono_literals;

// True once `done` holds; gives up after 10 s.
inline bool wait_until(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Counts up as the test lets a held reply go on; shut wakes every waiter for good.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    ++opened_;
    changed_.notify_all();
  }
  void shut() {
    std::lock_guard lock(mutex_);
    shut_ = true;
    changed_.notify_all();
  }
  bool wait(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 20s, [&] { return opened_ >= count || shut_; });
    return opened_ >= count && !shut_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int opened_ = 0;
  bool shut_ = false;
};

struct MirrorScript {
  std::string manifest;  // body of latest.json
  int manifest_status = 200;
  std::chrono::milliseconds manifest_delay{0};
  std::string installer;
  int installer_status = 200;
  bool send_length = true;
  bool hold_reply = false;  // the installer reply waits for the gate's first opening
  // Sizes of the pieces the installer is sent in; piece i > 0 waits for the gate's i-th opening
  // (the (i+1)-th with hold_reply). Empty: one piece.
  std::vector<size_t> pieces;
};

class MirrorStub {
 public:
  MirrorStub() {
    server_.http.Get("/app/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      MirrorScript s = script();
      std::this_thread::sleep_for(s.manifest_delay);
      res.status = s.manifest_status;
      res.set_content(s.manifest, "application/json");
    });
    server_.http.Get(R"(/app/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      MirrorScript s = script();
      {
        std::lock_guard lock(mutex_);
        requested_.push_back(req.matches[1]);
        accept_encoding_ = req.get_header_value("Accept-Encoding");
      }
      if (s.hold_reply && !gate.wait(1)) return;
      res.status = s.installer_status;
      if (s.installer_status >= 400) return;
      serve_pieces(res, s);
    });
    server_.start();
  }
  ~MirrorStub() {
    gate.shut();
    server_.stop();
  }

  void set(MirrorScript s) {
    std::lock_guard lock(mutex_);
    script_ = std::move(s);
  }
  MirrorScript script() {
    std::lock_guard lock(mutex_);
    return script_;
  }
  // The installer names asked for, in order.
  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }
  std::string accept_encoding() {
    std::lock_guard lock(mutex_);
    return accept_encoding_;
  }
  size_t pieces_sent() const { return pieces_sent_.load(); }

  std::string base() const { return server_.base() + "/app"; }
  std::string host() const { return server_.base(); }

  Gate gate;

 private:
  void serve_pieces(httplib::Response& res, const MirrorScript& s) {
    std::vector<size_t> starts = {0};
    for (size_t p : s.pieces) starts.push_back(starts.back() + p);
    int held = s.hold_reply ? 1 : 0;
    auto body = std::make_shared<std::string>(s.installer);
    auto write_from = [this, body, starts, held](size_t offset, httplib::DataSink& sink) {
      size_t i = 0;
      while (i + 1 < starts.size() && starts[i + 1] <= offset) ++i;
      if (i > 0 && !gate.wait(static_cast<int>(i) + held)) return false;
      size_t end = i + 1 < starts.size() ? starts[i + 1] : body->size();
      end = std::min(end, body->size());
      if (end > offset && !sink.write(body->data() + offset, end - offset)) return false;
      pieces_sent_.fetch_add(1);
      return true;
    };
    if (s.send_length) {
      res.set_content_provider(body->size(), "application/octet-stream",
                               [write_from](size_t offset, size_t, httplib::DataSink& sink) {
                                 return write_from(offset, sink);
                               });
    } else {
      res.set_chunked_content_provider("application/octet-stream", [write_from, body](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return write_from(offset, sink);
      });
    }
  }

  LoopbackServer server_;
  std::mutex mutex_;
  MirrorScript script_;
  std::vector<std::string> requested_;
  std::string accept_encoding_;
  std::atomic<size_t> pieces_sent_{0};
};

// latest.json naming `version` on the mirror `base`, with the right address.
inline std::string manifest_json(const std::string& base, const std::string& version, const std::string& signature) {
  return std::string(R"({"version":")") + version + R"(","platforms":{")" + std::string(INSTALLER_NAMES.platform_key) +
         R"(":{"url":")" + installer_url(base, version) + R"(","signature":")" + signature + R"("}}})";
}

// What the launcher seam saw.
struct Launches {
  struct Call {
    std::string path;
    std::vector<std::string> args;
    std::string bytes;  // the file's content when it was started
  };
  std::mutex mutex;
  std::vector<Call> calls;
  bool succeed = true;

  InstallerLauncher launcher() {
    return [this](const std::string& path, const std::vector<std::string>& args) {
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::lock_guard lock(mutex);
      calls.push_back({path, args, bytes});
      return succeed;
    };
  }
  std::vector<Call> seen() {
    std::lock_guard lock(mutex);
    return calls;
  }
};

}  // namespace plinq::testing
