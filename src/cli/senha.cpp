/*
 * Runs the "senha" command, which rewrites the catalogue file under a password of its own or under
 * the software's default one. It refuses a server location, clears the stop flag and opens the
 * catalogue only to learn its current key, then closes it. A catalogue with its own password must
 * have that password confirmed, unless the opening already took it from the variable or the
 * terminal. The new password comes from --padrao, from ZELMORA_SENHA_NOVA or from two hidden
 * prompts. changeCataloguePassword then rewrites the file while polling stopAsked, and a keyring
 * entry that already exists is updated or removed afterwards; a local guard zeroes both keys on
 * every return.
 */
#include "cli/commands.h"

#include "cli/shared.h"
#include "common/commandparser.h"
#include "common/hiddeninput.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/secret.h"
#include "data/serverdialect.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace cli {

using namespace zel::discs;

QString senhaHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli senha [--padrao]\n"
        "\n"
        "Dá ao banco de dados em arquivo uma senha própria, troca a senha própria por outra ou, com\n"
        "--padrao, volta à senha padrão do software, como \"Ferramentas > Senha do banco de dados\".\n"
        "O arquivo inteiro é regravado com a nova senha; antes é feita uma cópia dele ao lado (nome\n"
        "terminado em .senha-anterior), apagada quando o arquivo regravado passa na verificação. Se\n"
        "algo falhar, o banco de dados continua com a senha anterior.\n"
        "\n"
        "A senha atual (quando o banco de dados tem uma senha própria) vem da variável de ambiente\n"
        "ZELMORA_SENHA e a nova da variável ZELMORA_SENHA_NOVA; sem elas, são pedidas no terminal, sem\n"
        "aparecer (a nova, duas vezes). Uma senha guardada no chaveiro deste computador é trocada pela\n"
        "nova.\n"
        "\n"
        "Opções:\n"
        "  --padrao   volta à senha padrão do software\n"
        "  --help     mostra esta ajuda\n"
        "\n"
        "Ctrl+C ou um sinal de término (SIGTERM) antes da regravação interrompem a troca, e o banco de\n"
        "dados continua com a senha anterior; depois que a regravação começa, ela vai até o fim e a\n"
        "troca é concluída.\n"
        "\n"
        "Código de saída: 0 senha alterada; 1 recusado, interrompido ou com erro (a senha não foi\n"
        "alterada); 2 uso incorreto; 3 o banco de dados não pôde ser aberto.\n");
}

