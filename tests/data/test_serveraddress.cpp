// Server addresses read as libpq reads them: the password they carry, and the one form they are shown,
// logged and stored in, without it, whatever the address's shape (several hosts, a socket folder, percent
// escapes, the key=value form).
#include "data/serverdialect.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {

struct Address {
    const char *typed;
    const char *shown;
    const char *password;
};

const Address kAddresses[] = {
    {"postgresql://zelmora@servidor:5432/catalogo", "postgresql://zelmora@servidor:5432/catalogo", ""},
    {"postgresql://ana:S3gredo@h1:5432,h2:5432/catalogo", "postgresql://ana@h1:5432,h2:5432/catalogo", "S3gredo"},
    {"postgresql://ana:S3gredo@h1,h2/catalogo", "postgresql://ana@h1,h2/catalogo", "S3gredo"},
    {"postgresql://ana:S3gredo@%2Fvar%2Frun%2Fpostgresql/catalogo",
     "postgresql://ana@%2Fvar%2Frun%2Fpostgresql/catalogo", "S3gredo"},
    {"postgresql://ana@h1/catalogo?password=ab%26cd", "postgresql://ana@h1/catalogo", "ab&cd"},
    {"postgresql://ana@h1/catalogo?sslmode=require&password=ab%26cd&connect_timeout=5",
     "postgresql://ana@h1/catalogo?sslmode=require&connect_timeout=5", "ab&cd"},
    {"postgresql://ana%40casa:p%3Aw%40rd@h1/catalogo", "postgresql://ana%40casa@h1/catalogo", "p:w@rd"},
    {"postgres://:sozinha@h1/catalogo", "postgres://h1/catalogo", "sozinha"},
    {"postgresql:///catalogo?host=/tmp/pg&user=zt&password=x%20y", "postgresql:///catalogo?host=/tmp/pg&user=zt",
     "x y"},
    {"postgresql://ana@h1/catalogo?sslpassword=chave", "postgresql://ana@h1/catalogo", ""},
    {"host=h1 port=5432 dbname=catalogo user=ana password='a b\\'c'",
     "user='ana' dbname='catalogo' host='h1' port='5432'", "a b'c"},
    {"host=h1 dbname=catalogo", "host=h1 dbname=catalogo", ""},
    {"postgresql://ana:S3gredo@h1/catalogo?nao_existe=1", "postgresql://…", ""},
    {"/home/ana/dados.mde", "/home/ana/dados.mde", ""},
};

}  // namespace

TEST(ServerAddress, ShownWithoutItsPasswordAsLibpqReadsIt)
{
    for (const Address &a : kAddresses) {
        SCOPED_TRACE(a.typed);
        const QString typed = QString::fromUtf8(a.typed);
        EXPECT_EQ(locationForDisplay(typed), QString::fromUtf8(a.shown));
        EXPECT_EQ(passwordInLocation(typed), QByteArray(a.password));
        const QString shown = locationForDisplay(typed);
        if (*a.password)
            EXPECT_FALSE(shown.contains(QString::fromUtf8(a.password))) << shown.toStdString();
        // What is shown is an address of its own, with no password, and shows as itself.
        EXPECT_TRUE(passwordInLocation(shown).isEmpty());
        EXPECT_EQ(locationForDisplay(shown), shown);
        EXPECT_EQ(isServerLocation(shown), isServerLocation(typed));
    }
}
