#include "discs/ui/frmcontrolemidia.h"

#include "common/dialogs.h"
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/modcontrole.h"
#include "common/pump.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/reconnect.h"
#include "data/serverdialect.h"
#include "discs/scan/discimage.h"
#include "discs/scan/discwalk.h"
#include "discs/scan/drives.h"
#include "discs/scan/filetypes.h"
#include "discs/scan/readdisc.h"
#include "discs/store/discstore.h"
#include "discs/store/disctexts.h"
#include "discs/store/discupdate.h"
#include "discs/store/discwrite.h"
#include "discs/store/fileexports.h"
#include "discs/store/unfinished.h"
#include "discs/ui/discmenu.h"
#include "discs/ui/discpages.h"
#include "discs/ui/filelistrun.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmeditar.h"
#include "discs/ui/operationgate.h"
#include "output/modimpressao.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <thread>

using zel::named;
using namespace zel::discs;

namespace {

zel::ListModel *fileModel(QObject *parent, const QStringList &headers)
{
    auto *model = new zel::ListModel(headers, parent);
    model->setIconProvider(&iconPicture);
    return model;
}

const QString kSearchCaption = QStringLiteral("Localizando arquivos ....");
const QString kSearchText = QStringLiteral(
    "O software está localizando os arquivos com os dados informados, por favor aguarde este processo pode demorar "
    "dependendo do tamanho do banco de dados.");

// The loading dialog, found again after events ran (its "Cancelar" closes it).
frmcarregando *loading() { return zel::existingWindow<frmcarregando>(); }

void setBar(int value)
{
    if (frmcarregando *w = loading())
        w->setBar(value);
}

void setBarEnd(int end)
{
    if (frmcarregando *w = loading())
        w->setBarEnd(end);
}

// Shows the rows read: one insertion, so the view lays itself out once (a
// million rows take a fraction of a second; in chunks each chunk would lay out
// every row again). Nothing is added when stop() says so.
void showRows(zel::ListModel *model, zel::RowBatch &rows, const std::function<bool()> &stop)
{
    if (!(stop && stop())) {
        const int n = int(rows.size());
        model->append(std::move(rows));
        setBar(n);
    }
    rows.clear();
}

// The writing dialog at row i of n, when it is still open.
void showWriting(int i, int n)
{
    if (frmadicionando *d = zel::existingWindow<frmadicionando>())
        d->showRow(i, n);
}

// Another computer holds the catalogue while a disc is written: the writing dialog says so and painting runs
// (a transaction may be open: the user's input waits); every so often the person is asked whether to go on.
class WriteWait {
public:
    WriteWait(QWidget *owner, QString caption) : m_owner(owner), m_caption(std::move(caption)) {}
    bool operator()(int waitedMs, bool removing)
    {
        if (waitedMs == 0)
            m_askAt = waitBeforeAskingMs();  // a new wait
        if (frmadicionando *d = zel::existingWindow<frmadicionando>())
            d->showText(texts::waitingForLock(removing, waitedMs / 1000));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (waitedMs < m_askAt)
            return true;
        m_askAt = waitedMs + waitBeforeAskingMs();
        return zel::dialogs().question(m_owner, m_caption, texts::keepWaiting(removing, waitedMs / 1000));
    }

private:
    QWidget *m_owner;
    QString m_caption;
    qint64 m_askAt = waitBeforeAskingMs();
};

// The catalogue a disc from root is written to, in the checks' order: not the system's drive, the catalogue
// opened, and one that may be written (refused: the operation's message for why). nullptr once the person
// has been told why not.
zel::Connection *catalogueToWrite(QWidget *window, const QString &root,
                                  const std::function<QString(const QString &)> &refused)
{
    if (isSystemDrive(root)) {
        zel::warn(window, QStringLiteral("Erro"), texts::systemDrive());
        return nullptr;
    }
    zel::Connection *db = zel::catalogueConnection();
    if (db && db->readOnly()) {
        zel::critical(window, QStringLiteral("Erro"), refused(zel::readOnlyDescription(*db)));
        return nullptr;
    }
    return db;
}

// Starts the listing of a disc or image, with the loading dialog shown as created (caption, texts
// and "Cancelar" of its own): events run once, and the hooks through which the scan moves the bar,
// lets events run and sees "Cancelar". The pump must outlive the hooks.
ScanHooks startScan(zel::LoadingDialog &shown, zel::EventPump &pump)
{
    zel::cancelado = false;
    shown.dialog()->setBarEnd(2);
    pump.run();
    ScanHooks hooks;
    hooks.setRange = setBarEnd;
    hooks.setValue = setBar;
    hooks.events = [&pump](bool now) {
        if (now)
            pump.run();
        else
            pump.tick();
    };
    hooks.cancelled = [] { return zel::cancelado; };
    return hooks;
}

}  // namespace

