#pragma once
// The print device: plain text pages laid out with tab stops.
//
// Positions are in twips (1/1440 inch) from the top-left corner of the
// printable area; height() and width() are that area's H and W. The device
// keeps a current position and a current font (face, size in points, bold).
// print() places a text at the position and leaves the position just after
// it ("staying on the line"); endLine() returns x to 0 and advances y by the
// font's line height. tab(n) moves x to (n - 1) average character widths of
// the current font, ending the line first when x is already beyond that point.
//
// Nothing is drawn past the right edge and no text is cut: what does not fit
// before the edge (or, in a row, before the next cell's tab stop) goes on in
// the same column on the next lines, broken at blanks, a word wider than the
// column between its letters. Rules stop at the width.
//
// Every operation that fails throws PrintError. Two implementations: the
// real one draws with QPainter on a QPrinter (the default printer or a PDF
// file); RecordingDevice keeps every text with its page, position and font,
// for tests. Printouts get theirs from openDevice(), which tests replace
// with setDeviceFactory().

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

class QWidget;

namespace zel::printing {

class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class PrintDevice {
public:
    virtual ~PrintDevice();
    PrintDevice(const PrintDevice &) = delete;
    PrintDevice &operator=(const PrintDevice &) = delete;

    // The printable area, in twips.
    double height() const { return m_height; }
    double width() const { return m_width; }

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }

    // The font as the printout set it; the face may be drawn with a metric-compatible
    // stand-in when it is not installed (drawnFace()).
    QString fontName() const { return m_face; }
    double fontSize() const { return m_size; }
    bool bold() const { return m_bold; }
    void setFontName(const QString &face);
    void setFontSize(double points);
    void setBold(bool bold);
    QString drawnFace() const;

    // Metrics of the current font, in twips. The average character width is the weighted average of
    // the small letters and the blank (what printers call the average width), not Qt's averageCharWidth().
    virtual double lineHeight() const;
    virtual double averageCharWidth() const;
    virtual double textWidth(QStringView text) const;

    // One cell of a row: its text starts at tab stop `stop`; its column reaches to the next cell's stop
    // (or the right edge).
    struct Cell {
        int stop;
        QString text;
    };
    // A row laid out in the font current when it was made: each cell's lines in its column.
    class Row {
    public:
        // Lines the row takes (at least one).
        int lines() const { return m_lines; }
        double height() const { return m_lines * m_lineHeight; }

    private:
        friend class PrintDevice;
        struct Piece {
            double x;
            int line;
            QString text;
            double width;  // < 0 until measured
        };
        std::vector<Piece> m_pieces;  // line by line, cells in order within a line
        double m_firstStop = 0;
        double m_lineHeight = 0;
        int m_lines = 1;
    };
    Row layoutRow(std::span<const Cell> cells) const;
    Row layoutRow(std::initializer_list<Cell> cells) const { return layoutRow(std::span(cells.begin(), cells.size())); }
    // Prints a row (the line is ended first when x is beyond its first stop) and ends its last line.
    void printRow(const Row &row);
    void printRow(std::initializer_list<Cell> cells) { printRow(layoutRow(cells)); }
    // The lines of a text in a column `width` twips wide: broken at blanks, a word wider than the column
    // between its letters (a letter wider than the column stands alone). A text that fits is one line, as is.
    QStringList wrap(const QString &text, double width) const { return wrap(text, width, nullptr); }

    // Moves to tab stop n (n below 1 counts as 1); ends the line first when x is beyond it.
    void tab(int n);
    // Prints a text at the position and stays on the line; what passes the right edge goes on below,
    // starting at the same x.
    void print(const QString &text);
    void endLine();
    // Prints a text and ends the line.
    void printLine(const QString &text)
    {
        put(text, false);
        endLine();
    }
    // Fills a rule of the one-character text c to the width: x goes to 0, then c is printed
    // again and again while it fits; the line is left open.
    void fillRule(QChar c);
    // A rule of at most `count` characters c from the left edge, as many as fit the width; ends the line.
    void printRule(QChar c, int count);

    void newPage();
    // Ends the document (sends it to the printer). The device is done afterwards.
    void endDoc();
    // Gives up a printout in progress: nothing of it is printed or kept.
    virtual void abort() {}

    // The current page, from 1.
    int page() const { return m_page; }
    // The resolution the metrics are taken at (dots per inch).
    int dpi() const { return m_dpi; }

protected:
    // width and height of the printable area in twips; dpi: resolution of the device the
    // metrics are taken for (the same text measures the same on the real and recording devices).
    PrintDevice(double widthTwips, double heightTwips, int dpi);

