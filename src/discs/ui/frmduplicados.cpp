/*
 * Shows the catalogue's duplicate files in a list that can be saved as HTML or text, or printed.
 * abrir keeps a single window in its windowSlot: it creates the window, lets carregar read while
 * events run, and shows the window only after a finished read; a failed or cancelled read deletes
 * it. The read result stays in m_found, and every save and printout writes from it, while m_model
 * only holds the rows shown. The OperationGate ties the export buttons and any close to a running
 * save or printout.
 */
#include "discs/ui/frmduplicados.h"

#include "common/dialogs.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/pump.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discs/store/duplicatelist.h"
#include "discs/ui/filelistrun.h"
#include "discs/ui/operationgate.h"
#include "output/modimpressao.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

using zel::named;
using namespace zel::discs;

frmduplicados::frmduplicados(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmduplicados"));
    setWindowTitle(QStringLiteral("Arquivos duplicados"));
    zel::loadBackground(this);

    auto *layout = new QVBoxLayout(this);
    lblaviso = named(new QLabel(duplicatesCaveat(), this), "lblaviso");
    lblaviso->setWordWrap(true);
    layout->addWidget(lblaviso);

    m_model = new zel::ListModel(duplicateHeaders(), this);
    lstduplicados = zel::makeTableListView(this, "lstduplicados", m_model);
    layout->addWidget(lstduplicados, 1);

    lbltotal = named(new QLabel(this), "lbltotal");
    lbltotal->setTextFormat(Qt::PlainText);
    layout->addWidget(lbltotal);

    auto *buttons = new QHBoxLayout;
    cmdsalvarhtml = named(new QPushButton(QStringLiteral("Salvar em HTML"), this), "cmdsalvarhtml");
    cmdsalvartxt = named(new QPushButton(QStringLiteral("Salvar em TXT"), this), "cmdsalvartxt");
    cmdimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), this), "cmdimprimir");
    cmdsair = named(new QPushButton(QStringLiteral("Sair"), this), "cmdsair");
    buttons->addWidget(cmdsalvarhtml);
    buttons->addWidget(cmdsalvartxt);
    buttons->addWidget(cmdimprimir);
    buttons->addStretch();
    buttons->addWidget(cmdsair);
    layout->addLayout(buttons);

    m_gate = new OperationGate(this);
    m_run = std::make_unique<FileListRun>(this, m_gate);
    // Only the three export buttons follow the gate; Sair stays on, so a close can still be asked
    // for, and closeEvent defers it.
    connect(m_gate, &OperationGate::enabledChanged, this, [this](bool on) {
        for (QPushButton *b : {cmdsalvarhtml, cmdsalvartxt, cmdimprimir})
            b->setEnabled(on);
    });
    connect(m_gate, &OperationGate::closeWanted, this, &QWidget::close);
    connect(cmdsalvarhtml, &QPushButton::clicked, this, [this] { salvar(true); });
    connect(cmdsalvartxt, &QPushButton::clicked, this, [this] { salvar(false); });
    connect(cmdimprimir, &QPushButton::clicked, this, &frmduplicados::imprimir);
    connect(cmdsair, &QPushButton::clicked, this, &QWidget::close);
    resize(900, 560);
}

frmduplicados::~frmduplicados() = default;

bool frmduplicados::busy() const { return m_gate->busy(); }

frmduplicados *frmduplicados::abrir()
{
    QPointer<frmduplicados> &slot = zel::windowSlot<frmduplicados>();
    if (slot) {
        // Open: shown again as it is. Still reading (the loading dialog lets events run): it shows itself.
        return slot->m_ready ? zel::openWindow<frmduplicados>() : slot.data();
    }
    auto *w = new frmduplicados;
    // Closing deletes the window, and the QPointer slot then clears itself.
    w->setAttribute(Qt::WA_DeleteOnClose);
    slot = w;
    const QPointer<frmduplicados> self(w);
    // carregar runs events, so the user may close, and thereby delete, the window during it; self
    // tells whether w may still be touched.
    const bool read = w->carregar();
    if (!self)
        return nullptr;
    if (!read) {
        // The read failed or was cancelled: the window, never shown, is deleted.
        delete w;
        return nullptr;
    }
    return zel::openWindow<frmduplicados>();
}

bool frmduplicados::carregar()
{
    if (m_read)
        return m_ready;
    // Set before reading, so a later call returns m_ready: false while the first read still runs
    // or after it failed.
    m_read = true;

    zel::LoadingDialog shown(QStringLiteral("Procurando arquivos duplicados..."),
                             QStringLiteral(" O software está procurando os arquivos duplicados no banco de dados, "
                                            "por favor aguarde ..."));
    // Cleared first so that a Cancelar left over from an earlier operation does not stop this
    // reading at once.
    zel::cancelado = false;
    zel::EventPump pump;
    const QPointer<frmduplicados> self(this);
    pump.run();
    if (!self)
        return false;
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return false;
    Duplicates found;
    try {
        // A million files take a while: events keep running, and "Cancelar" (or the loading box closed)
        // stops the reading.
        found = findDuplicates(*db, [&pump, &self, &shown] {
            pump.tick();
            // Returning false stops the reading: the window was deleted, Cancelar was pressed, or
            // the loading dialog is gone.
            return self && !zel::cancelado && shown.dialog();
        });
    } catch (const zel::DbError &e) {
        // The loading dialog goes before the error box appears.
        shown.close();
        zel::showError(nullptr, e.description());
        return false;
    }
    // A result cut short by the tick is dropped, and nothing is shown.
    if (!self || !found.complete)
        return false;
    m_found = std::move(found);
    m_model->append(duplicateRows(m_found));
    lbltotal->setText(duplicatesSummary(m_found));
    // Set last, so that abrir's reopen path only ever shows a filled window.
    m_ready = true;
    return true;
}

void frmduplicados::select(int row)
{
    // Rows outside the list are ignored; the export runs hand row numbers to this through their
    // row callback.
    if (row < 0 || row >= m_model->count())
        return;
    const QModelIndex index = m_model->index(row, 0);
    lstduplicados->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstduplicados->scrollTo(index);
}

void frmduplicados::salvar(bool html)
{
    // Guards the call itself, not only the disabled buttons.
    if (m_gate->busy())
        return;
    // The run also gets the last row's index (-1 for an empty list) and select as its row
    // callback.
    m_run->save(
        html,
        [this](QIODevice &device, bool asHtml, const RowVisit &visit) {
            // Only the text form takes the current time.
            return asHtml ? writeDuplicatesHtml(device, m_found, visit)
                          : writeDuplicatesText(device, m_found, QDateTime::currentDateTime(), visit);
        },
        m_model->count() - 1, [this](int row) { select(row); });
}

void frmduplicados::imprimir()
{
    if (m_gate->busy())
        return;
    m_run->print(
        [this](zel::printing::PrintDevice &p, const RowVisit &visit) {
            // The printout gets a callback that runs pending events.
            printDuplicates(
                p, m_found, [] { QCoreApplication::processEvents(); }, visit);
        },
        zel::printing::printErrorText(), m_model->count() - 1, [this](int row) { select(row); });
}

void frmduplicados::closeEvent(QCloseEvent *event)
{
    // A save or printout still uses the window: it closes once that ends.
    if (m_gate->busy()) {
        m_gate->askClose();
        event->ignore();
        return;
    }
    // Not busy: a normal close, which deletes a window opened by abrir.
    QWidget::closeEvent(event);
}
