#pragma once
// The CD/DVD/VHS items of table cadcd: the list's columns and orderings,
// the search columns, the stored codes of type and content, the totals.

#include "common/catalogue.h"

#include <QString>

#include <array>

namespace zel::media {

// The table with the fifteen columns of the list, in the list's order.
const catalogue::Table &cadcd();
// Headings of the list's columns; the third (index 2) holds the date.
QStringList listHeadings();
inline constexpr int kDateColumn = 2;
inline constexpr int kTitleColumn = 3;

// The eight ordering options; "Título" and "Tipo" do not rebuild the list at once.
std::span<const catalogue::OrderOption> orderOptions();

// The search column picked in cboLocalizar: item text and the column it filters.
struct SearchColumn {
    const char *item;
    const char *column;
};
std::span<const SearchColumn> searchColumns();
inline constexpr int kDefaultSearch = 2;  // "Artista"
// The filtered column for the drop-down's text, compared in small letters; nullptr when none.
const char *filterColumn(const QString &itemText);

// Type and content as the editor's option groups hold them.
enum class Tipo { DVD, CD, VHS };
enum class Conteudo { Show, Filme, Musica, Misto };
// A stored code, compared in capitals: "CD" and "DVD", anything else is VHS.
Tipo tipoFromStored(const QString &stored);
// "FILME", "MÚSICA", "MISTO", anything else is a show.
Conteudo conteudoFromStored(const QString &stored);
QString tipoCode(Tipo tipo);
QString conteudoCode(Conteudo conteudo);

// The total label's text: "Nenhum CD/DVD/VHS cadastrado" for no row.
QString totalText(int rows);

}  // namespace zel::media
