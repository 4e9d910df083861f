// "Realizar backup" and "Restaurar backup": whole-file copies of dados.mde.
#include "app/backup.h"
#include "app/frmprincipal.h"
#include "app/openers.h"
#include "common/windows.h"
#include "data/catalog.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zel;
using zel::test::AppTest;
using zel::test::catalogueRows;
using zel::test::child;
using zel::test::DialogCall;
using zel::test::onServer;

namespace {

// A missing or unreadable file yields empty bytes, so comparing with it compares with an empty
// array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE in a void helper ends only this helper on failure, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Titles of the media table of a catalogue file, read on a connection of its own.
QStringList titles(const QString &path)
{
    // A separate connection opened with databaseKey(), so the program-wide connection is neither
    // used nor changed; sorting by title makes the list compare in a fixed order.
    Connection c;
    c.open(path, databaseKey());
    Statement st(c, "select titulo from cadcd order by titulo");
    QStringList out;
    while (st.next())
        out << st.text(0);
    return out;
}

// The file-type filter both the save and the open dialog are expected to offer.
const QString kFilter = QStringLiteral("Arquivo de banco de dados(*.mde)");

}  // namespace

class Backup : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The copy and the restore of the catalogue file, byte for byte.
        ZEL_FILE_ONLY();
        // Each Backup test starts from a new catalogue holding one media item, "Antes do backup",
        // plus an empty "outros" subfolder for backups and foreign files.
        database = createCatalogue();
        QDir(folder()).mkdir(QStringLiteral("outros"));
        addItem(QStringLiteral("Antes do backup"));
    }

    void addItem(const QString &title)
    {
        // Writes on a connection of its own, so the row reaches the file even when the
        // program-wide connection is closed.
        Connection c;
        c.open(database, databaseKey());
        Statement(c, "insert into cadcd (titulo, data) values (?, ?)")
            .bindAll(title, QStringLiteral("2024-05-01"))
            .run();
    }

    // Files of the program's folder (no temporary copy may be left behind).
    QStringList files() const
    {
        QStringList names = QDir(folder()).entryList(QDir::Files, QDir::Name);
        // settings.ini is taken out so the list holds only catalogues and copies.
        names.removeAll(QStringLiteral("settings.ini"));
        return names;
    }

    // Checks a critical "Erro" message that begins with the general error prefix and contains the
    // given part; an empty part matches any text.
    void expectGeneralError(const DialogCall &call, const char *part)
    {
        EXPECT_EQ(call.kind, QStringLiteral("message"));
        EXPECT_EQ(call.icon, MsgIcon::Critical);
        EXPECT_EQ(call.title, QStringLiteral("Erro"));
        EXPECT_TRUE(call.text.startsWith(QStringLiteral("Ocorreu o seguinte erro: "))) << call.text.toStdString();
        EXPECT_TRUE(call.text.contains(QString::fromUtf8(part))) << call.text.toStdString();
    }

    QString database;
};

TEST_F(Backup, CopyIsByteIdenticalAndOpensWithTheKey)
{
    modcontrole::abrirbanco();
    const QString target = folder() + QStringLiteral("/copia.mde");
    // An older file at the target must be replaced by the copy.
    writeBytes(target, "an older file of that name");
    dialogs.answerFile(target);
    open::backup(nullptr);

    // Exactly two dialog calls: the save dialog first, the success message second.
    ASSERT_EQ(dialogs.calls().size(), 2u);
    const DialogCall &save = dialogs.calls()[0];
    EXPECT_EQ(save.kind, QStringLiteral("save"));
    EXPECT_EQ(save.title, QStringLiteral("Realizar backup do banco de dados"));
    EXPECT_EQ(save.preset, kFilter);
    EXPECT_TRUE(save.text.isEmpty()) << "the file name starts empty";
    const DialogCall &done = dialogs.calls()[1];
    EXPECT_EQ(done.icon, MsgIcon::Information);
    EXPECT_EQ(done.title, QStringLiteral("Backup"));
    EXPECT_EQ(done.text, QStringLiteral("Backup realizado com sucesso!"));

    // Equal bytes plus a title read back with databaseKey() show the copy is the catalogue itself
    // and opens with the same key.
    EXPECT_EQ(fileBytes(target), fileBytes(database));
    EXPECT_EQ(titles(target), QStringList{QStringLiteral("Antes do backup")});
    // After the copy the program-wide connection is open again, on the catalogue and not on the
    // copy.
    EXPECT_TRUE(conexao().isOpen()) << "a new connection after the copy";
    EXPECT_EQ(conexao().path(), database);
}

