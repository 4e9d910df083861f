#pragma once
// Shared test support: a fresh temporary program folder, settings file and
// catalogue for each test; scripted dialogs; a recording shell.

#include "common/dialogs.h"
#include "common/shell.h"
#include "data/database.h"
#include "data/keyring.h"

#include <QList>

class QAbstractItemView;
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace zel::test {

// The catalogue tests run twice: on a catalogue file, and on a catalogue on the test cluster's server
// when ZELMORA_TEST_SERVER names the cluster's state file (the CTest runs named *_server).
bool onServer();
// The location of this test program's own database on the test cluster (created, with the catalogue's
// tables, at the first call).
QString serverTestLocation();
// The test cluster's folder (its socket, and tls/ with the test authority's certificate ca.crt and another
// authority's, outra.crt) and the port it takes TLS connections at on 127.0.0.1.
QString serverClusterFolder();
int serverClusterPort();

// A catalogue of its own on the test cluster, owned by the role zt_senha, which must log in with the
// password kServerPassword (created at the first call). The location names no password.
QString passwordServerLocation();
inline const QByteArray kServerPassword = "zt-senha-5093";

// The test cluster's server stopped at once, as a crash or a power cut stops it (every connection to it is
// lost; pgcluster.sh pause), and started again on the same databases (pgcluster.sh resume). Server run
// only. A server a test leaves stopped is started again when the test ends (AppTest::TearDown).
void stopServer();
void startServer();
bool serverStopped();

// Stops the test cluster's server while one of the program's statements is under way: "another computer"
// holds an exclusive lock on table, so that the program's next statement that reads or writes it waits
// there; once the server shows a statement waiting for that lock, the server is stopped, from a thread of
// its own (the waiting statement may hold the program's only thread, with no events running).
class ServerStopInStatement {
public:
    explicit ServerStopInStatement(const char *table);
    ~ServerStopInStatement();
    ServerStopInStatement(const ServerStopInStatement &) = delete;
    ServerStopInStatement &operator=(const ServerStopInStatement &) = delete;
    // Once the statement has ended: true when the server was stopped while it waited (the watch ends here).
    bool stopped();

private:
    std::unique_ptr<Connection> m_holder;
    std::thread m_watch;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_done{false};
};

// For a test that needs the test cluster's server: skipped on the file run.
#define ZEL_SERVER_ONLY() \
    do { \
        if (!::zel::test::onServer()) \
            GTEST_SKIP() << "needs the test cluster's server"; \
    } while (0)

// For a test about the catalogue file itself (its bytes, its key, its lock, its folder): skipped on the
// server run.
#define ZEL_FILE_ONLY() \
    do { \
        if (::zel::test::onServer()) \
            GTEST_SKIP() << "about the catalogue file"; \
    } while (0)

// One recorded dialog call.
struct DialogCall {
    QString kind;  // "message", "question", "input", "password", "open", "save", "folder"
    MsgIcon icon = MsgIcon::Information;
    QString title;
    QString text;  // message or prompt; start of a file dialog or folder picker
    QString preset;  // input preset, file filter for file dialogs; "lembrar" for a password field with the box
};

class ScriptedDialogs final : public Dialogs {
public:
    // Queued answers, used in order by question/input/password/openFile/saveFile/folder (answerFile answers
    // the file dialogs and the folder picker alike). An unanswered question says No; an unanswered input,
    // password field, file dialog or folder picker is cancelled.
    void answerYes() { m_questions.push_back(true); }
    void answerNo() { m_questions.push_back(false); }
    void answerInput(const QString &text) { m_texts.push_back(text); }
    // remember: the answer of the box "Lembrar neste computador" when the field has it.
    void answerPassword(const QString &text, bool remember = false) { m_passwords.push_back({text, remember}); }
    void answerFile(const QString &path) { m_files.push_back(path); }

    const std::vector<DialogCall> &calls() const { return m_calls; }
    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    const DialogCall &last() const;
    void clear() { m_calls.clear(); }

    void message(QWidget *, MsgIcon icon, const QString &title, const QString &text) override;
    bool question(QWidget *, const QString &title, const QString &text) override;
    QString input(QWidget *, const QString &title, const QString &prompt, const QString &preset) override;
    QString password(QWidget *, const QString &title, const QString &prompt, bool *remember) override;
    QString openFile(QWidget *, const QString &title, const QString &filter, const QString &start) override;
    QString saveFile(QWidget *, const QString &title, const QString &filter, const QString &start) override;
    QString folder(QWidget *, const QString &title, const QString &start) override;

private:
    QString nextFile();
    std::vector<DialogCall> m_calls;
    std::deque<bool> m_questions;
    std::deque<QString> m_texts;
    std::deque<std::pair<QString, bool>> m_passwords;
    std::deque<QString> m_files;
};

// Passes every dialog to the scripted dialogs and notes, at each message box, what watch() returns then
// (the rows an open list shows, say), to tell the order of a message and a reload; atQuestion acts while a
// question is on the screen.
class WatchingDialogs final : public Dialogs {
public:
    WatchingDialogs(Dialogs &inner, std::function<int()> watch) : m_inner(inner), m_watch(std::move(watch)) {}
    QList<int> atMessage;
    void message(QWidget *p, MsgIcon icon, const QString &title, const QString &text) override
    {
        atMessage << m_watch();
        m_inner.message(p, icon, title, text);
    }
    // Runs once, at the next question, before it is answered (what another computer does meanwhile).
    std::function<void()> atQuestion;
    bool question(QWidget *p, const QString &t, const QString &x) override
    {
        if (atQuestion)
            std::exchange(atQuestion, {})();
        return m_inner.question(p, t, x);
    }
    QString input(QWidget *p, const QString &t, const QString &x, const QString &y) override
    {
        return m_inner.input(p, t, x, y);
    }
    QString password(QWidget *p, const QString &t, const QString &x, bool *r) override
    {
        return m_inner.password(p, t, x, r);
    }
    QString openFile(QWidget *p, const QString &t, const QString &f, const QString &s) override
    {
        return m_inner.openFile(p, t, f, s);
    }
    QString saveFile(QWidget *p, const QString &t, const QString &f, const QString &s) override
    {
        return m_inner.saveFile(p, t, f, s);
    }
    QString folder(QWidget *p, const QString &t, const QString &s) override { return m_inner.folder(p, t, s); }

private:
    Dialogs &m_inner;
    std::function<int()> m_watch;
};

// A keyring in memory, the tests' stand-in for the desktop's (entries by keyringName).
class MemoryKeyring final : public Keyring {
public:
    std::map<QString, QByteArray> entries;
    std::optional<QByteArray> read(const QString &file) override
    {
        const auto found = entries.find(keyringName(file));
        return found == entries.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }
    bool write(const QString &file, const QByteArray &password) override
    {
        entries[keyringName(file)] = password;
        return true;
    }
    bool remove(const QString &file) override
    {
        entries.erase(keyringName(file));
        return true;
    }
};

class RecordingShell final : public Shell {
public:
    QStringList opened;
    QStringList started;
    void open(const QString &pathOrUrl) override { opened << pathOrUrl; }
    bool start(const QString &program) override
    {
        started << program;
        return true;
    }
};

// A test case with its own program folder, settings and (optionally) catalogue.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh, empty catalogue named by the location setting: dados.mde with the ten tables in the program
    // folder, or, on the server run, this program's database on the test cluster emptied. Returns its
    // location.
    QString createCatalogue();
    QString folder() const { return m_dir->path(); }
    // Runs a statement with bound values on a connection of its own (fixtures).
    void exec(const char *sql, const QStringList &values = {});
    // From now on the catalogue refuses to store a file named name, with the message "disco cheio" (a
    // trigger of the engine's own kind); allowEveryFile() takes it away.
    void refuseFileNamed(const char *name);
    void allowEveryFile();
    // First column of every row of a query, as text.
    QStringList column(const char *sql, const QStringList &values = {});

    ScriptedDialogs dialogs;
    RecordingShell shell;

    // The fixture's own connection to the catalogue the setting names.
    Connection &fixtureConnection();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_fixture;
};

