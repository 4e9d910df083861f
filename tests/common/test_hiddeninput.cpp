// A password typed on a terminal: read without being shown, the terminal's echo given back however the
// reading ends (a line, Ctrl+D, a signal), and a signal passed on to the program's own handling.
#include "common/hiddeninput.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace zel;

namespace {

// A pseudo-terminal: what is written to master is typed on slave; what slave echoes comes out of master.
struct Terminal {
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    bool echoing() const
    {
        termios t{};
        ::tcgetattr(slave, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // Waits until the reader has stopped the echo (then its stop signals wait for it).
    bool waitHidden() const
    {
        QElapsedTimer clock;
        clock.start();
        while (echoing() && clock.elapsed() < 60000)
            std::this_thread::yield();
        return !echoing();
    }
    void type(const QByteArray &keys) const
    {
        ASSERT_EQ(::write(master, keys.constData(), size_t(keys.size())), keys.size());
    }
    // What the terminal showed.
    QByteArray shown() const
    {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
    int master = -1, slave = -1;
};

struct Reading {
    std::optional<QByteArray> line;
    QString prompts;
};

// Reads on another thread; keys are typed once the echo is off.
Reading readTyping(Terminal &t, const QByteArray &keys)
{
    Reading r;
    std::thread reader([&] {
        QTextStream prompts(&r.prompts);
        r.line = readHiddenLine(t.slave, prompts, QStringLiteral("Senha: "));
    });
    EXPECT_TRUE(t.waitHidden());
    t.type(keys);
    reader.join();
    return r;
}

std::atomic<int> interrupts{0};
extern "C" void countInterrupt(int) { ++interrupts; }

}  // namespace

TEST(HiddenInput, ReadsALineWithoutShowingIt)
{
    struct Case {
        const char *what;
        QByteArray keys;
        std::optional<QByteArray> line;
    } cases[] = {
        {"a line", "segredo 42\n", QByteArray("segredo 42")},
        {"an empty line", "\n", QByteArray()},
        {"Ctrl+D at once", "\x04", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Terminal t;
        ASSERT_GE(t.slave, 0);
        ASSERT_TRUE(t.echoing());
        const Reading r = readTyping(t, c.keys);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.prompts, "Senha: \n");
        EXPECT_TRUE(t.echoing());
        EXPECT_EQ(t.shown(), QByteArray());
    }
}

// Ctrl+C while waiting: nothing is read, the echo is back, and the program's own handler gets the signal.
TEST(HiddenInput, ASignalGivesTheEchoBackAndIsPassedOn)
{
    struct sigaction counting {
    }, former{};
    counting.sa_handler = countInterrupt;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &counting, &former), 0);
    interrupts = 0;
    Terminal t;
    ASSERT_GE(t.slave, 0);
    Reading r;
    std::thread reader([&] {
        QTextStream prompts(&r.prompts);
        r.line = readHiddenLine(t.slave, prompts, QStringLiteral("Senha: "));
    });
    EXPECT_TRUE(t.waitHidden());
    ::pthread_kill(reader.native_handle(), SIGINT);
    reader.join();
    ::sigaction(SIGINT, &former, nullptr);
    EXPECT_EQ(r.line, std::nullopt);
    EXPECT_EQ(r.prompts, "Senha: \n");
    EXPECT_TRUE(t.echoing());
    EXPECT_EQ(interrupts.load(), 1);
}

TEST(HiddenInput, NotATerminalAsksNothing)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    QString prompts;
    QTextStream stream(&prompts);
    EXPECT_EQ(readHiddenLine(fds[0], stream, QStringLiteral("Senha: ")), std::nullopt);
    EXPECT_EQ(prompts, "");
    ::close(fds[0]);
    ::close(fds[1]);
}
