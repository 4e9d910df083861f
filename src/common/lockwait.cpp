#include "common/lockwait.h"

#include "common/dialogs.h"
#include "common/windows.h"
#include "data/database.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zel {

namespace {

constexpr int kEngineTimeoutMs = 5000;  // what every connection waits otherwise

QString waitingText(int seconds)
{
    return QStringLiteral("O banco de dados está em uso por outro computador; aguardando para gravar (%1 s)...")
        .arg(seconds);
}

// Keeps a window from closing while its own write waits (the write runs in one of its functions).
class CloseBlocker final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace

frmaguardando::frmaguardando(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmaguardando"));
    setWindowTitle(QStringLiteral("Aguardando"));
    lbltexto = named(new QLabel(waitingText(0), this), "lbltexto");
    lbltexto->setWordWrap(true);
    lbltexto->setTextFormat(Qt::PlainText);
    cmdcancelar = named(new QPushButton(QStringLiteral("Cancelar"), this), "cmdcancelar");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbltexto);
    layout->addWidget(cmdcancelar, 0, Qt::AlignRight);
    resize(380, 110);
    connect(cmdcancelar, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

void frmaguardando::showWaited(int seconds) { lbltexto->setText(waitingText(seconds)); }

LockWaitTimes &lockWaitTimes()
{
    static LockWaitTimes times;
    return times;
}

bool writeWaiting(QWidget *window, Connection &db, const std::function<void()> &write)
{
    const QString path = db.path();
    const LockWaitTimes times = lockWaitTimes();
    QPointer<QWidget> owner = window;
    QElapsedTimer waited;
    std::unique_ptr<frmaguardando> box;
    CloseBlocker blocker;
    bool windowHeld = false;
    // Whatever happens, the window comes back as it was and the connection waits as long as before.
    struct Restore {
        std::function<void()> run;
        ~Restore() { run(); }
    } restore{[&] {
        if (windowHeld && owner) {
            owner->removeEventFilter(&blocker);
            owner->setEnabled(true);
        }
        if (db.isOpen() && db.path() == path) {
            try {
                db.setBusyTimeout(kEngineTimeoutMs);
            } catch (const DbError &) {
                // a connection that went away meanwhile is opened anew, with its usual timeout
            }
        }
    }};
    db.setBusyTimeout(times.tryMs);
    for (;;) {
        try {
            write();
            return true;
        } catch (const DbError &e) {
            if (!isBusy(e.code()))
                throw;
        }
        if (!waited.isValid()) {
            waited.start();
            if (owner) {
                owner->installEventFilter(&blocker);
                owner->setEnabled(false);
                windowHeld = true;
            }
        }
        if (!box && waited.elapsed() >= times.showAfterMs) {
            // A window of its own: a child of the disabled window would be disabled with it.
            box = std::make_unique<frmaguardando>();
            box->setAttribute(Qt::WA_DeleteOnClose, false);
            box->show();
            box->raise();
        }
        if (box)
            box->showWaited(int(waited.elapsed() / 1000));
        // Events run between tries (never inside a transaction of this connection: each try is whole).
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 50)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (box && box->cancelled()) {
            box.reset();
            restore.run();
            restore.run = [] {};
            info(owner, QStringLiteral("Aguardando"),
                 QStringLiteral("A gravação foi cancelada; nada foi gravado no banco de dados."));
            return false;
        }
        // The catalogue was closed, or reopened on another location, while waiting.
        if (!db.isOpen() || db.path() != path)
            throw DbError(QStringLiteral("o banco de dados foi fechado ou trocado enquanto a gravação aguardava; "
                                         "nada foi gravado."));
        db.setBusyTimeout(times.tryMs);
    }
}

}  // namespace zel
