/*
 * Builds the main window and sends its menu items and toolbar buttons to the program's other
 * windows. The menu bar is grown from the kMenus table and the toolbar from kTools. Each toolbar
 * button names a menu entry, and both paths end in menuClick, which runs the first table entry of
 * that name that has an action. The background picture starts drawing on the global thread pool
 * during construction. background() collects it on the first paint and redraws it on the GUI
 * thread when it no longer fits the window. paintEvent stretches the picture and the program's
 * name over the central area.
 */
#include "app/frmprincipal.h"

#include "app/frmcalendario.h"
#include "common/modcontrole.h"
#include "app/openers.h"
#include "common/shell.h"
#include "common/windows.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QThreadPool>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Opens an address of the maker's site.
void site(const char *path) { modcontrole::abrirlink(zel::siteAddress(QString::fromLatin1(path))); }

// The menu tree: depth, name, caption (nullptr caption: separator) and what the item does (nullptr: a
// submenu, a separator, or an item without an action of its own: "Cadastrar CD/DVD/VHS" and
// "Finalizar software", as the program ends with its last window).
struct MenuEntry {
    // 0 is a menu on the bar; 1 and 2 nest below it. buildMenus keeps one parent per level, so
    // depth stays at 2 or less, and every deeper entry must follow its parent.
    int depth;
    const char *name;
    const char *caption;
    // The entry's own name is passed in, so one lookup or statistics function can tell which of
    // its lists was asked for.
    void (*run)(QWidget *mainWindow, const char *name) = nullptr;
};