// The backup of the catalogue file is readable by whom may read the catalogue, no one else: the catalogue's own
// permissions, whatever the umask and an older file of that name allowed.
TEST_F(Backup, TheBackupHasTheCataloguesPermissions)
{
    // With umask 022 a new file would be readable by group and others, so each case checks that
    // the backup takes the catalogue's mode instead.
    const mode_t umaskBefore = ::umask(022);
    const QString target = folder() + QStringLiteral("/outros/copia.mde");
    const struct {
        mode_t catalogue;
        bool older;  // an older backup of that name, readable by everyone
    } cases[] = {{0600, false}, {0600, true}, {0640, false}, {0644, true}};
    for (const auto &c : cases) {
        // The trace names the mode in octal, e.g. "600 over an older file".
        SCOPED_TRACE(QString::number(c.catalogue, 8).toStdString() + (c.older ? " over an older file" : ""));
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), c.catalogue), 0);
        QFile::remove(target);
        if (c.older) {
            writeBytes(target, "an older backup");
            // The older backup is made readable by everyone, so the case shows the copy does not
            // keep that mode.
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        }
        dialogs.clear();
        dialogs.answerFile(target);
        open::backup(nullptr);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Backup realizado com sucesso!")});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // Only the permission bits are compared.
        EXPECT_EQ(st.st_mode & 0777, c.catalogue) << std::oct << (st.st_mode & 0777);
        EXPECT_EQ(titles(target), QStringList{QStringLiteral("Antes do backup")});
    }
    ::umask(umaskBefore);
}

TEST_F(Backup, RestoreBringsBackTheDataOfThatMoment)
{
    const QString copy = folder() + QStringLiteral("/copia.mde");
    dialogs.answerFile(copy);
    open::backup(nullptr);
    // A second item is added after the backup, so a successful restore must remove it again.
    addItem(QStringLiteral("Depois do backup"));
    modcontrole::abrirbanco();
    ASSERT_EQ(titles(database).size(), 2);

    dialogs.clear();
    dialogs.answerFile(copy);
    open::restore(nullptr);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    const DialogCall &open = dialogs.calls()[0];
    EXPECT_EQ(open.kind, QStringLiteral("open"));
    EXPECT_EQ(open.title, QStringLiteral("Restaurar backup do banco de dados"));
    EXPECT_EQ(open.preset, kFilter);
    EXPECT_TRUE(open.text.isEmpty());
    EXPECT_EQ(dialogs.calls()[1].icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.calls()[1].title, QStringLiteral("Backup"));
    EXPECT_EQ(dialogs.calls()[1].text, QStringLiteral("Backup restaurado com sucesso!"));

    // Only the item saved at backup time remains.
    EXPECT_EQ(titles(database), QStringList{QStringLiteral("Antes do backup")});
    // The program-wide connection works on the restored file.
    ASSERT_TRUE(conexao().isOpen());
    Statement st(conexao(), "select count(*) from cadcd");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), 1);
    EXPECT_EQ(fileBytes(database), fileBytes(copy));
    // No temporary file from the restore is left: only the backup and dados.mde.
    EXPECT_EQ(files(), (QStringList{"copia.mde", "dados.mde"}));
}

