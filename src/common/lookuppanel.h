#pragma once
// One panel of a lookup-list window: the name box with "Inserir", the list of
// stored names with its count, "Editar selecionado" and "Remover selecionado".
// All seven panels behave alike; a LookupTexts entry gives each its control
// names, table and texts.

#include "common/lookuptable.h"

#include <QWidget>

#include <span>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace zel {

class ListModel;

// Names and texts of one lookup list (UTF-8 literals).
struct LookupTexts {
    // Object names: the panel and its controls.
    const char *panel;
    const char *textBox;
    const char *listView;
    const char *countLabel;
    const char *insertButton;
    const char *editButton;
    const char *removeButton;
    const char *fieldLabelName;
    const char *listLabelName;
    // Store.
    const char *table;
    const char *column;
    // Captions.
    const char *fieldLabel;  // over the name box
    const char *listLabel;  // over the list
    const char *header;  // the list's one column
    // Messages and their titles.
    const char *emptyWarning;
    const char *warningTitle;
    const char *insertSuccess;
    const char *insertTitle;
    const char *editPrompt;
    const char *editSuccess;
    const char *editTitle;
    const char *removeQuestion;  // followed by the name and " do banco de dados?"
    const char *removeSuccess;
    bool doubleClickEdits;
};

class LookupPanel final : public QWidget {
    Q_OBJECT
public:
    LookupPanel(const LookupTexts &texts, QWidget *parent);

    // Refills the list and the count label from the table. A failure is
    // reported with the general error message; the list then keeps what it showed.
    void carregar();

    // The panel's buttons (and the double-click, where the list has it).
    void inserir();
    void editar();
    void remover();

    const LookupTexts &texts() const { return m_texts; }

    QLineEdit *txtnome = nullptr;
    QPushButton *cmdinserir = nullptr;
    QTreeView *lstnomes = nullptr;
    QLabel *lblcadastros = nullptr;
    QPushButton *cmdeditar = nullptr;
    QPushButton *cmdremover = nullptr;

private:
    // Reads the table into the list; throws DbError and then leaves the list as it was.
    void reload();
    QString text(const char *utf8) const { return QString::fromUtf8(utf8); }

    const LookupTexts &m_texts;
    LookupTable m_table;
    ListModel *m_model = nullptr;
};

// A lookup-list window: one panel per entry of lists, all in the same place, hidden; the opener shows one.
class LookupWindow : public QWidget {
    Q_OBJECT
public:
    LookupWindow(std::span<const LookupTexts> lists, const char *name, const QString &title, QWidget *parent);

    // Shows the given panel and hides the others.
    void mostrarPainel(LookupPanel *panel);

protected:
    LookupPanel *panel(size_t index) const { return m_panels.at(index); }

private:
    std::vector<LookupPanel *> m_panels;
};

}  // namespace zel
