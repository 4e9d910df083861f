// Browsing the catalogue (disc list, a disc's files, "Exibir Tudo"), the file
// search, and editing and removing a disc.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "data/textrules.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmeditar.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <functional>

using namespace zel;
using namespace zel::test;

namespace {

struct FileRow {
    const char *name, *title, *path, *size, *date, *media, *dataType, *comment;
};

const FileRow kCatalogue[] = {
    {"tema.mp3", "Backup 1", "/media/cdrom/musicas/tema.mp3", "3,20 MB", "2011-05-02", "Arquivo MP3", "Backup",
     "cópias"},
    {"leia.txt", "Backup 1", "/media/cdrom/leia.txt", "0,01 MB", "2011-05-02", "Arquivo TXT", "Backup", "cópias"},
    {"foto.jpg", "Fotos 2011", "/media/cdrom/foto.jpg", "1,50 MB", "2012-01-20", "Arquivo JPG", "Misto", "viagem"},
    {"Tema.MP3", "Fotos 2011", "/media/cdrom/Tema.MP3", "2,00 MB", "2012-01-20", "Arquivo MP3", "Misto", "viagem"},
    {"mp3player.exe", "rock", "/media/cdrom/mp3player.exe", "0,50 MB", "2013-03-03", "Arquivo EXE", "Programas",
     "rock nacional"},
    {"musica.midi", "rock", "/media/cdrom/musica.midi", "0,02 MB", "2013-03-03", "Arquivo IDI", "Músicas",
     "rock nacional"},
    {"abc.doc", "Ábaco", "/media/cdrom/abc.doc", "0,03 MB", "2014-04-04", "Arquivo DOC", "Misto", ""},
    {"x.txt", "beta", "/media/cdrom/x.txt", "0,00 MB", "2014-04-04", "Arquivo TXT", "Misto", "nada"},
    {"certo.bat", "Cem%_certo", "/media/cdrom/certo.bat", "0,00 MB", "2015-05-05", "Arquivo BAT", "Misto", ""},
    {"errado.bat", "Cemxxcerto", "/media/cdrom/errado.bat", "0,00 MB", "2015-05-05", "Arquivo BAT", "Misto", ""},
    {"dangelo.wav", "D'Angelo", "/media/cdrom/dangelo.wav", "9,00 MB", "2016-06-06", "Arquivo WAV", "Músicas", "soul"},
};

class Browse : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
        for (const FileRow &r : kCatalogue)
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) "
                 "values (?,?,?,?,?,?,?,?)",
                 {QString::fromUtf8(r.name), QString::fromUtf8(r.title), r.path, r.size, r.date,
                  QString::fromUtf8(r.media), QString::fromUtf8(r.dataType), QString::fromUtf8(r.comment)});
        w = openWindow<frmcontrolemidia>();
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
        const auto found = child<QListWidget>(w, "lstcds")->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        const QRect r = child<QListWidget>(w, "lstcds")->visualItemRect(found.first());
        QTest::mouseClick(child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {}, r.center());
    }
    static QStringList column(ListModel *m, int c)
    {
        QStringList out;
        for (int r = 0; r < m->count(); ++r)
            out << m->text(r, c);
        return out;
    }
    QStringList found() const
    {
        QStringList names = column(w->searchModel(), 0);
        names.sort();
        return names;
    }
    int rows(const QString &title)
    {
        return AppTest::column("select count(*) from arquivos where titulocd = ?", {title}).value(0).toInt();
    }

    frmcontrolemidia *w = nullptr;
};

}  // namespace

TEST_F(Browse, DiscListOnceEachInPortugueseOrder)
{
    QString caption, body;
    int size = 0;
    bool cancelShown = true;
    QTimer::singleShot(0, [&] {
        auto *d = existingWindow<frmcarregando>();
        caption = d->windowTitle();
        body = d->lbltexto->text();
        size = d->lbltexto->font().pointSize();
        cancelShown = d->cmdcancelar->isVisibleTo(d);
    });
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_EQ(titles(),
              QStringList({"Ábaco", "Backup 1", "beta", "Cem%_certo", "Cemxxcerto", "D'Angelo", "Fotos 2011", "rock"}));
    EXPECT_EQ(caption, "Carregando CD/DVD...");
    EXPECT_EQ(body, " O software está carregando a lista de CD's e DVD's que estão cadastrados no banco de dados, por "
                    "favor aguarde ...");
    EXPECT_EQ(size, 12);
    EXPECT_FALSE(cancelShown);
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(dialogs.calls().empty());

    // A title stored in other letter case or with other accents is another title; a NULL one is listed empty.
    exec("insert into arquivos (nomearq, titulocd) values ('a', 'ROCK'), ('b', 'Abaco'), ('c', NULL), ('d', NULL)");
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_EQ(titles(), QStringList({"", "Abaco", "Ábaco", "Backup 1", "beta", "Cem%_certo", "Cemxxcerto", "D'Angelo",
                                     "Fotos 2011", "rock", "ROCK"}));

    // Each click reloads; an empty catalogue leaves the list empty, silently.
    exec("delete from arquivos");
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Browse, LoadingDialogOfEachOperation)
{
    const QString initialText = QStringLiteral(
        "O software está carregando a lista de pastas e subpastas do cd-rom, por favor aguarde, este processo pode "
        "demorar dependendo da quantidade de arquivos no cd-rom ...");
    const QString searchText = QStringLiteral(
        "O software está localizando os arquivos com os dados informados, por favor aguarde este processo pode demorar "
        "dependendo do tamanho do banco de dados.");
    const int normalSize = QApplication::font().pointSize();
    struct Case {
        const char *operation;
        std::function<void()> run;
        QString caption, headline, text;
        int pointSize;
        bool cancelShown;
    };
    const Case cases[] = {
        {"Lista de CD/DVD", [&] { QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton); },
         "Carregando CD/DVD...", "Carregando arquivos ...",
         " O software está carregando a lista de CD's e DVD's que estão cadastrados no banco de dados, por favor "
         "aguarde ...",
         12, false},
        {"a title", [&] { clickTitle("rock"); }, "Carregando lista", "Carregando arquivos ...", initialText, normalSize,
         true},
        {"Exibir Tudo", [&] { QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton); },
         "Localizando arquivos ....", "Carregando arquivos ...", searchText, normalSize, true},
        {"Localizar",
         [&] {
             child<QLineEdit>(w, "txtlnome")->setText("mp3");
             QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
         },
         "Localizando arquivos ....", "Carregando arquivos ...", searchText, normalSize, true},
        {"Salvar alterações",
         [&] {
             QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
             QTest::mouseClick(existingWindow<frmeditar>()->cmdsalvar, Qt::LeftButton);
         },
         "Carregando lista", "Atualizando dados ...",
         "Aguarde enquanto o software modifica as informações para o CD/DVD selecionado, este processo pode demorar "
         "dependendo da quantidade de arquivos no CD/DVD.",
         normalSize, false},
    };
    w->carregarlista();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        QString caption, headline, text;
        int pointSize = 0;
        bool cancelShown = false, seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = existingWindow<frmcarregando>();
            if (!d)
                return;
            seen = true;
            caption = d->windowTitle();
            headline = d->Label1->text();
            text = d->lbltexto->text();
            pointSize = d->lbltexto->font().pointSize();
            cancelShown = d->cmdcancelar->isVisibleTo(d);
        });
        c.run();
        ASSERT_TRUE(seen);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(headline, c.headline);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pointSize, c.pointSize);
        EXPECT_EQ(cancelShown, c.cancelShown);
        EXPECT_FALSE(existingWindow<frmcarregando>());
    }
}

