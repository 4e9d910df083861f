/*
 * Hold marks the gate busy for its lifetime and remembers the earlier state, so only the outermost
 * hold turns the controls back on and queues closeWanted or idle.
 */
#include "discs/ui/operationgate.h"

namespace zel::discs {

OperationGate::Hold::Hold(OperationGate *gate) : m_gate(gate), m_was(gate->m_busy)
{
    gate->m_busy = true;
    if (!m_was)
        Q_EMIT gate->enabledChanged(false);
}

OperationGate::Hold::~Hold()
{
    // The gate was deleted meanwhile: nothing to restore.
    if (!m_gate)
        return;
    m_gate->m_busy = m_was;
    if (m_was)
        return;
    Q_EMIT m_gate->enabledChanged(true);
    if (m_gate->m_closeAsked)
        QMetaObject::invokeMethod(m_gate.data(), &OperationGate::closeWanted, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(m_gate.data(), &OperationGate::idle, Qt::QueuedConnection);
}

}  // namespace zel::discs
