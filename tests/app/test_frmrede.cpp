// "Trabalhar em rede": the location settings, the file chooser and the test.
#include "app/frmrede.h"
#include "app/openers.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;

// Fixture for the network settings window. open() fills the control pointers used by every test.
class Rede : public AppTest {
protected:
    // Opens the window through the program's own opener, then finds it and its controls. Any
    // control not found stays null, which FirstRun asserts against.
    frmrede *open()
    {
        open::networkSetting();
        w = existingWindow<frmrede>();
        chk = w->findChild<QCheckBox *>("chkrede");
        txt = w->findChild<QLineEdit *>("txtbd");
        local = w->findChild<QPushButton *>("cmdlocal");
        test = w->findChild<QPushButton *>("cmdtestabd");
        return w;
    }

    // A missing key reads as "<ausente>", so an absent setting is told apart from one stored
    // empty.
    static QString setting(const char *key)
    {
        return settings::value(QString::fromLatin1(key), QStringLiteral("<ausente>"));
    }
    // The field shows the local catalogue path in native separators.
    QString localFile() const { return QDir::toNativeSeparators(folder() + QStringLiteral("/dados.mde")); }
    // Creates the "rede" subfolder and its catalogue on first use only, so repeated calls return
    // the same existing file.
    QString sharedFile()
    {
        QDir(folder()).mkdir(QStringLiteral("rede"));
        const QString path = folder() + QStringLiteral("/rede/catalogo.mde");
        if (!QFileInfo::exists(path))
            zel::createCatalogue(path, databaseKey());
        return path;
    }

    frmrede *w = nullptr;
    QCheckBox *chk = nullptr;
    QLineEdit *txt = nullptr;
    QPushButton *local = nullptr, *test = nullptr;
};

TEST_F(Rede, FirstRun)
{
    open();
    ASSERT_TRUE(w && chk && txt && local && test);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Trabalhar em rede"));
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(chk->text(), QStringLiteral("Trabalhar em rede"));
    EXPECT_EQ(local->text(), QStringLiteral(". . ."));
    EXPECT_EQ(test->text(), QStringLiteral("Testar local"));
    EXPECT_TRUE(w->findChild<QLabel *>() && child<QLabel>(w)->text() == QStringLiteral("Local do bando de dados:"));

    // Unchecked on first run: field and chooser disabled, test button available.
    EXPECT_FALSE(chk->isChecked());
    EXPECT_EQ(txt->text(), localFile());
    EXPECT_TRUE(txt->isReadOnly());
    EXPECT_FALSE(txt->isEnabled());
    EXPECT_FALSE(local->isEnabled());
    EXPECT_TRUE(test->isEnabled());
    // The settings start absent, so these values prove that opening the window writes both of
    // them.
    EXPECT_EQ(setting(settings::kEmRede), QStringLiteral("0"));
    EXPECT_EQ(setting(settings::kRedeLocal), QStringLiteral("SemRede"));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Rede, CheckChooseAndUncheck)
{
    ZEL_FILE_ONLY();  // the local file and a file on a shared folder
    createCatalogue();
    const QString shared = sharedFile();
    open();

    // Clicking near the left edge, at half height, toggles the checkbox just as a user would.
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(5, chk->height() / 2));
    ASSERT_TRUE(chk->isChecked());
    EXPECT_EQ(setting(settings::kEmRede), QStringLiteral("1"));
    // Checking stores the current local path itself, not a marker, as the location.
    EXPECT_EQ(setting(settings::kRedeLocal), localFile()) << "the local path is stored explicitly";
    EXPECT_TRUE(txt->isEnabled() && local->isEnabled());

    // Cancelling the chooser changes nothing.
    QTest::mouseClick(local, Qt::LeftButton);
    // The click opens the file chooser. No answer was queued, so the chooser is cancelled.
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, QStringLiteral("open"));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Abrir Banco de dados em rede"));
    EXPECT_EQ(dialogs.last().preset, QStringLiteral("Arquivos de Banco de dados do software (*.mde)"));
    // The chooser's starting text is empty before any file has been chosen.
    EXPECT_TRUE(dialogs.last().text.isEmpty());
    EXPECT_EQ(txt->text(), localFile());
    EXPECT_EQ(setting(settings::kRedeLocal), localFile());

    // Queues the file the next chooser will return.
    dialogs.answerFile(shared);
    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(txt->text(), shared);
    EXPECT_EQ(setting(settings::kRedeLocal), shared);
    QTest::mouseClick(local, Qt::LeftButton);
    // Another click reopens the chooser, now starting from the file picked before.
    EXPECT_EQ(dialogs.last().text, shared) << "the chooser starts at the file chosen last";
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The next operation of any window uses the chosen file.
    w->close();
    // abrirbanco reopens the connection from the stored settings, so the shared file becomes the
    // database in use.
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().path(), shared);

    // Opening again keeps the choice.
    open();
    EXPECT_TRUE(chk->isChecked());
    EXPECT_EQ(txt->text(), shared);
    EXPECT_EQ(setting(settings::kRedeLocal), shared);
    EXPECT_EQ(setting(settings::kEmRede), QStringLiteral("1"));

    // Unchecking restores both "0" and "SemRede", and the next connection goes back to the local
    // file.
    QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(5, chk->height() / 2));
    EXPECT_FALSE(chk->isChecked());
    EXPECT_EQ(setting(settings::kEmRede), QStringLiteral("0"));
    EXPECT_EQ(setting(settings::kRedeLocal), QStringLiteral("SemRede"));
    EXPECT_EQ(txt->text(), localFile());
    EXPECT_FALSE(txt->isEnabled() || local->isEnabled());
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().path(), localFile());
}

