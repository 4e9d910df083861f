// Category statistics (frmestcd, frmestlivro) and the file catalogue statistics (frmestcddvd),
// opened from the main window's "Estatísticas" menu.
#include "support/recordingprinter.h"
#include "app/frmprincipal.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/serverdialect.h"
#include "data/settings.h"
#include "data/textrules.h"
#include "reports/estatisticas.h"
#include "reports/frmestcd.h"
#include "reports/frmestcddvd.h"
#include "reports/frmestlivro.h"
#include "output/printdevice.h"
#include "common/shell.h"
#include "support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;

namespace {

// Fixture for the statistics windows: each test starts on a freshly created catalogue with the
// main window open, and reaches menu entries by the object name of their QAction, as a click on
// the menu would.
class Statistics : public AppTest {
protected:
    // Order matters: the base setup runs before the catalogue is created, and the main window is
    // opened last so that choose finds its actions.
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
        main = openWindow<frmprincipal>();
    }

    // Finds the main window's QAction with this object name and triggers it. A failed ASSERT here
    // returns only from this helper and not from the test, so callers check the window they expect
    // with their own ASSERT.
    void choose(const char *menu)
    {
        auto *a = main->findChild<QAction *>(QString::fromLatin1(menu));
        ASSERT_TRUE(a) << menu;
        a->trigger();
    }

    // Items of cadcd or livros carrying the given texts in one column.
    void addItems(const char *table, const char *column, const QStringList &values)
    {
        // Table and column are pasted into the SQL text, and only the value is bound. The title is
        // fixed to 't' so that each row carries one besides the counted column.
        const QByteArray sql = QByteArray("insert into ") + table + " (titulo, " + column + ") values ('t', ?)";
        for (const QString &v : values)
            exec(sql.constData(), {v});
    }
    // Inserts one lookup row per name, in list order. That insertion order is the order the
    // statistics list is expected to show its names.
    void addNames(const char *table, const char *column, const QStringList &names)
    {
        const QByteArray sql = QByteArray("insert into ") + table + " (" + column + ") values (?)";
        for (const QString &n : names)
            exec(sql.constData(), {n});
    }

    // Set in SetUp and not owned here; the application keeps the window.
    frmprincipal *main = nullptr;
};

// "name|count" for every row of a statistics list, and the two headers first.
QStringList shown(reports::CategoryWindow *w)
{
    // Example: for an artist list holding Beatles counted twice, the result is {"Nome do
    // artista|Qtde de CD/DVD/VHS", "Beatles|2"}.
    QStringList out;
    const ListModel *m = w->model();
    out << m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() + "|" +
               m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < m->count(); ++r)
        out << m->text(r, 0) + "|" + m->text(r, 1);
    return out;
}

}  // namespace

// Each case empties both tables, stores the names and the item values, then reopens the artist
// statistic. Worked examples: "Ação" counts "AÇÃO " and "ação " but not "acao ", giving 2, and
// "straße" counts "Straße " but not "STRASSE ", giving 1. A name stored twice gets the full count
// on each of its rows.
TEST_F(Statistics, CountsEachNameAsStoredByCaseAndTrailingBlankLiterally)
{
    struct Case {
        const char *what;
        QStringList names;  // the lookup list, in stored order
        QStringList items;  // the item column's values
        QStringList rows;  // expected "name|count", in the list's order
    };
    const Case cases[] = {
        {"letter case",
         {"Beatles", "ROLLING stones"},
         {"beatles ", "BEATLES ", "Rolling Stones "},
         {"Beatles|2", "ROLLING stones|1"}},
        {"accents and letter case beyond ASCII",
         {"Ação", "ÉDIPO", "Ωμέγα", "straße"},
         {"AÇÃO ", "ação ", "acao ", "édipo ", "ΩΜΈΓΑ ", "STRASSE ", "Straße "},
         {"Ação|2", "ÉDIPO|1", "Ωμέγα|1", "straße|1"}},
        {"one trailing blank, not two, not a leading one",
         {"Chico"},
         {"Chico ", "Chico", "Chico  ", " Chico "},
         {"Chico|2"}},
        {"a name stored with its own blank", {"Chico "}, {"Chico ", "Chico  ", "Chico"}, {"Chico |2"}},
        {"a name twice, each with the full count",
         {"Elis", "Tom", "Elis"},
         {"Elis ", "elis "},
         {"Elis|2", "Tom|0", "Elis|2"}},
        {"a name no item carries", {"Ninguém"}, {"Alguém ", " "}, {"Ninguém|0"}},
        {"percent, underscore and apostrophe are plain characters",
         {"100%", "a_b", "D'Ávila", "50\\50"},
         {"100% ", "1000 ", "100x ", "a_b ", "axb ", "d'ávila ", "D'Ávila ", "50\\50 ", "5050 "},
         {"100%|1", "a_b|1", "D'Ávila|2", "50\\50|1"}},
        {"emoji, CJK and markup",
         {"<b>&amp;</b>", "東京 🎵"},
         {"<b>&amp;</b> ", "東京 🎵 ", "東京 "},
         {"<b>&amp;</b>|1", "東京 🎵|1"}},
        {"an empty lookup list", {}, {"Beatles "}, {}},
    };
    // Both tables are cleared on every pass so that no count carries over from the previous case.
    // The window is looked up again after each menu choice.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from cdartista");
        exec("delete from cadcd");
        addNames("cdartista", "artista", c.names);
        addItems("cadcd", "artista", c.items);
        choose("mnuestcdartista");
        auto *w = existingWindow<frmestcd>();
        ASSERT_TRUE(w);
        // The header row comes first whatever the case, so an empty lookup list leaves this single
        // line.
        QStringList expected{"Nome do artista|Qtde de CD/DVD/VHS"};
        expected << c.rows;
        EXPECT_EQ(shown(w), expected);
    }
    // None of the cases, including odd characters and the empty list, may raise a message box.
    EXPECT_TRUE(dialogs.calls().empty());
}

