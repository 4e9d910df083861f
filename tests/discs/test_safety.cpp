// The disc window as a careless user and a hostile disc meet it: discs chosen
// with the keyboard, drives that come and go, folders that cannot be read or
// whose paths are too long to open at once, names that would read alike,
// control characters typed into the fields, a reload asked for while another
// operation runs.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "discfixture.h"
#include "discs/scan/discwalk.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"
#include "discs/ui/frmeditar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>

using namespace zel;
using namespace zel::test;

namespace {

const QString kUnreadableDrive = QStringLiteral(
    "Não foi possível ler está unidade de cd-rom/dvd-rom verifique se o cd-rom/dvd-rom está inserido na unidade e "
    "tente novamente!");

class DiscSafety : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        createCatalogue();
        root = offerFixtureDisc();
    }
    frmcontrolemidia *shown()
    {
        auto *w = openWindow<frmcontrolemidia>();
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return w;
    }
    void addDisc(const QString &title, const QString &name, const QString &comment, const QString &type)
    {
        exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
             "values (?,?,?,'0,00 MB','2020-01-01','Arquivo TXT',?,?)",
             {name, title, "/media/cdrom/" + name, type, comment});
    }
    static QStringList driveRoots(const frmcontrolemidia *w)
    {
        QStringList out;
        for (int i = 0; i < child<QComboBox>(w, "driverlocal")->count(); ++i)
            out << child<QComboBox>(w, "driverlocal")->itemData(i).toString();
        return out;
    }
    static QStringList names(const ListModel *m)
    {
        QStringList out;
        for (int r = 0; r < m->count(); ++r)
            out << m->text(r, 0);
        return out;
    }

    QString root;
};

// Types one character through the input method, as a character picker or a compose key sends it.
void typeChar(QWidget *w, QChar c)
{
    QInputMethodEvent commit;
    commit.setCommitString(QString(c));
    QApplication::sendEvent(w, &commit);
}

}  // namespace

// Whichever way a disc is chosen, its own files are shown, and the editor and the removal act on it.
TEST_F(DiscSafety, DiscChosenWithTheKeyboardShowsItsOwnFiles)
{
    addDisc("Alfa", "a.txt", "primeiro", "Backup");
    addDisc("Beta", "b.txt", "segundo", "Músicas");
    addDisc("Gama", "g.txt", "terceiro", "Programas");
    addDisc("Ômega", "o.txt", "último", "Misto");
    auto *w = shown();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    const QRect first = child<QListWidget>(w, "lstcds")->visualItemRect(child<QListWidget>(w, "lstcds")->item(0));
    QTest::mouseClick(child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(names(w->discFilesModel()), QStringList{"a.txt"});
    child<QListWidget>(w, "lstcds")->setFocus();

    struct Step {
        const char *what;
        std::function<void()> keys;
        QString title, file;
    };
    const Step steps[] = {
        {"Down", [&] { QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_Down); }, "Beta", "b.txt"},
        {"Down again", [&] { QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_Down); }, "Gama", "g.txt"},
        {"Up", [&] { QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_Up); }, "Beta", "b.txt"},
        {"End", [&] { QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_End); }, "Ômega", "o.txt"},
        {"Home", [&] { QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_Home); }, "Alfa", "a.txt"},
        {"typing g", [&] { QTest::keyClicks(child<QListWidget>(w, "lstcds"), "g"); }, "Gama", "g.txt"},
    };
    for (const Step &s : steps) {
        s.keys();
        QCoreApplication::processEvents();
        ASSERT_EQ(child<QListWidget>(w, "lstcds")->currentItem()->text(), s.title) << s.what;
        EXPECT_EQ(names(w->discFilesModel()), QStringList{s.file}) << s.what;
        EXPECT_EQ(child<QLabel>(w, "lblarquivosnocd")->text(), "Este cd/dvd possuí 1 arquivos.") << s.what;
    }

    // Gama is chosen and shown: the editor offers Gama's comment and type, and saving leaves the others alone.
    QTest::mouseClick(child<QPushButton>(w, "cmdeditarcd"), Qt::LeftButton);
    auto *e = existingWindow<frmeditar>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->txtantigo->text(), "Gama");
    EXPECT_EQ(e->txtcomentario->text(), "terceiro");
    EXPECT_EQ(e->cbodados->currentText(), "Programas");
    QTest::mouseClick(e->cmdsalvar, Qt::LeftButton);
    EXPECT_EQ(column("select comentarios || '|' || tipodados from arquivos order by titulocd"),
              QStringList({"primeiro|Backup", "segundo|Músicas", "terceiro|Programas", "último|Misto"}));

    // The removal asks about the disc chosen with the keyboard.
    QCoreApplication::processEvents();
    QTest::mouseClick(
        child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {},
        child<QListWidget>(w, "lstcds")->visualItemRect(child<QListWidget>(w, "lstcds")->item(1)).center());
    EXPECT_EQ(names(w->discFilesModel()), QStringList{"b.txt"});
    QTest::keyClick(child<QListWidget>(w, "lstcds"), Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(names(w->discFilesModel()), QStringList{"o.txt"});
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdcremover"), Qt::LeftButton);
    ASSERT_FALSE(dialogs.calls().empty());
    EXPECT_EQ(dialogs.calls()[0].text, "Tem certeza que deseja deletar o cd-rom Ômega e todo seu conteúdo?");
}

