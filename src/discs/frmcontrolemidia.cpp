/*
 * Window for cataloguing the files of CDs, DVDs, folders and .iso images into the database,
 * browsing and searching what is stored, editing or removing a disc and exporting or printing file
 * lists. Four panels share one area and showPanel keeps only one visible, driven by the menu
 * buttons on the left. Each long operation holds a Busy guard that sets m_busy and disables the
 * action buttons; other entry points return, or defer through m_listaPending, while it is set.
 * When the outermost guard ends it queues either a close asked for meanwhile or afterBusy, which
 * reloads the disc list or catches up with the selected disc. Progress goes through the shared
 * frmcarregando dialog, looked up again after events ran because its "Cancelar" may have closed
 * it; zel::cancelado is the cancel flag that scans, searches and closeEvent share.
 */
#include "discs/frmcontrolemidia.h"

#include "common/dialogs.h"
#include "common/listmodel.h"
#include "common/modcontrole.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discs/discimage.h"
#include "discs/discstore.h"
#include "discs/disctexts.h"
#include "discs/discwalk.h"
#include "discs/drives.h"
#include "discs/fileexports.h"
#include "discs/filetypes.h"
#include "discs/frmadicionando.h"
#include "common/frmcarregando.h"
#include "discs/frmeditar.h"
#include "common/pump.h"
#include "common/textfield.h"
#include "reports/modimpressao.h"
#include "reports/salvarhtml.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>


using zel::named;
using namespace zel::discs;

namespace {

// The menu button of the visible panel gets this colour and the other three get kUnselected
// (showPanel).
const QColor kSelected(255, 224, 192);
const QColor kUnselected(255, 255, 192);

// The colour is set both in the palette and in a style sheet; the style sheet also left-aligns the
// caption and pads it by 4 px.
void setButtonColour(QPushButton *button, const QColor &colour)
{
    QPalette p = button->palette();
    p.setColor(QPalette::Button, colour);
    button->setPalette(p);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; text-align: left; padding: 4px; }")
                              .arg(colour.name()));
}

// Panel titles: bold, six points above the label's default size.
QLabel *heading(const QString &text, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    label->setFont(f);
    return label;
}

// Plain text format shows the info texts literally; word wrap and top-left alignment let them flow
// down the panel.
QLabel *infoText(const QString &text, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), name);
    // Every text field of the include and search panels is limited to 250 characters.
    edit->setMaxLength(250);
    zel::keepOutControls(edit);
    return edit;
}

// Editable, so any data type can be typed; NoInsert keeps typed values out of the list of
// suggestions. Index -1 makes the edit text show initial ("Misto" for include, empty for search)
// instead of the first item.
QComboBox *dataTypes(QWidget *parent, const char *name, const QString &initial)
{
    auto *combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems({QStringLiteral("Programas"), QStringLiteral("Backup"), QStringLiteral("Músicas"),
                     QStringLiteral("VideoClips"), QStringLiteral("Misto")});
    combo->setCurrentIndex(-1);
    combo->setEditText(initial);
    zel::typedAsIs(combo);
    return combo;
}

zel::ListModel *fileModel(QObject *parent, const QStringList &headers)
{
    auto *model = new zel::ListModel(headers, parent);
    // Rows carry icon numbers; the model turns them into pictures through iconPicture, so each
    // picture is loaded once.
    model->setIconProvider(&iconPicture);
    return model;
}

// Texts of the information panel; each begins with the run of spaces that indents its first line.
const QString kInfoText = QStringLiteral(
    "        Este recurso do software permite que você cadastre todos os seus arquivos que estão em CD e/ou DVD no banco "
    "de dados do software, tornando assim mais fácil sua localização quando necessário. Abaixo há mais informações "
    "sobre a função de cada botão do menu.");
const QString kInfoLista = QStringLiteral(
    "       Está tela mostra todos os cd's/dvd's cadastrados no banco de dados é onde você pode, remover e/ou imprimir um "
    "CD/DVD");
const QString kInfoIncluir = QStringLiteral(
    "        Permite que você cadastre todos os arquivos de um determinado cd/dvd, basta inserir o cd/dvd no driver, "
    "clicar neste botão, cadastrar um nome para o cd-rom que o software automaticamente cadastra todos os arquivos "
    "contidos nele.");
const QString kInfoLocalizar = QStringLiteral(
    "        Permite que você localize um determinado arquivo que foi anteriormente cadastrado utilizando o botão "
    "''Incluír CD/DVD'', o software irá mostrar onde o arquivo se encontra, ou seja, em qual CD/DVD.");

const QString kSearchCaption = QStringLiteral("Localizando arquivos ....");
const QString kSearchText = QStringLiteral(
    "O software está localizando os arquivos com os dados informados, por favor aguarde este processo pode demorar "
    "dependendo do tamanho do banco de dados.");

// The loading dialog, found again after events ran (its "Cancelar" closes it).
frmcarregando *loading() { return zel::existingWindow<frmcarregando>(); }

void setBar(int value)
{
    // Does nothing when the dialog is gone, for instance after "Cancelar" closed it while events
    // ran.
    if (frmcarregando *w = loading())
        w->progressobarra->setValue(value);
}

void setBarEnd(int end)
{
    if (frmcarregando *w = loading())
        w->progressobarra->setRange(0, end);
}

// Shows the rows read: one insertion, so the view lays itself out once (a
// million rows take a fraction of a second; in chunks each chunk would lay out
// every row again). Nothing is added when stop() says so.
void showRows(zel::ListModel *model, zel::RowBatch &rows, const std::function<bool()> &stop)
{
    // A null or false stop appends the whole batch in one call and moves the bar to its size; rows
    // is emptied either way.
    if (!(stop && stop())) {
        const int n = int(rows.size());
        model->append(std::move(rows));
        setBar(n);
    }
    rows.clear();
}

// Fields disabled for the length of an operation that relies on their values.
class LockedWhile {
public:
    // Only widgets enabled now are recorded and disabled, so the destructor re-enables just those
    // and leaves ones that were already off as they were. QPointer skips a widget deleted
    // meanwhile.
    explicit LockedWhile(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets) {
            if (w->isEnabled()) {
                m_widgets << QPointer<QWidget>(w);
                w->setEnabled(false);
            }
        }
    }
    ~LockedWhile()
    {
        for (const QPointer<QWidget> &w : m_widgets) {
            if (w)
                w->setEnabled(true);
        }
    }
    // Not copyable, so exactly one object restores each widget.
    LockedWhile(const LockedWhile &) = delete;
    LockedWhile &operator=(const LockedWhile &) = delete;

private:
    QList<QPointer<QWidget>> m_widgets;
};

// How long the write waits for another computer's lock before it asks whether to go on waiting.
constexpr qint64 kWaitBeforeAsking = 60000;