// Every lookup list holds its own menu name, and two items carry that name in different letter
// case in the one column the entry should count. A count of 2 therefore shows that the right
// column was matched without regard to case.
TEST_F(Statistics, SevenEntriesCountTheirOwnColumnAndDirectorsByDirecao)
{
    // Each lookup list holds "X"; only the column the entry counts carries it, in two items.
    struct Entry {
        const char *menu;
        const char *names, *nameColumn, *items, *itemColumn;
        bool books;
        const char *caption, *header;
    };
    const Entry entries[] = {
        {"mnuestcdartista", "cdartista", "artista", "cadcd", "artista", false, "Estatísticas por artista",
         "Nome do artista"},
        {"mnuestcddist", "cddist", "dist", "cadcd", "dist", false, "Estatísticas por distribuidora/gravadora",
         "Nome da distribuidora/gravadora"},
        {"mnuestcdgenero", "cdgenero", "genero", "cadcd", "genero", false, "Estatísticas por gênero/estilo",
         "Nome do gênero/estilo"},
        {"mnuestdir", "cddiretor", "diretor", "cadcd", "direcao", false, "Estatísticas por diretor", "Nome do diretor"},
        {"mnuestlivroartista", "livautor", "autor", "livros", "autor", true, "Estatísticas por artista",
         "Nome do artista"},
        {"mnuestlivroeditora", "liveditora", "editora", "livros", "editora", true, "Estatísticas por editora",
         "Nome da editora"},
        {"mnuestlivrogenero", "livgenero", "genero", "livros", "genero", true, "Estatísticas por gênero", "Gênero"},
    };
    for (const Entry &e : entries) {
        // Example: for "mnuestcddist" this stores "mnuestcddist" in cddist.dist, and "mnuestcddist
        // " and "MNUESTCDDIST " in cadcd.dist, so the expected row is "mnuestcddist|2".
        addNames(e.names, e.nameColumn, {QString::fromUtf8(e.menu)});
        addItems(e.items, e.itemColumn, {QString::fromUtf8(e.menu) + " ", QString::fromUtf8(e.menu).toUpper() + " "});
    }
    // A director's name in the artist column is not a director's item.
    addNames("cddiretor", "diretor", {"Glauber"});
    addItems("cadcd", "artista", {"Glauber ", "Glauber "});
    addItems("cadcd", "direcao", {"glauber "});

    for (const Entry &e : entries) {
        SCOPED_TRACE(e.menu);
        choose(e.menu);
        // Book entries open frmestlivro and the others open frmestcd. Both branches are cast to
        // the shared CategoryWindow base so the conditional has one type.
        reports::CategoryWindow *w = e.books ? static_cast<reports::CategoryWindow *>(existingWindow<frmestlivro>())
                                             : existingWindow<frmestcd>();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(e.caption));
        QStringList expected{QString::fromUtf8(e.header) + (e.books ? "|Quantidade de livros" : "|Qtde de CD/DVD/VHS"),
                             QString::fromUtf8(e.menu) + "|2"};
        // Only the director entry has Glauber in its lookup list, so only it gains this second
        // row.
        if (QByteArray(e.menu) == "mnuestdir")
            expected << "Glauber|1";
        EXPECT_EQ(shown(w), expected);
    }
    // Another entry of the same catalogue replaced caption, header and rows of the one window of each kind.
    int windows = 0;
    // Counts top-level statistics windows after all seven entries. Two means one window per
    // catalogue kind, reused from entry to entry.
    for (QWidget *t : QApplication::topLevelWidgets())
        windows += qobject_cast<reports::CategoryWindow *>(t) != nullptr;
    EXPECT_EQ(windows, 2);
}

