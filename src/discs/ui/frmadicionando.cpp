/*
 * Builds the write dialog: a wrapped notice, a row line, a progress bar and "Cancelar" stacked
 * vertically. The bar's range is set by setRowCount, showRow moves the line and bar together, and
 * showText puts free text in the row line. An accepted close empties the window slot when it still
 * points here.
 */
#include "discs/ui/frmadicionando.h"

#include "common/modcontrole.h"
#include "common/windows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using zel::named;

frmadicionando::frmadicionando(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmadicionando"));
    setWindowTitle(QStringLiteral("Adicionando..."));
    Label1 = named(
        new QLabel(QStringLiteral("O software está adicionando todos os arquivos do cd-rom para o catalogo do banco "
                                  "de dados, por favor aguarde..."),
                   this),
        "Label1");
    Label1->setWordWrap(true);
    lbladicionando = named(new QLabel(QStringLiteral("Adicionado arquivo: 0 de 0"), this), "lbladicionando");
    progresso = named(new QProgressBar(this), "progresso");
    // A placeholder range; setRowCount replaces it before rows are shown.
    progresso->setRange(0, 100);
    progresso->setValue(0);
    cancelar = named(new QPushButton(QStringLiteral("Cancelar"), this), "cancelar");

    auto *box = new QVBoxLayout(this);
    box->addWidget(Label1);
    box->addWidget(lbladicionando);
    box->addWidget(progresso);
    box->addWidget(cancelar, 0, Qt::AlignRight);
    resize(420, 160);
    zel::loadBackground(this);
    modnotopo::notopo(QStringLiteral("ativo"), this);
}

// The bar ends at n so showRow's i is used directly: n=250, i=125 fills half.
void frmadicionando::setRowCount(int n) { progresso->setRange(0, n); }

void frmadicionando::showRow(int i, int n)
{
    lbladicionando->setText(QStringLiteral("Adiconando arquivo %1 de %2").arg(i).arg(n));
    progresso->setValue(i);
}

void frmadicionando::showText(const QString &text) { lbladicionando->setText(text); }

void frmadicionando::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Cleared only if the slot holds this dialog, so another dialog stored there is kept.
    if (event->isAccepted() && zel::windowSlot<frmadicionando>() == this)
        zel::windowSlot<frmadicionando>() = nullptr;
}
