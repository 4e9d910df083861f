// Ferramentas → "Senha do banco de dados", and a catalogue with a password of its own opened by the windows:
// the password typed into the password field as a person types it, a wrong one first; restoring a backup
// whose password differs from the catalogue's.
#include "app/backup.h"
#include "app/frmprincipal.h"
#include "common/passworddialog.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/settings.h"
#include "media/frmcd.h"
#include "support/testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;
using zel::test::MemoryKeyring;

namespace {

// Typed key by key into the field, so the keys of a keyboard.
const QByteArray kOwn = QByteArray("Senha Propria 5093 !@#$%&*'\"<>");
const QString kTitle = QStringLiteral("Senha do banco de dados");

// Plays a person at each password field the program shows, in turn: act gets the field once it is active.
class PasswordPerson {
public:
    explicit PasswordPerson(std::vector<std::function<void(PasswordDialog *)>> acts) : m_acts(std::move(acts))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    int played() const { return m_played; }
    QStringList prompts;

private:
    void look()
    {
        auto *box = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last)
            return;
        m_last = box;
        prompts << box->lblsenha->text();
        if (m_played >= int(m_acts.size())) {
            ADD_FAILURE() << "one password field too many";
            box->reject();
            return;
        }
        m_acts[m_played++](box);
        if (box->isVisible())
            box->reject();
    }
    std::vector<std::function<void(PasswordDialog *)>> m_acts;
    QTimer m_timer;
    QPointer<PasswordDialog> m_last;
    int m_played = 0;
};

std::function<void(PasswordDialog *)> types(const QString &text, bool remember = false)
{
    return [text, remember](PasswordDialog *box) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        EXPECT_EQ(box->windowTitle(), kTitle);
        EXPECT_TRUE(box->txtsenha->hasFocus());
        QTest::keyClicks(box->txtsenha, text);
        if (box->chklembrar && remember) {
            QTest::keyClick(box->txtsenha, Qt::Key_Tab);
            EXPECT_TRUE(box->chklembrar->hasFocus());
            QTest::keyClick(box->chklembrar, Qt::Key_Space);
        }
        QTest::mouseClick(box->cmdok, Qt::LeftButton);
    };
}

std::function<void(PasswordDialog *)> cancels()
{
    return [](PasswordDialog *box) {
        QTest::keyClicks(box->txtsenha, "abc");
        QTest::mouseClick(box->cmdcancelar, Qt::LeftButton);
    };
}

}  // namespace

class CataloguePasswordWindows : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (test::onServer())
            return;
        path = createCatalogue();
        exec("INSERT INTO cadcd (titulo) VALUES (?)", {QStringLiteral("Ação & <Reação> 日本 🎬")});
        fecharbanco();
        setKeyring(&ring);
    }
    void TearDown() override
    {
        setKeyring(nullptr);
        if (!path.isEmpty())
            rememberCatalogueKey(path, {});
        AppTest::TearDown();
    }
    // The catalogue as another computer or a later run finds it: its own password, nothing in memory.
    void giveOwnPassword()
    {
        changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
        rememberCatalogueKey(path, {});
        fecharbanco();
    }
    QString ask() const
    {
        return "O banco de dados \"" + path +
               "\" está protegido por uma senha própria. Digite a senha do banco de "
               "dados:";
    }
    QString path;
    MemoryKeyring ring;
};

// In the real password field: a wrong password, then the right one with "Lembrar neste computador" ticked;
// the list opens with the catalogue's rows, and the keyring (never the settings) keeps the password.
TEST_F(CataloguePasswordWindows, AWrongPasswordThenTheRightOneTypedIntoTheField)
{
    ZEL_FILE_ONLY();
    giveOwnPassword();
    setDialogs(nullptr);
    PasswordPerson person({types("errada"), types(QString::fromUtf8(kOwn), true)});
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucontrolecd"));
    setDialogs(&dialogs);
    EXPECT_EQ(person.played(), 2);
    EXPECT_EQ(person.prompts,
              QStringList({ask(), "A senha informada está incorreta ou o arquivo está danificado. " + ask()}));
    auto *list = existingWindow<frmcd>();
    ASSERT_TRUE(list);
    EXPECT_EQ(child<QLabel>(list, "lbltotal")->text(), QStringLiteral("Você tem 1 CDs, DVDs, VHS cadastrados"));
    ASSERT_EQ(ring.entries.count(keyringName(path)), 1u);
    EXPECT_EQ(ring.entries[keyringName(path)], kOwn);
    // Whatever the settings file holds (when there is one), never the password.
    QFile settingsFile(folder() + "/settings.ini");
    if (settingsFile.open(QIODevice::ReadOnly))
        EXPECT_FALSE(settingsFile.readAll().contains(kOwn));
}

// "Cancelar" in the field: no catalogue, the program goes on, and the list window says why it is empty.
TEST_F(CataloguePasswordWindows, CancelLeavesTheProgramRunningWithoutACatalogue)
{
    ZEL_FILE_ONLY();
    giveOwnPassword();
    setDialogs(nullptr);
    PasswordPerson person({cancels()});
    // The error box as the windows show it, noted here rather than shown.
    QStringList told;
    setOpenErrorReporter([&told](const QString &message) { told << message; });
    EXPECT_EQ(catalogueConnection(), nullptr);
    setDialogs(&dialogs);
    EXPECT_EQ(person.played(), 1);
    EXPECT_EQ(told, QStringList({openErrorMessage("o arquivo \"" + path +
                                                  "\" está protegido por uma senha própria, que não foi informada.")}));
    EXPECT_FALSE(conexao().isOpen());
    EXPECT_TRUE(ring.entries.empty());
}