int senha(const zel::CommandParser &a, QTextStream &out, QTextStream &err, bool, bool)
{
    if (!a.arguments().isEmpty())
        return usageError(err, QStringLiteral("senha"), QStringLiteral("o comando não recebe argumentos"));
    const QString path = zel::databasePath();
    if (zel::isServerLocation(path))
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: a senha do banco de dados só se aplica a um "
                                        "catálogo em arquivo; a de um servidor é a do usuário no servidor."));
    // A stop (Ctrl+C, SIGTERM) before the re-encryption begins leaves the catalogue as it was.
    stopAsked = false;
    bool given = false;
    // openCatalogue sets given only when the password came from ZELMORA_SENHA or the terminal; a
    // key found in the keyring leaves it false, so the check below asks again.
    zel::Connection *db = openCatalogue(err, &given);
    if (!db)
        return NoCatalogue;
    // The key is copied out before the catalogue is closed; the rewrite then works from path,
    // current and replacement alone.
    QByteArray current = db->key();
    zel::fecharbanco();
    const QByteArray standard = zel::defaultDatabaseKey();
    QByteArray replacement;
    // Both passwords are wiped when the command ends, however it ends.
    struct Wipe {
        QByteArray &a, &b;
        ~Wipe()
        {
            zel::secureZero(a);
            zel::secureZero(b);
        }
    } wipe{current, replacement};
    // The current password of a catalogue with its own one is given, as in the program: the one that opened
    // it, when it came from the variable or the terminal, not from the keyring.
    if (current != standard && !given) {
        // This QByteArray shadows the bool given above inside the block. A non-empty variable with
        // a wrong password fails at once and never falls back to the terminal.
        QByteArray given = qgetenv("ZELMORA_SENHA");
        if (given.isEmpty())
            given = typedPassword(err, QStringLiteral("Senha atual do banco de dados:"));
        if (given.isEmpty())
            return fail(err, QStringLiteral("Informe a senha atual do banco de dados na variável de ambiente "
                                            "ZELMORA_SENHA ou execute o comando em um terminal para digitá-la. A "
                                            "senha não foi alterada."));
        if (given != current)
            return fail(err, QStringLiteral("A senha atual do banco de dados está incorreta; a senha não foi "
                                            "alterada."));
    }
    if (a.isSet("padrao")) {
        replacement = standard;
    } else if (replacement = qgetenv("ZELMORA_SENHA_NOVA"); replacement.isEmpty()) {
        // Without a terminal typedPassword would return empty, so the command fails here with a
        // message that names both ways.
        if (!stdinIsTerminal())
            return fail(err, QStringLiteral("Informe a nova senha na variável de ambiente ZELMORA_SENHA_NOVA ou "
                                            "execute o comando em um terminal para digitá-la. A senha não foi "
                                            "alterada."));
        replacement = typedPassword(err, QStringLiteral("Nova senha do banco de dados:"));
        if (replacement.isEmpty())
            return fail(err, QStringLiteral("Nenhuma senha foi digitada; a senha não foi alterada."));
        // A confirmation that differs, an empty one included, stops the command before anything is
        // written.
        if (typedPassword(err, QStringLiteral("Nova senha novamente, para confirmar:")) != replacement)
            return fail(err, QStringLiteral("As senhas digitadas não são iguais; a senha não foi alterada."));
    }
    // For example, --padrao on a catalogue that already uses the default key lands here and exits
    // with Ok.
    if (replacement == current) {
        out << QStringLiteral("O banco de dados já usa essa senha; nada foi alterado.") << Qt::endl;
        return Ok;
    }
    // The size only feeds the message; for example, 3670016 bytes is shown as "3.5 MB".
    const qint64 bytes = QFileInfo(path).size();
    err << QStringLiteral("Regravando o banco de dados (%1 MB) com a nova senha; leva %2.")
               .arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1), zel::passwordChangeDuration(bytes))
        << Qt::endl;
    try {
        // The lambda is the stop check. A stop seen before the rewrite begins comes back as the
        // code kPasswordChangeStopped, and any other DbError is shown with its description.
        zel::changeCataloguePassword(path, current, replacement, [] { return stopAsked.load(); });
    } catch (const zel::DbError &e) {
        if (e.code() == zel::kPasswordChangeStopped)
            return fail(err, QStringLiteral("A troca da senha foi interrompida antes de regravar o banco de dados; ele "
                                            "continua com a senha anterior."));
        return fail(err, QStringLiteral("Ocorreu o seguinte erro: ") + e.description());
    }
    // Once begun, the re-encryption runs to its end: a stop asked meanwhile finds the change done.
    if (stopAsked.load())
        err << QStringLiteral("A interrupção foi pedida durante a regravação, que não pode parar no meio; a troca da "
                              "senha foi concluída.")
            << Qt::endl;
    // A password kept in the keyring follows the change.
    if (zel::Keyring *ring = zel::keyring(); ring && ring->read(path).has_value()) {
        // Each branch yields true on failure. With the default password the keyring entry is
        // removed, otherwise it is overwritten; a path with no stored entry is never written to
        // the keyring.
        if (replacement == standard ? !ring->remove(path) : !ring->write(path, replacement))
            err << QStringLiteral("A senha guardada no chaveiro deste computador não pôde ser atualizada.") << Qt::endl;
    }
    out << (replacement == standard ? QStringLiteral("O banco de dados voltou a usar a senha padrão do software.")
                                    : QStringLiteral("A senha do banco de dados foi alterada."))
        << Qt::endl;
    return Ok;
}

}  // namespace cli
