// A catalogue file's password of its own: set, changed and given back to the default by re-encrypting the
// file; a failure in the middle of the re-encryption; opening a file whose password is not the one at hand
// (asked for, remembered in memory and in the keyring through its seam).
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <QDir>

#include <atomic>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace zel;
using zel::test::AppTest;
using zel::test::MemoryKeyring;

namespace {

const QByteArray kOwn = QByteArray("Minha senha: ção ✓ 🎵 'aspas' %_");
const QByteArray kOther = QByteArray("outra-senha-2");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The engine's answer to key on the file: SQLITE_OK, or the code it failed with.
int openCode(const QString &path, const QByteArray &key)
{
    try {
        Connection c;
        c.open(path, key);
        Statement st(c, "SELECT count(*) FROM arquivos");
        st.next();
        return SQLITE_OK;
    } catch (const DbError &e) {
        return e.code() & 0xFF;
    }
}

// The default VFS with the writes to main database files made to fail on demand: from the n-th write on,
// only that one (once) or every one until disarmed (the engine's own rollback then fails too).
struct FaultyDisk {
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        bool main;
    };
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline std::atomic<int> writes{0};
    static inline std::atomic<int> failAt{-1};
    static inline std::atomic<bool> once{true};
    static inline std::atomic<int> failed{0};

    static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *f = reinterpret_cast<File *>(file);
        f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + sizeof(File));
        f->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        const int rc = real->xOpen(real, name, f->real, flags, outFlags);
        f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? &methods : nullptr;
        return rc;
    }
    static int xClose(sqlite3_file *f) { return inner(f)->pMethods->xClose(inner(f)); }
    static int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 at)
    {
        return inner(f)->pMethods->xRead(inner(f), b, n, at);
    }
    static int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 at)
    {
        if (reinterpret_cast<File *>(f)->main && failAt >= 0) {
            const int i = ++writes;
            if (i == failAt || (!once && i > failAt)) {
                ++failed;
                return SQLITE_IOERR_WRITE;
            }
        }
        return inner(f)->pMethods->xWrite(inner(f), b, n, at);
    }
    static int xTruncate(sqlite3_file *f, sqlite3_int64 n) { return inner(f)->pMethods->xTruncate(inner(f), n); }
    static int xSync(sqlite3_file *f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
    static int xFileSize(sqlite3_file *f, sqlite3_int64 *n) { return inner(f)->pMethods->xFileSize(inner(f), n); }
    static int xLock(sqlite3_file *f, int l) { return inner(f)->pMethods->xLock(inner(f), l); }
    static int xUnlock(sqlite3_file *f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); }
    static int xCheckReservedLock(sqlite3_file *f, int *r)
    {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
    }
    static int xFileControl(sqlite3_file *f, int op, void *a)
    {
        // The backup of the file reads through the file itself.
        if (op == SQLITE_FCNTL_FILE_POINTER) {
            *static_cast<sqlite3_file **>(a) = f;
            return SQLITE_OK;
        }
        return inner(f)->pMethods->xFileControl(inner(f), op, a);
    }
    static int xSectorSize(sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
    static int xDeviceCharacteristics(sqlite3_file *f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }

    FaultyDisk()
    {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "zelmora-falha";
        vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        vfs.xOpen = xOpen;
        vfs.pNext = nullptr;
        methods = {};
        methods.iVersion = 1;
        methods.xClose = xClose;
        methods.xRead = xRead;
        methods.xWrite = xWrite;
        methods.xTruncate = xTruncate;
        methods.xSync = xSync;
        methods.xFileSize = xFileSize;
        methods.xLock = xLock;
        methods.xUnlock = xUnlock;
        methods.xCheckReservedLock = xCheckReservedLock;
        methods.xFileControl = xFileControl;
        methods.xSectorSize = xSectorSize;
        methods.xDeviceCharacteristics = xDeviceCharacteristics;
        writes = 0;
        failAt = -1;
        failed = 0;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FaultyDisk()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
    void arm(int n, bool onlyOnce)
    {
        writes = 0;
        once = onlyOnce;
        failAt = n;
    }
    void disarm() { failAt = -1; }
};

}  // namespace

