#include "output/printdevice.h"

#include "common/dialogs.h"
#include "output/exportfile.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

namespace zel::printing {

namespace {

constexpr double kTwipsPerInch = 1440.0;

QImage measureImage(int dpi)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// The average character width of a font as printers have always measured it: the widths of the
// small letters and the blank weighted by how often they occur in text (the classic OS/2 table
// formula). Qt's averageCharWidth() reads the font's own figure, which newer fonts compute over every
// glyph they hold (CJK and symbols included) and which comes out a third wider for Liberation Sans
// than for Arial: the tab stops of the list printouts would then run off the page.
double weightedAverageWidth(const QFontMetricsF &fm)
{
    static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                    56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
    double sum = 0;
    for (int i = 0; i < 26; ++i)
        sum += weights[i] * fm.horizontalAdvance(QChar(u'a' + i));
    sum += weights[26] * fm.horizontalAdvance(QChar(u' '));
    return sum / 1000.0;
}

}  // namespace

QString resolveFace(const QString &face)
{
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(face);
    if (it != resolved.constEnd())
        return *it;
    QString out = face;
    if (!QFontDatabase::hasFamily(face)) {
        static const QHash<QString, QString> standIns = {
            {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
            {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        };
        const QString standIn = standIns.value(face.toLower());
        if (!standIn.isEmpty() && QFontDatabase::hasFamily(standIn))
            out = standIn;
    }
    resolved.insert(face, out);
    return out;
}

// ---------------------------------------------------------------------------------------------

PrintDevice::PrintDevice(double widthTwips, double heightTwips, int dpi)
    : m_width(widthTwips),
      m_height(heightTwips),
      m_dpi(dpi),
      m_face(QStringLiteral("Arial")),
      m_measure(measureImage(dpi))
{
}

PrintDevice::~PrintDevice() = default;

void PrintDevice::setFontName(const QString &face)
{
    if (face != m_face) {
        m_face = face;
        m_dirty = true;
    }
}

void PrintDevice::setFontSize(double points)
{
    if (points != m_size) {
        m_size = points;
        m_dirty = true;
    }
}

void PrintDevice::setBold(bool bold)
{
    if (bold != m_bold) {
        m_bold = bold;
        m_dirty = true;
    }
}

QString PrintDevice::drawnFace() const { return resolveFace(m_face); }

void PrintDevice::refreshMetrics() const
{
    if (!m_dirty)
        return;
    m_dirty = false;
    for (const std::unique_ptr<Metrics> &known : m_fonts) {
        if (known->size == m_size && known->bold == m_bold && known->face == m_face) {
            m_current = known.get();
            return;
        }
    }
    auto metrics = std::make_unique<Metrics>();
    metrics->face = m_face;
    metrics->size = m_size;
    metrics->bold = m_bold;
    QFont font(resolveFace(m_face));
    font.setPointSizeF(m_size);
    font.setBold(m_bold);
    // Outline metrics without hinting: the same text measures the same at any resolution and on any device.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    metrics->fm.emplace(font, const_cast<QImage *>(&m_measure));
    metrics->font = font;
    const double scale = kTwipsPerInch / m_dpi;
    metrics->lineHeight = metrics->fm->height() * scale;
    metrics->average = weightedAverageWidth(*metrics->fm) * scale;
    metrics->ascent = metrics->fm->ascent() * scale;
    metrics->advances.fill(-1);
    m_current = metrics.get();
    m_fonts.push_back(std::move(metrics));
}

const QFont &PrintDevice::currentFont() const
{
    refreshMetrics();
    return m_current->font;
}

double PrintDevice::ascent() const
{
    refreshMetrics();
    return m_current->ascent;
}

double PrintDevice::lineHeight() const
{
    refreshMetrics();
    return m_current->lineHeight;
}

double PrintDevice::averageCharWidth() const
{
    refreshMetrics();
    return m_current->average;
}

double PrintDevice::textWidth(QStringView text) const
{
    refreshMetrics();
    // Latin text without kerning measures as the sum of its letters: each letter is measured once per
    // font instead of shaping every text twice (once here, once when drawn). Anything else is shaped.
    double sum = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= m_current->advances.size() || u < 0x20)
            return m_current->fm->horizontalAdvance(text.toString()) * (kTwipsPerInch / m_dpi);
        double &a = m_current->advances[u];
        if (a < 0)
            a = m_current->fm->horizontalAdvance(c);
        sum += a;
    }
    return sum * (kTwipsPerInch / m_dpi);
}

namespace {

// Length of the letter at i: a surrogate pair and the combining marks after it stay together.
qsizetype letterLength(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    qsizetype j = i + 1;
    if (text[i].isHighSurrogate() && j < n && text[j].isLowSurrogate())
        ++j;
    while (j < n && text[j].isMark())
        ++j;
    return j - i;
}

QString withoutTrailingBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

}  // namespace

QStringList PrintDevice::wrap(const QString &text, double width, double *fitWidth) const
{
    if (fitWidth)
        *fitWidth = -1;
    if (text.isEmpty())
        return {};
    // Most texts fit: one measure (letters kept per font) and no breaking.
    const double whole = textWidth(text);
    if (whole <= width) {
        if (fitWidth)
            *fitWidth = whole;
        return {text};
    }
    QStringList lines;
    const qsizetype n = text.size();
    // From i, the letters that fit `room`: returns where the line must end and the last blank that may
    // break it (after the line's first letter), -1 when none.
    auto scan = [&](qsizetype i, double room, qsizetype *blank) {
        double used = 0;
        qsizetype j = i;
        *blank = -1;
        while (j < n) {
            const qsizetype len = letterLength(text, j);
            const bool isBlank = text[j] == QLatin1Char(' ');
            const double advance = textWidth(QStringView(text).mid(j, len));
            if (isBlank) {
                if (j > i)
                    *blank = j;
            } else if (used + advance > room) {
                break;
            }
            used += advance;
            j += len;
        }
        return j;
    };
    qsizetype i = 0;
    while (i < n) {
        if (!lines.isEmpty())
            while (i < n && text[i] == QLatin1Char(' '))  // a continuation line starts at its word
                ++i;
        if (i >= n)
            break;
        qsizetype blank = -1;
        qsizetype j = scan(i, width, &blank);
        // A column narrower than its first letter (a stop at the right edge): the line takes what fits the
        // whole width, and is drawn moved left.
        if (j == i)
            j = scan(i, std::max(width, m_width), &blank);
        qsizetype end;
        if (j >= n)
            end = n;
        else if (blank > i)
            end = blank;  // at the last blank that fits
        else if (j > i)
            end = j;  // a word wider than the column: as many letters as fit
        else
            end = i + letterLength(text, i);  // a letter wider than the page
        const QString line = withoutTrailingBlanks(text.mid(i, end - i));
        if (!line.isEmpty())
            lines << line;
        i = end;
    }
    if (lines.isEmpty())  // blanks only
        lines << text;
    return lines;
}

PrintDevice::Row PrintDevice::layoutRow(std::span<const Cell> cells) const
{
    Row row;
    row.m_lineHeight = lineHeight();
    const double average = averageCharWidth();
    auto stopX = [average](int stop) { return (std::max(stop, 1) - 1) * average; };
    const Cell *const begin = cells.data();
    const size_t count = cells.size();
    if (count > 0)
        row.m_firstStop = stopX(begin[0].stop);
    std::vector<QStringList> wrapped(count);
    std::vector<double> lefts(count), widths(count);
    for (size_t c = 0; c < count; ++c) {
        const double left = stopX(begin[c].stop);
        const double right = c + 1 < count ? std::min(m_width, stopX(begin[c + 1].stop)) : m_width;
        lefts[c] = left;
        wrapped[c] = wrap(begin[c].text, right - left, &widths[c]);
        row.m_lines = std::max(row.m_lines, int(wrapped[c].size()));
    }
    for (int line = 0; line < row.m_lines; ++line)
        for (size_t c = 0; c < count; ++c)
            if (line < wrapped[c].size())
                row.m_pieces.push_back({lefts[c], line, wrapped[c][line], wrapped[c].size() == 1 ? widths[c] : -1});
    return row;
}

void PrintDevice::printRow(const Row &row)
{
    if (m_done)
        throw PrintError(QStringLiteral("o documento já foi encerrado."));
    if (m_x > row.m_firstStop)
        endLine();
    int line = 0;
    for (const Row::Piece &piece : row.m_pieces) {
        for (; line < piece.line; ++line)
            m_y += row.m_lineHeight;
        drawLine(piece.x, piece.text, piece.width);
    }
    for (; line < row.m_lines; ++line)
        m_y += row.m_lineHeight;
    m_x = 0;
}

void PrintDevice::tab(int n)
{
    const double stop = (std::max(n, 1) - 1) * averageCharWidth();
    if (m_x > stop)
        endLine();
    m_x = stop;
}

void PrintDevice::print(const QString &text) { put(text, true); }

void PrintDevice::put(const QString &text, bool advance)
{
    if (m_done)
        throw PrintError(QStringLiteral("o documento já foi encerrado."));
    if (text.isEmpty())
        return;
    // Not even the first letter fits before the right edge: the text starts on the next line.
    if (m_x > 0 && textWidth(QStringView(text).left(letterLength(text, 0))) > m_width - m_x)
        endLine();
    const double left = m_x;
    double width = -1;
    const QStringList lines = wrap(text, m_width - left, &width);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (k > 0)
            m_y += lineHeight();
        drawLine(left, lines[k], width);
    }
    if (advance)
        m_x = left + (width >= 0 ? width : textWidth(lines.last()));
}

