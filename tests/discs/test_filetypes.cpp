// File kinds: icon by caller, media-type text, size text.
#include "discs/scan/discwalk.h"
#include "discs/scan/filetypes.h"
#include "support/testenv.h"

#include <QLocale>

using namespace zel::discs;

namespace {

// One row per file name, holding the icon number each caller is expected to return; Search is held
// to the showAll column.
struct IconCase {
    const char *name;
    // discFiles is the icon for the media-type text made from the name, not for the name itself:
    // tema.midi becomes Arquivo IDI and gets 3, where Include and ShowAll give 1.
    int include, verify, discFiles, showAll;
};

// discFiles classifies the stored media-type text; the others the file name.
const IconCase kIcons[] = {
    {"musica.mp3", 1, 1, 1, 1},
    {"MUSICA.MP3", 1, 1, 1, 1},
    {"Musica.Mp3", 1, 1, 1, 1},
    {"som.wav", 1, 1, 1, 1},
    {"som.wma", 1, 1, 1, 1},
    {"tema.mid", 1, 3, 3, 3},
    {"tema.midi", 1, 3, 3, 1},
    {"filme.avi", 2, 2, 2, 2},
    {"filme.mpg", 2, 2, 2, 2},
    {"filme.asf", 2, 2, 2, 2},
    {"foto.bmp", 4, 4, 4, 4},
    {"foto.gif", 4, 4, 4, 4},
    {"foto.jpg", 4, 4, 4, 4},
    {"foto.jpeg", 3, 3, 3, 3},
    {"leia.txt", 5, 5, 5, 5},
    {"erro.log", 5, 5, 5, 5},
    {"img.bin", 5, 5, 5, 5},
    {"cfg.ini", 6, 6, 6, 6},
    {"io.sys", 6, 6, 6, 6},
    {"d.dat", 6, 6, 6, 6},
    {"setup.inf", 6, 6, 6, 6},
    {"go.bat", 7, 7, 7, 7},
    {"x.reg", 8, 8, 8, 8},
    {"x.key", 8, 8, 8, 8},
    {"pagina.html", 9, 9, 9, 9},
    {"pagina.htm", 9, 9, 9, 9},
    {"p.shtml", 9, 9, 9, 9},
    {"a.zip", 10, 10, 10, 10},
    {"a.tar", 10, 10, 10, 10},
    {"a.rar", 10, 10, 10, 10},
    {"a.cab", 10, 10, 10, 10},
    {"dados.gz", 10, 10, 10, 10},
    {"dados.tgz", 3, 3, 3, 3},
    {"doc.pdf", 11, 11, 11, 11},
    {"carta.doc", 12, 12, 12, 12},
    {"carta.rtf", 12, 12, 12, 12},
    {"carta.docx", 13, 13, 13, 13},  // its last three letters are "OCX"
    {"lib.dll", 13, 13, 13, 13},
    {"ctl.ocx", 13, 13, 13, 13},
    {"LEIAME", 3, 3, 3, 3},
    {"ab", 3, 3, 3, 3},
    {"video.mpeg", 3, 3, 3, 3},
    {"canção.mp3", 1, 1, 1, 1},
    {"", 3, 3, 3, 3},
};

}  // namespace

TEST(FileTypes, IconByCaller)
{
    for (const IconCase &c : kIcons) {
        const QString name = QString::fromUtf8(c.name);
        // One loop checks every row, so each failure is tagged with the file name it came from.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iconeArquivo(name, IconCaller::Include), c.include);
        EXPECT_EQ(iconeArquivo(name, IconCaller::Verify), c.verify);
        // The name goes through tipoMidiaArquivo first, so DiscFiles classifies the text the
        // stored rows hold.
        EXPECT_EQ(iconeArquivo(tipoMidiaArquivo(name), IconCaller::DiscFiles), c.discFiles);
        EXPECT_EQ(iconeArquivo(name, IconCaller::ShowAll), c.showAll);
        // Search is expected to give the ShowAll number on every row.
        EXPECT_EQ(iconeArquivo(name, IconCaller::Search), c.showAll);
        // The UTF-8 form used by the walk and the lists gives the same numbers.
        EXPECT_EQ(iconOf(c.name, IconCaller::Include), c.include);
        EXPECT_EQ(iconOf(c.name, IconCaller::ShowAll), c.showAll);
        // The media-type text is converted with toStdString, so the UTF-8 form sees the same
        // characters.
        EXPECT_EQ(iconOf(tipoMidiaArquivo(name).toStdString(), IconCaller::DiscFiles), c.discFiles);
    }
}

