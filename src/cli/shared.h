#pragma once
// What the commands of zelmora-cli share: the stop asked for, the catalogue's opening with its password ways,
// messages and fields as a terminal or a file takes them, the progress line, and the listing of a disc.

#include "cli/cli.h"
#include "common/dialogs.h"
#include "data/catalog.h"
#include "discs/scan/disclisting.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <functional>

namespace zel {
class CommandParser;
class Connection;
class ListModel;
}  // namespace zel

namespace cli {

// Set by requestStop() (a signal): every command reads it where it can stop.
extern std::atomic<bool> stopAsked;

inline const QString kProgram = QStringLiteral("zelmora-cli");

// How the password of a catalogue file with its own one can be given.
QString passwordWays();
bool stdinIsTerminal();
// A password typed on the terminal without echo; empty when it is not one or the input ended.
QByteArray typedPassword(QTextStream &err, const QString &prompt);
// Who gives the password of a catalogue file that neither the default one nor the keyring opens: the
// variable ZELMORA_SENHA first, then the terminal when standard input is one.
class FilePasswords {
public:
    explicit FilePasswords(QTextStream &err) : m_err(err)
    {
        zel::setCataloguePasswordAsker([this](const QString &path, bool refusedBefore) {
            ++m_asked;
            const QByteArray variable = qgetenv("ZELMORA_SENHA");
            if (!variable.isEmpty() && m_asked == 1)
                return zel::CataloguePassword{variable, false};
            if (!variable.isEmpty() && m_asked == 2 && refusedBefore) {
                m_variableWrong = true;
                if (stdinIsTerminal())
                    m_err << variableWrongText() << Qt::endl;
            }
            // A password typed after the variable's was refused is asked for as the first one.
            const bool typedWrong = refusedBefore && m_asked > (variable.isEmpty() ? 1 : 2);
            return zel::CataloguePassword{typedPassword(m_err, zel::cataloguePasswordPrompt(path, typedWrong)), false};
        });
    }
    ~FilePasswords() { zel::setCataloguePasswordAsker({}); }
    // True once a password was given here (the variable's or a typed one).
    bool given() const { return m_asked > 0; }
    // After a failed open: says what was wrong with the password and how to give it.
    void explain()
    {
        if (m_asked == 0)
            return;
        if (m_variableWrong && !stdinIsTerminal())
            m_err << variableWrongText() << Qt::endl;
        m_err << passwordWays() << Qt::endl;
    }

private:
    QTextStream &m_err;
    static QString variableWrongText()
    {
        return QStringLiteral(
            "A senha da variável de ambiente ZELMORA_SENHA está incorreta ou o arquivo do banco de dados está "
            "danificado.");
    }
    int m_asked = 0;
    bool m_variableWrong = false;
};

// What an opening did on its own (a copy left by an interrupted password change, removed or put back) goes to
// the error stream while this lives.
class OpenNotices {
public:
    explicit OpenNotices(QTextStream &err)
    {
        zel::setOpenNoticeReporter([&err](const QString &notice) { err << notice << Qt::endl; });
    }
    ~OpenNotices() { zel::setOpenNoticeReporter({}); }
    OpenNotices(const OpenNotices &) = delete;
    OpenNotices &operator=(const OpenNotices &) = delete;
};

// A password written in an address on the command line is seen by every user of the computer (ps, the
// shell's history): said on the error stream, with the ways that keep it out of sight.
void warnPasswordOnCommandLine(QTextStream &err, const QString &location);
int usageError(QTextStream &err, const QString &command, const QString &what);
// A text from the catalogue or a disc, shown on a terminal: control characters (an escape sequence in a
// file name, say) and direction overrides are written as \xHH or \uHHHH, so they cannot act on the
// terminal. Elsewhere (a pipe, a file) the text goes as it is.
QString shownOnTerminal(const QString &text, bool terminal);
int fail(QTextStream &err, const QString &message);
// Opens the catalogue the location setting names, with the password setting, or gives nothing;
// the opening error goes to the error stream. A server that asks for a password none of libpq's ways
// gives is answered on the terminal, without echo, when standard input is one; otherwise nobody asks.
// passwordGiven: set when the password of a file with its own one was given here, not found in the keyring.
zel::Connection *openCatalogue(QTextStream &err, bool *passwordGiven = nullptr);

// A progress line redrawn in place on a terminal, no more often than it can be read.
class Progress {
public:
    Progress(QTextStream &err, bool terminal) : m_err(err), m_terminal(terminal) { m_timer.start(); }
    ~Progress() { finish(); }
    void show(const QString &text, bool now = false)
    {
        if (!m_terminal || (!now && m_shown && m_timer.elapsed() < 100))
            return;
        m_timer.restart();
        const QString line = text.leftJustified(m_width);
        m_width = int(text.size());
        m_err << QLatin1Char('\r') << line << Qt::flush;
        m_shown = true;
    }
    void finish()
    {
        if (m_shown)
            m_err << QLatin1Char('\r') << QString(m_width, QLatin1Char(' ')) << QLatin1Char('\r') << Qt::flush;
        m_shown = false;
        m_width = 0;
    }

private:
    QTextStream &m_err;
    bool m_terminal;
    bool m_shown = false;
    int m_width = 0;
    QElapsedTimer m_timer;
};

// True about every 30 ms of work: where a write ends a slice and shows how far it is.
std::function<bool()> everySlice();
// Another computer holds the catalogue: said once per wait (the seconds, on a terminal), then a short pause.
void tellWaiting(Progress &progress, QTextStream &err, bool terminal, int waitedMs, bool removing);

// What a listing could not read.
struct Listing {
    size_t unreadable = 0;
    QStringList unreadablePaths;  // the first of them, as shown
    zel::discs::ListingGaps gaps;  // every one of them, the root, and whether the disc went away
};

// Lists location (a folder or mount point, or an image file) into list exactly as "ADICIONAR CD/DVD" does,
// the progress on the terminal, a stop asked for read. Returns Ok, or the exit status once the refusal or
// the cancelling has been told on the error stream.
int listLocation(const QString &location, bool archives, zel::ListModel &list, Progress &progress,
                 QTextStream &err, bool terminal, Listing &listed);

// A field of a CSV line, and of a tab-separated one.
QString csvField(const QString &text);
QString tsvField(const QString &s);

}  // namespace cli
