#pragma once
// Widget plumbing shared by the list windows and editors of the item and
// book catalogues: the ordering strip with its pop-up twins, buttons and
// menu items by name, and the editors' fields (code box, date picker,
// drop-downs filled from a lookup list, trimmed text + one blank).

#include "common/catalogue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

class QAction;
class QBoxLayout;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QRadioButton;
class QTreeView;
class QWidget;

namespace zel {
class Connection;
}

namespace zel::catalogue {

// The ordering options of a list window: one option button each (the first chosen) and, in a submenu,
// one menu item each that chooses its button. Choosing an option that reloads calls reload.
class OrderChooser {
public:
    OrderChooser(std::span<const OrderOption> options, std::function<void()> reload);

    void addButtons(QWidget *owner, QBoxLayout *layout);
    void addMenuItems(QMenu *submenu);

    // Chooses an option as a click on its button does.
    void choose(int index);
    const OrderOption &current() const;
    const std::vector<QRadioButton *> &buttons() const { return m_buttons; }

private:
    std::span<const OrderOption> m_options;
    std::function<void()> m_reload;
    std::vector<QRadioButton *> m_buttons;
};

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);

// The names and captions in which the two list windows' pop-up menus differ.
struct PopupNames {
    const char *add;
    const char *addCaption;
    const char *print;
    const char *html;
    const char *organize;
    const char *organizeCaption;
};

// What a list window does on its buttons, pop-up items and double-click.
struct ListActions {
    std::function<void()> add, edit, remove;
};

// The row of six buttons of a list window ("Cadastrar novo" ... "Sair") and the
// pop-up menu mnupop over its list, with the ordering submenu, all connected.
// "Imprimir lista" and "Salvar em HTML" are returned unconnected.
struct ListControls {
    QPushButton *mnucadastrar, *mnueditar, *mnuremover, *mnuimprimir, *mnusalvarhtml, *mnusair;
    QMenu *mnupop, *organize;
};
ListControls addListControls(QWidget *window, QBoxLayout *layout, QTreeView *list, const PopupNames &names,
                             OrderChooser &order, const ListActions &actions);
// "Remover selecionado" of a list window: asks "Tem certeza que deseja remover " + what + the row's title +
// " do banco de dados?" (title "Confirmar?"), removes the row by its code, says done (title "Info") and
// reloads. Any failure, an empty list included, shows the general error message.
void removeSelected(QWidget *window, const QTreeView *list, const ListModel &model, int titleColumn, const Table &table,
                    const QString &what, const QString &done, const std::function<void()> &reload);

QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption);
QAction *addSeparator(QMenu *menu, const char *name);

// Editors.
// A label over its control, as the editors lay out their fields.
QVBoxLayout *labelled(QWidget *owner, const QString &label, QWidget *control);
QLineEdit *makeTextBox(QWidget *parent, const char *name);
// The code box: read-only, grey (224, 224, 224), black text, "Automático".
QLineEdit *makeCodeBox(QWidget *parent, bool centred);
// The date picker: one calendar date shown in the short date format, today's at first.
QDateEdit *makeDateBox(QWidget *parent);
// An editable drop-down list; typed text is never added to its items.
QComboBox *makeComboBox(QWidget *parent, const char *name, const QStringList &items = {});
// Empties a drop-down list and offers the names of a lookup list read on db; a failed read is not reported
// and leaves the names read before it; with no connection (nullptr) the list stays empty.
void fillLookup(QComboBox *combo, Connection *db, const char *table, const char *column);

QString fieldText(const QWidget *field);
void setFieldText(QWidget *field, const QString &text);
// The value an optional text field stores: trimmed text + one blank.
QString storedText(const QWidget *field);
// Sets the tab order of the controls, in the order given.
void setTabChain(std::initializer_list<QWidget *> controls);

}  // namespace zel::catalogue

namespace zel::catalogue {
// Add mode when the save button carries the add caption; edit mode for any other caption.
bool addMode(const QPushButton *save, const QString &addCaption);
}  // namespace zel::catalogue
