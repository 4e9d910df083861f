/*
 * Builds the four pages of the disc window (information, search, include and disc list) as frames
 * of labels, fields and buttons in grids, and turns their buttons into signals for the code that
 * runs the window. The tables show ListModels passed in by the caller; the pages themselves only
 * read their fields, show notices and status texts, select rows and enable or disable their
 * controls. Small helpers shared by the pages make headings, wrapped plain labels, bold labels and
 * fields limited in length. The include page remembers the folders and images picked by hand, so
 * that refreshDrives offers them again beside the volumes found. The list page records the title
 * selected before each mouse press, so it can tell a second click on the same disc.
 */
#include "discs/ui/discpages.h"

#include "common/dialogs.h"
#include "common/listcolumns.h"
#include "common/listmodel.h"
#include "common/textfield.h"
#include "common/windows.h"
#include "discs/scan/discimage.h"
#include "discs/scan/drives.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using zel::named;

namespace zel::discs {

namespace {

// The heading is bold and 6 points larger than the label's default font; for example, 9 points
// becomes 15.
QLabel *heading(const QString &text, QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(text, parent), name);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    label->setFont(f);
    return label;
}

// The label shows plain text, so the texts are never read as rich text. It wraps and sits at the
// top left of its space.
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

// Each field takes at most 250 characters and is passed to zel::keepOutControls.
QLineEdit *field(QWidget *parent, const char *name)
{
    auto *edit = named(new QLineEdit(parent), name);
    edit->setMaxLength(250);
    zel::keepOutControls(edit);
    return edit;
}

// A row outside 0 to rowCount()-1, including -1, selects nothing. Otherwise ClearAndSelect with
// Rows replaces the selection with the whole row and makes that row current.
void selectViewRow(QAbstractItemView *view, int row)
{
    if (row >= 0 && row < view->model()->rowCount())
        view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Texts of the information page; each begins with the run of spaces that indents its first line.
const QString kInfoText = QStringLiteral(
    "        Este recurso do software permite que você cadastre todos os seus arquivos que estão em CD e/ou DVD no "
    "banco "
    "de dados do software, tornando assim mais fácil sua localização quando necessário. Abaixo há mais informações "
    "sobre a função de cada botão do menu.");
const QString kInfoLista = QStringLiteral("       Está tela mostra todos os cd's/dvd's cadastrados no banco de dados é "
                                          "onde você pode, remover e/ou imprimir um "
                                          "CD/DVD");
const QString kInfoIncluir = QStringLiteral(
    "        Permite que você cadastre todos os arquivos de um determinado cd/dvd, basta inserir o cd/dvd no driver, "
    "clicar neste botão, cadastrar um nome para o cd-rom que o software automaticamente cadastra todos os arquivos "
    "contidos nele.");
const QString kInfoLocalizar = QStringLiteral(
    "        Permite que você localize um determinado arquivo que foi anteriormente cadastrado utilizando o botão "
    "''Incluír CD/DVD'', o software irá mostrar onde o arquivo se encontra, ou seja, em qual CD/DVD.");

}  // namespace

// The combo is editable and suggests five data types. NoInsert keeps typed text out of the item
// list. Index -1 leaves no item chosen, and the edit text then shows initial: empty on the search
// page, "Misto" on the include page.
QComboBox *dataTypeBox(QWidget *parent, const char *name, const QString &initial)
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

// Only the widgets that were enabled are disabled and remembered. A widget that was already
// disabled is left as it is, so the destructor does not switch it on.
LockedWhile::LockedWhile(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets) {
        if (w->isEnabled()) {
            m_widgets << QPointer<QWidget>(w);
            w->setEnabled(false);
        }
    }
}

LockedWhile::~LockedWhile()
{
    // QPointer turns to null when its widget is destroyed in the meantime, so only widgets that
    // still exist are enabled again.
    for (const QPointer<QWidget> &w : m_widgets) {
        if (w)
            w->setEnabled(true);
    }
}