TEST_F(Browse, ClickOnATitleListsItsFilesWithTheStoredMediaTypeIcons)
{
    w->carregarlista();
    clickTitle("rock");
    ListModel *m = w->discFilesModel();
    ASSERT_EQ(m->count(), 2);
    EXPECT_EQ(child<QLabel>(w, "lblarquivosnocd")->text(), "Este cd/dvd possuí 2 arquivos.");
    const int midi = column(m, 0).indexOf("musica.midi");
    ASSERT_GE(midi, 0);
    EXPECT_EQ(m->icon(midi), 3);  // from "Arquivo IDI"
    QStringList cells;
    for (int c = 0; c < 8; ++c)
        cells << m->text(midi, c);
    EXPECT_EQ(cells, QStringList({"musica.midi", "rock", "rock nacional", "Músicas", "Arquivo IDI",
                                  "/media/cdrom/musica.midi", "0,02 MB", shortDate(QDate(2013, 3, 3))}));
    EXPECT_FALSE(existingWindow<frmcarregando>());

    // A title holding wildcards is found literally, and one holding an apostrophe works.
    clickTitle("Cem%_certo");
    EXPECT_EQ(column(m, 0), QStringList({"certo.bat"}));
    clickTitle("D'Angelo");
    EXPECT_EQ(column(m, 0), QStringList({"dangelo.wav"}));
    EXPECT_EQ(m->icon(0), 1);
    EXPECT_EQ(child<QLabel>(w, "lblarquivosnocd")->text(), "Este cd/dvd possuí 1 arquivos.");
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    clickTitle("D'Angelo");  // the selected title again lists again
    EXPECT_EQ(m->count(), 1);
}

TEST_F(Browse, ShowAllListsEveryFileAndEmptiesTheCriteria)
{
    w->carregarloc();
    child<QLineEdit>(w, "txtlnome")->setText("x");
    child<QComboBox>(w, "cboldados")->setEditText("y");
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    EXPECT_EQ(w->searchModel()->count(), 11);
    const int midi = column(w->searchModel(), 0).indexOf("musica.midi");
    EXPECT_EQ(w->searchModel()->icon(midi), 1);  // "Exibir Tudo" classifies the name: MIDI is audio
    for (QLineEdit *e :
         {child<QLineEdit>(w, "txtlnome"), child<QLineEdit>(w, "txtltitulo"), child<QLineEdit>(w, "txtlcomentarios")})
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(child<QComboBox>(w, "cboldados")->currentText().isEmpty());
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(Browse, ShowAllOnAnEmptyCatalogue)
{
    exec("delete from arquivos");
    // "Cancelar" is read only once there are rows: an empty catalogue is reported either way.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "not cancelled");
        dialogs.clear();
        child<QLineEdit>(w, "txtlnome")->setText("guardado");
        if (cancel)
            QTimer::singleShot(0, [] {
                if (auto *d = existingWindow<frmcarregando>())
                    QTest::mouseClick(d->cmdcancelar, Qt::LeftButton);
            });
        QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages(), QStringList({"Nenhum arquivo foi encontrado!"}));
        EXPECT_EQ(dialogs.last().title, "Localizar");
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
        EXPECT_EQ(child<QLineEdit>(w, "txtlnome")->text(), "guardado");
        EXPECT_FALSE(existingWindow<frmcarregando>());
    }
}

TEST_F(Browse, ShowAllCancelledBeforeTheFirstRowListsNothing)
{
    QTimer::singleShot(0, [] { QTest::mouseClick(existingWindow<frmcarregando>()->cmdcancelar, Qt::LeftButton); });
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    EXPECT_EQ(w->searchModel()->count(), 0);
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Browse, SearchCriteria)
{
    struct Case {
        const char *name, *title, *comment, *dataType;
        QStringList expected;  // sorted names; empty: nothing found
    };
    const Case cases[] = {
        {"MP3", "", "", "", {"mp3player.exe", "Tema.MP3", "tema.mp3"}},
        {"", "1", "", "", {"foto.jpg", "leia.txt", "Tema.MP3", "tema.mp3"}},  // Backup 1 and Fotos 2011
        {"", " rock", "", "", {}},  // the leading space is sent
        {"", "", " nacional", "", {"mp3player.exe", "musica.midi"}},
        {"", "", "", "músicas", {"dangelo.wav", "musica.midi"}},
        {"t_ma", "", "", "", {"Tema.MP3", "tema.mp3"}},  // "_" is a wildcard
        {"", "cem%certo", "", "", {"certo.bat", "errado.bat"}},  // "%" is a wildcard
        {"", "cem_x", "", "", {"errado.bat"}},  // and so is "_"
        {"mp3", "backup", "", "BACKUP", {"tema.mp3"}},  // every criterion must match
        {"", "D'Ang", "", "", {"dangelo.wav"}},  // an apostrophe
        {"zzz", "", "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.title + "|" + c.comment + "|" + c.dataType);
        dialogs.clear();
        w->searchModel()->clear();
        child<QLineEdit>(w, "txtlnome")->setText(QString::fromUtf8(c.name));
        child<QLineEdit>(w, "txtltitulo")->setText(QString::fromUtf8(c.title));
        child<QLineEdit>(w, "txtlcomentarios")->setText(QString::fromUtf8(c.comment));
        child<QComboBox>(w, "cboldados")->setEditText(QString::fromUtf8(c.dataType));
        QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found(), expected);
        EXPECT_FALSE(existingWindow<frmcarregando>());
        if (expected.isEmpty()) {
            EXPECT_EQ(dialogs.messages(), QStringList({"Nenhum arquivo foi encontrado com os dados informados!"}));
            EXPECT_EQ(dialogs.last().title, "Localizar");
            EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
            // The criteria stay, so they can be corrected.
            EXPECT_EQ(child<QLineEdit>(w, "txtltitulo")->text(), QString::fromUtf8(c.title));
            EXPECT_EQ(child<QLineEdit>(w, "txtlnome")->text(), QString::fromUtf8(c.name));
        } else {
            EXPECT_TRUE(dialogs.calls().empty());
            EXPECT_TRUE(child<QLineEdit>(w, "txtlnome")->text().isEmpty() &&
                        child<QLineEdit>(w, "txtltitulo")->text().isEmpty() &&
                        child<QLineEdit>(w, "txtlcomentarios")->text().isEmpty() &&
                        child<QComboBox>(w, "cboldados")->currentText().isEmpty());
        }
    }
    // Icons of the search classify the name, as "Exibir Tudo" does.
    child<QLineEdit>(w, "txtlnome")->setText("midi");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    ASSERT_EQ(w->searchModel()->count(), 1);
    EXPECT_EQ(w->searchModel()->icon(0), 1);
}