// A click on the disc already chosen lists it again once; a click on another lists that one once.
TEST_F(DiscSafety, ClickListsOnceAndAgainOnTheSameDisc)
{
    addDisc("Alfa", "a.txt", "", "Misto");
    addDisc("Beta", "b.txt", "", "Misto");
    auto *w = shown();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    int listings = 0;
    QObject::connect(w->discFilesModel(), &QAbstractItemModel::rowsInserted, [&] { ++listings; });
    auto click = [&](int row) {
        QTest::mouseClick(
            child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {},
            child<QListWidget>(w, "lstcds")->visualItemRect(child<QListWidget>(w, "lstcds")->item(row)).center());
        QCoreApplication::processEvents();
    };
    click(1);
    EXPECT_EQ(listings, 1);
    click(1);
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(names(w->discFilesModel()), QStringList{"b.txt"});
}

// "Lista de CD/DVD" asked for while a listing runs (the editor's save calls carregarlista) reloads the
// list as soon as that listing ends, instead of doing nothing.
TEST_F(DiscSafety, ReloadAskedForDuringAnotherOperationHappensAfterIt)
{
    addDisc("Alfa", "a.txt", "", "Misto");
    auto *w = shown();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    addDisc("Beta", "b.txt", "", "Misto");
    bool wasBusy = false;
    // The listing of a disc's files lets events run; the reload is asked for then.
    QTimer::singleShot(0, [&] {
        wasBusy = w->busy();
        w->carregarlista();
    });
    QTest::mouseClick(
        child<QListWidget>(w, "lstcds")->viewport(), Qt::LeftButton, {},
        child<QListWidget>(w, "lstcds")->visualItemRect(child<QListWidget>(w, "lstcds")->item(0)).center());
    ASSERT_TRUE(wasBusy);
    QTRY_COMPARE(child<QListWidget>(w, "lstcds")->count(), 2);
    EXPECT_EQ(child<QListWidget>(w, "lstcds")->item(1)->text(), "Beta");
    EXPECT_FALSE(w->busy());
}

