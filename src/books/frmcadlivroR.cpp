/*
 * Describes the three book lookup lists, authors, publishers and genres, as LookupTexts entries
 * and hands them to LookupWindow. The constructor keeps panels 0, 1 and 2 as frmautor, peditora
 * and pgenero, so the order of the array must match those indices. Each carregar method reloads
 * one panel's list.
 */
#include "books/frmcadlivroR.h"

#include <array>

using zel::LookupTexts;

namespace {

// Each entry gives the object names of one panel's widgets, the table and column the panel reads
// and writes, and the texts of its labels, prompts and message boxes. The table and column of each
// entry are the ones frmcadlivro reads to fill the matching drop-down, so renaming one means
// renaming both.
const std::array<LookupTexts, 3> kListas = {{
    {
        .panel = "frmautor",
        .textBox = "txtautor",
        .listView = "lstautor",
        .countLabel = "lblautor",
        .insertButton = "cmdinserirautor",
        .editButton = "cmdeditarautor",
        .removeButton = "cmdremovelivro",
        .fieldLabelName = "lblnomeautor",
        .listLabelName = "lblcadastradosautor",
        .table = "livautor",
        .column = "autor",
        .fieldLabel = "Nome do autor:",
        .listLabel = "Autores cadastrados:",
        .header = "Nome do autor",
        .emptyWarning = "O nome do autor deve ser digitado!",
        .warningTitle = "Autor",
        .insertSuccess = "Autor cadastrado com sucesso!",
        .insertTitle = "Autor",
        .editPrompt = "Digite o nome do autor, para editar o atual",
        .editSuccess = "Autor editado com sucesso!",
        .editTitle = "Autor",
        .removeQuestion = "Tem certeza que deseja remover o autor ",
        .removeSuccess = "Autor removido do banco de dados com sucesso!",
        .doubleClickEdits = true,
    },
    {
        .panel = "peditora",
        .textBox = "txteditora",
        .listView = "lsteditora",
        .countLabel = "lbleditora",
        .insertButton = "cmdinserireditora",
        .editButton = "cmdeditareditora",
        .removeButton = "cmdremovereditora",
        .fieldLabelName = "lblnomeeditora",
        .listLabelName = "lblcadastradaseditora",
        .table = "liveditora",
        .column = "editora",
        .fieldLabel = "Nome da editora:",
        .listLabel = "Editoras cadastradas:",
        .header = "Nome da editora",
        .emptyWarning = "O nome da editora deve ser digitado!",
        .warningTitle = "Editora",
        .insertSuccess = "Editora cadastrada com sucesso!",
        .insertTitle = "Editora",
        .editPrompt = "Digite o nome da editora, para editar o atual",
        .editSuccess = "Editora editada com sucesso!",
        .editTitle = "Editora",
        .removeQuestion = "Tem certeza que deseja remover a editora ",
        .removeSuccess = "Editora removida do banco de dados com sucesso!",
        .doubleClickEdits = true,
    },
    {
        .panel = "pgenero",
        .textBox = "txtgenero",
        .listView = "lstgenero",
        .countLabel = "lblgenero",
        .insertButton = "cmdinserirgenero",
        .editButton = "cmdeditargenero",
        .removeButton = "cmdremovergenero",
        .fieldLabelName = "lblnomegenero",
        .listLabelName = "lblcadastradosgenero",
        .table = "livgenero",
        .column = "genero",
        .fieldLabel = "Nome do gênero:",
        .listLabel = "Gêneros cadastrados:",
        .header = "Nome do gênero",
        .emptyWarning = "O nome do gênero deve ser digitado!",
        .warningTitle = "Gênero",
        .insertSuccess = "Gênero cadastrado com sucesso!",
        .insertTitle = "Gênero",
        .editPrompt = "Digite o nome do gênero, para editar o atual",
        .editSuccess = "Gênero editada com sucesso!",
        .editTitle = "Gênero",
        .removeQuestion = "Tem certeza que deseja remover o gênero ",
        .removeSuccess = "Gênero removido do banco de dados com sucesso!",
        .doubleClickEdits = true,
    },
}};

}  // namespace

// The base class is built before these members, so each panel(i) is asked of a finished
// LookupWindow; index i is the entry's position in kListas.
frmcadlivroR::frmcadlivroR(QWidget *parent)
    : LookupWindow(kListas, "frmcadlivroR", QStringLiteral("Cadastros - livros"), parent),
      frmautor(panel(0)),
      peditora(panel(1)),
      pgenero(panel(2))
{
}

// Each reload is started from outside: the main menu picks the panel and then calls the matching
// method.
void frmcadlivroR::carregarAutor() { frmautor->carregar(); }
void frmcadlivroR::carregarEditora() { peditora->carregar(); }
void frmcadlivroR::carregargenero() { pgenero->carregar(); }
