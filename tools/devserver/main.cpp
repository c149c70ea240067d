// quorbel-devserver [--port=N] [--second-port=N] [--assets=DIR] [--die-with-parent] [area options...]
// Prints "primary=<base> second=<base>" once both hosts listen, then serves until killed.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "devserver.h"

using namespace plinq::dev;

namespace {

// Well above the connections one program keeps open at once.
constexpr size_t WORKERS = 64;

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) != 0) continue;
    a = a.substr(2);
    auto eq = a.find('=');
    if (eq != std::string::npos) {
      o.values[a.substr(0, eq)] = a.substr(eq + 1);
    } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
      o.values[a] = argv[++i];
    } else {
      o.values[a] = "1";
    }
  }
  return o;
}

int bind_port(httplib::Server& s, const std::string& port) {
  int p = std::atoi(port.c_str());
  if (p > 0) return s.bind_to_port("127.0.0.1", p) ? p : -1;
  return s.bind_to_any_port("127.0.0.1");
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  // Tests start it as a child: if the test dies, an orphaned server would keep the test's
  // output pipe open and stall the test runner.
  if (options.has("die-with-parent")) {
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) return 1;
  }
  httplib::Server primary, second;
  for (httplib::Server* s : {&primary, &second}) {
    // Without TCP_NODELAY a reply on a reused connection waits ~40 ms for the client's delayed ACK.
    s->set_tcp_nodelay(true);
    // A worker stays with its connection while it is kept alive (5 s) and for as long as a watch
    // stream is held. The program keeps 16 icon connections, the stream and the update checks
    // open; with the default pool (one worker per core, at least 8) a request waits for a
    // kept-alive connection to time out.
    s->new_task_queue = [] { return new httplib::ThreadPool(WORKERS); };
    // The icon workers fetch a few hundred pictures over those connections: closing each after
    // five requests made them connect again and again.
    s->set_keep_alive_max_count(1000);
  }
  int p1 = bind_port(primary, options.get("port", "0"));
  int p2 = bind_port(second, options.get("second-port", "0"));
  if (p1 <= 0 || p2 <= 0) {
    std::fprintf(stderr, "quorbel-devserver: cannot listen on 127.0.0.1\n");
    return 1;
  }
  Hosts hosts{primary, second, p1, p2};
  register_assets(hosts, options);
  register_service(hosts, options);
  register_mirrors(hosts, options);

  std::thread t([&] { second.listen_after_bind(); });
  std::printf("primary=%s second=%s\n", hosts.primary_base().c_str(), hosts.second_base().c_str());
  std::fflush(stdout);
  primary.listen_after_bind();
  second.stop();
  t.join();
  return 0;
}
