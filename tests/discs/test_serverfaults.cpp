// The disc window on a catalogue on a server that goes away in the middle of an operation and comes back:
// the operation ends with a message in Portuguese that names what happened (the engine's text only in the
// log), nothing is half stored, the window stays, and once the server is back the same operation works
// in the same program.
#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmadicionando.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace zel;
using namespace zel::test;

namespace {

// A connection lost in the middle of a statement, and one that cannot be made.
const QString kLost = QStringLiteral(
    "a conexão com o servidor do banco de dados foi perdida (o servidor ou a rede não responderam).");
const QString kUnreachable = QStringLiteral("não foi possível conectar ao servidor do banco de dados");

class ServerGoesAway : public DiscTest {
protected:
    void SetUp() override
    {
        DiscTest::SetUp();
        ZEL_SERVER_ONLY();
        createCatalogue();
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) values (?, 'Guardado', '/x', '0,01 MB', '2020-01-01', 'Arquivo TXT', 'Misto', 'c')",
                 {name});
        root = offerFixtureDisc();
        w = openWindow<frmcontrolemidia>();
    }
    void TearDown() override
    {
        discs::setWriteBatchRows(0);
        DiscTest::TearDown();
    }
    int rows() { return column("select count(*) from arquivos").value(0).toInt(); }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < child<QListWidget>(w, "lstcds")->count(); ++i)
            out << child<QListWidget>(w, "lstcds")->item(i)->text();
        return out;
    }
    void clickTitle(const QString &title)
    {
        auto *list = child<QListWidget>(w, "lstcds");
        const auto found = list->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }
    // The one message of the failed operation: Portuguese, the lost connection named, no engine text.
    void expectLostConnection(const QString &prefix)
    {
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        const QString m = dialogs.messages().front();
        EXPECT_TRUE(m.startsWith(prefix + kLost)) << m.toStdString();
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Critical);
        for (const char *engine : {"server", "connection", "terminating", "FATAL"})
            EXPECT_FALSE(m.contains(QLatin1String(engine), Qt::CaseInsensitive)) << m.toStdString();
        // The program goes on: the same window, on screen, free for the next operation.
        EXPECT_FALSE(existingWindow<frmcarregando>());
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->busy());
    }

    QString root;
    frmcontrolemidia *w = nullptr;
    QPointer<frmcontrolemidia> window;
};

}  // namespace

// The server stops while the disc's rows are sent: nothing of it is stored, the message says the connection
// was lost and that nothing was stored; the server back, the same include stores the disc whole.
TEST_F(ServerGoesAway, DiscWriteStoresNothingAndWorksOnceTheServerIsBack)
{
    window = w;
    child<QLineEdit>(w, "txtititulo")->setText(QStringLiteral("Volta"));
    discs::setWriteBatchRows(1);  // events run between the rows sent
    const QRegularExpression sending("^Adiconando arquivo ([0-9]+) de");
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *d = existingWindow<frmadicionando>();
        const QRegularExpressionMatch m = sending.match(d ? d->lbladicionando->text() : QString());
        if (!serverStopped() && m.hasMatch() && m.captured(1).toInt() >= 3)
            stopServer();
    });
    watch.start();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    watch.stop();
    ASSERT_TRUE(serverStopped());
    expectLostConnection(QStringLiteral("Ocorreu o seguinte erro ao tenta cadastrar os arquivos: "));
    EXPECT_TRUE(dialogs.messages().front().endsWith(
        QStringLiteral("\nNenhum arquivo deste cd/dvd foi gravado no banco de dados.")))
        << dialogs.messages().front().toStdString();
    EXPECT_EQ(child<QLabel>(w, "lblstat")->text(), "0 de 15 arquivos foram gravados no banco de dados.");

    startServer();
    EXPECT_EQ(rows(), 3) << "nothing of the disc was stored";
    dialogs.clear();
    if (auto *d = existingWindow<frmadicionando>())
        d->close();
    QTest::mouseClick(child<QPushButton>(w, "cmdiinluir"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{"Todos os arquivos foram incluídos com sucesso no banco de dados"});
    EXPECT_EQ(column("select count(*) from arquivos where titulocd = 'Volta'"), QStringList{"15"});
    EXPECT_EQ(w, window.data());
}

