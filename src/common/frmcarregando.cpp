/*
 * Builds the "Carregando lista" window: a picture, a heading, a text, a progress bar running 0 to
 * 100 and "Cancelar", which sets zel::cancelado and closes the window. closeEvent empties the
 * window slot, so the next openWindow call builds a fresh dialog. LoadingDialog holds the dialog
 * through a QPointer. It closes the dialog only if it is still the window in the slot, so a dialog
 * already closed, or one opened later by another operation, is left alone.
 */
#include "common/frmcarregando.h"

#include "common/modcontrole.h"
#include "common/windows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using zel::named;

namespace zel {
// False at start; in this file only the "Cancelar" button sets it.
bool cancelado = false;
}  // namespace zel

// Qt::Window gives the widget its own top-level window even when it has a parent.
frmcarregando::frmcarregando(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmcarregando"));
    setWindowTitle(QStringLiteral("Carregando lista"));
    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/discs/carregando.svg")).pixmap(48, 48));
    Label1 = named(new QLabel(QStringLiteral("Carregando arquivos ..."), this), "Label1");
    QFont headline = Label1->font();
    headline.setBold(true);
    headline.setPointSize(headline.pointSize() + 4);
    Label1->setFont(headline);
    lbltexto = named(
        new QLabel(QStringLiteral("O software está carregando a lista de pastas e subpastas do cd-rom, por favor "
                                  "aguarde, este processo pode demorar dependendo da quantidade de arquivos no "
                                  "cd-rom ..."),
                   this),
        "lbltexto");
    lbltexto->setWordWrap(true);
    lbltexto->setTextFormat(Qt::PlainText);
    progressobarra = named(new QProgressBar(this), "progressobarra");
    // The bar runs 0 to 100 until setBarEnd changes its end.
    progressobarra->setRange(0, 100);
    progressobarra->setValue(0);
    cmdcancelar = named(new QPushButton(QStringLiteral("Cancelar"), this), "cmdcancelar");

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(lbltexto, 1, 1);
    grid->addWidget(progressobarra, 2, 0, 1, 2);
    grid->addWidget(cmdcancelar, 3, 1, Qt::AlignRight);
    resize(420, 180);

    connect(cmdcancelar, &QPushButton::clicked, this, [this] {
        // The flag is set before close(), so an operation checking it finds it set even once the
        // window is gone.
        zel::cancelado = true;
        close();
    });
    zel::loadBackground(this);
    modnotopo::notopo(QStringLiteral("ativo"), this);
}

void frmcarregando::fechar()
{
    // Only an already open dialog is closed; none is created.
    if (frmcarregando *w = zel::existingWindow<frmcarregando>())
        w->close();
}

void frmcarregando::setTexts(const QString &heading, const QString &text)
{
    Label1->setText(heading);
    lbltexto->setText(text);
}

void frmcarregando::hideCancel() { cmdcancelar->setVisible(false); }

void frmcarregando::setBarEnd(int end) { progressobarra->setRange(0, end); }

void frmcarregando::setBar(int value) { progressobarra->setValue(value); }

int frmcarregando::barEnd() const { return progressobarra->maximum(); }

void frmcarregando::closeEvent(QCloseEvent *event)
{
    // The base class accepts the event, but the slot is emptied only when the event stays
    // accepted.
    QWidget::closeEvent(event);
    // The next opening creates the dialog anew, even before this one is deleted.
    if (event->isAccepted() && zel::windowSlot<frmcarregando>() == this)
        zel::windowSlot<frmcarregando>() = nullptr;
}

namespace zel {

LoadingDialog::LoadingDialog(Opening opening)
{
    // Closing the open dialog first makes openWindow build one with its initial caption, texts and
    // "Cancelar".
    if (opening == Opening::AsCreated)
        frmcarregando::fechar();
    m_dialog = openWindow<frmcarregando>();
}

// Opens as AsLeft, then overwrites the caption and the text, but not the heading.
LoadingDialog::LoadingDialog(const QString &caption, const QString &text) : LoadingDialog()
{
    m_dialog->setWindowTitle(caption);
    m_dialog->lbltexto->setText(text);
}

LoadingDialog::~LoadingDialog() { close(); }

frmcarregando *LoadingDialog::dialog() const
{
    // Null when the dialog was deleted, or when the slot now holds a different dialog, for example
    // after "Cancelar" and another operation opening its own.
    return m_dialog && existingWindow<frmcarregando>() == m_dialog ? m_dialog.data() : nullptr;
}

void LoadingDialog::close()
{
    if (frmcarregando *d = dialog())
        d->close();
    // Cleared so the destructor's close() that follows does nothing.
    m_dialog = nullptr;
}

}  // namespace zel
