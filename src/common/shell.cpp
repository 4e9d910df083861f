/*
 * Gives the program one Shell. Unless setShell has installed another, it is a desktop one that
 * opens a path or address with its default handler and starts a program without waiting for it. It
 * also picks the calculator and text-editor programs for each platform, and builds the site
 * address and the window caption.
 */
#include "common/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zel {
namespace {

class DesktopShell final : public Shell {
public:
    void open(const QString &pathOrUrl) override
    {
        // An existing path becomes a file URL, and anything else is parsed as an address; an
        // invalid result is dropped silently.
        const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
        if (url.isValid())
            QDesktopServices::openUrl(url);
    }

    bool start(const QString &program) override
    {
        if (program.isEmpty())
            return false;
        return QProcess::startDetached(program, {});
    }
};

// A function-local static, so shell() and setShell() share one pointer.
Shell *&current()
{
    static Shell *s = nullptr;
    return s;
}

// Returns the first name found on the search path, in list order, or an empty string when none is
// found, which start() then refuses.
QString firstFound(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace

Shell &shell()
{
    static DesktopShell desktop;
    // A null pointer falls back to the desktop shell.
    return current() ? *current() : desktop;
}

void setShell(Shell *s) { current() = s; }

QString calculatorProgram()
{
#ifdef Q_OS_WIN
    return QStringLiteral("calc.exe");
#else
    return firstFound({"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"});
#endif
}

QString textEditorProgram()
{
#ifdef Q_OS_WIN
    return QStringLiteral("notepad.exe");
#else
    return firstFound(
        {"gnome-text-editor", "gedit", "kwrite", "kate", "mousepad", "pluma", "xed", "featherpad", "leafpad", "xedit"});
#endif
}

QString siteAddress(const QString &path) { return QStringLiteral("https://www.zelmora.com.br") + path; }

QString mainWindowCaption() { return QStringLiteral("123 - Zelmora de CD/DVD/VHS e livro - Versão pessoal"); }

}  // namespace zel
