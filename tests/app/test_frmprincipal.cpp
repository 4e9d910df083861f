// The main window: menu tree, toolbar, status bar, dispatch and one instance per window.
#include "app/frmcalendario.h"
#include "app/frmprincipal.h"
#include "app/frmrede.h"
#include "app/start.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "common/frmcarregando.h"
#include "common/modcontrole.h"
#include "common/windows.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmeditar.h"
#include "media/frmcadcd.h"
#include "media/frmcadcdR.h"
#include "media/frmcd.h"
#include "support/testenv.h"
#include "tools/frmjurosdesconto.h"

#include <QApplication>
#include <QDateEdit>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QHelpEvent>
#include <QToolTip>

#include <memory>

using namespace zel;
using zel::test::AppTest;
using zel::test::child;

namespace {

// Walks a menu into "depth name caption" lines ("-" for separators).
void describe(const QList<QAction *> &actions, int depth, QStringList &out)
{
    // Each action becomes one line indented two spaces per level, so an item of a top-level menu
    // (depth 1) starts with two spaces, as in "  mnucontrolecd1 Controle de CD/DVD/VHS".
    for (QAction *a : actions) {
        const QString indent(depth * 2, u' ');
        // Separators have no caption, so their line is just the object name followed by "-".
        if (a->isSeparator()) {
            out << indent + a->objectName() + " -";
        } else if (a->menu()) {
            // A submenu is named after its QMenu's object name, not its action's; its items are
            // then listed one level deeper.
            out << indent + a->menu()->objectName() + " " + a->text();
            describe(a->menu()->actions(), depth + 1, out);
        } else {
            out << indent + a->objectName() + " " + a->text();
        }
    }
}

}  // namespace

// The AppTest fixture supplies openWindow, existingWindow, createCatalogue, and the shell and
// dialogs recorders used below.
class MainWindow : public AppTest {};

TEST_F(MainWindow, TitleStatusAndMenuTree)
{
    auto *w = openWindow<frmprincipal>();
    EXPECT_EQ(w->objectName(), "frmprincipal");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("123 - Zelmora de CD/DVD/VHS e livro - Versão pessoal"));
    // The main window must open maximised.
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    auto *bar = w->findChild<QStatusBar *>("barrabaixo");
    ASSERT_TRUE(bar);
    // child<QLabel> takes the label inside the status bar, which carries the greeting.
    EXPECT_EQ(child<QLabel>(bar)->text(), QStringLiteral("Seja bem vindo ao software"));

    QStringList tree;
    // The menu bar's own actions are the top-level menus, so they start at depth 0.
    describe(w->menuBar()->actions(), 0, tree);
    const QStringList expected = {
        "mnuprincipal :: Menu Principal",
        "  mnucontrolecd1 Controle de CD/DVD/VHS",
        "    mnucontrolecd Controle de CD's, DVD's e VHS",
        "    mnusjhd1 -",
        "    mnucadcd Cadastrar CD/DVD/VHS",
        "    mnucadartcd Cadastrar Artista",
        "    mnucaddistcd Cadastrar Distribuidora/Gravadora",
        "    mnucadgencd Cadastrar Gênero/estilo",
        "    mnucaddir Cadastrar Diretor",
        "  mnucontrolelivro1 Controle de livros",
        "    mnucontrolelivro Controle de Livros",
        "    mnus54fg -",
        "    mnucadlivro Cadastrar Livros",
        "    mnucadartlivro Cadastrar Autor",
        "    mnucadeditoralivro Cadastrar Editora",
        "    mnucadgenerolivro Cadastrar Gênero",
        "  mnucontrolemidia Controle de arquivos em CD e DVD ",
        "  mnus1 -",
        "  mnusair Finalizar software",
        "mnuret Relatórios",
        "  mnuretcd CD/DVD/VHS",
        "    mnuretperscd Personalizado",
        "    mnurettodoscd Geral",
        "  mnuretlivros1 Livros",
        "    mnuretlivros Personalizado",
        "    mnurettodosliv Geral",
        "mnuest Estatísticas",
        "  mnuestcd CD/DVD/VHS",
        "    mnuestcdartista Por artista",
        "    mnuestcddist Distribuidora/Gravadora",
        "    mnuestcdgenero Gênero/Estilo",
        "    mnuestdir Diretor",
        "  mnuestlivros Livros",
        "    mnuestlivroartista Por artista",
        "    mnuestlivroeditora Por editora",
        "    mnuestlivrogenero Por gênero",
        "  mnuestarquivos Arquivos em CD e DVD",
        "mnubackup Backup",
        "  mnufazerback Realizar backup",
        "  mnurestback Restaurar backup",
        "mnuferramentas Ferramentas",
        "  mnurede Trabalhar em rede",
        "  mnusenha Senha do banco de dados",
        "  srede -",
        "  mnucal Calendário",
        "  mnucalc Calculadora",
        "  mnubloconota Bloco de notas",
        "  mnucalcjuros Calculo de juros e descontos",
        "  mnuduplicados Arquivos duplicados",
        "mnusobre Sobre",
        "  mnusoftware O software",
        "  mnusuporte Suporte Técnico",
        "  h54 -",
        "  mnunewsletter Boletim de novidades",
        "  mnusite Visite nosso site",
    };
    // Comparing the whole list checks order, object names, captions and nesting together, so any
    // moved, renamed or extra item fails here.
    EXPECT_EQ(tree, expected);
    // findChildren searches recursively, so this covers every QAction under the window, whether in
    // a menu or on the toolbar. None may be disabled, hidden or given a shortcut.
    for (QAction *a : w->findChildren<QAction *>()) {
        EXPECT_TRUE(a->isEnabled() && a->isVisible()) << a->objectName().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
}

