#pragma once
// The disc window's side menu (picmenu): its heading and one button per page, the chosen page's button
// plainly marked (solid colour, framed and bold; the others solid and plain).

#include <QFrame>

#include <array>
#include <utility>

class QLabel;
class QPushButton;

namespace zel::discs {

class DiscMenu final : public QFrame {
    Q_OBJECT
public:
    enum class Page { Principal, Localizar, Incluir, Lista };

    explicit DiscMenu(QWidget *parent);
    // Marks the button of the page shown.
    void choose(Page page);

Q_SIGNALS:
    // A page's button was pressed.
    void pageWanted(zel::discs::DiscMenu::Page page);

private:
    std::array<std::pair<QPushButton *, Page>, 4> buttons() const;

    QLabel *Label1;
    QPushButton *cmdprincipalm;
    QPushButton *cmdlocalizarm;
    QPushButton *cmdincluirm;
    QPushButton *cmdlistam;
};

}  // namespace zel::discs
