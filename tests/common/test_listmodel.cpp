// The one list model: packed rows, batches handed over whole, dates and icons.
#include "common/listmodel.h"
#include "support/testenv.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDate>
#include <QGlyphRun>
#include <QLineEdit>
#include <QLocale>
#include <QRawFont>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QTreeView>
#include <QVBoxLayout>

using namespace zel;

TEST(ListModelTest, RowsFromEverySourceReadBackExactly)
{
    ListModel model({"Nome", "Data", "Tamanho"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setDateColumns({1});
    model.setIconProvider([](int i) { return i == 2 ? QIcon(QStringLiteral(":/icons/zelmora.svg")) : QIcon(); });

    model.appendTexts({"ação", "2024-03-05", ""}, 2);
    PackedRow one;
    one.add(QStringLiteral("único"));
    one.add(std::string_view("nada"));
    one.add(QStringLiteral("1,50 MB"));
    model.append(std::move(one));

    // A small batch (copied) and a large one (its blocks taken over).
    for (int rows : {3, 60000}) {
        RowBatch batch;
        for (int i = 0; i < rows; ++i) {
            batch.add(QStringLiteral("arquivo %1.mp3").arg(i));
            batch.add(std::string_view("2011-12-31"));
            batch.add(std::string_view(""));
            batch.endRow(i % 3);
        }
        EXPECT_EQ(batch.size(), size_t(rows));
        model.append(std::move(batch));
        EXPECT_TRUE(batch.empty());
    }

    ASSERT_EQ(model.rowCount(), 2 + 3 + 60000);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Tamanho"));
    EXPECT_EQ(model.text(0, 0), QStringLiteral("ação"));
    EXPECT_EQ(model.text(0, 1), QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
    EXPECT_EQ(model.text(0, 2), QString());
    EXPECT_EQ(model.text(1, 1), QStringLiteral("nada")) << "a text that is no date stays as it is";
    EXPECT_EQ(model.text(1, 2), QStringLiteral("1,50 MB"));
    EXPECT_EQ(model.text(4, 0), QStringLiteral("arquivo 2.mp3"));
    EXPECT_EQ(model.text(5 + 59999, 0), QStringLiteral("arquivo 59999.mp3"));
    EXPECT_EQ(model.icon(5 + 59999), 59999 % 3);
    EXPECT_EQ(model.text(3, 5), QString()) << "a column past the row's cells is empty";
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::DecorationRole).isNull());

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    model.appendTexts({"de novo"});
    EXPECT_EQ(model.text(0, 0), QStringLiteral("de novo"));
}

// Rows are built in place in the batch's blocks: a row that outgrows its block moves whole to the next one,
// and a cell bigger than any block gets a block of its own; every cell reads back exactly.
TEST(ListModelTest, RowsCrossingBlocksReadBackExactly)
{
    ListModel model({QStringLiteral("Nome"), QStringLiteral("Local")});
    RowBatch batch;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 3000; ++i) {
        // Mostly short rows, some of 40 KB (half a first block), and a few of 300 KB.
        const size_t big = i % 97 == 5 ? 300000 : i % 13 == 0 ? 40000 : 0;
        std::string name = "arquivo " + std::to_string(i);
        std::string path = std::string(big, char('a' + i % 26)) + "/" + name;
        batch.add(name);
        batch.add(path);
        batch.endRow(i % 5);
        expected.emplace_back(std::move(name), std::move(path));
    }
    model.append(std::move(batch));
    ASSERT_EQ(model.count(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(model.cellUtf8(i, 0), expected[size_t(i)].first) << i;
        ASSERT_EQ(model.cellUtf8(i, 1), expected[size_t(i)].second) << i;
        ASSERT_EQ(model.rowUtf8(i).size(), expected[size_t(i)].first.size() + expected[size_t(i)].second.size() + 2);
        ASSERT_EQ(model.icon(i), i % 5);
    }
}

namespace {

// A window, active, with the two forms of list over one model, tree above table, and a text field after them.
struct TwoLists {
    explicit TwoLists(ListModel &model)
    {
        auto *layout = new QVBoxLayout(&window);
        tree = makeListView(&window, "arvore", &model);
        table = makeTableListView(&window, "tabela", &model);
        after = new QLineEdit(&window);
        layout->addWidget(tree);
        layout->addWidget(table);
        layout->addWidget(after);
        window.resize(520, 520);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QWidget window;
    QTreeView *tree;
    QTableView *table;
    QLineEdit *after;
};

}  // namespace

// The table form of a list (the disc window's file lists) behaves as the tree lists: a click anywhere selects
// the whole row, the arrow keys move between rows, Tab leaves the list, rows are as high as the tree's.
TEST(ListModelTest, TableListBehavesAsTheTreeList)
{
    ListModel model({"Nome", "Título", "Tamanho"});
    for (int i = 0; i < 5; ++i)
        model.appendTexts({QStringLiteral("arquivo %1.mp3").arg(i), QStringLiteral("Disco"), QStringLiteral("1 MB")},
                          1);
    model.setIconProvider([](int) { return QIcon(QStringLiteral(":/icons/zelmora.svg")); });
    TwoLists lists(model);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lists.window));
    QTreeView *tree = lists.tree;
    QTableView *table = lists.table;
    EXPECT_EQ(table->objectName(), "tabela");
    EXPECT_EQ(table->rowHeight(0),
              tree->visualRect(model.index(1, 0)).top() - tree->visualRect(model.index(0, 0)).top());

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model.index(2, 2)).center());
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_EQ(table->selectionModel()->selectedIndexes().size(), 3);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 3);
    EXPECT_TRUE(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(lists.after->hasFocus());
}

