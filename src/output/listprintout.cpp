/*
 * Prints the list windows' reports through runPrintout, which supplies the device and shows the
 * failure box. imprimirLista finds six columns by their headings and copies their trimmed cells
 * into a Snapshot before drawing anything. It then lays out each row as two wrapped lines (four
 * cells at fixed tab stops, then two labelled cells) and lets modimpressao::quebraLinha start new
 * pages with the kind's header. A ChangeWatch stops the row selection from following once the
 * model changes, and an EventPump keeps the progress window and the selection moving while rows
 * print. imprimirEstatisticas reads its model live and prints two lines per row.
 */
#include "output/listprintout.h"

#include "common/frmcarregando.h"
#include "common/listmodel.h"
#include "common/pump.h"
#include "common/windows.h"
#include "output/modimpressao.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zel::printing {

namespace {

// The six cells of a row, by meaning: first line at tab stops 0, 44, 88, 108; second line two labelled cells.
constexpr int kCells = 6;

// What separates the media printout from the book one; headings[i] picks Snapshot cell i, so cells
// 0 to 3 go on the first printed line and cells 4 and 5 behind label1 and label2 on the second.
struct KindLayout {
    const char *title;
    void (*header)();
    std::array<const char *, kCells> headings;  // list column headings, in print order
    const char *label1;  // second line: label of cell 5 (tab stop 0)
    int stop2;  // tab stop of the second labelled cell
    const char *label2;  // label of cell 6
};

// Any kind other than ListKind::Media gets the book layout.
const KindLayout &layoutOf(ListKind kind)
{
    static const KindLayout media{
        "RELATÓRIO DE CD/DVD/VHS",
        &modimpressao::cabecalhoCD,
        {"Título do CD/DVD/VHS", "Artista/Elenco", "Gênero", "Tipo", "Distribuidora/produtora", "Direção"},
        "Dist\\grav: ",
        88,
        "Direção: "};
    static const KindLayout book{"RELATÓRIO DE LIVROS",
                                 &modimpressao::cabecalhoLivro,
                                 {"Título do livro", "Autor", "Gênero", "Ano de publicação", "ISBN", "Editora"},
                                 "ISBN: ",
                                 44,
                                 "Editora: "};
    return kind == ListKind::Media ? media : book;
}

// Matches the display heading exactly and takes the first column that does. A missing heading
// throws PrintError, which runPrintout turns into an abandoned document and the failure box.
int columnOf(const QAbstractItemModel &model, const QString &heading)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == heading)
            return c;
    throw PrintError(QStringLiteral("a lista não tem a coluna ") + heading + QLatin1Char('.'));
}

// Only the blank ' ' is stripped, not tabs or other white space; a cell of blanks only becomes
// empty.
std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The printed cells of every row, trimmed, read once when the printout starts (UTF-8, one buffer).
class Snapshot {
public:
    // Cells are appended back to back to m_bytes, and m_ends[k] holds the end offset of cell k =
    // row * kCells + i. A ListModel gives its stored UTF-8 directly, except for date columns,
    // which go through the display role so the date prints as the list shows it. Every other model
    // uses the display role. scratch is reused, which works because append() copies the cell
    // before the next cell overwrites it.
    Snapshot(const QAbstractItemModel &model, const std::array<int, kCells> &columns)
    {
        const int rows = model.rowCount();
        m_ends.reserve(size_t(rows) * kCells);
        const auto *list = qobject_cast<const ListModel *>(&model);
        std::string scratch;
        for (int r = 0; r < rows; ++r) {
            for (int c : columns) {
                std::string_view cell;
                if (list && !list->isDateColumn(c)) {
                    cell = list->cellUtf8(r, c);
                } else {
                    scratch = model.data(model.index(r, c), Qt::DisplayRole).toString().toStdString();
                    cell = scratch;
                }
                m_bytes.append(trimSpaces(cell));
                m_ends.push_back(uint32_t(m_bytes.size()));
            }
        }
        m_rows = rows;
    }
    int rows() const { return m_rows; }
    // Cell k starts where cell k - 1 ended. For example, row 1, cell 2 gives k = 8 and begins at
    // m_ends[7]; k = 0 begins at 0.
    QString cell(int row, int i) const
    {
        const size_t k = size_t(row) * kCells + size_t(i);
        const size_t begin = k ? m_ends[k - 1] : 0;
        return QString::fromUtf8(m_bytes.data() + begin, qsizetype(m_ends[k] - begin));
    }

private:
    std::string m_bytes;
    std::vector<uint32_t> m_ends;
    int m_rows = 0;
};

// Does nothing for a destroyed view, a missing model or a row outside the model, such as -1 after
// an empty list. Otherwise it makes column 0 of the row current and selects the whole row.
void selectRow(QTreeView *view, int row)
{
    if (!view || !view->model() || row < 0 || row >= view->model()->rowCount())
        return;
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Notes whether the rows of a model change while a printout reads them.
class ChangeWatch {
public:
    // Listens to the "about to" signals, so the flag is already set before the rows move. The
    // connections have no context object, and the lambda captures this, so the destructor must
    // drop them.
    explicit ChangeWatch(QAbstractItemModel *model)
    {
        if (!model)
            return;
        auto changed = [this] { m_changed = true; };
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, changed),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, changed),
            QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, changed),
            QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, changed),
            QObject::connect(model, &QObject::destroyed, changed),
        };
    }
    ~ChangeWatch()
    {
        for (const QMetaObject::Connection &c : m_connections)
            QObject::disconnect(c);
    }
    bool changed() const { return m_changed; }

private:
    bool m_changed = false;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace

QString listTitle(ListKind kind) { return QString::fromUtf8(layoutOf(kind).title); }

