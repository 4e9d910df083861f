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
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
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

// What a list window does on its buttons, pop-up items and double-click; print and saveHtml, when given,
// on "Imprimir lista" and "Salvar em HTML" and their pop-up twins.
struct ListActions {
    std::function<void()> add, edit, remove;
    std::function<void()> print = {}, saveHtml = {};
};

// The row of six buttons of a list window ("Cadastrar novo" ... "Sair") and the
// pop-up menu mnupop over its list, with the ordering submenu, all connected.
// "Imprimir lista" and "Salvar em HTML" are connected only to the actions given for them.
struct ListControls {
    QPushButton *mnucadastrar, *mnueditar, *mnuremover, *mnuimprimir, *mnusalvarhtml, *mnusair;
    QMenu *mnupop, *organize;
    // Made by addListFooter only.
    QLabel *lbltotal = nullptr;
    QProgressBar *barraprogresso = nullptr;
};
ListControls addListControls(QWidget *window, QBoxLayout *layout, QTreeView *list, const PopupNames &names,
                             OrderChooser &order, const ListActions &actions);
// The list lstlista of a list window over model, taking the free height of the layout.
QTreeView *addList(QWidget *window, QBoxLayout *layout, ListModel *model);
// What a list window has under its list: the total label lbltotal, the progress bar barraprogresso of
// "Salvar em HTML" (hidden), then the list controls as addListControls makes them.
ListControls addListFooter(QWidget *window, QBoxLayout *layout, QTreeView *list, const PopupNames &names,
                           OrderChooser &order, const ListActions &actions);
// "Editar selecionado" of a list window: opens the editor with the code (first column) of the selected row;
// nothing when no row is selected.
void editSelected(const QTreeView *list, const ListModel &model, const std::function<void(const QString &)> &open);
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

// The save button cmdinserir (with its add caption) and cmdcancelar of an editor; both take Enter, "Cancelar"
// closes the editor and the save button calls save.
struct EditorButtons {
    QPushButton *cmdinserir, *cmdcancelar;
};
EditorButtons makeEditorButtons(QWidget *editor, const QString &addCaption, const std::function<void()> &save);
// The last row of an editor's grid: the two buttons on the right; the grid keeps its size, each of its
// columns at least columnWidth wide.
void finishEditorGrid(QGridLayout *grid, int row, int columns, int columnWidth, const EditorButtons &buttons);

// The fields of an editor, named once: which column each control shows and edits. Showing a stored row
// and saving both read this one table.
struct Field {
    const char *column;
    std::function<void(const Record &row)> show;  // shows the row's value in the control
    std::function<std::variant<QString, QDate>()> value;  // the value the control stores
};
using Fields = std::vector<Field>;
// An optional text (a text box or drop-down): shown as stored, stored trimmed plus one blank.
Field textField(const char *column, QWidget *control);
// The title: shown as stored, stored trimmed.
Field titleField(const char *column, QLineEdit *control);
// The date picker: a stored date that is not valid leaves it as it is.
Field dateField(const char *column, QDateEdit *control);
// Option buttons standing for the values of one column, in the order of the values 0, 1, ...: the stored text
// chooses the button of fromStored(text); the value stored is code(n) of the chosen button n, fallback's when
// none is chosen.
Field optionField(const char *column, std::vector<QRadioButton *> buttons, int fallback,
                  std::function<int(const QString &)> fromStored, std::function<QString(int)> code);
template <typename E>
Field optionField(const char *column, std::vector<QRadioButton *> buttons, E fallback, E (*fromStored)(const QString &),
                  QString (*code)(E))
{
    return optionField(
        column, std::move(buttons), int(fallback), [fromStored](const QString &s) { return int(fromStored(s)); },
        [code](int n) { return code(E(n)); });
}
// Shows a stored row in every field of the table.
void showRecord(const Fields &fields, const Record &row);
// The values the fields store, in the table's order.
Values storedValues(const Fields &fields);

}  // namespace zel::catalogue

namespace zel::catalogue {
// Add mode when the save button carries the add caption; edit mode for any other caption.
bool addMode(const QPushButton *save, const QString &addCaption);
}  // namespace zel::catalogue
