#pragma once
// The program clock and the UI scale: the two process-wide values every drawing surface uses.
#include <chrono>

namespace plinq {

// Seconds since the first call on any thread (thread-safe first use); never negative.
double program_seconds();

// Screen pixels per inch / 96 of the primary screen, set once at start-up before any worker
// thread starts; 1.0 until then.
void set_ui_scale(float scale);
float ui_scale();

}  // namespace plinq