// A search with a tick reads the table in slices of row numbers: row numbers far apart, negative or near the
// largest give the same rows in the same order as one statement, the tick runs between slices, and a tick
// answering false ends the search with what was found.
TEST_F(Browse, SearchInSlicesFindsTheSameRowsInTheTableOrder)
{
    const qint64 rowids[] = {-9000000000000000000LL, -3, 70000, 70001, 200000, 4000000000LL, 9000000000000000000LL};
    int i = 0;
    for (qint64 rowid : rowids) {
        exec("insert into arquivos (rowid, nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
             "comentarios) values (?,?,'Esparso','/x','0,00 MB','2020-01-01','Arquivo TXT','Misto','c')",
             {QString::number(rowid), QStringLiteral("esparso%1.txt").arg(i++)});
    }
    // A NULL in any column left empty keeps the row out, as it always did; an empty text does not.
    exec("insert into arquivos (rowid, nomearq, titulocd) values (5000000, 'esparso-nulo.txt', 'Esparso')");
    exec("insert into arquivos (rowid, nomearq, titulocd, comentarios, tipodados) values "
         "(5000001, 'esparso-semcomentario.txt', 'Esparso', NULL, 'Misto'), "
         "(5000002, 'esparso-semtipo.txt', 'Esparso', 'c', NULL), "
         "(5000003, 'esparso-semtitulo.txt', NULL, 'c', 'Misto'), "
         "(5000004, 'esparso-vazio.txt', '', '', '')");
    Connection &c = *catalogueConnection();
    auto names = [](RowBatch &&rows) {
        ListModel m(discs::fileListHeaders());
        m.append(std::move(rows));
        QStringList out;
        for (int r = 0; r < m.count(); ++r)
            out << m.text(r, 0);
        return out;
    };
    const discs::Criteria criteria{QString(), QString(), QStringLiteral("esparso"), QString()};
    const QStringList whole = names(discs::searchFiles(c, criteria));
    ASSERT_EQ(whole.size(), 8);
    EXPECT_EQ(whole.first(), "esparso0.txt");
    EXPECT_EQ(whole.last(), "esparso6.txt");
    EXPECT_EQ(whole.at(5), "esparso-vazio.txt");
    // Nothing typed at all: every row without a NULL among the four fields.
    EXPECT_EQ(names(discs::searchFiles(c, discs::Criteria{})),
              AppTest::column("select nomearq from arquivos where titulocd is not null and comentarios is not null and "
                              "nomearq is not null and tipodados is not null order by rowid"));
    // A server reads the statement through a cursor, here one row a page.
    discs::setServerPageRows(1);
    int ticks = 0;
    EXPECT_EQ(names(discs::searchFiles(c, criteria, [&] { return ++ticks > 0; })), whole);
    EXPECT_GT(ticks, 2);
    // Stopped at the first slice's end: only the rows of the first slice.
    ticks = 0;
    EXPECT_EQ(names(discs::searchFiles(c, criteria, [&] { return ++ticks < 1; })), whole.mid(0, 1));
    discs::setServerPageRows(8192);
}

// Between slices no statement is open, so the catalogue can change (another window renames or removes a
// disc, another computer commits): each row still comes at most once, and every row that stays is found.
// A server's cursor reads the moment its statement began: every row of then, each once.
TEST_F(Browse, SearchInSlicesSurvivesChangesBetweenSlices)
{
    discs::setServerPageRows(2);
    for (int i = 1; i <= 12; ++i) {
        exec("insert into arquivos (rowid, nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
             "comentarios) values (?,?,?,'/x','0,00 MB','2020-01-01','Arquivo TXT','Misto','c')",
             {QString::number(i * 70000), QStringLiteral("fatia%1.txt").arg(i), i % 2 ? "Ímpar" : "Par"});
    }
    Connection &c = *catalogueConnection();
    const discs::Criteria criteria{QString(), QString(), QStringLiteral("fatia"), QString()};
    bool changed = false;
    RowBatch found = discs::searchFiles(c, criteria, [&] {
        if (!changed) {
            changed = true;
            exec("update arquivos set titulocd = 'Renomeado' where titulocd = 'Par'");
            exec("delete from arquivos where nomearq = 'fatia11.txt'");
        }
        return true;
    });
    ASSERT_TRUE(changed);
    ListModel m(discs::fileListHeaders());
    m.append(std::move(found));
    QStringList names;
    for (int r = 0; r < m.count(); ++r)
        names << m.text(r, 0);
    const QStringList unique(QSet<QString>(names.begin(), names.end()).values());
    EXPECT_EQ(names.size(), unique.size()) << names.join(' ').toStdString();
    for (int i = 1; i <= 12; ++i) {
        if (i != 11) {
            EXPECT_TRUE(names.contains(QStringLiteral("fatia%1.txt").arg(i))) << i;
        }
    }
    EXPECT_EQ(names.contains(QStringLiteral("fatia11.txt")), onServer());
    discs::setServerPageRows(8192);
}

// On a server a statement that takes long is awaited with events running (the window stays live), and
// "Cancelar" stops it at the server: here the search waits for another computer's lock on the table, which
// would otherwise end in the "in use" failure once the lock wait runs out.
TEST_F(Browse, CancelWhileTheServerWorksStopsTheStatementThere)
{
    if (!onServer())
        GTEST_SKIP() << "about a catalogue on a server";
    Connection other;
    other.open(databasePath(), {});
    other.exec("BEGIN");
    other.exec("LOCK TABLE arquivos IN ACCESS EXCLUSIVE MODE");

    int ticksWhileReading = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *d = existingWindow<frmcarregando>(); d && ++ticksWhileReading == 5)
            QTest::mouseClick(d->cmdcancelar, Qt::LeftButton);
    });
    timer.start();
    w->activateWindow();
    QLineEdit *name = child<QLineEdit>(w, "txtlnome");
    name->setFocus();
    QTest::keyClicks(name, "mp3");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    timer.stop();
    other.exec("ROLLBACK");
    EXPECT_GE(ticksWhileReading, 5) << "events ran while the statement was awaited";
    EXPECT_EQ(w->searchModel()->count(), 0);
    for (const QString &m : dialogs.messages())
        EXPECT_FALSE(m.contains(QStringLiteral("em uso")))
            << "stopped by the cancel, not by the lock wait: " << m.toStdString();
    EXPECT_FALSE(existingWindow<frmcarregando>());
    // Searching again, the lock gone, finds the rows.
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    EXPECT_EQ(w->searchModel()->count(), 3);
}