// Starts the listing of a disc or image: the loading dialog as created (caption, texts and
// "Cancelar" of its own), events run once, and the hooks through which the scan moves the bar,
// lets events run and sees "Cancelar". The pump must outlive the hooks.
ScanHooks startScan(zel::EventPump &pump)
{
    // The flag is cleared and any former dialog closed before a fresh one opens, so a "Cancelar"
    // pressed earlier cannot stop this scan. The range 0..2 holds until the scan sets the real one
    // through setRange.
    zel::cancelado = false;
    frmcarregando::fechar();
    frmcarregando *dialog = zel::openWindow<frmcarregando>();
    dialog->progressobarra->setRange(0, 2);
    pump.run();
    ScanHooks hooks;
    hooks.setRange = setBarEnd;
    hooks.setValue = setBar;
    // events(true) runs the pump in full and events(false) only ticks it. The lambda holds pump by
    // reference, hence the lifetime rule above.
    hooks.events = [&pump](bool now) {
        if (now)
            pump.run();
        else
            pump.tick();
    };
    // Read at each call, so "Cancelar", or closeEvent setting the flag, is seen by the running
    // scan.
    hooks.cancelled = [] { return zel::cancelado; };
    return hooks;
}

// Walk and listing of a disc image file, as walkAndList does for a drive: the
// same loading dialog, events, cancel and status. An image that cannot be read
// is reported and lists nothing.
bool listImage(QWidget *window, const QString &file, zel::ListModel &list, QLabel *status, IconCaller caller)
{
    DiscImage image(file);
    // One exit for both a failed check and a scan that reports Failed: it closes the dialog, shows
    // the image's own error and returns false.
    auto refuse = [&] {
        frmcarregando::fechar();
        zel::critical(window, QStringLiteral("Erro"),
                      imageErrorMessage(file, image.error()));
        return false;
    };
    // Checked before the list is cleared, so an image that cannot be read leaves the former list
    // on screen.
    if (!image.check())
        return refuse();
    list.clear();
    zel::EventPump pump;
    const ScanHooks hooks = startScan(pump);
    switch (scanImage(image, caller, list, hooks)) {
    // The dialog stays open on success; incluir and verificar close it after walkAndList returns.
    case ImageOutcome::Listed:
        return true;
    case ImageOutcome::Cancelled:
        status->setText(QStringLiteral("A operação foi cancelada"));
        frmcarregando::fechar();
        return false;
    case ImageOutcome::Failed:
        break;
    }
    return refuse();
}

}  // namespace

// Marks the window busy for one operation: a second include, verify, export
// or listing cannot start while one runs.
class frmcontrolemidia::Busy {
public:
    // m_was keeps the busy state found, so a guard nested inside another restores true and only
    // the outermost one re-enables buttons and queues the follow-up.
    explicit Busy(frmcontrolemidia *w) : m_w(w), m_was(w->m_busy)
    {
        w->m_busy = true;
        setEnabled(false);
    }
    ~Busy()
    {
        // The window may have been deleted while the operation let events run; then nothing is
        // touched.
        if (!m_w)
            return;
        m_w->m_busy = m_was;
        if (!m_was) {
            setEnabled(true);
            // Both calls are queued, so they run after the operation's stack has unwound and
            // m_busy is already false; the queued close then passes closeEvent, which only ignores
            // the close while busy.
            if (m_w->m_closeAsked)
                QMetaObject::invokeMethod(m_w.data(), &QWidget::close, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(m_w.data(), &frmcontrolemidia::afterBusy, Qt::QueuedConnection);
        }
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    void setEnabled(bool on)
    {
        // The menu, search, limpar, edit and remove buttons stay enabled; their handlers test
        // m_busy themselves or, for listaDEcd, defer.
        for (QPushButton *b : {m_w->cmdiinluir, m_w->cmdverificar, m_w->cmdihtml, m_w->cmditxt, m_w->cmdiimprimir,
                               m_w->cmdcsalvarhtml, m_w->cmdcsalvartxt, m_w->cmdcimprimir, m_w->cmdpasta})
            b->setEnabled(on);
    }
    QPointer<frmcontrolemidia> m_w;
    bool m_was;
};

frmcontrolemidia::frmcontrolemidia(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmcontrolemidia"));
    setWindowTitle(QStringLiteral("Controle de arquivos em CD e DVD"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/toolbar/arquivo.svg")));
    // The models exist before the build functions run, because the panels' views are made on them.
    // Only the stored-file lists get kDateColumn as a date column; the include list does not.
    m_incluir = fileModel(this, includeListHeaders());
    m_arquivos = fileModel(this, fileListHeaders());
    m_arquivos->setDateColumns({kDateColumn});
    m_localizar = fileModel(this, fileListHeaders());
    m_localizar->setDateColumns({kDateColumn});

    // buildIncluir ends by filling the drive combo, so a drive is chosen before the window first
    // shows.
    buildMenu();
    auto *area = new QWidget(this);
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    buildPrincipal();
    buildLocalizar();
    buildIncluir();
    buildLista();
    // All four panels sit in one vertical layout; showPanel hides every panel but one, so only one
    // takes the space.
    for (QFrame *panel : {picprincipal, piclocalizar, picincluir, piclista}) {
        panel->setFrameShape(QFrame::StyledPanel);
        stack->addWidget(panel);
    }
    auto *row = new QHBoxLayout(this);
    row->addWidget(picmenu);
    row->addWidget(area, 1);

    connect(cmdprincipalm, &QPushButton::clicked, this, [this] { showPanel(Panel::Principal); });
    connect(cmdlocalizarm, &QPushButton::clicked, this, &frmcontrolemidia::carregarloc);
    // While an operation runs the panel still switches, but the drive list is left alone.
    connect(cmdincluirm, &QPushButton::clicked, this, [this] {
        showPanel(Panel::Incluir);
        if (!m_busy)
            refreshDrives();  // a disc inserted since is offered at once
    });
    connect(cmdlistam, &QPushButton::clicked, this, &frmcontrolemidia::carregarlista);
    connect(cmdiinluir, &QPushButton::clicked, this, &frmcontrolemidia::incluir);
    connect(cmdverificar, &QPushButton::clicked, this, &frmcontrolemidia::verificar);
    // "...": a folder (a mounted disc, a copied disc) or a disc image file, read without mounting it.
    auto *choices = new QMenu(cmdpasta);
    // Both choices go through chooseFolder, which remembers the folder or image so refreshDrives
    // keeps offering it.
    auto *mnupasta = named(choices->addAction(QStringLiteral("Uma pasta...")), "mnupasta");
    auto *mnuimagem = named(choices->addAction(QStringLiteral("Uma imagem de cd/dvd (.iso)...")), "mnuimagem");
    cmdpasta->setMenu(choices);
    connect(mnupasta, &QAction::triggered, this, [this] {
        // The dialog opens at the root chosen now.
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Selecione o local"), chosenRoot());
        if (!folder.isEmpty())
            chooseFolder(folder);
    });
    // The files shown are always those of the chosen disc, however it was chosen: a click, the arrow
    // keys, Home/End or typing its first letters. A click on the disc already chosen lists it again.
    connect(lstcds, &QListWidget::itemSelectionChanged, this, [this] { listarArquivos(nullptr); });
    // itemSelectionChanged lists any newly selected disc. A click on the disc already selected
    // changes no selection, so it is caught here: m_titleBeforePress, set by eventFilter at the
    // press, equals the clicked title only then. A click on another disc differs from it and is
    // left to itemSelectionChanged, so it is not listed twice.
    connect(lstcds, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item && item->isSelected() && item->text() == m_titleBeforePress)
            listarArquivos(item);
    });
    // The filter sees mouse presses on the list before the selection changes.
    lstcds->viewport()->installEventFilter(this);
    // Discs inserted, swapped or ejected while the window is open: the drive list follows.
    m_driveTimer = new QTimer(this);
    m_driveTimer->setObjectName(QStringLiteral("tmrdrives"));
    m_driveTimer->setInterval(2000);
    // Every two seconds while visible and idle; refreshDrives leaves the combo untouched when
    // nothing changed.
    connect(m_driveTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !m_busy)
            refreshDrives();
    });
    m_driveTimer->start();
    connect(mnuimagem, &QAction::triggered, this, [this] {
        const QString image = zel::dialogs().openFile(this, QStringLiteral("Selecione a imagem do cd/dvd"),
                                                      QStringLiteral("Imagens de cd/dvd (*.iso)"), chosenRoot());
        if (!image.isEmpty())
            chooseFolder(image);
    });
    connect(cmdlexibirtudo, &QPushButton::clicked, this, [this] {
        // exibirTudo has no busy test of its own, so it is made here.
        if (!m_busy)
            exibirTudo();
    });
    connect(cmdlocalizar, &QPushButton::clicked, this, &frmcontrolemidia::localizar);
    connect(cmdllimpar, &QPushButton::clicked, this, &frmcontrolemidia::limpar);
    connect(cmdeditarcd, &QPushButton::clicked, this, &frmcontrolemidia::editarCd);
    connect(cmdcremover, &QPushButton::clicked, this, &frmcontrolemidia::removerCd);
    // First argument: include list (true) or disc list; second: HTML (true) or text.
    connect(cmdihtml, &QPushButton::clicked, this, [this] { salvarLista(true, true); });
    connect(cmditxt, &QPushButton::clicked, this, [this] { salvarLista(true, false); });
    connect(cmdiimprimir, &QPushButton::clicked, this, [this] { imprimirLista(true); });
    connect(cmdcsalvarhtml, &QPushButton::clicked, this, [this] { salvarLista(false, true); });
    connect(cmdcsalvartxt, &QPushButton::clicked, this, [this] { salvarLista(false, false); });
    connect(cmdcimprimir, &QPushButton::clicked, this, [this] { imprimirLista(false); });