// Our lists draw their cells as the style's own item delegate draws them, pixel for pixel: selected or not,
// with the focus, with and without icons, texts that fit and texts elided (markup characters, accents, other
// scripts, emoji), empty cells, in an active and an inactive window, enabled and disabled. Characters the
// list's font lacks come from other fonts (CJK, colour emoji), and a line is as high as its highest font:
// such rows are placed by that line, whether the text fits, is elided with them or is elided without them.
namespace {
// The style's own item delegate, its rows as high as the list's (so the tree keeps its row height).
class StyleDrawn final : public QStyledItemDelegate {
public:
    explicit StyleDrawn(const QAbstractItemDelegate *sizes) : m_sizes(sizes) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_sizes->sizeHint(option, index);
    }

private:
    const QAbstractItemDelegate *m_sizes;
};
}  // namespace

TEST(ListModelTest, CellsAreDrawnAsTheStyleDrawsThem)
{
    ListModel model({"Nome", "Título", "Tamanho"});
    const QString texts[] = {QStringLiteral("arquivo <&> muito, muito comprido de nome ação ü 漢字 😀.mp3"),
                             QStringLiteral("a.txt"),
                             QString(),
                             QStringLiteral("\"aspas\" & 'apóstrofo' <b>não</b>"),
                             QStringLiteral("漢字 💿 ü.flac"),
                             QStringLiteral("音楽 🎵 uma faixa de nome muito comprido.flac"),
                             QStringLiteral("✅ ok")};
    const int kinds = int(std::size(texts));
    for (int i = 0; i < 30; ++i)
        model.appendTexts({texts[i % kinds], texts[(i + 1) % kinds], QStringLiteral("%1 MB").arg(i)}, i % 3);
    model.setIconProvider([](int icon) {
        return QIcon(icon == 1 ? QStringLiteral(":/icons/zelmora.svg") : QStringLiteral(":/icons/toolbar/cd.svg"));
    });
    TwoLists lists(model);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lists.window));
    QTreeView *tree = lists.tree;
    QTableView *table = lists.table;
    // The case needs a CJK font and an emoji font besides the list's own (scripts/deps.sh installs them).
    QTextLayout probe(texts[4], tree->font());
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    QSet<QString> fonts;
    for (const QGlyphRun &run : probe.glyphRuns())
        fonts.insert(run.rawFont().familyName());
    ASSERT_GE(fonts.size(), 3) << "no CJK or emoji font: " << fonts.values().join(u',').toStdString();
    tree->setCurrentIndex(model.index(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model.index(2, 1)).center());
    ASSERT_TRUE(table->hasFocus());

    const auto compare = [&](const char *state) {
        for (QAbstractItemView *view :
             {static_cast<QAbstractItemView *>(tree), static_cast<QAbstractItemView *>(table)}) {
            SCOPED_TRACE(state + std::string(" ") + view->objectName().toStdString());
            const QImage ours = view->viewport()->grab().toImage();
            QAbstractItemDelegate *own = view->itemDelegate();
            StyleDrawn plain(own);
            view->setItemDelegate(&plain);
            const QImage style = view->viewport()->grab().toImage();
            view->setItemDelegate(own);
            ASSERT_EQ(ours.size(), style.size());
            EXPECT_TRUE(ours == style);
        }
    };
    compare("active");
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    compare("inactive");
    lists.window.setEnabled(false);
    compare("disabled");
}
