// The general reports (Geral) and the personalised reports (Personalizado) of
// the main menu: the report windows, their fill and total line, and the filter window.
#include "reportfixture.h"
#include "data/catalog.h"

#include "reports/datepicker.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QHeaderView>
#include <QProgressBar>
#include <QStatusBar>
#include <QTreeView>

using namespace zel;
using namespace zel::test;
using reports::Kind;

namespace {

int windowsNamed(const char *name)
{
    // Only top-level widgets with that name whose hidden flag is unset are counted, so a window
    // that was hidden but still exists does not add to the count.
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && !w->testAttribute(Qt::WA_WState_Hidden))
            ++n;
    return n;
}

QStringList headers(QTreeView *v)
{
    // Header captions are read from the model in column order, so a missing, extra or moved column
    // changes the list.
    QStringList out;
    for (int c = 0; c < v->model()->columnCount(); ++c)
        out << v->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

}  // namespace

class GeneralReport : public ReportTest {};

TEST_F(GeneralReport, WindowsHoldTheirControlsAndColumns)
{
    struct Case {
        const char *menuItem, *window, *caption, *heading;
        QStringList columns;
    };
    // One case per general report: menu item, object name, caption, heading label and the full
    // column list.
    const Case cases[] = {
        {"mnurettodoscd",
         "fmrretcd",
         "Relatório de CD/DVD/VHS",
         "RELATÓRIO DE CD/DVD/VHS",
         {"Código", "Data cad.", "Título do CD/DVD/VHS", "Artista/Elenco", "Tipo", "Conteudo", "Gênero", "Direção",
          "Classificação", "Idioma", "Ano de gravação", "Duração", "Distribuidora/produtora", "Comentario/Sinopse"}},
        {"mnurettodosliv",
         "frmretlivro",
         "Relatório de livros",
         "RELATÓRIO DE LIVROS",
         {"Código", "Data cad.", "ISBN", "Título do livro", "Autor", "Editora", "Gênero", "Idioma", "Ano de publicação",
          "Nº de paginas", "Comentários"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        menu(c.menuItem);
        QWidget *w = nullptr;
        // Found by object name among top-level widgets; if several carry it, the last one wins.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->objectName() == QLatin1String(c.window))
                w = t;
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(field<QLabel>(w, "LBLTIPO")->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(field<QPushButton>(w, "cmdimprimir")->text(), QStringLiteral("Imprimir Relatório"));
        EXPECT_EQ(field<QPushButton>(w, "cmdhtml")->text(), QStringLiteral("Salvar em HTML"));
        // The progress bar stays hidden until a save to HTML runs.
        EXPECT_FALSE(field<QProgressBar>(w, "barraprogresso")->isVisible());
        auto *status = w->findChild<QStatusBar *>();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->isVisible());
        // The status bar is shown but carries no message when the window opens.
        EXPECT_TRUE(status->currentMessage().isEmpty());
        EXPECT_EQ(headers(field<QTreeView>(w, "lstlista")), c.columns);
    }
}

TEST_F(GeneralReport, EmptyTablesGiveTheirTotalLines)
{
    // Both reports open on empty tables; the media total has its own wording for none, while the
    // book total still states the count 0.
    menu("mnurettodoscd");
    menu("mnurettodosliv");
    auto *cd = existingWindow<fmrretcd>();
    auto *liv = existingWindow<frmretlivro>();
    ASSERT_TRUE(cd && liv);
    EXPECT_EQ(cd->model()->count(), 0);
    EXPECT_EQ(total(cd), QStringLiteral("Nenhum CD/DVD/VHS cadastrado"));
    EXPECT_EQ(liv->model()->count(), 0);
    EXPECT_EQ(total(liv), QStringLiteral("Você tem no total 0 livros cadastrados"));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(GeneralReport, GeralTwiceKeepsOneWindowWithOneCopyOfEachRow)
{
    addItems();
    addBooks();
    // Each menu item is used twice; the second use must reuse the window and refill it, not open
    // another one or append rows.
    for (int twice = 0; twice < 2; ++twice) {
        menu("mnurettodoscd");
        menu("mnurettodosliv");
    }
    EXPECT_EQ(windowsNamed("fmrretcd"), 1);
    EXPECT_EQ(windowsNamed("frmretlivro"), 1);
    EXPECT_EQ(reportCodes(Kind::Media), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(reportCodes(Kind::Books), QStringList({"1", "2", "3", "4"}));
    auto *cd = existingWindow<fmrretcd>();
    auto *liv = existingWindow<frmretlivro>();
    EXPECT_EQ(total(cd), QStringLiteral("Você tem 8 CDs, DVDs, VHS cadastrados"));
    EXPECT_EQ(total(liv), QStringLiteral("Você tem no total 4 livros cadastrados"));

    // Every cell in column order, the date in the short date format; no "Numero do cd".
    QStringList row;
    // Row 4 is the fifth row, code 5; the date shows as dd/MM/yyyy, stored trailing spaces and
    // markup-like text stay as they are, and every cell is compared.
    for (int c = 0; c < cd->model()->columnCount(); ++c)
        row << cd->model()->text(4, c);
    EXPECT_EQ(row, QStringList({"5", "15/01/2024", "I Do Not Want", "Sinéad O'Connor ", "CD", "MÚSICA", "Pop ",
                                "Dir 5 ", "Livre ", "Português ", "195 ", "5 min ", "Ensign ", "<b>&</b> 5 "}));
    row.clear();
    for (int c = 0; c < liv->model()->columnCount(); ++c)
        row << liv->model()->text(1, c);
    EXPECT_EQ(row, QStringList({"2", "31/01/2024", "978-2 ", "O Cortiço", "Aluísio Azevedo ", "Editora D'Ávila ",
                                "Romance naturalista ", "Português ", "202 ", "20 ", "Nota 2 "}));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(GeneralReport, AFailingStatementShowsTheErrorAndKeepsTheWindow)
{
    // The table is there, its reading fails: changed on the open connection, as a file whose table lacks its
    // columns is refused at opening.
    Connection *db = catalogueConnection();
    ASSERT_TRUE(db);
    // Two statements on the open connection: the table is recreated without the columns the report
    // reads, so the report's select fails when it runs.
    db->exec("drop table livros; create table livros (outro text)");
    menu("mnurettodosliv");
    auto *liv = existingWindow<frmretlivro>();
    ASSERT_TRUE(liv);
    // After the failure the window is still there, with no rows and an empty total line.
    EXPECT_EQ(liv->model()->count(), 0);
    EXPECT_TRUE(total(liv).isEmpty());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
    // The message joins a fixed prefix with the database's own error text, which the next check
    // looks for.
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("Ocorreu o seguinte erro: ")))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("não existe"))) << dialogs.last().text.toStdString();
}

// For every text field a null QString means its box is left unticked, while an empty one means
// ticked with nothing typed; the two give different queries.
struct Query {
    const char *what;
    QString from, to;  // typed dates; a null text leaves the date box alone
    QString first, second, genero;  // artist or author, distributor or publisher, genre; null: not ticked
    QStringList expected;
};

class PersonalisedReport : public ReportTest {
protected:
    // Both panels belong to the one filter window; the menu item decides which panel it shows.
    frmconfigret *open(bool books)
    {
        menu(books ? "mnuretlivros" : "mnuretperscd");
        auto *w = existingWindow<frmconfigret>();
        activate(w);
        return w;
    }
    // Runs one query as a person does on the media or book panel: each box ticked or unticked as the
    // query says, its text typed, then "Visualizar na tela".
    void run(frmconfigret *w, bool books, const Query &q)
    {
        struct Panel {
            const char *date, *from, *to;
            const char *checks[3], *boxes[3];
            const char *button;
        };
        static const Panel media{"chkdatacd",
                                 "cbodata1cd",
                                 "cbodata2cd",
                                 {"chkartistacd", "chkgravcd", "chkgenerocd"},
                                 {"cboartistacd", "cbogravcd", "cbogenerocd"},
                                 "cmdnatelacd"};
        static const Panel book{"chkdataliv",
                                "cbodata1liv",
                                "cbodata2liv",
                                {"chkautorliv", "chkeditoraliv", "chkgeneroliv"},
                                {"cboautorliv", "cboeditoraliv", "cbogeneroliv"},
                                "cmdnatelaliv"};
        const Panel &p = books ? book : media;
        // toggle flips the box, so it is pressed only when its state differs from what the query
        // needs; the date box is ticked exactly when from is not null.
        if (field<QCheckBox>(w, p.date)->isChecked() != !q.from.isNull())
            toggle(w, p.date);
        // to is typed only with from; a query that sets to without from leaves the dates unticked.
        if (!q.from.isNull()) {
            typeInto(w, p.from, q.from);
            typeInto(w, p.to, q.to);
        }
        // Pointers let the three name fields run in the same order as the panel's checks and
        // boxes.
        const QString *texts[] = {&q.first, &q.second, &q.genero};
        for (int i = 0; i < 3; ++i) {
            const bool on = !texts[i]->isNull();
            if (field<QCheckBox>(w, p.checks[i])->isChecked() != on)
                toggle(w, p.checks[i]);
            if (on)
                typeInto(w, p.boxes[i], *texts[i]);
        }
        click(w, p.button);
    }
};

TEST_F(PersonalisedReport, EveryControlCaptionAndHintAtStart)
{
    auto *w = open(false);
    const char *kHint = "Selecione está opção para mostrar apenas dados entre as datas definidas abaixo";
    struct Text {
        const char *name, *text, *hint;
    };
    const Text texts[] = {
        {"Label1", "Relatórios de CD/DVD/VHS", ""},
        {"chkdatacd", "Filtrar dados por data", kHint},
        {"Label5", "Mostrar apenas dados entre:", ""},
        {"chkartistacd", "Filtrar dados por artista/elenco", ""},
        {"lblartista", "Artista/Elenco:", ""},
        {"chkgravcd", "Filtrar dados por gravadora/distribuidora", ""},
        {"Label7", "Gravadora/Distribuidora:", ""},
        {"chkgenerocd", "Filtrar dados por gênero", ""},
        {"Label3", "Gênero:", ""},
        {"cmdnatelacd", "Visualizar na tela", ""},
        {"Label11", "Relatórios de Livros", ""},
        {"chkdataliv", "Filtrar dados por data", kHint},
        {"Label2", "Mostrar apenas dados entre:", ""},
        {"chkautorliv", "Filtrar dados por Autor", ""},
        {"Label10", "Autor:", ""},
        {"chkeditoraliv", "Filtrar dados por editora", ""},
        {"Label8", "Editora:", ""},
        {"chkgeneroliv", "Filtrar dados por gênero", ""},
        {"Label9", "Gênero:", ""},
        {"cmdnatelaliv", "Visualizar na tela", ""},
    };
    for (const Text &t : texts) {
        SCOPED_TRACE(t.name);
        // The text is taken from a label or a button; any other widget gives an empty text and
        // fails the caption check.
        QWidget *c = field(w, t.name);
        ASSERT_TRUE(c);
        QString text;
        if (auto *l = qobject_cast<QLabel *>(c))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(c))
            text = b->text();
        EXPECT_EQ(text, QString::fromUtf8(t.text));
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(t.hint));
        // Every check box starts unticked.
        if (auto *chk = qobject_cast<QCheckBox *>(c)) {
            EXPECT_FALSE(chk->isChecked());
        }
    }
    // The drop-downs start disabled and empty until their box is ticked.
    for (const char *name :
         {"cboartistacd", "cbogravcd", "cbogenerocd", "cboautorliv", "cboeditoraliv", "cbogeneroliv"}) {
        SCOPED_TRACE(name);
        auto *c = field<QComboBox>(w, name);
        EXPECT_FALSE(c->isEnabled());
        EXPECT_TRUE(c->currentText().isEmpty());
    }
    for (const char *name : {"cbodata1cd", "cbodata2cd", "cbodata1liv", "cbodata2liv"}) {
        SCOPED_TRACE(name);
        auto *d = field<reports::DatePicker>(w, name);
        EXPECT_FALSE(d->isEnabled());
        // An empty date box has no date, not a default one.
        EXPECT_FALSE(d->date().has_value());
    }
    // The two panels take the same place and size.
    const QRect media = field(w, "piccd")->geometry();
    open(true);
    EXPECT_EQ(field(w, "piclivro")->geometry(), media);
}

