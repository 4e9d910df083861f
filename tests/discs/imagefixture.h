#pragma once
// Disc images for the tests, made by xorriso from a folder: Rock Ridge with
// Joliet (long Joliet names), or Joliet alone, as many burning programs write.

#include "discfixture.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <functional>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zel::test {

inline const QString kLongJolietName =
    QStringLiteral("Relatório anual de atividades da associação de moradores do bairro São João — versão final.pdf");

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
    writeFile(root + "/Documentos/" + QString(60, QChar(u'ã')) + QStringLiteral(" um nome que só o Rock Ridge guarda inteiro, "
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
    QStringList args{QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
                     rockRidge ? QStringLiteral("-R") : QStringLiteral("--norock"), QStringLiteral("-J"),
                     QStringLiteral("-joliet-long"), QStringLiteral("-o"), iso, tree};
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

// A copy whose root folder's sector is overwritten: whole in length, unreadable inside.
inline void wreckedCopy(const QString &iso, const QString &to)
{
    QFile::remove(to);
    QFile::copy(iso, to);
    QFile f(to);
    f.setPermissions(f.permissions() | QFile::WriteOwner);
    f.open(QIODevice::ReadWrite);
    f.seek(16 * 2048 + 156 + 2);  // the root record's extent, in the primary volume descriptor
    const QByteArray lba = f.read(4);
    const qint64 sector = qint64(uchar(lba[0])) | qint64(uchar(lba[1])) << 8 | qint64(uchar(lba[2])) << 16;
    f.seek(sector * 2048);
    f.write(QByteArray(2048, '\xff'));
}

}  // namespace zel::test