// A disc inserted while the window is open is offered when the include panel is shown, and the list
// follows volume changes on its own; a drive gone is checked again before a walk.
TEST_F(DiscSafety, DriveListFollowsTheMountedVolumes)
{
    const QString second = folder() + "/outro";
    makeFolder(second);
    writeFile(second + "/novo.txt");
    auto *w = shown();
    EXPECT_EQ(driveRoots(w), QStringList{root});

    drives.list.append({second, QStringLiteral("OUTRO"), true});
    QTest::mouseClick(child<QPushButton>(w, "cmdincluirm"), Qt::LeftButton);
    EXPECT_EQ(driveRoots(w), QStringList({root, second}));
    EXPECT_EQ(child<QComboBox>(w, "driverlocal")->currentData().toString(), root) << "the chosen drive stays chosen";

    // Swapped while the panel is on show: no click needed.
    auto *timer = w->findChild<QTimer *>("tmrdrives");
    ASSERT_TRUE(timer);
    timer->setInterval(20);
    drives.list = {{second, QStringLiteral("OUTRO"), true}};
    QTRY_COMPARE(driveRoots(w), QStringList{second});
    EXPECT_EQ(child<QComboBox>(w, "driverlocal")->currentText(), "OUTRO (" + second + ")");

    // Ejected between the choice and the click: refused with the drive message, nothing listed.
    timer->stop();
    drives.list = {{root, QStringLiteral("DISCO"), true}};
    child<QLineEdit>(w, "txtititulo")->setText("Novo");
    QTest::mouseClick(child<QPushButton>(w, "cmdverificar"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{kUnreadableDrive});
    EXPECT_EQ(w->includeModel()->count(), 0);
    EXPECT_EQ(driveRoots(w), QStringList{root}) << "the list shows what is there now";
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Todos os arquivos foram incluídos com sucesso no banco de dados"});
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Novo'"), QStringList{"15"});
}

// A file deeper than the system opens at once is listed; what could not be read is counted and shown,
// after the fixed messages, which stay as they are.
TEST_F(DiscSafety, LongPathsAreWalkedAndUnreadablePartsAreTold)
{
    makeTooDeepLink(root + "/Zeta");

    auto *w = shown();
    child<QLineEdit>(w, "txtititulo")->setText("Fundo");
    QTest::mouseClick(child<QPushButton>(w, "cmdincluirm"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    const QStringList stored = column("select LocalArq from arquivos where nomearq = 'fundo.txt'");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_GT(stored[0].toUtf8().size(), 4096);
    EXPECT_TRUE(stored[0].endsWith("/fundo.txt"));
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].text, "Todos os arquivos foram incluídos com sucesso no banco de dados");
    const DialogCall &told = dialogs.calls()[1];
    EXPECT_EQ(told.icon, MsgIcon::Exclamation);
    EXPECT_EQ(told.title, "Adicionar");
    EXPECT_TRUE(told.text.startsWith("1 pasta ou arquivo deste cd/dvd não pôde ser lido e ficou fora da lista:\n" +
                                     root + "/Zeta/ppp"))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.endsWith("/elo.txt"));
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "16 arquivos.\n1 pasta ou arquivo deste cd/dvd não pôde ser lido.");
    removeTree(root + "/Zeta");
}

// Two names that differ only in that one has the bytes FF FE and the other spells "\xFF\xFE" are
// stored as two rows that read differently; a name without such a spelling is stored as it reads.
TEST_F(DiscSafety, NamesThatWouldReadAlikeStayApart)
{
    const QString disc = folder() + "/nomes";
    makeFolder(disc);
    const QByteArray base = QFile::encodeName(disc) + "/";
    for (const QByteArray &name : {QByteArray("bad\xff\xfe.txt"), QByteArray("bad\\xFF\\xFE.txt"),
                                   QByteArray("bad\\\xff.txt"), QByteArray("bad\\\\xff.txt"), QByteArray("a\\b.txt")})
        ::close(::open((base + name).constData(), O_CREAT | O_WRONLY, 0644));
    drives.list = {{disc, QString(), true}};
    auto *w = shown();
    child<QLineEdit>(w, "txtititulo")->setText("Nomes");
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    QStringList stored = column("select nomearq from arquivos where titulocd = 'Nomes'");
    stored.sort();
    EXPECT_EQ(stored, QStringList({"a\\b.txt", "bad\\\\\\\\xff.txt", "bad\\\\\\xFF.txt", "bad\\\\xFF\\\\xFE.txt",
                                   "bad\\xFF\\xFE.txt"}));
    EXPECT_EQ(QSet<QString>(stored.begin(), stored.end()).size(), 5);
}