frmcontrolemidia::frmcontrolemidia(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmcontrolemidia"));
    setWindowTitle(QStringLiteral("Controle de arquivos em CD e DVD"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/toolbar/arquivo.svg")));
    m_gate = new OperationGate(this);
    m_exports = std::make_unique<FileListRun>(this, m_gate);
    m_incluir = fileModel(this, includeListHeaders());
    m_arquivos = fileModel(this, fileListHeaders());
    m_arquivos->setDateColumns({kDateColumn});
    m_localizar = fileModel(this, fileListHeaders());
    m_localizar->setDateColumns({kDateColumn});

    picmenu = new DiscMenu(this);
    m_pages = new QStackedWidget(this);
    m_principal = new InfoPage(m_pages);
    m_search = new SearchPage(m_localizar, m_pages);
    m_include = new IncludePage(m_incluir, m_pages);
    m_list = new ListPage(m_arquivos, m_pages);
    for (QFrame *page : std::initializer_list<QFrame *>{m_principal, m_search, m_include, m_list}) {
        page->setFrameShape(QFrame::StyledPanel);
        m_pages->addWidget(page);
    }
    auto *row = new QHBoxLayout(this);
    row->addWidget(picmenu);
    row->addWidget(m_pages, 1);

    connect(picmenu, &DiscMenu::pageWanted, this, [this](Panel page) {
        switch (page) {
        case Panel::Principal:
            showPanel(Panel::Principal);
            break;
        case Panel::Localizar:
            carregarloc();
            break;
        case Panel::Incluir:
            showPanel(Panel::Incluir);
            if (!m_gate->busy())
                m_include->refreshDrives();  // a disc inserted since is offered at once
            break;
        case Panel::Lista:
            carregarlista();
            break;
        }
    });

    connect(m_include, &IncludePage::incluirClicked, this, &frmcontrolemidia::incluir);
    connect(m_include, &IncludePage::verificarClicked, this, &frmcontrolemidia::verificar);
    connect(m_include, &IncludePage::htmlClicked, this, [this] { salvarLista(true, true); });
    connect(m_include, &IncludePage::textClicked, this, [this] { salvarLista(true, false); });
    connect(m_include, &IncludePage::printClicked, this, [this] { imprimirLista(true); });
    // Discs inserted, swapped or ejected while the window is open: the drive list follows.
    m_driveTimer = new QTimer(this);
    m_driveTimer->setObjectName(QStringLiteral("tmrdrives"));
    m_driveTimer->setInterval(2000);
    connect(m_driveTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !m_gate->busy())
            m_include->refreshDrives();
    });
    m_driveTimer->start();

    connect(m_search, &SearchPage::exibirTudoClicked, this, [this] {
        if (!m_gate->busy())
            exibirTudo();
    });
    connect(m_search, &SearchPage::localizarClicked, this, &frmcontrolemidia::localizar);
    connect(m_search, &SearchPage::limparClicked, this, &frmcontrolemidia::limpar);

    connect(m_list, &ListPage::filesWanted, this, &frmcontrolemidia::listarArquivos);
    connect(m_list, &ListPage::atualizarWanted, this, &frmcontrolemidia::atualizar);
    connect(m_list, &ListPage::editarClicked, this, &frmcontrolemidia::editarCd);
    connect(m_list, &ListPage::removerClicked, this, &frmcontrolemidia::removerCd);
    connect(m_list, &ListPage::htmlClicked, this, [this] { salvarLista(false, true); });
    connect(m_list, &ListPage::textClicked, this, [this] { salvarLista(false, false); });
    connect(m_list, &ListPage::printClicked, this, [this] { imprimirLista(false); });

    // One operation at a time: the others' buttons are off meanwhile; a close asked for meanwhile, then
    // what was deferred, come when it ends.
    connect(m_gate, &OperationGate::enabledChanged, this, [this](bool on) {
        m_include->setOperationsEnabled(on);
        m_list->setOperationsEnabled(on);
        m_search->setOperationsEnabled(on);
    });
    connect(m_gate, &OperationGate::idle, this, &frmcontrolemidia::afterBusy);
    connect(m_gate, &OperationGate::closeWanted, this, &QWidget::close);

    showPanel(Panel::Principal);
    resize(960, 640);
    zel::loadBackground(this);
}