TEST_F(Browse, OrderInWhichTheSearchFieldsAndTheResultAreEmptied)
{
    QStringList emptied;
    auto record = [&](const char *name) {
        return [&emptied, name](const QString &text) {
            if (text.isEmpty())
                emptied << name;
        };
    };
    QObject::connect(child<QLineEdit>(w, "txtlcomentarios"), &QLineEdit::textChanged, w, record("txtlcomentarios"));
    QObject::connect(child<QLineEdit>(w, "txtltitulo"), &QLineEdit::textChanged, w, record("txtltitulo"));
    QObject::connect(child<QComboBox>(w, "cboldados"), &QComboBox::editTextChanged, w, record("cboldados"));
    QObject::connect(child<QLineEdit>(w, "txtlnome"), &QLineEdit::textChanged, w, record("txtlnome"));
    QObject::connect(w->searchModel(), &QAbstractItemModel::modelReset, w, [&] { emptied << "lstlocalizar"; });
    QObject::connect(w->searchModel(), &QAbstractItemModel::rowsRemoved, w, [&] { emptied << "lstlocalizar"; });
    const std::pair<QPushButton *, QStringList> cases[] = {
        {child<QPushButton>(w, "cmdlexibirtudo"),
         {"lstlocalizar", "txtlcomentarios", "txtltitulo", "cboldados", "txtlnome"}},
        {child<QPushButton>(w, "cmdlocalizar"),
         {"lstlocalizar", "txtlcomentarios", "txtltitulo", "cboldados", "txtlnome"}},
        {child<QPushButton>(w, "cmdllimpar"),
         {"txtlcomentarios", "txtltitulo", "lstlocalizar", "cboldados", "txtlnome"}},
    };
    for (const auto &[button, expected] : cases) {
        SCOPED_TRACE(button->objectName().toStdString());
        w->searchModel()->appendTexts({"a", "b", "c", "d", "e", "f", "g", "2011-01-01"}, 3);
        child<QLineEdit>(w, "txtlnome")->setText("mp3");
        child<QLineEdit>(w, "txtltitulo")->setText("Backup");
        child<QLineEdit>(w, "txtlcomentarios")->setText("cópias");
        child<QComboBox>(w, "cboldados")->setEditText("Backup");
        emptied.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(emptied, expected);
    }
}

TEST_F(Browse, CriteriaOfSpacesOnlyListEverything)
{
    child<QLineEdit>(w, "txtlnome")->setText("   ");
    child<QLineEdit>(w, "txtltitulo")->setText(" ");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    EXPECT_EQ(w->searchModel()->count(), 11);
    EXPECT_TRUE(child<QLineEdit>(w, "txtlnome")->text().isEmpty());
}

TEST_F(Browse, ClearEmptiesCriteriaAndResult)
{
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    child<QLineEdit>(w, "txtlnome")->setText("a");
    child<QLineEdit>(w, "txtltitulo")->setText("b");
    child<QLineEdit>(w, "txtlcomentarios")->setText("c");
    child<QComboBox>(w, "cboldados")->setEditText("d");
    QTest::mouseClick(child<QPushButton>(w, "cmdllimpar"), Qt::LeftButton);
    EXPECT_EQ(w->searchModel()->count(), 0);
    EXPECT_TRUE(child<QLineEdit>(w, "txtlnome")->text().isEmpty() &&
                child<QLineEdit>(w, "txtltitulo")->text().isEmpty() &&
                child<QLineEdit>(w, "txtlcomentarios")->text().isEmpty() &&
                child<QComboBox>(w, "cboldados")->currentText().isEmpty());
}

// ---- Editing ------------------------------------------------------------------

TEST_F(Browse, EditWithoutASelectedTitle)
{
    w->carregarlista();
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Nenhum cd/dvd selecionado!"}));
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
    EXPECT_FALSE(existingWindow<frmeditar>());
}

TEST_F(Browse, EditorOpensWithTheFirstRowsCommentAndDataType)
{
    w->carregarlista();
    clickTitle("rock");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->windowTitle(), "Editar dados");
    EXPECT_EQ(e->lbltop->text(),
              "Para editar os dados do cd/dvd rock, digite os novos dados e clique em Salvar Alterações, "
              "todos as informações do cd/dvd serão modificadas.");
    EXPECT_EQ(e->txtantigo->text(), "rock");
    EXPECT_TRUE(e->txtantigo->isReadOnly());
    EXPECT_EQ(e->txttitulo->text(), "rock");
    EXPECT_EQ(e->txtcomentario->text(), "rock nacional");
    EXPECT_EQ(e->cbodados->currentText(), w->discFilesModel()->text(0, 3));
    EXPECT_EQ(e->cmdsalvar->text(), "Salvar alterações");
    EXPECT_EQ(e->cmdcancelar->text(), "Cancelar");

    // Opened again while open: the same editor, refilled, an empty comment included.
    clickTitle("Ábaco");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    EXPECT_EQ(existingWindow<frmeditar>(), e);
    EXPECT_EQ(e->txtantigo->text(), "Ábaco");
    EXPECT_EQ(e->txtcomentario->text(), "");
    EXPECT_EQ(e->cbodados->currentText(), "Misto");
}

// The old title is only shown: it takes no focus colour, and the typing starts in the new title. Every
// field shows the beginning of a long text.
TEST_F(Browse, EditorStartsInTheNewTitleAndShowsTheBeginnings)
{
    const QString title = QStringLiteral("Cópia de segurança das fotografias da viagem ao Nordeste em família 2019");
    const QString comment = QStringLiteral("Praias, dunas e festas juninas, com os vídeos do casamento e do Glossário");
    exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "values (?,?,?,?,?,?,?,?)",
         {"praia.jpg", title, "/media/cdrom/praia.jpg", "1,00 MB", "2019-07-01", "Arquivo JPG",
          "Backup das fotografias e dos vídeos da família", comment});
    w->show();
    w->carregarlista();
    clickTitle(title);
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    e->show();
    QApplication::setActiveWindow(e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));

    const QColor pale(255, 255, 192);
    EXPECT_EQ(QApplication::focusWidget(), e->txttitulo) << "the first field that can be changed";
    EXPECT_EQ(e->txttitulo->palette().color(QPalette::Base), pale);
    EXPECT_NE(e->txtantigo->palette().color(QPalette::Base), pale);

    ASSERT_GT(e->txtantigo->fontMetrics().horizontalAdvance(title), e->txtantigo->width());
    for (QLineEdit *field : {e->txtantigo, e->txttitulo, e->txtcomentario, e->cbodados->lineEdit()}) {
        ASSERT_FALSE(field->text().isEmpty());
        EXPECT_EQ(field->cursorPosition(), 0) << field->objectName().toStdString();
    }

    // Clicked, to be copied: still not the typing colour. Tab never stops there.
    QTest::mouseClick(e->txtantigo, Qt::LeftButton);
    ASSERT_TRUE(e->txtantigo->hasFocus());
    EXPECT_NE(e->txtantigo->palette().color(QPalette::Base), pale);
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), e->txtantigo);
        EXPECT_NE(e->txtantigo->palette().color(QPalette::Base), pale);
    }
}