TEST_F(PersonalisedReport, MenuEntriesAndToolbarKeysShowTheirPanelAndCaption)
{
    struct Step {
        bool toolbar;
        const char *item;
        bool books;
    };
    // Menu items and toolbar keys alternate and switch the panel in both directions, each time
    // into the one filter window.
    const Step steps[] = {{false, "mnuretperscd", false}, {false, "mnuretlivros", true},
                          {true, "retcd", false},         {true, "retlivros", true},
                          {false, "mnuretlivros", true},  {false, "mnuretperscd", false}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.item);
        s.toolbar ? toolbar(s.item) : menu(s.item);
        auto *w = existingWindow<frmconfigret>();
        ASSERT_TRUE(w);
        EXPECT_EQ(windowsNamed("frmconfigret"), 1);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(field(w, "piccd")->isVisible(), !s.books);
        EXPECT_EQ(field(w, "piclivro")->isVisible(), s.books);
        EXPECT_EQ(w->windowTitle(),
                  s.books ? QStringLiteral("Relatório de livros") : QStringLiteral("Relatório de CD/DVD/VHS"));
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(PersonalisedReport, ListsAreReadOnceWhenTheWindowLoads)
{
    // The name tables are filled before the window first opens, since the lists are read when it
    // loads.
    for (const char *a : {"Beatles", "Sinéad O'Connor", "ÉDITH PIAF"})
        exec("insert into cdartista (artista) values (?)", {a});
    exec("insert into cddist (dist) values (?)", {"Apple"});
    for (const char *g : {"Rock", "Pop Rock"})
        exec("insert into cdgenero (genero) values (?)", {g});
    exec("insert into livautor (autor) values (?)", {"Machado de Assis"});
    exec("insert into liveditora (editora) values (?)", {"Editora D'Ávila"});
    exec("insert into livgenero (genero) values (?)", {"Romance"});

    auto *w = open(false);
    // Expected items follow insertion order, not sorted order: "ÉDITH PIAF" comes after "Sinéad
    // O'Connor".
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboartistacd")),
              QStringList({"Beatles", "Sinéad O'Connor", "ÉDITH PIAF"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogravcd")), QStringList({"Apple"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogenerocd")), QStringList({"Rock", "Pop Rock"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboautorliv")), QStringList({"Machado de Assis"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cboeditoraliv")), QStringList({"Editora D'Ávila"}));
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogeneroliv")), QStringList({"Romance"}));

    // A name added later shows only once the window has been closed and opened again.
    exec("insert into cdgenero (genero) values (?)", {"MPB"});
    // Switching panels reuses the loaded window and does not read the lists again.
    open(true);
    open(false);
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogenerocd")), QStringList({"Rock", "Pop Rock"}));
    // Close and then run the deferred deletes, so the old window is gone and the next open builds
    // a new one that reads the lists; w is reassigned because the old pointer is no longer valid.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = open(false);
    EXPECT_EQ(comboItems(field<QComboBox>(w, "cbogenerocd")), QStringList({"Rock", "Pop Rock", "MPB"}));
}

