#include "common/hiddeninput.h"

#include <QString>
#include <QTextStream>

#include <csignal>
#include <iterator>

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace zel {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int sig) { caughtSignal = sig; }

}  // namespace

std::optional<QByteArray> readHiddenLine(int fd, QTextStream &prompts, const QString &prompt)
{
    termios shown{};
    if (::tcgetattr(fd, &shown) != 0)
        return std::nullopt;

    // The stop signals wait while the terminal is changed and given back; they are let in only while
    // waiting for a key (ppoll lets them in and out at once, so none slips between the two).
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : kStopSignals)
        sigaddset(&stops, sig);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    sigset_t waiting = before;
    for (int sig : kStopSignals)
        sigdelset(&waiting, sig);
    struct sigaction noting {
    }, former[std::size(kStopSignals)];
    noting.sa_handler = noteSignal;
    sigemptyset(&noting.sa_mask);
    caughtSignal = 0;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &noting, &former[i]);

    termios hidden = shown;
    hidden.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    hidden.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &hidden);
    prompts << prompt << Qt::flush;

    QByteArray line;
    bool done = false;
    bool ended = false;
    while (!done && !ended) {
        pollfd key{fd, POLLIN, 0};
        if (::ppoll(&key, 1, nullptr, &waiting) < 0) {
            if (errno == EINTR && caughtSignal)
                break;
            if (errno != EINTR)
                ended = true;
            continue;
        }
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            ended = true;
        else if (n == 1 && c == '\n')
            done = true;
        else if (n == 1)
            line += c;
    }

    ::tcsetattr(fd, TCSANOW, &shown);
    prompts << Qt::endl;
    const int sig = caughtSignal;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &former[i], nullptr);
    // Pending again for the program's own handling, which the mask given back lets in.
    if (sig)
        pthread_kill(pthread_self(), sig);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (sig || (ended && line.isEmpty()))
        return std::nullopt;
    return line;
}

}  // namespace zel
