/*
 * Edits one media item of table cadcd, either adding it or changing it. openForAdd and openForEdit
 * set the window's title and the save button's caption, and salvar reads the mode back from that
 * caption. m_fields binds each stored column to its widget, so one list both fills the editor from
 * a record and collects the values to write. After a write, the media list window reloads if it is
 * open.
 */
#include "media/frmcadcd.h"

#include "common/catalogueui.h"
#include "common/dialogs.h"
#include "common/lockwait.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "media/cadcd.h"
#include "media/frmcd.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace zel;
using namespace zel::catalogue;

namespace {

// Each text is both the window title and the save button's caption; addMode compares the caption
// with kAdd.
const QString kAdd = QStringLiteral("Adicionar CD/DVD/VHS");
const QString kEdit = QStringLiteral("Editar CD/DVD/VHS");

// Radio buttons that share a parent are exclusive in Qt, so each group box holds one independent
// choice.
QRadioButton *option(QWidget *owner, const char *name, const QString &caption, QBoxLayout *layout)
{
    auto *b = named(new QRadioButton(caption, owner), name);
    layout->addWidget(b);
    return b;
}

}  // namespace

frmcadcd::frmcadcd(QWidget *parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmcadcd"));
    setWindowTitle(QStringLiteral("Cadastro de CD/DVD/VHS"));
    loadBackground(this);

    txtcodigo = makeCodeBox(this, false);
    cbodata = makeDateBox(this);

    auto *tipo = named(new QGroupBox(QStringLiteral("Tipo"), this), "fratipo");
    auto *tipoLayout = new QHBoxLayout(tipo);
    optdvd = option(tipo, "optdvd", QStringLiteral("DVD"), tipoLayout);
    optcd = option(tipo, "optcd", QStringLiteral("CD"), tipoLayout);
    optvhs = option(tipo, "optvhs", QStringLiteral("VHS"), tipoLayout);
    // A new window starts at DVD and Show.
    optdvd->setChecked(true);

    auto *conteudo = named(new QGroupBox(QStringLiteral("Conteúdo"), this), "fraconteudo");
    auto *conteudoLayout = new QHBoxLayout(conteudo);
    optshow = option(conteudo, "optshow", QStringLiteral("Show"), conteudoLayout);
    optfilme = option(conteudo, "optfilme", QStringLiteral("Filme"), conteudoLayout);
    optmusica = option(conteudo, "optmusica", QStringLiteral("Música"), conteudoLayout);
    optmisto = option(conteudo, "optmisto", QStringLiteral("Misto"), conteudoLayout);
    optshow->setChecked(true);

    txtnumerocd = makeTextBox(this, "txtnumerocd");
    txtitulo = makeTextBox(this, "txtitulo");
    cboartista = makeComboBox(this, "cboartista");
    cbodist = makeComboBox(this, "cbodist");
    cbodiretor = makeComboBox(this, "cbodiretor");
    cbogenero = makeComboBox(this, "cbogenero");
    cboidioma = makeComboBox(this, "cboidioma",
                             {QStringLiteral("Português"), QStringLiteral("Inglês"), QStringLiteral("Frances")});
    txtclassificacao = makeTextBox(this, "txtclassificacao");
    txtduracao = makeTextBox(this, "txtduracao");
    txtano = makeTextBox(this, "txtano");
    txtinformacoes = makeTextBox(this, "txtinformacoes");
    const EditorButtons buttons = makeEditorButtons(this, kAdd, [this] { salvar(); });
    cmdinserir = buttons.cmdinserir;
    cmdcancelar = buttons.cmdcancelar;

    // There is no entry for código: the store assigns it, and showItem only shows it. The option
    // buttons are listed in the order of the enums' values, and VHS and Show, the fallbacks of the
    // stored-code readers, are passed with them.
    m_fields = {
        dateField("data", cbodata),
        titleField("titulo", txtitulo),
        textField("artista", cboartista),
        textField("numero_cd", txtnumerocd),
        optionField("tipo", {optdvd, optcd, optvhs}, media::Tipo::VHS, media::tipoFromStored, media::tipoCode),
        optionField("conteudo", {optshow, optfilme, optmusica, optmisto}, media::Conteudo::Show,
                    media::conteudoFromStored, media::conteudoCode),
        textField("genero", cbogenero),
        textField("direcao", cbodiretor),
        textField("classificacao", txtclassificacao),
        textField("idioma", cboidioma),
        textField("ano", txtano),
        textField("duracao", txtduracao),
        textField("dist", cbodist),
        textField("comentario", txtinformacoes),
    };

    auto *grid = new QGridLayout(this);
    grid->addLayout(labelled(this, QStringLiteral("Código"), txtcodigo), 0, 0);
    grid->addLayout(labelled(this, QStringLiteral("Data de cadastro"), cbodata), 0, 1);
    grid->addWidget(tipo, 0, 2, 1, 2);
    grid->addWidget(conteudo, 1, 0, 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Número cd:"), txtnumerocd), 1, 3);
    grid->addLayout(labelled(this, QStringLiteral("Título do CD/DVD/VHS:"), txtitulo), 2, 0, 1, 4);
    grid->addLayout(labelled(this, QStringLiteral("Artista/Elenco:"), cboartista), 3, 0, 1, 4);
    grid->addLayout(labelled(this, QStringLiteral("Gravadora/Distribuidora:"), cbodist), 4, 0, 1, 2);
    grid->addLayout(labelled(this, QStringLiteral("Diretor:"), cbodiretor), 4, 2, 1, 2);
    grid->addLayout(labelled(this, QStringLiteral("Gênero:"), cbogenero), 5, 0, 1, 4);
    grid->addLayout(labelled(this, QStringLiteral("Idioma:"), cboidioma), 6, 0);
    grid->addLayout(labelled(this, QStringLiteral("Classificação"), txtclassificacao), 6, 1);
    grid->addLayout(labelled(this, QStringLiteral("Duração"), txtduracao), 6, 2);
    grid->addLayout(labelled(this, QStringLiteral("Ano:"), txtano), 6, 3);
    grid->addLayout(labelled(this, QStringLiteral("Comentários/sinpose:"), txtinformacoes), 7, 0, 1, 4);
    finishEditorGrid(grid, 8, 4, 150, buttons);

    // Tab moves through the typed fields and the two buttons first; the option buttons and
    // txtnumerocd come last.
    setTabChain({txtcodigo,        cbodata,    txtitulo, cboartista,     cbodist,    cbodiretor,  cbogenero, cboidioma,
                 txtclassificacao, txtduracao, txtano,   txtinformacoes, cmdinserir, cmdcancelar, optdvd,    optcd,
                 optvhs,           optshow,    optfilme, optmusica,      optmisto,   txtnumerocd});
    // Only the typed fields change colour on focus; the code box, the date and the option buttons
    // do not.
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtitulo, cboartista, txtnumerocd, cbogenero, cbodiretor, txtclassificacao,
                                          cboidioma, txtano, txtduracao, cbodist, txtinformacoes})
        installFocusColour(w);

    // The four drop-downs offer the media lookup lists, read once now.
    Connection *db = catalogueConnection();
    // Each drop-down is filled from its own lookup table and column.
    fillLookup(cboartista, db, "cdartista", "artista");
    fillLookup(cbodist, db, "cddist", "dist");
    fillLookup(cbogenero, db, "cdgenero", "genero");
    fillLookup(cbodiretor, db, "cddiretor", "diretor");
}

