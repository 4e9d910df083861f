/*
 * A calculator window for interest or discount on an amount. The operation combo sets the captions
 * and decides whether the result is added to or taken from the amount. Calcular passes the text of
 * the two entry fields to zel::juros::calcular and shows each value it got, prefixed with "R$ ".
 * The window filters the events of its three entry fields and of the combo's line edit. It uses
 * them to paint the focused field in the focus colour and to keep typed text out of the combo. All
 * background painting goes through setBackground, so the combo's line edit always gets the same
 * palette as the combo.
 */
#include "tools/frmjurosdesconto.h"

#include "common/dialogs.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "tools/juros.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zel::named;

namespace {

// The colour of the field that has the focus (the yellow the comments below refer to).
const QColor kFocusColour(255, 255, 192);

// The system's window background colour: what entry fields are painted with
// (Qt calls it Base), taken from the application's palette.
QColor windowBackground(const QWidget *field) { return QApplication::palette(field).color(QPalette::Base); }

void setBackground(QWidget *field, const QColor &colour)
{
    // A disabled field keeps the style's disabled colour.
    QPalette p = field->palette();
    // Only the Active and Inactive groups are changed, which is how the Disabled group keeps its
    // own colour.
    p.setColor(QPalette::Active, QPalette::Base, colour);
    p.setColor(QPalette::Inactive, QPalette::Base, colour);
    field->setPalette(p);
    // The combo's line edit gets the same palette so its text area follows the combo's colour.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        combo->lineEdit()->setPalette(p);
}

// Both the main Return key and the keypad Enter count.
bool isEnter(const QKeyEvent *key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Keys that move the focus or pick another item of the list; they are no typing.
bool isNavigation(const QKeyEvent *key)
{
    // These keys pass through to the combo; eventFilter treats any other key on it as typing and
    // drops it.
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

// CustomizeWindowHint limits the title bar to the hints listed, so the window has close and
// minimise buttons but no maximise button.
frmjurosdesconto::frmjurosdesconto(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("frmjurosdesconto"));
    setWindowTitle(QStringLiteral("Calculo de juros e descontos"));
    zel::loadBackground(this);

    cboorigem = named(new QComboBox(this), "cboorigem");
    // Editable with a read-only line edit: the combo shows an edit field that takes focus and can
    // be painted, yet its text cannot be typed; NoInsert keeps any entry out of the list.
    cboorigem->setEditable(true);
    cboorigem->setInsertPolicy(QComboBox::NoInsert);
    cboorigem->addItems({QStringLiteral("Juros"), QStringLiteral("Desconto")});
    // Index 0 is "Juros", matching the captions set below for lbltipo and lblporcentagem.
    cboorigem->setCurrentIndex(0);
    cboorigem->lineEdit()->setReadOnly(true);
    cboorigem->setToolTip(QStringLiteral("Selecione a tipo de operação juros/desconto"));
    txttotal = named(new QLineEdit(this), "txttotal");
    txtporcentagem = named(new QLineEdit(this), "txtporcentagem");
    cmdcalcular = named(new QPushButton(QStringLiteral("Calcular"), this), "cmdcalcular");
    txtresultado = named(new QLineEdit(this), "txtresultado");
    // The two result fields only show values written by cmdcalcular_Click.
    txtresultado->setReadOnly(true);
    txtnovovalor = named(new QLineEdit(this), "txtnovovalor");
    txtnovovalor->setReadOnly(true);
    lbltipo = named(new QLabel(QStringLiteral("Juros:"), this), "lbltipo");
    lblporcentagem = named(new QLabel(QStringLiteral("Total de juros:"), this), "lblporcentagem");
    lblnovovalor = named(new QLabel(QStringLiteral("Novo valor:"), this), "lblnovovalor");

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de operação:"), this), 0, 0, 1, 2);
    grid->addWidget(cboorigem, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Valor total:"), this), 2, 0, 1, 2);
    grid->addWidget(txttotal, 3, 0, 1, 2);
    grid->addWidget(lbltipo, 4, 0, 1, 2);
    grid->addWidget(txtporcentagem, 5, 0);
    grid->addWidget(cmdcalcular, 5, 1);
    grid->addWidget(lblporcentagem, 6, 0);
    grid->addWidget(lblnovovalor, 6, 1);
    grid->addWidget(txtresultado, 7, 0);
    grid->addWidget(txtnovovalor, 7, 1);
    // The window takes the layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Tab goes down the form, through both result fields, and reaches Calcular last.
    setTabOrder(cboorigem, txttotal);
    setTabOrder(txttotal, txtporcentagem);
    setTabOrder(txtporcentagem, txtresultado);
    setTabOrder(txtresultado, txtnovovalor);
    setTabOrder(txtnovovalor, cmdcalcular);

    // Only these three fields take the focus painting; each starts with its palette's Base colour
    // set explicitly and is watched by eventFilter.
    for (QWidget *field : {static_cast<QWidget *>(cboorigem), static_cast<QWidget *>(txttotal),
                           static_cast<QWidget *>(txtporcentagem)}) {
        setBackground(field, windowBackground(field));
        field->installEventFilter(this);
    }
    // The combo's line edit is watched too, and eventFilter maps its events back to the combo.
    cboorigem->lineEdit()->installEventFilter(this);
    // Enter moves on; in the fields the key still reaches the field.
    zel::installEnterAsTab(txttotal);
    zel::installEnterAsTab(txtporcentagem);

    // Changing the operation by index, from the list or the keyboard, updates the captions at
    // once.
    connect(cboorigem, &QComboBox::currentIndexChanged, this, [this] { cboorigem_Click(); });
    connect(cmdcalcular, &QPushButton::clicked, this, [this] { cmdcalcular_Click(); });
}

void frmjurosdesconto::cboorigem_Click()
{
    if (cboorigem->currentText() == QLatin1String("Juros")) {
        lbltipo->setText(QStringLiteral("Juros:"));
        lblporcentagem->setText(QStringLiteral("Total de juros:"));
    } else {
        lbltipo->setText(QStringLiteral("Desconto:"));
        lblporcentagem->setText(QStringLiteral("Total de desconto:"));
    }
}

void frmjurosdesconto::cmdcalcular_Click()
{
    // The operation is read from the combo's text, as in cboorigem_Click, so the captions and the
    // choice between sum and difference always agree.
    const bool juros = cboorigem->currentText() == QLatin1String("Juros");
    const zel::juros::Calculo c = zel::juros::calcular(txttotal->text(), txtporcentagem->text(), juros);
    // Each result field is written only when its value was computed; a field not reached keeps its
    // previous text.
    if (c.resultado)
        zel::showText(txtresultado, QStringLiteral("R$ ") + zel::juros::exibir(*c.resultado));
    if (c.novoValor)
        zel::showText(txtnovovalor, QStringLiteral("R$ ") + zel::juros::exibir(*c.novoValor));
    // Any step out of range, including an amount or percentage too large to read, shows the
    // warning after whatever was computed has been shown.
    if (c.falhou())
        zel::warn(this, QStringLiteral("Erro"), QStringLiteral("Valores muito autos para serem calculados!"));
}

void frmjurosdesconto::paintFocus(QWidget *focused)
{
    // Paints the focused field and resets the other two, so at most one of the three shows the
    // focus colour.
    for (QWidget *field :
         {static_cast<QWidget *>(cboorigem), static_cast<QWidget *>(txttotal), static_cast<QWidget *>(txtporcentagem)})
        setBackground(field, field == focused ? kFocusColour : windowBackground(field));
}

bool frmjurosdesconto::eventFilter(QObject *watched, QEvent *event)
{
    // Events from the combo's line edit count as the combo's, so focus and keys are handled alike
    // whichever of the two receives them.
    QWidget *field = watched == cboorigem->lineEdit() ? cboorigem : qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        paintFocus(field);
        break;
    case QEvent::FocusOut:
        // Opening the operation's list (or any pop-up) is no loss of focus:
        // the field stays yellow and gets the focus back when the pop-up closes.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && !QApplication::activePopupWidget())
            setBackground(field, windowBackground(field));
        break;
    case QEvent::KeyPress:
        if (field == cboorigem) {
            // The operation is chosen from the list, never typed: Enter moves on
            // and every typing key is discarded.
            auto *key = static_cast<QKeyEvent *>(event);
            if (isEnter(key)) {
                // Enter moves to the next widget in the tab order and is consumed, so the combo
                // never sees it.
                focusNextChild();
                return true;
            }
            // Returning true drops the event; a navigation key held with Ctrl is dropped too, so
            // only plain navigation keys reach the combo.
            if (!isNavigation(key) || (key->modifiers() & Qt::ControlModifier))
                return true;
        }
        break;
    default:
        break;
    }
    // Everything not consumed goes on to the default handling.
    return QWidget::eventFilter(watched, event);
}
