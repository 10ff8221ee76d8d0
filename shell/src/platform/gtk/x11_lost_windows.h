// Windows destroyed by another X client (a window manager that crashes, `xkill`, `xdotool
// windowclose`): GDK and WebKit may still have requests about such a window in flight, and GDK ends
// the program on any X error it did not expect. A "BadWindow" (or "BadDrawable") naming a window
// this connection made only means its destruction has not been handled yet; that is handled like
// a close. Losing the whole connection while the X server is still there (`xkill`, which ends the
// program's X connection with all its windows) also ends the program as a close does.
#pragma once

#include <gdk/gdk.h>

namespace qf {

// Installs, once per process, an X error handler in front of GDK's: a BadWindow, BadDrawable,
// BadPixmap or extension error about a resource this connection made is ignored; every other error
// goes on to GDK's handler (its error traps included) as before. Also installs an I/O error
// handler in front of GDK's: a connection ended by another client while the server is still there
// ends the process with status 0; a server that went away goes on to GDK's handler (status 1).
// Does nothing on a display that is not X11.
void tolerate_lost_windows(GdkDisplay* display);

}  // namespace qf