// A U+0000 or another control character typed or pasted into a field never reaches the store or a list.
TEST_F(DiscSafety, ControlCharactersTypedOrPastedAreKeptOut)
{
    auto *w = shown();
    QTest::mouseClick(child<QPushButton>(w, "cmdincluirm"), Qt::LeftButton);
    child<QLineEdit>(w, "txtititulo")->setFocus();
    QTest::keyClicks(child<QLineEdit>(w, "txtititulo"), "Dis");
    typeChar(child<QLineEdit>(w, "txtititulo"), QChar(0));
    QTest::keyClicks(child<QLineEdit>(w, "txtititulo"), "co");
    child<QLineEdit>(w, "txticomentario")->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("a") + QChar(0) + "b" + QChar(0x1b) + "c" + QChar(0x85));
    QTest::keySequence(child<QLineEdit>(w, "txticomentario"), QKeySequence::Paste);
    child<QComboBox>(w, "cboidados")->setFocus();
    child<QComboBox>(w, "cboidados")->lineEdit()->selectAll();
    QTest::keyClicks(child<QComboBox>(w, "cboidados"), "Mi");
    typeChar(child<QComboBox>(w, "cboidados")->lineEdit(), QChar(7));
    QTest::keyClicks(child<QComboBox>(w, "cboidados"), "x");
    EXPECT_EQ(child<QLineEdit>(w, "txtititulo")->text(), "Disco");
    EXPECT_EQ(child<QLineEdit>(w, "txticomentario")->text(), "abc");
    EXPECT_EQ(child<QComboBox>(w, "cboidados")->currentText(), "Mix");
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(column("select distinct titulocd || '|' || comentarios || '|' || tipodados from arquivos"),
              QStringList{"Disco|abc|Mix"});
    // Found by a search on the comment, its cells in their columns.
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizarm"), Qt::LeftButton);
    child<QLineEdit>(w, "txtlcomentarios")->setFocus();
    QTest::keyClicks(child<QLineEdit>(w, "txtlcomentarios"), "ab");
    typeChar(child<QLineEdit>(w, "txtlcomentarios"), QChar(0));
    EXPECT_EQ(child<QLineEdit>(w, "txtlcomentarios")->text(), "ab");
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    ASSERT_EQ(w->searchModel()->count(), 15);
    EXPECT_EQ(w->searchModel()->text(0, 1), "Disco");
    EXPECT_EQ(w->searchModel()->text(0, 2), "abc");
    EXPECT_EQ(w->searchModel()->text(0, 3), "Mix");
}

// The data-type drop-downs keep what is typed: "Prog" + Tab is not completed to "Programas".
TEST_F(DiscSafety, DataTypeIsStoredAsTyped)
{
    auto *w = shown();
    child<QLineEdit>(w, "txtititulo")->setText("Parcial");
    child<QComboBox>(w, "cboidados")->setFocus();
    child<QComboBox>(w, "cboidados")->lineEdit()->selectAll();
    QTest::keyClicks(child<QComboBox>(w, "cboidados"), "Prog");
    QTest::keyClick(child<QComboBox>(w, "cboidados"), Qt::Key_Tab);
    EXPECT_EQ(child<QComboBox>(w, "cboidados")->currentText(), "Prog");
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(column("select distinct tipodados from arquivos"), QStringList{"Prog"});
}

