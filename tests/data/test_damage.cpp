// A catalogue file that no password at hand opens: a wrong password told from a damaged file as far as the
// file allows (whole pages, the password given tried whatever the file looks like, the second page's code
// checked with it), "incorreta ou o arquivo está danificado" where it cannot be told, never a password question asked forever, and the restore of a
// backup offered for a damaged file.
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QFile>
#include <QRandomGenerator>

using namespace zel;
using zel::test::AppTest;

namespace {

const QByteArray kOwn = "senha própria 🔑";

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

}  // namespace

class DamagedCatalogue : public AppTest {};

TEST_F(DamagedCatalogue, AWrongPasswordIsToldFromADamagedFileAsFarAsTheFileAllows)
{
    ZEL_FILE_ONLY();
    const QString path = programFile(QStringLiteral("dados.mde"));
    zel::createCatalogue(path, defaultDatabaseKey());
    {
        Connection c;
        c.open(path, defaultDatabaseKey());
        c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO arquivos SELECT 'arquivo ' || i, 'Disco', '/m/' || i, '0,01 MB', '2024-01-01', 'TXT', "
               "'Misto', hex(randomblob(16)) FROM n");
    }
    QByteArray defaultFirstPageHit = fileBytes(path);
    defaultFirstPageHit.replace(200, 32, QByteArray(32, 'x'));
    changeCataloguePassword(path, defaultDatabaseKey(), kOwn);
    rememberCatalogueKey(path, {});
    const QByteArray whole = fileBytes(path);
    ASSERT_GT(whole.size(), 53000);
    QByteArray firstPageHit = whole;
    firstPageHit.replace(200, 32, QByteArray(32, 'x'));
    const QString wrongOrDamaged = "a senha informada está incorreta ou o arquivo \"" + path + "\" está danificado";
    const QString firstPageDamaged = "o arquivo \"" + path + "\" está danificado: a senha está correta, mas a "
                                                            "primeira página do arquivo não pode ser lida";
    const QString restore = QStringLiteral("restaure um backup (menu Backup, \"Restaurar backup\")");
    const struct {
        const char *what;
        QByteArray bytes;
        QByteArray typed;  // given at every question
        int asked;  // password questions
        QString said;  // empty: opened
    } cases[] = {
        {"8 KB of random bytes", randomBytes(8192), "qualquer uma", kPasswordAttempts, wrongOrDamaged},
        // The second page tells the password apart: the file's opens it, a wrong one does not.
        {"32 bytes of the first page overwritten, the right password given", firstPageHit, kOwn, 1, firstPageDamaged},
        {"32 bytes of the first page overwritten, a wrong password given", firstPageHit, "outra", kPasswordAttempts,
         wrongOrDamaged},
        {"32 bytes of the first page overwritten under the default password", defaultFirstPageHit, "outra", 0,
         firstPageDamaged},
        {"cut to 53,000 bytes, the right password given", whole.left(53000), kOwn, 1,
         "o arquivo \"" + path + "\" está danificado"},
        {"a gzip file", QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + randomBytes(8182), kOwn, 0,
         "não é um banco de dados do software"},
        {"the whole catalogue, the right password given", whole, kOwn, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fecharbanco();
        rememberCatalogueKey(path, {});
        writeBytes(path, c.bytes);
        dialogs.clear();
        // As many answers as questions are expected: one more would be asked and cancelled, counted all the same.
        for (int i = 0; i < c.asked; ++i)
            dialogs.answerPassword(QString::fromUtf8(c.typed));
        Connection *db = catalogueConnection();
        int asked = 0;
        for (const test::DialogCall &call : dialogs.calls())
            asked += call.kind == "password";
        EXPECT_EQ(asked, c.asked);
        const QStringList told = dialogs.messages();
        if (c.said.isEmpty()) {
            EXPECT_TRUE(db) << told.join('\n').toStdString();
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        EXPECT_FALSE(db);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(c.said)) << told[0].toStdString();
        if (c.asked > 0)
            EXPECT_TRUE(told[0].contains(restore, Qt::CaseInsensitive)) << told[0].toStdString();
    }
}