class CataloguePasswordFile : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (test::onServer())
            return;
        path = programFile(QStringLiteral("dados.mde"));
        zel::createCatalogue(path, defaultDatabaseKey());
        settings::setValue(settings::kRedeLocal, path);
        // Some hundred pages, names in several scripts and bytes of every kind.
        Connection c;
        c.open(path, defaultDatabaseKey());
        c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
               "INSERT INTO arquivos SELECT 'arquivo ' || i || '.txt', 'Disco ' || (i % 9), '/m/' || i, "
               "'0,01 MB', '2024-01-01', 'Arquivo TXT', 'Misto', hex(randomblob(16)) FROM n");
        for (const char *name : {"Ação & <Reação>", "日本語のタイトル", "emoji 🎬 \"aspas\" 'x'", "100% _a_"}) {
            Statement st(c, "INSERT INTO cadcd (titulo, artista) VALUES (?, ?)");
            st.bindAll(QString::fromUtf8(name), QString::fromUtf8(name));
            st.run();
        }
        c.close();
        rows = test::catalogueRows(path, defaultDatabaseKey());
        ASSERT_GT(rows.size(), 6000);
    }
    void TearDown() override
    {
        setPasswordChangeHook({});
        setKeyring(nullptr);
        if (!path.isEmpty())
            rememberCatalogueKey(path, {});
        AppTest::TearDown();
    }
    // The catalogue as a later run of the program finds it: its own password, nothing in memory, no open
    // connection.
    void ownPasswordInALaterRun()
    {
        changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
        rememberCatalogueKey(path, {});
        fecharbanco();
    }
    QString path;
    QByteArrayList rows;
};

// Each step re-encrypts the file: the password it had no longer opens it, the new one does, every row is
// there, the copy made beside it is gone, and the new password is the one the program uses from then on.
TEST_F(CataloguePasswordFile, SetChangeAndGoBackToTheDefault)
{
    ZEL_FILE_ONLY();
    const QByteArray standard = defaultDatabaseKey();
    const struct {
        const char *what;
        QByteArray from, to;
    } steps[] = {{"set", standard, kOwn}, {"change", kOwn, kOther}, {"back to the default", kOther, standard}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        changeCataloguePassword(path, s.from, s.to);
        EXPECT_EQ(openCode(path, s.from), SQLITE_NOTADB);
        EXPECT_EQ(openCode(path, s.to), SQLITE_OK);
        EXPECT_EQ(test::catalogueRows(path, s.to), rows);
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
        EXPECT_EQ(catalogueKey(path), s.to);
        EXPECT_EQ(databaseKey(), s.to);
        // The program opens it with the password it now has.
        fecharbanco();
        ASSERT_TRUE(catalogueConnection()) << dialogs.messages().join('\n').toStdString();
        EXPECT_TRUE(dialogs.calls().empty());
        fecharbanco();
    }
    // The settings file never holds a password of the user's own.
    EXPECT_FALSE(fileBytes(folder() + "/settings.ini").contains(kOwn));
    EXPECT_FALSE(fileBytes(folder() + "/settings.ini").contains(kOther));
}

// A copy of the file taken elsewhere does not open with the program's password, and the program asks for its
// own there.
TEST_F(CataloguePasswordFile, ACopyElsewhereNeedsItsOwnPassword)
{
    ZEL_FILE_ONLY();
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    const QString copy = folder() + "/copia.mde";
    ASSERT_TRUE(QFile::copy(path, copy));
    EXPECT_EQ(openCode(copy, defaultDatabaseKey()), SQLITE_NOTADB);
    Connection c;
    setCataloguePasswordAsker({});
    try {
        openCatalogue(c, copy, defaultDatabaseKey());
        ADD_FAILURE() << "opened without its password";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), kPasswordNotGiven);
        EXPECT_TRUE(e.description().contains(copy)) << e.description().toStdString();
    }
}

TEST_F(CataloguePasswordFile, AWrongCurrentPasswordChangesNothing)
{
    ZEL_FILE_ONLY();
    const QByteArray before = fileBytes(path);
    try {
        changeCataloguePassword(path, "errada", kOwn);
        ADD_FAILURE() << "changed with a wrong password";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), kWrongCurrentPassword);
        EXPECT_TRUE(e.description().contains("senha atual")) << e.description().toStdString();
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
}

