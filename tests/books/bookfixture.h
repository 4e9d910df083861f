/*
 * Seeds the livros table with a fixed set of books and reads one back for the book tests built on
 * CatalogueTest. addBook binds eleven values in order to an insert that names the code first and
 * comentarios last. addFixture calls it once per book, with most text values ending in one blank.
 * storedRow returns one book's ten non-code columns joined by '|'.
 */
#pragma once
// Four books with codes 1, 10, 21 and 22; two have no ISBN (a single blank).

#include "media/mediafixture.h"

namespace zel::test {

class BookTest : public CatalogueTest {
protected:
    // The list must hold exactly eleven values in the column order of the insert; exec binds them
    // to the placeholders in that order.
    void addBook(const QStringList &v)
    {
        exec("insert into livros (\"código\", data, isbn, titulo, autor, editora, genero, idioma, paginas, ano, "
             "comentarios) values (?,?,?,?,?,?,?,?,?,?,?)",
             v);
    }

    void addFixture()
    {
        addBook({"1", "2024-02-01", "978-85 ", "Dom Casmurro", "Machado de Assis ", "Ática ", "Romance ", "Português ",
                 "256 ", "1899 ", " "});
        addBook({"10", "2023-05-05", " ", "Grande Sertão: Veredas", "Guimarães Rosa ", "Nova Fronteira ", "Épico ",
                 "Português ", "624 ", "1956 ", "Clássico "});
        addBook({"21", "2025-01-15", "0-14-044913-6 ", "The Odyssey", "homer ", "Penguin ", "Poesia ", "Inglês ",
                 "560 ", "1996 ", " "});
        addBook({"22", "2022-08-30", " ", "Ensaio sobre a Cegueira", "José Saramago ", "companhia das Letras ",
                 "Ficção ", "Português ", "312 ", "1995 ", " "});
    }

    // The values of one stored book, column by column.
    QStringList storedRow(const QString &code)
    {
        // The code itself is left out of the joined text. Trailing blanks are kept, so code 1
        // starts with "2024-02-01|978-85 |Dom Casmurro|Machado de Assis |".
        return column("select data || '|' || isbn || '|' || titulo || '|' || autor || '|' || editora || '|' || "
                      "genero || '|' || idioma || '|' || paginas || '|' || ano || '|' || comentarios "
                      "from livros where \"código\" = ?",
                      {code});
    }
};

}  // namespace zel::test
