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

// The menu tree: depth, name, caption (nullptr caption: separator).
struct MenuEntry {
    int depth;
    const char *name;
    const char *caption;
};

constexpr MenuEntry kMenus[] = {
    {0, "mnuprincipal", ":: Menu Principal"},
    {1, "mnucontrolecd1", "Controle de CD/DVD/VHS"},
    {2, "mnucontrolecd", "Controle de CD's, DVD's e VHS"},
    {2, "mnusjhd1", nullptr},
    {2, "mnucadcd", "Cadastrar CD/DVD/VHS"},
    {2, "mnucadartcd", "Cadastrar Artista"},
    {2, "mnucaddistcd", "Cadastrar Distribuidora/Gravadora"},
    {2, "mnucadgencd", "Cadastrar Gênero/estilo"},
    {2, "mnucaddir", "Cadastrar Diretor"},
    {1, "mnucontrolelivro1", "Controle de livros"},
    {2, "mnucontrolelivro", "Controle de Livros"},
    {2, "mnus54fg", nullptr},
    {2, "mnucadlivro", "Cadastrar Livros"},
    {2, "mnucadartlivro", "Cadastrar Autor"},
    {2, "mnucadeditoralivro", "Cadastrar Editora"},
    {2, "mnucadgenerolivro", "Cadastrar Gênero"},
    {1, "mnucontrolemidia", "Controle de arquivos em CD e DVD "},
    {1, "mnus1", nullptr},
    {1, "mnusair", "Finalizar software"},
    {0, "mnuret", "Relatórios"},
    {1, "mnuretcd", "CD/DVD/VHS"},
    {2, "mnuretperscd", "Personalizado"},
    {2, "mnurettodoscd", "Geral"},
    {1, "mnuretlivros1", "Livros"},
    {2, "mnuretlivros", "Personalizado"},
    {2, "mnurettodosliv", "Geral"},
    {0, "mnuest", "Estatísticas"},
    {1, "mnuestcd", "CD/DVD/VHS"},
    {2, "mnuestcdartista", "Por artista"},
    {2, "mnuestcddist", "Distribuidora/Gravadora"},
    {2, "mnuestcdgenero", "Gênero/Estilo"},
    {2, "mnuestdir", "Diretor"},
    {1, "mnuestlivros", "Livros"},
    {2, "mnuestlivroartista", "Por artista"},
    {2, "mnuestlivroeditora", "Por editora"},
    {2, "mnuestlivrogenero", "Por gênero"},
    {1, "mnuestarquivos", "Arquivos em CD e DVD"},
    {0, "mnubackup", "Backup"},
    {1, "mnufazerback", "Realizar backup"},
    {1, "mnurestback", "Restaurar backup"},
    {0, "mnuferramentas", "Ferramentas"},
    {1, "mnurede", "Trabalhar em rede"},
    {1, "srede", nullptr},
    {1, "mnucal", "Calendário"},
    {1, "mnucalc", "Calculadora"},
    {1, "mnubloconota", "Bloco de notas"},
    {1, "mnucalcjuros", "Calculo de juros e descontos"},
    {0, "mnusobre", "Sobre"},
    {1, "mnusoftware", "O software"},
    {1, "mnusuporte", "Suporte Técnico"},
    {1, "h54", nullptr},
    {1, "mnunewsletter", "Boletim de novidades"},
    {1, "mnusite", "Visite nosso site"},
};

struct ToolEntry {
    const char *key;
    const char *caption;
    const char *tooltip;  // nullptr: no tooltip
};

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
    QImage picture(size * pixelRatio, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(pixelRatio);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 1280.0, size.height() / 1024.0);
    QLinearGradient gradient(0, 0, 1280, 1024);
    gradient.setColorAt(0, QColor(0xe9, 0xf0, 0xf7));
    gradient.setColorAt(1, QColor(0xb8, 0xcb, 0xe0));
    p.fillRect(QRectF(0, 0, 1280, 1024), gradient);
    p.setOpacity(0.35);
    p.setBrush(Qt::NoBrush);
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
    const QSize size = picture.deviceIndependentSize().toSize();
    const QSize spare = size - window;
    return !picture.isNull() && spare.width() >= 0 && spare.height() >= 0 && spare.width() <= 64 &&
           spare.height() <= 64;
}