// ---- Information -------------------------------------------------------------

InfoPage::InfoPage(QWidget *parent) : QFrame(parent)
{
    // A heading, then four pairs of a bold title and its wrapped text. The final stretch keeps
    // them at the top of the page.
    setObjectName(QStringLiteral("picprincipal"));
    lblprincipal = heading(QStringLiteral("Menu Principal"), this, "lblprincipal");
    lblinformacoes = boldLabel(QStringLiteral("Informações:"), this, "lblinformacoes");
    lblinformacoestexto = infoText(kInfoText, this, "lblinformacoestexto");
    lblinfolista = boldLabel(QStringLiteral("Lista de CD/DVD:"), this, "lblinfolista");
    lblinfolistatexto = infoText(kInfoLista, this, "lblinfolistatexto");
    lblinfoincluir = boldLabel(QStringLiteral("Incluír CD/DVD:"), this, "lblinfoincluir");
    lblinfoincluirtexto = infoText(kInfoIncluir, this, "lblinfoincluirtexto");
    lblinfolocalizar = boldLabel(QStringLiteral("Localizar arquivo:"), this, "lblinfolocalizar");
    lblinfolocalizartexto = infoText(kInfoLocalizar, this, "lblinfolocalizartexto");
    auto *box = new QVBoxLayout(this);
    for (QWidget *w : std::initializer_list<QWidget *>{lblprincipal, lblinformacoes, lblinformacoestexto, lblinfolista,
                                                       lblinfolistatexto, lblinfoincluir, lblinfoincluirtexto,
                                                       lblinfolocalizar, lblinfolocalizartexto})
        box->addWidget(w);
    box->addStretch(1);
}

// ---- Search ------------------------------------------------------------------

