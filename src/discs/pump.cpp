/*
 * Handles pending Qt events on demand during long work, restarting a timer each time.
 */
#include "discs/pump.h"

#include <QCoreApplication>

namespace zel::discs {

EventPump::EventPump(int intervalMs) : m_interval(intervalMs) { m_timer.start(); }

void EventPump::run()
{
    QCoreApplication::processEvents();
    m_timer.restart();
}

}  // namespace zel::discs
