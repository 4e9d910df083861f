#pragma once
// The desktop shell: opening a file or address with its default handler and
// starting a program. Tests install a recording implementation.

#include <QString>

namespace zel {

class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString &pathOrUrl) = 0;
    // Starts a program by name without waiting; false when it could not be started.
    virtual bool start(const QString &program) = 0;
};

Shell &shell();
void setShell(Shell *shell);  // nullptr restores the desktop's; not owned

// The desktop programs that stand for "calc.exe" and "notepad.exe": on Windows
// those names, elsewhere the first calculator or plain-text editor found.
QString calculatorProgram();
QString textEditorProgram();

// The maker's web site; every link of the program is built from it.
QString siteAddress(const QString &path = QString());

// The main window's caption; the printouts repeat it in their page-number line.
QString mainWindowCaption();

}  // namespace zel
