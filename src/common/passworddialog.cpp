/*
 * Builds the modal password dialog: a label tied to a field that hides what is typed, an OK button
 * that is enabled only while the field has text, and Cancelar. The layout m_fields holds the
 * prompt and the field, so addRememberBox can put its check box under them and above the buttons.
 * password() hands out a copy of the typed text, and the destructor clears the field and wipes its
 * own copy with secureZero.
 */
#include "common/passworddialog.h"

#include "data/secret.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

PasswordDialog::PasswordDialog(QWidget *parent, const QString &title, const QString &prompt) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsenha"));
    setWindowTitle(title);
    setModal(true);

    lblsenha = new QLabel(prompt, this);
    lblsenha->setObjectName(QStringLiteral("lblsenha"));
    lblsenha->setWordWrap(true);
    lblsenha->setTextFormat(Qt::PlainText);
    txtsenha = new QLineEdit(this);
    txtsenha->setObjectName(QStringLiteral("txtsenha"));
    txtsenha->setEchoMode(QLineEdit::Password);
    lblsenha->setBuddy(txtsenha);

    cmdok = new QPushButton(QStringLiteral("OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setDefault(true);
    // OK starts disabled because the field starts empty; the textChanged connection below turns it
    // on.
    cmdok->setEnabled(false);
    cmdcancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    // An empty password is no answer: OK waits for a text.
    connect(txtsenha, &QLineEdit::textChanged, cmdok,
            [this](const QString &text) { cmdok->setEnabled(!text.isEmpty()); });
    connect(cmdok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);

    m_fields = new QVBoxLayout;
    m_fields->addWidget(lblsenha);
    m_fields->addWidget(txtsenha);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdok);
    buttons->addWidget(cmdcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    txtsenha->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    // The field lets go of the typed text: the copy handed out by password() is then its only holder, which
    // its taker wipes (secureZero, takeUtf8) when done with it.
    QString typed = txtsenha->text();
    txtsenha->clear();
    secureZero(typed);
}

QString PasswordDialog::password() const { return txtsenha->text(); }

void PasswordDialog::addRememberBox()
{
    // A second call adds nothing, so the box appears at most once.
    if (chklembrar)
        return;
    chklembrar = new QCheckBox(QStringLiteral("Lembrar neste computador"), this);
    chklembrar->setObjectName(QStringLiteral("chklembrar"));
    m_fields->addWidget(chklembrar);
    // Tab then goes from the field to the box and on to OK.
    setTabOrder(txtsenha, chklembrar);
    setTabOrder(chklembrar, cmdok);
}

// False when addRememberBox was never called, since chklembrar is then null.
bool PasswordDialog::remembered() const { return chklembrar && chklembrar->isChecked(); }

}  // namespace zel
