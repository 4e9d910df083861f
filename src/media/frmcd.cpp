#include "media/frmcd.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "output/listprintout.h"
#include "output/salvarhtml.h"
#include "data/catalog.h"
#include "media/cadcd.h"
#include "media/frmcadcd.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

using namespace zel;
using namespace zel::catalogue;

namespace {

// A key that types a character (letters, digits, Enter, Esc, Backspace, Ctrl+letter); not Tab, which moves on,
// nor Delete or the arrows, which only edit or move.
bool typedKey(const QKeyEvent &key)
{
    if (key.text().isEmpty() || key.key() == Qt::Key_Delete)
        return false;
    return key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab;
}

}  // namespace

frmcd::frmcd(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      m_order(media::orderOptions(), [this] { carregar(); })
{
    setObjectName(QStringLiteral("frmcd"));
    setWindowTitle(QStringLiteral("Controle de CD/DVD/VHS"));
    loadBackground(this);

    auto *layout = new QVBoxLayout(this);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Organizados por:"), this));
    m_order.addButtons(this, strip);
    strip->addStretch();
    layout->addLayout(strip);

    m_model = new ListModel(media::listHeadings(), this);
    m_model->setDateColumns({media::kDateColumn});
    lstlista = addList(this, layout, m_model);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Buscar por:"), this));
    cboLocalizar = named(new QComboBox(this), "cboLocalizar");
    for (const media::SearchColumn &s : media::searchColumns())
        cboLocalizar->addItem(QString::fromUtf8(s.item));
    cboLocalizar->setCurrentIndex(media::kDefaultSearch);
    cboLocalizar->installEventFilter(this);
    search->addWidget(cboLocalizar);
    txtFiltro = named(new QLineEdit(this), "txtFiltro");
    txtFiltro->installEventFilter(this);
    keepOutControls(txtFiltro);
    search->addWidget(txtFiltro, 1);
    layout->addLayout(search);

    m_controls = addListFooter(
        this, layout, lstlista,
        {"mnuadicionarpop", "Adicionar novo", "mnuimprimirpop", "mnusalvarpop", "mnuorganizar", "Organizar dados por"},
        m_order,
        {[this] { cadastrar(); }, [this] { editar(); }, [this] { remover(); }, [this] { imprimir(); },
         [this] { salvarHTML(); }});
    lbltotal = m_controls.lbltotal;
    barraprogresso = m_controls.barraprogresso;
    m_relatorio.Progresbar(barraprogresso);

    // Each change of the filter rebuilds the list with the new text.
    connect(txtFiltro, &QLineEdit::textChanged, this, &frmcd::carregar);

    carregar();
    resize(1000, 620);
    setFixedSize(size());
}

void frmcd::carregar()
{
    m_model->clear();
    const OrderOption &order = m_order.current();
    const QString filter = txtFiltro->text();
    // The filtered query opens its own connection too: the current one may be another window's.
    Connection *db = catalogueConnection();
    int rows = 0;
    try {
        const char *column = media::filterColumn(cboLocalizar->currentText());
        if (!filter.isEmpty() && !column)
            throw DbError(QStringLiteral("coluna de busca desconhecida."));
        if (db)
            rows = m_items.load(*db, *m_model, order, column, filter);
        else
            m_items.forget();
    } catch (const DbError &e) {
        // The list shows nothing rather than a box at each key typed.
        qCInfo(zelData).noquote() << "media list left empty:" << e.description();
        m_items.forget();
        m_model->clear();
        rows = 0;
    }
    lbltotal->setText(media::totalText(rows));
}

void frmcd::cadastrar() { frmcadcd::openForAdd(); }

void frmcd::editar()
{
    editSelected(lstlista, *m_model, [](const QString &code) { frmcadcd::openForEdit(code); });
}

void frmcd::remover()
{
    removeSelected(this, lstlista, *m_model, media::kTitleColumn, media::cadcd(), QStringLiteral("o CD/DVD/VHS "),
                   QStringLiteral("CD/DVD/VHS removido com sucesso do banco de dados!"), [this] { carregar(); });
}

void frmcd::salvarHTML() { reports::salvarHTML(this, reports::mediaListPage(), lstlista, barraprogresso, m_relatorio); }

bool frmcd::eventFilter(QObject *watched, QEvent *event)
{
    // The search column is picked, never typed.
    if (watched == cboLocalizar && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (!typed.isEmpty() && typed.at(0).isPrint())
            return true;
    }
    // Each key typed into the filter rebuilds the list before it takes effect, with the text as it stands;
    // a key that changes the text then rebuilds it again. Enter or Esc thus show the store's latest state.
    // When the list already shows what that rebuild would give, it is left as it is, so a key costs one
    // rebuild, not two.
    // With the catalogue not open (the last load could not open it), a key costs one attempt, made once
    // the key took effect, so a catalogue that stays unreachable is reported once per key, not twice.
    if (watched == txtFiltro && event->type() == QEvent::KeyPress && typedKey(*static_cast<QKeyEvent *>(event))) {
        if (!conexao().isOpen()) {
            QTimer::singleShot(0, this, [this, before = txtFiltro->text()] {
                if (txtFiltro->text() == before)
                    carregar();  // a key that left the text as it was: textChanged did not reload
            });
        } else if (!m_items.repeatsLastLoad(conexao(), m_order.current(),
                                            media::filterColumn(cboLocalizar->currentText()), txtFiltro->text())) {
            carregar();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmcd::imprimir() { printing::imprimirLista(this, lstlista, lbltotal, printing::ListKind::Media); }
