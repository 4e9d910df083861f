#pragma once
// The media and the book catalogue as the shared tests of their list windows and editors see them
// (tests/catalogues/): the windows, the names of their controls, the texts they show and what the fixture
// rows give. Each test program compiles those tests over its own catalogue, ZEL_TESTED_CATALOGUE.

#include "app/openers.h"
#include "books/bookfixture.h"
#include "books/frmcadlivro.h"
#include "books/frmlivros.h"
#include "common/windows.h"
#include "data/textrules.h"
#include "media/frmcadcd.h"
#include "media/frmcd.h"
#include "media/mediafixture.h"

#include <QDate>
#include <QLabel>
#include <QTreeView>

#include <string>
#include <vector>

namespace zel::test {

// An ordering option: its button and menu item, whether choosing it rebuilds the list at once, the codes in
// its order.
struct OrderCase {
    const char *option, *menu;
    bool reloads;
    QStringList order;
};

// A lookup table and the drop-down of the editor that offers its names.
struct LookupCase {
    const char *table, *combo;
    QStringList names;
};

// A control of the editor and what is typed into it.
struct Typed {
    const char *name;
    QString text;
};

struct MediaCatalogue {
    using Fixture = MediaTest;
    using List = frmcd;
    using Editor = frmcadcd;
    static constexpr const char *kName = "Media";
    static constexpr const char *kTable = "cadcd";

    static void reload(List *w) { w->carregar(); }
    static Editor *openForAdd() { return frmcadcd::openForAdd(); }

    // The list window.
    static constexpr const char *kListTitle = "Controle de CD/DVD/VHS";
    static constexpr const char *kMenuItem = "mnucontrolecd";
    static constexpr const char *kToolbarButton = "cd";
    static constexpr int kFixtureRows = 5;
    static QString emptyTotal() { return QStringLiteral("Nenhum CD/DVD/VHS cadastrado"); }
    static QString fixtureTotal() { return QStringLiteral("Você tem 5 CDs, DVDs, VHS cadastrados"); }
    static QStringList options()
    {
        return {"optdata Data de cadastro *", "opttitulo Título", "optartista Artista/Elenco", "optgenero Gênero",
                "optdirecao Direção",         "opttipo Tipo",     "optconteudo Conteúdo",      "optidioma Idioma"};
    }
    static QStringList headings()
    {
        return {"Código",
                "Numero do cd",
                "Data cad.",
                "Título do CD/DVD/VHS",
                "Artista/Elenco",
                "Tipo",
                "Conteudo",
                "Gênero",
                "Direção",
                "Classificação",
                "Idioma",
                "Ano de gravação",
                "Duração",
                "Distribuidora/produtora",
                "Comentario/Sinopse"};
    }
    static QStringList popupMenu()
    {
        return {"mnuadicionarpop Adicionar novo",
                "mnueditarpop Editar selecionado",
                "mnuremoverpop Remover selecionado",
                "sp1 -",
                "mnuimprimirpop Imprimir lista",
                "mnusalvarpop Salvar em HTML",
                "sp2 -",
                "mnuorganizar Organizar dados por",
                "  mnudata Data de cadastro",
                "  mnutitulo Título de CD/DVD/VHS",
                "  mnuartista Artista/Elenco",
                "  mnugenero Gênero",
                "  mnudirecao Direção",
                "  mnutipo Tipo",
                "  mnuconteudo Conteúdo",
                "  mnuidioma Idioma"};
    }
    // The third row of the list as first shown: code 1, every column as text, the date in the short format,
    // blanks kept.
    static QStringList rowOfCodeOne()
    {
        return {"1",          "001 ",     shortDate(QDate(2024, 3, 5)),
                "Abbey Road", "Beatles ", "CD",
                "MÚSICA",     "Rock ",    " ",
                "Livre ",     "Inglês ",  "1969 ",
                "47 min ",    "Apple ",   " "};
    }
    static std::vector<OrderCase> orderings()
    {
        return {
            {"opttitulo", "mnutitulo", false, {"1", "30", "10", "22", "21"}},
            {"optartista", "mnuartista", true, {"1", "10", "30", "22", "21"}},
            {"optgenero", "mnugenero", true, {"21", "22", "10", "1", "30"}},
            {"optdirecao", "mnudirecao", true, {"1", "30", "22", "21", "10"}},
            {"opttipo", "mnutipo", false, {"1", "30", "21", "10", "22"}},
            {"optconteudo", "mnuconteudo", true, {"21", "30", "22", "1", "10"}},
            {"optidioma", "mnuidioma", true, {"30", "1", "22", "10", "21"}},
            {"optdata", "mnudata", true, {"22", "10", "1", "30", "21"}},
        };
    }
    // Removing code 1 (with the list in the order of this option, or as it opens when none).
    static constexpr const char *kRemoveOrder = nullptr;
    static QString removeQuestion()
    {
        return QStringLiteral("Tem certeza que deseja remover o CD/DVD/VHS Abbey Road do banco de dados?");
    }
    static QString removedMessage() { return QStringLiteral("CD/DVD/VHS removido com sucesso do banco de dados!"); }
    static QStringList codesAfterRemove() { return {"22", "10", "30", "21"}; }
    static QString totalAfterRemove() { return QStringLiteral("Você tem 4 CDs, DVDs, VHS cadastrados"); }
    // A list that cannot be read stays empty; besides the opening error, nothing is told.
    static constexpr bool kFailedLoadIsTold = false;
    // Editing a row from the list, then "Cadastrar novo".
    static constexpr const char *kEditCode = "10";
    static QString editTitle() { return QStringLiteral("Ópera do Malandro"); }
    static constexpr const char *kAddCommand = "mnucadastrar";

