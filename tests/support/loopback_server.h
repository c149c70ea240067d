#pragma once
// An in-process HTTP server on 127.0.0.1 for integration tests: register handlers on `http`,
// then start(); stops and joins on destruction.
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace plinq::testing {

class LoopbackServer {
 public:
  httplib::Server http;

  // Without TCP_NODELAY a reply on a reused connection waits ~40 ms for the client's delayed ACK.
  LoopbackServer() { http.set_tcp_nodelay(true); }
  LoopbackServer(const LoopbackServer&) = delete;
  ~LoopbackServer() { stop(); }

  void start() {
    port_ = http.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    if (thread_.joinable()) {
      http.stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace plinq::testing
