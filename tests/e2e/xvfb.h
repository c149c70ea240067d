#pragma once
// Helpers of the tests that run under a real X server: a private Xvfb per test process, child
// processes with a time limit, and probes of what the X server holds.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/window_manager.h"

namespace plinq::e2e {

// Starts Xvfb on a free display (it picks the number itself) at the first call and sets
// DISPLAY for this process; the server ends with the process. False when Xvfb is not
// installed; a server that is installed but does not start fails the test. When PLINQ_TEST_WM
// names a window manager, it is started on the new display too (window_manager.h).
bool start_xvfb(int width, int height);

// Starts a program (found on PATH when the name has no slash) with its arguments and extra
// environment entries ("NAME=value"; "NAME=" removes NAME), stdout and stderr going to
// `output_file`.
pid_t spawn(const std::string& program, const std::vector<std::string>& env_changes,
            const std::string& output_file, const std::vector<std::string>& args = {});

// The raw wait status once the child ended, or none after `limit` (the child keeps running).
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit);

// Ends a child that is still running (SIGKILL) and reaps it.
void kill_child(pid_t pid);

// Runs a command line through the shell (the tests' own fixed commands only); its exit code.
int run_command(const std::string& command);

std::string read_file(const std::string& path);

// Polls `done` until it holds or `limit` has passed; whether it held.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A picture kept to look at: `dir`/`name`.png, the window manager's name added to `name` when one
// runs, so that the runs on the different desktops, side by side, keep their own.
std::string shot_path(const std::string& dir, const std::string& name);

// The root window now as 8-bit RGB rows (empty when no screenshot could be taken); `png` keeps it
// as a picture to look at, `raw` is scratch. A capture that fails (a window mapped or gone while
// it reads, on a busy server) is taken again.
std::string screenshot_rgb(const std::string& png, const std::string& raw);

// A fresh private folder under the temporary folder.
std::string make_temp_dir();

}  // namespace plinq::e2e