// Swallows the tooltip of toolbar buttons that have none of their own.
class NoToolTip final : public QObject {
public:
    using QObject::QObject;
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
        auto draw = std::make_shared<std::packaged_task<QImage()>>(
            [size = screen->availableGeometry().size(), ratio = screen->devicePixelRatio()] {
                return drawBackground(size, ratio);
            });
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
    resize(1024, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void frmprincipal::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menubar"));
    QFont verdana(QStringLiteral("Verdana"));
    bar->setFont(verdana);
    QMenu *parents[3] = {nullptr, nullptr, nullptr};
    const int count = int(std::size(kMenus));
    for (int i = 0; i < count; ++i) {
        const MenuEntry &e = kMenus[i];
        const QString name = QString::fromLatin1(e.name);
        QMenu *owner = e.depth > 0 ? parents[e.depth - 1] : nullptr;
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
    auto *noTip = new NoToolTip(this);
    for (const ToolEntry &t : kTools) {
        const QString key = QString::fromLatin1(t.key);
        QAction *a = m_toolbar->addAction(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(key)),
                                          QString::fromUtf8(t.caption));
        a->setObjectName(key);
        a->setData(key);
        a->setToolTip(t.tooltip ? QString::fromUtf8(t.tooltip) : QString());
        if (!t.tooltip) {
            if (QWidget *button = m_toolbar->widgetForAction(a))
                button->installEventFilter(noTip);
        }
        connect(a, &QAction::triggered, this, [this, key] { tbbarra_ButtonClick(key); });
    }
}

void frmprincipal::tbbarra_ButtonClick(const QString &key)
{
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
    using namespace zel;
    const QByteArray n = name.toLatin1();
    const char *m = n.constData();
    auto is = [&](const char *s) { return qstrcmp(m, s) == 0; };

    if (is("mnucontrolecd"))
        open::mediaList();
    else if (is("mnucadartcd") || is("mnucaddistcd") || is("mnucadgencd") || is("mnucaddir"))
        open::mediaLookup(m);
    else if (is("mnucontrolelivro"))
        open::bookList();
    else if (is("mnucadlivro"))
        open::bookEditorAdd();
    else if (is("mnucadartlivro") || is("mnucadeditoralivro") || is("mnucadgenerolivro"))
        open::bookLookup(m);
    else if (is("mnucontrolemidia"))
        open::discCatalogue();
    else if (is("mnuretperscd") || is("mnuretlivros"))
        open::personalisedReport(is("mnuretlivros"));
    else if (is("mnurettodoscd") || is("mnurettodosliv"))
        open::generalReport(is("mnurettodosliv"));
    else if (name.startsWith(QLatin1String("mnuest")) && !is("mnuestarquivos"))
        open::categoryStatistics(m);
    else if (is("mnuestarquivos"))
        open::fileStatistics();
    else if (is("mnufazerback"))
        open::backup(this);
    else if (is("mnurestback"))
        open::restore(this);
    else if (is("mnurede"))
        open::networkSetting();
    else if (is("mnucal"))
        openWindow<frmcalendario>();
    else if (is("mnucalc"))
        shell().start(calculatorProgram());
    else if (is("mnubloconota"))
        shell().start(textEditorProgram());
    else if (is("mnucalcjuros"))
        open::interestCalculator();
    else if (is("mnusoftware"))
        modcontrole::abrirlink(siteAddress(QStringLiteral("/produtos/zelmora")));
    else if (is("mnusuporte"))
        modcontrole::abrirlink(siteAddress(QStringLiteral("/suporte.aspx")));
    else if (is("mnunewsletter"))
        modcontrole::abrirlink(siteAddress(QStringLiteral("/newsletter.aspx")));
    else if (is("mnusite"))
        modcontrole::abrirlink(siteAddress());
    // mnucadcd and mnusair have no action: the program ends with its last window.
}

const QImage &frmprincipal::background()
{
    if (m_backgroundAhead.valid())
        m_background = m_backgroundAhead.get();
    if (!backgroundFits(m_background, size()) || m_background.devicePixelRatio() != devicePixelRatio())
        m_background = drawBackground(size(), devicePixelRatio());
    return m_background;
}

void frmprincipal::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!centralWidget())
        return;
    const QRect area = centralWidget()->geometry();
    if (area.isEmpty())
        return;
    QPainter p(this);
    p.setClipRect(area);
    const QImage &picture = background();
    const qreal ratio = picture.devicePixelRatio();
    p.drawImage(QRectF(area), picture,
                QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    // The program's name, in the picture's 1280 x 1024 coordinates stretched over the area.
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(area.topLeft());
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
