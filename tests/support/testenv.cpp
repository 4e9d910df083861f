/*
 * Implements the shared test support. ScriptedDialogs records every dialog call in one list and
 * hands out queued answers, one queue per kind. AppTest gives each test a temporary program
 * folder, a settings file and the scripted dialogs and shell, and undoes all of them in TearDown.
 * On the server run, the catalogue lives in a database of this process on the test cluster, made
 * once at the first call; stopServer and startServer drive the cluster's script. The rest dumps
 * catalogue rows for comparison and makes unusual folders.
 */
#include "support/testenv.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "data/catalog.h"
#include "data/catalogversion.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractItemView>
#include <QTest>
#include <QWidget>

namespace zel::test {

// Filters the single call list by kind, so questions, inputs and file dialogs recorded between
// message boxes are skipped.
QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const auto &c : m_calls) {
        if (c.kind == QLatin1String("message"))
            out << c.text;
    }
    return out;
}

const DialogCall &ScriptedDialogs::last() const
{
    // The static empty call is returned when nothing was recorded, so the reference stays valid
    // after the call.
    static const DialogCall none;
    return m_calls.empty() ? none : m_calls.back();
}

void ScriptedDialogs::message(QWidget *, MsgIcon icon, const QString &title, const QString &text)
{
    m_calls.push_back({QStringLiteral("message"), icon, title, text, {}});
}

bool ScriptedDialogs::question(QWidget *, const QString &title, const QString &text)
{
    // The call is recorded before the queue is consulted, so an unanswered question still shows in
    // calls() and answers false.
    m_calls.push_back({QStringLiteral("question"), MsgIcon::Question, title, text, {}});
    if (m_questions.empty())
        return false;
    const bool answer = m_questions.front();
    m_questions.pop_front();
    return answer;
}

QString ScriptedDialogs::input(QWidget *, const QString &title, const QString &prompt, const QString &preset)
{
    m_calls.push_back({QStringLiteral("input"), MsgIcon::Question, title, prompt, preset});
    if (m_texts.empty())
        return {};
    QString t = m_texts.front();
    m_texts.pop_front();
    return t;
}

QString ScriptedDialogs::password(QWidget *, const QString &title, const QString &prompt, bool *remember)
{
    // "lembrar" goes into preset only when a remember pointer is passed, so a test can tell
    // whether the field offered the box.
    m_calls.push_back({QStringLiteral("password"), MsgIcon::Question, title, prompt,
                       remember ? QStringLiteral("lembrar") : QString()});
    // Set to false first, so a cancelled field (empty queue) never reports the password as kept.
    if (remember)
        *remember = false;
    if (m_passwords.empty())
        return {};
    const auto [text, kept] = m_passwords.front();
    m_passwords.pop_front();
    if (remember)
        *remember = kept;
    return text;
}

QString ScriptedDialogs::openFile(QWidget *, const QString &title, const QString &filter, const QString &start)
{
    // As for DialogCall, the start folder goes into text and the filter into preset.
    m_calls.push_back({QStringLiteral("open"), MsgIcon::Information, title, start, filter});
    return nextFile();
}

QString ScriptedDialogs::saveFile(QWidget *, const QString &title, const QString &filter, const QString &start)
{
    m_calls.push_back({QStringLiteral("save"), MsgIcon::Information, title, start, filter});
    return nextFile();
}

QString ScriptedDialogs::folder(QWidget *, const QString &title, const QString &start)
{
    m_calls.push_back({QStringLiteral("folder"), MsgIcon::Information, title, start, {}});
    return nextFile();
}

// openFile, saveFile and folder share this one queue, so answers are used in the order those
// dialogs appear, whatever their kind.
QString ScriptedDialogs::nextFile()
{
    if (m_files.empty())
        return {};
    QString t = m_files.front();
    m_files.pop_front();
    return t;
}

void closeAllWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        w->close();
        w->deleteLater();
    }
    // With no event loop running between tests, the deleteLater requests are flushed here so the
    // windows are gone before the next step; processEvents then handles whatever the closing
    // posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void AppTest::SetUp()
{
    // A new folder for each test; ASSERT_TRUE leaves SetUp at once if it could not be made.
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    setProgramFolder(m_dir->path());
    settings::setSettingsFile(m_dir->filePath(QStringLiteral("settings.ini")));
    setDialogs(&dialogs);
    setShell(&shell);
    installDatabaseErrorReporter();
    installServerPasswordAsker();
    installCataloguePasswordAsker();
    fecharbanco();
}