TEST_F(Backup, CancellingChangesNothing)
{
    modcontrole::abrirbanco();
    const QByteArray before = fileBytes(database);
    // No file answer is queued, so both dialogs are expected to act as cancelled, with no message
    // and the catalogue bytes unchanged.
    open::backup(nullptr);
    open::restore(nullptr);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.calls()[1].kind, QStringLiteral("open"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(conexao().isOpen()) << "the connection is left alone";
    EXPECT_EQ(fileBytes(database), before);
    EXPECT_EQ(files(), QStringList{"dados.mde"});
}

TEST_F(Backup, RefusedRestoreKeepsTheDatabase)
{
    struct Case {
        const char *name;
        std::function<QString(const QString &dir, const QString &database)> prepare;
        const char *part;  // of the message
    };
    // Each case prepares a file in "outros" and names the part of the message it expects; after
    // every refusal the catalogue keeps its bytes, its one title and an open connection.
    const std::vector<Case> cases = {
        {"broken file",
         [](const QString &d, const QString &) {
             // Not a database: 8192 copies of one letter.
             writeBytes(d + "/quebrado.mde", QByteArray(8192, 'x'));
             return d + "/quebrado.mde";
         },
         "não é um backup do banco de dados do software"},
        {"empty file",
         [](const QString &d, const QString &) {
             writeBytes(d + "/vazio.mde", {});
             return d + "/vazio.mde";
         },
         "não é um backup do banco de dados do software"},
        {"another password, asked for and not given",
         [](const QString &d, const QString &) {
             // A real catalogue made with another key; the restore must refuse it when that key is
             // not given.
             zel::createCatalogue(d + "/outra.mde", "outra-senha");
             return d + "/outra.mde";
         },
         "está protegido por uma senha própria, que não foi informada. O banco de dados atual não foi alterado."},
        {"no catalogue tables",
         [](const QString &d, const QString &) {
             Connection c;
             c.create(d + "/outro.mde", databaseKey());
             // A database that opens with the program's key but has none of the catalogue tables.
             c.exec("create table notas (texto text)");
             return d + "/outro.mde";
         },
         "não é um backup do banco de dados do software"},
        {"the catalogue's tables, but an arquivos of two columns",
         [](const QString &d, const QString &) {
             zel::createCatalogue(d + "/colunas.mde", databaseKey());
             Connection c;
             c.open(d + "/colunas.mde", databaseKey());
             // arquivos keeps only two columns, so the message must list the six that are missing,
             // in the catalogue's spelling.
             c.exec("drop table arquivos; create table arquivos (nomearq text, titulocd text)");
             return d + "/colunas.mde";
         },
         "não é um backup do banco de dados do software: a tabela \"arquivos\" não tem as colunas \"LocalArq\", "
         "\"tamanho\", \"criacao\", \"tipomidia\", \"tipodados\" e \"comentarios\" do catálogo; o banco de dados "
         "atual não foi alterado."},
        {"a media table without its comment",
         [](const QString &d, const QString &) {
             zel::createCatalogue(d + "/cadcd.mde", databaseKey());
             Connection c;
             c.open(d + "/cadcd.mde", databaseKey());
             // cadcd is rebuilt with every column of this list except comentario.
             c.exec(
                 "drop table cadcd; create table cadcd (\"código\" integer primary key autoincrement, numero_cd text, "
                 "data date, titulo text not null, artista text, tipo text, conteudo text, genero text, direcao "
                 "text, classificacao text, idioma text, ano text, duracao text, dist text)");
             return d + "/cadcd.mde";
         },
         "a tabela \"cadcd\" não tem a coluna \"comentario\" do catálogo"},
        {"the database itself", [](const QString &, const QString &db) { return db; },
         "é o próprio banco de dados do software"},
        {"missing file", [](const QString &d, const QString &) { return d + "/nada.mde"; }, "não foi encontrado"},
    };
    const QByteArray before = fileBytes(database);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Every case writes into "outros", so files() of the program folder must still list only
        // dados.mde.
        const QString chosen = c.prepare(folder() + "/outros", database);
        dialogs.answerFile(chosen);
        open::restore(nullptr);
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        expectGeneralError(dialogs.last(), c.part);
        EXPECT_EQ(fileBytes(database), before);
        EXPECT_EQ(files(), QStringList{"dados.mde"}) << "no temporary copy is left";
        EXPECT_TRUE(conexao().isOpen());
        EXPECT_EQ(titles(database), QStringList{QStringLiteral("Antes do backup")});
    }
}

TEST_F(Backup, UnfinishedChangeBesideTheDatabaseRefusesTheRestore)
{
    const QString copy = folder() + QStringLiteral("/outros/copia.mde");
    backup::copyDatabaseTo(copy);
    // A journal file beside the catalogue: restoreDatabaseFrom must throw DbError and leave the
    // catalogue bytes unchanged; the journal is removed afterwards.
    writeBytes(database + QStringLiteral("-journal"), QByteArray(512, '\1'));
    const QByteArray before = fileBytes(database);
    EXPECT_THROW(backup::restoreDatabaseFrom(copy), DbError);
    EXPECT_EQ(fileBytes(database), before);
    QFile::remove(database + QStringLiteral("-journal"));
}

