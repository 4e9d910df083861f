/*
 * Edits the title, comment and data type stored for one disc. abrir fills the boxes and keeps the
 * old title in a read-only box. salvar checks the new title, then rewrites the disc's rows through
 * rewriteDisc under a loading dialog that has no cancel. After a success, or when the disc has
 * vanished, the open disc catalogue window reloads its disc list.
 */
#include "discs/ui/frmeditar.h"

#include "common/dialogs.h"
#include "common/frmcarregando.h"
#include "common/modcontrole.h"
#include "common/pump.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"
#include "discs/ui/discpages.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using zel::named;

namespace {

// Every edit box of the editor: at most 250 characters, with the shared focus colour.
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setMaxLength(250);
    zel::keepOutControls(edit);
    zel::installFocusColour(edit);
    return edit;
}

// The instruction above the boxes, naming the disc being edited.
QString topText(const QString &title)
{
    return QStringLiteral("Para editar os dados do cd/dvd ") + title +
           QStringLiteral(", digite os novos dados e clique em Salvar Alterações, todos as informações do cd/dvd serão "
                          "modificadas.");
}

}  // namespace

frmeditar::frmeditar(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmeditar"));
    setWindowTitle(QStringLiteral("Editar dados"));
    // abrir replaces this text with the disc's own title.
    lbltop = named(new QLabel(topText(QStringLiteral("XXXX")), this), "lbltop");
    lbltop->setWordWrap(true);
    txtantigo = field(this, "txtantigo");
    txtantigo->setReadOnly(true);
    txtantigo->setFocusPolicy(Qt::ClickFocus);  // it can still be selected and copied
    txtantigo->setToolTip(QStringLiteral("Título do cd/dvd"));
    txttitulo = field(this, "txttitulo");
    txttitulo->setToolTip(QStringLiteral("Título do cd/dvd"));
    txtcomentario = field(this, "txtcomentario");
    cbodados = zel::discs::dataTypeBox(this, "cbodados", QStringLiteral("Misto"));
    cmdsalvar = named(new QPushButton(QStringLiteral("Salvar alterações"), this), "cmdsalvar");
    cmdcancelar = named(new QPushButton(QStringLiteral("Cancelar"), this), "cmdcancelar");

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbltop, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Titulo antigo:"), this), 1, 0);
    grid->addWidget(txtantigo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Título do CD:"), this), 2, 0);
    grid->addWidget(txttitulo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comentários:"), this), 3, 0);
    grid->addWidget(txtcomentario, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de dados:"), this), 4, 0);
    grid->addWidget(cbodados, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdsalvar);
    buttons->addWidget(cmdcancelar);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(480, 240);

    connect(cmdsalvar, &QPushButton::clicked, this, &frmeditar::salvar);
    connect(cmdcancelar, &QPushButton::clicked, this, &QWidget::close);
    zel::loadBackground(this);
}

void frmeditar::abrir(const QString &title, const QString &comment, const QString &dataType)
{
    // The same title goes to both boxes; salvar compares them to tell a rename from a change of
    // comment or type only.
    lbltop->setText(topText(title));
    zel::showText(txtantigo, title);
    zel::showText(txttitulo, title);
    // isNull, not isEmpty: an empty comment passed in still clears the box, and only the default
    // argument keeps the box as it was.
    if (!comment.isNull())
        zel::showText(txtcomentario, comment);
    if (!dataType.isNull())
        zel::showText(cbodados, dataType);
    // The old title is only shown: the typing starts in the new one.
    txttitulo->setFocus();
}

void frmeditar::salvar()
{
    using namespace zel::discs;
    // The checks run from cheap to costly: connection, empty title, read-only catalogue, free
    // title, and only then the rewrite.
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;  // the user has been told why
    // Blanks around the typed title are dropped, while the old title is compared as shown,
    // untrimmed.
    const QString newTitle = txttitulo->text().trimmed();
    if (newTitle.isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("É necessário digitar um nome para o CD/DVD!"));
        return;
    }
    const QString oldTitle = txtantigo->text();
    const QString taken = QStringLiteral("O nome digitado já existe por favor selecione outro nome!");
    // A read-only catalogue is refused before any query runs.
    if (db->readOnly()) {
        zel::showError(this, zel::readOnlyDescription(*db),
                       QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "));
        return;
    }
    // An unchanged title needs no check; a failed query here stops before anything is written.
    try {
        // The title that will be written is the one checked, so no two discs ever merge: a title
        // stored with blanks around it is checked too when only its blanks go, since another
        // disc may carry it without them. The store checks again under the write lock.
        if (oldTitle != newTitle && titleExists(*db, newTitle)) {
            zel::warn(this, QStringLiteral("Info"), taken);
            return;
        }
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description(), QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "));
        return;
    }
    // The loading box has no Cancelar, so the rewrite of all rows is not stopped from the dialog.
    zel::LoadingDialog shown;
    frmcarregando *dialog = shown.dialog();
    dialog->setTexts(QStringLiteral("Atualizando dados ..."),
                     QStringLiteral("Aguarde enquanto o software modifica as informações para o CD/DVD selecionado, "
                                    "este processo pode demorar dependendo da quantidade de arquivos no CD/DVD."));
    dialog->hideCancel();
    zel::EventPump pump;
    // Lets the dialog paint before the rewrite runs.
    pump.run();
    try {
        // rewriteDisc returns the number of rows it changed; the comment and data type are trimmed
        // like the title.
        const int changed = rewriteDisc(*db, oldTitle,
                                        {newTitle, cbodados->currentText().trimmed(), txtcomentario->text().trimmed()});
        // Another computer removed or renamed the disc since it was listed: nothing was changed.
        if (changed == 0)
            throw zel::DbError(texts::discGone(oldTitle));
        // The bar is set to that count, capped at the bar's end; the dialog may already be gone.
        if (frmcarregando *d = shown.dialog())
            d->setBar(std::min(changed, d->barEnd()));
    } catch (const zel::DbError &e) {
        shown.close();
        // The store's own check under the write lock found the title taken, so the user gets the
        // same warning as from the earlier check.
        if (e.description() == titleTakenMessage())
            zel::warn(this, QStringLiteral("Info"), taken);
        else
            zel::showError(this, e.description(),
                           QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "));
        // The disc list shows the catalogue as it is now.
        if (e.description() == texts::discGone(oldTitle))
            if (frmcontrolemidia *w = zel::existingWindow<frmcontrolemidia>())
                w->carregarlista();
        return;
    }
    // On success the box appears while the loading dialog is still up; then the disc list reloads,
    // and the dialog and the editor close.
    zel::info(this, QStringLiteral("Info"), QStringLiteral("Todos os dados do CD/DVD foram atualizados com sucesso!"));
    if (frmcontrolemidia *w = zel::existingWindow<frmcontrolemidia>())
        w->carregarlista();
    shown.close();
    close();
}