// The disk fails in the middle of the re-encryption: once, or from then on until the re-encryption has given
// up (its own rollback fails too, leaving its journal); or the re-encrypted file is found damaged. (SQLCipher's
// re-keying answers SQLITE_OK even when its commit failed: only opening the file again tells.) Each time the
// file opens with the old password and holds every row, the copy is gone (removed, or put back in the file's
// place), and the failure says the old password stays.
TEST_F(CataloguePasswordFile, AFailureInTheMiddleOfTheRekeyLeavesTheOldPassword)
{
    ZEL_FILE_ONLY();
    const qint64 pages = QFileInfo(path).size() / 4096;
    ASSERT_GT(pages, 60);
    enum Fault { OneWrite, EveryWrite, Damaged };
    const struct {
        const char *what;
        Fault fault;
        const char *said;
    } cases[] = {{"one write fails", OneWrite, "continua com a senha anterior"},
                 {"every write fails until the re-encryption ends", EveryWrite, "continua com a senha anterior"},
                 {"the re-encrypted file is damaged", Damaged, "foi recuperado da cópia"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FaultyDisk disk;
        setPasswordChangeHook([&](const char *step) {
            if (QByteArray(step) == "copied" && c.fault != Damaged)
                disk.arm(int(pages / 2), c.fault == OneWrite);
            if (QByteArray(step) != "rekeyed")
                return;
            disk.disarm();
            if (c.fault == Damaged) {
                EXPECT_TRUE(QFileInfo::exists(passwordChangeCopy(path)));
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.seek(4096 * (pages / 2));
                f.write(QByteArray(4096 * 4, 'x'));
            }
        });
        try {
            changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
            ADD_FAILURE() << "the change went through";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains("senha anterior")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.said)) << e.description().toStdString();
        }
        setPasswordChangeHook({});
        if (c.fault != Damaged)
            EXPECT_GT(FaultyDisk::failed.load(), 0);
        EXPECT_EQ(openCode(path, defaultDatabaseKey()), SQLITE_OK);
        EXPECT_NE(openCode(path, kOwn), SQLITE_OK);
        EXPECT_EQ(test::catalogueRows(path, defaultDatabaseKey()), rows);
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
        EXPECT_EQ(catalogueKey(path), defaultDatabaseKey());
    }
    // And the change works once the disk does.
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    EXPECT_EQ(test::catalogueRows(path, kOwn), rows);
}

// The copy made before the re-encryption is a new file of the owner's alone, whatever the catalogue's own
// permissions and under the usual umask: it holds the whole catalogue under the old password.
TEST_F(CataloguePasswordFile, TheCopyIsANewFileOnlyItsOwnerReads)
{
    ZEL_FILE_ONLY();
    const mode_t umaskBefore = ::umask(022);
    const struct {
        mode_t catalogue, copy;
    } cases[] = {{0600, 0600}, {0644, 0600}, {0666, 0600}, {0640, 0600}};
    QByteArray key = defaultDatabaseKey();
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::number(c.catalogue, 8).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.catalogue), 0);
        bool seen = false;
        setPasswordChangeHook([&](const char *step) {
            if (QByteArray(step) != "copied")
                return;
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(passwordChangeCopy(path)).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.copy) << std::oct << (st.st_mode & 07777);
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_EQ(st.st_size, QFileInfo(path).size());
            seen = true;
        });
        const QByteArray next = kOwn + QByteArray::number(++n);
        changeCataloguePassword(path, key, next);
        key = next;
        EXPECT_TRUE(seen);
        EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
        EXPECT_TRUE(test::catalogueRows(path, key) == rows) << "the rows changed";
    }
    ::umask(umaskBefore);
}

