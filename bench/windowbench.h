#pragma once
// What the benchmarks of the disc window share: quiet dialogs, the process's memory figures, the bare
// statement a list is read from, and an operation timed with the longest stretch it left events waiting.

#include "benchsupport.h"
#include "common/dialogs.h"
#include "data/catalog.h"
#include "data/database.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <malloc.h>
#include <unistd.h>

namespace bench {

class QuietDialogs final : public zel::Dialogs {
public:
    QStringList messages;
    bool yes = false;  // the answer to every question
    void message(QWidget *, zel::MsgIcon, const QString &, const QString &t) override { messages << t; }
    bool question(QWidget *, const QString &, const QString &) override { return yes; }
    QString input(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

inline long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The bare query: every row stepped, every column's text read.
inline double bareOnce(const char *sql, const QStringList &values, long *rows)
{
    QElapsedTimer t;
    t.start();
    zel::Statement st(zel::conexao(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    long n = 0;
    size_t bytes = 0;
    while (st.next()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            int len = 0;
            st.utf8(c, &len);
            bytes += size_t(len);
        }
        ++n;
    }
    if (rows)
        *rows = n;
    if (bytes == 0 && n > 0)
        std::printf("(no text read)\n");
    return t.nsecsElapsed() / 1e9;
}

// Calls back as the widget it watches is about to paint.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(std::function<void()> painting) : m_painting(std::move(painting)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painting();
        return false;
    }

private:
    std::function<void()> m_painting;
};

// Reopens the program's connection (its page cache empty) after dropping the system's file cache; false when
// the cache could not be dropped (not root).
inline bool dropCaches()
{
    zel::conexao().close();
    // The closed connection's page cache goes back to the system, as in a program just started: the next
    // run, ours or the bare query, pays alike for the memory it fills.
    ::malloc_trim(0);
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    const bool dropped = drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
    drop.close();
    modcontrole::abrirbanco();
    return dropped;
}

// Runs an operation and measures it and the longest stretch without events.
struct Timed {
    double seconds = 0, longestFreeze = 0, cpuMs = 0;  // cpuMs: processor time, every thread
};
inline Timed timed(const std::function<void()> &operation)
{
    QElapsedTimer clock, gap;
    double longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e9);
        gap.restart();
    });
    beat.start();
    clock.start();
    gap.start();
    Timed r;
    r.cpuMs = bench::processCpuMs(operation);
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.longestFreeze = std::max(longest, gap.nsecsElapsed() / 1e9);
    return r;
}

}  // namespace bench