// The menu item sets a password (typed twice, kept in the keyring when asked), changes it (the current one
// asked first; a wrong one and two new ones that differ are refused) and goes back to the default.
TEST_F(CataloguePasswordWindows, TheMenuSetsChangesAndRemovesThePassword)
{
    ZEL_FILE_ONLY();
    const QByteArrayList rows = test::catalogueRows(path, defaultDatabaseKey());
    auto *main = openWindow<frmprincipal>();
    // Set: two new passwords that differ, then the same twice; remembered.
    dialogs.answerPassword("um");
    dialogs.answerPassword("dois");
    dialogs.answerPassword(QString::fromUtf8(kOwn), true);
    dialogs.answerPassword(QString::fromUtf8(kOwn));
    dialogs.answerYes();  // the time it takes
    main->menuClick(QStringLiteral("mnusenha"));
    QStringList prompts;
    for (const auto &c : dialogs.calls())
        prompts << c.kind + ": " + c.text.section(' ', 0, 3);
    EXPECT_EQ(prompts,
              QStringList({"password: Digite a nova senha", "password: Digite a nova senha",
                           "message: As senhas digitadas não", "password: Digite a nova senha",
                           "password: Digite a nova senha", "question: A troca da senha", "message: A senha do banco"}))
        << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(dialogs.calls()[5].text.contains("MB) e leva alguns segundos"));
    EXPECT_EQ(test::catalogueRows(path, kOwn), rows);
    EXPECT_EQ(ring.entries[keyringName(path)], kOwn);
    EXPECT_TRUE(conexao().isOpen());
    EXPECT_EQ(conexao().key(), kOwn);

    // Change: the current one asked (a wrong one first), then "Não" to the default, then the new one twice.
    dialogs.clear();
    dialogs.answerPassword("errada");
    dialogs.answerPassword(QString::fromUtf8(kOwn));
    dialogs.answerNo();
    dialogs.answerPassword("nova");
    dialogs.answerPassword("nova");
    dialogs.answerYes();
    main->menuClick(QStringLiteral("mnusenha"));
    ASSERT_GE(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[1].text, "A senha informada está incorreta. Digite a senha atual do banco de dados:");
    EXPECT_EQ(dialogs.messages(), QStringList({"A senha do banco de dados foi alterada. Guarde-a bem: sem ela, o "
                                               "banco de dados não pode ser aberto."}));
    EXPECT_EQ(test::catalogueRows(path, "nova"), rows);
    // Not ticked this time: the old one leaves the keyring.
    EXPECT_EQ(ring.entries.count(keyringName(path)), 0u);

    // Back to the default.
    dialogs.clear();
    dialogs.answerPassword("nova");
    dialogs.answerYes();
    dialogs.answerYes();
    main->menuClick(QStringLiteral("mnusenha"));
    EXPECT_EQ(dialogs.messages(), QStringList({"O banco de dados voltou a usar a senha padrão do software."}));
    EXPECT_EQ(test::catalogueRows(path, defaultDatabaseKey()), rows);
    EXPECT_EQ(conexao().key(), defaultDatabaseKey());
}

// A backup is the file as it is, with its password; restoring a backup whose password is not the
// catalogue's asks for it before anything is replaced, and the program goes on with it.
TEST_F(CataloguePasswordWindows, ABackupWithAnotherPasswordIsAskedForBeforeTheRestore)
{
    ZEL_FILE_ONLY();
    const QString saved = folder() + "/copia.mde";
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    dialogs.answerFile(saved);
    backup::realizarBackup(nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList({"Backup realizado com sucesso!"}));
    Connection check;
    EXPECT_THROW(check.open(saved, defaultDatabaseKey()), DbError);
    const QByteArrayList rows = test::catalogueRows(saved, kOwn);
    // The catalogue goes back to the default password and gets other rows; then the backup comes back.
    changeCataloguePassword(path, kOwn, defaultDatabaseKey());
    exec("DELETE FROM cadcd");
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Cancelled: nothing replaced.
    dialogs.clear();
    dialogs.answerFile(saved);
    backup::restaurarBackup(nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("não foi alterado")) << dialogs.messages()[0].toStdString();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // Given: restored, and the program opens it with the backup's password.
    dialogs.clear();
    dialogs.answerFile(saved);
    dialogs.answerPassword(QString::fromUtf8(kOwn));
    backup::restaurarBackup(nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList({"Backup restaurado com sucesso!"}));
    ASSERT_EQ(dialogs.calls()[1].kind, "password");
    EXPECT_TRUE(dialogs.calls()[1].text.contains(saved));
    EXPECT_EQ(test::catalogueRows(path, kOwn), rows);
    EXPECT_TRUE(conexao().isOpen());
    EXPECT_EQ(conexao().key(), kOwn);
}