TEST_F(Backup, RestoredFileKeepsTheAccessRights)
{
    const QString copy = folder() + QStringLiteral("/outros/copia.mde");
    backup::copyDatabaseTo(copy);
    // The catalogue gets read and write for owner and group and read for others; the restored file
    // must keep exactly these.
    const auto rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(database, rights));
    backup::restoreDatabaseFrom(copy);
    // Qt's flags put the owner bits at 0x7000, group at 0x0070 and others at 0x0007; the mask
    // drops the ReadUser, WriteUser and ExeUser bits at 0x0700.
    const int ownerGroupOther = 0x7077;
    EXPECT_EQ(int(QFileInfo(database).permissions()) & ownerGroupOther, int(rights) & ownerGroupOther);
}

TEST_F(Backup, WithoutTheLocalFileTheBackupFails)
{
    // The catalogue lives on the network: backup copies only dados.mde beside the program.
    QDir(folder()).mkdir(QStringLiteral("rede"));
    const QString shared = folder() + QStringLiteral("/rede/dados.mde");
    // The catalogue moves into "rede" and the settings point there, so no dados.mde is left beside
    // the program for the backup to copy.
    ASSERT_TRUE(QFile::rename(database, shared));
    settings::setValue(settings::kRedeLocal, shared);

    const QString target = folder() + QStringLiteral("/copia.mde");
    dialogs.answerFile(target);
    open::backup(nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    expectGeneralError(dialogs.last(), "não foi encontrado");
    // Refused before any write: the target is never created.
    EXPECT_FALSE(QFileInfo::exists(target));
    // Afterwards the connection is open on the network file the settings name.
    EXPECT_TRUE(conexao().isOpen()) << "abrirbanco opens the network file afterwards";
    EXPECT_EQ(conexao().path(), shared);
}

TEST_F(Backup, BackupOntoTheDatabaseItselfIsRefused)
{
    const QByteArray before = fileBytes(database);
    dialogs.answerFile(database);
    open::backup(nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    expectGeneralError(dialogs.last(), "é o próprio banco de dados do software");
    EXPECT_EQ(fileBytes(database), before);
}

// A catalogue of a few megabytes: many pages, the last rows far from the first.
class BigBackup : public Backup {
protected:
    void SetUp() override
    {
        Backup::SetUp();
        // Backup::SetUp may have skipped the test; then nothing is inserted.
        if (IsSkipped())
            return;
        Connection c;
        c.open(database, databaseKey());
        // One transaction for all 3000 inserts; the statement is reset after each run so it can
        // run again.
        c.exec("BEGIN");
        Statement st(c, "insert into cadcd (titulo, data, comentario) values (?, ?, ?)");
        const QString padding(1000, QLatin1Char('p'));
        for (int i = 0; i < 3000; ++i) {
            st.bindAll(QStringLiteral("antes"), QStringLiteral("2024-05-01"), padding).run();
            st.reset();
        }
        c.exec("COMMIT");
        // 3000 rows with 1000-character comments must make the file larger than 3 MiB (3 << 20 =
        // 3,145,728 bytes).
        ASSERT_GT(QFileInfo(database).size(), 3 << 20);
    }
};

TEST_F(BigBackup, DamagedBackupIsRefusedAndTheDatabaseKept)
{
    const QString good = folder() + QStringLiteral("/outros/bom.mde");
    backup::copyDatabaseTo(good);
    const QByteArray bytes = fileBytes(good);
    struct Case {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    };
    const std::vector<Case> cases = {
        {"second half zeroed, same size",
         [](QByteArray b) {
             // The size stays the same; only the content of the second half is lost.
             std::fill(b.begin() + b.size() / 2, b.end(), '\0');
             return b;
         }},
        {"16 bytes overwritten in a middle page",
         [](QByteArray b) {
             // A 4096-byte page boundary near the middle plus 1000 bytes; e.g. a file of 800 pages
             // gives 400 × 4096 + 1000 = 1,639,400.
             const qsizetype at = (b.size() / 4096 / 2) * 4096 + 1000;
             for (int i = 0; i < 16; ++i)
                 b[at + i] = char(0x5a);
             return b;
         }},
        {"truncated", [](QByteArray b) { return b.left(b.size() - 4096 * 3); }},
    };
    const QByteArray before = fileBytes(database);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString chosen = folder() + QStringLiteral("/outros/danificado.mde");
        writeBytes(chosen, c.damage(bytes));
        dialogs.answerFile(chosen);
        open::restore(nullptr);
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
        expectGeneralError(dialogs.last(), "está danificado");
        EXPECT_EQ(fileBytes(database), before);
        EXPECT_EQ(files(), QStringList{"dados.mde"});
        ASSERT_TRUE(conexao().isOpen());
        Statement st(conexao(), "select count(*) from cadcd");
        ASSERT_TRUE(st.next());
        // 3001 rows: the one from Backup::SetUp plus the 3000 from BigBackup.
        EXPECT_EQ(st.integer(0), 3001);
    }
}

TEST_F(BigBackup, BackupIsASnapshotWhileAnotherComputerCommits)
{
    // Another computer changes the first and the last item in one commit while the bytes are copied.
    Connection other;
    other.open(database, databaseKey());
    // With a busy timeout of 0 the commit fails at once instead of waiting for the copy to end.
    other.setBusyTimeout(0);
    bool tried = false, committedMidCopy = false;
    // The hook runs once, at the first chunk of the copy: the other connection takes a write lock,
    // updates the first and last rows and tries to commit.
    backup::setCopyChunkHook([&] {
        if (tried)
            return;
        tried = true;
        other.exec("BEGIN IMMEDIATE");
        other.exec("update cadcd set titulo = 'depois' where código in ((select min(código) from cadcd), "
                   "(select max(código) from cadcd))");
        try {
            other.exec("COMMIT");
            committedMidCopy = true;
        } catch (const DbError &e) {
            EXPECT_TRUE(isBusy(e.code()));
        }
    });
    const QString target = folder() + QStringLiteral("/outros/copia.mde");
    // The program-wide connection is closed, so only the copy and the other connection use the
    // file.
    fecharbanco();
    EXPECT_NO_THROW(backup::copyDatabaseTo(target));
    backup::setCopyChunkHook({});
    ASSERT_TRUE(tried);
    EXPECT_FALSE(committedMidCopy) << "the copy holds the file for its whole length";
    // The transaction begun in the hook is still open and is committed now.
    other.exec("COMMIT");  // the waiting commit goes through after the copy

    Connection copy;
    copy.open(target, databaseKey());
    Statement check(copy, "PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.text(0), "ok");
    Statement ends(copy, "select titulo from cadcd where código in ((select min(código) from cadcd), "
                         "(select max(código) from cadcd)) order by código");
    QStringList seen;
    while (ends.next())
        seen << ends.text(0);
    // The first row is the SetUp item and the last one of the 3000 padding rows, both with their
    // titles from before the other commit.
    EXPECT_EQ(seen, QStringList({"Antes do backup", "antes"})) << "the moment before the other commit, whole";
    EXPECT_EQ(titles(database).count(QStringLiteral("depois")), 2);
}

TEST_F(Backup, BackupOntoAFullDiskSaysSoAndLeavesNothing)
{
    // A small volume of its own (root only: mounting a memory disk).
    const QString volume = folder() + QStringLiteral("/pequeno");
    QDir(folder()).mkdir(QStringLiteral("pequeno"));
    const QByteArray where = QFile::encodeName(volume);
    // Mounting a 16 KiB tmpfs needs root; elsewhere, or when the mount fails, the test is skipped.
    if (::geteuid() != 0 || ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a small memory disk cannot be mounted here";
    // The guard unmounts the volume however the test leaves.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{where};
    const QString target = volume + QStringLiteral("/copia.mde");
    const QByteArray before = fileBytes(database);
    dialogs.answerFile(target);
    open::backup(nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // An empty part checks only the title and prefix; the next check fixes the whole text.
    expectGeneralError(dialogs.last(), "");
    EXPECT_EQ(dialogs.last().text,
              QStringLiteral("Ocorreu o seguinte erro: não foi possível gravar o arquivo \"%1\": o "
                             "disco está cheio.")
                  .arg(target));
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also be caught.
    EXPECT_TRUE(QDir(volume).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial copy is left";
    EXPECT_EQ(fileBytes(database), before);
    EXPECT_TRUE(conexao().isOpen());
}

// The same menu items on a catalogue on a server: the backup is a catalogue file holding every row, the
// restore puts a file's rows in the server's place in one transaction.
class ServerBackup : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Server tests only. Each starts with one item with code 4, one book, two file rows (one
        // name with an emoji) and two genres.
        if (!onServer())
            GTEST_SKIP() << "about a catalogue on a server";
        location = createCatalogue();
        exec("INSERT INTO cadcd (\"código\", titulo, data) VALUES (4, 'Item de antes', '2024-05-01')");
        // The doubled single quotes put a quote into the book title, which the copy must carry
        // unchanged.
        exec("INSERT INTO livros (titulo, autor) VALUES ('Livro ''de antes''', 'Ana')");
        exec("INSERT INTO arquivos (nomearq, titulocd, tamanho) VALUES ('a.txt', 'Disco 1', '0,01 MB'), "
             "('b 🎵.txt', 'Disco 1', '2,00 MB')");
        exec("INSERT INTO cdgenero (genero) VALUES ('Rock'), ('Axé')");
    }

    qint64 count(const char *sql)
    {
        const QStringList c = column(sql);
        // −1 when the query returns no row.
        return c.isEmpty() ? -1 : c.front().toLongLong();
    }

    QString location;
};

TEST_F(ServerBackup, BackupIsAFileWithEveryRow)
{
    const QString target = folder() + QStringLiteral("/copia.mde");
    writeBytes(target, "an older file of that name");
    dialogs.answerFile(target);
    // No to the own-password question: the file gets the program's password, and the only message
    // is defaultPasswordBackupText.
    dialogs.answerNo();
    open::backup(nullptr);
    ASSERT_EQ(dialogs.messages(), QStringList{backup::defaultPasswordBackupText()});
    EXPECT_EQ(catalogueRows(target), catalogueRows(location));
    // Six rows: one item, one book, two file rows and two genres.
    EXPECT_EQ(catalogueRows(target).size(), 6);
    // No work file such as copia.mde with a suffix is left beside the backup.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("copia.mde*")}, QDir::Files),
              QStringList{QStringLiteral("copia.mde")})
        << "nothing of the work is left beside it";
    // The backup is a catalogue like any: the program opens it with its password.
    Connection file;
    openCatalogue(file, target, databaseKey());
    EXPECT_FALSE(file.isServer());
}

// A server catalogue, which roles and TLS protect, never becomes a file anyone can read by default: "Realizar
// backup" asks for a password for the file (typed twice), and the file opens with that one only; the
// program's password is taken only when chosen, and then said plainly. The file is its owner's alone
// (0600), whatever the umask and an older file of that name.
TEST_F(ServerBackup, TheBackupFileIsPrivateAndHasThePasswordChosen)
{
    const mode_t umaskBefore = ::umask(022);
    const QString target = folder() + QStringLiteral("/copia.mde");
    const QByteArray own = "senha do backup ✓";
    const struct {
        const char *what;
        bool ownPassword;
        QStringList typed;
        QStringList told;
        QByteArray opens, refuses;
    } cases[] = {
        {"a password of its own",
         true,
         {QString::fromUtf8(own), QString::fromUtf8(own)},
         {QStringLiteral("Backup realizado com sucesso!")},
         own,
         defaultDatabaseKey()},
        {"typed differently, then alike",
         true,
         {QString::fromUtf8(own), QStringLiteral("outra"), QString::fromUtf8(own), QString::fromUtf8(own)},
         {QStringLiteral("As senhas digitadas não são iguais. Digite a senha novamente."),
          QStringLiteral("Backup realizado com sucesso!")},
         own,
         defaultDatabaseKey()},
        {"the program's password, chosen", false, {}, {backup::defaultPasswordBackupText()}, defaultDatabaseKey(), own},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, "an older file of that name");
        // The older file is made readable by everyone, so 0600 afterwards shows the backup does
        // not keep that mode.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
        dialogs.clear();
        dialogs.answerFile(target);
        if (c.ownPassword)
            dialogs.answerYes();
        else
            dialogs.answerNo();
        for (const QString &t : c.typed)
            dialogs.answerPassword(t);
        open::backup(nullptr);
        EXPECT_EQ(dialogs.messages(), c.told);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(catalogueRows(target, c.opens), catalogueRows(location));
        Connection refused;
        // Each case names one key that must open the file and one that must be refused.
        EXPECT_THROW(refused.open(target, c.refuses), DbError);
    }
    // Cancelled at the password: nothing is written.
    writeBytes(target, "an older file of that name");
    dialogs.clear();
    dialogs.answerFile(target);
    // Yes to an own password but no password queued: this is expected to cancel, with no message
    // and the older file untouched.
    dialogs.answerYes();
    open::backup(nullptr);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(fileBytes(target), "an older file of that name");
    ::umask(umaskBefore);
}

// What another computer commits while the backup reads is not in it; the catalogue it read stays whole.
TEST_F(ServerBackup, BackupReadsOneMoment)
{
    // 50,000 extra file rows lengthen the read; the test then requires the progress callback to
    // have run.
    exec("INSERT INTO arquivos (nomearq, titulocd) SELECT 'f' || g, 'Grande' FROM generate_series(1, 50000) g");
    const QByteArrayList before = catalogueRows(location);
    bool wrote = false;
    const QString target = folder() + QStringLiteral("/copia.mde");
    // On its first progress call the callback inserts a file row and deletes every item on another
    // connection; the backup must still equal the rows read before.
    backup::copyServerCatalogueTo(location, target, [&](qint64, qint64) {
        if (wrote)
            return;
        wrote = true;
        Connection other;
        openCatalogue(other, location, {});
        Statement(other, "INSERT INTO arquivos (nomearq, titulocd) VALUES ('tarde.txt', 'Disco 1')").run();
        Statement(other, "DELETE FROM cadcd").run();
    });
    ASSERT_TRUE(wrote);
    EXPECT_EQ(catalogueRows(target), before);
    // The other connection's delete was stored, even though the backup does not show it.
    EXPECT_EQ(count("SELECT count(*) FROM cadcd"), 0) << "the other computer's change is stored";
}

TEST_F(ServerBackup, RestoreReplacesEveryRowAfterTheQuestion)
{
    const QString saved = folder() + QStringLiteral("/copia.mde");
    backup::copyServerCatalogueTo(location, saved);
    const QByteArrayList atBackup = catalogueRows(location);
    exec("DELETE FROM cadcd");
    exec("INSERT INTO arquivos (nomearq, titulocd) VALUES ('depois.txt', 'Disco 2')");
    const QByteArrayList changed = catalogueRows(location);

    // "Não" changes nothing.
    dialogs.answerFile(saved);
    // No to the replace question: the rows stay as changed.
    dialogs.answerNo();
    open::restore(nullptr);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[1].kind, QStringLiteral("question"));
    EXPECT_TRUE(dialogs.calls()[1].text.contains(QStringLiteral("serão substituídos pelos do backup")))
        << dialogs.calls()[1].text.toStdString();
    // The question must not contain the word "password", because the server address is expected in
    // a form that hides it.
    EXPECT_FALSE(dialogs.calls()[1].text.contains(QStringLiteral("password"))) << "the address as it may be shown";
    EXPECT_EQ(catalogueRows(location), changed);

    dialogs.clear();
    dialogs.answerFile(saved);
    dialogs.answerYes();
    open::restore(nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Backup restaurado com sucesso!")});
    EXPECT_EQ(catalogueRows(location), atBackup);
    // The program goes on with the restored catalogue; a new item gets the code after the restored ones.
    ASSERT_NE(catalogueConnection(), nullptr);
    exec("INSERT INTO cadcd (titulo) VALUES ('Novo')");
    // The restored item has code 4, so a new one must get 5: the code sequence follows the
    // restored rows.
    EXPECT_EQ(count("SELECT \"código\" FROM cadcd WHERE titulo = 'Novo'"), 5);
}

// A file that is not a sound catalogue, and a failure in the middle of the restore: the server keeps every
// row, and the message says so. Another computer reading meanwhile sees the catalogue as it was.
TEST_F(ServerBackup, RefusedOrFailedRestoreKeepsTheServerCatalogue)
{
    const QByteArrayList before = catalogueRows(location);
    const QString foreign = folder() + QStringLiteral("/estranho.mde");
    writeBytes(foreign, QByteArray(8192, 'x'));
    dialogs.answerFile(foreign);
    // A file of repeated letters is refused even after Yes, and the message must say the catalogue
    // was not changed.
    dialogs.answerYes();
    open::restore(nullptr);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains(QStringLiteral("não foi alterado")))
        << dialogs.messages().front().toStdString();
    EXPECT_EQ(catalogueRows(location), before);

    const QString saved = folder() + QStringLiteral("/copia.mde");
    backup::copyServerCatalogueTo(location, saved);
    exec("INSERT INTO arquivos (nomearq, titulocd) VALUES ('depois.txt', 'Disco 2')");
    const QByteArrayList changed = catalogueRows(location);
    qint64 seen = -1;
    // Mid-restore, the progress callback reads arquivos on another connection, then throws DbError
    // as if the connection had dropped; the restore must rethrow it.
    EXPECT_THROW(backup::restoreServerCatalogueFrom(saved, location,
                                                    [&](qint64, qint64) {
                                                        Connection other;
                                                        openCatalogue(other, location, {});
                                                        Statement st(other, "SELECT count(*) FROM arquivos");
                                                        seen = st.next() ? st.integer(0) : -2;
                                                        throw DbError(QStringLiteral("a conexão caiu"));
                                                    }),
                 DbError);
    // Three rows: the two SetUp files plus "depois.txt", because another connection does not yet
    // see the restore's changes.
    EXPECT_EQ(seen, 3) << "the rows as they were, while the restore runs";
    EXPECT_EQ(catalogueRows(location), changed);
}

// The server stops while "Realizar backup" reads it: no backup is written (an older file of that name stays
// as it was, nothing is left beside it), the message names the lost connection and says the backup was not
// written, the main window stays; the server back, the same backup is made.
TEST_F(ServerBackup, BackupWhenTheServerGoesAwayWorksOnceItIsBack)
{
    QPointer<frmprincipal> main = openWindow<frmprincipal>();
    const QString target = folder() + QStringLiteral("/copia.mde");
    writeBytes(target, "an older file of that name");
    dialogs.answerFile(target);
    {
        // The server stops during a statement on livros; the stop helper is scoped so it is gone
        // before the checks below.
        zel::test::ServerStopInStatement stop("livros");
        child<QAction>(main, "mnufazerback")->trigger();
        ASSERT_TRUE(stop.stopped());
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(),
              QStringLiteral("Ocorreu o seguinte erro: a conexão com o servidor do banco de dados foi perdida (o "
                             "servidor ou a rede não responderam). O backup não foi gravado."));
    // The older file keeps its bytes and nothing is left beside it.
    EXPECT_EQ(fileBytes(target), "an older file of that name");
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("copia.mde*")}, QDir::Files),
              QStringList{QStringLiteral("copia.mde")});
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());

    // With the server back, the same menu item must succeed on the same target.
    zel::test::startServer();
    dialogs.clear();
    dialogs.answerFile(target);
    child<QAction>(main, "mnufazerback")->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{backup::defaultPasswordBackupText()});
    EXPECT_EQ(catalogueRows(target), catalogueRows(location));
    EXPECT_EQ(catalogueRows(target).size(), 6);
}

