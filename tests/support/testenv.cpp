#include "support/testenv.h"

#include "data/catalog.h"
#include "data/database.h"
#include "data/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace zel::test {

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
    static const DialogCall none;
    return m_calls.empty() ? none : m_calls.back();
}

void ScriptedDialogs::message(QWidget *, MsgIcon icon, const QString &title, const QString &text)
{
    m_calls.push_back({QStringLiteral("message"), icon, title, text, {}});
}

bool ScriptedDialogs::question(QWidget *, const QString &title, const QString &text)
{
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

QString ScriptedDialogs::openFile(QWidget *, const QString &title, const QString &filter, const QString &start)
{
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void AppTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    setProgramFolder(m_dir->path());
    settings::setSettingsFile(m_dir->filePath(QStringLiteral("settings.ini")));
    setDialogs(&dialogs);
    setShell(&shell);
    installDatabaseErrorReporter();
    fecharbanco();
}

void AppTest::TearDown()
{
    closeAllWindows();
    m_fixture.reset();
    fecharbanco();
    setDialogs(nullptr);
    setShell(nullptr);
    setProgramFolder(QString());
    settings::setSettingsFile(QString());
    m_dir.reset();
}

QString AppTest::createCatalogue()
{
    const QString path = programFile(QStringLiteral("dados.mde"));
    zel::createCatalogue(path, databaseKey());
    return path;
}

Connection &AppTest::fixtureConnection()
{
    if (!m_fixture)
        m_fixture = std::make_unique<Connection>();
    if (!m_fixture->isOpen() || m_fixture->path() != databasePath())
        m_fixture->open(databasePath(), databaseKey());
    return *m_fixture;
}

void AppTest::exec(const char *sql, const QStringList &values)
{
    Statement st(fixtureConnection(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    st.run();
}

QStringList AppTest::column(const char *sql, const QStringList &values)
{
    Statement st(fixtureConnection(), sql);
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values.at(i));
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

}  // namespace zel::test
