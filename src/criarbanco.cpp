// zelmora-criar-banco: creates an empty catalogue (dados.mde with its ten tables).
// Usage: zelmora-criar-banco [arquivo]   (default: dados.mde beside the program)
// The password is the program's setting "SenhaBanco" (or the catalogue's original one).

#include "data/catalog.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString path = args.size() > 1 ? args.at(1) : zel::programFile(QStringLiteral("dados.mde"));
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "O arquivo %s já existe; nada foi alterado.\n", qPrintable(path));
        return 1;
    }
    try {
        zel::createCatalogue(path, zel::databaseKey());
    } catch (const zel::DbError &e) {
        std::fprintf(stderr, "Não foi possível criar o banco de dados: %s\n", qPrintable(e.description()));
        return 2;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(path));
    return 0;
}