TEST_F(Browse, EditChecksInOrder)
{
    w->carregarlista();
    clickTitle("rock");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    struct Case {
        const char *title, *message;
    } cases[] = {
        {"   ", "É necessário digitar um nome para o CD/DVD!"},
        {"ROCK", "O nome digitado já existe por favor selecione outro nome!"},  // letter case only
        {"backup 1", "O nome digitado já existe por favor selecione outro nome!"},
        {" Fotos 2011 ", "O nome digitado já existe por favor selecione outro nome!"},  // stored trimmed: would merge
    };
    for (const Case &c : cases) {
        dialogs.clear();
        e->txttitulo->setText(QString::fromUtf8(c.title));
        QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList({QString::fromUtf8(c.message)})) << c.title;
        EXPECT_EQ(dialogs.last().title, "Info");
        EXPECT_TRUE(existingWindow<frmeditar>()) << c.title;
    }
    EXPECT_EQ(rows("rock"), 2);
}

TEST_F(Browse, EditRewritesEveryRowOfTheDisc)
{
    w->carregarlista();
    clickTitle("Cem%_certo");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    e->txttitulo->setText("  Certo d'agora ");
    e->txtcomentario->setText(" novo ");
    e->cbodados->setEditText(" Backup ");
    QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os dados do CD/DVD foram atualizados com sucesso!"}));
    EXPECT_EQ(dialogs.last().title, "Info");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(rows("Certo d'agora"), 1);
    EXPECT_EQ(rows("Cemxxcerto"), 1);  // the look-alike disc is untouched
    EXPECT_EQ(
        AppTest::column("select tipodados || '|' || comentarios || '|' || nomearq from arquivos where titulocd = ?",
                        {"Certo d'agora"}),
        QStringList({"Backup|novo|certo.bat"}));
    EXPECT_TRUE(titles().contains("Certo d'agora"));
    EXPECT_FALSE(titles().contains("Cem%_certo"));
    EXPECT_TRUE(child<QFrame>(w, "piclista")->isVisibleTo(w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(existingWindow<frmeditar>());
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Browse, EditWithTheSameTitleSavesCommentAndTypeTrimmed)
{
    w->carregarlista();
    clickTitle("Backup 1");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    e->txttitulo->setText("  Backup 1  ");
    e->txtcomentario->setText("  outras  ");
    QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os dados do CD/DVD foram atualizados com sucesso!"}));
    EXPECT_EQ(
        AppTest::column("select distinct titulocd || '|' || comentarios from arquivos where titulocd like 'backup%'"),
        QStringList({"Backup 1|outras"}));
}

TEST_F(Browse, EditOfATitleStoredWithBlanksNeverMergesTwoDiscs)
{
    // An include stores the title as typed, so " Fotos 2011 " and "Fotos 2011" can both be discs.
    exec("insert into arquivos (nomearq, titulocd, comentarios, tipodados) values ('a.txt', ' Fotos 2011 ', 'x', "
         "'Misto')");
    exec(
        "insert into arquivos (nomearq, titulocd, comentarios, tipodados) values ('b.txt', ' Sozinho ', 'y', 'Misto')");
    w->carregarlista();
    struct Case {
        const char *stored, *message, *after;
        int rowsAfter;
    } cases[] = {
        {" Fotos 2011 ", "O nome digitado já existe por favor selecione outro nome!", " Fotos 2011 ", 1},
        {" Sozinho ", "Todos os dados do CD/DVD foram atualizados com sucesso!", "Sozinho", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        dialogs.clear();
        clickTitle(QString::fromUtf8(c.stored));
        QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
        auto *e = existingWindow<frmeditar>();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->txttitulo->text(), QString::fromUtf8(c.stored));  // saved unchanged
        QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
        EXPECT_EQ(dialogs.messages(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(rows(QString::fromUtf8(c.after)), c.rowsAfter);
        if (QWidget *open = existingWindow<frmeditar>())
            open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(rows("Fotos 2011"), 2);  // the other disc is untouched
}

TEST_F(Browse, CancelClosesTheEditorWithoutSaving)
{
    w->carregarlista();
    clickTitle("beta");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    e->txttitulo->setText("gama");
    QTest::mouseClick(e->cmdcancelar, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(existingWindow<frmeditar>());
    EXPECT_EQ(rows("beta"), 1);
}

// ---- Removal ------------------------------------------------------------------

TEST_F(Browse, RemoveAsksAndDeletesOnlyThatDisc)
{
    w->carregarlista();
    clickTitle("Cem%_certo");
    dialogs.answerNo();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().kind, "question");
    EXPECT_EQ(dialogs.last().text, "Tem certeza que deseja deletar o cd-rom Cem%_certo e todo seu conteúdo?");
    EXPECT_EQ(dialogs.last().title, "Remover cd");
    EXPECT_EQ(rows("Cem%_certo"), 1);

    dialogs.clear();
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"O cd-rom foi removido com sucesso!"}));
    EXPECT_EQ(dialogs.last().title, "Confirmação");
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Information);
    EXPECT_EQ(rows("Cem%_certo"), 0);
    EXPECT_EQ(rows("Cemxxcerto"), 1);
    EXPECT_FALSE(titles().contains("Cem%_certo"));
    // The removed disc's files stay on show until another title is clicked.
    EXPECT_EQ(w->discFilesModel()->count(), 1);
}

// A catalogue may already hold two discs whose titles differ in letter case only (written before titles
// were checked under the write lock): removing or editing one never touches the other.
TEST_F(Browse, RemovalAndEditingActOnExactlyOneOfTwoCaseTwins)
{
    for (const char *name : {"m1", "m2", "m3"})
        exec("insert into arquivos (nomearq, titulocd, comentarios, tipodados) values (?, 'Mesmo', 'x', 'Misto')",
             {name});
    for (const char *name : {"n1", "n2"})
        exec("insert into arquivos (nomearq, titulocd, comentarios, tipodados) values (?, 'mesmo', 'y', 'Misto')",
             {name});
    w->carregarlista();
    clickTitle("mesmo");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    e->txtcomentario->setText("novo");
    QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"Todos os dados do CD/DVD foram atualizados com sucesso!"}));
    EXPECT_EQ(AppTest::column("select titulocd || '|' || comentarios || '|' || count(*) from arquivos "
                              "where titulocd like 'mesmo' group by titulocd, comentarios order by comentarios desc"),
              QStringList({"Mesmo|x|3", "mesmo|novo|2"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialogs.clear();
    clickTitle("mesmo");
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"O cd-rom foi removido com sucesso!"}));
    EXPECT_EQ(rows("mesmo"), 0);
    EXPECT_EQ(rows("Mesmo"), 3);
    EXPECT_TRUE(titles().contains("Mesmo"));
}