frmcontrolemidia::~frmcontrolemidia() = default;

void frmcontrolemidia::showPanel(Panel panel)
{
    QFrame *const pages[] = {m_principal, m_search, m_include, m_list};
    m_pages->setCurrentWidget(pages[int(panel)]);
    picmenu->choose(panel);
}

void frmcontrolemidia::carregarlista()
{
    showPanel(Panel::Lista);
    listaDEcd();
}

void frmcontrolemidia::carregarloc() { showPanel(Panel::Localizar); }

void frmcontrolemidia::closeEvent(QCloseEvent *event)
{
    // A running operation still uses the window: ask it to stop, and close afterwards.
    if (m_gate->busy()) {
        zel::cancelado = true;
        m_gate->askClose();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool frmcontrolemidia::busy() const { return m_gate->busy(); }

void frmcontrolemidia::afterBusy()
{
    if (m_gate->busy())
        return;  // another operation began meanwhile; it calls again when it ends
    if (m_gate->takeDeferred()) {
        listaDEcd();
        return;
    }
    followSelection();
}

void frmcontrolemidia::followSelection()
{
    const QString title = m_list->selectedTitle();
    if (!m_gate->busy() && !title.isEmpty() && title != m_listedTitle)
        listarArquivos();
}

// ---- Include and verify ---------------------------------------------------

void frmcontrolemidia::incluir()
{
    if (m_gate->busy())
        return;
    const OperationGate::Hold busy(m_gate);
    const QString title = m_include->title();
    if (title.isEmpty()) {
        m_include->focusTitle();
        zel::warn(this, QStringLiteral("Erro"), texts::emptyTitle());
        return;
    }
    zel::Connection *db = catalogueToWrite(this, m_include->chosenRoot(),
                                           [](const QString &why) { return texts::writeFailed(why, 0); });
    if (!db)
        return;
    m_replaceUnfinished = false;
    try {
        // A disc of this title whose write never ended may be replaced, if the person agrees.
        if (titleExists(*db, title)) {
            if (!isUnfinished(*db, title) ||
                !zel::dialogs().question(this, QStringLiteral("Adicionar"), texts::unfinishedReplaceQuestion(title))) {
                zel::warn(this, QStringLiteral("Erro"), texts::duplicateTitle());
                m_include->focusTitle();
                return;
            }
            m_replaceUnfinished = true;
        }
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description());
        return;
    }
    // The disc is written with the values checked here: the fields are locked
    // while the walk and the write let events run.
    const QString dataType = m_include->dataType();
    const QString comment = m_include->comment();
    const LockedWhile locked = m_include->lockFields();
    if (!walkAndList(true))
        return;
    if (m_incluir->count() == 0) {
        zel::info(this, QStringLiteral("Adicionar"),
                  QStringLiteral("Nenhum arquivo foi encontrado neste cd/dvd; nada foi incluído no banco de dados."));
        m_include->setStatus(QStringLiteral("0 arquivos."));
        noteUnreadable(QStringLiteral("Adicionar"));
        return;
    }
    if (gravar(title, dataType, comment))
        noteUnreadable(QStringLiteral("Adicionar"));
}

void frmcontrolemidia::verificar()
{
    if (m_gate->busy())
        return;
    const OperationGate::Hold busy(m_gate);
    if (isSystemDrive(m_include->chosenRoot())) {
        zel::warn(this, QStringLiteral("Erro"), texts::systemDrive());
        return;
    }
    if (!walkAndList(false))
        return;
    m_include->setStatus(QString::number(m_incluir->count()) + QStringLiteral(" arquivos."));
    noteUnreadable(QStringLiteral("Verificar"));
}

void frmcontrolemidia::noteUnreadable(const QString &title)
{
    // The result's own message and status stay as they are; this comes after them, so the
    // user knows the list (and what was stored) lacks what the disc could not give.
    if (m_unreadable == 0)
        return;
    m_include->setStatus(m_include->status() + QLatin1Char('\n') + texts::unreadableCount(m_unreadable) +
                         QLatin1Char('.'));
    QStringList shown;
    for (const QString &path : std::as_const(m_unreadablePaths))
        shown << QDir::toNativeSeparators(path);
    const QString text = texts::unreadableList(m_unreadable, shown);
    zel::warn(this, title, text);
}

bool frmcontrolemidia::walkAndList(bool include)
{
    // The disc may have been ejected or swapped since the drive was chosen.
    const bool there = m_include->driveStillThere();
    return listRoot(
        m_include->chosenRoot(), there, include ? IconCaller::Include : IconCaller::Verify, *m_incluir,
        [this] { m_include->setStatus(QStringLiteral("A operação foi cancelada")); }, m_include->archiveContents());
}

bool frmcontrolemidia::listRoot(const QString &root, bool there, IconCaller caller, zel::ListModel &list,
                                const std::function<void()> &onCancel, bool archives)
{
    // The loading dialog, as created (its own caption, texts and "Cancelar"), opens once the disc can be read.
    std::optional<zel::LoadingDialog> shown;
    std::optional<zel::EventPump> pump;
    DiscRead read = readDisc(root, there, archives, caller, list, [&] {
        shown.emplace(zel::LoadingDialog::Opening::AsCreated);
        pump.emplace();
        return startScan(*shown, *pump);
    });
    m_unreadable = read.unreadable;
    m_unreadablePaths.clear();
    for (const std::string &path : read.unreadablePaths)
        m_unreadablePaths << QString::fromStdString(path);
    m_gaps = std::move(read.gaps);
    switch (read.outcome) {
    case DiscRead::Outcome::Listed:
        return true;
    case DiscRead::Outcome::Cancelled:
        onCancel();
        return false;
    case DiscRead::Outcome::Unreadable:
        zel::critical(this, QStringLiteral("erro"), texts::unreadableDrive());
        return false;
    case DiscRead::Outcome::ImageRefused:
        if (shown)
            shown->close();
        zel::critical(this, QStringLiteral("Erro"), imageErrorMessage(root, read.imageError));
        return false;
    }
    return false;
}

void frmcontrolemidia::CadastrarArquivos()
{
    if (m_gate->busy())
        return;
    const OperationGate::Hold busy(m_gate);
    gravar(m_include->title(), m_include->dataType(), m_include->comment());
}

bool frmcontrolemidia::gravar(const QString &title, const QString &dataType, const QString &comment)
{
    const int n = m_incluir->count();
    // From here to the end nothing may close or replace the catalogue file under the write.
    const zel::WriteInProgress writing;
    zel::openWindow<frmadicionando>()->setRowCount(n);
    zel::EventPump pump;
    pump.run();

    auto show = [this, n](int i) {
        showWriting(i, n);
        m_include->setCurrentRow(i - 1);
    };
    int current = 0;
    StoreHooks hooks;
    hooks.progress = [&current](int i, int) { current = i; };
    // Events run between slices only, each slice about one pump interval of work.
    hooks.sliceDone = [&pump] { return pump.due(); };
    hooks.committed = [&](int written, int) {
        show(written);
        pump.run();
    };
    // Another computer holds the file: the slice stays open and whole while the program waits as long
    // as a person would, and asks before it gives up (what was stored is then removed).
    WriteWait wait(this, QStringLiteral("Adicionar"));
    hooks.waiting = [&wait](int waitedMs, WaitFor what) { return wait(waitedMs, what == WaitFor::Removing); };
    hooks.replaceUnfinished = std::exchange(m_replaceUnfinished, false);
    pump.run();  // the first slice begins now, not before the opening
    const StoreResult out = storeDisc(zel::databasePath(), zel::databaseKey(), *m_incluir,
                                      DiscFields{title, dataType, comment}, QDate::currentDate(), hooks);
    if (out.status == StoreResult::Status::OpenFailed) {
        if (frmadicionando *d = zel::existingWindow<frmadicionando>())
            d->close();
        zel::reportOpenError(out.error);
        m_include->setStatus(storeStatusLine(out));
        return false;
    }
    if (!out.stored()) {
        show(current);  // the row that could not be written
        frmadicionando *d = zel::existingWindow<frmadicionando>();
        modnotopo::notopo(QStringLiteral("desativo"), d);
        zel::critical(this, QStringLiteral("Erro"), storeFailureMessage(out));
        modnotopo::notopo(QStringLiteral("ativo"), zel::existingWindow<frmadicionando>());
        m_include->setStatus(storeStatusLine(out));
        if (out.status == StoreResult::Status::TitleTaken)
            m_include->focusTitle();
        return false;
    }
    if (n > 0)
        show(n);
    if (frmadicionando *d = zel::existingWindow<frmadicionando>())
        d->close();
    zel::info(this, QStringLiteral("Adicionar"),
              out.replaced ? texts::included() + QLatin1Char('\n') + texts::unfinishedReplaced(title)
                           : texts::included());
    m_include->setStatus(texts::fileCount(n));
    return true;
}

// ---- Browsing ---------------------------------------------------------------

void frmcontrolemidia::listaDEcd()
{
    if (m_gate->busy()) {
        m_gate->defer();  // reloaded as soon as the running operation ends
        return;
    }
    const OperationGate::Hold busy(m_gate);
    zel::LoadingDialog shown(
        QStringLiteral("Carregando CD/DVD..."),
        QStringLiteral(
            " O software está carregando a lista de CD's e DVD's que estão cadastrados no banco de dados, por "
            "favor aguarde ..."));
    QFont f = shown.dialog()->lbltexto->font();
    f.setPointSize(12);
    shown.dialog()->lbltexto->setFont(f);
    shown.dialog()->cmdcancelar->setVisible(false);
    zel::EventPump pump;
    pump.run();
    QStringList titles, unfinished;
    if (zel::Connection *db = zel::catalogueConnection()) {
        try {
            titles = discTitles(*db);
            unfinished = unfinishedDiscs(*db);
        } catch (const zel::DbError &e) {
            shown.close();
            zel::showError(this, e.description());
        }
    }
    m_list->setTitles(titles);
    // Discs whose write never ended are offered for removal once this load is over, each once a window.
    for (const QString &t : std::as_const(m_offeredUnfinished))
        unfinished.removeAll(t);
    if (!unfinished.isEmpty())
        QTimer::singleShot(0, this, [this, unfinished] { offerUnfinished(unfinished); });
}

void frmcontrolemidia::offerUnfinished(const QStringList &titles)
{
    if (m_gate->busy())
        return;
    bool removed = false;
    for (const QString &title : titles) {
        m_offeredUnfinished.insert(title);
        if (!zel::dialogs().question(this, QStringLiteral("Cd/dvd incompleto"), texts::unfinishedOffer(title)))
            continue;
        zel::Connection *db = zel::catalogueConnection();
        if (!db)
            return;
        if (db->readOnly()) {
            zel::showError(this, zel::readOnlyDescription(*db));
            return;
        }
        try {
            removeDisc(*db, title);
            removed = true;
        } catch (const zel::DbError &e) {
            zel::showError(this, e.description());
            return;
        }
    }
    if (removed)
        listaDEcd();
}

void frmcontrolemidia::listarArquivos()
{
    if (m_gate->busy())
        return;  // listed when the running operation ends (afterBusy)
    const QString title = m_list->selectedTitle();
    if (title.isEmpty())
        return;
    const OperationGate::Hold busy(m_gate);
    m_listedTitle = title;
    zel::LoadingDialog shown;
    zel::EventPump pump;
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;
    m_arquivos->clear();
    m_shownTitle = title;
    zel::RowBatch rows;
    try {
        rows = discFiles(*db, title, [&pump] {
            pump.tick();
            return true;
        });
    } catch (const zel::DbError &e) {
        shown.close();
        zel::showError(this, e.description());
        return;
    }
    // A stored disc has files: another computer removed or renamed this one since it was listed. The list
    // is read again once this operation ends.
    if (rows.empty()) {
        shown.close();
        zel::showError(this, texts::discGone(title));
        m_gate->defer();
        return;
    }
    setBarEnd(int(rows.size()));
    pump.run();
    showRows(m_arquivos, rows, {});
    m_list->layOutFiles();
    pump.run();
    shown.close();
    m_list->setFileCount(QStringLiteral("Este cd/dvd possuí %1 arquivos.").arg(m_arquivos->count()));
}

void frmcontrolemidia::exibirTudo()
{
    showFound(
        [](zel::Connection &c, const ReadTick &tick, std::function<void()> changed,
           const std::function<void(std::unique_ptr<zel::RowSource>)> &shown) {
            return allFilesOnDemand(c, tick, std::move(changed), shown);
        },
        true);
}

void frmcontrolemidia::localizar()
{
    if (m_gate->busy())
        return;
    const Criteria criteria = m_search->criteria();
    if (criteria.empty()) {
        exibirTudo();
        return;
    }
    showFound(
        [&criteria](zel::Connection &c, const ReadTick &tick, std::function<void()> changed,
                    const std::function<void(std::unique_ptr<zel::RowSource>)> &) {
            return searchFilesOnDemand(c, criteria, tick, std::move(changed));
        },
        false);
}

void frmcontrolemidia::connectionLost()
{
    m_search->setConnectionLost(true);
    if (!m_serverWatch) {
        m_serverWatch = new QTimer(this);
        m_serverWatch->setInterval(kServerWatchMs);
        connect(m_serverWatch, &QTimer::timeout, this, &frmcontrolemidia::askServer);
    }
    m_serverWatch->start();
}

void frmcontrolemidia::askServer()
{
    if (m_askingServer)
        return;
    // Made again meanwhile, by another operation of the program that needed it.
    const zel::Connection &c = zel::conexao();
    if (c.isServer() && c.healthy()) {
        serverBack();
        return;
    }
    // Asked on a thread of its own: a silent network holds the question for seconds, never the window. The
    // connection is made again here, between operations, as any operation's opening would make it.
    m_askingServer = true;
    QPointer<frmcontrolemidia> self(this);
    std::thread([self, location = zel::databasePath()] {
        const bool answers = zel::serverAnswers(location);
        QMetaObject::invokeMethod(
            qApp,
            [self, answers] {
                if (!self)
                    return;
                self->m_askingServer = false;
                if (answers && !self->busy() && zel::reconnectCatalogue())
                    self->serverBack();
            },
            Qt::QueuedConnection);
    }).detach();
}

void frmcontrolemidia::serverBack()
{
    if (m_serverWatch)
        m_serverWatch->stop();
    m_search->setConnectionLost(false);
    m_localizar->rereadSource();
}

void frmcontrolemidia::showFound(const FoundReader &read, bool everything)
{
    const OperationGate::Hold busy(m_gate);
    // From here on a notice queued by an earlier list (its rows changed) is that list's, not this one's:
    // it may still run while events run below.
    const quint64 reading = ++m_foundRead;
    // Exibir Tudo empties the result before it reads; a search once the store has answered.
    if (everything) {
        m_localizar->clear();
        m_search->setOutOfDate(false);
    }
    m_search->setConnectionLost(false);
    if (m_serverWatch)
        m_serverWatch->stop();
    zel::LoadingDialog shown(kSearchCaption, kSearchText);
    zel::cancelado = false;
    zel::EventPump pump;
    if (everything)
        pump.run();
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;
    // The list keeps the rows' keys and reads their cells as they are shown: it says so when they may have
    // changed since (told from a paint, so only noted here and shown once events run).
    QPointer<frmcontrolemidia> self(this);
    auto changed = [self, reading] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, reading] {
                if (!self || self->m_foundRead != reading)
                    return;
                // Rows that could not be read because the server's connection broke are not a change.
                const zel::Connection &c = zel::conexao();
                if (zel::isServerLocation(zel::databasePath()) && !(c.isServer() && c.healthy()))
                    self->connectionLost();
                else
                    self->m_search->setOutOfDate(true);
            },
            Qt::QueuedConnection);
    };
    std::unique_ptr<zel::RowSource> rows;
    // Exibir Tudo shows its first rows at once, the scroll bar spanning the rows expected; the others fill in as
    // their keys come (each time events run), the list's end following the count once they are all read.
    bool early = false;
    const auto shownEarly = [this, &early](std::unique_ptr<zel::RowSource> partial) {
        m_localizar->setSource(std::move(partial));
        m_search->layOutFound();
        early = true;
    };
    try {
        // A million rows take a while to read: events keep running, and "Cancelar" stops the reading.
        rows = read(
            *db,
            [this, &pump, &early] {
                if (pump.due()) {
                    if (early && m_localizar->source()) {
                        // The rows shown so far, of those expected, on the loading dialog's bar too.
                        m_localizar->sourceChanged();
                        setBarEnd(m_localizar->count());
                        setBar(int(m_localizar->source()->ready()));
                    }
                    pump.run();
                }
                return !zel::cancelado;
            },
            changed, shownEarly);
    } catch (const zel::DbError &e) {
        if (early)
            m_localizar->clear();
        shown.close();
        zel::showError(this, e.description());
        return;
    }
    if (!everything)
        m_search->setOutOfDate(false);
    const size_t found = rows ? rows->count() : 0;
    if (found == 0) {
        if (!everything || early)
            m_localizar->clear();
        shown.close();
        zel::info(this, QStringLiteral("Localizar"),
                  everything ? QStringLiteral("Nenhum arquivo foi encontrado!")
                             : QStringLiteral("Nenhum arquivo foi encontrado com os dados informados!"));
        return;
    }
    setBarEnd(int(found));
    pump.run();
    // The new result takes the place of the one shown (a search's), in one step.
    if (!zel::cancelado) {
        if (early)
            m_localizar->sourceChanged();  // the same rows, now all read
        else
            m_localizar->setSource(std::move(rows));
        setBar(int(found));
    } else if (!everything || early) {
        m_localizar->clear();
    }
    m_search->layOutFound();
    shown.close();
    m_search->clear(false);
}