TEST_F(Rede, TestOpensTheFileAsTheProgramWideConnection)
{
    const QString shared = sharedFile();
    settings::setValue(settings::kEmRede, QStringLiteral("1"));
    // The network location points at a file that does not exist, so the test must fail.
    settings::setValue(settings::kRedeLocal, folder() + QStringLiteral("/rede/nada.mde"));
    open();
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Não foi possível conectar-se ao banco de dados da rede!"));
    // A failed test leaves the window open for another try.
    EXPECT_TRUE(w->isVisible());

    // Clears recorded calls so the counts below cover only the second attempt.
    dialogs.clear();
    dialogs.answerFile(shared);
    QTest::mouseClick(local, Qt::LeftButton);
    QTest::mouseClick(test, Qt::LeftButton);
    // Only message boxes are counted here. The file chooser call does not count as one.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Teste de banco de dados"));
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Teste relizado com sucesso!"));
    EXPECT_TRUE(conexao().isOpen());
    // A successful test also makes the tested file the program-wide connection.
    EXPECT_EQ(conexao().path(), shared);
}

TEST_F(Rede, TestOfTheShownPathReplacesTheCurrentConnection)
{
    ZEL_FILE_ONLY();  // the local file and a file on a shared folder
    // Unchecked: the test opens dados.mde beside the program, whatever was open before.
    createCatalogue();
    const QString shared = sharedFile();
    // Only the location is set. kEmRede is left absent, so the window opens unchecked, yet
    // abrirbanco still connects to the shared file.
    settings::setValue(settings::kRedeLocal, shared);
    modcontrole::abrirbanco();
    ASSERT_EQ(conexao().path(), shared);
    open();
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Teste relizado com sucesso!"));
    // Testing while unchecked switches the connection to the local file shown in the field.
    EXPECT_EQ(conexao().path(), localFile());
}

TEST_F(Rede, FileThatIsNotACatalogueFailsTheTest)
{
    // An empty file opens as an empty database: it holds none of the catalogue's tables.
    QDir(folder()).mkdir(QStringLiteral("rede"));
    const QString empty = folder() + QStringLiteral("/rede/vazio.mde");
    // The temporary QFile creates a zero-length file and closes it when the statement ends.
    QFile(empty).open(QIODevice::WriteOnly);
    settings::setValue(settings::kEmRede, QStringLiteral("1"));
    settings::setValue(settings::kRedeLocal, empty);
    open();
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages(), QStringList{"Não foi possível conectar-se ao banco de dados da rede!"});
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(conexao().isOpen());
    // A failed test must not turn the empty file into a database.
    EXPECT_EQ(QFileInfo(empty).size(), 0) << "nothing is written into it";
}

