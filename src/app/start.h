#pragma once

namespace app {
// Shows the main window; the program ends when its last window closes.
void start();
}