// Something already at the copy's name that the change did not make (a link planted to another file, a link
// to nowhere, a file, a folder) refuses the change: nothing is written through the link or over the file, the
// thing stays as it was and the catalogue keeps its password.
TEST_F(CataloguePasswordFile, ANameTakenBesideTheFileRefusesTheChange)
{
    ZEL_FILE_ONLY();
    const QString copy = passwordChangeCopy(path);
    const QString victim = folder() + "/outro-arquivo.txt";
    const QByteArray victimBytes = "dados de outra pessoa\n";
    enum Kind { LinkToFile, DanglingLink, File, Folder };
    const struct {
        const char *what;
        Kind kind;
    } cases[] = {{"a link to another file", LinkToFile},
                 {"a link to nowhere", DanglingLink},
                 {"a file", File},
                 {"a folder", Folder}};
    const QByteArray before = fileBytes(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile v(victim);
            ASSERT_TRUE(v.open(QIODevice::WriteOnly | QIODevice::Truncate));
            v.write(victimBytes);
        }
        const QString nowhere = folder() + "/nao-existe";
        switch (c.kind) {
        case LinkToFile:
            ASSERT_TRUE(QFile::link(victim, copy));
            break;
        case DanglingLink:
            ASSERT_TRUE(QFile::link(nowhere, copy));
            break;
        case File: {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(victimBytes);
            break;
        }
        case Folder:
            ASSERT_TRUE(QDir().mkdir(copy));
            break;
        }
        try {
            changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
            ADD_FAILURE() << "the change went through";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), kPasswordCopyNameTaken);
            EXPECT_TRUE(e.description().contains(copy)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("senha anterior")) << e.description().toStdString();
        }
        EXPECT_EQ(fileBytes(victim), victimBytes);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_TRUE(fileBytes(path) == before) << "the catalogue file changed";
        EXPECT_EQ(openCode(path, defaultDatabaseKey()), SQLITE_OK);
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
        const QFileInfo left(copy);
        switch (c.kind) {
        case LinkToFile:
        case DanglingLink:
            EXPECT_TRUE(left.isSymLink());
            EXPECT_EQ(left.symLinkTarget(), c.kind == LinkToFile ? victim : nowhere);
            break;
        case File:
            EXPECT_EQ(fileBytes(copy), victimBytes);
            break;
        case Folder:
            EXPECT_TRUE(left.isDir());
            break;
        }
        if (left.isDir())
            QDir().rmdir(copy);
        else
            QFile::remove(copy);
    }
    // With the name free again, the change goes through.
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    EXPECT_TRUE(test::catalogueRows(path, kOwn) == rows) << "the rows changed";
}

// From the copy to the check of the re-encrypted file no other computer writes to the catalogue (a write
// in between would be lost if the copy were put back); once the change is over, writes go through again.
TEST_F(CataloguePasswordFile, NoOtherWriteFromTheCopyToTheCheck)
{
    ZEL_FILE_ONLY();
    Connection other;
    other.open(path, defaultDatabaseKey());
    other.setBusyTimeout(0);
    QStringList refusedAt;
    setPasswordChangeHook([&](const char *step) {
        try {
            other.exec("BEGIN IMMEDIATE");
            other.exec("INSERT INTO cadcd (titulo) VALUES ('gravado por outro computador')");
            other.exec("COMMIT");
        } catch (const DbError &e) {
            if (isBusy(e.code()))
                refusedAt << QString::fromLatin1(step);
            else
                ADD_FAILURE() << step << ": " << e.description().toStdString();
        }
    });
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    setPasswordChangeHook({});
    EXPECT_EQ(refusedAt, (QStringList{"copied", "rekeyed"}));
    EXPECT_TRUE(test::catalogueRows(path, kOwn) == rows) << "the rows changed";
    other.close();
    other.open(path, kOwn);
    other.setBusyTimeout(0);
    EXPECT_NO_THROW(other.exec("INSERT INTO cadcd (titulo) VALUES ('depois da troca')"));
}

// A copy left beside the file by a change the program did not live to end (killed, or the computer stopped)
// is found by the next opening, before any password is asked: removed when the catalogue opens whole (with the
// old password when the change had not ended, with the new one when it had), put back when the catalogue is
// damaged; the person is told which, once.
TEST_F(CataloguePasswordFile, ACopyLeftByAnInterruptedChangeIsDealtWithAtTheNextOpening)
{
    ZEL_FILE_ONLY();
    const QString copy = passwordChangeCopy(path);
    const QString journal = path + "-journal";
    const QByteArray original = fileBytes(path);
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    const QByteArray rekeyed = fileBytes(path);
    QByteArray damaged = original;
    damaged.replace(4096 * 20, 4096 * 4, QByteArray(4096 * 4, 'x'));
    // What a change that ended its re-encryption in exclusive mode leaves: a journal with its header zeroed,
    // holding pages under the old password.
    const QByteArray spentJournal = QByteArray(28, '\0') + original.mid(4096, 4096 * 3);
    const struct {
        const char *what;
        QByteArray file, copy, journal;
        QByteArray typed;  // the password the person gives, when asked
        QByteArray key;  // the password the catalogue has afterwards
        const char *said;
    } cases[] = {
        {"killed while copying",
         original,
         original.left(4096 * 3 + 100),
         {},
         {},
         defaultDatabaseKey(),
         "foi interrompida antes do fim"},
        {"killed before the re-encryption ended",
         original,
         original,
         {},
         {},
         defaultDatabaseKey(),
         "foi interrompida antes do fim"},
        {"killed after the re-encryption", rekeyed, original, spentJournal, kOwn, kOwn,
         "foi interrompida depois de concluída"},
        {"the catalogue damaged", damaged, original, {}, {}, defaultDatabaseKey(), "foi recuperado da cópia"},
    };
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fecharbanco();
        rememberCatalogueKey(path, {});
        write(path, c.file);
        write(copy, c.copy);
        ::chmod(QFile::encodeName(copy).constData(), 0600);
        if (!c.journal.isEmpty())
            write(journal, c.journal);
        dialogs.clear();
        if (!c.typed.isEmpty())
            dialogs.answerPassword(QString::fromUtf8(c.typed));
        ASSERT_TRUE(catalogueConnection()) << dialogs.messages().join('\n').toStdString();
        const QStringList told = dialogs.messages();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(c.said)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(path)) << told[0].toStdString();
        EXPECT_EQ(dialogs.last().title, "Banco de dados");
        EXPECT_EQ(dialogs.last().icon, MsgIcon::Exclamation);
        EXPECT_EQ(conexao().key(), c.key);
        fecharbanco();
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_TRUE(test::catalogueRows(path, c.key) == rows) << "the rows changed";
        // Told once: the next opening finds nothing left.
        dialogs.clear();
        ASSERT_TRUE(catalogueConnection());
        EXPECT_TRUE(dialogs.calls().empty());
    }
}

