// The test programs' main under wine. A thread that ends while the process ends can get the
// process killed there (wine and mingw's thread run time), and tests end their texture stores,
// whose workers then end: the process waits a moment for the threads it started to be gone,
// then ends at once, as the program's own main ends it, without the run time's exit path.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// This process's threads as the system lists them (one that is still ending included).
size_t thread_count() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  size_t count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snapshot);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const size_t at_start = thread_count();
  const int result = RUN_ALL_TESTS();
  // Threads that never end (wine's own, workers of a store a test kept) are not waited for: the
  // wait ends once the count has held still for a moment.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  auto still_since = Clock::now();
  size_t now = thread_count();
  while (now > at_start && Clock::now() < deadline && Clock::now() - still_since < std::chrono::milliseconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const size_t next = thread_count();
    if (next != now) still_since = Clock::now();
    now = next;
  }
  std::fflush(nullptr);
  std::_Exit(result);
}