void AppTest::TearDown()
{
    closeAllWindows();
    // A server the test left paused is resumed, so the next test finds it running and the flag is
    // reset.
    if (serverStopped())
        startServer();
    // The fixture connection goes before the hooks are cleared and the temporary folder is
    // removed, which happens last because the catalogue file and settings live in it.
    m_fixture.reset();
    fecharbanco();
    setLocationForThisRun({});
    setServerPasswordAsker({});
    setCataloguePasswordAsker({});
    setDialogs(nullptr);
    setShell(nullptr);
    setProgramFolder(QString());
    settings::setSettingsFile(QString());
    m_dir.reset();
}

// The server run is decided only by ZELMORA_TEST_SERVER being non-empty.
bool onServer() { return !qEnvironmentVariableIsEmpty("ZELMORA_TEST_SERVER"); }

namespace {

// Atomic because stopServer is also called from ServerStopInStatement's watcher thread.
std::atomic<bool> stoppedByTest{false};

// Runs the cluster's script as CTest runs it, on the state file the server run names.
void runClusterScript(const char *action)
{
    if (!onServer())
        throw std::logic_error("the test cluster's server is only there on the server run");
    // Runs sh '<ZELMORA_PGCLUSTER>' <action> '<state file>'; a non-zero exit status throws, so the
    // flag below is changed only on success.
    const std::string command = std::string("sh '") + ZELMORA_PGCLUSTER + "' " + action + " '" +
                                qEnvironmentVariable("ZELMORA_TEST_SERVER").toStdString() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("pgcluster.sh " + std::string(action) + " failed");
}

}  // namespace

void stopServer()
{
    runClusterScript("pause");
    stoppedByTest = true;
}

void startServer()
{
    runClusterScript("resume");
    stoppedByTest = false;
}

bool serverStopped() { return stoppedByTest; }

