// A catalogue on a server that asks for a password: the windows ask for it in the password field, again
// after a refusal, remember it for the run, and a cancel leaves the program without a catalogue.
#include "app/frmprincipal.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "media/frmcd.h"
#include "support/testenv.h"

#include <QLabel>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;

namespace {

const QString kTitle = QStringLiteral("Senha do servidor");

}  // namespace

class ServerPassword : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (!test::onServer())
            return;
        location = test::passwordServerLocation();
        // A password typed in an earlier test of this run is not known to this one.
        rememberServerPassword(location, {});
        settings::setValue(QString::fromLatin1(settings::kEmRede), QStringLiteral("1"));
        settings::setValue(QString::fromLatin1(settings::kRedeLocal), location);
    }
    void TearDown() override
    {
        if (test::onServer())
            rememberServerPassword(location, {});
        AppTest::TearDown();
    }
    QStringList passwordPrompts() const
    {
        QStringList out;
        for (const auto &c : dialogs.calls()) {
            if (c.kind == QLatin1String("password")) {
                EXPECT_EQ(c.title, kTitle);
                out << c.text;
            }
        }
        return out;
    }
    QString ask() const
    {
        return "O servidor do catálogo (" + location + ") pede uma senha para o usuário. Digite a senha:";
    }

    QString location;
};

// A wrong password is refused and asked for again; the right one opens the catalogue, and a later opening
// in the same run uses it without asking.
TEST_F(ServerPassword, AskedAgainAfterARefusalAndRememberedForTheRun)
{
    ZEL_SERVER_ONLY();
    {
        Connection owner;
        owner.open(location + "&password=" + QString::fromLatin1(test::kServerPassword), {});
        owner.exec("TRUNCATE cadcd RESTART IDENTITY");
        owner.exec("INSERT INTO cadcd (titulo) VALUES ('Só no servidor')");
    }
    dialogs.answerPassword(QStringLiteral("senha-errada"));
    dialogs.answerPassword(QString::fromLatin1(test::kServerPassword));
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucontrolecd"));
    EXPECT_EQ(passwordPrompts(), QStringList({ask(), "A senha informada foi recusada pelo servidor. " + ask()}));
    EXPECT_EQ(dialogs.messages(), QStringList());
    auto *list = existingWindow<frmcd>();
    ASSERT_TRUE(list);
    EXPECT_EQ(child<QLabel>(list, "lbltotal")->text(), QStringLiteral("Você tem 1 CDs, DVDs, VHS cadastrados"));
    EXPECT_TRUE(conexao().isServer());

    // Opened again (the connection closed meanwhile): the password of this run serves.
    dialogs.clear();
    fecharbanco();
    main->menuClick(QStringLiteral("mnucontrolelivro"));
    EXPECT_EQ(passwordPrompts(), QStringList());
    EXPECT_EQ(dialogs.messages(), QStringList());
    ASSERT_TRUE(catalogueConnection());
    EXPECT_EQ(conexao().path(), location);
}

// Cancelling the password field leaves the program without a catalogue, as a failed opening does: the
// opening error is shown and the windows stay.
TEST_F(ServerPassword, CancelLeavesTheProgramWithoutACatalogue)
{
    ZEL_SERVER_ONLY();
    auto *main = openWindow<frmprincipal>();
    main->menuClick(QStringLiteral("mnucontrolecd"));
    EXPECT_EQ(passwordPrompts(), QStringList{ask()});
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().text,
              "Ocorreu o seguinte erro ao tentar abrir o banco de dados: o servidor do banco de dados \"" + location +
                  "\" pediu uma senha, e nenhuma foi informada; informe-a no endereço "
                  "(postgresql://usuario:senha@servidor/catalogo), em uma linha de ~/.pgpass ou na variável de "
                  "ambiente PGPASSWORD.");
    EXPECT_FALSE(conexao().isOpen());
    auto *list = existingWindow<frmcd>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(child<QLabel>(list, "lbltotal")->text(), QStringLiteral("Nenhum CD/DVD/VHS cadastrado"));
}