SearchPage::SearchPage(ListModel *found, QWidget *parent) : QFrame(parent), m_found(found)
{
    setObjectName(QStringLiteral("piclocalizar"));
    lbllocalizar = heading(QStringLiteral("Localizar Arquivo"), this, "lbllocalizar");
    txtlnome = field(this, "txtlnome");
    txtltitulo = field(this, "txtltitulo");
    txtlcomentarios = field(this, "txtlcomentarios");
    cboldados = dataTypeBox(this, "cboldados", QString());
    cmdlocalizar = named(new QPushButton(QStringLiteral("Localizar"), this), "cmdlocalizar");
    cmdlexibirtudo = named(new QPushButton(QStringLiteral("Exibir Tudo"), this), "cmdlexibirtudo");
    cmdllimpar = named(new QPushButton(QStringLiteral("Limpar"), this), "cmdllimpar");
    lstlocalizar = zel::makeTableListView(this, "lstlocalizar", found);

    // Column 0 holds the labels, column 1 the fields and column 2 the three buttons. Column 1
    // takes the extra width, and row 6, the result table, takes the extra height.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lbllocalizar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Nome do arquivo:"), this), 1, 0);
    grid->addWidget(txtlnome, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Título do CD:"), this), 2, 0);
    grid->addWidget(txtltitulo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comentários:"), this), 3, 0);
    grid->addWidget(txtlcomentarios, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de dados:"), this), 4, 0);
    grid->addWidget(cboldados, 4, 1);
    grid->addWidget(cmdlocalizar, 1, 2);
    grid->addWidget(cmdlexibirtudo, 2, 2);
    grid->addWidget(cmdllimpar, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Resultado da busca:"), this), 5, 0, 1, 3);
    grid->addWidget(lstlocalizar, 6, 0, 1, 3);
    // The notice stays hidden until setOutOfDate(true).
    lbldesatualizada = named(new QLabel(QStringLiteral("O banco de dados foi alterado depois desta busca: a lista "
                                                       "pode não mostrar o que ele tem agora. Clique em Localizar "
                                                       "ou em Exibir Tudo para atualizá-la."),
                                        this),
                             "lbldesatualizada");
    lbldesatualizada->setWordWrap(true);
    lbldesatualizada->setTextFormat(Qt::PlainText);
    lbldesatualizada->hide();
    grid->addWidget(lbldesatualizada, 7, 0, 1, 3);
    // The notice stays hidden until setConnectionLost(true).
    lblconexaoperdida = named(new QLabel(QStringLiteral("A conexão com o servidor do banco de dados foi perdida: as "
                                                        "linhas que faltam na lista serão lidas assim que ela "
                                                        "voltar."),
                                         this),
                              "lblconexaoperdida");
    lblconexaoperdida->setWordWrap(true);
    lblconexaoperdida->setTextFormat(Qt::PlainText);
    lblconexaoperdida->hide();
    grid->addWidget(lblconexaoperdida, 8, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    // The search page runs no search itself: each button only emits its signal.
    connect(cmdlocalizar, &QPushButton::clicked, this, &SearchPage::localizarClicked);
    connect(cmdlexibirtudo, &QPushButton::clicked, this, &SearchPage::exibirTudoClicked);
    connect(cmdllimpar, &QPushButton::clicked, this, &SearchPage::limparClicked);
}

// Criteria is filled in the order title, comments, file name, data type. The order of the fields
// read here differs from the order of the rows on the page.
Criteria SearchPage::criteria() const
{
    return {txtltitulo->text(), txtlcomentarios->text(), txtlnome->text(), cboldados->currentText()};
}

// The four search fields are always emptied. The result model and both notices are cleared only
// when withResult is true.
void SearchPage::clear(bool withResult)
{
    txtlcomentarios->clear();
    txtltitulo->clear();
    if (withResult) {
        m_found->clear();
        setOutOfDate(false);
        setConnectionLost(false);
    }
    cboldados->setEditText(QString());
    txtlnome->clear();
}

// The table view lays its rows out again from the model.
void SearchPage::layOutFound() { lstlocalizar->doItemsLayout(); }

void SearchPage::setOutOfDate(bool outOfDate) { lbldesatualizada->setVisible(outOfDate); }

void SearchPage::setConnectionLost(bool lost) { lblconexaoperdida->setVisible(lost); }

// ---- Include -----------------------------------------------------------------

IncludePage::IncludePage(ListModel *files, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("picincluir"));
    lblincluir = heading(QStringLiteral("Incluír CD/DVD"), this, "lblincluir");
    driverlocal = named(new QComboBox(this), "driverlocal");
    cmdpasta = named(new QPushButton(QStringLiteral("..."), this), "cmdpasta");
    cmdpasta->setToolTip(QStringLiteral("Escolher uma pasta ou uma imagem de cd/dvd (.iso)"));
    txtititulo = field(this, "txtititulo");
    txtititulo->setToolTip(QStringLiteral("Título do cd/dvd"));
    txticomentario = field(this, "txticomentario");
    // On this page the data type starts as "Misto"; the search page's starts empty.
    cboidados = dataTypeBox(this, "cboidados", QStringLiteral("Misto"));
    chkcompactados = named(
        new QCheckBox(QStringLiteral("Incluir o conteúdo de arquivos compactados (zip, tar, 7z, rar, gz)"), this),
        "chkcompactados");
    cmdiinluir = named(new QPushButton(QStringLiteral("ADICIONAR CD/DVD"), this), "cmdiinluir");
    cmdverificar = named(new QPushButton(QStringLiteral("Verificar"), this), "cmdverificar");
    lstarquivoinc = zel::makeTableListView(this, "lstarquivoinc", files);
    lblstat = named(new QLabel(this), "lblstat");
    cmdihtml = named(new QPushButton(QStringLiteral("Gerar lista em HTML"), this), "cmdihtml");
    cmditxt = named(new QPushButton(QStringLiteral("Gerar lista em TXT"), this), "cmditxt");
    cmdiimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), this), "cmdiimprimir");

    // The add button spans rows 2 and 3 of column 2. The files table in row 6 takes the extra
    // height.
    auto *grid = new QGridLayout(this);
    grid->addWidget(lblincluir, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Selecione o local:"), this), 1, 0);
    auto *drive = new QHBoxLayout;
    drive->addWidget(driverlocal, 1);
    drive->addWidget(cmdpasta);
    grid->addLayout(drive, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Título do CD:"), this), 2, 0);
    grid->addWidget(txtititulo, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comentários:"), this), 3, 0);
    grid->addWidget(txticomentario, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tipo de dados:"), this), 4, 0);
    grid->addWidget(cboidados, 4, 1);
    grid->addWidget(cmdiinluir, 2, 2, 2, 1);
    grid->addWidget(cmdverificar, 4, 2);
    grid->addWidget(chkcompactados, 5, 1, 1, 3);
    grid->addWidget(lstarquivoinc, 6, 0, 1, 4);
    grid->addWidget(lblstat, 7, 0, 1, 2);
    auto *exports = new QHBoxLayout;
    exports->addStretch(1);
    for (QPushButton *b : {cmdihtml, cmditxt, cmdiimprimir})
        exports->addWidget(b);
    grid->addLayout(exports, 8, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
    // The combo is filled with the current volumes before any folder has been picked.
    fillDrives();

    connect(cmdiinluir, &QPushButton::clicked, this, &IncludePage::incluirClicked);
    connect(cmdverificar, &QPushButton::clicked, this, &IncludePage::verificarClicked);
    connect(cmdihtml, &QPushButton::clicked, this, &IncludePage::htmlClicked);
    connect(cmditxt, &QPushButton::clicked, this, &IncludePage::textClicked);
    connect(cmdiimprimir, &QPushButton::clicked, this, &IncludePage::printClicked);
    // "...": a folder (a mounted disc, a copied disc) or a disc image file, read without mounting it.
    auto *choices = new QMenu(cmdpasta);
    auto *mnupasta = named(choices->addAction(QStringLiteral("Uma pasta...")), "mnupasta");
    auto *mnuimagem = named(choices->addAction(QStringLiteral("Uma imagem de cd/dvd (.iso)...")), "mnuimagem");
    cmdpasta->setMenu(choices);
    connect(mnupasta, &QAction::triggered, this, [this] {
        // The dialog opens at the current choice. An empty result, as when cancelled, leaves the
        // choice unchanged.
        const QString folder = zel::dialogs().folder(window(), QStringLiteral("Selecione o local"), chosenRoot());
        if (!folder.isEmpty())
            chooseFolder(folder);
    });
    connect(mnuimagem, &QAction::triggered, this, [this] {
        const QString image = zel::dialogs().openFile(window(), QStringLiteral("Selecione a imagem do cd/dvd"),
                                                      QStringLiteral("Imagens de cd/dvd (*.iso)"), chosenRoot());
        // An image path is stored and offered just like a folder.
        if (!image.isEmpty())
            chooseFolder(image);
    });
}

QString IncludePage::title() const { return txtititulo->text(); }
QString IncludePage::comment() const { return txticomentario->text(); }
QString IncludePage::dataType() const { return cboidados->currentText(); }
bool IncludePage::archiveContents() const { return chkcompactados->isChecked(); }
void IncludePage::focusTitle() { txtititulo->setFocus(); }
// The title, comment and data type stay disabled while the returned object lives.
LockedWhile IncludePage::lockFields() { return LockedWhile({txtititulo, txticomentario, cboidados}); }

QString IncludePage::status() const { return lblstat->text(); }
void IncludePage::setStatus(const QString &text) { lblstat->setText(text); }

// The current index moves without the selection flags that selectRow uses, and the row is not
// range-checked.
void IncludePage::setCurrentRow(int row) { lstarquivoinc->setCurrentIndex(lstarquivoinc->model()->index(row, 0)); }
void IncludePage::selectRow(int row) { selectViewRow(lstarquivoinc, row); }

// The three fields are not in this list; lockFields disables those.
void IncludePage::setOperationsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{cmdiinluir, cmdverificar, cmdihtml, cmditxt, cmdiimprimir,
                                                       cmdpasta, chkcompactados})
        w->setEnabled(on);
}

// Only the volumes are listed here, each with its root as the item data. The first one is chosen,
// or none when the list is empty.
void IncludePage::fillDrives()
{
    driverlocal->clear();
    for (const Drive &d : drives().volumes())
        driverlocal->addItem(driveCaption(d), d.root);
    driverlocal->setCurrentIndex(driverlocal->count() > 0 ? 0 : -1);
}

// The list to offer is the volumes, then the remembered folders and images that still exist and
// are not already volumes. When it matches the combo item for item, in both caption and root,
// nothing is touched, so the user's choice stays as it is.
void IncludePage::refreshDrives()
{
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
    bool same = offered.size() == driverlocal->count();
    for (int i = 0; same && i < offered.size(); ++i)
        same = driverlocal->itemText(i) == offered[i].first && driverlocal->itemData(i).toString() == offered[i].second;
    if (same)
        return;
    // After a rebuild the previous root is chosen again by its data. If it is gone, for example a
    // picked folder that was deleted, the first item is chosen, or none when the list is empty.
    const QString chosen = chosenRoot();
    driverlocal->clear();
    for (const auto &[caption, root] : offered)
        driverlocal->addItem(caption, root);
    const int at = driverlocal->findData(chosen);
    driverlocal->setCurrentIndex(at >= 0 ? at : driverlocal->count() > 0 ? 0 : -1);
}

// The result is false when nothing was chosen, or when the refresh moved the choice. For example,
// an unplugged drive drops out of the list and the choice falls back to index 0, a different root.
bool IncludePage::driveStillThere()
{
    const QString chosen = chosenRoot();
    refreshDrives();
    return !chosen.isEmpty() && chosenRoot() == chosen;
}

QString IncludePage::chosenRoot() const { return driverlocal->currentData().toString(); }

// A path is remembered once and added to the combo only when no item already has it as data. The
// item's caption uses native separators, while its data keeps the path as given.
void IncludePage::chooseFolder(const QString &folder)
{
    if (!m_chosenFolders.contains(folder))
        m_chosenFolders << folder;
    int at = driverlocal->findData(folder);
    if (at < 0) {
        driverlocal->addItem(QDir::toNativeSeparators(folder), folder);
        at = driverlocal->count() - 1;
    }
    driverlocal->setCurrentIndex(at);
}

// ---- Disc list ---------------------------------------------------------------

ListPage::ListPage(ListModel *files, QWidget *parent) : QFrame(parent)
{
    // The page has the disc titles on the left and the chosen disc's files on the right of a
    // splitter, with the disc buttons and the export buttons below.
    setObjectName(QStringLiteral("piclista"));
    lbllista = heading(QStringLiteral("Lista de CD/DVD"), this, "lbllista");
    splcds = named(new QSplitter(Qt::Horizontal, this), "splcds");
    auto *discs = new QWidget(splcds);
    auto *filesSide = new QWidget(splcds);
    lstcds = named(new QListWidget(discs), "lstcds");
    zel::setListDelegate(lstcds);
    lstcdsarquivos = zel::makeTableListView(filesSide, "lstcdsarquivos", files);
    // The disc's data type, title and comment are the same on every row: they come after what tells the
    // files apart, size and date right after the name (the user may drag them elsewhere; the order is kept).
    QHeaderView *columns = lstcdsarquivos->horizontalHeader();
    // Both visual indexes are read again on each pass, so size lands right after the name and date
    // right after size. For example, with the name at 0, size moves to 1 and date to 0+1+1=2.
    for (int column : {kFileListSize, kDateColumn})
        columns->moveSection(columns->visualIndex(column),
                             columns->visualIndex(kFileListName) + 1 + (column == kDateColumn));
    // Each of the three columns is moved to the end in turn, so they finish in the order data
    // type, title, comment.
    for (int column : {kFileListDataType, kFileListTitle, kFileListComment})
        columns->moveSection(columns->visualIndex(column), columns->count() - 1);
    lblarquivosnocd = named(new QLabel(this), "lblarquivosnocd");
    cmdcremover = named(new QPushButton(QStringLiteral("Remover cd/dvd da lista"), this), "cmdcremover");
    cmdeditarcd = named(new QPushButton(QStringLiteral("Editar dados do cd/dvd"), this), "cmdeditarcd");
    cmdatualizar = named(new QPushButton(QStringLiteral("Atualizar cd/dvd"), this), "cmdatualizar");
    cmdatualizar->setToolTip(
        QStringLiteral("Compara o cd/dvd escolhido com uma unidade, pasta ou imagem e atualiza seus arquivos"));
    // The update menu is filled only when it is about to show. The button stays disabled until
    // enableUpdate finds operations allowed and a disc selected.
    cmdatualizar->setMenu(named(new QMenu(cmdatualizar), "mnuatualizar"));
    cmdatualizar->setEnabled(false);
    cmdcsalvarhtml = named(new QPushButton(QStringLiteral("Salvar lista em HTML"), this), "cmdcsalvarhtml");
    cmdcsalvartxt = named(new QPushButton(QStringLiteral("Salvar lista em TXT"), this), "cmdcsalvartxt");
    cmdcimprimir = named(new QPushButton(QStringLiteral("Imprimir lista"), this), "cmdcimprimir");

    // The two lists side by side, their share of the width the user's (kept in the settings).
    auto *left = new QVBoxLayout(discs);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new QLabel(QStringLiteral("Lista de cd/dvd"), discs));
    left->addWidget(lstcds, 1);
    auto *right = new QVBoxLayout(filesSide);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("Lista de arquivos no cd/dvd escolhido"), filesSide));
    right->addWidget(lstcdsarquivos, 1);
    right->addWidget(lblarquivosnocd);
    splcds->addWidget(discs);
    splcds->addWidget(filesSide);
    // Neither side can be collapsed to nothing. When the window is resized, extra width is shared
    // 1 to 3 between the titles and the files.
    splcds->setChildrenCollapsible(false);
    splcds->setStretchFactor(0, 1);
    splcds->setStretchFactor(1, 3);
    zel::rememberSizes(splcds);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lbllista, 0, 0, 1, 2);
    grid->addWidget(splcds, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdcremover, cmdeditarcd, cmdatualizar})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton *b : {cmdcsalvarhtml, cmdcsalvartxt, cmdcimprimir})
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);

    // The files shown are always those of the chosen disc, however it was chosen: a click, the arrow
    // keys, Home/End or typing its first letters. A click on the disc already chosen lists it again.
    connect(lstcds, &QListWidget::itemSelectionChanged, this, &ListPage::filesWanted);
    // Allowing the update button also depends on the selection, so it is checked again whenever
    // the selection changes.
    connect(lstcds, &QListWidget::itemSelectionChanged, this, &ListPage::enableUpdate);
    // A click on the disc that is already selected changes no selection, so filesWanted would not
    // fire. The text is compared with the title recorded at the press. A click that selects
    // another disc fails this test, so it is not listed twice.
    connect(lstcds, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item && item->isSelected() && item->text() == m_titleBeforePress)
            Q_EMIT filesWanted();
    });
    // The press reaches the viewport before the list changes its selection, which lets eventFilter
    // record the earlier title.
    lstcds->viewport()->installEventFilter(this);
    connect(cmdeditarcd, &QPushButton::clicked, this, &ListPage::editarClicked);
    connect(cmdatualizar->menu(), &QMenu::aboutToShow, this, &ListPage::fillUpdateMenu);
    connect(cmdcremover, &QPushButton::clicked, this, &ListPage::removerClicked);
    connect(cmdcsalvarhtml, &QPushButton::clicked, this, &ListPage::htmlClicked);
    connect(cmdcsalvartxt, &QPushButton::clicked, this, &ListPage::textClicked);
    connect(cmdcimprimir, &QPushButton::clicked, this, &ListPage::printClicked);
}