// One query as a person makes it: open the panel, tick the boxes, type dates and names, press "Visualizar na tela".
TEST_F(PersonalisedReport, MediaFiltersTable)
{
    addItems();
    const QString none;
    // Cases show that matching ignores letter case and accents, that a typed _ or % works as a
    // wildcard, that a reversed date range gives an empty report without a warning, and that
    // ticked but empty boxes match any value.
    const std::vector<Query> cases = {
        {"no box ticked: every item, the one with empty names too",
         none,
         none,
         none,
         none,
         none,
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"date range, both ends included",
         "01/01/2024",
         "31/01/2024",
         none,
         none,
         none,
         {"1", "2", "5", "6", "7", "8"}},
        {"one-day range", "31/01/2024", "31/01/2024", none, none, none, {"2"}},
        {"range the wrong way round", "31/01/2024", "01/01/2024", none, none, none, {}},
        {"genre Rock anywhere in the name", none, none, none, none, "Rock", {"1", "2", "3"}},
        {"genre in small letters", none, none, none, none, "rOCK", {"1", "2", "3"}},
        {"accented name in other letter case", none, none, "édith piaf", none, none, {"6"}},
        {"upper-case accent typed, lower stored", none, none, "SINÉAD", none, none, {"5"}},
        {"apostrophe", none, none, "o'connor", none, none, {"5"}},
        {"the typed _ is a wildcard", none, none, none, none, "p_p", {"2", "5"}},
        {"the typed % is a wildcard", none, none, "s%a", none, none, {"3", "5"}},
        {"distributor", none, none, none, "pathé", none, {"6"}},
        {"ticked with nothing typed: any value", none, none, "", "", "", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"all three names and a date range", "01/01/2024", "31/01/2024", "a", "i", "rock", {"2"}},
        {"nothing matches", none, none, "Nobody", none, none, {}},
    };
    // One filter window serves every case; run sets every box anew, so each case is independent of
    // the one before.
    auto *w = open(false);
    for (const Query &q : cases) {
        SCOPED_TRACE(q.what);
        dialogs.clear();
        run(w, false, q);

        EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
        EXPECT_EQ(reportCodes(Kind::Media), q.expected);
        auto *cd = existingWindow<fmrretcd>();
        ASSERT_TRUE(cd);
        // An empty media report gets its own line; any other count goes into the number form.
        EXPECT_EQ(total(cd), q.expected.isEmpty()
                                 ? QStringLiteral("Nenhum CD/DVD/VHS cadastrado")
                                 : QStringLiteral("Você tem %1 CDs, DVDs, VHS cadastrados").arg(q.expected.size()));
        EXPECT_EQ(windowsNamed("fmrretcd"), 1);
        EXPECT_TRUE(w->isVisible());  // the filter window stays open
    }
}

