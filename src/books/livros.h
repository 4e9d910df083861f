#pragma once
// The books of table livros: the list's columns and orderings, the fixed
// languages, the totals.

#include "common/catalogue.h"

#include <QStringList>

namespace zel::books {

// The table with the eleven columns of the list, in the list's order.
const catalogue::Table &livros();
QStringList listHeadings();
inline constexpr int kDateColumn = 1;
inline constexpr int kTitleColumn = 3;

// The seven ordering options; each rebuilds the list at once.
std::span<const catalogue::OrderOption> orderOptions();

// The editor's fixed languages, in order.
QStringList languages();

// "Você tem no total N livros cadastrados".
QString totalText(int rows);

}  // namespace zel::books
