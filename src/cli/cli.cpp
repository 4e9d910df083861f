#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/shared.h"
#include "common/commandparser.h"
#include "data/catalog.h"
#include "data/secret.h"

#include <QTextStream>

namespace cli {
namespace {

QString generalHelp()
{
    return QStringLiteral(
        "Uso: zelmora-cli COMANDO [ARGUMENTOS]\n"
        "\n"
        "Catálogo de arquivos em CD e DVD do Zelmora, na linha de comando. Usa o mesmo banco de dados\n"
        "do programa (dados.mde ao lado do programa, ou o local escolhido em \"Banco de dados em rede\")\n"
        "e a mesma senha.\n"
        "\n"
        "Comandos:\n"
        "  catalogar   cataloga os arquivos de uma pasta, unidade ou imagem de cd/dvd (.iso)\n"
        "  atualizar   compara um cd/dvd catalogado com uma pasta, unidade ou imagem e o atualiza\n"
        "  localizar   localiza arquivos catalogados\n"
        "  discos      lista os cd/dvd catalogados com o número de arquivos de cada um\n"
        "  exportar    salva a lista de arquivos de um cd/dvd em HTML ou TXT\n"
        "  duplicados  lista os arquivos guardados mais de uma vez (mesmo nome e tamanho)\n"
        "  copiar      copia um catálogo inteiro entre um arquivo .mde e um servidor PostgreSQL\n"
        "  senha       dá ao banco de dados uma senha própria, troca-a ou volta à senha padrão\n"
        "\n"
        "Use \"zelmora-cli COMANDO --help\" para ver as opções de cada comando.\n"
        "\n"
        "Todo comando aceita --banco LOCAL: usa, só nesta execução, o catálogo em LOCAL (um arquivo\n"
        ".mde ou o endereço de um servidor PostgreSQL, postgresql://usuario@servidor:5432/catalogo)\n"
        "em vez do local escolhido no programa.\n"
        "\n"
        "A senha de um servidor nunca é guardada. Não a escreva no endereço: todos os usuários do\n"
        "computador a veriam (comando ps). Use uma linha em ~/.pgpass, a variável de ambiente PGPASSWORD\n"
        "ou digite-a quando for pedida: se o servidor pedir uma senha e a entrada padrão for um terminal,\n"
        "ela é pedida ali, sem aparecer na tela.\n"
        "\n"
        "Um banco de dados em arquivo com senha própria é aberto com a senha guardada no chaveiro deste\n"
        "computador (\"Lembrar neste computador\" no programa), com a da variável de ambiente\n"
        "ZELMORA_SENHA ou, se a entrada padrão for um terminal, com a senha digitada ali, sem aparecer.\n"
        "\n"
        "Código de saída: 0 sucesso; 1 operação recusada ou com erro; 2 uso incorreto;\n"
        "3 o banco de dados não pôde ser aberto; 4 o cd/dvd foi catalogado, mas pastas ou arquivos\n"
        "dele não puderam ser lidos (listados na saída de erro).\n");
}

// The commands, with their help and their own options. terminal: the error stream is a terminal;
// outTerminal: the output is one (see run()).
struct Command {
    QString name;
    QString (*help)();
    QList<zel::CommandOption> options;
    int (*run)(const zel::CommandParser &, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal);
};

const QList<Command> &commands()
{
    static const QList<Command> table{
        {QStringLiteral("catalogar"),
         catalogarHelp,
         {{"tipo", "TIPO"}, {"comentario", "TEXTO"}, {"compactados"}},
         catalogar},
        {QStringLiteral("atualizar"),
         atualizarHelp,
         {{"sim"}, {"forcar"}, {"compactados"}, {"sem-compactados"}},
         atualizar},
        {QStringLiteral("localizar"),
         localizarHelp,
         {{"nome", "T"}, {"titulo", "T"}, {"comentario", "T"}, {"tipo", "T"}, {"csv"}},
         localizar},
        {QStringLiteral("discos"), discosHelp, {}, discos},
        {QStringLiteral("exportar"), exportarHelp, {{"html", "ARQUIVO"}, {"txt", "ARQUIVO"}}, exportar},
        {QStringLiteral("duplicados"), duplicadosHelp, {{"csv"}}, duplicados},
        {QStringLiteral("copiar"), copiarHelp, {{"senha-destino"}}, copiar},
        {QStringLiteral("senha"), senhaHelp, {{"padrao"}}, senha},
    };
    return table;
}

// What every command takes besides its own options. The help ends the reading where it stands: a word
// before it that cannot be read is refused, the words after it are not read.
const QList<zel::CommandOption> kEveryCommand{{"help", {}, {"-h"}}, {"banco", "LOCAL"}};

// Reads a command's arguments and runs it; the help and wrong options are answered here.
int runCommand(const Command &command, const QStringList &args, QTextStream &out, QTextStream &err, bool terminal,
               bool outTerminal)
{
    zel::CommandParser a(kEveryCommand + command.options, {.finalOptions = {"help"}});
    switch (a.parse(args)) {
    case zel::CommandParser::Outcome::Final:
        out << command.help() << Qt::flush;
        return Ok;
    case zel::CommandParser::Outcome::Unreadable:
        return usageError(err, command.name,
                          (a.missingValue() ? QStringLiteral("a opção %1 precisa de um valor")
                                            : QStringLiteral("opção desconhecida: %1"))
                              .arg(a.unreadable()));
    case zel::CommandParser::Outcome::Read:
        break;
    }
    // The catalogue of this run only: the setting stays as it is.
    if (a.isSet("banco")) {
        if (a.value("banco").trimmed().isEmpty())
            return usageError(err, command.name, QStringLiteral("a opção --banco precisa de um valor"));
        zel::setLocationForThisRun(a.value("banco").trimmed());
        warnPasswordOnCommandLine(err, a.value("banco"));
    }
    // Another program holding the catalogue file's lock (at an opening, or longer than a statement waits by
    // itself) is waited for, said once (the seconds on a terminal), until it lets go or a stop is asked for.
    Progress waiting(err, terminal);
    bool toldWaiting = false;
    zel::setOpeningWait([&](int waitedMs) {
        const QString text = QStringLiteral("O banco de dados está em uso por outro computador ou programa; "
                                            "aguardando (%1 s)...")
                                 .arg(waitedMs / 1000);
        if (terminal)
            waiting.show(text, true);
        else if (!toldWaiting)
            err << text << Qt::endl;
        toldWaiting = true;
        return !stopAsked.load();
    });
    // A server that does not answer (stopped, or the network silent) is waited for with a message after a
    // moment, and a stop asked for meanwhile stops the statement (and, if the server does not answer even
    // that, the connection).
    Progress serverWaiting(err, terminal);
    bool told = false;
    zel::setServerWait([&](int waitedMs) {
        if (waitedMs >= 2000) {
            const QString text = QStringLiteral("O servidor do banco de dados não responde há %1 s; aguardando "
                                                "(Ctrl+C interrompe)...")
                                     .arg(waitedMs / 1000);
            if (terminal)
                serverWaiting.show(text);
            else if (!told)
                err << text << Qt::endl;
            told = true;
        }
        return !stopAsked.load();
    });
    const int status = command.run(a, out, err, terminal, outTerminal);
    zel::setOpeningWait({});
    zel::setServerWait({});
    return status;
}

}  // namespace

void requestStop() { stopAsked = true; }
void resetStop() { stopAsked = false; }

int run(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal, bool outTerminal)
{
    // A password may be in memory from here on: no core dump holds it.
    zel::keepOutOfCoreDumps();
    // Size texts, numbers and dates as the program writes them.
    zel::useProgramLocale();
    zel::setLocationForThisRun({});
    if (args.isEmpty()) {
        err << generalHelp() << Qt::flush;
        return Usage;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("ajuda")) {
        out << generalHelp() << Qt::flush;
        return Ok;
    }
    for (const Command &c : commands()) {
        if (c.name == command)
            return runCommand(c, rest, out, err, terminal, outTerminal);
    }
    err << kProgram << QStringLiteral(": comando desconhecido: ") << command << QLatin1Char('\n')
        << QStringLiteral("Use \"zelmora-cli --help\" para ver os comandos.") << Qt::endl;
    return Usage;
}

}  // namespace cli