// A rename checks the new title again where no other computer can take it meanwhile.
TEST_F(Browse, RenameToATitleTakenMeanwhileIsRefusedAndChangesNothing)
{
    w->carregarlista();
    clickTitle("beta");
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    e->activateWindow();
    e->txttitulo->setFocus();
    e->txttitulo->end(false);
    QTest::keyClicks(e->txttitulo, "-novo");
    // Another computer catalogues a disc of that title once the editor has checked it, while it lets
    // events run before writing.
    QTimer::singleShot(0, [&] {
        exec("insert into arquivos (nomearq, titulocd, comentarios, tipodados) values ('z', 'BETA-NOVO', '', 'Misto')");
    });
    QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList({"O nome digitado já existe por favor selecione outro nome!"}));
    EXPECT_EQ(rows("beta"), 1);
    EXPECT_EQ(rows("beta-novo"), 0);
    EXPECT_EQ(rows("BETA-NOVO"), 1);
    EXPECT_TRUE(existingWindow<frmeditar>());
}

TEST_F(Browse, RemoveWithNoTitleSelected)
{
    w->carregarlista();
    dialogs.answerYes();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    ASSERT_GE(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].text, "Tem certeza que deseja deletar o cd-rom  e todo seu conteúdo?");
    EXPECT_EQ(dialogs.messages(), QStringList({"O cd-rom foi removido com sucesso!"}));
    EXPECT_EQ(AppTest::column("select count(*) from arquivos").value(0), "11");
}

TEST_F(Browse, DatabaseThatCannotBeOpenedIsReportedOnceAndTheDialogCloses)
{
    settings::setValue(settings::kRedeLocal, folder() + "/nao-existe.mde");
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    child<QLineEdit>(w, "txtlnome")->setText("mp3");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    const QStringList messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 3);
    for (const QString &m : messages)
        EXPECT_TRUE(m.startsWith("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")) << m.toStdString();
    EXPECT_FALSE(existingWindow<frmcarregando>());
}

TEST_F(Browse, LoadingDialogClosedBeforeTheBoxWhenTheReadingFails)
{
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    ASSERT_TRUE(titles().contains("rock"));
    // The table is there (the catalogue opens), its reading fails.
    exec("drop table arquivos");
    exec("create table arquivos (outro text)");
    // At each message box: 1 while the loading dialog is still on screen.
    WatchingDialogs watching(dialogs, [] { return existingWindow<frmcarregando>() ? 1 : 0; });
    setDialogs(&watching);
    clickTitle("rock");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizarm"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    child<QLineEdit>(w, "txtlnome")->setText("mp3");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    setDialogs(&dialogs);
    // The title's files, Exibir Tudo and the disc list fail; the search finds nothing to match.
    const QStringList messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 4) << messages.join('\n').toStdString();
    for (int i : {0, 3})
        EXPECT_TRUE(messages[i].startsWith("Ocorreu o seguinte erro: ")) << messages[i].toStdString();
    // On a file, Exibir Tudo and the search read row-number slices of a table that has none; a server reads
    // the table.
    if (onServer()) {
        EXPECT_TRUE(messages[1].startsWith("Ocorreu o seguinte erro: ")) << messages[1].toStdString();
        EXPECT_TRUE(messages[2].startsWith("Ocorreu o seguinte erro: ")) << messages[2].toStdString();
    } else {
        EXPECT_EQ(messages[1], "Nenhum arquivo foi encontrado!");
        EXPECT_EQ(messages[2], "Nenhum arquivo foi encontrado com os dados informados!");
    }
    EXPECT_EQ(watching.atMessage, QList<int>({0, 0, 0, 0}));
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_FALSE(w->busy());
}

namespace {

// Inserts count files of a disc whose names start with prefix (every seventh with marks a page must escape
// and an emoji), in one statement.
const char *const kGeneratedDisc =
    "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < CAST(? AS INTEGER)) "
    "SELECT ? || i || CASE WHEN i % 7 = 0 THEN ' <&\"😀>.txt' ELSE '.mp3' END, ?, '/m/' || ? || i, "
    "'0,01 MB', '2020-01-01', 'Arquivo MP3', 'Misto', 'c' FROM n";
QStringList generated(const char *title, const char *prefix, int count)
{
    return {QString::number(count), QString::fromUtf8(prefix), QString::fromUtf8(title), QString::fromUtf8(prefix)};
}

// Every row of a model, as stored, with its icon.
QStringList packedRows(const ListModel &m, const std::vector<int> &order)
{
    QStringList out;
    for (const int r : order) {
        const std::string_view row = m.rowUtf8(r);
        out << QString::number(m.icon(r)) + QLatin1Char('|') + QString::fromUtf8(row.data(), qsizetype(row.size()));
    }
    return out;
}

// Rows in an order a person's scrolling gives: the end first, jumps back and forth over page edges, then
// every row from the top.
std::vector<int> scrollingOrder(int count)
{
    std::vector<int> order;
    for (int r = count - 1; r >= count - 300 && r >= 0; --r)
        order.push_back(r);
    for (const int r : {0, 255, 256, 257, 511, 512, count / 2, count - 1, 1})
        if (r < count)
            order.push_back(r);
    for (int r = 0; r < count; ++r)
        order.push_back(r);
    return order;
}

}  // namespace

// "Exibir Tudo" and a search keep only the rows' keys and read the cells page by page as they are shown:
// the rows, their order, texts and icons are those of the whole result read at once, whatever the order in
// which they are asked for, with or without slices (a server: one or several rows a cursor page).
TEST_F(Browse, ListsReadOnDemandGiveTheRowsOfTheWholeResult)
{
    exec(kGeneratedDisc, generated("Primeiro", "um", 700));
    exec(kGeneratedDisc, generated("Segundo", "dois", 600));
    exec(kGeneratedDisc, generated("Último", "três", 500));
    Connection &c = *catalogueConnection();
    const discs::Criteria byName{QString(), QString(), QStringLiteral("s1_"), QString()};
    const discs::Criteria byTitleAndName{QStringLiteral("e"), QString(), QStringLiteral("<&"), QString()};
    for (const int pageRows : {8192, 3}) {
        discs::setServerPageRows(pageRows);
        for (const bool withTick : {false, true}) {
            SCOPED_TRACE(pageRows);
            SCOPED_TRACE(withTick);
            const discs::ReadTick tick = withTick ? discs::ReadTick([] { return true; }) : discs::ReadTick();
            struct Case {
                const char *what;
                std::function<RowBatch()> whole;
                std::function<std::unique_ptr<RowSource>()> onDemand;
            } cases[] = {
                {"all", [&] { return discs::allFiles(c, tick); }, [&] { return discs::allFilesOnDemand(c, tick); }},
                {"name", [&] { return discs::searchFiles(c, byName, tick); },
                 [&] { return discs::searchFilesOnDemand(c, byName, tick); }},
                {"title and name", [&] { return discs::searchFiles(c, byTitleAndName, tick); },
                 [&] { return discs::searchFilesOnDemand(c, byTitleAndName, tick); }},
            };
            for (const Case &k : cases) {
                SCOPED_TRACE(k.what);
                ListModel whole(discs::fileListHeaders());
                whole.append(k.whole());
                ListModel paged(discs::fileListHeaders());
                QAbstractItemModelTester tester(&paged, QAbstractItemModelTester::FailureReportingMode::Warning);
                paged.setSource(k.onDemand());
                ASSERT_EQ(paged.count(), whole.count());
                ASSERT_GT(whole.count(), 0);
                const std::vector<int> order = scrollingOrder(whole.count());
                EXPECT_EQ(packedRows(paged, order), packedRows(whole, order));
                EXPECT_EQ(paged.text(whole.count() - 1, discs::kDateColumn),
                          whole.text(whole.count() - 1, discs::kDateColumn));
            }
        }
    }
    discs::setServerPageRows(8192);
}

