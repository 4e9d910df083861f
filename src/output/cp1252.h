#pragma once
// Windows-1252, the 8-bit code page of the exported pages and text files,
// through the C library's iconv (no code page table of our own).
//
// Text goes in as UTF-8 and comes out appended to a byte string. Characters
// the code page cannot hold are handed to the caller's replacement, which
// appends what stands for them: the HTML pages write a numeric character
// reference, a text export may first ask encodable() and fall back to UTF-8.

#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::cp1252 {

// Appends what stands for a character the code page cannot hold.
using Replacement = std::function<void(char32_t character, std::string &out)>;

// "&#12354;": the HTML numeric character reference of the character.
void numericReference(char32_t character, std::string &out);
// "?": what a plain text converter writes.
void questionMark(char32_t character, std::string &out);
// The character reference an HTML page writes for &, <, >, " or '; empty for any other character.
std::string_view markupReference(char c);

class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // What write() makes of the text: a text file ("?" for a character outside the code page), the text of
    // an HTML page (&, <, >, " and ' as character references, a character outside the code page as "&#N;"),
    // or the text as it stands (a text file in UTF-8).
    enum class Form { Text, Html, Utf8 };
    // The most bytes write() makes of one byte of text ("&#65533;" for a byte that is no UTF-8).
    static constexpr size_t kGrowth = 8;

    // Writes the Windows-1252 bytes of the UTF-8 text at out and returns the end; the fast form of append()
    // for the exports. Room is needed for kGrowth bytes per byte of text in a page; Form::Text never makes
    // more bytes than the text has.
    char *write(std::string_view utf8, char *out, Form form);
    // The same for several texts at once, between (ASCII, at most kBetween bytes) written between each two
    // (the cells of a table row). Room is needed as for write(), and kBetween bytes more per text.
    static constexpr size_t kBetween = 32;
    char *writeJoined(std::span<const std::string_view> texts, std::string_view between, char *out, Form form);

    // Bytes written after a cell by writeCells(), as they stand (at most kBetween), kept as one block.
    class Separator {
    public:
        Separator() = default;
        explicit Separator(std::string_view bytes);
        std::string_view bytes() const { return {m_block, m_size}; }

    private:
        friend class Encoder;
        char m_block[kBetween] = {};
        size_t m_size = 0;
    };
    // The next count cells of a row kept packed (each cell followed by '\0', as the list model keeps its rows),
    // from in up to end, each written followed by its separator: after[i] after the i-th, or after[0] after
    // every cell when after holds one. A row that ends sooner is written as if the cells it lacks were empty.
    // in moves past the cells written and their '\0'. The bytes of each cell are those write() makes of it.
    // Room is needed as for write() for the bytes from in to end, and kBetween bytes more per cell.
    char *writeCells(const char *&in, const char *end, size_t count, std::span<const Separator> after, char *out,
                     Form form);

    // Appends the Windows-1252 bytes of the UTF-8 text. Each character outside the code page
    // (a byte that starts no valid UTF-8 sequence counts as U+FFFD) goes to replace instead.
    void append(std::string_view utf8, std::string &out, const Replacement &replace);
    void append(QStringView text, std::string &out, const Replacement &replace);

    // The characters of the text the code page cannot hold, each once, in order of appearance.
    std::vector<char32_t> unencodable(std::string_view utf8);
    std::vector<char32_t> unencodable(QStringView text);
    bool encodable(std::string_view utf8);
    bool encodable(QStringView text) { return unencodable(text).empty(); }

private:
    // What the converter answered for a character: its byte + 1, kUnencodable, or 0 when not asked yet.
    static constexpr uint16_t kUnencodable = 0x100;
    // The byte of the character whose UTF-8 form is given, or -1 when the code page lacks it.
    int byteOf(char32_t character, std::string_view utf8);
    // The same the first time a character is met: asks the converter and keeps the answer.
    int ask(char32_t character, std::string_view utf8);
    template <Form form, typename Other>
    char *encode(std::string_view utf8, char *out, Other other);
    // One character that needs more than a copy at p (a mark-up character, or outside ASCII): what stands for
    // it written at out; p moves past it.
    template <Form form, typename Other>
    char *character(const char *&p, const char *end, char *out, Other other);
    template <Form form, bool each>
    char *cells(const char *&in, const char *end, size_t count, std::span<const Separator> after, char *out);

    void *m_cd;  // iconv_t
    // The converter is asked once per character: its answers for the Basic Multilingual Plane (every
    // alphabet, CJK) in a table, the few others (emoji, …) in a map.
    std::vector<uint16_t> m_bmp;
    std::unordered_map<char32_t, uint16_t> m_large;
};

// One-off conversions (each opens a converter; use an Encoder in loops).
std::string encode(std::string_view utf8, const Replacement &replace);
std::string encode(QStringView text, const Replacement &replace);

}  // namespace zel::cp1252
