/*
 * Builds and runs the book editor window. The constructor lays out the fields, binds each to a
 * livros column in m_fields and fills the author, publisher and genre drop-downs from their lookup
 * tables. openForAdd and openForEdit fetch the editor through openWindow and mark its mode by the
 * save button's caption, which salvar reads back through addMode to choose between insert and
 * update. salvar checks the title, writes through writeWaiting and reloads an open book list
 * before closing.
 */
#include "books/frmcadlivro.h"

#include "common/catalogueui.h"
#include "common/dialogs.h"
#include "common/lockwait.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "books/frmlivros.h"
#include "books/livros.h"
#include "data/catalog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::catalogue;

namespace {

// Doubles as the mode marker: salvar treats the editor as adding only while cmdinserir shows this
// caption.
const QString kAdd = QStringLiteral("Adicionar livro");
const QString kEdit = QStringLiteral("Editar livro");

}  // namespace

frmcadlivro::frmcadlivro(QWidget *parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmcadlivro"));
    setWindowTitle(QStringLiteral("Cadastro de livros"));
    loadBackground(this);

    txtcodigo = makeCodeBox(this, true);
    // Shown, not entered: out of the tab order.
    txtcodigo->setFocusPolicy(Qt::ClickFocus);
    txtisbn = makeTextBox(this, "txtisbn");
    cbodata = makeDateBox(this);
    txtitulo = makeTextBox(this, "txtitulo");
    cboautor = makeComboBox(this, "cboautor");
    cboeditora = makeComboBox(this, "cboeditora");
    cbogenero = makeComboBox(this, "cbogenero");
    // The language choices are the fixed list from books::languages, not a table of the catalogue.
    cboidioma = makeComboBox(this, "cboidioma", books::languages());
    txtpaginas = makeTextBox(this, "txtpaginas");
    txtano = makeTextBox(this, "txtano");
    txtinformacoes = makeTextBox(this, "txtinformacoes");
    const EditorButtons buttons = makeEditorButtons(this, kAdd, [this] { salvar(); });
    cmdinserir = buttons.cmdinserir;
    cmdcancelar = buttons.cmdcancelar;

    // Pairs each livros column with its control; showRecord fills the controls from a row and
    // storedValues builds the written values from the same list, so a control left out here is
    // neither shown nor saved.
    m_fields = {
        dateField("data", cbodata),     textField("isbn", txtisbn),
        titleField("titulo", txtitulo), textField("genero", cbogenero),
        textField("autor", cboautor),   textField("editora", cboeditora),
        textField("idioma", cboidioma), textField("paginas", txtpaginas),
        textField("ano", txtano),       textField("comentarios", txtinformacoes),
    };

    auto *grid = new QGridLayout(this);
    grid->addLayout(labelled(this, QStringLiteral("Código"), txtcodigo), 0, 0);
    grid->addLayout(labelled(this, QStringLiteral("ISBN do livro:"), txtisbn), 0, 1);
    grid->addLayout(labelled(this, QStringLiteral("Data de cadastro"), cbodata), 0, 2);
    grid->addLayout(labelled(this, QStringLiteral("Título do livro:"), txtitulo), 1, 0, 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Autor:"), cboautor), 2, 0, 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Editora:"), cboeditora), 3, 0, 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Gênero:"), cbogenero), 4, 0, 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Idioma:"), cboidioma), 5, 0);
    grid->addLayout(labelled(this, QStringLiteral("Número de páginas:"), txtpaginas), 5, 1);
    grid->addLayout(labelled(this, QStringLiteral("Ano de publicação:"), txtano), 5, 2);
    grid->addLayout(labelled(this, QStringLiteral("Comentários:"), txtinformacoes), 6, 0, 1, 3);
    finishEditorGrid(grid, 7, 3, 170, buttons);

    // txtcodigo is left out of the chain, in line with its click-only focus.
    setTabChain({txtisbn, cbodata, txtitulo, cboautor, cboeditora, cbogenero, cboidioma, txtpaginas, txtano,
                 txtinformacoes, cmdcancelar, cmdinserir});
    // Enter moves on as Tab does; the key still reaches the control.
    for (QWidget *w : std::initializer_list<QWidget *>{txtisbn, txtitulo, cboautor, cboeditora, cbogenero, cboidioma,
                                                       txtpaginas, txtano, txtinformacoes, cbodata}) {
        installEnterAsTab(w);
        installFocusColour(w);
    }

    // The three drop-downs offer the book lookup lists, read once now.
    Connection *db = catalogueConnection();
    // Each table and column pair is the one the matching lookup panel of frmcadlivroR keeps, for
    // example livautor and autor for authors.
    fillLookup(cboautor, db, "livautor", "autor");
    fillLookup(cboeditora, db, "liveditora", "editora");
    fillLookup(cbogenero, db, "livgenero", "genero");
}

