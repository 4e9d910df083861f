#pragma once
// The texts of including a disc, shared by the disc window and zelmora-cli.

#include <QString>
#include <QStringList>

namespace zel::discs::texts {

inline QString emptyTitle() { return QStringLiteral("Digite um título para o cd-rom!"); }
inline QString systemDrive()
{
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
// An include that stored every file listed while some parts of the disc could not be read.
inline QString includedExcept(size_t unreadable)
{
    return unreadable == 1 ? QStringLiteral("Os arquivos foram incluídos no banco de dados, exceto 1 pasta ou arquivo "
                                            "que não pôde ser lido")
                           : QStringLiteral("Os arquivos foram incluídos no banco de dados, exceto %1 pastas ou "
                                            "arquivos que não puderam ser lidos")
                                 .arg(unreadable);
}
// The writing failure: the store's description and, when the store gave one, its error number.
inline QString writeFailed(const QString &error, int code)
{
    return QStringLiteral("Ocorreu o seguinte erro ao tenta cadastrar os arquivos: ") + error +
           (code != 0 ? QStringLiteral(" - ") + QString::number(code) : QString());
}
// A write stopped by the user (a signal on the command line).
inline QString writeStopped() { return QStringLiteral("A gravação dos arquivos foi interrompida."); }
// After a write that did not store the disc and removed what it had stored.
inline QString nothingStored() { return QStringLiteral("Nenhum arquivo deste cd/dvd foi gravado no banco de dados."); }
// After a write whose stored rows could not be removed.
inline QString rowsLeft(int left, int total, const QString &why)
{
    return QStringLiteral("%1 de %2 arquivos ficaram gravados no banco de dados e não puderam ser removidos (%3); "
                          "remova este cd/dvd com \"Remover cd/dvd da lista\" antes de catalogá-lo novamente.")
        .arg(left)
        .arg(total)
        .arg(why.endsWith(QLatin1Char('.')) ? why.chopped(1) : why);
}
// The status line of a write: "0 de 152 arquivos foram gravados no banco de dados."
inline QString rowsWritten(int written, int total)
{
    return QStringLiteral("%1 de %2 arquivos foram gravados no banco de dados.").arg(written).arg(total);
}
// Shown while another computer holds the catalogue file.
inline QString waitingForLock(bool removing, int seconds)
{
    return (removing
                ? QStringLiteral("O banco de dados está em uso por outro computador; aguardando para remover os "
                                 "arquivos já gravados (%1 s)...")
                : QStringLiteral("O banco de dados está em uso por outro computador; aguardando para gravar (%1 s)..."))
        .arg(seconds);
}
// Asked after a long wait.
inline QString keepWaiting(bool removing, int seconds)
{
    return (removing ? QStringLiteral("O banco de dados está em uso por outro computador há %1 segundos. Continuar "
                                      "aguardando para remover os arquivos já gravados deste cd/dvd?")
                     : QStringLiteral("O banco de dados está em uso por outro computador há %1 segundos. Continuar "
                                      "aguardando para gravar os arquivos?"))
        .arg(seconds);
}
// What the walk could not read: the count, then the first paths (shown as given) and how many more.
inline QString unreadableCount(size_t n)
{
    return n == 1 ? QStringLiteral("1 pasta ou arquivo deste cd/dvd não pôde ser lido")
                  : QStringLiteral("%1 pastas ou arquivos deste cd/dvd não puderam ser lidos").arg(n);
}
inline QString unreadableList(size_t n, const QStringList &paths)
{
    QString text = unreadableCount(n) +
                   (n == 1 ? QStringLiteral(" e ficou fora da lista:") : QStringLiteral(" e ficaram fora da lista:"));
    for (const QString &path : paths)
        text += QLatin1Char('\n') + path;
    if (n > size_t(paths.size()))
        text += QStringLiteral("\n(e mais %1)").arg(n - size_t(paths.size()));
    return text;
}
// A disc another computer removed or renamed since this one listed it.
inline QString discGone(const QString &title)
{
    return QStringLiteral("o cd/dvd \"%1\" não existe mais no banco de dados.").arg(title);
}
// "152 arquivos."
inline QString fileCount(int n) { return QString::number(n) + QStringLiteral(" arquivos."); }

}  // namespace zel::discs::texts
