#pragma once
// The busy state of a window that runs one long operation at a time, and what was asked of it
// meanwhile. While an operation holds the gate no other may start (the window's controls for them are
// off); a close asked for meanwhile happens once the operation ends, and so does anything the window
// deferred (a reload asked for, a disc chosen meanwhile).

#include <QObject>
#include <QPointer>

namespace zel::discs {

class OperationGate final : public QObject {
    Q_OBJECT
public:
    explicit OperationGate(QObject *parent) : QObject(parent) {}

    bool busy() const { return m_busy; }

    // Holds the gate for one operation; holds nest, and the gate opens when the outermost ends.
    class Hold {
    public:
        explicit Hold(OperationGate *gate);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<OperationGate> m_gate;
        bool m_was;
    };

    // The window was asked to close while busy: closeWanted() is signalled once the operation ends.
    void askClose() { m_closeAsked = true; }
    bool closeAsked() const { return m_closeAsked; }
    // Something asked for while busy, to run when the operation ends (idle()); take() reads and clears it.
    void defer() { m_deferred = true; }
    bool takeDeferred()
    {
        const bool was = m_deferred;
        m_deferred = false;
        return was;
    }

Q_SIGNALS:
    // The operations' controls go off when an operation begins and on again when the last one ends.
    void enabledChanged(bool enabled);
    // After the last operation has ended (queued, so the operation's own code has returned).
    void idle();
    void closeWanted();

private:
    bool m_busy = false;
    bool m_closeAsked = false;
    bool m_deferred = false;
};

}  // namespace zel::discs