ServerStopInStatement::ServerStopInStatement(const char *table) : m_holder(std::make_unique<Connection>())
{
    m_holder->open(serverTestLocation(), {});
    m_holder->exec("BEGIN");
    m_holder->exec((std::string("LOCK TABLE ") + table + " IN ACCESS EXCLUSIVE MODE").c_str());
    // Computed on this thread, so the static location is already made before the watcher uses it.
    const QString location = serverTestLocation();
    m_watch = std::thread([this, location] {
        try {
            Connection watcher;
            watcher.open(location, {});
            // Every 10 ms counts the ungranted locks of the whole server; the first wait seen
            // pauses the server and ends the thread.
            while (!m_done) {
                Statement waiting(watcher, "SELECT count(*) FROM pg_locks WHERE NOT granted");
                if (waiting.next() && waiting.integer(0) > 0) {
                    stopServer();
                    m_stopped = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } catch (const std::exception &e) {
            // An exception is reported as a test failure instead of leaving the thread, where it
            // would terminate the program.
            ADD_FAILURE() << "watching for a waiting statement failed: " << e.what();
        }
    });
}

bool ServerStopInStatement::stopped()
{
    // Asks the watcher to stop, then joins it, so the answer is final; if no statement ever
    // waited, it is false.
    m_done = true;
    if (m_watch.joinable())
        m_watch.join();
    return m_stopped;
}

ServerStopInStatement::~ServerStopInStatement()
{
    // The watcher is joined before the holder's connection is released.
    stopped();
    // Another computer's lock: its connection went with the server, or it ends here.
    m_holder.reset();
}

QString serverClusterFolder()
{
    // The state file's trimmed content is the cluster's folder.
    QFile state(qEnvironmentVariable("ZELMORA_TEST_SERVER"));
    if (!state.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test cluster's state file cannot be read: it was not started");
    return QString::fromUtf8(state.readAll()).trimmed();
}

int serverClusterPort()
{
    QFile port(serverClusterFolder() + QStringLiteral("/port"));
    if (!port.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test cluster's port file cannot be read");
    // toInt gives 0 when the port file holds no number.
    return port.readAll().trimmed().toInt();
}

QString serverTestLocation()
{
    static const QString location = [] {
        const QString dir = serverClusterFolder();
        const QString server = QStringLiteral("postgresql:///%1?host=") + dir +
                               QStringLiteral("&port=%1&user=zelmora").arg(serverClusterPort());
        // One database per test program run: the programs run side by side.
        const QString name = QStringLiteral("zt_%1").arg(QCoreApplication::applicationPid());
        Connection admin;
        admin.open(server.arg(QStringLiteral("postgres")), {});
        // Dropped first, so a database left by an earlier run with the same process id does not
        // make CREATE fail.
        admin.exec(("DROP DATABASE IF EXISTS " + name.toLatin1()).constData());
        admin.exec(("CREATE DATABASE " + name.toLatin1()).constData());
        const QString mine = server.arg(name);
        zel::createCatalogue(mine, {});
        return mine;
    }();
    return location;
}

QString passwordServerLocation()
{
    static const QString location = [] {
        const QString mine = serverTestLocation();
        const QString server = mine.left(mine.indexOf(QLatin1Char('?')));
        const QString name = server.mid(server.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("_senha");
        Connection admin;
        admin.open(QString(mine).replace(server, QStringLiteral("postgresql:///postgres")), {});
        admin.exec(("DROP DATABASE IF EXISTS " + name.toLatin1()).constData());
        admin.exec(("CREATE DATABASE " + name.toLatin1() + " OWNER zt_senha").constData());
        // Made by the role itself, so that its tables are its own.
        const QString location = QString(mine)
                                     .replace(server, QStringLiteral("postgresql:///") + name)
                                     .replace(QStringLiteral("user=zelmora"), QStringLiteral("user=zt_senha"));
        // The password is appended only for creating the catalogue; the returned location carries
        // none.
        zel::createCatalogue(location + QStringLiteral("&password=") + QString::fromLatin1(kServerPassword), {});
        return location;
    }();
    return location;
}

QString AppTest::createCatalogue()
{
    if (onServer()) {
        const QString location = serverTestLocation();
        // On the server run the settings are pointed at the cluster database, so the program under
        // test opens it too.
        settings::setValue(QString::fromLatin1(settings::kEmRede), QStringLiteral("1"));
        settings::setValue(QString::fromLatin1(settings::kRedeLocal), location);
        Connection c;
        c.open(location, {});
        // A test before this one may have changed the tables (to make the catalogue fail): start over.
        if (!hasCatalogueTables(c) || !hasCatalogueTable(c, "discos_em_gravacao") ||
            catalogueVersion(c) != kCatalogueVersion) {
            c.exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public; GRANT USAGE ON SCHEMA public TO PUBLIC");
            c.close();
            zel::createCatalogue(location, {});
            return location;
        }
        // What refuseFileNamed() left behind.
        c.exec("DROP TRIGGER IF EXISTS cheio ON arquivos; DROP FUNCTION IF EXISTS cheio()");
        // RESTART IDENTITY resets the sequences, so codes start again for each test.
        c.exec("TRUNCATE cadcd, livros, arquivos, cdartista, cddist, cdgenero, cddiretor, livautor, liveditora, "
               "livgenero, discos_em_gravacao RESTART IDENTITY");
        return location;
    }
    // On the file run the catalogue is dados.mde in this test's program folder, with the program's
    // key.
    const QString path = programFile(QStringLiteral("dados.mde"));
    zel::createCatalogue(path, databaseKey());
    return path;
}

Connection &AppTest::fixtureConnection()
{
    // Made lazily, and reopened when closed, when the location setting now names another
    // catalogue, or when it is not healthy.
    if (!m_fixture)
        m_fixture = std::make_unique<Connection>();
    // A server stopped and started again since (stopServer) took the connection with it.
    if (!m_fixture->isOpen() || m_fixture->path() != databasePath() || !m_fixture->healthy())
        m_fixture->open(databasePath(), databaseKey());
    return *m_fixture;
}

void AppTest::exec(const char *sql, const QStringList &values)
{
    // Values bind in order to parameters 1 to n.
    Statement st(fixtureConnection(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
    // Fixtures write rows with codes of their own.
    alignServerCodes(fixtureConnection());
}

void AppTest::refuseFileNamed(const char *name)
{
    // A fixed test name goes into the trigger's text: a trigger takes no parameters.
    const std::string n = name;
    // On the server a trigger calls a plpgsql function, so both are made; on the file run the
    // trigger carries its own WHEN condition and RAISE(ABORT) body.
    if (onServer()) {
        exec(("CREATE FUNCTION cheio() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.nomearq = '" + n +
              "' THEN RAISE EXCEPTION 'disco cheio'; END IF; RETURN NEW; END $$")
                 .c_str());
        exec("CREATE TRIGGER cheio BEFORE INSERT ON arquivos FOR EACH ROW EXECUTE FUNCTION cheio()");
    } else {
        exec(("CREATE TRIGGER cheio BEFORE INSERT ON arquivos WHEN new.nomearq = '" + n +
              "' BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
                 .c_str());
    }
}

void AppTest::allowEveryFile()
{
    // Drops without IF EXISTS, so it is meant to follow refuseFileNamed.
    if (onServer()) {
        exec("DROP TRIGGER cheio ON arquivos");
        exec("DROP FUNCTION cheio()");
    } else {
        exec("DROP TRIGGER cheio");
    }
}

namespace {
// Declared ahead so the two catalogueRows overloads can call it.
QByteArrayList rowsOf(Connection &c);
}  // namespace

QByteArrayList catalogueRows(const QString &location)
{
    Connection c;
    // Opens as the program does, with its key, unlike the overload below, which tries only the
    // given key.
    openCatalogue(c, location, databaseKey());
    return rowsOf(c);
}

QByteArrayList catalogueRows(const QString &file, const QByteArray &key)
{
    Connection c;
    c.open(file, key);
    return rowsOf(c);
}

namespace {
QByteArrayList rowsOf(Connection &c)
{
    QByteArrayList rows;
    for (const CatalogueTable &t : catalogueTables()) {
        std::string columns;
        bool coded = false;
        // Non-ASCII column names are double-quoted, and a table with any such column is ordered by
        // "código", others by rowid; columns {a, código} give SELECT a, "código" FROM t ORDER BY
        // "código".
        for (const char *name : t.columns) {
            const bool ascii = std::all_of(name, name + strlen(name), [](char ch) { return (unsigned char)ch < 0x80; });
            columns += (columns.empty() ? "" : ", ") + (ascii ? std::string(name) : '"' + std::string(name) + '"');
            coded = coded || !ascii;
        }
        const std::string sql = "SELECT " + columns + " FROM " + t.name + " ORDER BY " +
                                (coded ? "\"código\"" : "rowid");
        Statement st(c, sql.c_str());
        while (st.next()) {
            QByteArray row = t.name;
            for (int i = 0; i < int(t.columns.size()); ++i) {
                int n = 0;
                // A null pointer marks SQL NULL; n carries the length, so the stored bytes are
                // kept whole.
                const char *p = st.utf8OrNull(i, &n);
                row += '|';
                row += p ? QByteArray(p, n) : QByteArray("<NULL>");
            }
            rows << row;
        }
    }
    return rows;
}
}  // namespace

QStringList AppTest::column(const char *sql, const QStringList &values)
{
    Statement st(fixtureConnection(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    QStringList out;
    // Only column 0 of each row is read.
    while (st.next())
        out << st.text(0);
    return out;
}

bool doubleClickCurrentRow(QAbstractItemView *view)
{
    if (!QTest::qWaitForWindowExposed(view->window()))
        return false;
    // A single click first selects and focuses the row, as a person's press and release do, before
    // the double-click at the row's centre.
    const QPoint at = view->visualRect(view->currentIndex()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

void removeAt(int parent, const char *name)
{
    // Each level opens relative to its parent's descriptor, so no full path is ever built;
    // O_NOFOLLOW makes a symbolic link fail to open and be unlinked instead of entered, and a
    // plain file fails O_DIRECTORY and is unlinked too.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) {
        // The stream takes over fd, and closedir closes it before the emptied folder is removed.
        DIR *d = ::fdopendir(fd);
        while (dirent *e = ::readdir(d)) {
            if (qstrcmp(e->d_name, ".") && qstrcmp(e->d_name, ".."))
                removeAt(fd, e->d_name);
        }
        ::closedir(d);
        ::unlinkat(parent, name, AT_REMOVEDIR);
    } else {
        ::unlinkat(parent, name, 0);
    }
}

// AT_FDCWD makes a relative path resolve against the current folder.
void removeTree(const QString &path) { removeAt(AT_FDCWD, QFile::encodeName(path).constData()); }

ReadOnlyPlace::ReadOnlyPlace(const QString &path, const QStringList &files) : m_path(path)
{
    QDir().mkpath(path);
    const QByteArray where = QFile::encodeName(path);
    // As root a tmpfs is mounted, since root writes through permission bits; if mounting fails,
    // ok() stays false.
    if (::geteuid() == 0) {
        if (::mount("zelmora-somente-leitura", where.constData(), "tmpfs", 0, "size=64m") != 0)
            return;
        m_mounted = true;
    }
    for (const QString &f : files) {
        // A copy fails, leaving ok() false, if the target already exists.
        if (!QFile::copy(f, file(f)))
            return;
    }
    if (m_mounted) {
        // Turned read-only only after every file has been copied in.
        if (::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return;
    } else {
        // Without root, files become r--r--r-- and the folder r-xr-x---, with no write bit
        // anywhere.
        for (const QString &f : files)
            QFile::setPermissions(file(f), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup);
    }
    // Reached only when every earlier step succeeded.
    m_ok = true;
}

ReadOnlyPlace::~ReadOnlyPlace()
{
    const QByteArray where = QFile::encodeName(m_path);
    // MNT_DETACH unmounts even while files are still open; otherwise the owner gets rwx back so
    // the folder can be removed.
    if (m_mounted)
        ::umount2(where.constData(), MNT_DETACH);
    else
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ReadOnlyPlace::file(const QString &original) const
{
    // Only the file name is kept, so two originals with the same name in different folders map to
    // the same copy.
    return m_path + QLatin1Char('/') + QFileInfo(original).fileName();
}

}  // namespace zel::test
