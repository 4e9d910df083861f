/*
 * Runs pending events on request and restarts the clock that due() measures.
 */
#include "common/pump.h"

#include <QCoreApplication>

namespace zel {

EventPump::EventPump(int intervalMs) : m_interval(intervalMs) { m_timer.start(); }

void EventPump::run()
{
    QCoreApplication::processEvents();
    m_timer.restart();
}

}  // namespace zel
