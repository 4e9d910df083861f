#include "output/c_relatorios.h"

#include "common/listmodel.h"
#include "output/htmloutput.h"
#include "output/packedrow.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using zel::ListModel;
using zel::reports::HtmlOutput;

namespace {

// The short date format of the locale when it is made of d, dd, M, MM, MMM, MMMM, yy, yyyy and characters
// standing for themselves: a date is then written from it instead of by QLocale (a conversion of its own
// costs as much as writing some rows). The first dates, and the first of each month, are written both ways,
// and at the first difference (other digits, other month names, another reading of the format) QLocale
// writes them all.
class NumericDates {
public:
    NumericDates()
    {
        const QLocale locale;
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        for (qsizetype i = 0; i < format.size() && m_usable;) {
            const QChar c = format[i];
            qsizetype n = 1;
            while (i + n < format.size() && format[i + n] == c)
                ++n;
            if (c == u'd' && n <= 2)
                m_pieces.push_back({n == 1 ? Field::Day : Field::Day2, {}});
            else if (c == u'M' && n <= 2)
                m_pieces.push_back({n == 1 ? Field::Month : Field::Month2, {}});
            else if (c == u'M' && n <= 4)
                m_pieces.push_back({n == 3 ? Field::MonthShort : Field::MonthLong, {}});
            else if (c == u'y' && (n == 2 || n == 4))
                m_pieces.push_back({n == 2 ? Field::Year2 : Field::Year4, {}});
            else if (c.isLetter() || c == u'\'')
                m_usable = false;
            else
                m_pieces.push_back({Field::Literal, QString(format.mid(i, n)).toStdString()});
            i += n;
        }
        for (int m = 1; m <= 12; ++m) {
            m_monthNames[m][0] = locale.monthName(m, QLocale::ShortFormat).toStdString();
            m_monthNames[m][1] = locale.monthName(m, QLocale::LongFormat).toStdString();
        }
    }

    // The date as the list shows it (a valid date of the years 1000 to 9999).
    std::string shown(int year, int month, int day, const std::function<std::string()> &byLocale)
    {
        if (!m_usable)
            return byLocale();
        std::string ours;
        for (const Piece &piece : m_pieces) {
            switch (piece.field) {
            case Field::Literal:
                ours += piece.literal;
                break;
            case Field::Day:
            case Field::Day2:
                number(ours, day, piece.field == Field::Day2 ? 2 : 1);
                break;
            case Field::Month:
            case Field::Month2:
                number(ours, month, piece.field == Field::Month2 ? 2 : 1);
                break;
            case Field::MonthShort:
            case Field::MonthLong:
                ours += m_monthNames[month][piece.field == Field::MonthLong ? 1 : 0];
                break;
            case Field::Year2:
                number(ours, year % 100, 2);
                break;
            case Field::Year4:
                number(ours, year, 4);
                break;
            }
        }
        if (m_checked < kChecked || !(m_checkedMonths & 1u << month)) {
            ++m_checked;
            m_checkedMonths |= 1u << month;
            std::string theirs = byLocale();
            if (theirs != ours) {
                m_usable = false;
                return theirs;
            }
        }
        return ours;
    }

private:
    enum class Field { Literal, Day, Day2, Month, Month2, MonthShort, MonthLong, Year2, Year4 };
    struct Piece {
        Field field;
        std::string literal;
    };
    static void number(std::string &out, int value, int digits)
    {
        char d[4];
        int n = 0;
        do {
            d[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && n < 4);
        for (; n < digits; ++n)
            d[n] = '0';
        while (n > 0)
            out += d[--n];
    }
    static constexpr int kChecked = 32;
    std::vector<Piece> m_pieces;
    std::string m_monthNames[13][2];
    bool m_usable = true;
    int m_checked = 0;
    uint32_t m_checkedMonths = 0;
};

// Reads the cells of a row as the list shows them: straight from the packed rows of a ListModel
// (dates in the short format, each distinct one converted once), through data() for any other model.
class RowReader {
public:
    RowReader(const QAbstractItemModel &model, const std::vector<int> &columns)
        : m_model(model), m_list(qobject_cast<const ListModel *>(&model)), m_columns(columns)
    {
        m_cells.resize(columns.size());
        if (m_list) {
            m_split.resize(size_t(model.columnCount()));
            for (int c = 0; c < model.columnCount(); ++c)
                m_dateColumns.push_back(m_list->isDateColumn(c));
        }
    }

    // The list model when the row can be written straight from its packed form (columns in their own order,
    // 64 at most), else null.
    const ListModel *packed() const
    {
        if (!m_list || m_columns.size() > 64)
            return nullptr;
        for (size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i] != int(i))
                return nullptr;
        return m_list;
    }
    // The columns shown otherwise than stored (dates), as bits.
    uint64_t shownColumns() const
    {
        uint64_t marks = 0;
        for (size_t c = 0; c < m_dateColumns.size() && c < 64; ++c)
            if (m_dateColumns[c])
                marks |= uint64_t(1) << c;
        return marks;
    }

    const std::vector<std::string_view> &read(int row)
    {
        if (m_list)
            readPacked(row);
        else
            readData(row);
        return m_cells;
    }

