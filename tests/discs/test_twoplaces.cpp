// Two computers on one catalogue: this one's disc window acts on a disc that another computer removed,
// renamed or edited after this one listed it. Nothing is written into another disc, and where the action
// can no longer apply the window says so and shows the catalogue as it is now.
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmeditar.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zel;
using namespace zel::test;

namespace {

class TwoComputers : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
    }
    // Alfa (two files) and Beta (one); the window lists them and shows Alfa's files.
    void start()
    {
        closeAllWindows();
        dialogs.clear();
        exec("delete from arquivos");
        for (const char *row : {"a1.txt|Alfa", "a2.txt|Alfa", "b1.txt|Beta"}) {
            const QStringList v = QString::fromLatin1(row).split('|');
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) values (?, ?, '/x', '0,01 MB', '2020-01-01', 'Arquivo TXT', 'Misto', 'nosso')",
                 v);
        }
        w = openWindow<frmcontrolemidia>();
        w->carregarlista();
        clickTitle(QStringLiteral("Alfa"));
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < child<QListWidget>(w, "lstcds")->count(); ++i)
            out << child<QListWidget>(w, "lstcds")->item(i)->text();
        return out;
    }
    void clickTitle(const QString &title)
    {
        auto *list = child<QListWidget>(w, "lstcds");
        const auto found = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }
    // "Editar dados do cd/dvd" on the selected disc: the new title and comment typed, then "Salvar".
    void edit(const QString &title, const QString &comment)
    {
        QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
        auto *e = existingWindow<frmeditar>();
        ASSERT_TRUE(e);
        e->activateWindow();
        for (QLineEdit *box : {e->txttitulo, e->txtcomentario}) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, box == e->txttitulo ? title : comment);
        }
        QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    }
    // Each disc: title|comment|files.
    QStringList discs()
    {
        return column("select titulocd || '|' || comentarios || '|' || count(*) from arquivos "
                      "group by titulocd, comentarios order by titulocd");
    }

    frmcontrolemidia *w = nullptr;
};

const QString kAlfaGone = QStringLiteral("o cd/dvd \"Alfa\" não existe mais no banco de dados.");
const QString kEditError = QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: ");

}  // namespace

TEST_F(TwoComputers, ActingOnADiscAnotherComputerChanged)
{
    struct Case {
        const char *what;
        const char *otherComputer;  // what the other computer did after this one listed the discs
        std::function<void()> act;  // what this one does then, on Alfa
        QStringList messages;
        QStringList discs;  // afterwards, title|comment|files
        QStringList shown;  // the disc list afterwards
    } cases[] = {
        {"rename a disc removed meanwhile",
         "delete from arquivos where titulocd = 'Alfa'",
         [&] { edit("Alfa 2", "meu"); },
         {kEditError + kAlfaGone},
         {"Beta|nosso|1"},
         {"Beta"}},
        {"rename a disc renamed meanwhile",
         "update arquivos set titulocd = 'Gama' where titulocd = 'Alfa'",
         [&] { edit("Alfa 2", "meu"); },
         {kEditError + kAlfaGone},
         {"Beta|nosso|1", "Gama|nosso|2"},
         {"Beta", "Gama"}},
        {"rename to the title the other computer gave it",
         "update arquivos set titulocd = 'Alfa 2' where titulocd = 'Alfa'",
         [&] { edit("Alfa 2", "meu"); },
         {"O nome digitado já existe por favor selecione outro nome!"},
         {"Alfa 2|nosso|2", "Beta|nosso|1"},
         {"Alfa", "Beta"}},
        {"edit a disc edited meanwhile: the later edit stands",
         "update arquivos set comentarios = 'deles' where titulocd = 'Alfa'",
         [&] { edit("Alfa 2", "meu"); },
         {"Todos os dados do CD/DVD foram atualizados com sucesso!"},
         {"Alfa 2|meu|2", "Beta|nosso|1"},
         {"Alfa 2", "Beta"}},
        {"remove a disc removed meanwhile",
         "delete from arquivos where titulocd = 'Alfa'",
         [&] {
             dialogs.answerYes();
             QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
         },
         {"Ocorreu o seguinte erro: " + kAlfaGone},
         {"Beta|nosso|1"},
         {"Beta"}},
        {"remove a disc renamed meanwhile",
         "update arquivos set titulocd = 'Gama' where titulocd = 'Alfa'",
         [&] {
             dialogs.answerYes();
             QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
         },
         {"Ocorreu o seguinte erro: " + kAlfaGone},
         {"Beta|nosso|1", "Gama|nosso|2"},
         {"Beta", "Gama"}},
        {"list the files of a disc removed meanwhile",
         "delete from arquivos where titulocd = 'Alfa'",
         [&] {
             clickTitle(QStringLiteral("Beta"));
             clickTitle(QStringLiteral("Alfa"));
         },
         {"Ocorreu o seguinte erro: " + kAlfaGone},
         {"Beta|nosso|1"},
         {"Beta"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        ASSERT_EQ(titles(), QStringList({"Alfa", "Beta"}));
        ASSERT_EQ(w->discFilesModel()->count(), 2);
        exec(c.otherComputer);
        c.act();
        QCoreApplication::processEvents();  // what the window does once the operation has ended
        EXPECT_EQ(dialogs.messages(), c.messages);
        EXPECT_EQ(discs(), c.discs);
        EXPECT_EQ(titles(), c.shown);
        EXPECT_FALSE(w->busy());
    }
}

// On a server, a rename to a title that another computer is storing at that moment waits for that include's
// title lock and then finds the title taken: never two discs merged under one title.
TEST_F(TwoComputers, ARenameWaitsForAnIncludeOfItsNewTitle)
{
    ZEL_SERVER_ONLY();
    for (int i = 0; i < 15; ++i)
        exec("insert into arquivos (nomearq, titulocd) values (?, 'Disco A')", {QStringLiteral("a%1.txt").arg(i)});
    Connection include, rename;
    include.open(databasePath(), databaseKey());
    rename.open(databasePath(), databaseKey());
    include.exec("BEGIN");
    Statement lock(include, "SELECT pg_advisory_xact_lock(hashtext(lower(?)))");
    lock.bind(1, QStringLiteral("Novo")).run();
    for (int i = 0; i < 5; ++i) {
        Statement st(include, "insert into arquivos (nomearq, titulocd) values (?, 'Novo')");
        st.bind(1, QStringLiteral("n%1.txt").arg(i)).run();
    }
    std::atomic<int> outcome{0};  // 1 renamed, 2 refused as taken, 3 another failure
    std::thread renaming([&] {
        try {
            discs::rewriteDisc(rename, QStringLiteral("Disco A"),
                               {QStringLiteral("Novo"), QStringLiteral("Misto"), {}});
            outcome = 1;
        } catch (const DbError &e) {
            outcome = e.description() == discs::titleTakenMessage() ? 2 : 3;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(outcome.load(), 0) << "the rename waits for the include's lock";
    include.exec("COMMIT");
    renaming.join();
    EXPECT_EQ(outcome.load(), 2);
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Novo'"), QStringList{"5"});
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Disco A'"), QStringList{"15"});
}
