#pragma once

class QStyle;

namespace app {

// The program's style: the platform's own, except the arrows of a menu bar or toolbar too narrow for its
// items, which it draws itself. The platform's are picture files, and reading the first picture file makes
// Qt load every image-format plug-in installed (and the libraries they need) while the main window is
// being built.
QStyle *makeStyle();

}  // namespace app