TEST_F(Statistics, WindowControlsAndSair)
{
    choose("mnuestlivrogenero");
    auto *w = existingWindow<frmestlivro>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), "frmestlivro");
    auto *list = w->findChild<QTreeView *>("lstlista");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->font().family(), "Arial");
    auto *geral = w->findChild<QLabel *>("lblgeral");
    ASSERT_TRUE(geral);
    EXPECT_EQ(geral->text(), "");
    EXPECT_EQ(child<QPushButton>(w, "cmdimprimir")->text(), "Imprimir lista");
    EXPECT_EQ(child<QPushButton>(w, "cmdhtml")->text(), "Salvar em HTML");
    EXPECT_FALSE(child<QProgressBar>(w, "barraprogresso")->isVisible());
    auto *sair = w->findChild<QPushButton *>("cmdsair");
    EXPECT_EQ(sair->text(), "Sair");
    // Clicking Sair closes the window, and flushing deferred deletions afterwards lets a window
    // removed with deleteLater be really gone before it is looked up.
    QTest::mouseClick(sair, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(existingWindow<frmestlivro>());
}

TEST_F(Statistics, AFailureEndsTheStatisticWithOneMessage)
{
    addNames("cdartista", "artista", {"Beatles"});
    // The real location is kept so it can be restored after the failing attempt.
    const QString location = databasePath();
    // A catalogue that cannot be opened: abrirbanco's box alone.
    settings::setValue(settings::kRedeLocal, folder() + "/nao-existe/dados.mde");
    choose("mnuestcdartista");
    auto *w = existingWindow<frmestcd>();
    ASSERT_TRUE(w);
    // The window still opens, with an empty list, and exactly one message is shown: the box about
    // opening the database.
    EXPECT_EQ(w->model()->count(), 0);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: "));
    // Back on the catalogue, the statistic shows: the program went on.
    settings::setValue(settings::kRedeLocal, location);
    choose("mnuestcdartista");
    EXPECT_EQ(shown(w), (QStringList{"Nome do artista|Qtde de CD/DVD/VHS", "Beatles|0"}));
}

// ---------------------------------------------------------------------------------------------------------------
// File catalogue statistics

namespace {

// Adds helpers for the file catalogue statistics; each stored file gets a fixed size, creation
// date and data type, and a place on drive D: built from its name.
class FileStatistics : public Statistics {
protected:
    void addFile(const QString &title, const QString &name, const QString &type)
    {
        exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
             "values (?, ?, ?, '0,01 MB', '2026-12-13', ?, 'Misto', '')",
             {name, title, "D:\\" + name, type});
    }

    // Returns the statistics window after the menu choice, or null when none exists.
    frmestcddvd *open()
    {
        choose("mnuestarquivos");
        return existingWindow<frmestcddvd>();
    }

    // The value labels, in the window's order.
    static QStringList values(frmestcddvd *w)
    {
        // Eleven labels in this order: discs, files, audio, images, video, executables, ZIP, TXT,
        // DOC, PDF and others.
        QStringList out;
        for (QLabel *l : {w->lblcdsarq, w->lblcontarquivos, w->lblaudioarq, w->lblimagensarq, w->lblvideoarq,
                          w->lblexearq, w->lblziparq, w->lbltxtarq, w->lbldocarq, w->lblpdfarq, w->lbloutrosarq})
            out << l->text();
        return out;
    }

    static QString fullPath(const QString &path)
    {
        // Absolute path with the platform's separators, which is the form the window shows.
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }

    // Where the catalogue lies as the window shows it: the file's full path, or the server's address.
    QString expectedPlace()
    {
        // On a server the expected place is the database location as shown for display; otherwise
        // it is the full path of dados.mde in the program folder.
        return test::onServer() ? locationForDisplay(databasePath()) : fullPath(programFile("dados.mde"));
    }
    // Its size: the file's, or the database's as the server counts it.
    QString expectedSize()
    {
        if (!test::onServer())
            return sizeText(QFileInfo(programFile("dados.mde")).size());
        // On a server the size comes from PostgreSQL's own count of the current database's size.
        return sizeText(column("SELECT pg_database_size(current_database())").value(0).toLongLong());
    }
    void expectSizeAndPlaceOfTheCatalogue(frmestcddvd *w)
    {
        EXPECT_EQ(w->lbltamanhobd->text(), expectedSize());
        EXPECT_EQ(w->lbllocalbd->text(), expectedPlace());
        // How the connection travels, for a server only (its socket here: this computer, no TLS).
        EXPECT_EQ(w->lblsegurancabd->isVisibleTo(w), test::onServer());
        EXPECT_EQ(w->lblsegurancabd->text(),
                  test::onServer() ? QStringLiteral("Conexão neste computador, sem criptografia.") : QString());
    }
};

}  // namespace

