/*
 * The settings window of the personalised reports, with a media panel and a books panel built by
 * buildPanel from two static name tables and laid in the same grid cell, so mostrarPainel shows
 * one at a time. Each panel has a date filter that enables two DatePickers, three name filters
 * that each enable a lookup drop-down, and a "Visualizar na tela" button. The lookup lists are
 * filled once in the constructor. A click gathers the panel's filters in consultar, checks the
 * dates and hands them to personalizado with the panel's kind.
 */
#include "reports/frmconfigret.h"

#include "common/catalogue.h"
#include "common/catalogueui.h"
#include "common/dialogs.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "reports/datepicker.h"
#include "reports/frmrelatorio.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace zel;
using namespace zel::reports;

namespace {

const QString kDateHint = QStringLiteral(
    "Selecione está opção para mostrar apenas dados entre as datas definidas abaixo");

const QString kDateWarning = QStringLiteral(
    "Quando a caixa de seleção 'Filtrar dados por data' etiver marcada a data inicial e final devem ser informadas!");

}  // namespace

// The names and captions of one panel's controls, in order of use.
struct frmconfigret::PanelNames {
    const char *frame;
    const char *title, *titleCaption;
    const char *chkdata, *lbldatas, *data1, *data2;
    // Kept in the same order as the panel's filters; CARREGARCD reaches the drop-downs by this
    // position: 0 artist, 1 distributor, 2 genre.
    struct Name {
        const char *check, *checkCaption, *label, *labelCaption, *combo, *column;
    } names[3];
    const char *cmdnatela;
};

frmconfigret::frmconfigret(QWidget *parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmconfigret"));
    setWindowTitle(QStringLiteral("Relatório personalizado"));
    loadBackground(this);

    // Static tables of string literals, so the pointers stay valid for every window built from
    // them.
    static const PanelNames cd = {
        "piccd",
        "Label1",
        "Relatórios de CD/DVD/VHS",
        "chkdatacd",
        "Label5",
        "cbodata1cd",
        "cbodata2cd",
        {{"chkartistacd", "Filtrar dados por artista/elenco", "lblartista", "Artista/Elenco:", "cboartistacd",
          "artista"},
         {"chkgravcd", "Filtrar dados por gravadora/distribuidora", "Label7", "Gravadora/Distribuidora:", "cbogravcd",
          "dist"},
         {"chkgenerocd", "Filtrar dados por gênero", "Label3", "Gênero:", "cbogenerocd", "genero"}},
        "cmdnatelacd"};
    static const PanelNames livro = {
        "piclivro",
        "Label11",
        "Relatórios de Livros",
        "chkdataliv",
        "Label2",
        "cbodata1liv",
        "cbodata2liv",
        {{"chkautorliv", "Filtrar dados por Autor", "Label10", "Autor:", "cboautorliv", "autor"},
         {"chkeditoraliv", "Filtrar dados por editora", "Label8", "Editora:", "cboeditoraliv", "editora"},
         {"chkgeneroliv", "Filtrar dados por gênero", "Label9", "Gênero:", "cbogeneroliv", "genero"}},
        "cmdnatelaliv"};

    // Both panels take the same place; one is shown at a time.
    auto *grid = new QGridLayout(this);
    // The panels must exist before the connects below, which use the buttons buildPanel creates.
    buildPanel(m_cd, cd);
    buildPanel(m_livro, livro);
    grid->addWidget(m_cd.frame, 0, 0);
    grid->addWidget(m_livro.frame, 0, 0);
    // The media panel shows first; mostrarPainel switches panels and the title whenever the window
    // is opened.
    m_livro.frame->hide();
    connect(m_cd.cmdnatela, &QPushButton::clicked, this, &frmconfigret::cmdnatelacd_Click);
    connect(m_livro.cmdnatela, &QPushButton::clicked, this, &frmconfigret::cmdnatelaliv_Click);

    // The lists are read once, when the window loads; failures are not reported.
    // A catalogue that cannot be opened has been reported once; the lists then stay empty.
    catalogueConnection();
    CARREGARCD();
    carregarlivro();

    resize(460, 420);
}