void frmcontrolemidia::limpar()
{
    if (m_gate->busy())
        return;
    m_search->clear(true);
}

// ---- Editing and removal ------------------------------------------------------

void frmcontrolemidia::editarCd()
{
    const QString title = m_list->selectedTitle();
    if (title.isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("Nenhum cd/dvd selecionado!"));
        return;
    }
    // The comment and data type offered are those of this disc's files, listed now if another disc's are shown.
    if (!m_gate->busy() && m_shownTitle != title)
        listarArquivos();
    frmeditar *editor = zel::openWindow<frmeditar>();
    if (m_arquivos->count() > 0 && m_shownTitle == title)
        editor->abrir(title, m_arquivos->text(0, 2), m_arquivos->text(0, 3));
    else
        editor->abrir(title);
}

void frmcontrolemidia::removerCd()
{
    if (m_gate->busy())
        return;
    const QString title = m_list->selectedTitle();
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;  // the user has been told why
    if (db->readOnly()) {
        zel::showError(this, zel::readOnlyDescription(*db));
        return;
    }
    if (!zel::dialogs().question(this, QStringLiteral("Remover cd"),
                                 QStringLiteral("Tem certeza que deseja deletar o cd-rom ") + title +
                                     QStringLiteral(" e todo seu conteúdo?")))
        return;
    try {
        // Another computer removed or renamed the disc since it was listed: the list shows it as it is now.
        if (removeDisc(*db, title) == 0 && !title.isEmpty()) {
            zel::showError(this, texts::discGone(title));
            listaDEcd();
            return;
        }
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description());
        return;
    }
    zel::info(this, QStringLiteral("Confirmação"), QStringLiteral("O cd-rom foi removido com sucesso!"));
    listaDEcd();
}

