// zelmora-criar-banco: creates an empty catalogue (dados.mde with its ten tables), or the catalogue's
// tables, indexes and extension in an empty database on a PostgreSQL server.
// Usage: zelmora-criar-banco [--se-nao-existir] [arquivo | postgresql://…]
// Without a file: the catalogue that "SemRede" stands for (beside the program,
// or in the user's data folder when installed). The password is the program's
// setting "SenhaBanco" (or the catalogue's original one).

#include "common/commandparser.h"
#include "data/catalog.h"
#include "data/location.h"
#include "data/serverdialect.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#ifndef ZELMORA_VERSION
#define ZELMORA_VERSION "0"
#endif

namespace {

const char *const kHelp = "Uso: zelmora-criar-banco [--se-nao-existir] [arquivo | endereço do servidor]\n"
                          "\n"
                          "Cria um catálogo vazio do Zelmora (dados.mde com as suas dez tabelas),\n"
                          "protegido pela senha do banco de dados do programa.\n"
                          "\n"
                          "Sem arquivo, cria o catálogo local: dados.mde ao lado do programa ou, no\n"
                          "programa instalado, na pasta de dados do usuário (a pasta é criada).\n"
                          "Um arquivo que já existe nunca é alterado.\n"
                          "\n"
                          "Com um endereço de servidor PostgreSQL (postgresql://usuario@servidor:5432/catalogo),\n"
                          "cria as tabelas, os índices e a extensão pg_trgm do catálogo no banco de dados\n"
                          "indicado, que já deve existir e estar vazio. A senha vem do endereço, do arquivo\n"
                          "~/.pgpass ou da variável PGPASSWORD.\n"
                          "\n"
                          "Opções:\n"
                          "  --se-nao-existir  quando o arquivo já existe, termina sem erro\n"
                          "  -h, --help        mostra esta ajuda e termina\n"
                          "  -v, --version     mostra a versão e termina\n";

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The same name as the program's: the user's data folder is named after it.
    QCoreApplication::setApplicationName(QStringLiteral("Zelmora_CD_DVD"));
    // The help and the version are answered as soon as they are read; anything else that starts with a dash,
    // and a second file, is refused where it stands.
    zel::CommandParser a({{"se-nao-existir"}, {"help", {}, {"-h"}}, {"version", {}, {"-v"}}},
                         {.finalOptions = {"help", "version"}, .optionsEnd = false, .maxArguments = 1});
    switch (a.parse(QCoreApplication::arguments().mid(1))) {
    case zel::CommandParser::Outcome::Final:
        if (a.finalOption() == QLatin1String("help"))
            std::fputs(kHelp, stdout);
        else
            std::printf("zelmora-criar-banco %s\n", ZELMORA_VERSION);
        return 0;
    case zel::CommandParser::Outcome::Unreadable:
        std::fprintf(stderr, "Argumento inválido: %s\n\n%s", qPrintable(a.unreadable()), kHelp);
        return 3;
    case zel::CommandParser::Outcome::Read:
        break;
    }
    const bool onlyIfMissing = a.isSet("se-nao-existir");
    // An empty file name stands for none.
    QString path;
    for (const QString &file : a.arguments()) {
        if (!file.isEmpty())
            path = file;
    }
    if (zel::isServerLocation(path)) {
        const QString shown = zel::locationForDisplay(path);
        try {
            zel::createCatalogue(path, {});
        } catch (const zel::DbError &e) {
            // An existing catalogue there, with --se-nao-existir, is not an error.
            if (onlyIfMissing && e.code() == zel::kServerNotEmpty)
                return 0;
            std::fprintf(stderr, "Não foi possível criar o banco de dados: %s\n", qPrintable(e.description()));
            return e.code() == zel::kServerNotEmpty ? 1 : 2;
        }
        std::printf("Catálogo criado no servidor: %s\n", qPrintable(shown));
        return 0;
    }
    if (path.isEmpty()) {
        path = zel::localDatabaseFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    if (QFileInfo::exists(path)) {
        if (onlyIfMissing)
            return 0;
        std::fprintf(stderr, "O arquivo %s já existe; nada foi alterado.\n", qPrintable(path));
        return 1;
    }
    try {
        zel::createCatalogue(path, zel::defaultDatabaseKey());
    } catch (const zel::DbError &e) {
        std::fprintf(stderr, "Não foi possível criar o banco de dados: %s\n", qPrintable(e.description()));
        return 2;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(path));
    return 0;
}