    std::string_view shownDate(int row, int column, std::string_view stored)
    {
        // An ISO date (yyyy-MM-dd) of the years kept in the table is looked up by its place there,
        // anything else by its text.
        if (const uint32_t place = dayPlace(stored)) {
            if (m_dayIndex.empty())
                m_dayIndex.assign(kYears * 16 * 32, 0);
            uint32_t &index = m_dayIndex[place];
            if (index == 0) {
                const auto byLocale = [&] { return m_list->text(row, column).toStdString(); };
                const uint32_t day = place % 32, month = place / 32 % 16, year = place / 32 / 16 + kFirstYear;
                if (QDate::isValid(int(year), int(month), int(day)))
                    m_shown.push_back(m_numericDates.shown(int(year), int(month), int(day), byLocale));
                else
                    m_shown.push_back(byLocale());
                index = uint32_t(m_shown.size());
            }
            return m_shown[index - 1];
        }
        auto it = m_dates.find(std::string(stored));
        if (it == m_dates.end())
            it = m_dates.emplace(std::string(stored), m_list->text(row, column).toStdString()).first;
        return it->second;
    }

private:
    void readPacked(int row)
    {
        zel::reports::splitRow(m_list->rowUtf8(row), m_split);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const auto c = size_t(m_columns[i]);
            const std::string_view stored = m_split[c];
            m_cells[i] = m_dateColumns[c] && !stored.empty() ? shownDate(row, int(c), stored) : stored;
        }
    }

    // The place of an ISO date of the years 1800 to 1800 + kYears - 1 in the day table (its year, month
    // and day as bits); 0 for any other text.
    static constexpr uint32_t kFirstYear = 1800, kYears = 512;
    static uint32_t dayPlace(std::string_view s)
    {
        if (s.size() != 10 || s[4] != '-' || s[7] != '-')
            return 0;
        uint32_t v[8];
        int k = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            v[k] = static_cast<unsigned char>(s[size_t(i)]) - unsigned('0');
            if (v[k++] > 9)
                return 0;
        }
        const uint32_t year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
        const uint32_t month = v[4] * 10 + v[5], day = v[6] * 10 + v[7];
        if (year < kFirstYear || year >= kFirstYear + kYears || month > 15 || day > 31)
            return 0;
        return ((year - kFirstYear) * 16 + month) * 32 + day;
    }

    void readData(int row)
    {
        m_owned.resize(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_owned[i] = m_model.index(row, m_columns[i]).data(Qt::DisplayRole).toString().toStdString();
            m_cells[i] = m_owned[i];
        }
    }

    const QAbstractItemModel &m_model;
    const ListModel *m_list;
    const std::vector<int> &m_columns;
    std::vector<char> m_dateColumns;
    std::vector<std::string_view> m_cells;
    std::vector<std::string_view> m_split;
    std::vector<std::string> m_owned;
    std::vector<uint32_t> m_dayIndex;  // 1 + the place in m_shown of each date met; 0 for none yet
    std::deque<std::string> m_shown;  // stays where it is while it grows
    std::unordered_map<std::string, std::string> m_dates;
    NumericDates m_numericDates;
};

}  // namespace

void c_relatorios::Progresbar(QProgressBar *bar)
{
    m_bar = bar;
    if (bar)
        bar->setRange(0, 100);
}

void c_relatorios::Exportar_listaparaHTML(const QTreeView *list, HtmlOutput &out)
{
    const QAbstractItemModel *model = list ? list->model() : nullptr;
    if (!model)
        return;
    const int rows = model->rowCount();
    if (rows == 0)
        return;

    // Columns in the order the list shows them (the user may have dragged a header).
    std::vector<int> columns;
    const QHeaderView *header = list->header();
    for (int v = 0; v < model->columnCount(); ++v)
        columns.push_back(header ? header->logicalIndex(v) : v);

    out.line("<table border='2' align='center'>").endLine();
    out.line("<tr>");
    for (int c : columns)
        out.markup("<TH nowrap bgcolor='#FFFFCC'>")
            .text(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())
            .line("</th>");
    out.line("</tr>");

    RowReader reader(*model, columns);
    // A list model's rows are written straight from their packed form, one pass over each row.
    const ListModel *packed = reader.packed();
    const uint64_t shownColumns = packed ? reader.shownColumns() : 0;
    int shown = -1;
    QElapsedTimer painted;
    painted.start();
    for (int r = 0; r < rows; ++r) {
        // Every cell ends in "&nbsp;": the first always, an empty further one to be drawn, the others alike.
        static constexpr std::string_view before = "<tr>\r\n<td nowrap>", between = "&nbsp;</td>\r\n<td nowrap>",
                                          after = "&nbsp;</td>\r\n</tr>\r\n";
        if (columns.empty()) {
            out.line("<tr>").line("</tr>");
        } else if (packed) {
            out.packedRow(
                before, packed->rowUtf8(r), columns.size(), 0, shownColumns,
                [&](size_t column, std::string_view stored) { return reader.shownDate(r, int(column), stored); },
                between, after);
        } else {
            out.row(before, reader.read(r), between, after);
        }
        if (m_bar) {
            // The bar moves in whole percents. QProgressBar paints each new value at once, which costs as
            // much as writing some thousand rows, so it is painted at most every 30 ms: every value is
            // still set (and signalled), and the next painting shows the latest.
            const int percent = int(double(r + 1) / double(rows) * 100.0);
            if (percent != shown) {
                shown = percent;
                if (painted.hasExpired(30)) {
                    m_bar->setValue(percent);
                    painted.restart();
                } else {
                    const bool updates = m_bar->updatesEnabled();
                    m_bar->setUpdatesEnabled(false);
                    m_bar->setValue(percent);
                    m_bar->setUpdatesEnabled(updates);
                }
            }
        }
    }
    out.line("</table>");
    if (m_bar)
        m_bar->setValue(0);
}
