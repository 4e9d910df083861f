/*
 * Builds the disc window's side menu: a bold heading over four icon buttons, one per page, with a
 * stretch below so they stay at the top. buttons() pairs each button with the Page it opens. The
 * constructor connects each click to pageWanted with that Page, and choose() walks the same pairs
 * to colour the buttons. Until choose is first called, the buttons keep the default look.
 */
#include "discs/ui/discmenu.h"

#include "common/windows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using zel::named;

namespace zel::discs {
namespace {

// choose gives kSelected to the shown page's button and kUnselected to each of the others.
const QColor kSelected(255, 224, 192);
const QColor kUnselected(255, 255, 192);

// The side buttons are drawn by the style sheet alone (a border of their own keeps the style's gradient,
// which washes the colour out, away): a solid colour, and the chosen page's button framed and bold.
void setButtonColour(QPushButton *button, const QColor &colour, bool chosen)
{
    // The palette's Button role gets the same colour that the style sheet paints as the
    // background.
    QPalette p = button->palette();
    p.setColor(QPalette::Button, colour);
    button->setPalette(p);
    // Hover is slightly lighter (factor 103) and pressed is darker (factor 110). A focused
    // button's border turns dotted but keeps its width and colour.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; text-align: left; padding: 4px; border-radius: 3px;"
                       " border: %2; font-weight: %3; }"
                       " QPushButton:hover { background-color: %4; }"
                       " QPushButton:pressed { background-color: %5; }"
                       " QPushButton:focus { border-style: dotted; }")
            .arg(colour.name(), chosen ? QStringLiteral("2px solid #a0522d") : QStringLiteral("1px solid #b0b090"),
                 chosen ? QStringLiteral("bold") : QStringLiteral("normal"), colour.lighter(103).name(),
                 colour.darker(110).name()));
}

}  // namespace

// The frame has a fixed width of 190. autoFillBackground makes it paint its palette's Window
// brush, here the menu-fundo picture.
DiscMenu::DiscMenu(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picmenu"));
    setFixedWidth(190);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/icons/discs/menu-fundo.svg"))));
    setPalette(p);
    Label1 = named(new QLabel(QStringLiteral("..:: Menu ::.."), this), "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    // Each button takes its icon from :/icons/discs/<picture>.svg and its object name through
    // named, with a 24-pixel icon and a height of at least 36.
    auto button = [this](const QString &caption, const char *name, const char *picture) {
        auto *b = named(
            new QPushButton(QIcon(QStringLiteral(":/icons/discs/%1.svg").arg(QLatin1String(picture))), caption, this),
            name);
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(36);
        return b;
    };
    cmdprincipalm = button(QStringLiteral("Menu Principal"), "cmdprincipalm", "menu-principal");
    cmdlocalizarm = button(QStringLiteral("Localizar Arquivo"), "cmdlocalizarm", "menu-localizar");
    cmdincluirm = button(QStringLiteral("Incluír CD/DVD"), "cmdincluirm", "menu-incluir");
    cmdlistam = button(QStringLiteral("Lista de CD/DVD"), "cmdlistam", "menu-lista");
    auto *box = new QVBoxLayout(this);
    box->addWidget(Label1);
    for (QPushButton *b : {cmdprincipalm, cmdlocalizarm, cmdincluirm, cmdlistam})
        box->addWidget(b);
    box->addStretch(1);
    // page is copied into the lambda, so each connection emits the Page of its own button.
    for (const auto &[b, page] : buttons())
        connect(b, &QPushButton::clicked, this, [this, page = page] { Q_EMIT pageWanted(page); });
}

// The pairs follow the layout order. Both the constructor and choose use them, so a new page needs
// a pair here and a larger array.
std::array<std::pair<QPushButton *, DiscMenu::Page>, 4> DiscMenu::buttons() const
{
    return {{{cmdprincipalm, Page::Principal},
             {cmdlocalizarm, Page::Localizar},
             {cmdincluirm, Page::Incluir},
             {cmdlistam, Page::Lista}}};
}

// Only the button whose Page equals page is coloured kSelected and framed bold.
void DiscMenu::choose(Page page)
{
    for (const auto &[button, shows] : buttons())
        setButtonColour(button, shows == page ? kSelected : kUnselected, shows == page);
}

}  // namespace zel::discs