frmcadlivro *frmcadlivro::openForAdd()
{
    frmcadlivro *w = openWindow<frmcadlivro>();
    w->setWindowTitle(QStringLiteral("Cadastrar livro"));
    w->cmdinserir->setText(kAdd);
    // Only the date is reset here; the title and caption switch to adding mode.
    w->cbodata->setDate(QDate::currentDate());
    return w;
}

frmcadlivro *frmcadlivro::openForEdit(const QString &code)
{
    frmcadlivro *w = openWindow<frmcadlivro>();
    w->setWindowTitle(kEdit);
    w->cmdinserir->setText(kEdit);
    // A missing row is turned into a DbError, so a failed open, a failed read and a vanished book
    // all reach the one error box; the editor stays open with its edit caption either way.
    try {
        const auto row = books::livros().find(requireOpen(catalogueConnection()), code);
        if (!row)
            throw DbError(QStringLiteral("o livro de código \"%1\" não existe mais no banco de dados.").arg(code));
        w->showBook(*row);
    } catch (const DbError &e) {
        showError(w, e.description());
    }
    return w;
}

void frmcadlivro::showBook(const Record &row)
{
    // The code is shown, never written: the store gives it.
    showText(txtcodigo, row.text("código"));
    // The remaining controls are filled column by column from m_fields.
    showRecord(m_fields, row);
}

void frmcadlivro::salvar()
{
    // The title is the only required field; text of spaces alone counts as empty.
    if (txtitulo->text().trimmed().isEmpty()) {
        warn(this, QStringLiteral("Adicionar"), QStringLiteral("O título do livro deve ser informado!"));
        txtitulo->setFocus();
        return;
    }
    try {
        Connection &db = requireOpen(catalogueConnection());
        // The mode is read from the caption before the write, and the success text below follows
        // it.
        const bool adding = addMode(cmdinserir, kAdd);
        const Values values = storedValues(m_fields);
        // In edit mode this is the stored book's code put there by showBook; it selects the row
        // that update changes.
        const QString code = txtcodigo->text();
        // When writeWaiting returns false the method stops at once, with no success box, and the
        // editor keeps what was typed.
        if (!writeWaiting(this, db, [&] {
                if (adding)
                    books::livros().insert(db, values);
                else
                    books::livros().update(db, code, values);
            }))
            return;
        info(this, QStringLiteral("Info"),
             adding ? QStringLiteral("Livro cadastrado com sucesso!") : QStringLiteral("Livro editado com sucesso!"));
        // A list that cannot be reloaded keeps the editor open, with one box saying why.
        if (frmlivros *list = existingWindow<frmlivros>()) {
            // recarregar throws DbError on a failed read, which the catch below shows, and returns
            // false when the catalogue could not be opened; in both cases the editor stays open.
            if (!list->recarregar())
                return;  // the opening error has been shown
        }
        // Reached only after a successful write and, where a list is open, a successful reload.
        close();
    } catch (const DbError &e) {
        showError(this, e.description());
    }
}
