#pragma once
// Archives for the tests, made by Debian's own tools (zip, tar, 7z, gzip) from files written here, and
// a small tar writer for what no tool writes (declared sizes beyond the data, very many entries).

#include "discfixture.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zel::test {

// Runs a tool in folder; throws when it fails.
inline void runTool(const QString &folder, const QString &program, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + " failed (is it installed? scripts/deps.sh): ").toStdString() +
                                 p.readAllStandardError().toStdString());
}

// A file whose name is given as bytes (not UTF-8 perhaps).
inline void writeRawFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, content.constData(), size_t(content.size())) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    ::close(fd);
}

// The second entry's local header signature ("PK\3\4") of a zip overwritten: the archive is as long as
// before and its directory whole, but the entry it points at is not there.
inline void wreckSecondEntry(const QString &zip)
{
    QFile f(zip);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the zip");
    const QByteArray bytes = f.readAll();
    const qsizetype second = bytes.indexOf(QByteArray("PK\x03\x04", 4), 4);
    if (second < 0)
        throw std::runtime_error("no second entry");
    f.seek(second);
    f.write("XXXX", 4);
}

// A ustar archive of entries (name, declared size); the data (zeros) is written for the entries of at most
// dataUpTo bytes, the others declare more than the archive holds.
inline void writeTar(const QString &path, const std::vector<std::pair<std::string, qint64>> &entries,
                     qint64 dataUpTo = std::numeric_limits<qint64>::max())
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the tar");
    for (const auto &[name, size] : entries) {
        char h[512] = {};
        std::snprintf(h, 100, "%s", name.c_str());
        std::snprintf(h + 100, 8, "%07o", 0644);
        std::snprintf(h + 108, 8, "%07o", 0);
        std::snprintf(h + 116, 8, "%07o", 0);
        std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(size));
        std::snprintf(h + 136, 12, "%011o", 0);
        h[156] = '0';
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : h)
            sum += c;
        std::snprintf(h + 148, 8, "%06o", sum);
        h[155] = ' ';
        f.write(h, 512);
        if (size > 0 && size <= dataUpTo)
            f.write(QByteArray(int((size + 511) / 512 * 512), '\0'));
    }
    f.write(QByteArray(1024, '\0'));
}

// The tree of the archive tests (staging is a folder outside it where the archives are made):
//   leia-me.txt
//   caixa.zip          x.txt, dentro.zip (a zip itself: listed, not opened)
//   danificado.zip     its second entry wrecked
//   docs.7z            a.pdf, sub/b.doc
//   musicas.tar.gz     cd1/faixa.mp3, cd1/n\xFF.txt (a name that is not UTF-8)
//   notas.txt.gz       one compressed file, no archive of files
//   secreto.zip        encrypted (zip -P)
//   fotos/album.zip    2011/praia.jpg (1.5 MiB), 2011/mar.txt, capa.gif, .oculto.txt (hidden)
//   fotos/bytes.zip    n\xFF.txt
inline void makeArchiveTree(const QString &root, const QString &staging)
{
    makeFolder(root + "/fotos");
    makeFolder(staging + "/2011");
    makeFolder(staging + "/cd1");
    makeFolder(staging + "/sub");
    writeFile(root + "/leia-me.txt", 10);
    writeFile(staging + "/2011/praia.jpg", 1572864);
    writeFile(staging + "/2011/mar.txt", 5);
    writeFile(staging + "/capa.gif", 0);
    writeFile(staging + "/.oculto.txt", 3);
    writeFile(staging + "/x.txt", 1);
    writeFile(staging + "/a.pdf", 100);
    writeFile(staging + "/sub/b.doc", 20);
    writeFile(staging + "/cd1/faixa.mp3", 2048);
    writeRawFile(QFile::encodeName(staging) + "/notas.txt", QByteArray("notas de viagem\n").repeated(250));
    writeRawFile(QFile::encodeName(staging) + "/cd1/n\xff.txt", "abc");
    const QString zip = QStringLiteral("zip");
    runTool(staging, zip, {"-q", "-X", "album.zip", "2011/praia.jpg", "2011/mar.txt", "capa.gif", ".oculto.txt"});
    runTool(staging, zip, {"-q", "-X", "dentro.zip", "x.txt"});
    runTool(staging, zip, {"-q", "-X", "caixa.zip", "x.txt", "dentro.zip"});
    runTool(staging, zip, {"-q", "-X", "-P", "senha", "secreto.zip", "x.txt", "a.pdf"});
    runTool(staging, zip, {"-q", "-X", "danificado.zip", "a.pdf", "sub/b.doc"});
    wreckSecondEntry(staging + "/danificado.zip");
    runTool(staging, zip, {"-q", "-X", "-r", "bytes.zip", "cd1", "-x", "cd1/faixa.mp3"});
    runTool(staging, QStringLiteral("tar"), {"--sort=name", "-czf", "musicas.tar.gz", "cd1"});
    runTool(staging, QStringLiteral("7z"), {"a", "-bd", "-bso0", "docs.7z", "a.pdf", "sub/b.doc"});
    runTool(staging, QStringLiteral("gzip"), {"-k", "notas.txt"});
    for (const char *name : {"caixa.zip", "danificado.zip", "docs.7z", "musicas.tar.gz", "notas.txt.gz", "secreto.zip"})
        if (!QFile::rename(staging + "/" + name, root + "/" + name))
            throw std::runtime_error(std::string("cannot move ") + name);
    for (const char *name : {"album.zip", "bytes.zip"})
        if (!QFile::rename(staging + "/" + name, root + "/fotos/" + name))
            throw std::runtime_error(std::string("cannot move ") + name);
}

}  // namespace zel::test