// The copy of a change under way (elsewhere, or in this program) is no leftover: an opening meanwhile finds the
// file in use (the change holds its lock), leaves the copy alone and says nothing of it, and the change ends as
// usual.
TEST_F(CataloguePasswordFile, TheCopyOfAChangeUnderWayIsLeftAlone)
{
    ZEL_FILE_ONLY();
    bool opened = false, copyThere = false;
    QStringList told;
    setPasswordChangeHook([&](const char *step) {
        if (QByteArray(step) != "copied")
            return;
        fecharbanco();
        dialogs.clear();
        opened = catalogueConnection() != nullptr;
        told = dialogs.messages();
        copyThere = QFileInfo::exists(passwordChangeCopy(path));
        fecharbanco();
    });
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    setPasswordChangeHook({});
    EXPECT_FALSE(opened);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("está em uso por outro programa")) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains("interrompida")) << told[0].toStdString();
    EXPECT_TRUE(copyThere);
    EXPECT_FALSE(QFileInfo::exists(passwordChangeCopy(path)));
    EXPECT_TRUE(test::catalogueRows(path, kOwn) == rows) << "the rows changed";
}

// A copy the person cannot settle (the password of the catalogue not given) is named in the opening error,
// and kept.
TEST_F(CataloguePasswordFile, AnUnsettledCopyIsNamedWhenTheOpeningFails)
{
    ZEL_FILE_ONLY();
    const QByteArray original = fileBytes(path);
    ownPasswordInALaterRun();
    QFile f(passwordChangeCopy(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
    f.close();
    EXPECT_EQ(catalogueConnection(), nullptr);
    const QStringList told = dialogs.messages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("protegido por uma senha própria")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(passwordChangeCopy(path))) << told[0].toStdString();
    EXPECT_TRUE(fileBytes(passwordChangeCopy(path)) == original);
}

// Opening a file whose password is not the one at hand: a wrong password typed, then the right one; the
// password is then kept for the run, never in the settings; the keyring keeps it only when asked.
TEST_F(CataloguePasswordFile, OpeningAsksAgainAfterAWrongPasswordAndKeepsTheRightOne)
{
    ZEL_FILE_ONLY();
    MemoryKeyring ring;
    setKeyring(&ring);
    ownPasswordInALaterRun();
    dialogs.answerPassword("errada");
    dialogs.answerPassword(QString::fromUtf8(kOwn));
    ASSERT_TRUE(catalogueConnection()) << dialogs.messages().join('\n').toStdString();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    for (const test::DialogCall &call : dialogs.calls()) {
        EXPECT_EQ(call.kind, "password");
        EXPECT_EQ(call.title, "Senha do banco de dados");
        EXPECT_TRUE(call.text.contains(path)) << call.text.toStdString();
        EXPECT_EQ(call.preset, "lembrar");
    }
    EXPECT_FALSE(dialogs.calls()[0].text.contains("incorreta"));
    EXPECT_TRUE(dialogs.calls()[1].text.startsWith("A senha informada está incorreta ou o arquivo está danificado."))
        << dialogs.calls()[1].text.toStdString();
    EXPECT_TRUE(ring.entries.empty());
    EXPECT_EQ(conexao().key(), kOwn);
    // Kept in memory: opened again without asking.
    dialogs.clear();
    fecharbanco();
    ASSERT_TRUE(catalogueConnection());
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_FALSE(fileBytes(folder() + "/settings.ini").contains(kOwn));
}

TEST_F(CataloguePasswordFile, CancellingLeavesTheCatalogueClosedAndSaysWhy)
{
    ZEL_FILE_ONLY();
    ownPasswordInALaterRun();
    EXPECT_EQ(catalogueConnection(), nullptr);
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].kind, "password");
    EXPECT_EQ(dialogs.calls()[1].kind, "message");
    EXPECT_EQ(
        dialogs.calls()[1].text,
        openErrorMessage("o arquivo \"" + path + "\" está protegido por uma senha própria, que não foi informada."));
    EXPECT_FALSE(conexao().isOpen());
}

