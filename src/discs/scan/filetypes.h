#pragma once
// How a catalogued file is classified: its icon number, its media-type text
// ("Arquivo MP3") and its size text ("1,50 MB"). Names only, never contents.

#include "data/textrules.h"

#include <QIcon>
#include <QString>

#include <string>
#include <string_view>

namespace zel::discs {

// Who asks for an icon: the audio row differs between them.
//  Include   "ADICIONAR CD/DVD": the file name; "MID" and "MIDI" are audio too.
//  Verify    "Verificar": the file name; MP3, WAV, WMA only.
//  DiscFiles files of the chosen disc: the stored media-type text; MP3, WAV, WMA only.
//  ShowAll   "Exibir Tudo" and "Localizar": the stored file name; "MIDI" is audio too.
enum class IconCaller { Include, Verify, DiscFiles, ShowAll, Search = ShowAll };

inline constexpr int kIconCount = 13;
inline constexpr int kGeneralIcon = 3;

// Icon number (1..13) of a file name or media-type text.
int iconeArquivo(const QString &text, IconCaller caller);
// "Arquivo " + the last three characters of the name, upper-cased.
QString tipoMidiaArquivo(const QString &name);

// The same rules on UTF-8 text (the walk and the lists work on UTF-8 rows).
int iconOf(std::string_view utf8, IconCaller caller);
void appendMediaType(std::string &out, std::string_view nameUtf8);

// Size text of a length in bytes: MB with two decimals in the user's locale + " MB" (data/textrules.h).
using zel::sizeText;
// What a file whose length could not be read shows instead of a size.
QString unknownSizeText();

// Fast form of sizeText for long walks: the locale's separators are read once.
class SizeFormatter {
public:
    SizeFormatter();
    void append(std::string &out, qint64 bytes) const;

private:
    bool m_fast = false;
    std::string m_group, m_decimal;
};

// Picture of icon n (1..13) of the icon list imgicones.
QIcon iconPicture(int n);

}  // namespace zel::discs