TEST_F(PersonalisedReport, BookFiltersTable)
{
    addBooks();
    const QString none;
    // Unlike media, the book total keeps the number form even for 0 rows.
    const std::vector<Query> cases = {
        {"no box ticked", none, none, none, none, none, {"1", "2", "3", "4"}},
        {"date range edges", "01/01/2024", "31/01/2024", none, none, none, {"1", "2"}},
        {"author in other letter case, accent", none, none, "josé de", none, none, {"3"}},
        {"publisher with an apostrophe", none, none, none, "d'ávila", none, {"2"}},
        {"genre Romance anywhere", none, none, none, none, "romance", {"1", "2", "3"}},
        {"all three and a date range", "01/01/2024", "01/02/2024", "a", "ática", "romance", {"1", "3"}},
        {"nothing matches: an empty report with the count 0", none, none, "Ninguém", none, none, {}},
    };
    auto *w = open(true);
    for (const Query &q : cases) {
        SCOPED_TRACE(q.what);
        dialogs.clear();
        run(w, true, q);

        EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
        EXPECT_EQ(reportCodes(Kind::Books), q.expected);
        EXPECT_EQ(total(existingWindow<frmretlivro>()),
                  QStringLiteral("Você tem no total %1 livros cadastrados").arg(q.expected.size()));
    }
}

