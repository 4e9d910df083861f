/*
 * Defines the book table and the list's fixed texts: the livros Table with its eleven columns,
 * headings in the same order, the seven ordering options, the editor's languages and the total
 * sentence.
 */
#include "books/livros.h"

namespace zel::books {

const catalogue::Table &livros()
{
    // A function-local static, built on first call and shared by every caller. The columns match
    // listHeadings one to one: index 1 "data" is "Data cad." (kDateColumn) and index 3 "titulo" is
    // "Título do livro" (kTitleColumn).
    static const catalogue::Table table("livros", {"código", "data", "isbn", "titulo", "autor", "editora", "genero",
                                                   "idioma", "ano", "paginas", "comentarios"});
    return table;
}

QStringList listHeadings()
{
    return {QStringLiteral("Código"),          QStringLiteral("Data cad."),  QStringLiteral("ISBN"),
            QStringLiteral("Título do livro"), QStringLiteral("Autor"),      QStringLiteral("Editora"),
            QStringLiteral("Gênero"),          QStringLiteral("Idioma"),     QStringLiteral("Ano de publicação"),
            QStringLiteral("Nº de paginas"),   QStringLiteral("Comentários")};
}

namespace {

// The fifth field of each entry names the livros column the list is ordered by.
constexpr catalogue::OrderOption kOrder[] = {
    {"optdata", "Data de cadastro", "mnudata", "Data de cadastro", "data", false, true},
    {"optISBN", "ISBN", "mnuisbn", "ISBN", "isbn", true, true},
    {"opttitulo", "Título do livro", "mnutitulo", "Título do livro", "titulo", true, true},
    {"optautor", "Autor", "mnuautor", "Autor", "autor", true, true},
    {"opteditora", "Editora", "mnueditora", "Editora", "editora", true, true},
    {"optgenero", "Gênero", "mnugenero", "Gênero", "genero", true, true},
    {"optidioma", "Idioma", "mnuidioma", "Idioma", "idioma", true, true},
};

}  // namespace

std::span<const catalogue::OrderOption> orderOptions() { return kOrder; }

QStringList languages()
{
    return {QStringLiteral("Português"), QStringLiteral("Inglês"),   QStringLiteral("Francês"),
            QStringLiteral("Alemão"),    QStringLiteral("Espanhol"), QStringLiteral("Italiano"),
            QStringLiteral("Japonês"),   QStringLiteral("Outros")};
}

QString totalText(int rows)
{
    // For example, 3 rows give "Você tem no total 3 livros cadastrados"; one row also uses the
    // plural.
    return QStringLiteral("Você tem no total ") + QString::number(rows) + QStringLiteral(" livros cadastrados");
}

}  // namespace zel::books
