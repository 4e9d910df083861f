#pragma once
// zelmora --help and --version, answered before the window system is needed
// (they work without a display).

#include <QString>

#include <optional>

namespace app {

QString helpText();
QString versionText();

// When the arguments ask for the help or the version, prints it and returns
// the exit status; otherwise returns nothing and the program starts.
std::optional<int> answerCommandLine(int argc, char *argv[]);

}  // namespace app