TEST_F(MainWindow, Toolbar)
{
    auto *w = openWindow<frmprincipal>();
    auto *tb = w->findChild<QToolBar *>("tbbarra");
    ASSERT_TRUE(tb);
    // key is the action's data() string, which dispatch receives. An empty tooltip means no
    // tooltip may appear on hover.
    struct Button {
        const char *key, *caption, *tooltip;
    };
    const std::vector<Button> expected = {
        {"cd", "Controle de CD/DVD/VHS", "Controle de CD/DVD/VHS"},
        {"livro", "Controle de Livros", ""},
        {"arquivo", "Controle de mídia", ""},
        {"retcd", "Relatório - CD/DVD/VHS", ""},
        {"retlivros", "Relatório - Livros", ""},
        {"comprar", "FAÇA UMA DOAÇÃO", "COLABORE CONOSCO E AJUDE A MANTER O SOFTWARE ATUALIZADO"},
    };
    const QList<QAction *> actions = tb->actions();
    // The counts must match before indexing, so actions[i] stays in range for every expected
    // entry.
    ASSERT_EQ(actions.size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        // The data string is what tbbarra_ButtonClick receives when the button is pressed.
        EXPECT_EQ(actions[i]->data().toString(), QString::fromUtf8(expected[i].key));
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].caption));
        auto *button = qobject_cast<QToolButton *>(tb->widgetForAction(actions[i]));
        ASSERT_TRUE(button);
        // Every button shows its caption under its icon, and every icon must be set.
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(actions[i]->icon().isNull());
        // The declared tooltip is checked only where one is expected. Buttons without one are
        // covered by the hover check below.
        if (*expected[i].tooltip) {
            EXPECT_EQ(actions[i]->toolTip(), QString::fromUtf8(expected[i].tooltip));
        }
        // What the user sees on hovering: the button's tooltip, or none at all.
        QToolTip::hideText();
        // A tooltip left visible by the previous button would make the isVisible check below
        // report a stale result, so the test waits until it has gone.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        // A synthetic hover near the button's top-left corner, with the global position mapped
        // from the same local point, as a real mouse hover would deliver.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &hover);
        // When no tooltip shows, an empty string is compared, so a button expected to have none
        // fails if any text pops up.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString::fromUtf8(expected[i].tooltip));
    }
    QToolTip::hideText();
    // The toolbar is always there: no pop-up menu offers to hide it.
    std::unique_ptr<QMenu> popup(w->createPopupMenu());
    // A null result means the window offers no context menu with a toggle that could hide the
    // toolbar. The unique_ptr deletes any menu that is returned.
    EXPECT_EQ(popup, nullptr);
    EXPECT_FALSE(tb->isMovable());
}