// A server's address is typed in place of a file: kept as the location once the field is left, and "Testar
// local" tells why a server cannot serve (here: nothing answers at that address; on the server run, the
// test cluster's catalogue answers).
TEST_F(Rede, AServerAddressIsTypedAndTested)
{
    open();
    // Key events need the window active, and the checkbox is toggled with the keyboard here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    chk->setFocus();
    QTest::keyClick(chk, Qt::Key_Space);
    ASSERT_TRUE(chk->isChecked());
    // Checking makes the field editable, so an address can be typed.
    EXPECT_FALSE(txt->isReadOnly());
    // The host is a folder with no server socket in it, so nothing can answer at that address.
    const QString nowhere = QStringLiteral("postgresql://zelmora@/catalogo?host=") + folder() + "/sem-servidor";
    txt->setFocus();
    txt->selectAll();
    QTest::keyClicks(txt, nowhere);
    // Leaving the field with Tab commits the typed text as the location and as the database path.
    QTest::keyClick(txt, Qt::Key_Tab);
    EXPECT_EQ(setting(settings::kRedeLocal), nowhere);
    EXPECT_EQ(databasePath(), nowhere);
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_FALSE(dialogs.calls().empty());
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    // The failure message is the fixed line, a line break, then the reason with the address
    // quoted.
    EXPECT_EQ(dialogs.last().text,
              "Não foi possível conectar-se ao banco de dados da rede!\nnão foi possível conectar ao servidor do banco "
              "de dados \"" +
                  nowhere + "\"; verifique o endereço, a rede e se o servidor está ligado.");
    // The rest needs the test server's cluster, so it runs only on the server run.
    if (!test::onServer())
        return;
    dialogs.clear();
    const QString server = test::serverTestLocation();
    txt->setFocus();
    txt->selectAll();
    QTest::keyClicks(txt, server);
    // Return commits the field as Tab does.
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(setting(settings::kRedeLocal), server);
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Teste relizado com sucesso!"});
    EXPECT_TRUE(conexao().isServer());
}