TEST_F(FileStatistics, DesignValuesCaptionsAndButtons)
{
    // Built directly, without the menu, so nothing is computed and the labels keep the texts the
    // window is designed with.
    frmestcddvd w;
    EXPECT_EQ(w.windowTitle(), "Estatísticas de arquivos em CD/DVD");
    EXPECT_EQ(values(&w),
              (QStringList{"0 cds cadastrados", "0 arquivos cadastrados", "0 arquivos", "0 arquivos", "0 arquivos",
                           "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos"}));
    EXPECT_EQ(w.lbltamanhobd->text(), "0 bytes");
    EXPECT_EQ(w.lbllocalbd->text(), "c:\\");
    EXPECT_EQ(w.lblestatisticas->text(), "Estatísticas");
    EXPECT_EQ(w.cmdimprimir->text(), "Imprimir Relatório");
    EXPECT_EQ(w.cmdsair->text(), "Sair");
    QStringList captions;
    // Captions are the labels with no object name, taken in the order findChildren returns them;
    // the value labels all have names.
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->objectName().isEmpty())
            captions << l->text();
    EXPECT_EQ(captions,
              (QStringList{
                  "Total de cds cadastrados:", "Total de arquivos cadastrados:", "Tamanho do banco de dados:",
                  "Local do banco de dados:", "Total de arquivos de aúdio:", "Total de arquivos de imagens:",
                  "Total de arquivos de vídeo:", "Total de arquivos executáveis:", "Total de arquivos ZIP:",
                  "Total de arquivos TXT:", "Total de arquivos DOC:", "Total de arquivos PDF:", "Outros arquivos:"}));
}

TEST_F(FileStatistics, OneDiscOfThreeFiles)
{
    // Three files under one title: one disc. The MP3 counts as audio and the PNG as images, while
    // "TML" belongs to no group and counts among the others.
    addFile("Fotos 2024", "musica.mp3", "Arquivo MP3");
    addFile("Fotos 2024", "foto.png", "Arquivo PNG");
    addFile("Fotos 2024", "pagina.html", "Arquivo TML");
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(values(w),
              (QStringList{"1 cds cadastrados", "3 arquivos", "1 arquivos", "1 arquivos", "0 arquivos", "0 arquivos",
                           "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos", "1 arquivos"}));
    expectSizeAndPlaceOfTheCatalogue(w);
    EXPECT_EQ(w->lstcdslista->count(), 1);
    // The loading dialog is gone once the figures are shown, and no message was raised.
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(FileStatistics, TitlesByExactTextAndEveryTypeGroup)
{
    // Two discs catalogued under one title are one; a title differing in letter case or a blank is another.
    addFile("Backup", "a.mp3", "Arquivo MP3");
    addFile("Backup", "b.wav", "Arquivo WAV");
    addFile("Backup", "c.wma", "Arquivo WMA");
    addFile("Backup", "a.mp3", "Arquivo MP3");  // the same disc again, under the same title
    addFile("backup", "d.bmp", "Arquivo BMP");
    addFile("Backup ", "e.png", "Arquivo PNG");
    addFile("Fotos", "f.gif", "Arquivo GIF");
    addFile("Fotos", "g.jpg", "Arquivo JPG");
    addFile("Vídeos 東京", "h.avi", "Arquivo AVI");
    addFile("Vídeos 東京", "i.mpg", "Arquivo MPG");
    addFile("Vídeos 東京", "j.asf", "Arquivo ASF");
    addFile("Vídeos 東京", "k.wmv", "Arquivo WMV");
    addFile("Vídeos 東京", "l.mov", "Arquivo MOV");
    addFile("100% _x'", "m.exe", "Arquivo EXE");
    addFile("100% _x'", "n.zip", "Arquivo ZIP");
    addFile("100% _x'", "o.txt", "Arquivo TXT");
    addFile("100% _x'", "p.doc", "Arquivo DOC");
    addFile("100% _x'", "q.pdf", "Arquivo PDF");
    // Others: endings no group names, one in lower case, a short name, accents and an emoji.
    for (const char *type : {"Arquivo TML", "Arquivo MID", "Arquivo IDI", "Arquivo mp3", "Arquivo AB", "Arquivo ÇÃO",
                             "Arquivo 🎵PG", "Arquivo .GZ", "Arquivo JPEG"})
        addFile("Outros", "r", QString::fromUtf8(type));
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(values(w),
              (QStringList{"7 cds cadastrados", "27 arquivos", "4 arquivos", "4 arquivos", "5 arquivos", "1 arquivos",
                           "1 arquivos", "1 arquivos", "1 arquivos", "1 arquivos", "9 arquivos"}));
    QStringList titles;
    for (int i = 0; i < w->lstcdslista->count(); ++i)
        titles << w->lstcdslista->item(i)->text();
    // Titles are listed in the order they were first stored, each only once.
    EXPECT_EQ(titles, (QStringList{"Backup", "backup", "Backup ", "Fotos", "Vídeos 東京", "100% _x'", "Outros"}));

    // The same figures written as plain SQL (the file benchmark's baseline) agree.
    if (test::onServer())
        return;
    QStringList plain;
    Statement st(fixtureConnection(), reports::fileFiguresSqlOnly());
    ASSERT_TRUE(st.next());
    for (int c = 0; c < st.columnCount(); ++c)
        plain << st.text(c);
    // Ten columns, with files before discs and no column for the others: 27 files, 7 discs, then
    // audio, images, video, exe, zip, txt, doc and pdf.
    EXPECT_EQ(plain, (QStringList{"27", "7", "4", "4", "5", "1", "1", "1", "1", "1"}));
}

TEST_F(FileStatistics, EmptyCatalogueStillShowsSizeAndPlace)
{
    // Even with no files stored, the size and place of the catalogue are filled in.
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(values(w),
              (QStringList{"0 cds cadastrados", "0 arquivos cadastrados", "0 arquivos", "0 arquivos", "0 arquivos",
                           "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos", "0 arquivos"}));
    expectSizeAndPlaceOfTheCatalogue(w);
}

TEST_F(FileStatistics, NetworkLocationGivesThatFilesSizeAndPlace)
{
    ZEL_FILE_ONLY();
    // A larger catalogue elsewhere, named by the location setting.
    QDir(folder()).mkpath("rede/compartilhada");
    const QString remote = folder() + "/rede/compartilhada/dados.mde";
    // A second catalogue is created at the remote path with the same key, and the location setting
    // then names it.
    zel::createCatalogue(remote, databaseKey());
    settings::setValue(settings::kRedeLocal, remote);
    {
        Connection &c = fixtureConnection();
        Transaction t(c);
        Statement st(c, "insert into arquivos (nomearq, titulocd, tipomidia) values (?, ?, ?)");
        // 20000 rows, with the title taken from i / 1000. That gives 20 titles, "Disco 0" to
        // "Disco 19", of 1000 PDFs each, written in a single transaction by one statement that is
        // rebound and reset for every row.
        for (int i = 0; i < 20000; ++i) {
            st.bindAll(QStringLiteral("arquivo com um nome comprido %1.pdf").arg(i),
                       QStringLiteral("Disco %1").arg(i / 1000), QStringLiteral("Arquivo PDF"));
            st.run();
            st.reset();
        }
        t.commit();
    }
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->lbllocalbd->text(), fullPath(remote));
    EXPECT_EQ(w->lbltamanhobd->text(), sizeText(QFileInfo(remote).size()));
    // The shown size differs from the program folder's file, so it was read from the remote
    // catalogue.
    EXPECT_NE(w->lbltamanhobd->text(), sizeText(QFileInfo(programFile("dados.mde")).size()));
    EXPECT_EQ(w->lblcdsarq->text(), "20 cds cadastrados");
    EXPECT_EQ(w->lblpdfarq->text(), "20000 arquivos");
}