    // The editor.
    static QString addCaption() { return QStringLiteral("Adicionar CD/DVD/VHS"); }
    static QString addWindowTitle() { return QStringLiteral("Adicionar CD/DVD/VHS"); }
    static QString editCaption() { return QStringLiteral("Editar CD/DVD/VHS"); }
    static QString savedBoxTitle() { return QStringLiteral("Cadastro"); }
    static QString addedMessage()
    {
        return QStringLiteral("Os dados foram cadastrados com sucesso no banco de dados!");
    }
    static QString editedMessage() { return QStringLiteral("Os dados foram editados com sucesso no banco de dados!"); }
    // The rows the open list shows when the success message comes: the new item is listed already.
    static constexpr int kRowsListedAtAddedMessage = 6;
    static constexpr bool kCodeCentred = false;
    static QStringList languages() { return {"Português", "Inglês", "Frances"}; }
    // Lookup names in the store's order, duplicates and blanks as stored.
    static std::vector<LookupCase> lookups()
    {
        return {{"cdartista", "cboartista", {"Zeca ", "ana", "Zeca "}},
                {"cddist", "cbodist", {"Sony"}},
                {"cdgenero", "cbogenero", {"Samba", "Rock"}},
                {"cddiretor", "cbodiretor", {"Glauber"}}};
    }
    // A new item as a person fills it in, and what is stored (trimmed text plus one blank, titles trimmed).
    static QDate newDate() { return QDate(2024, 12, 1); }
    static std::vector<Typed> newFields()
    {
        return {{"txtitulo", "  O'Brien 100% _raro_  "}, {"cboartista", "  Tom Zé  "}, {"txtano", "1998"}};
    }
    static QString newStored()
    {
        return QStringLiteral(" |2024-12-01|O'Brien 100% _raro_|Tom Zé |DVD|SHOW| | | | |1998 | | | ");
    }
    // The drop-down of the first lookup list and what it shows when the new item is edited.
    static Typed newShownAgain() { return {"cboartista", "Tom Zé "}; }
    // An item with a title alone, dated 2020-01-02.
    static QString titleOnlyStored() { return QStringLiteral(" |2020-01-02|Só título| |DVD|SHOW| | | | | | | | "); }
    static QString blankTitleBoxTitle() { return QStringLiteral("Erro"); }
    static QString blankTitleMessage() { return QStringLiteral("O título do CD/DVD/VHS deve ser digitado!"); }
    // Code 1 in the editor, and a new title for it.
    static Typed shownForCodeOne() { return {"cboartista", "Beatles "}; }
    static QDate dateOfCodeOne() { return QDate(2024, 3, 5); }
    static QString newTitleOfCodeOne() { return QStringLiteral("Let It Be"); }
    static QStringList titlesAfterEditOfCodeOne()
    {
        return {"Let It Be", "Ópera do Malandro", "Tropa de Elite", "Sticky Fingers", "Emoções"};
    }
    static QString editFailurePrefix() { return QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "); }
    // Focus colours: the controls given the focus in turn, and those of them that turn pale yellow.
    static QStringList focusedInTurn()
    {
        return {"txtcodigo",  "cbodata",     "txtitulo",         "cboartista", "cbodist",    "cbodiretor",
                "cbogenero",  "cboidioma",   "txtclassificacao", "txtduracao", "txtano",     "txtinformacoes",
                "cmdinserir", "cmdcancelar", "optdvd",           "optshow",    "txtnumerocd"};
    }
    static QStringList coloured()
    {
        return {"txtitulo",  "cboartista", "txtnumerocd", "cbogenero", "cbodiretor",    "txtclassificacao",
                "cboidioma", "txtano",     "txtduracao",  "cbodist",   "txtinformacoes"};
    }
};

struct BookCatalogue {
    using Fixture = BookTest;
    using List = frmlivros;
    using Editor = frmcadlivro;
    static constexpr const char *kName = "Books";
    static constexpr const char *kTable = "livros";