void PrintDevice::drawLine(double x, const QString &text, double width)
{
    // Text that would pass the foot of the page goes on to a new one.
    if (m_y > 0 && m_y + lineHeight() > m_height)
        newPage();
    if (width < 0)
        width = textWidth(text);
    // Only a column narrower than one letter (a stop at the right edge) gets here with a text too wide.
    if (x + width > m_width)
        x = std::max(0.0, m_width - width);
    drawText(x, m_y, text);
}

void PrintDevice::endLine()
{
    m_x = 0;
    m_y += lineHeight();
}

int PrintDevice::ruleLength(QChar c, double *charWidth) const
{
    const double w = textWidth(QStringView(&c, 1));
    *charWidth = w;
    if (w <= 0)
        return 0;
    // As many as fit: the largest n with n * w <= W.
    int n = int(std::floor(m_width / w));
    while (n > 0 && n * w > m_width)
        --n;
    return std::max(n, 0);
}

void PrintDevice::fillRule(QChar c)
{
    m_x = 0;
    double w = 0;
    const int n = ruleLength(c, &w);
    if (n <= 0)
        return;
    drawLine(0, QString(n, c), n * w);
    m_x = n * w;
}

void PrintDevice::printRule(QChar c, int count)
{
    if (m_done)
        throw PrintError(QStringLiteral("o documento já foi encerrado."));
    if (m_x > 0)
        endLine();
    double w = 0;
    const int n = std::min(count, ruleLength(c, &w));
    if (n > 0)
        drawLine(0, QString(n, c), n * w);
    endLine();
}