TEST_F(FileStatistics, LoadingDialogWhileComputingAndFiguresOncePerLoad)
{
    addFile("Disco", "a.mp3", "Arquivo MP3");
    // What the loading dialog shows while the events run once, and a second choice of the menu entry then.
    QString caption, text;
    int pointSize = 0;
    bool cancelHidden = false;
    QStringList figuresMeanwhile;
    // The queued lambda runs once open() lets events run while the figures are computed. It
    // records the loading dialog and chooses the entry again from inside that load. An ASSERT
    // inside the lambda returns only from the lambda.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            frmcarregando *d = existingWindow<frmcarregando>();
            ASSERT_TRUE(d);
            caption = d->windowTitle();
            text = d->lbltexto->text();
            pointSize = d->lbltexto->font().pointSize();
            cancelHidden = d->cmdcancelar->isHidden();
            choose("mnuestarquivos");
            figuresMeanwhile = values(existingWindow<frmestcddvd>());
        },
        Qt::QueuedConnection);
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(caption, "Carregando estatisticas...");
    EXPECT_EQ(text, " O software está carregando as estatisticas do banco de dados, por favor aguarde ...");
    EXPECT_EQ(pointSize, 12);
    EXPECT_TRUE(cancelHidden);
    // Still the designed "0" while the first load is running, and the second choice did not start
    // a load of its own.
    EXPECT_EQ(figuresMeanwhile.value(0), "0 cds cadastrados");  // not yet computed, nor computed twice
    EXPECT_EQ(w->lblcdsarq->text(), "1 cds cadastrados");
    EXPECT_FALSE(existingWindow<frmcarregando>());
    // Both menu choices produced only one window.
    int windows = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
        windows += qobject_cast<frmestcddvd *>(t) != nullptr;
    EXPECT_EQ(windows, 1);

    // Shown again while open: the figures stay those of the load.
    addFile("Outro disco", "b.mp3", "Arquivo MP3");
    EXPECT_EQ(open(), w);
    EXPECT_EQ(w->lblcontarquivos->text(), "1 arquivos");
    // "Sair" unloads it; the next display computes afresh.
    QTest::mouseClick(w->cmdsair, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(existingWindow<frmestcddvd>());
    w = open();
    EXPECT_EQ(w->lblcdsarq->text(), "2 cds cadastrados");
    EXPECT_EQ(w->lblcontarquivos->text(), "2 arquivos");
}

