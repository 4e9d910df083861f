// The one list model: packed rows, batches handed over whole, dates and icons.
#include "common/listmodel.h"
#include "support/testenv.h"

#include <QAbstractItemModelTester>
#include <QDate>
#include <QLocale>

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