// A password typed into a server's address opens the catalogue for this run, and is stored nowhere: the
// setting, the field and the settings file hold the address without it.
TEST_F(Rede, APasswordTypedInTheAddressIsKeptOutOfTheSettings)
{
    if (!test::onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    const QString location = test::passwordServerLocation();
    const QString password = QString::fromLatin1(test::kServerPassword);
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    chk->setFocus();
    QTest::keyClick(chk, Qt::Key_Space);
    txt->setFocus();
    txt->selectAll();
    // The password is appended as a query parameter after the location's own parameters.
    QTest::keyClicks(txt, location + QStringLiteral("&password=") + password);
    QTest::keyClick(txt, Qt::Key_Tab);
    const QString stored = setting(settings::kRedeLocal);
    EXPECT_FALSE(stored.contains(password)) << stored.toStdString();
    EXPECT_FALSE(txt->text().contains(password));
    // Only the password is removed. The user part of the address stays.
    EXPECT_TRUE(stored.contains(QStringLiteral("user=zt_senha"))) << stored.toStdString();
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Teste relizado com sucesso!"});
    // The test must not ask for a password: the one taken from the typed address is used.
    EXPECT_TRUE(std::none_of(dialogs.calls().begin(), dialogs.calls().end(), [](const test::DialogCall &c) {
        return c.kind == "password";
    })) << "the password typed in the address was used";
    QFile file(folder() + QStringLiteral("/settings.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the settings file raw, so the password is absent from the file itself and not only
    // from the parsed value.
    EXPECT_FALSE(file.readAll().contains(password.toUtf8()));
}

// Whatever the shape of the address typed (several hosts, a socket folder, a password escaped in the query,
// the key=value form), the settings file never holds its password: it is kept in memory for the run, under
// the address stored.
TEST_F(Rede, APasswordInAnyAddressIsKeptOutOfTheSettingsFile)
{
    // Each case gives the typed address, the address expected in the setting and in the field, and
    // the password expected in memory.
    const struct {
        QString typed, stored;
        QByteArray password;
    } cases[] = {
        {"postgresql://ana:S3gredo@h1:5432,h2:5432/catalogo", "postgresql://ana@h1:5432,h2:5432/catalogo", "S3gredo"},
        {"postgresql://ana:S3gredo@h1,h2/catalogo", "postgresql://ana@h1,h2/catalogo", "S3gredo"},
        {"postgresql://ana:S3gredo@%2Fvar%2Frun%2Fpostgresql/catalogo",
         "postgresql://ana@%2Fvar%2Frun%2Fpostgresql/catalogo", "S3gredo"},
        {"postgresql://ana@h1/catalogo?password=ab%26cd", "postgresql://ana@h1/catalogo", "ab&cd"},
        {"host=h1 dbname=catalogo user=ana password=S3gredo", "user='ana' dbname='catalogo' host='h1'", "S3gredo"},
    };
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    chk->setFocus();
    QTest::keyClick(chk, Qt::Key_Space);
    ASSERT_TRUE(chk->isChecked());
    // One window serves all cases. Each typed address replaces the previous one once Tab leaves
    // the field.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        txt->setFocus();
        txt->selectAll();
        QTest::keyClicks(txt, c.typed);
        QTest::keyClick(txt, Qt::Key_Tab);
        EXPECT_EQ(setting(settings::kRedeLocal), c.stored);
        EXPECT_EQ(txt->text(), c.stored);
        // The remembered password is looked up by the stored address and holds the decoded value,
        // so "ab%26cd" is kept as "ab&cd".
        EXPECT_EQ(rememberedServerPassword(c.stored), c.password);
        QFile file(folder() + QStringLiteral("/settings.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains(c.password)) << bytes.toStdString();
        EXPECT_FALSE(bytes.contains("S3gredo")) << bytes.toStdString();
        // Checks the fragment after the escaped ampersand, so no piece of the password may reach
        // the file either.
        EXPECT_FALSE(bytes.contains("cd")) << bytes.toStdString();
    }
}

// "Testar local" on a server says how the connection travels: in red when it is plain text to another
// computer (asked for by the address), plainly when it is this computer's socket.
TEST_F(Rede, TheTestShowsWhetherTheConnectionIsEncrypted)
{
    if (!test::onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    const QString mine = test::serverTestLocation();
    const qsizetype from = QStringLiteral("postgresql:///").size();
    const QString database = mine.mid(from, mine.indexOf(u'?') - from);
    // A named host with an explicit local address and SSL disabled, which the window is expected
    // to flag as unencrypted.
    const QString plain = QStringLiteral(
                              "postgresql://zelmora@servidor.zelmora-teste:%1/%2?hostaddr=127.0.0.1&sslmode=disable")
                              .arg(test::serverClusterPort())
                              .arg(database);
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto *state = child<QLabel>(w, "lblseguranca");
    // The security label stays hidden until a test has run.
    EXPECT_FALSE(state->isVisible());
    chk->setFocus();
    QTest::keyClick(chk, Qt::Key_Space);
    const struct {
        QString location, text;
        bool red;
    } cases[] = {
        {plain, "Conexão sem criptografia: a senha e os dados passam pela rede sem proteção.", true},
        {mine, "Conexão neste computador, sem criptografia.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        txt->setFocus();
        txt->selectAll();
        QTest::keyClicks(txt, c.location);
        QTest::keyClick(txt, Qt::Key_Tab);
        dialogs.clear();
        QTest::mouseClick(test, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList{"Teste relizado com sucesso!"});
        EXPECT_TRUE(state->isVisible());
        EXPECT_EQ(state->text(), c.text);
        // The warning is shown red through the label's style sheet. The local-socket note is not.
        EXPECT_EQ(state->styleSheet().contains("red"), c.red);
        // When the ZELMORA_GRAB_FOLDER environment variable is set, a screenshot of each case is
        // saved into that folder.
        if (const QByteArray grab = qgetenv("ZELMORA_GRAB_FOLDER"); !grab.isEmpty())
            w->grab().save(QString::fromLocal8Bit(grab) + (c.red ? "/frmrede-texto-puro.png" : "/frmrede-local.png"));
    }
}
