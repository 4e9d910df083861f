// The "Lista de CD/DVD" page's layout: the splitter between the titles and the files, the file list's
// columns in sight and kept between runs, its rows and the titles' rows tall enough for accented capitals.
#include "common/listcolumns.h"
#include "common/listmodel.h"
#include "common/windows.h"
#include "discfixture.h"
#include "discs/store/discstore.h"
#include "discs/ui/frmcontrolemidia.h"

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

class DiscListLayout : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        createCatalogue();
        const QString title = QStringLiteral("Backup Documentos — Março");
        for (int i = 0; i < 40; ++i)
            exec("insert into arquivos (nomearq, titulocd, LocalArq, tamanho, criacao, tipomidia, tipodados, "
                 "comentarios) "
                 "values (?,?,?,?,?,?,?,?)",
                 {QStringLiteral("Relatório Anual de Atividades %1.odt").arg(i), title,
                  QStringLiteral("/media/cdrom/Documentos/Relatórios/Ano %1/Relatório Anual de Atividades %1.odt")
                      .arg(2000 + i),
                  QStringLiteral("1,%1 MB").arg(i), QStringLiteral("2019-03-14"), QStringLiteral("Arquivo ODT"),
                  QStringLiteral("Backup"), QStringLiteral("Cópia de segurança dos documentos do escritório")});
        exec("insert into arquivos (nomearq, titulocd) values ('praia.jpg', 'Fotos Viagem Nordeste 2019')");
        open();
    }

    void open()
    {
        w = openWindow<frmcontrolemidia>();
        QTest::mouseClick(child<QPushButton>(w, "cmdlistam"), Qt::LeftButton);
        QApplication::processEvents();
    }
    void restart()
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(existingWindow<frmcontrolemidia>());
        open();
    }
    void chooseDisc(const QString &title)
    {
        auto *titles = child<QListWidget>(w, "lstcds");
        const auto found = titles->findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, titles->visualItemRect(found.first()).center());
        QApplication::processEvents();
    }
    QHeaderView *fileColumns() const { return child<QTableView>(w, "lstcdsarquivos")->horizontalHeader(); }

    frmcontrolemidia *w = nullptr;
};

}  // namespace

// The user drags the handle between the two lists to widen the titles; the next time the window opens the
// lists share the width as the user left them.
TEST_F(DiscListLayout, SplitterBetweenTheListsKeepsItsSizes)
{
    auto *splitter = child<QSplitter>(w, "splcds");
    auto *titles = child<QListWidget>(w, "lstcds");
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(titles));
    EXPECT_TRUE(splitter->widget(1)->isAncestorOf(child<QTableView>(w, "lstcdsarquivos")));
    const int before = titles->width();

    QWidget *handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(60, 0));
    QTest::mouseMove(handle, grip + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(150, 0));
    const QList<int> dragged = splitter->sizes();
    ASSERT_GE(titles->width(), before + 140) << "the handle did not move";

    restart();
    EXPECT_EQ(child<QSplitter>(w, "splcds")->sizes(), dragged);
    EXPECT_GE(child<QListWidget>(w, "lstcds")->width(), before + 140);
}

// A disc's files: name, size and date in sight in the window as it opens, the disc's own values (the same on
// every row) last; the widths and order the user sets come back after a restart.
TEST_F(DiscListLayout, FileColumnsInSightAndKept)
{
    chooseDisc(QStringLiteral("Backup Documentos — Março"));
    auto *files = child<QTableView>(w, "lstcdsarquivos");
    ASSERT_EQ(w->discFilesModel()->count(), 40);
    QHeaderView *columns = fileColumns();
    const int viewWidth = files->viewport()->width();
    for (int column : {0, discs::kFileListSize, discs::kDateColumn}) {
        const int right = columns->sectionViewportPosition(column) + columns->sectionSize(column);
        EXPECT_LE(right, viewWidth) << column;
        EXPECT_GE(columns->sectionSize(column), columns->sectionSizeHint(column)) << "heading cut: " << column;
    }
    for (int column : {discs::kFileListTitle, discs::kFileListComment, discs::kFileListDataType})
        EXPECT_GE(columns->visualIndex(column), 5) << column;
    for (int column = 0; column < columns->count(); ++column)
        EXPECT_LE(columns->sectionSize(column), std::max(listColumnMaximum(files), columns->sectionSizeHint(column)));

    columns->resizeSection(0, 280);  // the user drags the name's edge
    columns->moveSection(columns->visualIndex(discs::kFileListTitle), 1);  // and the title after it
    const int commentWidth = columns->sectionSize(discs::kFileListComment);
    restart();
    chooseDisc(QStringLiteral("Fotos Viagem Nordeste 2019"));
    columns = fileColumns();
    EXPECT_EQ(columns->sectionSize(0), 280);
    EXPECT_EQ(columns->visualIndex(discs::kFileListTitle), 1);
    EXPECT_LT(columns->sectionSize(discs::kFileListComment), commentWidth) << "sized to this disc's files";
}

// The titles' rows and the files' rows are as tall as every list's, room for "Ó" and "Â" included.
TEST_F(DiscListLayout, RowsHoldAccentedCapitals)
{
    chooseDisc(QStringLiteral("Backup Documentos — Março"));
    auto *titles = child<QListWidget>(w, "lstcds");
    auto *files = child<QTableView>(w, "lstcdsarquivos");
    const int height = listRowHeight(files->font(), files);
    EXPECT_EQ(files->rowHeight(0), height);
    EXPECT_EQ(titles->visualItemRect(titles->item(1)).top() - titles->visualItemRect(titles->item(0)).top(), height);
    const QRectF glyphs = QFontMetricsF(files->font()).tightBoundingRect(QStringLiteral("ÂÁÉÍÓÚÃÕÇgjpqy"));
    EXPECT_GE(height, glyphs.height() + 2);
}