// The server stops while the disc list, then a disc's files, are read; each says so, and works again once
// the server is back.
TEST_F(ServerGoesAway, DiscListAndADiscsFilesWorkOnceTheServerIsBack)
{
    window = w;
    {
        ServerStopInStatement stop("arquivos");
        QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
        ASSERT_TRUE(stop.stopped());
    }
    expectLostConnection(QStringLiteral("Ocorreu o seguinte erro: "));
    EXPECT_TRUE(titles().isEmpty());

    // Not there at all: the list says the server cannot be reached.
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + kUnreachable))
        << dialogs.messages().front().toStdString();

    startServer();
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_EQ(titles(), QStringList{"Guardado"});

    {
        ServerStopInStatement stop("arquivos");
        clickTitle(QStringLiteral("Guardado"));
        ASSERT_TRUE(stop.stopped());
    }
    expectLostConnection(QStringLiteral("Ocorreu o seguinte erro: "));
    EXPECT_EQ(w->discFilesModel()->count(), 0);

    startServer();
    dialogs.clear();
    clickTitle(QStringLiteral("Guardado"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(w->discFilesModel()->count(), 3);

    // Gone between two operations: the next one cannot connect, and says that, not a lost connection.
    stopServer();
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + kUnreachable))
        << dialogs.messages().front().toStdString();
    startServer();
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(titles(), QStringList{"Guardado"});
    EXPECT_EQ(w, window.data());
}

// The server stops while "Localizar" waits for its rows (on a connection of its own, events running); the
// server back, the same search finds them, and the window's other operations work too.
TEST_F(ServerGoesAway, SearchWorksOnceTheServerIsBack)
{
    window = w;
    child<QLineEdit>(w, "txtlnome")->setText(QStringLiteral("txt"));
    {
        ServerStopInStatement stop("arquivos");
        QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
        ASSERT_TRUE(stop.stopped());
    }
    expectLostConnection(QStringLiteral("Ocorreu o seguinte erro: "));
    EXPECT_EQ(w->searchModel()->count(), 0);
    EXPECT_EQ(child<QLineEdit>(w, "txtlnome")->text(), "txt") << "the criteria stay for the next try";

    startServer();
    dialogs.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(w->searchModel()->count(), 3);
    QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    EXPECT_EQ(titles(), QStringList{"Guardado"});
    EXPECT_EQ(w, window.data());
}

// A found list whose server connection is lost after it was read: rows not read yet come empty and the window
// says the connection was lost (not that the catalogue changed); once the server is back, the rows are read
// again without a new search.
TEST_F(ServerGoesAway, AFoundListReadsItsRowsAgainOnceTheServerIsBack)
{
    window = w;
    // More rows than the list reads at once: the last ones are read only when shown.
    exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, comentarios) "
         "select 'n' || g || '.txt', 'Muitos', '/m', '0,01 MB', '2020-01-01', 'Arquivo TXT', 'Misto', '' "
         "from generate_series(1, 600) g");
    w->activateWindow();
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizarm"), Qt::LeftButton);
    auto *name = child<QLineEdit>(w, "txtlnome");
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("txt"));
    QTest::mouseClick(child<QPushButton>(w, "cmdlocalizar"), Qt::LeftButton);
    ListModel *found = w->searchModel();
    ASSERT_EQ(found->count(), 603);
    const QModelIndex last = found->index(602, 0);
    stopServer();
    EXPECT_EQ(found->data(last, Qt::DisplayRole).toString(), QString());
    QTest::qWait(50);
    auto *lost = child<QLabel>(w, "lblconexaoperdida");
    EXPECT_TRUE(lost->isVisibleTo(w));
    EXPECT_FALSE(child<QLabel>(w, "lbldesatualizada")->isVisibleTo(w));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    if (const QByteArray grab = qgetenv("ZELMORA_GRAB_FOLDER"); !grab.isEmpty())
        w->grab().save(QString::fromLocal8Bit(grab) + "/conexao-perdida.png");

    startServer();
    QElapsedTimer waited;
    waited.start();
    while (lost->isVisibleTo(w) && waited.elapsed() < 20000)
        QTest::qWait(50);
    EXPECT_FALSE(lost->isVisibleTo(w));
    EXPECT_EQ(found->data(last, Qt::DisplayRole).toString(), "n600.txt");
    EXPECT_FALSE(child<QLabel>(w, "lbldesatualizada")->isVisibleTo(w));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}