TEST_F(PersonalisedReport, UntickingEmptiesAndDisables)
{
    addItems();
    auto *w = open(false);
    // Ticking enables the drop-down; genre Rock with 01/01 to 02/01 leaves only code 1, checked
    // below.
    toggle(w, "chkgenerocd");
    auto *genero = field<QComboBox>(w, "cbogenerocd");
    EXPECT_TRUE(genero->isEnabled());
    typeInto(w, "cbogenerocd", "Rock");
    toggle(w, "chkdatacd");
    auto *d1 = field<reports::DatePicker>(w, "cbodata1cd");
    auto *d2 = field<reports::DatePicker>(w, "cbodata2cd");
    EXPECT_TRUE(d1->isEnabled() && d2->isEnabled());
    typeInto(w, "cbodata1cd", "01/01/2024");
    typeInto(w, "cbodata2cd", "02/01/2024");
    click(w, "cmdnatelacd");
    EXPECT_EQ(reportCodes(Kind::Media), QStringList({"1"}));

    // Unticking both boxes must disable and empty them, so their text cannot reach a later query.
    toggle(w, "chkgenerocd");
    toggle(w, "chkdatacd");
    EXPECT_FALSE(genero->isEnabled());
    EXPECT_TRUE(genero->currentText().isEmpty());
    EXPECT_FALSE(d1->isEnabled() || d2->isEnabled());
    EXPECT_TRUE(d1->text().isEmpty() && d2->text().isEmpty());
    // Ticking the box again finds the dates empty: the next query warns instead of using old dates.
    toggle(w, "chkdatacd");
    EXPECT_TRUE(d1->text().isEmpty());
    // Unticked again before the query, so the click runs with no filter and gives every row
    // without a dialog.
    toggle(w, "chkdatacd");
    click(w, "cmdnatelacd");
    EXPECT_EQ(reportCodes(Kind::Media), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(PersonalisedReport, DateBoxTickedWithoutBothDatesWarnsAndQueriesNothing)
{
    addItems();
    addBooks();
    struct Case {
        bool books;
        QString from, to;
    };
    // Cases: both dates empty, one missing at either end, and an impossible date (31/02), which
    // counts as not given.
    const Case cases[] = {{false, "", ""},
                          {false, "01/01/2024", ""},
                          {false, "", "31/01/2024"},
                          {false, "31/02/2024", "31/03/2024"},
                          {true, "", "31/01/2024"}};
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + "-" + c.to).toStdString());
        dialogs.clear();
        auto *w = open(c.books);
        const char *chk = c.books ? "chkdataliv" : "chkdatacd";
        // The filter window is reused across cases and toggle flips the box, so it is pressed only
        // when still unticked.
        if (!field<QCheckBox>(w, chk)->isChecked())
            toggle(w, chk);
        typeInto(w, c.books ? "cbodata1liv" : "cbodata1cd", c.from);
        typeInto(w, c.books ? "cbodata2liv" : "cbodata2cd", c.to);
        click(w, c.books ? "cmdnatelaliv" : "cmdnatelacd");
        ASSERT_EQ(dialogs.calls().size(), 1u);
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("Erro"));
        EXPECT_EQ(dialogs.last().text,
                  QStringLiteral("Quando a caixa de seleção 'Filtrar dados por data' etiver marcada a data inicial "
                                 "e final devem ser informadas!"));
        // The warning comes instead of any query: no report window opens.
        EXPECT_FALSE(existingWindow<fmrretcd>());
        EXPECT_FALSE(existingWindow<frmretlivro>());
    }
}

