/*
 * Describes the table of media items and converts between the editor's options and the codes
 * stored for type and content. It also holds the search columns and the text of the total label.
 */
#include "media/cadcd.h"

namespace zel::media {

const catalogue::Table &cadcd()
{
    // Built once, on the first call; the column order matches listHeadings, so index 2 is data and
    // index 3 is titulo, as kDateColumn and kTitleColumn say.
    static const catalogue::Table table("cadcd", {"código", "numero_cd", "data", "titulo", "artista", "tipo",
                                                  "conteudo", "genero", "direcao", "classificacao", "idioma", "ano",
                                                  "duracao", "dist", "comentario"});
    return table;
}

QStringList listHeadings()
{
    return {QStringLiteral("Código"),
            QStringLiteral("Numero do cd"),
            QStringLiteral("Data cad."),
            QStringLiteral("Título do CD/DVD/VHS"),
            QStringLiteral("Artista/Elenco"),
            QStringLiteral("Tipo"),
            QStringLiteral("Conteudo"),
            QStringLiteral("Gênero"),
            QStringLiteral("Direção"),
            QStringLiteral("Classificação"),
            QStringLiteral("Idioma"),
            QStringLiteral("Ano de gravação"),
            QStringLiteral("Duração"),
            QStringLiteral("Distribuidora/produtora"),
            QStringLiteral("Comentario/Sinopse")};
}

namespace {

constexpr catalogue::OrderOption kOrder[] = {
    {"optdata", "Data de cadastro", "mnudata", "Data de cadastro", "data", false, true},
    {"opttitulo", "Título", "mnutitulo", "Título de CD/DVD/VHS", "titulo", true, false},
    {"optartista", "Artista/Elenco", "mnuartista", "Artista/Elenco", "artista", true, true},
    {"optgenero", "Gênero", "mnugenero", "Gênero", "genero", true, true},
    {"optdirecao", "Direção", "mnudirecao", "Direção", "direcao", true, true},
    {"opttipo", "Tipo", "mnutipo", "Tipo", "tipo", true, false},
    {"optconteudo", "Conteúdo", "mnuconteudo", "Conteúdo", "conteudo", true, true},
    {"optidioma", "Idioma", "mnuidioma", "Idioma", "idioma", true, true},
};

// kDefaultSearch (2) picks the third entry, Artista, so an entry inserted before it moves the
// default.
constexpr SearchColumn kSearch[] = {
    {"Número do CD", "numero_cd"}, {"Título", "titulo"},   {"Artista", "artista"},
    {"Genero", "genero"},          {"Direção", "direcao"},
};

}  // namespace

std::span<const catalogue::OrderOption> orderOptions() { return kOrder; }

std::span<const SearchColumn> searchColumns() { return kSearch; }

const char *filterColumn(const QString &itemText)
{
    // Both sides are lowered as QStrings, so accented letters match too: "TÍTULO" lowers to
    // "título" and gives column titulo, and a text that matches no entry gives nullptr.
    const QString lower = itemText.toLower();
    for (const SearchColumn &s : kSearch) {
        if (QString::fromUtf8(s.item).toLower() == lower)
            return s.column;
    }
    return nullptr;
}

Tipo tipoFromStored(const QString &stored)
{
    // For example "dvd" gives DVD, while "" or "fita" falls through to VHS.
    const QString s = stored.toUpper();
    if (s == QLatin1String("CD"))
        return Tipo::CD;
    if (s == QLatin1String("DVD"))
        return Tipo::DVD;
    return Tipo::VHS;
}

Conteudo conteudoFromStored(const QString &stored)
{
    const QString s = stored.toUpper();
    if (s == QLatin1String("FILME"))
        return Conteudo::Filme;
    // A QStringLiteral, so that the Ú compares as one letter; toUpper turns a stored "música" into
    // this.
    if (s == QStringLiteral("MÚSICA"))
        return Conteudo::Musica;
    if (s == QLatin1String("MISTO"))
        return Conteudo::Misto;
    return Conteudo::Show;
}

QString tipoCode(Tipo tipo)
{
    // VHS breaks out to the final return, so even a value outside the enum yields "VHS";
    // tipoFromStored reads each code back as the same value.
    switch (tipo) {
    case Tipo::CD:
        return QStringLiteral("CD");
    case Tipo::DVD:
        return QStringLiteral("DVD");
    case Tipo::VHS:
        break;
    }
    return QStringLiteral("VHS");
}

QString conteudoCode(Conteudo conteudo)
{
    // The same shape: Show, or any other value, gives "SHOW".
    switch (conteudo) {
    case Conteudo::Filme:
        return QStringLiteral("FILME");
    case Conteudo::Musica:
        return QStringLiteral("MÚSICA");
    case Conteudo::Misto:
        return QStringLiteral("MISTO");
    case Conteudo::Show:
        break;
    }
    return QStringLiteral("SHOW");
}

QString totalText(int rows)
{
    // For 3 rows: "Você tem 3 CDs, DVDs, VHS cadastrados".
    if (rows == 0)
        return QStringLiteral("Nenhum CD/DVD/VHS cadastrado");
    return QStringLiteral("Você tem ") + QString::number(rows) + QStringLiteral(" CDs, DVDs, VHS cadastrados");
}

}  // namespace zel::media