// A test case that starts on a fresh, empty catalogue: the media and book fixtures and their shared tests.
// Every such catalogue is made here, by createCatalogue, so that where it is made can change in one place.
class CatalogueTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
    }
};

// Every row of the ten tables of the catalogue at location (opened with the program's password), in the
// order they were added: "table|cell|cell…", each cell its stored bytes, a NULL as "<NULL>". Two
// catalogues holding the same rows give the same list, whatever engine each lives in.
QByteArrayList catalogueRows(const QString &location);
// The same for a catalogue file opened with exactly that password (none other tried).
QByteArrayList catalogueRows(const QString &file, const QByteArray &key);

// The child of a window with this objectName and type; throws (the test fails) when there is none.
template <typename T>
T *child(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("no child named ") + name);
    return found;
}

template <typename T>
T *child(const QObject *parent, const QString &name)
{
    return child<T>(parent, name.toLatin1().constData());
}
// The first child of a window of this type; throws (the test fails) when there is none.
template <typename T>
T *child(const QObject *parent)
{
    T *found = parent->findChild<T *>();
    if (!found)
        throw std::logic_error(std::string("no child of the type asked for"));
    return found;
}

// Double-clicks the current row of a list as a person does (press and release, then the double-click),
// once its window is on screen; false when the window never showed.
bool doubleClickCurrentRow(QAbstractItemView *view);

// Closes and deletes every top-level window.
void closeAllWindows();

// Removes a tree whose paths may be longer than the system takes (below the folder parent, an open
// descriptor or AT_FDCWD).
void removeAt(int parent, const char *name);
void removeTree(const QString &path);

// A folder whose contents can be read but not written, as a catalogue on a CD, a read-only share or a
// folder without write permission is: a read-only tmpfs when the tests run as root (root writes through
// any permission), the permissions taken away otherwise. The files are copied in before it turns
// read-only. ok() is false when the machine allows neither (the test then skips).
class ReadOnlyPlace {
public:
    ReadOnlyPlace(const QString &path, const QStringList &files);
    ~ReadOnlyPlace();
    ReadOnlyPlace(const ReadOnlyPlace &) = delete;
    ReadOnlyPlace &operator=(const ReadOnlyPlace &) = delete;
    bool ok() const { return m_ok; }
    QString path() const { return m_path; }
    // The copy of a file given to the constructor.
    QString file(const QString &original) const;

private:
    QString m_path;
    bool m_mounted = false;
    bool m_ok = false;
};

}  // namespace zel::test
