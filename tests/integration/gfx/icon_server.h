#pragma once
// A scripted asset server on 127.0.0.1 for the icon worker tests: it records every path asked
// for (and counts the requests too long to read) and answers from a table (a missing entry is
// 404).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gfx/texture_store.h"
#include "support/loopback_server.h"

namespace plinq::testing {

struct AssetReply {
  std::string body;
  int status = 200;
  std::chrono::milliseconds delay{0};
};

class IconServer {
 public:
  IconServer() {
    server_.http.Get(R"(/assets/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      AssetReply reply{{}, 404};
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(req.path);
        auto it = replies_.find(req.matches[1]);
        if (it != replies_.end()) reply = it->second;
        else if (fallback_) reply = *fallback_;
      }
      std::this_thread::sleep_for(reply.delay);
      res.status = reply.status;
      if (reply.status < 400) res.set_content(reply.body, "application/octet-stream");
    });
    // Requests whose line is too long for the server to read never reach the handler.
    server_.http.set_logger([this](const httplib::Request&, const httplib::Response& res) {
      if (res.status == 414) ++too_long_;
    });
    server_.start();
  }

  void serve(const std::string& file, AssetReply reply) {
    std::lock_guard lock(mutex_);
    replies_[file] = std::move(reply);
  }
  // The reply for every file without one of its own.
  void serve_every_other(AssetReply reply) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(reply);
  }
  std::vector<std::string> paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  // Requests refused unread, their line (a URL of more than 8 KiB) too long.
  size_t too_long() { return too_long_.load(); }
  size_t count(const std::string& path) {
    auto all = paths();
    return static_cast<size_t>(std::count(all.begin(), all.end(), path));
  }
  IconSource source(std::chrono::milliseconds timeout = std::chrono::milliseconds(6000)) const {
    return {server_.base() + "/assets/", timeout};
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  std::map<std::string, AssetReply> replies_;
  std::optional<AssetReply> fallback_;
  std::atomic<size_t> too_long_{0};
  LoopbackServer server_;  // last: stopped first, before the tables its handler reads
};

// Polls the store until nothing is pending (or the time runs out); true when it settled.
inline bool settle(TextureStore& store, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    store.poll();
    if (store.pending() == 0) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace plinq::testing
