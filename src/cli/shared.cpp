#include "cli/shared.h"

#include "common/hiddeninput.h"
#include "common/listmodel.h"
#include "data/catalog.h"
#include "data/serverdialect.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/scan/readdisc.h"
#include "discs/store/disctexts.h"

#include <QThread>

#include <unistd.h>

namespace cli {

using namespace zel::discs;

std::atomic<bool> stopAsked{false};

// How the password of a catalogue file with its own one can be given, for the message of a failed open.
QString passwordWays()
{
    return QStringLiteral(
        "Informe a senha do banco de dados de uma destas formas: guarde-a no chaveiro deste computador (marque "
        "\"Lembrar neste computador\" ao digitá-la no programa), defina a variável de ambiente ZELMORA_SENHA, ou "
        "execute o comando em um terminal para digitá-la.");
}

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

// A password typed on the terminal without echo; empty when it is not one or the input ended.
QByteArray typedPassword(QTextStream &err, const QString &prompt)
{
    if (!stdinIsTerminal())
        return {};
    return zel::readHiddenLine(STDIN_FILENO, err, prompt + u' ').value_or(QByteArray());
}

// A password written in an address on the command line is seen by every user of the computer (ps, the
// shell's history): said on the error stream, with the ways that keep it out of sight.
void warnPasswordOnCommandLine(QTextStream &err, const QString &location)
{
    if (zel::passwordInLocation(location).isEmpty())
        return;
    err << QStringLiteral("Atenção: a senha escrita no endereço do servidor fica visível para todos os usuários deste "
                          "computador (no comando ps e no histórico do terminal); use o arquivo ~/.pgpass, a variável "
                          "de ambiente PGPASSWORD ou digite a senha quando ela for pedida.")
        << Qt::endl;
}

int usageError(QTextStream &err, const QString &command, const QString &what)
{
    err << kProgram << QStringLiteral(": ") << what << QLatin1Char('\n')
        << QStringLiteral("Use \"zelmora-cli %1 --help\" para ver como usar.").arg(command) << Qt::endl;
    return Usage;
}

// Characters that change the direction of the text after them (U+202A-U+202E, U+2066-U+2069, the marks
// U+200E, U+200F and U+061C): on a terminal they would make a name read as another.
bool reordersText(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// A text from the catalogue or a disc, shown on a terminal: control characters (an escape sequence in a
// file name, say) and direction overrides are written as \xHH or \uHHHH, so they cannot act on the
// terminal. Elsewhere (a pipe, a file) the text goes as it is.
QString shownOnTerminal(const QString &text, bool terminal)
{
    if (!terminal)
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && !reordersText(c.unicode()))
            shown += c;
        else if (c.unicode() < 0x80)
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            shown += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    }
    return shown;
}

int fail(QTextStream &err, const QString &message)
{
    err << message << Qt::endl;
    return Failed;
}

// Opens the catalogue the location setting names, with the password setting, or gives nothing;
// the opening error goes to the error stream. A server that asks for a password none of libpq's ways
// gives is answered on the terminal, without echo, when standard input is one; otherwise nobody asks.
// passwordGiven: set when the password of a file with its own one was given here, not found in the keyring.
zel::Connection *openCatalogue(QTextStream &err, bool *passwordGiven)
{
    zel::setOpenErrorReporter([&err](const QString &message) { err << message << Qt::endl; });
    OpenNotices notices(err);
    zel::ServerPasswordAsker onTerminal;
    if (::isatty(STDIN_FILENO) == 1)
        onTerminal = [&err](const QString &location, bool refusedBefore) {
            return zel::readHiddenLine(STDIN_FILENO, err, zel::serverPasswordPrompt(location, refusedBefore) + u' ')
                .value_or(QByteArray());
        };
    zel::setServerPasswordAsker(onTerminal);
    FilePasswords passwords(err);
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        passwords.explain();
    if (passwordGiven)
        *passwordGiven = db && passwords.given();
    zel::setServerPasswordAsker({});
    zel::setOpenErrorReporter({});
    return db;
}

// True about every 30 ms of work: where a write ends a slice and shows how far it is.
std::function<bool()> everySlice()
{
    return [timer = QElapsedTimer()]() mutable {
        if (!timer.isValid())
            timer.start();
        if (timer.elapsed() < 30)
            return false;
        timer.restart();
        return true;
    };
}

// Another computer holds the catalogue: said once per wait (the seconds, on a terminal), then a short pause.
void tellWaiting(Progress &progress, QTextStream &err, bool terminal, int waitedMs, bool removing)
{
    const QString text = texts::waitingForLock(removing, waitedMs / 1000);
    if (terminal)
        progress.show(text, true);
    else if (waitedMs == 0)
        err << text << Qt::endl;
    QThread::msleep(50);
}
// Lists location (a folder or mount point, or an image file) into list exactly as "ADICIONAR CD/DVD" does,
// the progress on the terminal, a stop asked for read. Returns Ok, or the exit status once the refusal or
// the cancelling has been told on the error stream.
int listLocation(const QString &location, bool archives, zel::ListModel &list, Progress &progress,
                 QTextStream &err, bool terminal, Listing &listed)
{
    int folderEnd = 0;
    bool listing = false;
    ScanHooks hooks;
    hooks.setRange = [&](int end) {
        folderEnd = end;
        listing = true;
    };
    hooks.setValue = [&](int i) {
        progress.show(listing ? QStringLiteral("Listando pasta %1 de %2").arg(i + 1).arg(folderEnd)
                              : QStringLiteral("Lendo pastas: %1").arg(i));
    };
    hooks.events = [](bool) {};
    hooks.cancelled = [] { return stopAsked.load(); };
    DiscRead read = readDisc(location, true, archives, IconCaller::Include, list, [&] { return hooks; });
    progress.finish();
    listed.unreadable = read.unreadable;
    for (const std::string &path : read.unreadablePaths)
        listed.unreadablePaths << shownOnTerminal(QString::fromStdString(path), terminal);
    listed.gaps = std::move(read.gaps);
    switch (read.outcome) {
    case DiscRead::Outcome::Listed:
        return Ok;
    case DiscRead::Outcome::Cancelled:
        return fail(err, texts::cancelled());
    case DiscRead::Outcome::Unreadable:
        return fail(err, texts::unreadableDrive());
    case DiscRead::Outcome::ImageRefused:
        return fail(err, imageErrorMessage(location, read.imageError));
    }
    return Failed;
}

// A CSV field: quoted when it holds a separator, a quote or a line break; quotes doubled. A text that a
// spreadsheet would take for a formula (beginning with =, +, -, @, a tab or a carriage return) gets an
// apostrophe before it, as the common advice against formula injection says: the spreadsheet then shows
// the text, and the apostrophe tells a reader of the file that it was added.
QString csvField(const QString &text)
{
    QString s = text;
    if (!s.isEmpty() && QStringLiteral("=+-@\t\r").contains(s.front()))
        s.prepend(QLatin1Char('\''));
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A field of a tab-separated line: tabs and line breaks shown as \t, \n, \r so each file stays one line.
QString tsvField(const QString &s)
{
    if (!s.contains(QLatin1Char('\t')) && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    q.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    q.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return q;
}

}  // namespace cli