frmcadcd *frmcadcd::openForAdd()
{
    // Puts the window in add mode, with today's date as the registration date.
    frmcadcd *w = openWindow<frmcadcd>();
    w->setWindowTitle(kAdd);
    w->cmdinserir->setText(kAdd);
    w->cbodata->setDate(QDate::currentDate());
    w->cbodata->setFocus();  // the code box before it is only shown
    return w;
}

frmcadcd *frmcadcd::openForEdit(const QString &code)
{
    frmcadcd *w = openWindow<frmcadcd>();
    w->setWindowTitle(kEdit);
    w->cmdinserir->setText(kEdit);
    // With no connection, a missing item or a failed read, the boxes keep what they held, and the
    // window stays in edit mode.
    if (Connection *db = catalogueConnection()) {
        try {
            if (const auto row = media::cadcd().find(*db, code))
                w->showItem(*row);
        } catch (const DbError &e) {
            // The editor keeps what it showed.
            qCInfo(zelData).noquote() << "item" << code << "not shown in the editor:" << e.description();
        }
    }
    w->cbodata->setFocus();  // the code box before it is only shown
    return w;
}

void frmcadcd::showItem(const Record &row)
{
    // The code is shown, never written: the store gives it.
    showText(txtcodigo, row.text("código"));
    // showRecord fills every bound widget from the row, the options through their stored-code
    // readers.
    showRecord(m_fields, row);
}

void frmcadcd::salvar()
{
    Connection *db = catalogueConnection();
    // The mode is read from the caption first, so the error prefix below follows it even when the
    // write fails.
    const bool adding = addMode(cmdinserir, kAdd);
    // Only the title is required, and it is checked even before the connection.
    if (txtitulo->text().trimmed().isEmpty()) {
        warn(this, QStringLiteral("Erro"), QStringLiteral("O título do CD/DVD/VHS deve ser digitado!"));
        return;
    }
    // abrirbanco has shown why the catalogue could not be opened: one failure, one box.
    if (!db)
        return;
    try {
        // The values come from the widgets through m_fields; the code is used only when updating.
        const Values values = storedValues(m_fields);
        const QString code = txtcodigo->text();
        // When writeWaiting returns false this method stops: it shows no message and refreshes
        // nothing, and the editor stays open with what was typed.
        if (!writeWaiting(this, *db, [&] {
                if (adding)
                    media::cadcd().insert(*db, values);
                else
                    media::cadcd().update(*db, code, values);
            }))
            return;
        // The list reloads only if its window is already open.
        if (frmcd *list = existingWindow<frmcd>())
            list->carregar();
        info(this, QStringLiteral("Cadastro"),
             adding ? QStringLiteral("Os dados foram cadastrados com sucesso no banco de dados!")
                    : QStringLiteral("Os dados foram editados com sucesso no banco de dados!"));
        // The window closes only after a successful write.
        close();
    } catch (const DbError &e) {
        // The prefix follows the mode read at the start.
        showError(this, e.description(),
                  adding ? QStringLiteral("Ocorreu o seguinte erro ao tentar incluír os dados: ")
                         : QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "));
    }
}
