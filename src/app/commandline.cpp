/*
 * Answers --help and --version without needing a display. answerCommandLine turns argv into
 * strings and hands them to commandLineRequest, which classifies them with the shared command
 * parser. Only for help or version does it create a QCoreApplication, so that helpText can add the
 * catalogue in use; it then prints the text and returns exit status 0. For Start nothing is
 * created, and the caller goes on to build the window system.
 */
#include "app/commandline.h"

#include "common/commandparser.h"
#include "data/catalog.h"
#include "data/serverdialect.h"

#include <QCoreApplication>

#include <cstdio>

#ifndef ZELMORA_VERSION
// Used when the build defines no version: versionText then gives "Zelmora 0" and a newline.
#define ZELMORA_VERSION "0"
#endif

namespace app {

QString versionText() { return QStringLiteral("Zelmora %1\n").arg(QLatin1String(ZELMORA_VERSION)); }

QString helpText()
{
    QString text = QStringLiteral("Uso: zelmora [opções]\n"
                                  "\n"
                                  "Zelmora é um catalogador de coleção particular: CDs, DVDs e fitas VHS, livros\n"
                                  "e os arquivos dos seus CD-ROMs e DVD-ROMs de dados.\n"
                                  "\n"
                                  "Opções:\n"
                                  "  -h, --help       mostra esta ajuda e termina\n"
                                  "  -v, --version    mostra a versão e termina\n"
                                  "\n"
                                  "O catálogo é o arquivo dados.mde, protegido por senha. Sem configuração de rede\n"
                                  "ele fica ao lado do programa ou, no programa instalado, na pasta de dados do\n"
                                  "usuário; o menu Ferramentas → Trabalhar em rede escolhe outro arquivo.\n"
                                  "O programa nunca cria o catálogo: zelmora-criar-banco cria um catálogo vazio\n"
                                  "(o iniciador do programa instalado o cria na primeira vez).\n");
    // The catalogue line is added only when an application object exists. answerCommandLine always
    // creates one first, so its help carries the line, while a bare call to helpText gets the
    // general text alone.
    if (QCoreApplication::instance())
        text += QStringLiteral("\nCatálogo em uso: %1\n").arg(zel::locationForDisplay(zel::databasePath()));
    return text;
}

Request commandLineRequest(const QStringList &args)
{
    // Every word counts wherever it stands, after "--" too; words of no meaning here are the window system's.
    zel::CommandParser a({{"help", {}, {"-h", "-?"}}, {"version", {}, {"-v"}}},
                         {.optionsEnd = false, .skipUnreadable = true});
    a.parse(args);
    // Help is checked first, so "-v -h" and "-h -v" both give Help.
    return a.isSet("help") ? Request::Help : a.isSet("version") ? Request::Version : Request::Start;
}

std::optional<int> answerCommandLine(int argc, char *argv[])
{
    QStringList args;
    // argv[0], the program's name, is skipped. The rest are decoded with the local 8-bit encoding,
    // as the system passed them.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const Request request = commandLineRequest(args);
    if (request == Request::Start)
        return std::nullopt;
    // No window system: the text names the catalogue in use, which needs the program's folder.
    QCoreApplication application(argc, argv);
    // The name is set before helpText runs, and helpText reads the catalogue path.
    QCoreApplication::setApplicationName(QStringLiteral("Zelmora_CD_DVD"));
    const QString text = request == Request::Help ? helpText() : versionText();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // The caller exits with the returned status, so the text is flushed here to reach a pipe or
    // file first.
    std::fflush(stdout);
    return 0;
}

}  // namespace app
