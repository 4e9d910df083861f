#pragma once
// Disc images for the tests, made by xorriso from a folder: Rock Ridge with
// Joliet (long Joliet names), or Joliet alone, as many burning programs write.

#include "common/listmodel.h"
#include "discfixture.h"
#include "discs/scan/disclisting.h"
#include "discs/store/discstore.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zel::test {

// Hooks of a listing nobody watches or cancels.
inline const zel::discs::ScanHooks kQuietScan{[](int) {}, [](int) {}, [](bool) {}, [] { return false; }};

// Every cell and icon of the include list, paths made relative to the disc's root.
inline QStringList includeRows(const ListModel &m, const QString &root)
{
    using namespace zel::discs;
    QStringList out;
    for (int r = 0; r < m.count(); ++r) {
        QString path = m.text(r, IncPath);
        EXPECT_TRUE(path.startsWith(root + "/")) << path.toStdString();
        path = path.mid(root.size());
        out << QStringList{m.text(r, IncName), m.text(r, IncSize), m.text(r, IncType), path, QString::number(m.icon(r))}
                   .join(u'|');
    }
    return out;
}

inline const QString kLongJolietName = QStringLiteral(
    "Relatório anual de atividades da associação de moradores do bairro São João — versão final.pdf");

// The tree of an image. Both kinds hold nested folders in Portuguese order,
// accented and long names, a 0-byte file, a hard link, hidden names and an
// empty folder. withRockRidge adds what only Rock Ridge keeps: symbolic links
// (to a file, through a link to a folder, to a folder, outside, dangling, a
// loop), a name longer than Joliet allows and a name that is not UTF-8.
inline void makeImageTree(const QString &root, bool withRockRidge)
{
    makeFolder(root);
    writeFile(root + "/leia-me.txt", 10);
    writeFile(root + "/vazio.dat", 0);
    writeFile(root + "/Ágata.mp3", 1572864);
    writeFile(root + "/zebra.TXT", 3);
    writeFile(root + "/abacate.doc", 20);
    writeFile(root + "/.oculto.txt");
    makeFolder(root + "/.escondida");
    writeFile(root + "/.escondida/h.txt");
    makeFolder(root + "/Documentos/2024/março");
    writeFile(root + "/Documentos/relatório de ação.doc", 100);
    writeFile(root + "/Documentos/" + kLongJolietName, 4096);
    writeFile(root + "/Documentos/2024/março/notas.txt", 7);
    if (::link(QFile::encodeName(root + "/abacate.doc").constData(),
               QFile::encodeName(root + "/Documentos/cópia.doc").constData()) != 0)
        throw std::runtime_error("cannot make a hard link");
    makeFolder(root + "/música");
    writeFile(root + "/música/tema.midi", 5);
    writeFile(root + "/música/Canção.wav", 2048);
    for (const char *f : {"alfa", "Ária", "Beta"}) {
        makeFolder(root + "/" + QString::fromUtf8(f));
        writeFile(root + "/" + QString::fromUtf8(f) + "/x.txt", 1);
    }
    makeFolder(root + "/vazia");
    if (!withRockRidge)
        return;
    makeFolder(root + "/atalhos");
    QFile::link(QStringLiteral("../leia-me.txt"), root + "/atalhos/para-leia-me.txt");
    QFile::link(QStringLiteral("../Documentos"), root + "/atalhos/pasta");
    QFile::link(QStringLiteral("pasta/relatório de ação.doc"), root + "/atalhos/via-pasta.doc");
    QFile::link(QStringLiteral("/etc/hostname"), root + "/atalhos/fora.txt");
    QFile::link(QStringLiteral("nada.txt"), root + "/atalhos/quebrado.txt");
    QFile::link(QStringLiteral(".."), root + "/atalhos/laço");
    writeFile(root + "/Documentos/" + QString(60, QChar(u'ã')) +
                  QStringLiteral(" um nome que só o Rock Ridge guarda inteiro, "
                                 "bem mais longo que o Joliet permite.txt"),
              9);
    const QByteArray raw = QFile::encodeName(root) + "/bin\xff\xfe.dat";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, "abc", 3) != 3)
        throw std::runtime_error("cannot write a file with a raw name");
    ::close(fd);
}

// Removes, below a folder, the files whose names are not UTF-8 (QDir cannot name them).
inline void removeRawNames(const QString &folder)
{
    const std::function<void(const QByteArray &)> visit = [&](const QByteArray &dir) {
        DIR *d = ::opendir(dir.constData());
        if (!d)
            return;
        while (dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = dir + "/" + name;
            if (e->d_type == DT_DIR)
                visit(path);
            else if (QString::fromUtf8(name).toUtf8() != name)
                ::unlink(path.constData());
        }
        ::closedir(d);
    };
    visit(QFile::encodeName(folder));
}

