#pragma once

namespace app {
// Shows the main window; the program ends when its last window closes.
void start();
// Gives every window without an icon of its own (editors, lists, reports, message boxes) the program's icon.
void setProgramIcon();
}  // namespace app