// Order matters. An entry is a submenu exactly when the next entry is deeper, and it joins the
// latest submenu one level up. Names should be unique, since menuClick runs the first entry with
// an action whose name matches.
constexpr MenuEntry kMenus[] = {
    {0, "mnuprincipal", ":: Menu Principal"},
    {1, "mnucontrolecd1", "Controle de CD/DVD/VHS"},
    {2, "mnucontrolecd", "Controle de CD's, DVD's e VHS", [](QWidget *, const char *) { zel::open::mediaList(); }},
    {2, "mnusjhd1", nullptr},
    {2, "mnucadcd", "Cadastrar CD/DVD/VHS"},
    {2, "mnucadartcd", "Cadastrar Artista", [](QWidget *, const char *name) { zel::open::mediaLookup(name); }},
    {2, "mnucaddistcd", "Cadastrar Distribuidora/Gravadora",
     [](QWidget *, const char *name) { zel::open::mediaLookup(name); }},
    {2, "mnucadgencd", "Cadastrar Gênero/estilo", [](QWidget *, const char *name) { zel::open::mediaLookup(name); }},
    {2, "mnucaddir", "Cadastrar Diretor", [](QWidget *, const char *name) { zel::open::mediaLookup(name); }},
    {1, "mnucontrolelivro1", "Controle de livros"},
    {2, "mnucontrolelivro", "Controle de Livros", [](QWidget *, const char *) { zel::open::bookList(); }},
    {2, "mnus54fg", nullptr},
    {2, "mnucadlivro", "Cadastrar Livros", [](QWidget *, const char *) { zel::open::bookEditorAdd(); }},
    {2, "mnucadartlivro", "Cadastrar Autor", [](QWidget *, const char *name) { zel::open::bookLookup(name); }},
    {2, "mnucadeditoralivro", "Cadastrar Editora", [](QWidget *, const char *name) { zel::open::bookLookup(name); }},
    {2, "mnucadgenerolivro", "Cadastrar Gênero", [](QWidget *, const char *name) { zel::open::bookLookup(name); }},
    {1, "mnucontrolemidia", "Controle de arquivos em CD e DVD ",
     [](QWidget *, const char *) { zel::open::discCatalogue(); }},
    {1, "mnus1", nullptr},
    {1, "mnusair", "Finalizar software"},
    {0, "mnuret", "Relatórios"},
    {1, "mnuretcd", "CD/DVD/VHS"},
    {2, "mnuretperscd", "Personalizado", [](QWidget *, const char *) { zel::open::personalisedReport(false); }},
    {2, "mnurettodoscd", "Geral", [](QWidget *, const char *) { zel::open::generalReport(false); }},
    {1, "mnuretlivros1", "Livros"},
    {2, "mnuretlivros", "Personalizado", [](QWidget *, const char *) { zel::open::personalisedReport(true); }},
    {2, "mnurettodosliv", "Geral", [](QWidget *, const char *) { zel::open::generalReport(true); }},
    {0, "mnuest", "Estatísticas"},
    {1, "mnuestcd", "CD/DVD/VHS"},
    {2, "mnuestcdartista", "Por artista", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {2, "mnuestcddist", "Distribuidora/Gravadora",
     [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {2, "mnuestcdgenero", "Gênero/Estilo", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {2, "mnuestdir", "Diretor", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {1, "mnuestlivros", "Livros"},
    {2, "mnuestlivroartista", "Por artista", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {2, "mnuestlivroeditora", "Por editora", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {2, "mnuestlivrogenero", "Por gênero", [](QWidget *, const char *name) { zel::open::categoryStatistics(name); }},
    {1, "mnuestarquivos", "Arquivos em CD e DVD", [](QWidget *, const char *) { zel::open::fileStatistics(); }},
    {0, "mnubackup", "Backup"},
    {1, "mnufazerback", "Realizar backup", [](QWidget *w, const char *) { zel::open::backup(w); }},
    {1, "mnurestback", "Restaurar backup", [](QWidget *w, const char *) { zel::open::restore(w); }},
    {0, "mnuferramentas", "Ferramentas"},
    {1, "mnurede", "Trabalhar em rede", [](QWidget *, const char *) { zel::open::networkSetting(); }},
    {1, "mnusenha", "Senha do banco de dados", [](QWidget *w, const char *) { zel::open::cataloguePassword(w); }},
    {1, "srede", nullptr},
    {1, "mnucal", "Calendário", [](QWidget *, const char *) { zel::openWindow<frmcalendario>(); }},
    {1, "mnucalc", "Calculadora", [](QWidget *, const char *) { zel::shell().start(zel::calculatorProgram()); }},
    {1, "mnubloconota", "Bloco de notas",
     [](QWidget *, const char *) { zel::shell().start(zel::textEditorProgram()); }},
    {1, "mnucalcjuros", "Calculo de juros e descontos",
     [](QWidget *, const char *) { zel::open::interestCalculator(); }},
    {1, "mnuduplicados", "Arquivos duplicados", [](QWidget *, const char *) { zel::open::duplicateFiles(); }},
    {0, "mnusobre", "Sobre"},
    {1, "mnusoftware", "O software", [](QWidget *, const char *) { site("/produtos/zelmora"); }},
    {1, "mnusuporte", "Suporte Técnico", [](QWidget *, const char *) { site("/suporte.aspx"); }},
    {1, "h54", nullptr},
    {1, "mnunewsletter", "Boletim de novidades", [](QWidget *, const char *) { site("/newsletter.aspx"); }},
    {1, "mnusite", "Visite nosso site", [](QWidget *, const char *) { site(""); }},
};

struct ToolEntry {
    const char *key;
    const char *caption;
    const char *tooltip;  // nullptr: no tooltip
};

// Each key names the icon file (:/icons/toolbar/<key>.svg), the action's object name and data, and
// the lookup in tbbarra_ButtonClick.
constexpr ToolEntry kTools[] = {
    {"cd", "Controle de CD/DVD/VHS", "Controle de CD/DVD/VHS"},
    {"livro", "Controle de Livros", nullptr},
    {"arquivo", "Controle de mídia", nullptr},
    {"retcd", "Relatório - CD/DVD/VHS", nullptr},
    {"retlivros", "Relatório - Livros", nullptr},
    {"comprar", "FAÇA UMA DOAÇÃO", "COLABORE CONOSCO E AJUDE A MANTER O SOFTWARE ATUALIZADO"},
};

// The colour of the background's rings and text.
constexpr QColor kInk(0x2f, 0x5d, 0x8a);

// The background picture: a pale blue gradient and three rings, drawn as a 1280 x 1024 picture stretched
// over a window of size (in device-independent pixels); the program's name is drawn over it, in place,
// when the window is painted. Drawn, not rendered from a picture file: that cost the first paint thirty
// milliseconds.
QImage drawBackground(QSize size, qreal pixelRatio)
{
    // The picture is sized in device pixels: a 1920 x 1040 area at ratio 1.5 gives 2880 x 1560. An
    // empty size or a failed allocation gives a null image, which is returned unpainted.
    QImage picture(size * pixelRatio, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(pixelRatio);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 1280 x 1024 drawing onto size. When the aspect differs, the rings become ellipses,
    // as the two axes scale separately.
    p.scale(size.width() / 1280.0, size.height() / 1024.0);
    QLinearGradient gradient(0, 0, 1280, 1024);
    gradient.setColorAt(0, QColor(0xe9, 0xf0, 0xf7));
    gradient.setColorAt(1, QColor(0xb8, 0xcb, 0xe0));
    p.fillRect(QRectF(0, 0, 1280, 1024), gradient);
    p.setOpacity(0.35);
    p.setBrush(Qt::NoBrush);
    // Three rings share the centre (980, 700). The pen widths scale with the picture too.
    for (const auto &[radius, width] : {std::pair{260.0, 6.0}, {170.0, 3.0}, {50.0, 6.0}}) {
        p.setPen(QPen(kInk, width));
        p.drawEllipse(QPointF(980, 700), radius, radius);
    }
    return picture;
}

// Whether a picture drawn for one window size serves a window of another: it must cover it, and be
// hardly larger (the window shows its top left part).
bool backgroundFits(const QImage &picture, QSize window)
{
    // Example: a picture drawn for 1920 x 1040 serves a 1900 x 1030 window (spare 20 x 10), but
    // not an 1800 x 1000 one (spare 120 x 40) or any larger one.
    const QSize size = picture.deviceIndependentSize().toSize();
    const QSize spare = size - window;
    return !picture.isNull() && spare.width() >= 0 && spare.height() >= 0 && spare.width() <= 64 &&
           spare.height() <= 64;
}

// Swallows the tooltip of toolbar buttons that have none of their own.
class NoToolTip final : public QObject {
public:
    using QObject::QObject;
    // Consumes only ToolTip events and lets every other event through. A QAction with no tooltip
    // of its own shows its text as the tooltip, and this filter stops that.
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::ToolTip; }
};

}  // namespace

frmprincipal::frmprincipal(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmprincipal"));
    // The window opens maximised: its background is drawn for the screen's free area on another thread
    // while the menus, toolbar and fonts are made ready here. On a thread of the global pool: a large fill
    // is split over that pool's threads unless it is drawn on one of them, and more threads than the
    // machine has cores would slow the window being built.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // QThreadPool::start takes a copyable function, but a packaged_task can only be moved. The
        // shared pointer makes the lambda copyable and keeps the task alive until the pool runs
        // it.
        auto draw = std::make_shared<std::packaged_task<QImage()>>(
            [size = screen->availableGeometry().size(), ratio = screen->devicePixelRatio()] {
                return drawBackground(size, ratio);
            });
        // The future is taken before the task is queued, so it exists even when the pool runs the
        // task at once.
        m_backgroundAhead = draw->get_future();
        QThreadPool::globalInstance()->start([draw] { (*draw)(); });
    }
    setWindowTitle(zel::mainWindowCaption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/zelmora.svg")));
    buildMenus();
    buildToolbar();

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("barrabaixo"));
    setStatusBar(bar);
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("barrabaixo_texto"));
    bar->addWidget(m_status, 1);
    m_status->setText(QStringLiteral("Seja bem vindo ao software"));

    setCentralWidget(new QWidget(this));
    centralWidget()->setObjectName(QStringLiteral("fundo"));
    // The size the window takes when it is not maximised.
    resize(1024, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void frmprincipal::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menubar"));
    QFont verdana(QStringLiteral("Verdana"));
    bar->setFont(verdana);
    // parents[d] is the latest submenu made at depth d. Entries at depth d + 1 are added to it.
    QMenu *parents[3] = {nullptr, nullptr, nullptr};
    const int count = int(std::size(kMenus));
    for (int i = 0; i < count; ++i) {
        const MenuEntry &e = kMenus[i];
        const QString name = QString::fromLatin1(e.name);
        // owner is null only at depth 0. A separator or plain item at depth 0 would dereference
        // null, and the table has none.
        QMenu *owner = e.depth > 0 ? parents[e.depth - 1] : nullptr;
        // Example: "mnucadcd" is followed by another depth-2 entry, so it becomes a plain item. It
        // has no action, so clicking it does nothing.
        const bool hasChildren = i + 1 < count && kMenus[i + 1].depth > e.depth;
        if (!e.caption) {
            QAction *sep = owner->addSeparator();
            sep->setObjectName(name);
            continue;
        }
        const QString caption = QString::fromUtf8(e.caption);
        if (hasChildren) {
            QMenu *menu = owner ? owner->addMenu(caption) : bar->addMenu(caption);
            menu->setObjectName(name);
            // The submenu's own action carries the name too, so a search by object name finds the
            // item on its parent menu.
            menu->menuAction()->setObjectName(name);
            menu->setFont(verdana);
            parents[e.depth] = menu;
        } else {
            QAction *action = owner->addAction(caption);
            action->setObjectName(name);
            connect(action, &QAction::triggered, this, [this, name] { menuClick(name); });
        }
    }
}

void frmprincipal::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("tbbarra"));
    m_toolbar->setObjectName(QStringLiteral("tbbarra"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setMovable(false);
    // One filter, owned by the window, serves every button that has no tooltip.
    auto *noTip = new NoToolTip(this);
    for (const ToolEntry &t : kTools) {
        const QString key = QString::fromLatin1(t.key);
        QAction *a = m_toolbar->addAction(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(key)),
                                          QString::fromUtf8(t.caption));
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(t.tooltip ? QString::fromUtf8(t.tooltip) : QString());
        // widgetForAction gives the button the toolbar has just made for this action. The filter
        // goes on that button, not on the action.
        if (!t.tooltip) {
            if (QWidget *button = m_toolbar->widgetForAction(a))
                button->installEventFilter(noTip);
        }
        connect(a, &QAction::triggered, this, [this, key] { tbbarra_ButtonClick(key); });
    }
}

void frmprincipal::tbbarra_ButtonClick(const QString &key)
{
    // Built once and shared by every click. A key missing from the map is ignored; "comprar" opens
    // the site through the "mnusite" entry.
    static const QHash<QString, QString> menuOfKey = {
        {QStringLiteral("comprar"), QStringLiteral("mnusite")},
        {QStringLiteral("cd"), QStringLiteral("mnucontrolecd")},
        {QStringLiteral("livro"), QStringLiteral("mnucontrolelivro")},
        {QStringLiteral("arquivo"), QStringLiteral("mnucontrolemidia")},
        {QStringLiteral("retcd"), QStringLiteral("mnuretperscd")},
        {QStringLiteral("retlivros"), QStringLiteral("mnuretlivros")},
    };
    const auto it = menuOfKey.find(key);
    if (it != menuOfKey.end())
        menuClick(it.value());
}

void frmprincipal::menuClick(const QString &name)
{
    // The table holds Latin-1 names, so the name is compared as bytes.
    const QByteArray n = name.toLatin1();
    for (const MenuEntry &e : kMenus) {
        // Entries without an action are skipped. So a name that belongs only to a submenu,
        // separator or action-less item, or no entry at all, runs nothing.
        if (e.run && n == e.name) {
            e.run(this, e.name);
            return;
        }
    }
}

const QImage &frmprincipal::background()
{
    // valid() holds only until the first get(). That get waits for the pool thread if it is still
    // drawing, so the first paint may block. Later paints use the stored picture.
    if (m_backgroundAhead.valid())
        m_background = m_backgroundAhead.get();
    // The picture is redrawn here, on the GUI thread, when it fails backgroundFits or its ratio
    // differs from the window's. Examples: a window restored to 1024 x 700, or one moved to a
    // screen with another ratio.
    if (!backgroundFits(m_background, size()) || m_background.devicePixelRatio() != devicePixelRatio())
        m_background = drawBackground(size(), devicePixelRatio());
    return m_background;
}

void frmprincipal::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!centralWidget())
        return;
    // The central area in window coordinates, below the menu bar and toolbar. Nothing is drawn
    // when it is empty, for example while the window is minimised.
    const QRect area = centralWidget()->geometry();
    if (area.isEmpty())
        return;
    QPainter p(this);
    p.setClipRect(area);
    const QImage &picture = background();
    const qreal ratio = picture.devicePixelRatio();
    // The picture counts as covering the whole window. The area's own part is read at the same
    // place in device pixels: an area starting at y = 70 with ratio 2 is read from y = 140.
    p.drawImage(QRectF(area), picture,
                QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    // The program's name, in the picture's 1280 x 1024 coordinates stretched over the area.
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(area.topLeft());
    // The text scales with the area: over a 640 x 512 area the 72-pixel name is drawn 36 pixels
    // high.
    p.scale(area.width() / 1280.0, area.height() / 1024.0);
    p.setOpacity(0.5);
    p.setPen(kInk);
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(72);
    p.setFont(font);
    p.drawText(QPointF(80, 930), QStringLiteral("Zelmora"));
    font.setPixelSize(26);
    p.setFont(font);
    p.drawText(QPointF(84, 975), QStringLiteral("CD, DVD, VHS, livros e arquivos"));
}