// The server stops while "Restaurar backup" sends the backup's rows (COPY): the message names the lost
// connection and says the catalogue on the server was not changed, and it was not; the server back, the
// same restore replaces every row.
TEST_F(ServerBackup, RestoreWhenTheServerGoesAwayChangesNothingAndWorksOnceItIsBack)
{
    const QString saved = folder() + QStringLiteral("/copia.mde");
    backup::copyServerCatalogueTo(location, saved);
    const QByteArrayList atBackup = catalogueRows(location);
    exec("DELETE FROM cadcd");
    exec("INSERT INTO arquivos (nomearq, titulocd) VALUES ('depois.txt', 'Disco 2')");
    const QByteArrayList changed = catalogueRows(location);
    QPointer<frmprincipal> main = openWindow<frmprincipal>();
    int pages = 0;
    // The hook counts chunks and stops the server at the second one, after one table has been
    // sent.
    backup::setCopyChunkHook([&] {
        if (++pages == 2)
            zel::test::stopServer();  // one table sent, the next under way
    });
    dialogs.answerFile(saved);
    dialogs.answerYes();
    child<QAction>(main, "mnurestback")->trigger();
    // The hook is cleared so later copies run without it.
    backup::setCopyChunkHook({});
    ASSERT_TRUE(zel::test::serverStopped());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().front(),
              QStringLiteral("Ocorreu o seguinte erro: a conexão com o servidor do banco de dados foi perdida (o "
                             "servidor ou a rede não responderam). O catálogo no servidor não foi alterado."));
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());

    zel::test::startServer();
    // Checked after the restart: the rows are those from before the failed restore.
    EXPECT_EQ(catalogueRows(location), changed);
    dialogs.clear();
    dialogs.answerFile(saved);
    dialogs.answerYes();
    child<QAction>(main, "mnurestback")->trigger();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Backup restaurado com sucesso!")});
    EXPECT_EQ(catalogueRows(location), atBackup);
}