void PrintDevice::newPage()
{
    if (m_done)
        throw PrintError(QStringLiteral("o documento já foi encerrado."));
    startNewPage();
    ++m_page;
    m_x = 0;
    m_y = 0;
}

void PrintDevice::endDoc()
{
    if (m_done)
        throw PrintError(QStringLiteral("o documento já foi encerrado."));
    finish();
    m_done = true;
}

// ---------------------------------------------------------------------------------------------

std::vector<PrintedText> Recording::page(int n) const
{
    std::vector<PrintedText> out;
    for (const PrintedText &t : texts)
        if (t.page == n)
            out.push_back(t);
    return out;
}

RecordingDevice::RecordingDevice(Recording *out, double widthTwips, double heightTwips, int dpi)
    : PrintDevice(widthTwips, heightTwips, dpi), m_out(out)
{
    *m_out = Recording{};
}

void RecordingDevice::drawText(double x, double y, const QString &text)
{
    if (m_failAtText > 0 && int(m_out->texts.size()) + 1 >= m_failAtText)
        throw PrintError(QStringLiteral("falha simulada da impressora."));
    m_out->texts.push_back({page(), x, y, fontName(), fontSize(), bold(), text});
}

void RecordingDevice::startNewPage() {}

double RecordingDevice::lineHeight() const { return m_fixed ? 20 * fontSize() : PrintDevice::lineHeight(); }

