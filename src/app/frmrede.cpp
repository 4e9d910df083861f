#include "app/frmrede.h"

#include "common/dialogs.h"
#include "common/textfield.h"
#include "common/transportlabel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/serverdialect.h"
#include "data/location.h"
#include "data/settings.h"
#include "tools/juros.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

using zel::named;
namespace settings = zel::settings;

namespace {

// "SemRede" shows as the local catalogue (beside the program, or the user's data folder when installed).
QString localDatabase() { return zel::localDatabaseFile(); }

}  // namespace

frmrede::frmrede(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmrede"));
    setWindowTitle(QStringLiteral("Trabalhar em rede"));

    chkrede = named(new QCheckBox(QStringLiteral("Trabalhar em rede"), this), "chkrede");
    txtbd = named(new QLineEdit(this), "txtbd");
    txtbd->setReadOnly(true);
    txtbd->setMinimumWidth(360);
    cmdlocal = named(new QPushButton(QStringLiteral(". . ."), this), "cmdlocal");
    cmdtestabd = named(new QPushButton(QStringLiteral("Testar local"), this), "cmdtestabd");

    auto *grid = new QGridLayout(this);
    grid->addWidget(chkrede, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Local do bando de dados:"), this), 1, 0, 1, 2);
    grid->addWidget(txtbd, 2, 0);
    grid->addWidget(cmdlocal, 2, 1);
    grid->addWidget(cmdtestabd, 3, 0, 1, 2, Qt::AlignRight);
    lblseguranca = named(new QLabel(this), "lblseguranca");
    lblseguranca->setWordWrap(true);
    lblseguranca->hide();
    grid->addWidget(lblseguranca, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    Form_Load();

    connect(chkrede, &QCheckBox::toggled, this, [this] { chkrede_Click(); });
    connect(cmdlocal, &QPushButton::clicked, this, [this] { cmdlocal_Click(); });
    connect(cmdtestabd, &QPushButton::clicked, this, [this] { cmdtestabd_Click(); });
    connect(txtbd, &QLineEdit::editingFinished, this, [this] { txtbd_Edited(); });
}

void frmrede::Form_Load()
{
    zel::loadBackground(this);
    // The path is shown before the check box takes its state: a checked box
    // stores the text of txtbd, which must then be the stored location.
    const QString location = settings::value(settings::kRedeLocal, settings::kSemRede);
    zel::showText(txtbd, location == QLatin1String(settings::kSemRede) ? localDatabase() : location);
    const bool emRede = zel::juros::lerNumero(settings::value(settings::kEmRede, QStringLiteral("0"))) ==
                        zel::juros::kScale;
    chkrede->setChecked(emRede);
    chkrede_Click();
}

// A password typed into a server's address is kept in memory for this run, never in the settings: the
// address is stored, and shown, without it.
QString frmrede::storedLocation()
{
    const QString typed = txtbd->text().trimmed();
    const QByteArray password = zel::passwordInLocation(typed);
    if (password.isEmpty())
        return typed;
    const QString location = zel::locationForDisplay(typed);
    zel::rememberServerPassword(location, password);
    zel::showText(txtbd, location);
    return location;
}

void frmrede::chkrede_Click()
{
    if (chkrede->isChecked()) {
        settings::setValue(settings::kEmRede, QStringLiteral("1"));
        settings::setValue(settings::kRedeLocal, storedLocation());
    } else {
        settings::setValue(settings::kEmRede, QStringLiteral("0"));
        settings::setValue(settings::kRedeLocal, settings::kSemRede);
        zel::showText(txtbd, localDatabase());
    }
    txtbd->setEnabled(chkrede->isChecked());
    // While checked, a server's address (postgresql://…) may be typed in place of a file.
    txtbd->setReadOnly(!chkrede->isChecked());
    cmdlocal->setEnabled(chkrede->isChecked());
}

void frmrede::txtbd_Edited()
{
    if (!chkrede->isChecked() || txtbd->text().trimmed().isEmpty())
        return;
    settings::setValue(settings::kRedeLocal, storedLocation());
}

void frmrede::cmdlocal_Click()
{
    const QString path = zel::dialogs().openFile(this, QStringLiteral("Abrir Banco de dados em rede"),
                                                 QStringLiteral("Arquivos de Banco de dados do software (*.mde)"),
                                                 m_chosen);
    if (path.isEmpty())
        return;
    m_chosen = path;
    zel::showText(txtbd, path);
    settings::setValue(settings::kRedeLocal, path);
}

void frmrede::cmdtestabd_Click()
{
    // The test replaces the program-wide connection: never while a disc is being written.
    if (zel::writeInProgress()) {
        zel::warn(this, QStringLiteral("Teste de banco de dados"),
                  QStringLiteral("O teste não foi feito: ") + zel::writeInProgressMessage());
        return;
    }
    lblseguranca->hide();
    try {
        zel::openCatalogue(zel::conexao(), txtbd->text(), zel::databaseKey());
        zel::showTransport(lblseguranca, zel::connectionTransport(zel::conexao()));
        zel::info(this, QStringLiteral("Teste de banco de dados"), QStringLiteral("Teste relizado com sucesso!"));
    } catch (const zel::DbError &e) {
        // A server's failures are told apart (unreachable, login refused, no such database, not a catalogue).
        QString text = QStringLiteral("Não foi possível conectar-se ao banco de dados da rede!");
        if (zel::isServerLocation(txtbd->text()))
            text += QStringLiteral("\n") + e.description();
        zel::critical(this, QStringLiteral("Erro"), text);
    }
}

void frmrede::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