// "Lembrar neste computador": the keyring keeps the password and gives it at the next opening; a password it
// kept that no longer opens the file is passed over and the person asked.
TEST_F(CataloguePasswordFile, TheKeyringKeepsThePasswordWhenAsked)
{
    ZEL_FILE_ONLY();
    MemoryKeyring ring;
    setKeyring(&ring);
    ownPasswordInALaterRun();
    dialogs.answerPassword(QString::fromUtf8(kOwn), true);
    ASSERT_TRUE(catalogueConnection());
    ASSERT_EQ(ring.entries.size(), 1u);
    EXPECT_EQ(ring.entries.begin()->first, keyringName(path));
    EXPECT_EQ(ring.entries.begin()->second, kOwn);
    // Another run of the program: nothing in memory, the keyring opens it.
    rememberCatalogueKey(path, {});
    fecharbanco();
    dialogs.clear();
    ASSERT_TRUE(catalogueConnection());
    EXPECT_TRUE(dialogs.calls().empty());
    // Changed on another computer: the kept password fails, the person is asked.
    fecharbanco();
    changeCataloguePassword(path, kOwn, kOther);
    rememberCatalogueKey(path, {});
    dialogs.answerPassword(QString::fromUtf8(kOther), true);
    ASSERT_TRUE(catalogueConnection());
    EXPECT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(ring.entries.begin()->second, kOther);
    EXPECT_FALSE(fileBytes(folder() + "/settings.ini").contains(kOwn));
    EXPECT_FALSE(fileBytes(folder() + "/settings.ini").contains(kOther));
}

// Files that cannot be a catalogue with another password are refused as they were, without asking.
TEST_F(CataloguePasswordFile, OnlyAFileShapedAsACatalogueIsAskedFor)
{
    ZEL_FILE_ONLY();
    QByteArray random(8192, '\0');
    for (char &b : random)
        b = char(QRandomGenerator::global()->bounded(256));
    QByteArray plain;
    {
        const QString p = folder() + "/simples.db";
        sqlite3 *db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(p).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
        sqlite3_exec(db, "PRAGMA page_size = 4096; CREATE TABLE t (x); INSERT INTO t VALUES (1)", nullptr, nullptr,
                     nullptr);
        sqlite3_close_v2(db);
        plain = fileBytes(p);
    }
    const struct {
        const char *name;
        QByteArray bytes;
        bool catalogue;
    } files[] = {{"random.mde", random, true},
                 {"text.mde", QByteArray(8192, 'a'), false},
                 {"plain.mde", plain, false},
                 // A catalogue cut short looks so too: the password given is tried on it.
                 {"short.mde", random.left(5000), true},
                 {"catalogue.mde", fileBytes(path), true}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString p = folder() + "/" + f.name;
        QFile out(p);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        EXPECT_EQ(mayBeCatalogue(p), f.catalogue);
    }
    // The default password opens the catalogue itself; the others are not asked for.
    for (const char *name : {"text.mde", "plain.mde"}) {
        SCOPED_TRACE(name);
        Connection c;
        EXPECT_THROW(openCatalogue(c, folder() + "/" + name, defaultDatabaseKey()), DbError);
    }
    EXPECT_TRUE(dialogs.calls().empty());
}

// How long the change takes, as the window and the command line say it.
TEST(PasswordChangeDuration, GrowsWithTheFile)
{
    EXPECT_EQ(passwordChangeDuration(1 << 20), "alguns segundos");
    const qint64 large = qint64(kRekeyBytesPerSecond * 30);
    EXPECT_EQ(passwordChangeDuration(large), "cerca de 30 segundos");
    EXPECT_EQ(passwordChangeDuration(qint64(kRekeyBytesPerSecond * 300)), "cerca de 5 minutos");
}
