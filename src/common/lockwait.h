#pragma once
// A write of an editor or list window (an item or book saved or removed, a lookup name changed) while
// another computer holds the catalogue: the file's write lock, or a server's lock on the row or table.
// Instead of the window freezing for the engine's whole lock timeout and then giving up, the write is
// tried again and again with events running; after a moment a small window says what it is waiting for
// ("aguardando para gravar (N s)...") and offers "Cancelar".

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace zel {

class Connection;

// The window shown while a write waits.
class frmaguardando final : public QWidget {
    Q_OBJECT
public:
    explicit frmaguardando(QWidget *parent = nullptr);

    QLabel *lbltexto;
    QPushButton *cmdcancelar;

    bool cancelled() const { return m_cancelled; }
    void showWaited(int seconds);

private:
    bool m_cancelled = false;
};

// How long each try may wait for the lock, and how long the writes wait before the window shows.
struct LockWaitTimes {
    int tryMs = 200;
    int showAfterMs = 600;
};
LockWaitTimes &lockWaitTimes();

// Runs write on db until it is not refused for a lock held elsewhere. The window is disabled (and cannot
// be closed) meanwhile, and every other window stays live. Returns false when the person cancelled the
// wait: nothing was written, and a message has said so. Any other failure is thrown as it came; so is a
// catalogue that was closed or reopened elsewhere while waiting (then nothing was written either).
bool writeWaiting(QWidget *window, Connection &db, const std::function<void()> &write);

}  // namespace zel