    showPanel(Panel::Principal);
    resize(960, 640);
    zel::loadBackground(this);
}

frmcontrolemidia::~frmcontrolemidia() = default;

void frmcontrolemidia::buildMenu()
{
    picmenu = named(new QFrame(this), "picmenu");
    // The menu column has a fixed width, and its background brush is the resource picture, tiled
    // by QBrush.
    picmenu->setFixedWidth(190);
    picmenu->setAutoFillBackground(true);
    QPalette p = picmenu->palette();
    p.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/icons/discs/menu-fundo.svg"))));
    picmenu->setPalette(p);
    Label1 = named(new QLabel(QStringLiteral("..:: Menu ::.."), picmenu), "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    // Each menu button takes its icon from the discs resource folder under the given picture name.
    auto button = [this](const QString &caption, const char *name, const char *picture) {
        auto *b = named(new QPushButton(QIcon(QStringLiteral(":/icons/discs/%1.svg").arg(QLatin1String(picture))), caption,
                                        picmenu),
                        name);
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(36);
        return b;
    };
    cmdprincipalm = button(QStringLiteral("Menu Principal"), "cmdprincipalm", "menu-principal");
    cmdlocalizarm = button(QStringLiteral("Localizar Arquivo"), "cmdlocalizarm", "menu-localizar");
    cmdincluirm = button(QStringLiteral("Incluír CD/DVD"), "cmdincluirm", "menu-incluir");
    cmdlistam = button(QStringLiteral("Lista de CD/DVD"), "cmdlistam", "menu-lista");
    auto *box = new QVBoxLayout(picmenu);
    box->addWidget(Label1);
    for (QPushButton *b : {cmdprincipalm, cmdlocalizarm, cmdincluirm, cmdlistam})
        box->addWidget(b);
    box->addStretch(1);
}

void frmcontrolemidia::buildPrincipal()
{
    picprincipal = named(new QFrame(this), "picprincipal");
    lblprincipal = heading(QStringLiteral("Menu Principal"), picprincipal, "lblprincipal");
    lblinformacoes = boldLabel(QStringLiteral("Informações:"), picprincipal, "lblinformacoes");
    lblinformacoestexto = infoText(kInfoText, picprincipal, "lblinformacoestexto");
    lblinfolista = boldLabel(QStringLiteral("Lista de CD/DVD:"), picprincipal, "lblinfolista");
    lblinfolistatexto = infoText(kInfoLista, picprincipal, "lblinfolistatexto");
    lblinfoincluir = boldLabel(QStringLiteral("Incluír CD/DVD:"), picprincipal, "lblinfoincluir");
    lblinfoincluirtexto = infoText(kInfoIncluir, picprincipal, "lblinfoincluirtexto");
    lblinfolocalizar = boldLabel(QStringLiteral("Localizar arquivo:"), picprincipal, "lblinfolocalizar");
    lblinfolocalizartexto = infoText(kInfoLocalizar, picprincipal, "lblinfolocalizartexto");
    auto *box = new QVBoxLayout(picprincipal);
    for (QWidget *w : std::initializer_list<QWidget *>{lblprincipal, lblinformacoes, lblinformacoestexto, lblinfolista,
                                                       lblinfolistatexto, lblinfoincluir, lblinfoincluirtexto,
                                                       lblinfolocalizar, lblinfolocalizartexto})
        box->addWidget(w);
    box->addStretch(1);
}

void frmcontrolemidia::buildIncluir()
{
    picincluir = named(new QFrame(this), "picincluir");
    lblincluir = heading(QStringLiteral("Incluír CD/DVD"), picincluir, "lblincluir");
    driverlocal = named(new QComboBox(picincluir), "driverlocal");
    cmdpasta = named(new QPushButton(QStringLiteral("..."), picincluir), "cmdpasta");
    cmdpasta->setToolTip(QStringLiteral("Escolher uma pasta ou uma imagem de cd/dvd (.iso)"));
    txtititulo = field(picincluir, "txtititulo");
    txtititulo->setToolTip(QStringLiteral("Título do cd/dvd"));
    txticomentario = field(picincluir, "txticomentario");
    cboidados = dataTypes(picincluir, "cboidados", QStringLiteral("Misto"));
    cmdiinluir = named(new QPushButton(QStringLiteral("ADICIONAR CD/DVD"), picincluir), "cmdiinluir");
    cmdverificar = named(new QPushButton(QStringLiteral("Verificar"), picincluir), "cmdverificar");
    lstarquivoinc = zel::makeListView(picincluir, "lstarquivoinc", m_incluir);
    // Columns 0 and 3 of the include list get fixed starting widths.
    lstarquivoinc->header()->resizeSection(0, 220);
    lstarquivoinc->header()->resizeSection(3, 360);
    lblstat = named(new QLabel(picincluir), "lblstat");
    cmdihtml = named(new QPushButton(QStringLiteral("Gerar lista em HTML"), picincluir), "cmdihtml");
    cmditxt = named(new QPushButton(QStringLiteral("Gerar lista em TXT"), picincluir), "cmditxt");
    cmdiimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), picincluir), "cmdiimprimir");

    auto *grid = new QGridLayout(picincluir);
    grid->addWidget(lblincluir, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Selecione o local:"), picincluir), 1, 0);
    auto *drive = new QHBoxLayout;
    drive->addWidget(driverlocal, 1);
    drive->addWidget(cmdpasta);
    grid->addLayout(drive, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Título do CD:"), picincluir), 2, 0);
    grid->addWidget(txtititulo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comentários:"), picincluir), 3, 0);
    grid->addWidget(txticomentario, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de dados:"), picincluir), 4, 0);
    grid->addWidget(cboidados, 4, 1);
    // The add button spans rows 2 and 3, beside the title and comment fields.
    grid->addWidget(cmdiinluir, 2, 2, 2, 1);
    grid->addWidget(cmdverificar, 4, 2);
    grid->addWidget(lstarquivoinc, 5, 0, 1, 4);
    grid->addWidget(lblstat, 6, 0, 1, 2);
    auto *exports = new QHBoxLayout;
    exports->addStretch(1);
    for (QPushButton *b : {cmdihtml, cmditxt, cmdiimprimir})
        exports->addWidget(b);
    grid->addLayout(exports, 7, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);
    // Filled here so the combo exists with its items before the constructor wires the timer.
    fillDrives();
}

void frmcontrolemidia::buildLista()
{
    piclista = named(new QFrame(this), "piclista");
    lbllista = heading(QStringLiteral("Lista de CD/DVD"), piclista, "lbllista");
    lstcds = named(new QListWidget(piclista), "lstcds");
    lstcdsarquivos = zel::makeListView(piclista, "lstcdsarquivos", m_arquivos);
    lblarquivosnocd = named(new QLabel(piclista), "lblarquivosnocd");
    cmdcremover = named(new QPushButton(QStringLiteral("Remover cd/dvd da lista"), piclista), "cmdcremover");
    cmdeditarcd = named(new QPushButton(QStringLiteral("Editar dados do cd/dvd"), piclista), "cmdeditarcd");
    cmdcsalvarhtml = named(new QPushButton(QStringLiteral("Salvar lista em HTML"), piclista), "cmdcsalvarhtml");
    cmdcsalvartxt = named(new QPushButton(QStringLiteral("Salvar lista em TXT"), piclista), "cmdcsalvartxt");
    cmdcimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), piclista), "cmdcimprimir");

    auto *grid = new QGridLayout(piclista);
    grid->addWidget(lbllista, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Lista de cd/dvd"), piclista), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Lista de arquivos no cd/dvd escolhido"), piclista), 1, 1);
    grid->addWidget(lstcds, 2, 0);
    grid->addWidget(lstcdsarquivos, 2, 1);
    grid->addWidget(lblarquivosnocd, 3, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdcremover, cmdeditarcd})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdcsalvarhtml, cmdcsalvartxt, cmdcimprimir})
        buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // The file list takes three times the width the disc list takes.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
}