void frmconfigret::buildPanel(Panel &p, const PanelNames &n)
{
    p.frame = named(new QFrame(this), n.frame);
    loadBackground(p.frame);
    auto *layout = new QVBoxLayout(p.frame);

    p.title = named(new QLabel(QString::fromUtf8(n.titleCaption), p.frame), n.title);
    QFont big = p.title->font();
    big.setBold(true);
    big.setPointSize(12);
    p.title->setFont(big);
    layout->addWidget(p.title);

    p.chkdata = named(new QCheckBox(QStringLiteral("Filtrar dados por data"), p.frame), n.chkdata);
    p.chkdata->setToolTip(kDateHint);
    layout->addWidget(p.chkdata);
    p.lbldatas = named(new QLabel(QStringLiteral("Mostrar apenas dados entre:"), p.frame), n.lbldatas);
    layout->addWidget(p.lbldatas);
    auto *dates = new QHBoxLayout;
    p.data1 = new DatePicker(p.frame, n.data1);
    p.data2 = new DatePicker(p.frame, n.data2);
    dates->addWidget(p.data1);
    dates->addWidget(new QLabel(QStringLiteral("e"), p.frame));
    dates->addWidget(p.data2);
    layout->addLayout(dates);
    for (DatePicker *d : {p.data1, p.data2}) {
        d->setEnabled(false);
        installFocusColour(d);
    }
    // Unchecking empties both dates, so checking the box again starts with no date instead of a
    // stale one.
    connect(p.chkdata, &QCheckBox::toggled, this, [d1 = p.data1, d2 = p.data2](bool on) {
        for (DatePicker *d : {d1, d2}) {
            d->setEnabled(on);
            if (!on)
                d->clear();
        }
    });

    // The drop-downs share one column, so they start at one edge and have one width.
    auto *names = new QGridLayout;
    names->setColumnStretch(1, 1);
    layout->addLayout(names);
    // Two grid rows per filter: the check box spans both columns of row 2i, and the label and
    // drop-down share row 2i+1 (filter 1: check box on row 2, label and drop-down on row 3).
    for (size_t i = 0; i < p.names.size(); ++i) {
        NameFilter &f = p.names[i];
        const PanelNames::Name &nn = n.names[i];
        f.column = nn.column;
        f.check = named(new QCheckBox(QString::fromUtf8(nn.checkCaption), p.frame), nn.check);
        names->addWidget(f.check, int(2 * i), 0, 1, 2);
        f.combo = catalogue::makeComboBox(p.frame, nn.combo);
        f.combo->setEnabled(false);
        f.label = named(new QLabel(QString::fromUtf8(nn.labelCaption), p.frame), nn.label);
        f.label->setBuddy(f.combo);
        names->addWidget(f.label, int(2 * i + 1), 0);
        names->addWidget(f.combo, int(2 * i + 1), 1);
        connect(f.check, &QCheckBox::toggled, this, [combo = f.combo](bool on) {
            combo->setEnabled(on);
            // Index -1 alone can leave typed text in an editable drop-down; the edit text is
            // cleared as well, so a filter that is turned back on starts blank.
            if (!on) {
                combo->setCurrentIndex(-1);
                combo->setEditText(QString());
            }
        });
    }

    p.cmdnatela = named(new QPushButton(QStringLiteral("Visualizar na tela"), p.frame), n.cmdnatela);
    layout->addWidget(p.cmdnatela, 0, Qt::AlignRight);
    layout->addStretch();
}

void frmconfigret::mostrarPainel(bool livros)
{
    m_cd.frame->setVisible(!livros);
    m_livro.frame->setVisible(livros);
    setWindowTitle(livros ? QStringLiteral("Relatório de livros") : QStringLiteral("Relatório de CD/DVD/VHS"));
}

frmconfigret *frmconfigret::abrir(bool livros)
{
    frmconfigret *w = openWindow<frmconfigret>();
    w->mostrarPainel(livros);
    return w;
}

void frmconfigret::CARREGARCD()
{
    // Each list on its own: a failing one leaves the names read before the failure and the next is read.
    Connection *db = &conexao();
    // The order of reading differs from the order of the filters; each call targets its drop-down
    // by index, so the order only decides which lists are read before a failure.
    catalogue::fillLookup(m_cd.names[0].combo, db, "cdartista", "artista");
    catalogue::fillLookup(m_cd.names[2].combo, db, "cdgenero", "genero");
    catalogue::fillLookup(m_cd.names[1].combo, db, "cddist", "dist");
}

void frmconfigret::carregarlivro()
{
    // In turn; a failure leaves the lists after it empty.
    static const std::pair<const char *, const char *> lists[] = {
        {"livautor", "autor"}, {"liveditora", "editora"}, {"livgenero", "genero"}};
    // All three are emptied first, so a reload does not duplicate names and the lists after a
    // failure stay empty.
    for (NameFilter &f : m_livro.names) {
        f.combo->clear();
        f.combo->setEditText(QString());
    }
    for (size_t i = 0; i < 3; ++i) {
        QComboBox *combo = m_livro.names[i].combo;
        QStringList names;
        bool failed = false;
        try {
            catalogue::readNames(conexao(), lists[i].first, lists[i].second, names);
        } catch (const DbError &) {
            failed = true;
        }
        // Whatever the list holds is shown, with nothing selected, so the filter starts blank even
        // when names are present.
        combo->addItems(names);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        // Stops after the failed list; the lists after it were emptied above and stay so.
        if (failed)
            return;
    }
}

void frmconfigret::consultar(Kind kind, const Panel &p)
{
    Filters filters;
    if (p.chkdata->isChecked()) {
        // Both dates must parse: an empty box or text that is not a date is refused with a warning
        // and no report is produced.
        const auto from = p.data1->date();
        const auto to = p.data2->date();
        if (!from || !to) {
            warn(this, QStringLiteral("Erro"), kDateWarning);
            return;
        }
        filters.byDate = true;
        filters.from = *from;
        filters.to = *to;
    }
    // A filter that is off matches any value, but a value there must be: a row whose column holds none
    // (NULL) is never in a personalised report, filtered or not.
    for (const NameFilter &f : p.names)
        filters.names.push_back({f.column, f.check->isChecked() ? f.combo->currentText() : QString()});
    // Runs the report with the panel's kind and filters, passing this window.
    personalizado(kind, filters, this);
}

// Each button reports on its own panel, whichever panel is currently shown.
void frmconfigret::cmdnatelacd_Click() { consultar(Kind::Media, m_cd); }

void frmconfigret::cmdnatelaliv_Click() { consultar(Kind::Books, m_livro); }