// ---- Updating a disc -----------------------------------------------------------

void frmcontrolemidia::atualizar(const QString &root)
{
    if (m_gate->busy())
        return;
    const QString caption = QStringLiteral("Atualizar cd/dvd");
    // The disc chosen now is the one updated, whatever is chosen while the walk lets events run.
    const QString title = m_list->selectedTitle();
    if (title.isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("Nenhum cd/dvd selecionado!"));
        return;
    }
    const OperationGate::Hold busy(m_gate);
    zel::Connection *db = catalogueToWrite(this, root, [](const QString &why) { return texts::updateFailed(why, 0); });
    if (!db)
        return;
    // The contents of archives are read when the include page's box says so, or when the disc was catalogued
    // with them (an update without them would drop every entry). A disc whose write never ended is not
    // updated: it is removed or included again.
    bool archives = m_include->archiveContents();
    try {
        if (isUnfinished(*db, title)) {
            zel::warn(this, caption, texts::unfinishedRefused(title));
            return;
        }
        if (!archives)
            archives = discHasArchiveEntries(*db, title);
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description() + QLatin1Char('\n') + texts::nothingChanged());
        return;
    }
    // Listed exactly as an include lists it, into a list of its own (the include list stays as it is).
    zel::ListModel listed(includeListHeaders());
    bool cancelled = false;
    if (!listRoot(
            root, !root.isEmpty(), IconCaller::Include, listed, [&cancelled] { cancelled = true; }, archives)) {
        if (cancelled)
            zel::info(this, caption, texts::updateCancelled());
        return;
    }
    const ListingGaps gaps = m_gaps;
    // What could not be read is missing from the list: its stored rows are kept as they are.
    if (m_unreadable > 0) {
        QStringList shown;
        for (const QString &path : std::as_const(m_unreadablePaths))
            shown << QDir::toNativeSeparators(path);
        zel::warn(this, caption, texts::unreadableList(m_unreadable, shown));
    }
    if (listed.count() == 0) {
        zel::info(this, caption, texts::updateNoFiles());
        return;
    }
    // Events ran during the walk: the catalogue is reached anew.
    db = zel::catalogueConnection();
    if (!db)
        return;
    DiscComparison compared;
    try {
        compared = compareDisc(*db, title, listed, gaps);
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description() + QLatin1Char('\n') + texts::nothingChanged());
        return;
    }
    if (compared.disc.rows == 0) {
        // Removed or renamed elsewhere since it was listed: the disc list is read again afterwards.
        zel::showError(this, texts::discGone(title) + QLatin1Char('\n') + texts::nothingChanged());
        m_gate->defer();
        return;
    }
    if (compared.lost()) {
        zel::warn(this, caption, texts::updateLost(compared));
        return;
    }
    if (!compared.changes.any()) {
        zel::info(this, caption, texts::upToDate(title, compared.changes));
        return;
    }
    if (!zel::dialogs().question(this, caption, texts::updateQuestion(title, QDir::toNativeSeparators(root), compared)))
        return;

    // From here to the end nothing may close or replace the catalogue file under the write.
    const zel::WriteInProgress writing;
    const int n = listed.count();
    zel::openWindow<frmadicionando>()->setRowCount(n);
    zel::EventPump pump;
    pump.run();

    // One transaction: only painting and timers run while it is open, the user's input waits.
    auto paint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    UpdateHooks hooks;
    QElapsedTimer slice;  // the pump's clock is not reset by painting alone
    slice.start();
    hooks.sliceDone = [&slice] { return slice.elapsed() >= 30; };
    hooks.sliceEnded = [&](int written, int) {
        showWriting(written, n);
        paint();
        slice.restart();
    };
    WriteWait wait(this, caption);
    hooks.waiting = [&wait](int waitedMs) { return wait(waitedMs, false); };
    const UpdateResult out = applyUpdate(zel::databasePath(), zel::databaseKey(), compared.disc, listed,
                                         QDate::currentDate(), hooks);
    if (frmadicionando *d = zel::existingWindow<frmadicionando>())
        d->close();
    switch (out.status) {
    case UpdateResult::Status::Applied:
        zel::info(this, caption, texts::updated(title));
        m_listedTitle.clear();  // its files are listed again once this ends
        return;
    case UpdateResult::Status::OpenFailed:
        zel::reportOpenError(out.error);
        return;
    case UpdateResult::Status::DiscGone:
        m_gate->defer();
        break;
    default:
        break;
    }
    zel::critical(this, QStringLiteral("Erro"), updateFailureMessage(out, title));
}

