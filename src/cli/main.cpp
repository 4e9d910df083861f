// zelmora-cli: see cli/cli.h.
#include "cli/cli.h"
#include "data/keyring.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>

#include <csignal>

#include <signal.h>
#include <cstdio>

#include <unistd.h>

namespace {
extern "C" void onInterrupt(int) { cli::requestStop(); }
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zelmora_CD_DVD"));
    // Standard error carries the command's own Portuguese messages; the data layer's log lines are
    // for whoever asks for them (QT_LOGGING_RULES="zelmora.data=true").
    QLoggingCategory::setFilterRules(QStringLiteral("zelmora.data=false"));
    // Ctrl+C, the terminal closed and a polite kill all stop a running command cleanly.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    // A catalogue password remembered on this computer is read from the desktop's keyring.
    zel::setKeyring(&zel::systemKeyring());
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = cli::run(args, out, err, ::isatty(STDERR_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1);
    out.flush();
    err.flush();
    return status;
}
