// A disc whose write on a file never ended (a writer killed between its slices): known by its mark, offered
// for removal when the disc list is loaded, replaced by an include of its title when the person agrees,
// refused by an update; a mark of a writer still at work is left alone; marks follow a copy.
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/catalogcopy.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/store/discwrite.h"
#include "discs/store/unfinished.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

#include <unistd.h>

using namespace zel;
using namespace zel::test;

namespace {

class Unfinished : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        createCatalogue();
        root = offerFixtureDisc();
    }
    // Part of a disc, as a writer that died after its first slices leaves it: its rows and its mark.
    void leaveHalfDisc(const QString &title, const QString &writer)
    {
        for (const char *name : {"um.txt", "dois.txt"})
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) values (?, ?, ?, '0,00 MB', '2024-02-29', 'Arquivo TXT', 'Misto', '')",
                 {name, title, root + "/" + name});
        exec("insert into discos_em_gravacao (titulocd, gravador, visto) values (?, ?, ?)",
             {title, writer, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    }
    // This computer, a process that no longer runs (this one's number, another start).
    static QString deadWriter() { return QSysInfo::machineHostName() + "|" + QString::number(::getpid()) + "|0"; }
    frmcontrolemidia *shown()
    {
        auto *w = openWindow<frmcontrolemidia>();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return w;
    }
    int rowsOf(const QString &title)
    {
        return column("select count(*) from arquivos where titulocd = ?", {title}).value(0).toInt();
    }
    QString root;
};

}  // namespace

TEST_F(Unfinished, ADeadWritersDiscIsKnownALiveOneIsNot)
{
    leaveHalfDisc("Morto", deadWriter());
    leaveHalfDisc("Vivo", discs::writerIdentity());
    leaveHalfDisc("Longe", "outro-computador|123|456");  // seen writing a moment ago
    leaveHalfDisc("Parado", "outro-computador|123|456");
    exec("update discos_em_gravacao set visto = '2020-01-01T00:00:00Z' where titulocd = 'Parado'");
    Connection &c = fixtureConnection();
    EXPECT_EQ(discs::unfinishedDiscs(c), QStringList({"Morto", "Parado"}));
    EXPECT_TRUE(discs::isUnfinished(c, "Morto"));
    EXPECT_FALSE(discs::isUnfinished(c, "morto"));  // the exact title
    EXPECT_FALSE(discs::isUnfinished(c, "Vivo"));
    EXPECT_FALSE(discs::isUnfinished(c, "Longe"));
}

// The disc list offers each unfinished disc's removal once; "Sim" removes its rows and its mark.
TEST_F(Unfinished, TheDiscListOffersItsRemoval)
{
    leaveHalfDisc("Morto", deadWriter());
    leaveHalfDisc("Esquecido", deadWriter());
    exec("insert into arquivos (nomearq, titulocd) values ('fica.txt', 'Inteiro')");
    auto *w = shown();
    dialogs.answerYes();
    dialogs.answerNo();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    QTRY_COMPARE(dialogs.calls().size(), size_t(2));
    EXPECT_EQ(dialogs.calls()[0].kind, "question");
    EXPECT_EQ(dialogs.calls()[0].text, discs::texts::unfinishedOffer("Esquecido"));
    EXPECT_EQ(dialogs.calls()[1].text, discs::texts::unfinishedOffer("Morto"));
    EXPECT_EQ(rowsOf("Esquecido"), 0);
    EXPECT_EQ(rowsOf("Morto"), 2);
    EXPECT_EQ(column("select titulocd from discos_em_gravacao"), QStringList{"Morto"});
    QTRY_COMPARE(child<QListWidget>(w, "lstcds")->count(), 2);
    // Not asked again in this window.
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.calls().size(), size_t(2));
}

// An include of an unfinished disc's title asks, and on "Sim" puts the whole disc in its place.
TEST_F(Unfinished, AnIncludeOfItsTitleReplacesItWhenAsked)
{
    leaveHalfDisc("Morto", deadWriter());
    auto *w = shown();
    auto *title = child<QLineEdit>(w, "txtititulo");
    title->setFocus();
    QTest::keyClicks(title, "Morto");
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    ASSERT_GE(dialogs.calls().size(), 2u) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(dialogs.calls()[0].text, discs::texts::unfinishedReplaceQuestion("Morto"));
    EXPECT_EQ(dialogs.last().text, "Todos os arquivos foram incluídos com sucesso no banco de dados\n" +
                                       discs::texts::unfinishedReplaced("Morto"));
    EXPECT_EQ(rowsOf("Morto"), 15);
    EXPECT_EQ(column("select count(*) from discos_em_gravacao"), QStringList{"0"});
    // A whole disc's title is simply taken.
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Já existe um cd-rom cadastrado com este nome, selecione outro nome!"});
}

// A write's mark is there while it runs and gone once it ends; a write stopped half-way removes both its rows
// and its mark.
TEST_F(Unfinished, AWriteMarksItsDiscUntilItsLastSlice)
{
    ZEL_FILE_ONLY();  // a server takes a disc in one transaction: nothing to mark
    ListModel list(discs::includeListHeaders());
    for (int i = 0; i < 10; ++i)
        list.appendTexts(
            {QStringLiteral("f%1.txt").arg(i), "0,00 MB", "Arquivo TXT", root + "/f" + QString::number(i)});
    QStringList seen;
    discs::StoreHooks hooks;
    hooks.batchRows = 3;
    hooks.committed = [&](int, int) {
        Connection c;
        c.open(databasePath(), databaseKey());
        Statement st(c, "select titulocd || '|' || gravador from discos_em_gravacao");
        seen << (st.next() ? st.text(0) : QStringLiteral("-"));
    };
    ASSERT_TRUE(
        discs::storeDisc(databasePath(), databaseKey(), list, {"Inteiro", "Misto", ""}, QDate(2024, 1, 1), hooks)
            .stored());
    ASSERT_EQ(seen.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], "Inteiro|" + discs::writerIdentity());
    EXPECT_EQ(seen[3], "-");
    int slices = 0;
    hooks.committed = [&](int, int) { ++slices; };
    hooks.stopRequested = [&] { return slices == 2; };
    EXPECT_EQ(
        discs::storeDisc(databasePath(), databaseKey(), list, {"Parado", "Misto", ""}, QDate(2024, 1, 1), hooks).status,
        discs::StoreResult::Status::Stopped);
    EXPECT_EQ(rowsOf("Parado"), 0);
    EXPECT_EQ(column("select count(*) from discos_em_gravacao"), QStringList{"0"});
}

// A copy of the catalogue carries the marks: the copy of an unfinished disc is as unfinished.
TEST_F(Unfinished, ACopyCarriesTheMarks)
{
    leaveHalfDisc("Morto", deadWriter());
    fixtureConnection().close();
    const QString copy = folder() + "/copia.mde";
    copyCatalogue(databasePath(), copy, {});
    Connection c;
    openCatalogue(c, copy, defaultDatabaseKey());
    EXPECT_EQ(discs::unfinishedDiscs(c), QStringList{"Morto"});
}
