/*
 * Each function returns one fixed Portuguese message as a fresh QString, so the callers print
 * identical wording without keeping copies of the text.
 */
#pragma once
// The texts of including a disc, shared by the disc window and zelmora-cli.

#include <QString>

namespace zel::discs::texts {

inline QString emptyTitle() { return QStringLiteral("Digite um título para o cd-rom!"); }
inline QString systemDrive()
{
    // One literal split over two source lines only for width; the compiler joins the pieces into a
    // single sentence.
    return QStringLiteral(
        "Não é possível catalogar os arquivos do HD, por favor selecione um drive como cd-rom, dvd-rom, etc.");
}
inline QString duplicateTitle()
{
    return QStringLiteral("Já existe um cd-rom cadastrado com este nome, selecione outro nome!");
}
inline QString unreadableDrive()
{
    return QStringLiteral("Não foi possível ler está unidade de cd-rom/dvd-rom verifique se o cd-rom/dvd-rom está "
                          "inserido na unidade e tente novamente!");
}
inline QString noFiles()
{
    return QStringLiteral("Nenhum arquivo foi encontrado neste cd/dvd; nada foi incluído no banco de dados.");
}
inline QString cancelled() { return QStringLiteral("A operação foi cancelada"); }
inline QString included() { return QStringLiteral("Todos os arquivos foram incluídos com sucesso no banco de dados"); }
// The writing failure: the store's description and code, then how many rows stayed.
inline QString writeFailed(const QString &error, int code, int written, int total)
{
    // The chained arg() calls fill %1 with written and then %2 with total. For example, error
    // "disk full", code 13, written 40 and total 152 give the description, " - 13", a line break,
    // then "40 de 152 arquivos foram gravados no banco de dados."
    return QStringLiteral("Ocorreu o seguinte erro ao tenta cadastrar os arquivos: ") + error + QStringLiteral(" - ") +
           QString::number(code) + QLatin1Char('\n') +
           QStringLiteral("%1 de %2 arquivos foram gravados no banco de dados.").arg(written).arg(total);
}
// "152 arquivos."
inline QString fileCount(int n) { return QString::number(n) + QStringLiteral(" arquivos."); }

}  // namespace zel::discs::texts