TEST_F(PersonalisedReport, PickingADateFromTheCalendar)
{
    addItems();
    auto *w = open(false);
    toggle(w, "chkdatacd");
    auto *d1 = field<reports::DatePicker>(w, "cbodata1cd");
    // Opens the calendar; Return on its focus widget, or on the calendar itself when nothing has
    // focus, takes the date and closes it.
    d1->abrirCalendario();
    ASSERT_TRUE(d1->calendar()->isVisible());
    d1->calendar()->setSelectedDate(QDate(2024, 1, 31));
    QTest::keyClick(d1->calendar()->focusWidget() ? d1->calendar()->focusWidget() : d1->calendar(), Qt::Key_Return);
    EXPECT_FALSE(d1->calendar()->isVisible());
    EXPECT_EQ(d1->text(), QStringLiteral("31/01/2024"));
    EXPECT_EQ(d1->date(), QDate(2024, 1, 31));
}

namespace {

// The darkest pixel where a drop-down and a date box draw their arrow: at the right end, between the frame
// and the drop-down's button line, around the middle.
QColor darkestAtRightEnd(QWidget *w)
{
    // Scans a strip near the right edge: x from width-18 to width-5 and nine rows around the
    // middle; for a 100×24 widget that is x 82–95, y 8–16. Starts from white, so white comes back
    // when nothing there is darker.
    const QImage picture = w->grab().toImage();
    QColor darkest(Qt::white);
    for (int x = picture.width() - 18; x < picture.width() - 4; ++x)
        for (int y = picture.height() / 2 - 4; y <= picture.height() / 2 + 4; ++y)
            if (qGray(picture.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = QColor(picture.pixel(x, y));
    return darkest;
}

}  // namespace

// A disabled date box looks as the disabled drop-downs beside it do (their colour, their greyed arrow), and
// the drop-downs of a panel start at one edge and have one width.
TEST_F(PersonalisedReport, DisabledFieldsLookDisabledAndDropDownsLineUp)
{
    struct Panel {
        bool books;
        const char *check, *dates[2], *combos[3];
    };
    const Panel panels[] = {
        {false, "chkdatacd", {"cbodata1cd", "cbodata2cd"}, {"cboartistacd", "cbogravcd", "cbogenerocd"}},
        {true, "chkdataliv", {"cbodata1liv", "cbodata2liv"}, {"cboautorliv", "cboeditoraliv", "cbogeneroliv"}},
    };
    for (const Panel &panel : panels) {
        SCOPED_TRACE(panel.books ? "livros" : "cd");
        auto *w = open(panel.books);
        auto *combo = field<QComboBox>(w, panel.combos[0]);
        ASSERT_FALSE(combo->isEnabled());
        // Reference values come from the first drop-down while disabled: its disabled base colour,
        // the colour inside its line edit and its arrow.
        const QColor disabledBase = combo->palette().color(QPalette::Disabled, QPalette::Base);
        const QImage comboPicture = combo->lineEdit()->grab().toImage();
        const QColor comboInside(comboPicture.pixel(4, comboPicture.height() / 2));
        const QColor comboArrow = darkestAtRightEnd(combo);
        for (const char *name : panel.dates) {
            SCOPED_TRACE(name);
            auto *date = field<reports::DatePicker>(w, name);
            ASSERT_FALSE(date->isEnabled());
            const QColor base = date->palette().color(QPalette::Disabled, QPalette::Base);
            EXPECT_EQ(base, disabledBase);
            // The disabled base must not stay plain white, nor the colour 255,255,192.
            EXPECT_NE(base, QColor(Qt::white));
            EXPECT_NE(base, QColor(255, 255, 192));
            const QImage picture = date->grab().toImage();
            // Both pixels sit inside the field at mid-height, past the frame, where only the
            // background shows.
            EXPECT_EQ(QColor(picture.pixel(6, picture.height() / 2)), comboInside);
            // Arrows are compared by grey level with a tolerance of 6, since their drawing can
            // differ slightly.
            EXPECT_NEAR(qGray(darkestAtRightEnd(date).rgb()), qGray(comboArrow.rgb()), 6)
                << "the drop-downs' greyed arrow";
        }

        // Turned on, the date boxes and the drop-downs have the same dark arrow again.
        toggle(w, panel.check);
        // Ticking the artist or author box enables the first drop-down, the one measured before.
        toggle(w, panel.books ? "chkautorliv" : "chkartistacd");
        ASSERT_TRUE(combo->isEnabled());
        const QColor enabledArrow = darkestAtRightEnd(combo);
        // Once enabled, the arrow must be darker than its disabled version.
        EXPECT_LT(qGray(enabledArrow.rgb()), qGray(comboArrow.rgb()));
        for (const char *name : panel.dates)
            EXPECT_NEAR(qGray(darkestAtRightEnd(field<reports::DatePicker>(w, name)).rgb()), qGray(enabledArrow.rgb()),
                        6)
                << name;

        // The first drop-down's left edge in window coordinates; each drop-down, this one
        // included, must share that edge and width.
        const QRect first(combo->mapTo(w, QPoint()), combo->size());
        for (const char *name : panel.combos) {
            auto *other = field<QComboBox>(w, name);
            EXPECT_EQ(other->mapTo(w, QPoint()).x(), first.x()) << name;
            EXPECT_EQ(other->width(), first.width()) << name;
        }
        // All windows close, so the next panel starts from a freshly built window.
        zel::test::closeAllWindows();
    }
}

namespace {

// Makes locale the default for one scope and restores the one before.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    // Members are built before the constructor body, and a default-built QLocale is the default
    // locale at that moment, so m_saved holds the previous default before setDefault replaces it.
    QLocale m_saved;
};

}  // namespace

// In every locale the date boxes write and read the year in four digits: a date picked in the calendar and
// one typed in the locale's order both filter the report on the right century.
TEST_F(PersonalisedReport, DatesPickedOrTypedKeepTheirCenturyInEveryLocale)
{
    addItems();
    struct Case {
        QLocale locale;
        QString firstShown;  // 2024-01-01 as the box writes it
        QString lastTyped;  // 2024-01-31 as a person types it
    };
    // The shown forms follow the locale: US English writes month first without zero padding,
    // German uses dots, and all keep four-digit years.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "1/1/2024", "1/31/2024"},
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "01/01/2024", "31/01/2024"},
        {QLocale(QLocale::German, QLocale::Germany), "01.01.2024", "31.01.2024"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "01/01/2024", "31/01/2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The previous default locale comes back when each case ends.
        DefaultLocale locale(c.locale);
        dialogs.clear();
        auto *w = open(false);
        if (!field<QCheckBox>(w, "chkdatacd")->isChecked())
            toggle(w, "chkdatacd");
        auto *d1 = field<reports::DatePicker>(w, "cbodata1cd");
        // Cleared so a date left from the previous locale's case cannot pass as the picked one.
        d1->clear();
        d1->setFocus();
        d1->abrirCalendario();
        ASSERT_TRUE(d1->calendar()->isVisible());
        d1->calendar()->setSelectedDate(QDate(2024, 1, 1));
        QTest::keyClick(d1->calendar()->focusWidget() ? d1->calendar()->focusWidget() : d1->calendar(), Qt::Key_Return);
        EXPECT_EQ(d1->text(), c.firstShown);
        EXPECT_EQ(d1->date(), QDate(2024, 1, 1));

        typeInto(w, "cbodata2cd", c.lastTyped);
        EXPECT_EQ(field<reports::DatePicker>(w, "cbodata2cd")->date(), QDate(2024, 1, 31));
        click(w, "cmdnatelacd");
        EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
        // The same six codes as the January range in the media table case, so both dates were read
        // in the right century.
        EXPECT_EQ(reportCodes(Kind::Media), QStringList({"1", "2", "5", "6", "7", "8"}));
    }
}

