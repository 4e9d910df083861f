/*
 * A command-line request answered before any QApplication exists ends the program with its status;
 * otherwise the window application starts and runs its event loop.
 */
#include "app/commandline.h"
#include "app/start.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const auto status = app::answerCommandLine(argc, argv))
        return *status;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmora_CD_DVD"));
    QGuiApplication::setDesktopFileName(QStringLiteral("br.com.zelmora.Zelmora"));
    app::start();
    return QApplication::exec();
}
