// bench_senha [files]: the change of a catalogue file's password (zel::changeCataloguePassword: the copy beside
// the file, the engine's re-keying, the file opened again and checked) on a catalogue of that many files
// (default 1,000,000, about 150 MB), beside its floor: the bare sqlite3_rekey of the same file and a plain copy
// of its bytes. Prints MB/s; the window's estimate (kRekeyBytesPerSecond) should stay at or below the change's.
#include "benchsupport.h"

#include "data/cataloguepassword.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::Folder folder;
    std::printf("building the catalogue...\n");
    {
        zel::Connection c;
        c.open(folder.path, zel::defaultDatabaseKey());
        zel::Statement fill(c, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "INSERT INTO arquivos SELECT 'arquivo_' || i || '_foto_praia.jpg', 'Disco ' || "
                               "(i / 1000), '/media/cdrom/pasta ' || (i % 500) || '/arquivo_' || i || '.jpg', "
                               "'1,23 MB', '2011-05-17', 'Imagem JPEG', 'Fotos', '' FROM n");
        fill.bind(1, files);
        fill.run();
    }
    const double mb = double(QFileInfo(folder.path).size()) / (1024 * 1024);
    std::printf("catalogue: %d files, %.1f MB\n", files, mb);
    auto rate = [mb](double ms) { return mb / (ms / 1000); };

    const double copyMs = bench::ms([&] {
        QFile::copy(folder.path, folder.path + ".copia");
        QFile f(folder.path + ".copia");
        f.open(QIODevice::ReadWrite);
        ::fsync(f.handle());
    });
    QFile::remove(folder.path + ".copia");
    const double bareMs = bench::ms([&] {
        zel::Connection c;
        c.open(folder.path, zel::defaultDatabaseKey());
        sqlite3_rekey(c.handle(), "outra", 5);
    });
    const double changeMs = bench::ms(
        [&] { zel::changeCataloguePassword(folder.path, "outra", zel::defaultDatabaseKey()); });
    std::printf("floor: copy of the bytes %.0f ms (%.0f MB/s), bare sqlite3_rekey %.0f ms (%.0f MB/s)\n", copyMs,
                rate(copyMs), bareMs, rate(bareMs));
    std::printf("changeCataloguePassword: %.0f ms (%.0f MB/s); the window's estimate assumes %.0f MB/s: \"%s\"\n",
                changeMs, rate(changeMs), zel::kRekeyBytesPerSecond / (1024 * 1024),
                qPrintable(zel::passwordChangeDuration(QFileInfo(folder.path).size())));
    return 0;
}