TEST_F(MainWindow, DispatchByKeyAndLinks)
{
    auto *w = openWindow<frmprincipal>();
    // The unknown key "inexistente" must do nothing: only four links are recorded for five calls.
    w->tbbarra_ButtonClick(QStringLiteral("comprar"));
    w->tbbarra_ButtonClick(QStringLiteral("inexistente"));
    w->menuClick(QStringLiteral("mnusoftware"));
    w->menuClick(QStringLiteral("mnusuporte"));
    w->menuClick(QStringLiteral("mnunewsletter"));
    // The first link, from "comprar", is the site's root. The three help items open pages under
    // that same root.
    ASSERT_EQ(shell.opened.size(), 4);
    const QString site = shell.opened.at(0);
    EXPECT_TRUE(site.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(shell.opened.at(1), site + "/produtos/zelmora");
    EXPECT_EQ(shell.opened.at(2), site + "/suporte.aspx");
    EXPECT_EQ(shell.opened.at(3), site + "/newsletter.aspx");

    w->menuClick(QStringLiteral("mnucalc"));
    w->menuClick(QStringLiteral("mnubloconota"));
    // Calculator and notepad each start one external program, recorded in shell.started instead of
    // shell.opened.
    EXPECT_EQ(shell.started.size(), 2);

    w->menuClick(QStringLiteral("mnucadcd"));
    w->menuClick(QStringLiteral("mnusair"));
    // "Finalizar software" must leave the main window open.
    EXPECT_TRUE(w->isVisible()) << "Finalizar software has no action";
    // Neither "Cadastrar CD/DVD/VHS" nor "Finalizar software" may raise any dialog or message.
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST_F(MainWindow, OneInstancePerWindowAndIndependentWindows)
{
    auto *w = openWindow<frmprincipal>();
    // A second openWindow call returns the window already open instead of creating another.
    EXPECT_EQ(openWindow<frmprincipal>(), w);
    w->menuClick(QStringLiteral("mnucal"));
    // Clicking the calendar twice must still leave only one visible calendar.
    w->menuClick(QStringLiteral("mnucal"));
    // Counts visible top-level calendars. Each bool adds 0 or 1.
    const auto calendars = [] {
        int n = 0;
        for (QWidget *t : QApplication::topLevelWidgets())
            n += qobject_cast<frmcalendario *>(t) && t->isVisible();
        return n;
    };
    EXPECT_EQ(calendars(), 1);
    auto *cal = existingWindow<frmcalendario>();
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->windowTitle(), QStringLiteral("Calendário"));
    // The calendar is a fixed-size, modeless tool window with neither maximise nor minimise
    // button.
    EXPECT_FALSE(cal->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(cal->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(cal->minimumSize(), cal->maximumSize()) << "fixed size";
    EXPECT_FALSE(cal->isModal());

    // Closing the main window leaves the calendar open.
    w->close();
    // Processes the pending deferred deletion so the closed main window is actually destroyed
    // before existingWindow looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(existingWindow<frmprincipal>(), nullptr);
    // The calendar does not belong to the main window, so it survives the main window's
    // destruction.
    EXPECT_TRUE(cal->isVisible());
}

TEST_F(MainWindow, NoTopo)
{
    QWidget w;
    w.setGeometry(100, 120, 300, 200);
    w.show();
    // Changing window flags hides a Qt widget, so notopo must show it again at its old size. The
    // checks below confirm both.
    modnotopo::notopo(QStringLiteral("ativo"), &w);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(300, 200));
    // Any word other than "ativo" or "desativo" leaves the stay-on-top flag as it was.
    modnotopo::notopo(QStringLiteral("outra"), &w);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    modnotopo::notopo(QStringLiteral("desativo"), &w);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.isVisible());
}

namespace {
// Lists the object names of the visible top-level windows, leaving out the main window and sorted,
// so the comparisons do not depend on opening order.
QStringList openWindowNames()
{
    QStringList names;
    for (QWidget *t : QApplication::topLevelWidgets()) {
        if (t->isVisible() && t->objectName() != QLatin1String("frmprincipal"))
            names << t->objectName();
    }
    names.sort();
    return names;
}
}  // namespace

// Every toolbar key and the menu items whose windows exist open exactly one window of the right kind.
TEST_F(MainWindow, EachItemOpensItsWindowOnce)
{
    // The windows read the catalogue when they open, so one must exist first.
    createCatalogue();
    struct Case {
        bool toolbar;
        const char *item;
        QStringList expected;
    };
    // Each expected list holds a single name. After two clicks, a second window of the same kind,
    // or a different one, makes the comparison fail.
    const std::vector<Case> cases = {
        {true, "cd", {"frmcd"}},
        {false, "mnucontrolecd", {"frmcd"}},
        {true, "livro", {"frmlivros"}},
        {false, "mnucontrolelivro", {"frmlivros"}},
        {true, "arquivo", {"frmcontrolemidia"}},
        {false, "mnucontrolemidia", {"frmcontrolemidia"}},
        {false, "mnucadartcd", {"frmcadcdR"}},
        {false, "mnucadgenerolivro", {"frmcadlivroR"}},
        {false, "mnurede", {"frmrede"}},
        {false, "mnucalcjuros", {"frmjurosdesconto"}},
        {false, "mnuduplicados", {"frmduplicados"}},
        {true, "retcd", {"frmconfigret"}},
        {true, "retlivros", {"frmconfigret"}},
        {false, "mnuretperscd", {"frmconfigret"}},
        {false, "mnuretlivros", {"frmconfigret"}},
        {false, "mnurettodoscd", {"fmrretcd"}},
        {false, "mnurettodosliv", {"frmretlivro"}},
        {false, "mnucal", {"frmcalendario"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // A fresh main window opens each round, because closeAllWindows at the end of the previous
        // round also closed it.
        auto *w = openWindow<frmprincipal>();
        for (int twice = 0; twice < 2; ++twice) {
            if (c.toolbar)
                w->tbbarra_ButtonClick(QString::fromLatin1(c.item));
            else
                w->menuClick(QString::fromLatin1(c.item));
        }
        EXPECT_EQ(openWindowNames(), c.expected);
        // Closing everything keeps one case's window from showing up in the next case's list.
        zel::test::closeAllWindows();
    }
    // No case may raise a message box. Any messages are joined into the failure text.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
}

TEST_F(MainWindow, CadastrarLivrosOpensTheBookEditorInAddMode)
{
    // The book editor reads the catalogue, so one is created first.
    createCatalogue();
    auto *w = openWindow<frmprincipal>();
    w->menuClick(QStringLiteral("mnucadlivro"));
    auto *editor = existingWindow<frmcadlivro>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Cadastrar livro"));
    EXPECT_EQ(child<QPushButton>(editor, "cmdinserir")->text(), QStringLiteral("Adicionar livro"));
    // In add mode the date field starts at today.
    EXPECT_EQ(child<QDateEdit>(editor, "cbodata")->date(), QDate::currentDate());
}

// The background picture is drawn ahead for the maximised window; whatever size the window takes, the
// client area is covered by it, gradient and rings, and nowhere left in the plain window colour.
TEST_F(MainWindow, BackgroundCoversTheClientAreaAtEverySize)
{
    // The screen's usable area gives the sizes to try: just under it, and larger than it.
    const QSize free = QGuiApplication::primaryScreen()->availableGeometry().size();
    // An invalid QSize stands for leaving the window maximised. The others are slightly smaller
    // than the screen, small, and larger than the screen.
    for (const QSize size : {QSize(), free - QSize(30, 40), QSize(500, 400), free + QSize(200, 100)}) {
        SCOPED_TRACE(size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString()
                                    : std::string("maximised"));
        // Owning the window through unique_ptr destroys it at the end of each iteration, so every
        // size starts with a new window.
        std::unique_ptr<frmprincipal> w(new frmprincipal);
        if (size.isValid()) {
            // The maximised state must be cleared first, or resize would have no visible effect.
            w->setWindowState(Qt::WindowNoState);
            w->resize(size);
        }
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        const QImage shot = w->grab().toImage();
        // The central widget's geometry is in window coordinates, matching the pixels of the
        // grabbed image.
        const QRect area = w->centralWidget()->geometry();
        ASSERT_FALSE(area.isEmpty());
        const QColor plain = w->palette().color(QPalette::Window);
        // Maps the 1280 x 1024 picture onto the area. With an area 1001 pixels wide, x = 1280
        // gives column 1000 (the last one) and x = 640 gives column 500.
        const auto at = [&](double x, double y) {  // in the picture's 1280 x 1024 coordinates over the area
            return shot.pixelColor(area.x() + int(x * (area.width() - 1) / 1280),
                                   area.y() + int(y * (area.height() - 1) / 1024));
        };
        // The gradient runs from pale to deeper blue, top left to bottom right.
        const QColor first = at(0, 0), last = at(1280, 1024);
        // Each colour channel is allowed 12 levels of tolerance either way.
        EXPECT_NEAR(first.red(), 0xe9, 12);
        EXPECT_NEAR(first.blue(), 0xf7, 12);
        EXPECT_NEAR(last.red(), 0xb8, 12);
        EXPECT_NEAR(last.blue(), 0xe0, 12);
        // None of the four corners may show the plain window colour, which would mean the picture
        // did not reach that corner.
        EXPECT_NE(last, plain);
        EXPECT_NE(at(1280, 0), plain);
        EXPECT_NE(at(0, 1024), plain);
        // The outer ring, crossed left of the rings' centre (at 720, or a little further right in a picture
        // drawn for a slightly larger window and shown cropped), darker than the gradient inside it.
        int ring = 255;
        // Takes the darkest red value along a short horizontal run at y = 700, so the ring is
        // found even if cropping shifts it a little.
        for (int x = 700; x <= 760; ++x)
            ring = std::min(ring, at(x, 700).red());
        // The ring must be at least 20 levels darker in red than the gradient just inside it.
        EXPECT_LT(ring + 20, at(770, 700).red());
    }
}

// Every window the program opens carries the program's icon (the disc window keeps a picture of its own).
TEST_F(MainWindow, EveryWindowCarriesTheProgramsIcon)
{
    createCatalogue();
    // Installs the application-wide icon that every window should inherit.
    app::setProgramIcon();
    struct Restore {
        // Clearing the application icon at scope end keeps later tests from inheriting it.
        ~Restore() { QApplication::setWindowIcon(QIcon()); }
    } restore;
    // A 32 x 32 rendering of the program icon, compared pixel by pixel with each window's icon.
    const QImage programIcon = QIcon(QStringLiteral(":/icons/zelmora.svg")).pixmap(32, 32).toImage();
    ASSERT_FALSE(programIcon.isNull());

    auto *w = openWindow<frmprincipal>();
    for (const char *item :
         {"mnucontrolecd", "mnucadcd", "mnucadartcd", "mnucontrolelivro", "mnucadlivro", "mnucadgenerolivro",
          "mnucontrolemidia", "mnuretperscd", "mnurettodoscd", "mnurettodosliv", "mnuestcdartista",
          "mnuestlivroeditora", "mnuestarquivos", "mnurede", "mnucal", "mnucalcjuros", "mnuduplicados"})
        w->menuClick(QString::fromLatin1(item));
    // The CD editor and the three windows opened directly below have no menu item in this list.
    frmcadcd::openForAdd();
    openWindow<frmcarregando>();
    openWindow<frmeditar>();
    openWindow<frmadicionando>();

    QStringList seen;
    for (QWidget *t : QApplication::topLevelWidgets()) {
        // Hidden widgets and other window types, such as tooltips and pop-ups, are skipped.
        if (!t->isVisible() || !(t->windowType() == Qt::Window || t->windowType() == Qt::Dialog))
            continue;
        SCOPED_TRACE(t->objectName().toStdString());
        seen << t->objectName();
        const QIcon icon = t->windowIcon();
        ASSERT_FALSE(icon.isNull());
        // The disc window only has to carry some icon, not the program's.
        if (t->objectName() == QLatin1String("frmcontrolemidia"))
            continue;
        EXPECT_EQ(icon.pixmap(32, 32).toImage(), programIcon);
    }
    seen.sort();
    // The exact list proves every window opened once, so no window escaped the icon check by
    // failing to appear.
    EXPECT_EQ(seen,
              (QStringList{"fmrretcd",         "frmadicionando",   "frmcadcd",      "frmcadcdR",    "frmcadlivro",
                           "frmcadlivroR",     "frmcalendario",    "frmcarregando", "frmcd",        "frmconfigret",
                           "frmcontrolemidia", "frmduplicados",    "frmeditar",     "frmestcd",     "frmestcddvd",
                           "frmestlivro",      "frmjurosdesconto", "frmlivros",     "frmprincipal", "frmrede",
                           "frmretlivro"}));
}
