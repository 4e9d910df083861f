#pragma once
// Message boxes, Yes/No questions, the input box, the password field, the file dialogs and the folder picker go
// through this interface. The program uses the Qt implementation; tests
// install a scripted one that records each call and returns queued answers.

#include <QString>

class QWidget;

namespace zel {

enum class MsgIcon { Information, Exclamation, Critical, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(QWidget *parent, MsgIcon icon, const QString &title, const QString &text) = 0;
    // Question icon, Yes and No buttons; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // The input box: returns the typed text, or an empty text when cancelled.
    virtual QString input(QWidget *parent, const QString &title, const QString &prompt, const QString &preset) = 0;
    // File dialogs with one filter ("Descrição (*.ext)"); an empty result means cancelled.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &filter, const QString &start) = 0;
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &filter, const QString &start) = 0;
    // The folder picker, starting at start; an empty result means cancelled. Implementations that
    // never pick a folder may leave it: it then answers as cancelled.
    virtual QString folder(QWidget *parent, const QString &title, const QString &start);
    // The password field (PasswordDialog): returns the typed text, or an empty text when cancelled.
    // Implementations that never ask for one may leave it: it then answers as cancelled. With remember, the
    // field has the box "Lembrar neste computador", whose state is answered there.
    virtual QString password(QWidget *parent, const QString &title, const QString &prompt, bool *remember = nullptr);
};

Dialogs &dialogs();
// Installs another implementation (tests); nullptr restores the Qt one. Not owned.
void setDialogs(Dialogs *dialogs);

// Shows the busy pointer while it lives.
struct BusyPointer {
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

// Shorthands for the program's usual boxes.
inline void info(QWidget *p, const QString &title, const QString &text)
{
    dialogs().message(p, MsgIcon::Information, title, text);
}
inline void warn(QWidget *p, const QString &title, const QString &text)
{
    dialogs().message(p, MsgIcon::Exclamation, title, text);
}
inline void critical(QWidget *p, const QString &title, const QString &text)
{
    dialogs().message(p, MsgIcon::Critical, title, text);
}
// The general failure message: "Ocorreu o seguinte erro: " + description, title "Erro".
void showError(QWidget *parent, const QString &description,
               const QString &prefix = QStringLiteral("Ocorreu o seguinte erro: "));

// Routes the catalogue's opening errors to a critical message box titled "Erro".
void installDatabaseErrorReporter();
// Asks for a server's password, when the server wants one that libpq's own ways do not give, through the
// password field titled "Senha do servidor"; cancelling leaves the catalogue unopened.
void installServerPasswordAsker();
// The prompt of that field for a location as it may be shown; refusedBefore: a password given before
// was refused.
QString serverPasswordPrompt(const QString &locationShown, bool refusedBefore);
// Asks for the password of a catalogue file that the one at hand does not open, through the password field
// titled "Senha do banco de dados", with "Lembrar neste computador"; cancelling leaves it unopened.
void installCataloguePasswordAsker();
// The prompt of that field for the file; refusedBefore: the password typed before was wrong.
QString cataloguePasswordPrompt(const QString &path, bool refusedBefore);

}  // namespace zel
