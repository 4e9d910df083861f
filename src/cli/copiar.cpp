/*
 * Copies a whole catalogue between a .mde file and a PostgreSQL server location. The runner checks
 * for two positional arguments and makes file paths absolute. It then opens the source once as a
 * probe, so a source that fails to open leaves the destination untouched. Next it picks the
 * destination password and runs copyCatalogue with a progress callback that also honours a stop
 * request. It reports the row counts or the failure, and warns when a newly created file ends up
 * with the default key.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/hiddeninput.h"
#include "data/catalog.h"
#include "data/catalogcopy.h"
#include "data/secret.h"
#include "data/serverdialect.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString copiarHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli copiar ORIGEM DESTINO [--senha-destino]\n"
        "\n"
        "Copia o catálogo inteiro (itens de cd/dvd/vhs, livros, arquivos de cd/dvd e as listas de\n"
        "artistas, gêneros...) de ORIGEM para DESTINO. Cada um é um arquivo .mde ou o endereço de um\n"
        "servidor PostgreSQL (postgresql://usuario@servidor:5432/catalogo): assim um catálogo em arquivo\n"
        "vai para um servidor, ou o de um servidor é copiado para um arquivo.\n"
        "\n"
        "Um arquivo DESTINO que não existe é criado; um banco de dados no servidor sem tabelas recebe\n"
        "as do catálogo (como faz zelmora-criar-banco). Um DESTINO que já tem itens, livros, arquivos\n"
        "ou nomes nas listas é recusado. A cópia é gravada inteira ou não é gravada, e o número de\n"
        "linhas de cada tabela é conferido no fim.\n"
        "\n"
        "Um arquivo DESTINO criado aqui só pode ser lido pelo seu dono e fica com a senha da ORIGEM (a\n"
        "de um catálogo no servidor é a senha padrão do software, e o comando avisa). Com --senha-destino,\n"
        "ele recebe uma senha própria, da variável de ambiente ZELMORA_SENHA_NOVA ou digitada no\n"
        "terminal (duas vezes), sem aparecer.\n"
        "\n"
        "Opções:\n"
        "  --senha-destino   dá ao arquivo DESTINO uma senha própria\n"
        "  --help            mostra esta ajuda\n"
        "\n"
        "Código de saída: 0 copiado; 1 recusado ou com erro (nada foi gravado); 2 uso incorreto;\n"
        "3 a ORIGEM não pôde ser aberta.\n");
}

int copiar(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool terminal, bool)
{
    // Exactly two non-blank positional arguments are needed; one, three, or a blank one such as "
    // " gives exit 2.
    if (a.arguments().size() != 2 || a.arguments().at(0).trimmed().isEmpty() || a.arguments().at(1).trimmed().isEmpty())
        return usageError(err, QStringLiteral("copiar"), QStringLiteral("informe a ORIGEM e o DESTINO"));
    // A file named as typed (relative) is the file it names from here.
    auto location = [](const QString &typed) {
        const QString t = typed.trimmed();
        // Server addresses stay as typed, only trimmed; anything else is a file path made absolute
        // and normalised, so "../a/./x.mde" typed in /home/u/b becomes /home/u/a/x.mde.
        return zel::isServerLocation(t) ? t : QDir::cleanPath(QFileInfo(t).absoluteFilePath());
    };
    const QString from = location(a.arguments().at(0)), to = location(a.arguments().at(1));
    // Both locations are checked, since either one may be a server address.
    warnPasswordOnCommandLine(err, from);
    warnPasswordOnCommandLine(err, to);
    // The source must open before anything is made at the destination.
    FilePasswords passwords(err);
    OpenNotices notices(err);
    {
        // The probe goes out of scope at the end of this block, before the copy starts.
        zel::Connection probe;
        try {
            // The source opens with the key catalogueKey gives for it; a DbError returns 3 before
            // any destination file or table exists, and passwords.explain() adds its hint.
            zel::openCatalogue(probe, from, zel::catalogueKey(from));
        } catch (const zel::DbError &e) {
            err << zel::openErrorMessage(e.description()) << Qt::endl;
            passwords.explain();
            return NoCatalogue;
        }
    }
    // The password of a destination file made here: its own when asked, else the source's.
    const bool newFile = !zel::isServerLocation(to) && !QFileInfo::exists(to);
    QByteArray fileKey;
    if (a.isSet("senha-destino")) {
        if (!newFile)
            return usageError(err, QStringLiteral("copiar"),
                              QStringLiteral("a opção --senha-destino só vale para um arquivo DESTINO que não existe"));
        // The environment variable comes first; when it is unset or empty, the password is typed
        // instead.
        fileKey = qgetenv("ZELMORA_SENHA_NOVA");
        if (fileKey.isEmpty()) {
            fileKey = typedPassword(err, QStringLiteral("Senha do arquivo de destino:"));
            // An empty typed password fails with exit 1 before anything is copied; the message
            // points to the variable or a terminal.
            if (fileKey.isEmpty())
                return fail(err, QStringLiteral("Informe a senha do arquivo de destino na variável de ambiente "
                                                "ZELMORA_SENHA_NOVA ou execute o comando em um terminal para "
                                                "digitá-la. Nada foi copiado."));
            // The password is typed a second time, and any mismatch refuses the copy before the
            // file is made.
            if (typedPassword(err, QStringLiteral("Senha novamente, para confirmar:")) != fileKey)
                return fail(err, QStringLiteral("As senhas digitadas não são iguais; nada foi copiado."));
        }
    }
    // This key serves only the warning at the end. It is the new key if one was given; else the
    // default key for a server source; else the source file's key. For example, a source file with
    // the default key gives a new file that triggers the warning.
    const QByteArray destinationKey = !fileKey.isEmpty()            ? fileKey
                                      : zel::isServerLocation(from) ? zel::defaultDatabaseKey()
                                                                    : zel::catalogueKey(from);
    Progress progress(err, terminal);
    zel::TableCounts copied{};
    try {
        // fileKey stays empty unless --senha-destino supplied one.
        copied = zel::copyCatalogue(
            from, to,
            [&](qint64 done, qint64 all) {
                // Ctrl+C, the terminal closed or a polite kill: the copy's one transaction keeps nothing.
                if (stopAsked.load())
                    throw zel::DbError(QStringLiteral("a cópia foi interrompida; nada foi copiado."));
                progress.show(QStringLiteral("Copiando: %1 de %2 linhas").arg(done).arg(all));
            },
            fileKey);
    } catch (const zel::DbError &e) {
        progress.finish();
        // Whatever failed, the copy's one transaction kept nothing at the destination: said when the failure
        // does not say it already (a connection lost, a full disk).
        const QString why = e.description();
        return fail(err,
                    QStringLiteral("Ocorreu o seguinte erro: ") + why +
                        (why.contains(QStringLiteral("nada foi")) ? QString() : QStringLiteral(" Nada foi copiado.")));
    }
    progress.finish();
    out << QStringLiteral("Catálogo copiado: %1.").arg(zel::describeCounts(copied)) << Qt::endl;
    // The warning applies only to a file created by this run whose key equals the default key;
    // server destinations and existing files never get it.
    if (newFile && destinationKey == zel::defaultDatabaseKey())
        err << QStringLiteral("Atenção: o arquivo \"%1\" usa a senha padrão do software; qualquer pessoa que tenha o "
                              "software e uma cópia dele pode ler todo o catálogo (use --senha-destino para dar a ele "
                              "uma senha própria).")
                   .arg(to)
            << Qt::endl;
    return Ok;
}

}  // namespace cli