// Writes the image of a folder; throws when xorriso fails.
inline void makeImage(const QString &tree, const QString &iso, bool rockRidge)
{
    QStringList args{QStringLiteral("-as"),
                     QStringLiteral("mkisofs"),
                     QStringLiteral("-quiet"),
                     rockRidge ? QStringLiteral("-R") : QStringLiteral("--norock"),
                     QStringLiteral("-J"),
                     QStringLiteral("-joliet-long"),
                     QStringLiteral("-o"),
                     iso,
                     tree};
    QProcess p;
    p.start(QStringLiteral("xorriso"), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("xorriso failed (is it installed? scripts/deps.sh): " +
                                 p.readAllStandardError().toStdString());
}

// A copy of the image cut to its first bytes.
inline void truncatedCopy(const QString &iso, const QString &to, qint64 bytes)
{
    QFile::remove(to);
    QFile::copy(iso, to);
    QFile f(to);
    f.setPermissions(f.permissions() | QFile::WriteOwner);
    f.resize(bytes);
}

// The root folder's sector of an image (from the primary volume descriptor).
inline qint64 rootSector(QFile &f)
{
    f.seek(16 * 2048 + 156 + 2);
    const QByteArray lba = f.read(4);
    return qint64(uchar(lba[0])) | qint64(uchar(lba[1])) << 8 | qint64(uchar(lba[2])) << 16;
}

// A copy whose root folder's sector is overwritten: whole in length, unreadable inside.
inline void wreckedCopy(const QString &iso, const QString &to)
{
    QFile::remove(to);
    QFile::copy(iso, to);
    QFile f(to);
    f.setPermissions(f.permissions() | QFile::WriteOwner);
    f.open(QIODevice::ReadWrite);
    f.seek(rootSector(f) * 2048);
    f.write(QByteArray(2048, '\xff'));
}

// A copy whose root folder's third record (the first after "." and "..") is
// changed by change(record): whole in length, one entry unreadable.
inline void recordChangedCopy(const QString &iso, const QString &to, const std::function<void(QByteArray &)> &change)
{
    QFile::remove(to);
    QFile::copy(iso, to);
    QFile f(to);
    f.setPermissions(f.permissions() | QFile::WriteOwner);
    f.open(QIODevice::ReadWrite);
    const qint64 at = rootSector(f) * 2048;
    f.seek(at);
    QByteArray sector = f.read(2048);
    const int third = uchar(sector[0]) + uchar(sector[uchar(sector[0])]);
    QByteArray record = sector.mid(third, uchar(sector[third]));
    change(record);
    sector.replace(third, record.size(), record);
    f.seek(at);
    f.write(sector.left(2048));
}

// A copy with every occurrence of each name replaced by another of the same
// length, in all the forms an image stores names: as given (Rock Ridge), in
// capitals (ISO 9660) and in UTF-16 (Joliet). Entries can so share a name, which
// no folder and no image maker allows. Throws when a name is not found.
inline void renamedCopy(const QString &iso, const QString &to, const QList<QPair<QString, QString>> &renames)
{
    QFile in(iso);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the image");
    QByteArray bytes = in.readAll();
    auto utf16 = [](const QString &s) {
        QByteArray out;
        for (QChar c : s)
            out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        return out;
    };
    for (const auto &[from, into] : renames) {
        if (from.size() != into.size())
            throw std::runtime_error("a new name must be as long as the old");
        const QList<QPair<QByteArray, QByteArray>> forms{{from.toUtf8(), into.toUtf8()},
                                                         {from.toUpper().toUtf8(), into.toUpper().toUtf8()},
                                                         {utf16(from), utf16(into)}};
        bool found = false;
        for (const auto &[a, b] : forms) {
            found = found || bytes.contains(a);
            bytes.replace(a, b);
        }
        if (!found)
            throw std::runtime_error("name not in the image: " + from.toStdString());
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the image");
}

// A chain of symbolic links each of which names the next twice, L0 -> L1/L1,
// ..., L29 -> L30/L30, L30 -> ".": resolving L(k) follows 2^(31-k) - 1 links,
// so L26 (31 links) and those after it resolve, L25 (63) and those before do
// not, as the system follows at most 40. Beside them a file f.txt of a
// megabyte reached through the chain (perto.txt -> L26/f.txt, 32 links) and
// beyond it (longe.txt -> L25/f.txt), and a loop (roda-a <-> roda-b).
inline void makeLinkChain(const QString &root)
{
    makeFolder(root);
    writeFile(root + "/f.txt", 1048576);
    for (int i = 0; i < 30; ++i)
        QFile::link(QStringLiteral("L%1/L%1").arg(i + 1), root + QStringLiteral("/L%1").arg(i));
    QFile::link(QStringLiteral("."), root + "/L30");
    QFile::link(QStringLiteral("L26/f.txt"), root + "/perto.txt");
    QFile::link(QStringLiteral("L25/f.txt"), root + "/longe.txt");
    QFile::link(QStringLiteral("roda-b"), root + "/roda-a");
    QFile::link(QStringLiteral("roda-a"), root + "/roda-b");
}

}  // namespace zel::test