    static void reload(List *w) { w->carregarDados(); }
    // As the main menu opens it.
    static Editor *openForAdd()
    {
        open::bookEditorAdd();
        return existingWindow<frmcadlivro>();
    }

    // The list window.
    static constexpr const char *kListTitle = "Controle de livros";
    static constexpr const char *kMenuItem = "mnucontrolelivro";
    static constexpr const char *kToolbarButton = "livro";
    static constexpr int kFixtureRows = 4;
    static QString emptyTotal() { return QStringLiteral("Você tem no total 0 livros cadastrados"); }
    static QString fixtureTotal() { return QStringLiteral("Você tem no total 4 livros cadastrados"); }
    static QStringList options()
    {
        return {"optdata Data de cadastro *", "optISBN ISBN",     "opttitulo Título do livro", "optautor Autor",
                "opteditora Editora",         "optgenero Gênero", "optidioma Idioma"};
    }
    static QStringList headings()
    {
        return {"Código", "Data cad.",         "ISBN",          "Título do livro", "Autor", "Editora", "Gênero",
                "Idioma", "Ano de publicação", "Nº de paginas", "Comentários"};
    }
    static QStringList popupMenu()
    {
        return {"mnuadicionarpop Aicionar livro",
                "mnueditarpop Editar selecionado",
                "mnuremoverpop Remover selecionado",
                "sp1 -",
                "mnuimpimirpop Imprimir lista",
                "mnuhtmlpop Salvar em HTML",
                "sp2 -",
                "mnuorg Organizador por",
                "  mnudata Data de cadastro",
                "  mnuisbn ISBN",
                "  mnutitulo Título do livro",
                "  mnuautor Autor",
                "  mnueditora Editora",
                "  mnugenero Gênero",
                "  mnuidioma Idioma"};
    }
    static QStringList rowOfCodeOne()
    {
        return {"1",
                shortDate(QDate(2024, 2, 1)),
                "978-85 ",
                "Dom Casmurro",
                "Machado de Assis ",
                "Ática ",
                "Romance ",
                "Português ",
                "1899 ",
                "256 ",
                " "};
    }
    static std::vector<OrderCase> orderings()
    {
        return {
            {"optISBN", "mnuisbn", true, {"10", "22", "21", "1"}},  // no ISBN first
            {"opttitulo", "mnutitulo", true, {"1", "22", "10", "21"}},
            {"optautor", "mnuautor", true, {"10", "21", "22", "1"}},
            {"opteditora", "mnueditora", true, {"1", "22", "10", "21"}},
            {"optgenero", "mnugenero", true, {"10", "22", "21", "1"}},
            {"optidioma", "mnuidioma", true, {"21", "1", "10", "22"}},
            {"optdata", "mnudata", true, {"22", "10", "1", "21"}},
        };
    }
    static constexpr const char *kRemoveOrder = "optautor";
    static QString removeQuestion()
    {
        return QStringLiteral("Tem certeza que deseja remover o livro Dom Casmurro do banco de dados?");
    }
    static QString removedMessage() { return QStringLiteral("Livro removido com sucesso do banco de dados!"); }
    static QStringList codesAfterRemove() { return {"10", "21", "22"}; }
    static QString totalAfterRemove() { return QStringLiteral("Você tem no total 3 livros cadastrados"); }
    // A list that cannot be read says so in a box of its own after the opening error.
    static constexpr bool kFailedLoadIsTold = true;
    static constexpr const char *kEditCode = "21";
    static QString editTitle() { return QStringLiteral("The Odyssey"); }
    static constexpr const char *kAddCommand = "mnuadicionarpop";