// Another connection changes the table while a list read on demand is shown: the rows that stay show what
// they hold now, a removed disc's rows come empty (never the cells of rows added since, even where the file
// gives their row numbers again), and the list is told once that it may be out of date.
TEST_F(Browse, AListReadOnDemandNeverShowsAnotherRowsCells)
{
    exec(kGeneratedDisc, generated("Primeiro", "um", 700));
    exec(kGeneratedDisc, generated("Último", "três", 500));
    Connection &c = *catalogueConnection();
    ListModel before(discs::fileListHeaders());
    before.append(discs::allFiles(c));
    const int count = before.count();
    ASSERT_EQ(count, int(std::size(kCatalogue)) + 1200);
    int told = 0;
    ListModel after(discs::fileListHeaders());
    after.setSource(discs::allFilesOnDemand(c, {}, [&] { ++told; }));
    ASSERT_EQ(after.count(), count);
    EXPECT_EQ(told, 0);

    // The last disc goes and a new one comes, from another computer (on the file it takes the same row
    // numbers); a disc is renamed in this program.
    exec("delete from arquivos where titulocd = 'Último'");
    exec(kGeneratedDisc, generated("Novo", "novo", 600));
    discs::rewriteDisc(c, QStringLiteral("Primeiro"),
                       {QStringLiteral("Renomeado"), QStringLiteral("Misto"), QStringLiteral("c")});
    const std::vector<int> order = scrollingOrder(count);
    int empty = 0;
    for (const int r : order) {
        const QString title = after.text(r, discs::kFileListTitle);
        const QString name = after.text(r, discs::kFileListName);
        EXPECT_NE(title, "Novo") << r;
        EXPECT_FALSE(name.startsWith("novo")) << r;
        if (r < int(std::size(kCatalogue))) {
            EXPECT_EQ(name, before.text(r, discs::kFileListName));
            EXPECT_EQ(title, before.text(r, discs::kFileListTitle));
        } else if (r < int(std::size(kCatalogue)) + 700) {
            EXPECT_EQ(name, before.text(r, discs::kFileListName));
            EXPECT_EQ(title, "Renomeado");
        } else {
            EXPECT_EQ(name, QString()) << r;
            empty += name.isEmpty();
        }
    }
    EXPECT_GT(empty, 0);
    EXPECT_EQ(told, 1);
}

// "Exibir Tudo" is handed to its list once its first keys are in and read on: meanwhile the list spans the
// rows expected, the rows read show their cells and the later ones come empty, never another row's; each time
// it follows the source, the rows read since show theirs; once read, the list is the whole result, its end
// shrunk to the rows found where a removed disc left row numbers unused.
TEST_F(Browse, ExibirTudoIsShownWhileItsKeysAreRead)
{
    exec(kGeneratedDisc, generated("Primeiro", "um", 6000));
    exec(kGeneratedDisc, generated("Meio", "meio", 1500));
    exec(kGeneratedDisc, generated("Último", "três", 5000));
    exec("delete from arquivos where titulocd = 'Meio'");
    Connection &c = *catalogueConnection();
    ListModel whole(discs::fileListHeaders());
    whole.append(discs::allFiles(c));
    const int total = whole.count();
    ASSERT_EQ(total, int(std::size(kCatalogue)) + 11000);
    discs::setServerPageRows(1000);

    ListModel paged(discs::fileListHeaders());
    QAbstractItemModelTester tester(&paged, QAbstractItemModelTester::FailureReportingMode::Warning);
    int handedCount = -1, ticks = 0, checkedMidway = 0;
    const auto check = [&](int r) {
        const size_t ready = paged.source()->ready();
        ASSERT_LT(r, paged.count());
        if (size_t(r) < ready) {
            ASSERT_LT(r, total);
            EXPECT_EQ(paged.text(r, discs::kFileListName), whole.text(r, discs::kFileListName)) << r;
            EXPECT_EQ(paged.text(r, discs::kFileListTitle), whole.text(r, discs::kFileListTitle)) << r;
        } else {
            EXPECT_EQ(paged.text(r, discs::kFileListName), QString()) << r;
        }
    };
    std::unique_ptr<RowSource> returned = discs::allFilesOnDemand(
        c,
        [&] {
            if (paged.source()) {
                paged.sourceChanged();
                ++ticks;
                const int ready = int(paged.source()->ready());
                EXPECT_GE(paged.count(), total);  // never fewer than will be found
                for (const int r : {0, ready - 1, ready, ready + 300, paged.count() - 1})
                    if (r >= 0 && r < paged.count())
                        check(r);
                checkedMidway += ready > 0 && ready < total;
            }
            return true;
        },
        {},
        [&](std::unique_ptr<RowSource> early) {
            EXPECT_FALSE(paged.source());
            paged.setSource(std::move(early));
            handedCount = paged.count();
            // What a list shows at once: its first page (empty where keys are not read yet).
            for (int r = 0; r < 40; ++r)
                check(r);
        });
    discs::setServerPageRows(8192);
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->count(), size_t(total));
    // The rows expected at once: every row number from the first to the last, the removed disc's too.
    EXPECT_EQ(handedCount, total + 1500);
    EXPECT_GT(ticks, 1);
    EXPECT_GT(checkedMidway, 0);
    paged.sourceChanged();
    ASSERT_EQ(paged.count(), total);
    const std::vector<int> order = scrollingOrder(total);
    EXPECT_EQ(packedRows(paged, order), packedRows(whole, order));

    // Without a list to hand it to, the same rows are read as before.
    ListModel later(discs::fileListHeaders());
    later.setSource(discs::allFilesOnDemand(c, {}));
    ASSERT_EQ(later.count(), total);
    EXPECT_EQ(packedRows(later, order), packedRows(whole, order));

    // A row number far off (another program wrote it): the list never expects a trillion rows, and ends with
    // the rows there are.
    exec("insert into arquivos (rowid, nomearq, titulocd) values (1099511627776, 'longe.txt', 'Longe')");
    ListModel far(discs::fileListHeaders());
    int farHanded = -1;
    discs::allFilesOnDemand(
        c,
        [&] {
            if (far.source())
                far.sourceChanged();
            return true;
        },
        {},
        [&](std::unique_ptr<RowSource> early) {
            far.setSource(std::move(early));
            farHanded = far.count();
        });
    far.sourceChanged();
    EXPECT_GT(farHanded, 0);
    EXPECT_LE(farHanded, total + (1 << 24));
    ASSERT_EQ(far.count(), total + 1);
    EXPECT_EQ(far.text(total, discs::kFileListName), "longe.txt");
    EXPECT_EQ(far.text(total - 1, discs::kFileListName), whole.text(total - 1, discs::kFileListName));
}

