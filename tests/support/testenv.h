#pragma once
// Shared test support: a fresh temporary program folder, settings file and
// catalogue for each test; scripted dialogs; a recording shell.

#include "common/dialogs.h"
#include "common/shell.h"
#include "data/database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <deque>
#include <memory>

namespace zel::test {

// One recorded dialog call.
struct DialogCall {
    QString kind;  // "message", "question", "input", "open", "save"
    MsgIcon icon = MsgIcon::Information;
    QString title;
    QString text;     // message or prompt
    QString preset;   // input preset, file filter for file dialogs
};

class ScriptedDialogs final : public Dialogs {
public:
    // Queued answers, used in order by question/input/openFile/saveFile.
    // An unanswered question says No; an unanswered input or file dialog is cancelled.
    void answerYes() { m_questions.push_back(true); }
    void answerNo() { m_questions.push_back(false); }
    void answerInput(const QString &text) { m_texts.push_back(text); }
    void answerFile(const QString &path) { m_files.push_back(path); }

    const std::vector<DialogCall> &calls() const { return m_calls; }
    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    const DialogCall &last() const;
    void clear() { m_calls.clear(); }

    void message(QWidget *, MsgIcon icon, const QString &title, const QString &text) override;
    bool question(QWidget *, const QString &title, const QString &text) override;
    QString input(QWidget *, const QString &title, const QString &prompt, const QString &preset) override;
    QString openFile(QWidget *, const QString &title, const QString &filter, const QString &start) override;
    QString saveFile(QWidget *, const QString &title, const QString &filter, const QString &start) override;

private:
    std::vector<DialogCall> m_calls;
    std::deque<bool> m_questions;
    std::deque<QString> m_texts;
    std::deque<QString> m_files;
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

    // Creates dados.mde with the ten tables in the program folder.
    QString createCatalogue();
    QString folder() const { return m_dir->path(); }
    // Runs a statement with bound values on a connection of its own (fixtures).
    void exec(const char *sql, const QStringList &values = {});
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

// Closes and deletes every top-level window.
void closeAllWindows();

}  // namespace zel::test