double RecordingDevice::averageCharWidth() const { return m_fixed ? 10 * fontSize() : PrintDevice::averageCharWidth(); }

double RecordingDevice::textWidth(QStringView text) const
{
    return m_fixed ? 10 * fontSize() * double(text.size()) : PrintDevice::textWidth(text);
}

void RecordingDevice::finish()
{
    if (m_failAtEnd)
        throw PrintError(QStringLiteral("falha simulada da impressora."));
    m_out->pages = page();
    m_out->ended = true;
}

void RecordingDevice::abort() { m_out->aborted = true; }

// ---------------------------------------------------------------------------------------------

namespace {

class QtPrintDevice final : public PrintDevice {
public:
    // Takes over a printer set up for its output; begins painting at once.
    static std::unique_ptr<PrintDevice> open(std::unique_ptr<QPrinter> printer, const QString &pdfPath)
    {
        const QRectF area = printer->pageRect(QPrinter::DevicePixel);
        const int dpi = printer->resolution();
        const double w = area.width() * kTwipsPerInch / dpi;
        const double h = area.height() * kTwipsPerInch / dpi;
        std::unique_ptr<QtPrintDevice> device(new QtPrintDevice(std::move(printer), pdfPath, w, h, dpi));
        if (!device->m_painter.begin(device->m_printer.get())) {
            device->abort();
            throw PrintError(QStringLiteral("a impressora não pôde ser aberta."));
        }
        if (!pdfPath.isEmpty() && !device->notePdf()) {
            device->abort();
            throw PrintError(QStringLiteral("o arquivo PDF \"%1\" não pôde ser criado.").arg(pdfPath));
        }
        return device;
    }

    ~QtPrintDevice() override
    {
        if (m_painter.isActive())
            abort();
    }

    void abort() override
    {
        if (m_painter.isActive()) {
            m_printer->abort();
            m_painter.end();
        }
        // Only the file this printout made: another may have taken its name meanwhile.
        if (!m_pdfPath.isEmpty() && isOurPdf())
            QFile::remove(m_pdfPath);
    }

protected:
    void drawText(double x, double y, const QString &text) override
    {
        // Each font the device uses is one object kept for the whole printout: the painter's font
        // changes when that object does.
        const QFont &font = currentFont();
        if (&font != m_font) {
            m_painter.setFont(font);
            m_font = &font;
        }
        m_painter.drawText(QPointF(toDevice(x), toDevice(y + ascent())), text);
    }

    void startNewPage() override
    {
        if (!m_printer->newPage() || m_printer->printerState() == QPrinter::Error)
            throw PrintError(QStringLiteral("a impressora recusou uma nova página."));
    }