bool imprimirLista(QWidget *window, QTreeView *lstlista, const QLabel *lbltotal, ListKind kind)
{
    // A second call while a printout runs returns false without showing any box.
    if (printoutRunning())
        return false;
    const KindLayout &layout = layoutOf(kind);
    // QPointer because the view may be destroyed while events run during the printout.
    QPointer<QTreeView> view(lstlista);
    QPointer<frmcarregando> progress;

    // Runs inside runPrintout; anything it throws abandons the document.
    auto body = [&](PrintDevice &p) {
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (!model)
            throw PrintError(QStringLiteral("a lista não existe mais."));
        std::array<int, kCells> columns{};
        for (int i = 0; i < kCells; ++i)
            columns[size_t(i)] = columnOf(*model, QString::fromUtf8(layout.headings[size_t(i)]));
        // The list as it stands now: the user may go on working in the window while it prints.
        const Snapshot rows(*model, columns);
        const QString total = lbltotal ? lbltotal->text() : QString();
        ChangeWatch watch(model);

        p.setFontName(QStringLiteral("Arial"));
        // A row starting at or below this y, 1000 twips above the page height, goes to a new page.
        const double limit = std::round(p.height() - 1000);
        // Reset so that the first header adds 1 and prints page 1.
        modimpressao::pagina = 0;

        progress = zel::openWindow<frmcarregando>();
        progress->setWindowTitle(QStringLiteral("Carregando lista"));
        // "Cancelar" would close the window without stopping the printout.
        progress->cmdcancelar->setEnabled(false);
        // A 0..0 range shows a busy bar until processEvents lets the window appear. The window may
        // already be closed afterwards, hence the check.
        progress->progressobarra->setRange(0, 0);
        progress->progressobarra->setValue(0);
        QCoreApplication::processEvents();
        if (progress)
            progress->progressobarra->setRange(0, rows.rows());

        modimpressao::tituloRelatorio = QString::fromUtf8(layout.title);
        layout.header();

        const QString label1 = QString::fromUtf8(layout.label1);
        const QString label2 = QString::fromUtf8(layout.label2);
        EventPump pump;
        for (int i = 0; i < rows.rows(); ++i) {
            // The bar and the selection follow the rows whenever the screen can show them.
            if (pump.due()) {
                if (progress)
                    progress->progressobarra->setValue(i + 1);
                // Once the model has changed, view row i no longer matches snapshot row i, so the
                // selection stops following.
                if (!watch.changed())
                    selectRow(view, i);
                pump.run();
            }
            p.setFontSize(11);
            // Every cell wraps within its column; the row's lines count for the limit and the page's end.
            const PrintDevice::Row first = p.layoutRow(
                {{0, rows.cell(i, 0)}, {44, rows.cell(i, 1)}, {88, rows.cell(i, 2)}, {108, rows.cell(i, 3)}});
            const PrintDevice::Row second = p.layoutRow(
                {{0, label1 + rows.cell(i, 4)}, {layout.stop2, label2 + rows.cell(i, 5)}});
            // Both lines' heights together, so the two lines of a row are never split across
            // pages.
            modimpressao::quebraLinha(limit, first.height() + second.height(), layout.header);
            // The header drawn by quebraLinha leaves its own 10-point font, and the rows print at
            // 11 points.
            p.setFontSize(11);  // a new page's header leaves its own font
            p.printRow(first);
            p.printRow(second);
            // A blank line separates each row from the next.
            p.printLine(QStringLiteral(" "));
        }
        if (progress)
            progress->progressobarra->setValue(rows.rows());
        if (!watch.changed())
            selectRow(view, rows.rows() - 1);

        // The statistics block goes to a new page when less than 2500 twips remain.
        modimpressao::quebraPagina();
        p.tab(0);
        p.printLine(QStringLiteral("Estatísticas"));
        p.printRule(QLatin1Char('_'), 87);
        p.printLine(QString());
        p.tab(0);
        p.printLine(total);
        p.printRule(QLatin1Char('_'), 87);
        modimpressao::rodape();
    };

    PrintoutOptions options;
    // Captures progress by reference. runPrintout calls it on success, on failure and when no
    // device was opened.
    options.cleanup = [&progress] {
        if (progress)
            progress->close();
    };
    return runPrintout(window, body, options);
}

// Has no busy check of its own; runPrintout returns false, with no box, while another printout
// runs.
bool imprimirEstatisticas(QWidget *window, const QString &firstLine, QTreeView *lstlista, const QLabel *lblgeral)
{
    QPointer<QWidget> owner(window);
    QPointer<QTreeView> view(lstlista);
    auto body = [&](PrintDevice &p) {
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (!model || model->columnCount() < 2)
            throw PrintError(QStringLiteral("a lista não existe mais."));
        p.setFontSize(14);
        p.printLine(firstLine);
        p.printLine(owner ? owner->windowTitle() : QString());
        p.setFontSize(12);
        p.fillRule(QLatin1Char('-'));
        p.printLine(QString());
        const QString heading1 = model->headerData(0, Qt::Horizontal).toString() + QStringLiteral(": ");
        const QString heading2 = model->headerData(1, Qt::Horizontal).toString() + QStringLiteral(": ");
        // rowCount() is read again on each pass, and every row is selected without any change
        // watch.
        for (int r = 0; r < model->rowCount(); ++r) {
            selectRow(view, r);
            p.printRow({{0, heading1}, {50, model->data(model->index(r, 0)).toString()}});
            p.printRow({{0, heading2}, {50, model->data(model->index(r, 1)).toString()}});
            p.fillRule(QLatin1Char('-'));
        }
        p.printLine(QString());
        p.printLine(lblgeral ? lblgeral->text() : QString());
        modimpressao::rodape();
    };
    return runPrintout(window, body);
}

}  // namespace zel::printing