// The result is the first selected item's text, or an empty string when nothing is selected.
QString ListPage::selectedTitle() const
{
    const QList<QListWidgetItem *> items = lstcds->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// The old titles and their selection go before the new titles are added.
void ListPage::setTitles(const QStringList &titles)
{
    lstcds->clear();
    lstcds->addItems(titles);
}

QString ListPage::fileCount() const { return lblarquivosnocd->text(); }
void ListPage::setFileCount(const QString &text) { lblarquivosnocd->setText(text); }
void ListPage::layOutFiles() { lstcdsarquivos->doItemsLayout(); }
void ListPage::selectRow(int row) { selectViewRow(lstcdsarquivos, row); }

// Only the three buttons are switched; the search fields stay usable.
void SearchPage::setOperationsEnabled(bool on)
{
    for (QPushButton *b : {cmdlocalizar, cmdlexibirtudo, cmdllimpar})
        b->setEnabled(on);
}

// The update button is not in the list. It goes through enableUpdate with m_operationsOn, so it
// also needs a selected disc.
void ListPage::setOperationsEnabled(bool on)
{
    for (QPushButton *b : {cmdcsalvarhtml, cmdcsalvartxt, cmdcimprimir, cmdcremover, cmdeditarcd})
        b->setEnabled(on);
    m_operationsOn = on;
    enableUpdate();
}

void ListPage::enableUpdate() { cmdatualizar->setEnabled(m_operationsOn && !selectedTitle().isEmpty()); }

// The menu is rebuilt on each showing, so it lists the volumes present now. Each drive action
// emits its own root, captured by value.
void ListPage::fillUpdateMenu()
{
    QMenu *menu = cmdatualizar->menu();
    menu->clear();
    for (const Drive &d : drives().volumes()) {
        const QString root = d.root;
        QAction *drive = menu->addAction(driveCaption(d));
        drive->setObjectName(QStringLiteral("mnuatualizarunidade"));
        connect(drive, &QAction::triggered, this, [this, root] { Q_EMIT atualizarWanted(root); });
    }
    menu->addSeparator();
    auto *folder = named(menu->addAction(QStringLiteral("Uma pasta...")), "mnuatualizarpasta");
    auto *image = named(menu->addAction(QStringLiteral("Uma imagem de cd/dvd (.iso)...")), "mnuatualizarimagem");
    connect(folder, &QAction::triggered, this, [this] {
        // The folder and image dialogs open at m_updateStart, which is set only after a non-empty
        // choice. A cancel emits nothing and keeps the earlier start.
        const QString chosen = zel::dialogs().folder(window(), QStringLiteral("Selecione o local"), m_updateStart);
        if (chosen.isEmpty())
            return;
        m_updateStart = chosen;
        Q_EMIT atualizarWanted(chosen);
    });
    connect(image, &QAction::triggered, this, [this] {
        const QString chosen = zel::dialogs().openFile(window(), QStringLiteral("Selecione a imagem do cd/dvd"),
                                                       QStringLiteral("Imagens de cd/dvd (*.iso)"), m_updateStart);
        if (chosen.isEmpty())
            return;
        m_updateStart = chosen;
        Q_EMIT atualizarWanted(chosen);
    });
}

// The press is only recorded: the base result is returned, so the list still handles the event.
bool ListPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstcds->viewport() && event->type() == QEvent::MouseButtonPress)
        m_titleBeforePress = selectedTitle();
    return QFrame::eventFilter(watched, event);
}

}  // namespace zel::discs
