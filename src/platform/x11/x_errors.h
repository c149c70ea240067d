#pragma once
// What becomes of an X error. Xlib's default handler prints it and exits at once, which would
// lose the settings changed in the last moments; here an error on one of the program's own
// connections ends the run the way a stop signal does (the frame loop saves on its way out).
struct _XDisplay;

namespace plinq::platform::x11 {

// Puts the program's handler in place. The handler is process-wide and a library may put its own
// over it and leave it there, so the platform calls this at every drain; a
// handler found in its place keeps the errors of the connections that are not the program's.
void install_x_error_handler();

// An error on one of the program's connections arrived; the first one was written to stderr.
bool x_error_received();

// The program's own connections, until forgotten. An error on one of them ends the run, except
// on a tolerant one: it looks at other clients' windows, which may be gone by the time a request
// reaches the server, so its errors are expected and ignored.
void own_x_display(_XDisplay* display, bool tolerant = false);
void forget_x_display(_XDisplay* display);

}  // namespace plinq::platform::x11