namespace {

// Records the value labels of every file statistics window at the moment it is shown.
class ShowWatcher : public QObject {
public:
    // Filters every event of the application from construction until destruction; removing it in
    // the destructor keeps it from outliving the test.
    ShowWatcher() { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    // One entry per Show event, holding the discs and files texts at that moment.
    std::vector<QStringList> shown;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only Show events of the file statistics window are recorded.
        if (e->type() == QEvent::Show)
            if (auto *w = qobject_cast<frmestcddvd *>(o)) {
                QStringList values;
                for (QLabel *l : {w->lblcdsarq, w->lblcontarquivos})
                    values << l->text();
                shown.push_back(values);
            }
        // Returns false so every event still reaches its target unchanged.
        return false;
    }
};

}  // namespace

// A statement left open on the program-wide connection (a long "Exibir Tudo" lets events run with its own
// open) does not keep the figures from being read, at the first opening or the next; the window appears
// with its figures, never with zeros before them.
TEST_F(FileStatistics, FiguresWhileAnotherStatementIsOpenOnTheConnection)
{
    addFile("Fotos 2024", "musica.mp3", "Arquivo MP3");
    addFile("Fotos 2024", "foto.png", "Arquivo PNG");
    addFile("Viagem", "roteiro.pdf", "Arquivo PDF");
    // Two titles, "Fotos 2024" and "Viagem", and three files: one each of audio, images and PDF.
    const QStringList expected{"2 cds cadastrados", "3 arquivos", "1 arquivos", "1 arquivos",
                               "0 arquivos",        "0 arquivos", "0 arquivos", "0 arquivos",
                               "0 arquivos",        "1 arquivos", "0 arquivos"};
    ShowWatcher watcher;
    Connection *db = catalogueConnection();
    ASSERT_TRUE(db);
    // A statement on the program-wide connection stays open with its first row read during both
    // openings.
    Statement held(*db, "select * from arquivos");
    ASSERT_TRUE(held.next());
    // Round 0 is the first opening and round 1 reopens after Sair destroyed the window.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frmestcddvd *w = open();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(values(w), expected);
        QTest::mouseClick(w->cmdsair, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(existingWindow<frmestcddvd>());
    }
    // The held statement can still step on after both loads.
    EXPECT_TRUE(held.next()) << "the other statement reads on";
    EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
    // Exactly one Show event per opening, and each already carried the computed figures.
    ASSERT_EQ(watcher.shown.size(), 2u);
    for (const QStringList &v : watcher.shown)
        EXPECT_EQ(v, (QStringList{"2 cds cadastrados", "3 arquivos"})) << "shown only with its figures";
}

// A read that fails is told, once, and no window shows zeros in place of figures.
TEST_F(FileStatistics, AFailingReadIsToldNotShownAsZeros)
{
    addFile("Fotos 2024", "musica.mp3", "Arquivo MP3");
    ASSERT_TRUE(catalogueConnection());
    // Renaming the table makes the statistics read fail.
    exec("alter table arquivos rename to arquivos_antigos");
    ShowWatcher watcher;
    // The result is not used; what matters is the message and that no window was shown.
    open();
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_TRUE(dialogs.last().text.startsWith("Ocorreu o seguinte erro: ")) << dialogs.last().text.toStdString();
    // Flushes deferred deletions so a window removed after the failure no longer counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watcher.shown.empty());
    const frmestcddvd *w = existingWindow<frmestcddvd>();
    // Either no window exists or it stays hidden; the watcher saw no Show event.
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_FALSE(existingWindow<frmcarregando>());

    // Once the table is back the statistics open with their figures.
    exec("alter table arquivos_antigos rename to arquivos");
    // Clears the earlier message so the final check covers only the reopening.
    dialogs.clear();
    frmestcddvd *again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lblcontarquivos->text(), "1 arquivos");
    EXPECT_TRUE(dialogs.calls().empty());
}

// ---------------------------------------------------------------------------------------------------------------
// Printouts on the recording device, and the HTML page.

namespace {

// Adds the recording printer to the file statistics fixture. Recording is switched on after the
// base setup, and rec then holds every printed text.
class StatisticsOutput : public FileStatistics, protected zel::test::RecordingPrinter {
protected:
    void SetUp() override
    {
        FileStatistics::SetUp();
        recordOn();
    }

    // "text/size" of every printed text.
    QStringList printed() const
    {
        QStringList out;
        // Example entry: "Rock/12" for the text Rock printed at size 12.
        for (const printing::PrintedText &t : rec.texts)
            out << t.text + "/" + QString::number(t.size);
        return out;
    }
};

}  // namespace

