#pragma once
// Letting pending interface events run, no more often than the screen can
// show them: a long loop calls tick() as often as it likes and events run
// about every 30 ms, so a 100,000-file disc is not slowed by 100,000 repaints.

#include <QElapsedTimer>

namespace zel {

class EventPump {
public:
    explicit EventPump(int intervalMs = 30);
    // True when the interval has passed since events last ran.
    bool due() const { return m_timer.elapsed() >= m_interval; }
    // Runs pending events now.
    void run();
    // Runs pending events when due; returns whether they ran.
    bool tick()
    {
        if (!due())
            return false;
        run();
        return true;
    }

private:
    QElapsedTimer m_timer;
    int m_interval;
};

}  // namespace zel