void frmcontrolemidia::buildLocalizar()
{
    piclocalizar = named(new QFrame(this), "piclocalizar");
    lbllocalizar = heading(QStringLiteral("Localizar Arquivo"), piclocalizar, "lbllocalizar");
    txtlnome = field(piclocalizar, "txtlnome");
    txtltitulo = field(piclocalizar, "txtltitulo");
    txtlcomentarios = field(piclocalizar, "txtlcomentarios");
    cboldados = dataTypes(piclocalizar, "cboldados", QString());
    cmdlocalizar = named(new QPushButton(QStringLiteral("Localizar"), piclocalizar), "cmdlocalizar");
    cmdlexibirtudo = named(new QPushButton(QStringLiteral("Exibir Tudo"), piclocalizar), "cmdlexibirtudo");
    cmdllimpar = named(new QPushButton(QStringLiteral("Limpar"), piclocalizar), "cmdllimpar");
    lstlocalizar = zel::makeListView(piclocalizar, "lstlocalizar", m_localizar);

    auto *grid = new QGridLayout(piclocalizar);
    grid->addWidget(lbllocalizar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nome do arquivo:"), piclocalizar), 1, 0);
    grid->addWidget(txtlnome, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Título do CD:"), piclocalizar), 2, 0);
    grid->addWidget(txtltitulo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comentários:"), piclocalizar), 3, 0);
    grid->addWidget(txtlcomentarios, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de dados:"), piclocalizar), 4, 0);
    grid->addWidget(cboldados, 4, 1);
    grid->addWidget(cmdlocalizar, 1, 2);
    grid->addWidget(cmdlexibirtudo, 2, 2);
    grid->addWidget(cmdllimpar, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Resultado da busca:"), piclocalizar), 5, 0, 1, 3);
    grid->addWidget(lstlocalizar, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
}

void frmcontrolemidia::fillDrives()
{
    driverlocal->clear();
    // Each item keeps the drive's root as its data; chosenRoot reads that, not the caption.
    for (const Drive &d : drives().volumes())
        driverlocal->addItem(driveCaption(d), d.root);
    // The first drive is chosen, or none when no volume is found.
    driverlocal->setCurrentIndex(driverlocal->count() > 0 ? 0 : -1);
}

void frmcontrolemidia::refreshDrives()
{
    // The list that would be offered now: the volumes, then remembered folders and images that
    // still exist and are not already a volume root.
    QList<QPair<QString, QString>> offered;  // caption, root
    QStringList roots;
    for (const Drive &d : drives().volumes()) {
        offered.append({driveCaption(d), d.root});
        roots << d.root;
    }
    for (const QString &folder : std::as_const(m_chosenFolders)) {
        // A folder picked with "..." stays offered while it is there; so does a disc image file.
        if (!roots.contains(folder) && (QFileInfo(folder).isDir() || isDiscImage(folder))) {
            offered.append({QDir::toNativeSeparators(folder), folder});
            roots << folder;
        }
    }
    // Caption and root are compared item by item; when all match, the combo and the user's choice
    // are not touched.
    bool same = offered.size() == driverlocal->count();
    for (int i = 0; same && i < offered.size(); ++i)
        same = driverlocal->itemText(i) == offered[i].first && driverlocal->itemData(i).toString() == offered[i].second;
    if (same)
        return;
    const QString chosen = chosenRoot();
    driverlocal->clear();
    for (const auto &[caption, root] : offered)
        driverlocal->addItem(caption, root);
    const int at = driverlocal->findData(chosen);
    // The former root is chosen again when still offered, else the first entry, else none.
    // Example: a chosen disc that was ejected no longer appears, so the first drive becomes the
    // choice.
    driverlocal->setCurrentIndex(at >= 0 ? at : driverlocal->count() > 0 ? 0 : -1);
}

bool frmcontrolemidia::driveStillThere()
{
    const QString chosen = chosenRoot();
    refreshDrives();
    // refreshDrives keeps the chosen root whenever it is still offered, so a different chosenRoot
    // afterwards means the chosen drive, folder or image is gone. An empty choice never counts as
    // there.
    return !chosen.isEmpty() && chosenRoot() == chosen;
}

QString frmcontrolemidia::chosenRoot() const { return driverlocal->currentData().toString(); }

void frmcontrolemidia::chooseFolder(const QString &folder)
{
    // Remembered once, so refreshDrives keeps offering it; it is also added at once when the combo
    // lacks it, shown with native separators.
    if (!m_chosenFolders.contains(folder))
        m_chosenFolders << folder;
    int at = driverlocal->findData(folder);
    if (at < 0) {
        driverlocal->addItem(QDir::toNativeSeparators(folder), folder);
        at = driverlocal->count() - 1;
    }
    driverlocal->setCurrentIndex(at);
}

void frmcontrolemidia::showPanel(Panel panel)
{
    picprincipal->setVisible(panel == Panel::Principal);
    piclocalizar->setVisible(panel == Panel::Localizar);
    picincluir->setVisible(panel == Panel::Incluir);
    piclista->setVisible(panel == Panel::Lista);
    setButtonColour(cmdprincipalm, panel == Panel::Principal ? kSelected : kUnselected);
    setButtonColour(cmdlocalizarm, panel == Panel::Localizar ? kSelected : kUnselected);
    setButtonColour(cmdincluirm, panel == Panel::Incluir ? kSelected : kUnselected);
    setButtonColour(cmdlistam, panel == Panel::Lista ? kSelected : kUnselected);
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
    if (m_busy) {
        // The flag stops the scan or search at its next check; m_closeAsked makes the Busy
        // destructor queue the close once the operation has ended.
        zel::cancelado = true;
        m_closeAsked = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool frmcontrolemidia::eventFilter(QObject *watched, QEvent *event)
{
    // Only records the title; the press still goes on to the list as usual.
    if (watched == lstcds->viewport() && event->type() == QEvent::MouseButtonPress)
        m_titleBeforePress = selectedTitle();
    return QWidget::eventFilter(watched, event);
}

void frmcontrolemidia::afterBusy()
{
    if (m_busy)
        return;  // another operation began meanwhile; it calls again when it ends
    // A reload asked for while busy takes priority. listaDEcd takes its own Busy, whose end queues
    // afterBusy again, and that call then follows the selection.
    if (m_listaPending) {
        m_listaPending = false;
        listaDEcd();
        return;
    }
    followSelection();
}

void frmcontrolemidia::followSelection()
{
    const QString title = selectedTitle();
    // Lists only when the selected disc is not the one last listed, so selection changes ignored
    // while busy are caught up once.
    if (!m_busy && !title.isEmpty() && title != m_listedTitle)
        listarArquivos(nullptr);
}

// ---- Include and verify ---------------------------------------------------

void frmcontrolemidia::incluir()
{
    if (m_busy)
        return;
    // Taken before the checks, so every early return restores the buttons and queues afterBusy.
    Busy busy(this);
    const QString title = txtititulo->text();
    if (title.isEmpty()) {
        txtititulo->setFocus();
        zel::warn(this, QStringLiteral("Erro"), texts::emptyTitle());
        return;
    }
    if (isSystemDrive(chosenRoot())) {
        zel::warn(this, QStringLiteral("Erro"), texts::systemDrive());
        return;
    }
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;  // the user has been told why
    try {
        // The title must not be stored yet; a read error is shown and nothing is scanned.
        if (titleExists(*db, title)) {
            zel::warn(this, QStringLiteral("Erro"), texts::duplicateTitle());
            txtititulo->setFocus();
            return;
        }
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description());
        return;
    }
    // The disc is written with the values checked here: the fields are locked
    // while the walk and the write let events run.
    const QString dataType = cboidados->currentText();
    const QString comment = txticomentario->text();
    // dataType and comment were read above, title before the checks; the lock holds until incluir
    // returns.
    const LockedWhile locked({txtititulo, txticomentario, cboidados});
    if (!walkAndList(true))
        return;
    frmcarregando::fechar();
    // With no files nothing is written; the unreadable note still follows, since a disc whose
    // folders all failed lists nothing.
    if (m_incluir->count() == 0) {
        zel::info(this, QStringLiteral("Adicionar"),
                  QStringLiteral("Nenhum arquivo foi encontrado neste cd/dvd; nada foi incluído no banco de dados."));
        lblstat->setText(QStringLiteral("0 arquivos."));
        noteUnreadable(QStringLiteral("Adicionar"));
        return;
    }
    // The note follows only a successful write; after a failed one the error message stands alone.
    if (gravar(title, dataType, comment, true))
        noteUnreadable(QStringLiteral("Adicionar"));
}

void frmcontrolemidia::verificar()
{
    if (m_busy)
        return;
    Busy busy(this);
    // Same walk as incluir without the title checks and without writing; the count of rows listed
    // goes to the status.
    if (isSystemDrive(chosenRoot())) {
        zel::warn(this, QStringLiteral("Erro"), texts::systemDrive());
        return;
    }
    if (!walkAndList(false))
        return;
    frmcarregando::fechar();
    lblstat->setText(QString::number(m_incluir->count()) + QStringLiteral(" arquivos."));
    noteUnreadable(QStringLiteral("Verificar"));
}

void frmcontrolemidia::noteUnreadable(const QString &title)
{
    // The result's own message and status stay as they are; this comes after them, so the
    // user knows the list (and what was stored) lacks what the disc could not give.
    if (m_unreadable == 0)
        return;
    // Singular and plural texts follow the count.
    const QString count = m_unreadable == 1
                              ? QStringLiteral("1 pasta ou arquivo deste cd/dvd não pôde ser lido")
                              : QStringLiteral("%1 pastas ou arquivos deste cd/dvd não puderam ser lidos").arg(m_unreadable);
    lblstat->setText(lblstat->text() + QLatin1Char('\n') + count + QLatin1Char('.'));
    QString text = count + (m_unreadable == 1 ? QStringLiteral(" e ficou fora da lista:") : QStringLiteral(" e ficaram fora da lista:"));
    for (const QString &path : std::as_const(m_unreadablePaths))
        text += QLatin1Char('\n') + QDir::toNativeSeparators(path);
    // Only some paths may have been kept; the rest are counted. Example: 5 unreadable with 3 paths
    // kept gives three lines and "(e mais 2)".
    if (m_unreadable > size_t(m_unreadablePaths.size()))
        text += QStringLiteral("\n(e mais %1)").arg(m_unreadable - size_t(m_unreadablePaths.size()));
    zel::warn(this, title, text);
}

bool frmcontrolemidia::walkAndList(bool include)
{
    // Reset first, so an image listing or a refused drive reports nothing left from a former walk.
    m_unreadable = 0;
    m_unreadablePaths.clear();
    // The disc may have been ejected or swapped since the drive was chosen.
    const bool there = driveStillThere();
    if (there && isDiscImage(chosenRoot()))
        return listImage(this, chosenRoot(), *m_incluir, lblstat, include ? IconCaller::Include : IconCaller::Verify);
    DiscWalk walk(chosenRoot());
    // Checked before the list is cleared, so an unreadable drive leaves the former list.
    if (!there || chosenRoot().isEmpty() || !walk.readable()) {
        zel::critical(this, QStringLiteral("erro"), texts::unreadableDrive());
        return false;
    }
    m_incluir->clear();
    zel::EventPump pump;
    const ScanHooks hooks = startScan(pump);
    const ScanOutcome outcome =
        scanDisc(walk, include ? IconCaller::Include : IconCaller::Verify, *m_incluir, hooks);
    // The unreadable counts are taken even when the scan was cancelled.
    m_unreadable = walk.unreadableCount();
    for (const std::string &path : walk.unreadablePaths())
        m_unreadablePaths << QString::fromStdString(path);
    if (outcome == ScanOutcome::Cancelled) {
        lblstat->setText(QStringLiteral("A operação foi cancelada"));
        frmcarregando::fechar();
        return false;
    }
    // The dialog is still open here; the caller closes it.
    return true;
}

void frmcontrolemidia::CadastrarArquivos()
{
    // Writes the fields' current values as an existing title (newTitle false), without the checks
    // incluir makes.
    gravar(txtititulo->text(), cboidados->currentText(), txticomentario->text(), false);
}

bool frmcontrolemidia::gravar(const QString &title, const QString &dataType, const QString &comment, bool newTitle)
{
    // n is the row count when the write starts; every "x de n" message uses it.
    const int n = m_incluir->count();
    // From here to the end nothing may close or replace the catalogue file under the write.
    const zel::WriteInProgress writing;
    // The "adicionando" dialog counts 0..n rows.
    frmadicionando *dialog = zel::openWindow<frmadicionando>();
    dialog->progresso->setRange(0, n);
    zel::EventPump pump;
    pump.run();

    // The write's own connection, on the file the setting names now: a change
    // of location, a backup or a test of another file made meanwhile through
    // the program-wide connection cannot take it away, and the saves of other
    // windows stay in their own transactions.
    zel::Connection db;
    // A failure to open closes the progress dialog, reports it and leaves the status at 0 of n
    // written.
    try {
        zel::openCatalogue(db, zel::databasePath(), zel::databaseKey());
    } catch (const zel::DbError &e) {
        if (frmadicionando *d = zel::existingWindow<frmadicionando>())
            d->close();
        zel::reportOpenError(e.description());
        lblstat->setText(QStringLiteral("0 de %1 arquivos foram gravados no banco de dados.").arg(n));
        return false;
    }

    // i is a 1-based count of rows written; the current row of the list is row i - 1.
    auto show = [this, n](int i) {
        if (frmadicionando *d = zel::existingWindow<frmadicionando>()) {
            d->lbladicionando->setText(QStringLiteral("Adiconando arquivo %1 de %2").arg(i).arg(n));
            d->progresso->setValue(i);
        }
        lstarquivoinc->setCurrentIndex(m_incluir->index(i - 1, 0));
    };
    int current = 0;
    pump.run();  // the first batch's slice begins now, not before the opening
    WriteHooks hooks;
    hooks.newTitle = newTitle;
    hooks.batchSize = writeBatchRows();
    // Keeps the last row reported, so a failure can point at it.
    hooks.progress = [&current](int i, int) { current = i; };
    // Events run between batches only, each batch about one pump interval of work.
    hooks.sliceDone = [&pump] { return pump.due(); };
    // After each commit the progress shows the rows written and events run.
    hooks.committed = [&](int written) {
        show(written);
        pump.run();
    };
    // Another computer holds the file: the batch stays open and whole while the
    // program waits as long as a person would, and asks before it gives up.
    db.setBusyTimeout(250);
    qint64 askAt = kWaitBeforeAsking;
    // A wait of 0 starts a new wait and resets the first question to 60 s. true goes on waiting;
    // at askAt the user is asked, and the next question is set 60 s after the current wait.
    // Example: asked at 60 s and answered yes, the next question comes at about 120 s.
    hooks.busy = [&](int waitedMs) {
        if (waitedMs == 0)
            askAt = kWaitBeforeAsking;  // a new wait
        if (frmadicionando *d = zel::existingWindow<frmadicionando>())
            d->lbladicionando->setText(
                QStringLiteral("O banco de dados está em uso por outro computador; aguardando para gravar (%1 s)...")
                    .arg(waitedMs / 1000));
        // A transaction is open: only painting and timers run, the user's input waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (waitedMs < askAt)
            return true;
        askAt = waitedMs + kWaitBeforeAsking;
        return zel::dialogs().question(
            this, QStringLiteral("Adicionar"),
            QStringLiteral("O banco de dados está em uso por outro computador há %1 segundos. Continuar aguardando "
                           "para gravar os arquivos?")
                .arg(waitedMs / 1000));
    };
    const DiscFields fields{title, dataType, comment};
    // Every file gets today's date.
    const WriteOutcome out = writeDisc(db, *m_incluir, fields, QDate::currentDate(), hooks);
    // Closed before any message, so no lock is held while the user reads it.
    db.close();
    if (out.failed) {
        show(current);  // the row that could not be written
        frmadicionando *d = zel::existingWindow<frmadicionando>();
        // The dialog's notopo state goes to "desativo" around the error box and back to "ativo"
        // after it.
        modnotopo::notopo(QStringLiteral("desativo"), d);
        zel::critical(this, QStringLiteral("Erro"),
                      QStringLiteral("Ocorreu o seguinte erro ao tenta cadastrar os arquivos: ") + out.error +
                          QStringLiteral(" - ") + QString::number(out.code) + QLatin1Char('\n') +
                          QStringLiteral("%1 de %2 arquivos foram gravados no banco de dados.").arg(out.written).arg(n));
        modnotopo::notopo(QStringLiteral("ativo"), zel::existingWindow<frmadicionando>());
        lblstat->setText(QStringLiteral("%1 de %2 arquivos foram gravados no banco de dados.").arg(out.written).arg(n));
        return false;
    }
    // With n = 0 there is no row to select, so the final progress step is skipped.
    if (n > 0)
        show(n);
    if (frmadicionando *d = zel::existingWindow<frmadicionando>())
        d->close();
    zel::info(this, QStringLiteral("Adicionar"),
              QStringLiteral("Todos os arquivos foram incluídos com sucesso no banco de dados"));
    lblstat->setText(QString::number(n) + QStringLiteral(" arquivos."));
    return true;
}

// ---- Browsing ---------------------------------------------------------------

void frmcontrolemidia::listaDEcd()
{
    // Deferred while busy; afterBusy runs it when the operation ends.
    if (m_busy) {
        m_listaPending = true;  // reloaded as soon as the running operation ends
        return;
    }
    Busy busy(this);
    frmcarregando *dialog = zel::openWindow<frmcarregando>();
    dialog->setWindowTitle(QStringLiteral("Carregando CD/DVD..."));
    dialog->lbltexto->setText(QStringLiteral(
        " O software está carregando a lista de CD's e DVD's que estão cadastrados no banco de dados, por favor aguarde ..."));
    QFont f = dialog->lbltexto->font();
    f.setPointSize(12);
    dialog->lbltexto->setFont(f);
    // The catalogue read has no cancel check, so "Cancelar" is hidden.
    dialog->cmdcancelar->setVisible(false);
    zel::EventPump pump;
    pump.run();
    QStringList titles;
    if (zel::Connection *db = zel::catalogueConnection()) {
        try {
            titles = discTitles(*db);
        } catch (const zel::DbError &e) {
            frmcarregando::fechar();
            zel::showError(this, e.description());
        }
    }
    // Cleared even when the read failed or no connection exists, so the list then shows no discs.
    // The selection change this fires reaches listarArquivos, which returns while busy; afterBusy
    // follows the selection later.
    lstcds->clear();
    lstcds->addItems(titles);
    frmcarregando::fechar();
}

QString frmcontrolemidia::selectedTitle() const
{
    const QList<QListWidgetItem *> items = lstcds->selectedItems();
    // The first selected item, or empty when none is selected.
    return items.isEmpty() ? QString() : items.first()->text();
}

void frmcontrolemidia::listarArquivos(QListWidgetItem *)
{
    if (m_busy)
        return;  // listed when the running operation ends (afterBusy)
    const QString title = selectedTitle();
    if (title.isEmpty())
        return;
    Busy busy(this);
    // Set before reading, so followSelection does not retry this title even when the read fails.
    m_listedTitle = title;
    zel::openWindow<frmcarregando>();
    zel::EventPump pump;
    zel::Connection *db = zel::catalogueConnection();
    if (!db) {
        frmcarregando::fechar();
        return;
    }
    m_arquivos->clear();
    // Marks whose files m_arquivos holds; editarCd relies on it.
    m_shownTitle = title;
    zel::RowBatch rows;
    try {
        // This read only lets events run and always goes on; it cannot be cancelled.
        rows = discFiles(*db, title, [&pump] {
            pump.tick();
            return true;
        });
    } catch (const zel::DbError &e) {
        frmcarregando::fechar();
        zel::showError(this, e.description());
        return;
    }
    if (rows.empty()) {
        frmcarregando::fechar();
        return;
    }
    setBarEnd(int(rows.size()));
    pump.run();
    // No stop function: every row read is shown.
    showRows(m_arquivos, rows, {});
    pump.run();
    frmcarregando::fechar();
    lblarquivosnocd->setText(QStringLiteral("Este cd/dvd possuí %1 arquivos.").arg(m_arquivos->count()));
}

void frmcontrolemidia::exibirTudo()
{
    // everything = true: the list is emptied before reading and a result of no rows gets the
    // general message.
    showFound([](zel::Connection &c, const ReadTick &tick) { return allFiles(c, tick); }, true);
}

void frmcontrolemidia::localizar()
{
    if (m_busy)
        return;
    const Criteria criteria{txtltitulo->text(), txtlcomentarios->text(), txtlnome->text(), cboldados->currentText()};
    // With no criterion the search is the same as "Exibir Tudo".
    if (criteria.empty()) {
        exibirTudo();
        return;
    }
    // criteria is captured by reference; showFound reads synchronously, so the local outlives the
    // lambda's use.
    showFound([&criteria](zel::Connection &c, const ReadTick &tick) { return searchFiles(c, criteria, tick); },
              false);
}

void frmcontrolemidia::showFound(const std::function<zel::RowBatch(zel::Connection &, const ReadTick &)> &read,
                                 bool everything)
{
    // The busy tests for "Localizar" and "Exibir Tudo" are made by their callers.
    Busy busy(this);
    // Exibir Tudo empties the result before it reads; a search once the store has answered.
    if (everything)
        m_localizar->clear();
    // A search keeps the former results on screen until the store answers, and clears them just
    // before showing; a failed read leaves them in place.
    frmcarregando *dialog = zel::openWindow<frmcarregando>();
    dialog->setWindowTitle(kSearchCaption);
    dialog->lbltexto->setText(kSearchText);
    // Reset here, so only a "Cancelar" pressed during this read stops it.
    zel::cancelado = false;
    zel::EventPump pump;
    if (everything)
        pump.run();
    zel::Connection *db = zel::catalogueConnection();
    if (!db) {
        frmcarregando::fechar();
        return;
    }
    zel::RowBatch rows;
    try {
        // A million rows take a while to read: events keep running, and "Cancelar" stops the reading.
        rows = read(*db, [&pump] {
            pump.tick();
            return !zel::cancelado;
        });
    } catch (const zel::DbError &e) {
        frmcarregando::fechar();
        zel::showError(this, e.description());
        return;
    }
    if (!everything)
        m_localizar->clear();
    if (rows.empty()) {
        frmcarregando::fechar();
        zel::info(this, QStringLiteral("Localizar"),
                  everything ? QStringLiteral("Nenhum arquivo foi encontrado!")
                             : QStringLiteral("Nenhum arquivo foi encontrado com os dados informados!"));
        return;
    }
    setBarEnd(int(rows.size()));
    pump.run();
    // After a cancel nothing is added, even rows already read.
    showRows(m_localizar, rows, [] { return zel::cancelado; });
    frmcarregando::fechar();
    // The search fields are emptied after any read that returned rows, cancelled or not; an empty
    // result keeps them.
    txtlcomentarios->clear();
    txtltitulo->clear();
    cboldados->setEditText(QString());
    txtlnome->clear();
}

void frmcontrolemidia::limpar()
{
    if (m_busy)
        return;
    txtlcomentarios->clear();
    txtltitulo->clear();
    // Clears the fields and the results without touching the store.
    m_localizar->clear();
    cboldados->setEditText(QString());
    txtlnome->clear();
}

// ---- Editing and removal ------------------------------------------------------

void frmcontrolemidia::editarCd()
{
    // Works while busy too; then the files are not listed again and the editor may get only the
    // title.
    const QString title = selectedTitle();
    if (title.isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("Nenhum cd/dvd selecionado!"));
        return;
    }
    // The comment and data type offered are those of this disc's files, listed now if another disc's are shown.
    if (!m_busy && m_shownTitle != title)
        listarArquivos(nullptr);
    // Comment and data type come from row 0's columns 2 and 3, but only when the files shown
    // belong to the selected disc; otherwise only the title is passed.
    frmeditar *editor = zel::openWindow<frmeditar>();
    if (m_arquivos->count() > 0 && m_shownTitle == title)
        editor->abrir(title, m_arquivos->text(0, 2), m_arquivos->text(0, 3));
    else
        editor->abrir(title);
}

void frmcontrolemidia::removerCd()
{
    if (m_busy)
        return;
    const QString title = selectedTitle();
    // The connection is checked before the question, so nothing is asked when the store cannot be
    // reached.
    zel::Connection *db = zel::catalogueConnection();
    if (!db)
        return;  // the user has been told why
    if (!zel::dialogs().question(this, QStringLiteral("Remover cd"),
                                 QStringLiteral("Tem certeza que deseja deletar o cd-rom ") + title +
                                     QStringLiteral(" e todo seu conteúdo?")))
        return;
    try {
        removeDisc(*db, title);
    } catch (const zel::DbError &e) {
        zel::showError(this, e.description());
        return;
    }
    zel::info(this, QStringLiteral("Confirmação"), QStringLiteral("O cd-rom foi removido com sucesso!"));
    // The disc list is read again, so the removed disc disappears from it.
    listaDEcd();
}

namespace {

void selectRow(QTreeView *view, int row)
{
    // Out-of-range rows are ignored, so row -1 of an empty model does nothing.
    if (row >= 0 && row < view->model()->rowCount())
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Makes the row being written the selected one whenever events run (about every 30 ms): the list
// follows the export without a selection change per row.
zel::discs::RowVisit followRows(QTreeView *view, zel::EventPump &pump)
{
    // Holds view and the pump by reference; the visitor must not outlive the pump.
    return [view, &pump](int row) {
        if (pump.due()) {
            selectRow(view, row);
            pump.run();
        }
    };
}

}  // namespace

void frmcontrolemidia::salvarLista(bool include, bool html)
{
    if (m_busy)
        return;
    QTreeView *view = include ? lstarquivoinc : lstcdsarquivos;
    zel::ListModel *model = include ? m_incluir : m_arquivos;
    // The disc list's page is written even without rows (its table then has the heading row only).
    if (model->count() == 0 && (include || !html)) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("A lista de arquivos está vazia!"));
        return;
    }
    // The dialog offers the folder and name last chosen, with the extension of this export.
    const QString suffix = html ? QStringLiteral(".html") : QStringLiteral(".txt");
    QString start;
    if (!m_lastExport.isEmpty()) {
        const QFileInfo last(m_lastExport);
        // completeBaseName drops only the last suffix. Example: a former "/x/lista.html" offered
        // for a text export becomes "/x/lista.txt".
        start = last.dir().filePath(last.completeBaseName() + suffix);
    }
    const QString path =
        zel::dialogs().saveFile(this, QStringLiteral("Define o local para salvar o arquivo"),
                                html ? QStringLiteral("Arquivos HTML(*.html)") : QStringLiteral("Arquivos de texto (*.txt)"),
                                start);
    if (path.isEmpty())
        return;
    // Remembered as soon as chosen, whether the write then succeeds or not.
    m_lastExport = path;

    // Taken after the dialog, so cancelling the file choice changes nothing.
    Busy busy(this);
    QString failure;
    {
        // The file replaces a former one of the same name only once complete.
        QSaveFile file(path);
        // The inner scope ends the QSaveFile before any message; a file that was not committed is
        // discarded there and the former file stays.
        if (!file.open(QIODevice::WriteOnly)) {
            failure = zel::reports::openFailureText(path, file.errorString());
        } else {
            zel::EventPump pump;
            const zel::discs::RowVisit visit = followRows(view, pump);
            const zel::discs::FileList list = include ? zel::discs::FileList::Include : zel::discs::FileList::Disc;
            const bool written = html ? zel::discs::writeFileListHtml(file, *model, list, visit)
                                      : zel::discs::writeFileListText(file, *model, list, QDateTime::currentDateTime(),
                                                                      visit);
            // commit runs only after a complete write; either failure reports the file's error
            // string.
            if (!written || !file.commit())
                failure = zel::reports::writeFailureText(path, file.errorString());
        }
    }
    // Whatever the outcome, the last row ends up selected.
    selectRow(view, model->count() - 1);
    if (!failure.isEmpty()) {
        zel::showError(this, failure);
        return;
    }
    zel::info(this, QStringLiteral("Info"), QStringLiteral("Lista salva com sucesso!"));
}

void frmcontrolemidia::imprimirLista(bool include)
{
    // Also refused while a printout is already running.
    if (m_busy || zel::printing::printoutRunning())
        return;
    QTreeView *view = include ? lstarquivoinc : lstcdsarquivos;
    zel::ListModel *model = include ? m_incluir : m_arquivos;
    if (model->count() == 0) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("A lista de arquivos está vazia!"));
        return;
    }
    // The disc list prints only with a disc selected; its count line is the label under the file
    // list.
    if (!include && selectedTitle().isEmpty()) {
        zel::warn(this, QStringLiteral("Info"), QStringLiteral("Selecione um cd-rom/dvd-rom!"));
        return;
    }
    const QString count = include
                              ? QStringLiteral("Você tem %1 arquivos neste cd-rom/dvd-rom").arg(model->count())
                              : lblarquivosnocd->text();
    const QString error = QStringLiteral(
        "Ocorreu um erro ao tentar imprimir verifique se a impressora está ligada e conectada ao seu computador");

    // No include, listing or other export starts meanwhile, so the rows stay as they are while events run.
    Busy busy(this);
    // The pump paces followRows; the printout's own event callback runs processEvents directly.
    zel::EventPump pump;
    zel::printing::PrintoutOptions options;
    // The disc list's error text differs only by an ending "!".
    options.errorText = include ? error : error + QLatin1Char('!');
    zel::printing::runPrintout(
        this,
        [&](zel::printing::PrintDevice &p) {
            zel::discs::printFileList(p, *model, include ? zel::discs::FileList::Include : zel::discs::FileList::Disc,
                                      count, [] { QCoreApplication::processEvents(); }, followRows(view, pump));
        },
        options);
    selectRow(view, model->count() - 1);
}