TEST_F(StatisticsOutput, CategoryPrintoutOfEachCatalogue)
{
    // Items "rock " and "ROCK " count for Rock (2) and one item for the samba name (1). The
    // publisher has no book, so it prints 0.
    addNames("cdgenero", "genero", {"Rock", "MPB & <samba>"});
    addItems("cadcd", "genero", {"rock ", "ROCK ", "mpb & <samba> "});
    addNames("liveditora", "editora", {"Companhia d'Letras"});
    struct Case {
        const char *menu, *firstLine, *caption, *heading, *countHeading;
        QStringList rows;
    };
    const Case cases[] = {
        {"mnuestcdgenero",
         "ESTATÍSTICAS DE CD/DVD/VHS",
         "Estatísticas por gênero/estilo",
         "Nome do gênero/estilo: ",
         "Qtde de CD/DVD/VHS: ",
         {"Rock", "2", "MPB & <samba>", "1"}},
        {"mnuestlivroeditora",
         "ESTATÍSTICAS DE LIVROS",
         "Estatísticas por editora",
         "Nome da editora: ",
         "Quantidade de livros: ",
         {"Companhia d'Letras", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        // The recording is reset so each case sees only its own printout.
        rec = {};
        choose(c.menu);
        QWidget *w = QByteArray(c.menu).startsWith("mnuestlivro")
                         ? static_cast<QWidget *>(existingWindow<frmestlivro>())
                         : existingWindow<frmestcd>();
        QTest::mouseClick(w->findChild<QPushButton *>("cmdimprimir"), Qt::LeftButton);
        ASSERT_TRUE(rec.ended);
        // 13200 / 120 gives a rule of 110 dashes.
        const QString rule(13200 / 120, u'-');
        QStringList expected{QString::fromUtf8(c.firstLine) + "/14", QString::fromUtf8(c.caption) + "/14",
                             rule + "/12"};
        // Each row prints five texts: the name heading, the name, the count heading, the count and
        // a rule. Example: "Nome do gênero/estilo: /12", "Rock/12", "Qtde de CD/DVD/VHS: /12",
        // "2/12" and then the rule.
        for (int r = 0; r < c.rows.size(); r += 2)
            expected << QString::fromUtf8(c.heading) + "/12" << c.rows[r] + "/12"
                     << QString::fromUtf8(c.countHeading) + "/12" << c.rows[r + 1] + "/12" << rule + "/12";
        const QStringList lines = printed();
        // Strictly greater, so the text following the expected lines can be read.
        ASSERT_GT(lines.size(), expected.size());
        EXPECT_EQ(lines.mid(0, expected.size()), expected);
        EXPECT_TRUE(lines[expected.size()].startsWith("Gerado "));  // the empty lblgeral prints nothing visible
        // The printout ends with the site address.
        EXPECT_EQ(rec.texts.back().text, siteAddress());
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(StatisticsOutput, FilePrintoutTextsAndSizes)
{
    addFile("Disco 1", "musica.mp3", "Arquivo MP3");
    addFile("Disco 1", "foto.png", "Arquivo PNG");
    addFile("Disco 1", "pagina.html", "Arquivo TML");
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    QTest::mouseClick(w->cmdimprimir, Qt::LeftButton);
    ASSERT_TRUE(rec.ended);
    const QString db = expectedPlace();
    const QString size = expectedSize();
    // "text@y/size" of each printed text; empty lines print nothing but move down by their font's line (20 twips
    // a point with these metrics), so the y positions show them.
    QStringList lines;
    for (const printing::PrintedText &t : rec.texts)
        lines << QStringLiteral("%1@%2/%3").arg(t.text).arg(t.y).arg(t.size);
    // The closing lines of rodape: three texts and an empty line.
    ASSERT_GT(lines.size(), 3);
    // The third text from the end starts with "Gerado " and sits at y 5780 in 13 points.
    EXPECT_TRUE(lines.at(lines.size() - 3).startsWith("Gerado "));
    EXPECT_TRUE(lines.at(lines.size() - 3).endsWith("@5780/13"));
    EXPECT_EQ(lines.back(), siteAddress() + "@6560/13");
    // Drops the three closing texts so the rest can be compared whole.
    lines = lines.mid(0, lines.size() - 3);
    EXPECT_EQ(
        lines,
        (QStringList{
            mainWindowCaption() + "@280/14", "Estatísticas de arquivos em CD/DVD@840/14",
            QString(87, u'_') + "@1120/14", "Total de cds/dvds cadastrados: 1 cds cadastrados@1660/13",
            "Total de arquivos cadastrados: 3 arquivos@1920/13", "Tamanho do banco de dados: " + size + "@2180/13",
            "local do banco de dados: @2440/13", db + "@2700/11", "Total de arquivos de aúdio: 1 arquivos@3180/13",
            "Total de arquivos de imagens: 1 arquivos@3440/13", "Total de arquivos de vídeos: 0 arquivos@3700/13",
            "Total de arquivos executáveis: 0 arquivos@3960/13", "Total de arquivos ZIP: 0 arquivos@4220/13",
            "Total de arquivos TXT: 0 arquivos@4480/13", "Total de arquivos DOC: 0 arquivos@4740/13",
            "Total de arquivos PDF: 0 arquivos@5000/13", "Outros arquivos: 1 arquivos@5260/13"}));
    // Every text, footer included, is printed at the left margin.
    for (const printing::PrintedText &t : rec.texts)
        EXPECT_EQ(t.x, 0) << t.text.toStdString();
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(StatisticsOutput, AFailingPrinterIsReported)
{
    frmestcddvd *w = open();
    ASSERT_TRUE(w);
    // The recording printer fails at the first text and then at the eighth. Each time the job does
    // not end and exactly one critical message is shown.
    for (int at : {1, 8}) {
        SCOPED_TRACE(at);
        dialogs.clear();
        rec = {};
        failAtText = at;
        QTest::mouseClick(w->cmdimprimir, Qt::LeftButton);
        EXPECT_FALSE(rec.ended);
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        EXPECT_EQ(dialogs.last().title, "Erro");
        EXPECT_EQ(
            dialogs.last().text,
            "Ocorreu um erro ao tentar imprimir, verifique se a impressora está ligada e conectada ao computador");
    }
}

TEST_F(StatisticsOutput, HtmlPageOfAStatisticAsABrowserShowsIt)
{
    addNames("cdartista", "artista", {"Tom & Jerry", "<b>Elis</b>", "Ação 東京 😀"});
    addItems("cadcd", "artista", {"tom & jerry ", "AÇÃO 東京 😀 "});
    addNames("livautor", "autor", {"Machado"});
    struct Case {
        const char *menu, *caption, *counted, *header, *countHeader;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"mnuestcdartista",
         "Estatísticas por artista",
         "De filmes",
         "Nome do artista",
         "Qtde de CD/DVD/VHS",
         {{"Tom & Jerry", "1"}, {"<b>Elis</b>", "0"}, {"Ação 東京 😀", "1"}}},
        {"mnuestlivroartista",
         "Estatísticas por artista",
         "De livros",
         "Nome do artista",
         "Quantidade de livros",
         {{"Machado", "0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.menu);
        dialogs.clear();
        choose(c.menu);
        QWidget *w = QByteArray(c.menu).startsWith("mnuestlivro")
                         ? static_cast<QWidget *>(existingWindow<frmestlivro>())
                         : existingWindow<frmestcd>();
        // One page per menu entry, named after it, in the test folder.
        const QString target = QDir(folder()).filePath(QString::fromLatin1(c.menu) + ".html");
        // Queued answers: the save dialog gets this file, and the following "Visualizar" question
        // gets No.
        dialogs.answerFile(target);
        dialogs.answerNo();
        QTest::mouseClick(w->findChild<QPushButton *>("cmdhtml"), Qt::LeftButton);
        // Exactly two dialogs: the save dialog first, then the question.
        ASSERT_EQ(dialogs.calls().size(), 2u);
        EXPECT_EQ(dialogs.calls()[0].kind, "save");
        EXPECT_EQ(dialogs.calls()[0].title, "Salvar estatísticas em HTML");
        EXPECT_EQ(dialogs.calls()[1].title, "Visualizar");
        EXPECT_FALSE(child<QProgressBar>(w, "barraprogresso")->isVisible());

        QFile page(target);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray raw = page.readAll();
        // What the page counts stands on its own line under the heading.
        const QList<QByteArray> lines = raw.split('\n');
        int heading = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith("<center><b>"))
                heading = i;
        ASSERT_GE(heading, 0);
        EXPECT_EQ(lines.value(heading + 1), QByteArray(c.counted) + "\r");

        // The expected JSON mirrors shownAsJson: the caption as title, the caption in capitals as
        // heading, both headers, and each row as name and count. Markup in a name is expected as
        // plain text.
        QJsonArray rows;
        for (const QStringList &r : c.rows)
            rows << QJsonArray::fromStringList(r);
        const QJsonObject expected{
            {"title", QString::fromUtf8(c.caption)},
            {"heading", QString::fromUtf8(c.caption).toUpper()},
            {"headers", QJsonArray{QString::fromUtf8(c.header), QString::fromUtf8(c.countHeader)}},
            {"rows", rows}};
        const QString json = QDir(folder()).filePath("expected.json");
        QFile out(json);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(expected).toJson());
        out.close();
        // page_cells.py reads the page as a browser would and compares it with the JSON. Exit code
        // 0 means they agree, and its output is shown when they do not.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(ZELMORA_TESTS_DIR "/reports/page_cells.py"), target, json});
        // Waits at most 60 seconds for the script to finish.
        ASSERT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                        << python.readAllStandardError().toStdString();
    }
}
