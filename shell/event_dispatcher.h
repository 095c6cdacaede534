#pragma once

namespace tarkelo {

// Chooses Qt's own event dispatcher over the GLib one, unless QT_NO_GLIB is already set; call it
// before the application object is made. While a job runs at the 10 ms tick the event loop turns
// some 450 times a second, and a GLib turn prepares, polls and checks every source it holds: the
// window took about a tenth less processor time with Qt's dispatcher. The program and everything
// that measures or tests the window make the same choice.
void ChooseEventDispatcher();

}  // namespace tarkelo
