#pragma once
// zelmora --help and --version, answered before the window system is needed
// (they work without a display).

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

QString helpText();
QString versionText();

// What the arguments (after the program's name) ask for: -h, --help or -? anywhere asks for the help,
// -v or --version for the version (the help wins); anything else is left to the window system and the
// program starts.
enum class Request { Start, Help, Version };
Request commandLineRequest(const QStringList &args);

// When the arguments ask for the help or the version, prints it and returns
// the exit status; otherwise returns nothing and the program starts.
std::optional<int> answerCommandLine(int argc, char *argv[]);

}  // namespace app