    // The editor.
    static QString addCaption() { return QStringLiteral("Adicionar livro"); }
    static QString addWindowTitle() { return QStringLiteral("Cadastrar livro"); }
    static QString editCaption() { return QStringLiteral("Editar livro"); }
    static QString savedBoxTitle() { return QStringLiteral("Info"); }
    static QString addedMessage() { return QStringLiteral("Livro cadastrado com sucesso!"); }
    static QString editedMessage() { return QStringLiteral("Livro editado com sucesso!"); }
    // The message comes before the open list is reloaded.
    static constexpr int kRowsListedAtAddedMessage = 4;
    static constexpr bool kCodeCentred = true;
    static QStringList languages()
    {
        return {"Português", "Inglês", "Francês", "Alemão", "Espanhol", "Italiano", "Japonês", "Outros"};
    }
    static std::vector<LookupCase> lookups()
    {
        return {{"livautor", "cboautor", {"Clarice", "Clarice"}},
                {"liveditora", "cboeditora", {"Rocco"}},
                {"livgenero", "cbogenero", {"Conto", "Crônica"}}};
    }
    static QDate newDate() { return QDate(2024, 6, 30); }
    static std::vector<Typed> newFields()
    {
        return {{"txtitulo", "  A Hora da Estrela  "},
                {"cboautor", "  Clarice Lispector "},
                {"cboidioma", "Português"},
                {"txtpaginas", "88"}};
    }
    static QString newStored()
    {
        return QStringLiteral("2024-06-30| |A Hora da Estrela|Clarice Lispector | | |Português |88 | | ");
    }
    static Typed newShownAgain() { return {"cboautor", "Clarice Lispector "}; }
    static QString titleOnlyStored() { return QStringLiteral("2020-01-02| |Só título| | | | | | | "); }
    static QString blankTitleBoxTitle() { return QStringLiteral("Adicionar"); }
    static QString blankTitleMessage() { return QStringLiteral("O título do livro deve ser informado!"); }
    static Typed shownForCodeOne() { return {"cboautor", "Machado de Assis "}; }
    static QDate dateOfCodeOne() { return QDate(2024, 2, 1); }
    static QString newTitleOfCodeOne() { return QStringLiteral("Memórias Póstumas"); }
    static QStringList titlesAfterEditOfCodeOne()
    {
        return {"Memórias Póstumas", "Grande Sertão: Veredas", "The Odyssey", "Ensaio sobre a Cegueira"};
    }
    static QString editFailurePrefix() { return QStringLiteral("Ocorreu o seguinte erro: "); }
    static QStringList focusedInTurn()
    {
        return {"txtcodigo", "txtisbn",    "cbodata", "txtitulo",       "cboautor",    "cboeditora", "cbogenero",
                "cboidioma", "txtpaginas", "txtano",  "txtinformacoes", "cmdcancelar", "cmdinserir"};
    }
    // Exactly the ten entry fields.
    static QStringList coloured()
    {
        return {"txtisbn",   "cbodata",   "txtitulo",   "cboautor", "cboeditora",
                "cbogenero", "cboidioma", "txtpaginas", "txtano",   "txtinformacoes"};
    }
};

// Names the catalogue in the tests' names: ListWindow/Media.Layout, Editor/Books.BlankTitleIsRefused.
struct CatalogueName {
    template <typename C>
    static std::string GetName(int)
    {
        return C::kName;
    }
};

#ifdef ZEL_TESTED_CATALOGUE
// The catalogue this test program tests (tests/CMakeLists.txt names it).
using TestedCatalogues = ::testing::Types<ZEL_TESTED_CATALOGUE>;
#endif

// The shared tests' fixture: the catalogue's own (its rows and stored values), with the texts of its tests.
template <typename C>
class CatalogueWindowsTest : public C::Fixture {
protected:
    // A statement on the catalogue's table, named where the text says $table.
    QStringList onTable(const char *sql, const QStringList &values = {})
    {
        return this->column(QByteArray(sql).replace("$table", C::kTable).constData(), values);
    }
    void execOnTable(const char *sql, const QStringList &values = {})
    {
        this->exec(QByteArray(sql).replace("$table", C::kTable).constData(), values);
    }
};

inline QString total(QWidget *w) { return child<QLabel>(w, "lbltotal")->text(); }

// Makes the row of this code the current one of a list window.
template <typename W>
void selectCode(W *w, const QString &code)
{
    const int row = int(codes(w->model()).indexOf(code));
    ASSERT_GE(row, 0) << code.toStdString();
    child<QTreeView>(w, "lstlista")->setCurrentIndex(w->model()->index(row, 0));
}

}  // namespace zel::test
