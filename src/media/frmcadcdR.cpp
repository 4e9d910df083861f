/*
 * Sets up the media lookup window. A table of four text sets, one per list (artists,
 * distributors/record labels, genres and directors), goes to the shared LookupWindow, which builds
 * one panel from each entry. The constructor then takes those panels by position, so the order of
 * kListas fixes which member points at which list. The four load methods only forward to the
 * matching panel's carregar and leave the choice of the visible panel and the caption to the
 * caller.
 */
#include "media/frmcadcdR.h"

#include <array>

using zel::LookupTexts;

namespace {

// Each entry's position is its panel index: 0 is artists, 1 is distributors, 2 is genres and 3 is
// directors, as read back by the panel(n) calls in the constructor. An entry gives its panel the
// widget names, the table and column it works on, and every caption and message it shows. The
// genre entry is the only one with doubleClickEdits set to true. Entries are matched by index, not
// by name, so a new list must be added here and also given a member and a panel(n) call below.
const std::array<LookupTexts, 4> kListas = {{
    {
        .panel = "partistas",
        .textBox = "txtartista",
        .listView = "lstartista",
        .countLabel = "lblartista",
        .insertButton = "cmdinserirartista",
        .editButton = "cmdeditarartista",
        .removeButton = "cmdremoveartista",
        .fieldLabelName = "lblnomeartista",
        .listLabelName = "lblcadastradosartista",
        .table = "cdartista",
        .column = "artista",
        .fieldLabel = "Nome do artista:",
        .listLabel = "Artistas cadastrados:",
        .header = "Nome do artista",
        .emptyWarning = "O nome do artista deve ser digitado!",
        .warningTitle = "Info",
        .insertSuccess = "Artista cadastrado com sucesso!",
        .insertTitle = "Info",
        .editPrompt = "Digite o nome da artista, para editar o atual",
        .editSuccess = "Artista editada com sucesso!",
        .editTitle = "Info",
        .removeQuestion = "Tem certeza que deseja remover o artista ",
        .removeSuccess = "Artista removido do banco de dados com sucesso!",
        .doubleClickEdits = false,
    },
    {
        .panel = "pdist",
        .textBox = "txtdist",
        .listView = "lstdist",
        .countLabel = "lbldist",
        .insertButton = "cmdinserirdist",
        .editButton = "cmdeditardist",
        .removeButton = "cmdremoverdist",
        .fieldLabelName = "lblnomedist",
        .listLabelName = "lblcadastradasdist",
        .table = "cddist",
        .column = "dist",
        .fieldLabel = "Nome da Produto/Distribuidora:",
        .listLabel = "Produto/Distribuidora cadastradas:",
        .header = "Nome da distribuidora/gravadora",
        .emptyWarning = "O nome da distribuidora/gravadora deve ser digitado!",
        .warningTitle = "Info",
        .insertSuccess = "Distribuidora/Gravadora cadastrada com sucesso!",
        .insertTitle = "Info",
        .editPrompt = "Digite o nome da distribuidora/gravadora, para editar o atual",
        .editSuccess = "Distribuidora/Gravadora editada com sucesso!",
        .editTitle = "Info",
        .removeQuestion = "Tem certeza que deseja remover a distribuidora/gravadora ",
        .removeSuccess = "Distribuidora/Gravadora removida do banco de dados com sucesso!",
        .doubleClickEdits = false,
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
        .table = "cdgenero",
        .column = "genero",
        .fieldLabel = "Nome do gênero/estilo:",
        .listLabel = "Gêneros/estilos cadastrados:",
        .header = "Nome do gênero/estilo",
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
    {
        .panel = "pdir",
        .textBox = "txtdir",
        .listView = "lstdir",
        .countLabel = "lbldir",
        .insertButton = "cmddir",
        .editButton = "cmdeditardir",
        .removeButton = "cmdremoverdir",
        .fieldLabelName = "lblnomedir",
        .listLabelName = "lblcadastradosdir",
        .table = "cddiretor",
        .column = "diretor",
        .fieldLabel = "Nome do diretor:",
        .listLabel = "Diretores cadastrados:",
        .header = "Nome do diretor",
        .emptyWarning = "O nome do diretor deve ser digitado!",
        .warningTitle = "Info",
        .insertSuccess = "Diretor cadastrado com sucesso!",
        .insertTitle = "Info",
        .editPrompt = "Digite o nome do diretor, para editar o atual",
        .editSuccess = "Diretor editada com sucesso!",
        .editTitle = "Info",
        .removeQuestion = "Tem certeza que deseja remover o diretor ",
        .removeSuccess = "Diretor removido do banco de dados com sucesso!",
        .doubleClickEdits = false,
    },
}};

}  // namespace

// The panel(n) calls run in the initializer list after the LookupWindow base has been built from
// kListas. The indexes 0 to 3 must stay in step with the order of kListas, or a member such as
// pdir would point at another list's panel.
frmcadcdR::frmcadcdR(QWidget *parent)
    : LookupWindow(kListas, "frmcadcdR", QStringLiteral("Cadastros - CD/DVD/VHS"), parent),
      partistas(panel(0)),
      pdist(panel(1)),
      pgenero(panel(2)),
      pdir(panel(3))
{
}

// Each loader asks only its own panel to reload and touches no other panel, the caption or which
// panel is shown; the main menu handles those before calling it.
void frmcadcdR::carregarartista() { partistas->carregar(); }
void frmcadcdR::carregarardist() { pdist->carregar(); }
void frmcadcdR::carregargenero() { pgenero->carregar(); }
void frmcadcdR::carregardiretor() { pdir->carregar(); }
