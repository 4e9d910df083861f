// The lists' columns and rows: sized to heading and content when first filled, the user's widths and order
// kept between runs, rows tall enough for accented capitals.
#include "common/listcolumns.h"
#include "common/listmodel.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

const QStringList kHeadings{QStringLiteral("Código"), QStringLiteral("Título do CD/DVD/VHS"), QStringLiteral("Tipo"),
                            QStringLiteral("Local do arquivo")};

enum class Form { Tree, Table };

// A window named "janela" holding one list named "lstlista" of either form over its own model.
struct ListWindow {
    ListWindow(Form form, int rows, const std::function<QStringList(int)> &row, const QFont &font = QFont())
        : model(kHeadings)
    {
        window.setObjectName(QStringLiteral("janela"));
        window.setFont(font);
        auto *layout = new QVBoxLayout(&window);
        if (form == Form::Tree)
            view = makeListView(&window, "lstlista", &model);
        else
            view = makeTableListView(&window, "lstlista", &model);
        layout->addWidget(view);
        window.resize(900, 400);
        window.show();
        RowBatch batch;
        for (int i = 0; i < rows; ++i) {
            for (const QString &cell : row(i))
                batch.add(cell);
            batch.endRow();
        }
        model.append(std::move(batch));
        QApplication::processEvents();  // the view's delayed layout
    }
    QHeaderView *header() const
    {
        if (auto *tree = qobject_cast<QTreeView *>(view))
            return tree->header();
        return static_cast<QTableView *>(view)->horizontalHeader();
    }

    ListModel model;
    QWidget window;
    QAbstractItemView *view = nullptr;
};

QStringList realisticRow(int i)
{
    return {QString::number(i + 1),
            i == 3 ? QStringLiteral("Fotos Viagem Nordeste 2019 — Recife, Olinda, Porto de Galinhas e Fernando de "
                                    "Noronha, álbum completo com legendas")
                   : QStringLiteral("Backup Documentos — Março"),
            QStringLiteral("CD"), QStringLiteral("/media/cdrom/fotos/nordeste/dia %1/IMG_%1.jpg").arg(i)};
}

class ListColumns : public AppTest, public ::testing::WithParamInterface<Form> {};

}  // namespace

// A list first filled: each column as wide as its heading and its widest text, the long title wider than the
// short code, none above the maximum, no heading cut; a text past the rows measured does not count.
TEST_P(ListColumns, SizedToHeadingAndContentWhenFilled)
{
    const int measuredPlus = kMeasuredRows + 50;
    ListWindow list(GetParam(), measuredPlus, [](int i) {
        QStringList row = realisticRow(i);
        if (i == kMeasuredRows + 10)
            row[0] = QString(300, u'9');  // beyond the rows measured
        return row;
    });
    QHeaderView *header = list.header();
    const QFontMetricsF metrics(list.view->font());
    const QFontMetricsF headingMetrics(header->font());
    const int maximum = listColumnMaximum(list.view);
    for (int c = 0; c < kHeadings.size(); ++c) {
        EXPECT_LE(header->sectionSize(c), std::max(maximum, header->sectionSizeHint(c))) << c;
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "heading cut: " << c;
        EXPECT_GT(header->sectionSize(c), headingMetrics.horizontalAdvance(kHeadings[c])) << c;
    }
    EXPECT_GT(header->sectionSize(1), header->sectionSize(0) + 100);
    EXPECT_EQ(header->sectionSize(1), maximum) << "the longest title reaches past the maximum";
    EXPECT_LT(header->sectionSize(0), 2 * header->sectionSizeHint(0)) << "the long code is past the rows measured";
    // The path column shows its paths whole.
    EXPECT_GE(header->sectionSize(3), metrics.horizontalAdvance(realisticRow(measuredPlus - 1)[3]));
    EXPECT_LE(header->sectionSize(3), maximum);
    // The type column ("CD") is as wide as its heading.
    EXPECT_EQ(header->sectionSize(2), header->sectionSizeHint(2));
}

// The widths and order the user set come back after a restart, from the settings file; the columns they did
// not touch are sized again; a later fill leaves the columns as they are.
TEST_P(ListColumns, UserWidthsAndOrderKeptBetweenRuns)
{
    int typeWidth = 0;
    {
        ListWindow list(GetParam(), 20, realisticRow);
        QHeaderView *header = list.header();
        typeWidth = header->sectionSize(2);
        header->resizeSection(1, 333);  // the user drags the title's edge
        header->moveSection(header->visualIndex(3), 0);  // and the path column to the front
        ASSERT_EQ(header->logicalIndex(0), 3);
        // More rows later (another disc): the columns stay.
        list.model.appendTexts({QStringLiteral("1"), QString(200, u'x'), QStringLiteral("CD"), QString()});
        QApplication::processEvents();
        EXPECT_EQ(header->sectionSize(1), 333);
        EXPECT_EQ(header->sectionSize(2), typeWidth);
    }  // the window goes
    QSettings stored(folder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    EXPECT_TRUE(stored.allKeys().join(u' ').contains(QStringLiteral("janela/lstlista")))
        << stored.allKeys().join(u' ').toStdString();

    ListWindow again(GetParam(), 20, realisticRow);
    QHeaderView *header = again.header();
    EXPECT_EQ(header->sectionSize(1), 333);
    EXPECT_EQ(header->sectionSize(2), typeWidth);
    EXPECT_EQ(header->logicalIndex(0), 3);
    EXPECT_EQ(header->logicalIndex(1), 0);
    EXPECT_EQ(header->logicalIndex(2), 1);
    EXPECT_EQ(header->logicalIndex(3), 2);
}

// Every row, tree or table, shows accented capitals and descenders whole: it is at least as tall as their tight
// bounds and the style's margins above and below; tree and table rows are as tall.
TEST_P(ListColumns, RowsHoldAccentedCapitals)
{
    for (int points : {9, 10, 14}) {
        const QFont font(QStringLiteral("DejaVu Sans"), points);
        ListWindow list(
            GetParam(), 3,
            [](int i) {
                return QStringList{
                    QString::number(i), QStringLiteral("Ângelo Ópera Ética"), QStringLiteral("gjpqy"), {}};
            },
            font);
        ASSERT_EQ(list.view->font().pointSize(), points);
        const QFontMetricsF metrics(font);
        const QRectF glyphs = metrics.tightBoundingRect(QStringLiteral("ÂÁÉÍÓÚÃÕÇgjpqy"));
        const int margin = list.view->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, list.view);
        const int row = list.view->visualRect(list.model.index(1, 1)).top() -
                        list.view->visualRect(list.model.index(0, 1)).top();
        EXPECT_GE(row, glyphs.height() + 2 * margin) << points;
        EXPECT_GT(row, metrics.height()) << points;
        EXPECT_EQ(row, listRowHeight(font, list.view)) << points;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ListColumns, ::testing::Values(Form::Tree, Form::Table),
                         [](const auto &info) { return info.param == Form::Tree ? "Tree" : "Table"; });