// A personalised report leaves out the rows whose name columns hold no value at all (NULL), whether their
// filters are on or off, as a like matches no NULL.
TEST_F(PersonalisedReport, RowsWithoutANameAreLeftOutFilteredOrNot)
{
    addItems();
    addBooks();
    // Name columns are set to NULL: all three on one media row, only the distributor on another,
    // and all three on one book.
    exec("update cadcd set artista = null, dist = null, genero = null where titulo = ?", {"Sem ficha"});
    exec("update cadcd set dist = null where titulo = ?", {"Metade"});
    exec("update livros set autor = null, editora = null, genero = null where titulo = ?", {"Iracema"});
    const QString none;
    struct Case {
        bool books;
        QString first, second, genero;  // null: not ticked
        QStringList expected;
    };
    // The two updated media rows and the updated book stay out with no box ticked, with a ticked
    // empty box and with the typed "%".
    const Case cases[] = {
        {false, none, none, none, {"1", "2", "3", "4", "5", "6"}},
        {false, "", none, none, {"1", "2", "3", "4", "5", "6"}},
        {false, none, "", none, {"1", "2", "3", "4", "5", "6"}},
        {false, none, none, "", {"1", "2", "3", "4", "5", "6"}},
        {false, "%", none, none, {"1", "2", "3", "4", "5", "6"}},
        {true, none, none, none, {"1", "2", "4"}},
        {true, "", none, none, {"1", "2", "4"}},
        {true, none, "", none, {"1", "2", "4"}},
        {true, none, none, "", {"1", "2", "4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2|%3|%4").arg(c.books).arg(c.first, c.second, c.genero).toStdString());
        dialogs.clear();
        auto *w = open(c.books);
        // A null from leaves the date box unticked; only the three name fields vary between cases.
        run(w, c.books, {"", QString(), QString(), c.first, c.second, c.genero, c.expected});
        EXPECT_TRUE(dialogs.calls().empty()) << dialogs.messages().join(" | ").toStdString();
        EXPECT_EQ(reportCodes(c.books ? Kind::Books : Kind::Media), c.expected);
    }
}