// ---- Exports ------------------------------------------------------------------

void frmcontrolemidia::selectFileRow(bool include, int row)
{
    if (include)
        m_include->selectRow(row);
    else
        m_list->selectRow(row);
}

void frmcontrolemidia::salvarLista(bool include, bool html)
{
    if (m_gate->busy())
        return;
    zel::ListModel *model = include ? m_incluir : m_arquivos;
    // The disc list's page is written even without rows (its table then has the heading row only).
    if (model->count() == 0 && (include || !html)) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("A lista de arquivos está vazia!"));
        return;
    }
    m_exports->save(*model, include ? FileList::Include : FileList::Disc, html,
                    [this, include](int row) { selectFileRow(include, row); });
}

void frmcontrolemidia::imprimirLista(bool include)
{
    if (m_gate->busy() || zel::printing::printoutRunning())
        return;
    zel::ListModel *model = include ? m_incluir : m_arquivos;
    if (model->count() == 0) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("A lista de arquivos está vazia!"));
        return;
    }
    if (!include && m_list->selectedTitle().isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("Selecione um cd-rom/dvd-rom!"));
        return;
    }
    const QString count = include ? QStringLiteral("Você tem %1 arquivos neste cd-rom/dvd-rom").arg(model->count())
                                  : m_list->fileCount();
    const QString error = QStringLiteral(
        "Ocorreu um erro ao tentar imprimir verifique se a impressora está ligada e conectada ao seu computador");
    m_exports->print(*model, include ? FileList::Include : FileList::Disc, count,
                     include ? error : error + QLatin1Char('!'),
                     [this, include](int row) { selectFileRow(include, row); });
}
