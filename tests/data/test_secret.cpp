// Passwords in memory: wiped in place when no longer needed (every copy sharing the buffer sees zeros), kept
// in buffers of their own, and the process refuses core dumps.
#include "data/catalog.h"
#include "data/database.h"
#include "data/secret.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

using namespace zel;

TEST(Secret, WipedInPlaceByItsLastHolder)
{
    const struct {
        const char *what;
        QByteArray secret;
    } cases[] = {{"ASCII", "S3gredo"}, {"UTF-8", "senha própria ✓ 🎵"}, {"long", QByteArray(5000, 'k')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray secret(c.secret.constData(), c.secret.size());
        const char *bytes = secret.constData();
        secureZero(secret);
        EXPECT_TRUE(secret.isEmpty());
        EXPECT_EQ(QByteArray(bytes, c.secret.size()), QByteArray(c.secret.size(), '\0'))
            << "the bytes themselves were overwritten";

        // Shared with another holder: left to it, which still reads the password and wipes it in its turn.
        QByteArray kept(c.secret.constData(), c.secret.size());
        QByteArray dropped = kept;
        secureZero(dropped);
        EXPECT_TRUE(dropped.isEmpty());
        EXPECT_EQ(kept, c.secret);
        const char *keptBytes = kept.constData();
        secureZero(kept);
        EXPECT_EQ(QByteArray(keptBytes, c.secret.size()), QByteArray(c.secret.size(), '\0'));

        QString text = QString::fromUtf8(c.secret);
        const qsizetype length = text.size();
        const QChar *chars = text.constData();
        secureZero(text);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(QString(chars, length), QString(length, QChar(0)));

        // A password read from a field: its UTF-8 taken, the text wiped on the way.
        QString typed = QString::fromUtf8(c.secret);
        const QChar *typedChars = typed.constData();
        EXPECT_EQ(takeUtf8(typed), c.secret);
        EXPECT_TRUE(typed.isEmpty());
        EXPECT_EQ(QString(typedChars, length), QString(length, QChar(0)));

        const QByteArray own = privateCopy(c.secret);
        EXPECT_EQ(own, c.secret);
        EXPECT_NE(own.constData(), c.secret.constData()) << "a buffer of its own";
    }
    // Static data is never written to.
    QByteArray literal = QByteArrayLiteral("literal");
    secureZero(literal);
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QByteArrayLiteral("literal"), QByteArray("literal"));
}

// What the program keeps in memory is a buffer of its own, never one a caller still holds and may wipe or
// change; a password forgotten or replaced is overwritten.
TEST(Secret, KeptPasswordsHaveBuffersOfTheirOwn)
{
    QByteArray typed = "digitada-123";
    rememberServerPassword("postgresql://ana@h1/c", typed);
    secureZero(typed);
    EXPECT_EQ(rememberedServerPassword("postgresql://ana@h1/c"), QByteArray("digitada-123"));
    const QByteArray read = rememberedServerPassword("postgresql://ana@h1/c");
    rememberServerPassword("postgresql://ana@h1/c", {});
    EXPECT_EQ(read, QByteArray("digitada-123")) << "a copy read before is the caller's own";
    EXPECT_TRUE(rememberedServerPassword("postgresql://ana@h1/c").isEmpty());
}

// A catalogue file's connection keeps its key in a buffer of its own (the caller's may be wiped), and wipes it
// when it closes.
TEST(Secret, AConnectionWipesItsKeyWhenItCloses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dados.mde"));
    QByteArray key = "chave-do-arquivo";
    zel::createCatalogue(path, key);
    Connection c;
    c.open(path, key);
    const char *kept = c.key().constData();
    const qsizetype size = c.key().size();
    EXPECT_NE(kept, key.constData());
    secureZero(key);
    EXPECT_EQ(QByteArray(kept, size), QByteArray("chave-do-arquivo")) << "the caller's wipe is not the connection's";
    c.close();
    EXPECT_EQ(QByteArray(kept, size), QByteArray(size, '\0'));
}

TEST(Secret, TheProcessRefusesCoreDumps)
{
    keepOutOfCoreDumps();
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}
