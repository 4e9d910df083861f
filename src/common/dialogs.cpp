/*
 * Puts the message boxes, questions, input box, file and folder dialogs and password field behind
 * the Dialogs interface. QtDialogs shows them with Qt widgets. dialogs() returns whichever
 * implementation setDialogs installed, and falls back to QtDialogs when none is installed. The
 * shorthands and the installed catalogue askers and reporters call through dialogs() each time, so
 * an implementation installed later answers them too.
 */
#include "common/dialogs.h"

#include "common/passworddialog.h"
#include "data/catalog.h"
#include "data/secret.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace zel {
namespace {

// The implementation returned by dialogs() whenever no other one is installed.
class QtDialogs final : public Dialogs {
public:
    void message(QWidget *parent, MsgIcon icon, const QString &title, const QString &text) override
    {
        // The switch covers all four icons; the initial value keeps the box defined if any other
        // value reaches it.
        QMessageBox::Icon i = QMessageBox::Information;
        switch (icon) {
        case MsgIcon::Information:
            i = QMessageBox::Information;
            break;
        case MsgIcon::Exclamation:
            i = QMessageBox::Warning;
            break;
        case MsgIcon::Critical:
            i = QMessageBox::Critical;
            break;
        case MsgIcon::Question:
            i = QMessageBox::Question;
            break;
        }
        // Only an Ok button is offered, and exec() blocks until the box is closed.
        QMessageBox box(i, title, text, QMessageBox::Ok, parent);
        box.exec();
    }

    bool question(QWidget *parent, const QString &title, const QString &text) override
    {
        // No is the default button, so pressing Enter without choosing, or closing the box in any
        // way other than Yes, gives false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }

    QString input(QWidget *parent, const QString &title, const QString &prompt, const QString &preset) override
    {
        bool ok = false;
        QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, preset, &ok);
        // A cancelled box returns an empty text, so to the caller an empty typed text and a cancel
        // look the same.
        return ok ? text : QString();
    }

    QString openFile(QWidget *parent, const QString &title, const QString &filter, const QString &start) override
    {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }

    QString saveFile(QWidget *parent, const QString &title, const QString &filter, const QString &start) override
    {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    }

    QString folder(QWidget *parent, const QString &title, const QString &start) override
    {
        return QFileDialog::getExistingDirectory(parent, title, start);
    }

    QString password(QWidget *parent, const QString &title, const QString &prompt, bool *remember) override
    {
        PasswordDialog box(parent, title, prompt);
        // The "remember" box is added only when the caller has somewhere to store its state.
        if (remember)
            box.addRememberBox();
        const bool accepted = box.exec() == QDialog::Accepted;
        // A cancelled field reports false here even if its box was ticked.
        if (remember)
            *remember = accepted && box.remembered();
        return accepted ? box.password() : QString();
    }
};

// A single pointer shared by dialogs() and setDialogs(); null stands for the Qt implementation.
Dialogs *&current()
{
    static Dialogs *d = nullptr;
    return d;
}

}  // namespace

// Default for implementations that never pick a folder: it answers as cancelled.
QString Dialogs::folder(QWidget *, const QString &, const QString &) { return {}; }
QString Dialogs::password(QWidget *, const QString &, const QString &, bool *remember)
{
    // Cleared so the caller never reads a stale "remember" after a cancel.
    if (remember)
        *remember = false;
    return {};
}

Dialogs &dialogs()
{
    // The Qt implementation is built on the first call and lives to the end of the program. The
    // installed pointer is checked on every call, so setDialogs(nullptr) falls back to it at once.
    static QtDialogs qt;
    return current() ? *current() : qt;
}

void setDialogs(Dialogs *d) { current() = d; }

// The override cursors stack, so nested BusyPointers each restore one level, in reverse order.
BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }

void showError(QWidget *parent, const QString &description, const QString &prefix)
{
    // The prefix is joined straight onto the description; an empty prefix shows the description
    // alone.
    critical(parent, QStringLiteral("Erro"), prefix + description);
}

void installDatabaseErrorReporter()
{
    // When no window is active the box has no parent.
    setOpenErrorReporter(
        [](const QString &message) { critical(QApplication::activeWindow(), QStringLiteral("Erro"), message); });
    setOpenNoticeReporter(
        [](const QString &notice) { warn(QApplication::activeWindow(), QStringLiteral("Banco de dados"), notice); });
}

QString serverPasswordPrompt(const QString &locationShown, bool refusedBefore)
{
    const QString ask =
        QStringLiteral("O servidor do catálogo (%1) pede uma senha para o usuário. Digite a senha:").arg(locationShown);
    return refusedBefore ? QStringLiteral("A senha informada foi recusada pelo servidor. ") + ask : ask;
}

void installServerPasswordAsker()
{
    setServerPasswordAsker([](const QString &location, bool refusedBefore) {
        QString typed = dialogs().password(QApplication::activeWindow(), QStringLiteral("Senha do servidor"),
                                           serverPasswordPrompt(location, refusedBefore));
        // Both an empty text and a cancel reach takeUtf8 as an empty string.
        return takeUtf8(typed);
    });
}

QString cataloguePasswordPrompt(const QString &path, bool refusedBefore)
{
    const QString ask = QStringLiteral(
                            "O banco de dados \"%1\" está protegido por uma senha própria. Digite a senha do banco de "
                            "dados:")
                            .arg(path);
    return refusedBefore ? QStringLiteral("A senha informada está incorreta ou o arquivo está danificado. ") + ask
                         : ask;
}

void installCataloguePasswordAsker()
{
    setCataloguePasswordAsker([](const QString &path, bool refusedBefore) {
        // answer.remember is filled in by password() and stays false when the field is cancelled.
        CataloguePassword answer;
        QString typed = dialogs().password(QApplication::activeWindow(), QStringLiteral("Senha do banco de dados"),
                                           cataloguePasswordPrompt(path, refusedBefore), &answer.remember);
        answer.password = takeUtf8(typed);
        return answer;
    });
}

}  // namespace zel