TEST(FileTypes, MediaTypeText)
{
    // The text is "Arquivo " followed by the last three characters in capitals, or the whole name
    // when it is shorter: dados.gz keeps the dot as .GZ, ab gives AB, and an empty name leaves
    // only the trailing space. Characters are counted, not bytes, so ação ends in ÇÃO; the last
    // source string holds a literal backslash, which is why its text is XE9.
    const std::pair<const char *, const char *> cases[] = {
        {"musica.mp3", "Arquivo MP3"},
        {"MUSICA.MP3", "Arquivo MP3"},
        {"Musica.Mp3", "Arquivo MP3"},
        {"pagina.html", "Arquivo TML"},
        {"pagina.htm", "Arquivo HTM"},
        {"tema.midi", "Arquivo IDI"},
        {"dados.gz", "Arquivo .GZ"},
        {"LEIAME", "Arquivo AME"},
        {"ab", "Arquivo AB"},
        {"a", "Arquivo A"},
        {"", "Arquivo "},
        {"ação", "Arquivo ÇÃO"},
        {"x.ção", "Arquivo ÇÃO"},
        {"caf\\xE9", "Arquivo XE9"},
    };
    for (const auto &[name, text] : cases) {
        EXPECT_EQ(tipoMidiaArquivo(QString::fromUtf8(name)), QString::fromUtf8(text)) << name;
        std::string utf8;
        // appendMediaType appends, so a fresh empty string for each case keeps the output equal to
        // the text alone.
        appendMediaType(utf8, name);
        EXPECT_EQ(utf8, text) << name;
    }
}

TEST(FileTypes, SizeTextInBrazilianLocale)
{
    // The expected texts use comma for decimals and dot for thousands, so the test stops at once
    // if the default locale is not pt_BR.
    ASSERT_EQ(QLocale().name(), "pt_BR");
    // Each size is the byte count divided by 1048576, shown with two decimals: 1572864 gives 1,50;
    // 5242 gives 0,004999 and shows 0,00, while 5243 gives 0,0050001 and rounds up to 0,01; 131072
    // is exactly 0,125 and is expected as 0,13; 1048575 rounds to 1,00.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0,00 MB"},
        {500, "0,00 MB"},
        {1572864, "1,50 MB"},
        {1073741824, "1.024,00 MB"},
        {5242, "0,00 MB"},
        {5243, "0,01 MB"},
        {131072, "0,13 MB"},
        {1048575, "1,00 MB"},
        {10485760000, "10.000,00 MB"},
        {1099511627776, "1.048.576,00 MB"},
    };
    const SizeFormatter fast;
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(sizeText(bytes), QString::fromUtf8(text)) << bytes;
        std::string out;
        fast.append(out, bytes);
        EXPECT_EQ(out, text) << bytes;
    }
    // The fast form writes what the locale writes, also around every rounding boundary.
    for (qint64 bytes = 0; bytes < 3 * 1048576; bytes += 5237) {
        std::string out;
        fast.append(out, bytes);
        // About six hundred values are compared; ASSERT stops at the first mismatch instead of
        // reporting every later one.
        ASSERT_EQ(QString::fromStdString(out), sizeText(bytes)) << bytes;
    }
}

TEST(FileTypes, SizeTextFollowsTheLocale)
{
    // The default locale is saved and restored at the end; a failing EXPECT does not leave the
    // test, so later tests still get pt_BR.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(sizeText(1073741824), "1,024.00 MB");
    std::string out;
    // A formatter built after the locale change is expected to write the English decimal point.
    SizeFormatter().append(out, 1572864);
    EXPECT_EQ(out, "1.50 MB");
    QLocale::setDefault(saved);
}

TEST(FileTypes, NamesThatAreNotUtf8StayReadable)
{
    EXPECT_EQ(displayName("canção.txt"), "canção.txt");
    // Bytes that are not valid UTF-8 are written as a backslash, x and two hex digits; valid UTF-8
    // passes unchanged.
    EXPECT_EQ(displayName("caf\xE9.txt"), "caf\\xE9.txt");
    EXPECT_EQ(displayName("\xC3"), "\\xC3");  // cut sequence
    EXPECT_EQ(displayName("\xED\xA0\x80x"), "\\xED\\xA0\\x80x");  // encoded surrogate
    EXPECT_EQ(displayName("\xC0\xAF"), "\\xC0\\xAF");  // overlong
}

TEST(FileTypes, IconPicturesExist)
{
    // Icon numbers run from 1 to kIconCount, and each must give a picture at 16 by 16.
    for (int n = 1; n <= kIconCount; ++n)
        EXPECT_FALSE(iconPicture(n).pixmap(16, 16).isNull()) << n;
}