// The window shows "Exibir Tudo" while it reads: the list spans the result at once and its first rows carry
// their cells while the loading dialog is still up; what the user clicks meanwhile (Limpar, Localizar) changes
// nothing; the list ends as the whole result. "Cancelar" once rows are shown leaves the list empty.
TEST_F(Browse, ExibirTudoShowsItsFirstRowsWhileItReadsTheRest)
{
    exec(kGeneratedDisc, generated("Grande", "g", 300000));
    discs::setServerPageRows(2000);
    const int total = int(std::size(kCatalogue)) + 300000;
    ListModel whole(discs::fileListHeaders());
    whole.append(discs::allFiles(*catalogueConnection()));
    ASSERT_EQ(whole.count(), total);
    w->carregarloc();
    ListModel *m = w->searchModel();
    auto *txtlnome = child<QLineEdit>(w, "txtlnome");

    int midway = 0;
    bool clicked = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!existingWindow<frmcarregando>() || !m->source() || m->source()->ready() == 0 ||
            m->source()->ready() >= size_t(total))
            return;
        ++midway;
        EXPECT_GE(m->count(), total);
        EXPECT_EQ(m->text(0, discs::kFileListName), whole.text(0, discs::kFileListName));
        const int ready = int(m->source()->ready());
        EXPECT_EQ(m->text(ready - 1, discs::kFileListName), whole.text(ready - 1, discs::kFileListName));
        if (!clicked) {
            // The buttons of the other operations are off meanwhile, not silently deaf.
            for (const char *name : {"cmdlocalizar", "cmdlexibirtudo", "cmdllimpar", "cmdcremover", "cmdeditarcd"})
                EXPECT_FALSE(child<QPushButton>(w, name)->isEnabled()) << name;
            // The user clears, types and searches meanwhile: the operation running, both are refused.
            clicked = true;
            QTest::mouseClick(child<QPushButton>(w, "cmdllimpar"), Qt::LeftButton);
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            txtlnome->setFocus();
            QTest::keyClicks(txtlnome, "raro");
            EXPECT_EQ(txtlnome->text(), "raro");  // the field stays live
            QTest::keyClick(txtlnome, Qt::Key_Return);
            QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
            EXPECT_GE(m->count(), total);
            EXPECT_EQ(m->text(0, discs::kFileListName), whole.text(0, discs::kFileListName));
        }
    });
    watch.start();
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    watch.stop();
    EXPECT_GT(midway, 0);
    EXPECT_TRUE(clicked);
    ASSERT_EQ(m->count(), total);
    EXPECT_TRUE(child<QPushButton>(w, "cmdlocalizar")->isEnabled());
    for (const int r : {0, 1, 255, 256, 4095, 4096, total / 2, total - 1})
        EXPECT_EQ(m->text(r, discs::kFileListName), whole.text(r, discs::kFileListName)) << r;
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(dialogs.calls().empty());

    // Cancelled once its first rows are shown: nothing stays listed.
    QTest::mouseClick(child<QPushButton>(w, "cmdllimpar"), Qt::LeftButton);
    bool cancelled = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!cancelled && existingWindow<frmcarregando>() && m->source() && m->source()->ready() > 0 &&
            m->source()->ready() < size_t(total)) {
            cancelled = true;
            QTest::mouseClick(existingWindow<frmcarregando>()->cmdcancelar, Qt::LeftButton);
        }
    });
    clicked = true;
    watch.start();
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    watch.stop();
    discs::setServerPageRows(8192);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(m->count(), 0);
    EXPECT_FALSE(existingWindow<frmcarregando>());
    EXPECT_TRUE(dialogs.calls().empty());
}

// "Exibir Tudo" on a file reads its keys in slices, with no statement open between them: another program's
// write gets in during the reading instead of waiting for its end.
class ExibirTudoOnAFile : public AppTest {};

TEST_F(ExibirTudoOnAFile, AWriterGetsInBetweenTheSlices)
{
    ZEL_FILE_ONLY();
    createCatalogue();
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 140000) "
         "INSERT INTO arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "SELECT 'f' || i || '.txt', 'Grande', '/g/f' || i, '0,00 MB', '2024-01-01', 'Arquivo TXT', 'Misto', '' "
         "FROM n");
    Connection reader, writer;
    reader.open(databasePath(), databaseKey());
    writer.open(databasePath(), databaseKey());
    writer.setBusyTimeout(0);
    int tries = 0, written = 0;
    const auto rows = discs::allFilesOnDemand(reader, [&] {
        ++tries;
        try {
            writer.exec("BEGIN IMMEDIATE");
            writer.exec("INSERT INTO arquivos (nomearq, titulocd) VALUES ('novo.txt', 'Outro')");
            writer.exec("COMMIT");
            ++written;
        } catch (const DbError &) {
            if (writer.inTransaction())
                writer.exec("ROLLBACK");
        }
        return true;
    });
    EXPECT_GT(tries, 2);
    EXPECT_GT(written, 0) << "no write got in while the keys were read";
    EXPECT_GE(rows->count(), 140000);
}

// A notice that the rows may have changed belongs to the list that queued it: one queued by the list shown
// before is never shown on a fresh "Exibir Tudo" that read the catalogue as it is.
TEST_F(Browse, AnEarlierListsNoticeIsNotShownOnTheNextOne)
{
    w->carregarloc();
    ListModel *m = w->searchModel();
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    ASSERT_EQ(m->count(), int(std::size(kCatalogue)));
    exec("update arquivos set comentarios = 'outro computador' where nomearq = ?",
         {QString::fromUtf8(kCatalogue[0].name)});
    for (int r = 0; r < m->count(); ++r)
        m->text(r, discs::kFileListName);  // read as a paint reads them: the list's notice is queued
    QTest::mouseClick(child<QPushButton>(w, "cmdlexibirtudo"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->count(), int(std::size(kCatalogue)));
    EXPECT_FALSE(child<QLabel>(w, "lbldesatualizada")->isVisibleTo(w));
}