    void finish() override
    {
        if (!m_painter.end() || m_printer->printerState() == QPrinter::Error)
            throw PrintError(QStringLiteral("a impressora não recebeu o documento."));
        if (!m_pdfPath.isEmpty())
            checkPdf();
    }

private:
    QtPrintDevice(std::unique_ptr<QPrinter> printer, const QString &pdfPath, double w, double h, int dpi)
        : PrintDevice(w, h, dpi), m_printer(std::move(printer)), m_pdfPath(pdfPath)
    {
    }

    // Notes which file the PDF is being written to; false when there is none at its path.
    bool notePdf()
    {
        struct stat st {};
        if (::stat(QFile::encodeName(m_pdfPath).constData(), &st) != 0) {
            qCWarning(zelOutput) << "the PDF" << m_pdfPath << "was not created:" << std::strerror(errno);
            return false;
        }
        m_pdfDevice = st.st_dev;
        m_pdfInode = st.st_ino;
        return true;
    }
    bool isOurPdf() const
    {
        struct stat st {};
        return ::stat(QFile::encodeName(m_pdfPath).constData(), &st) == 0 && st.st_dev == m_pdfDevice &&
               st.st_ino == m_pdfInode;
    }
    // The document was written, but the file must still be at its path, whole: its folder may have been
    // removed (or removed and made again) meanwhile, taking the file with it, or the disk may have refused
    // its last bytes. Qt's PDF writer reports neither.
    void checkPdf() const
    {
        if (!isOurPdf()) {
            qCWarning(zelOutput) << "the PDF" << m_pdfPath
                                 << "is gone: its folder was removed or replaced while printing";
            throw PrintError(QStringLiteral("o arquivo PDF \"%1\" não foi gravado: a pasta dele foi removida durante "
                                            "a impressão.")
                                 .arg(m_pdfPath));
        }
        QFile written(m_pdfPath);
        QByteArray tail;
        if (written.open(QIODevice::ReadOnly) && written.seek(std::max<qint64>(0, written.size() - 64)))
            tail = written.read(64);
        if (!tail.contains("%%EOF")) {
            qCWarning(zelOutput) << "the PDF" << m_pdfPath << "is incomplete (" << written.size()
                                 << "bytes, no end of file mark):" << written.errorString();
            throw PrintError(
                QStringLiteral("o arquivo PDF \"%1\" ficou incompleto: o disco pode estar cheio.").arg(m_pdfPath));
        }
    }

    std::unique_ptr<QPrinter> m_printer;
    QString m_pdfPath;
    dev_t m_pdfDevice = 0;
    ino_t m_pdfInode = 0;
    QPainter m_painter;
    const QFont *m_font = nullptr;
};

QPageSize localPaper()
{
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                        : QPageSize::A4);
}

DeviceFactory &factorySlot()
{
    static DeviceFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<PrintDevice> openPdfDevice(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(localPaper());
    printer->setPageOrientation(QPageLayout::Portrait);
    // A printer's usual unprintable border: a quarter inch.
    printer->setPageMargins(QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter);
    printer->setDocName(QStringLiteral("Zelmora"));
    return QtPrintDevice::open(std::move(printer), path);
}

std::unique_ptr<PrintDevice> openPrinterDevice(const QString &printerName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(printerName);
    if (!printer->isValid())
        throw PrintError(QStringLiteral("impressora indisponível."));
    printer->setDocName(QStringLiteral("Zelmora"));
    return QtPrintDevice::open(std::move(printer), QString());
}

std::unique_ptr<PrintDevice> openDevice(QWidget *parent)
{
    if (factorySlot())
        return factorySlot()(parent);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull())
        return openPrinterDevice(printer.printerName());
    // No printer installed: the printout goes to a PDF file the user picks.
    QString path = dialogs().saveFile(parent, QStringLiteral("Salvar impressão em PDF"),
                                      QStringLiteral("Arquivos PDF (*.pdf)"), QString());
    if (path.isEmpty())
        return nullptr;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    return openPdfDevice(path);
}

void setDeviceFactory(DeviceFactory factory) { factorySlot() = std::move(factory); }

}  // namespace zel::printing