    virtual void drawText(double xTwips, double yTwips, const QString &text) = 0;
    virtual void startNewPage() = 0;
    virtual void finish() = 0;

    // The font as drawn: resolved face, size and weight, at the device's resolution.
    const QFont &currentFont() const;
    double ascent() const;
    double toDevice(double twips) const { return twips * m_dpi / 1440.0; }

private:
    void refreshMetrics() const;
    // Draws a text at the position, wrapped between x and the right edge; advances x past its last
    // line when asked (a line about to end needs no width).
    void put(const QString &text, bool advance);
    // Draws one line's text at (x, y of the position), starting a new page first when the line would pass
    // the foot; a text that would pass the right edge (a column narrower than one letter) moves left.
    void drawLine(double x, const QString &text, double width);
    // wrap(); *fitWidth is the text's width when it fits as it is, otherwise -1.
    QStringList wrap(const QString &text, double width, double *fitWidth) const;
    // How many characters of c fit the width.
    int ruleLength(QChar c, double *charWidth) const;

    double m_width;
    double m_height;
    int m_dpi;
    double m_x = 0;
    double m_y = 0;
    int m_page = 1;
    bool m_done = false;
    QString m_face;
    double m_size = 10;
    bool m_bold = false;

    struct Metrics {
        QString face;  // as set
        double size = 0;
        bool bold = false;
        QFont font;
        std::optional<QFontMetricsF> fm;
        double lineHeight = 0, average = 0, ascent = 0;
        // Advances of the Latin letters (up to U+024F), measured when first met; < 0 until then.
        std::array<double, 0x250> advances;
    };
    mutable bool m_dirty = true;
    // The metrics of each font the printout has used (a page header switches fonts three times):
    // a font comes back with its letters already measured.
    mutable std::vector<std::unique_ptr<Metrics>> m_fonts;
    mutable Metrics *m_current = nullptr;
    QImage m_measure;  // a 1×1 image at the device's resolution, for font metrics
};

// The face a printout asks for, or a metric-compatible one when it is not installed
// ("Arial" -> "Liberation Sans").
QString resolveFace(const QString &face);

// One printed text, as RecordingDevice keeps it.
struct PrintedText {
    int page;
    double x, y;
    QString face;
    double size;
    bool bold;
    QString text;
};

struct Recording {
    std::vector<PrintedText> texts;
    int pages = 0;  // pages of the finished document; 0 until endDoc()
    bool ended = false;
    bool aborted = false;
    // Texts of one page, in the order printed.
    std::vector<PrintedText> page(int n) const;
};

// Records instead of printing. Its metrics are those of the real device at the same resolution.
class RecordingDevice final : public PrintDevice {
public:
    // A4 portrait with 1/4 inch margins at 1200 dpi unless told otherwise.
    explicit RecordingDevice(Recording *out, double widthTwips = 11906 - 720, double heightTwips = 16838 - 720,
                             int dpi = 1200);

    // Makes the device fail (PrintError) when it is about to print text number n (from 1),
    // or when the document is ended.
    void failAtText(int n) { m_failAtText = n; }
    void failAtEnd() { m_failAtEnd = true; }
    // Round metrics for layout tests: a line is 20 twips a point, every character 10 twips a point.
    void useFixedMetrics() { m_fixed = true; }

    double lineHeight() const override;
    double averageCharWidth() const override;
    double textWidth(QStringView text) const override;

    void abort() override;

protected:
    void drawText(double x, double y, const QString &text) override;
    void startNewPage() override;
    void finish() override;

private:
    Recording *m_out;
    int m_failAtText = -1;
    bool m_failAtEnd = false;
    bool m_fixed = false;
};

// Opens a device drawing on a PDF file (page size from the system's locale, A4 or Letter).
std::unique_ptr<PrintDevice> openPdfDevice(const QString &path);
// Opens a device on the named printer (its page size and margins).
std::unique_ptr<PrintDevice> openPrinterDevice(const QString &printerName);

// The device of a new printout: the default printer; with none installed, a PDF file the user
// picks ("Salvar impressão em PDF"). nullptr when the user cancelled. Throws PrintError.
std::unique_ptr<PrintDevice> openDevice(QWidget *parent);
using DeviceFactory = std::function<std::unique_ptr<PrintDevice>(QWidget *parent)>;
// Replaces openDevice() (tests); an empty factory restores the real one.
void setDeviceFactory(DeviceFactory factory);

}  // namespace zel::printing