// Hostile trees: a link to "/", a loop, a FIFO, a socket, hostile names, a folder removed mid-walk.
// Nothing hangs, nothing outside the disc is listed, and the removed folder is told.
TEST_F(DiscSafety, HostileTreeIsWalkedSafely)
{
    QFile::link("/", root + "/raiz");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fila").constData(), 0644), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sock = QFile::encodeName(root + "/tomada");
    if (size_t(sock.size()) < sizeof addr.sun_path) {
        qstrcpy(addr.sun_path, sock.constData());
        ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    }
    const QStringList hostile = {"<b>&amp;",  "\"aspas\"",  "it's",   "100%",        "a_b",     "emoji 😀", "中文",
                                 "-rf",       " espaço ",   "tab\tx", "nova\nlinha", "a\\b",    "$(rm)",   "`x`",
                                 "*",         "?",          "[x]",    "#",           "~",       ";",       "|",
                                 "x..y",      "x.",         "ÿ",      "Ω",           "العربية", "ﬁ",       "e\u0301",
                                 "\u202Eabc", "zero\u200B", "NUL"};
    for (const QString &n : hostile)
        writeFile(root + "/alfa/" + n);
    makeFolder(root + "/Zeta/some");
    writeFile(root + "/Zeta/some/x.txt");

    discs::DiscWalk walk(root);
    std::vector<std::string> seen;
    ASSERT_TRUE(walk.walk(
        [&](size_t i) {
            seen.push_back(walk.folder(i));
            if (walk.folder(i) == (QFile::encodeName(root) + "/alfa/sub").toStdString())
                QDir(root + "/Zeta/some").removeRecursively();  // queued already, gone before it is read
        },
        [] { return true; }));
    EXPECT_EQ(walk.unreadableCount(), 1u);
    ASSERT_EQ(walk.unreadablePaths().size(), 1u);
    EXPECT_EQ(walk.unreadablePaths()[0], (QFile::encodeName(root) + "/Zeta/some").toStdString());
    ListModel model(discs::includeListHeaders());
    RowBatch rows;
    for (size_t i = 0; i < walk.folderCount(); ++i)
        walk.appendRows(i, discs::IconCaller::Verify, rows);
    model.append(std::move(rows));
    QStringList listed = names(&model);
    for (const QString &n : hostile)
        EXPECT_TRUE(listed.contains(n)) << n.toStdString();
    EXPECT_FALSE(listed.contains("fila"));
    EXPECT_FALSE(listed.contains("tomada"));
    EXPECT_EQ(model.count(), 15 + hostile.size());
    ::close(s);
}

// One big folder: events run and "Cancelar" is seen while it is read, not only between folders.
TEST_F(DiscSafety, CancelIsSeenWithinOneBigFolder)
{
    const QString big = folder() + "/grande";
    makeFolder(big);
    const int dir = ::open(QFile::encodeName(big).constData(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 20000; ++i)
        ::close(::openat(dir, QByteArray::number(i).constData(), O_CREAT | O_WRONLY, 0644));
    ::close(dir);

    discs::DiscWalk walk(big);
    ListModel model(discs::includeListHeaders());
    int events = 0;
    int pressAt = -1;  // the events call at which "Cancelar" is clicked; -1: never
    discs::ScanHooks hooks;
    hooks.setRange = [](int) {};
    hooks.setValue = [](int) {};
    hooks.events = [&](bool) { ++events; };
    hooks.cancelled = [&] { return pressAt >= 0 && events >= pressAt; };
    // Uncancelled: events ran many times within the one folder, and it is listed whole and in order.
    EXPECT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, model, hooks), discs::ScanOutcome::Listed);
    EXPECT_GT(events, 50);
    ASSERT_EQ(model.count(), 20000);
    EXPECT_EQ(model.text(0, 0), "0");
    EXPECT_EQ(model.text(1, 0), "1");
    EXPECT_EQ(model.text(2, 0), "10");
    EXPECT_EQ(model.text(19999, 0), "9999");

    // "Cancelar" clicked while that folder is read: the read stops there and nothing is listed.
    model.clear();
    events = 0;
    pressAt = 3;
    EXPECT_EQ(discs::scanDisc(walk, discs::IconCaller::Include, model, hooks), discs::ScanOutcome::Cancelled);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(walk.fileCount(), 0u) << "stopped within the folder's read";
    EXPECT_EQ(model.count(), 0);
}
