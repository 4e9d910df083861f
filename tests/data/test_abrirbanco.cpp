// The location setting, the opening errors and the created schema.
#include "data/catalog.h"
#include "data/settings.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace zel;
using zel::test::AppTest;

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class AbrirBanco : public AppTest {};

TEST_F(AbrirBanco, LocationRule)
{
    const QString local = QDir::toNativeSeparators(folder() + QStringLiteral("/dados.mde"));
    EXPECT_EQ(databasePath(), local) << "no setting";
    settings::setValue(settings::kRedeLocal, QStringLiteral("SemRede"));
    EXPECT_EQ(databasePath(), local);
    settings::setValue(settings::kRedeLocal, QStringLiteral("/srv/rede/catalogo.mde"));
    EXPECT_EQ(databasePath(), QStringLiteral("/srv/rede/catalogo.mde"));
    settings::setValue(settings::kRedeLocal, QStringLiteral("semrede"));
    EXPECT_EQ(databasePath(), QStringLiteral("semrede")) << "only the exact word means the local file";
}

TEST_F(AbrirBanco, OpensTheLocalFileAndFollowsTheSettingAtEveryCall)
{
    createCatalogue();
    modcontrole::abrirbanco();
    ASSERT_TRUE(conexao().isOpen());
    EXPECT_EQ(conexao().path(), databasePath());
    EXPECT_TRUE(dialogs.calls().empty());

    // A second catalogue elsewhere: the next call opens it without a restart.
    QDir(folder()).mkdir(QStringLiteral("rede"));
    const QString shared = folder() + QStringLiteral("/rede/dados.mde");
    zel::createCatalogue(shared, databaseKey());
    settings::setValue(settings::kRedeLocal, shared);
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().path(), shared);
    EXPECT_TRUE(conexao().isOpen());
}

TEST_F(AbrirBanco, FailuresAreReportedAndChangeNothingOnDisk)
{
    struct Case {
        const char *name;
        std::function<QString(const QString &dir)> prepare;  // returns the path to set
        const char *expected;                                // part of the description
    };
    const std::vector<Case> cases = {
        {"missing file", [](const QString &d) { return d + "/nada.mde"; }, "não foi encontrado"},
        {"not a database",
         [](const QString &d) {
             QFile f(d + "/texto.mde");
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             return f.fileName();
         },
         "não é um banco de dados do software"},
        {"wrong password",
         [](const QString &d) {
             zel::createCatalogue(d + "/outro.mde", "outra-senha");
             return d + "/outro.mde";
         },
         "senha do banco de dados está incorreta"},
        {"a folder", [](const QString &d) { return d; }, "é uma pasta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const QString path = c.prepare(folder());
        const QByteArray before = QFileInfo(path).isFile() ? fileBytes(path) : QByteArray();
        settings::setValue(settings::kRedeLocal, path);
        modcontrole::abrirbanco();
        EXPECT_FALSE(conexao().isOpen());
        ASSERT_EQ(dialogs.calls().size(), 1u);
        const auto &call = dialogs.last();
        EXPECT_EQ(call.icon, MsgIcon::Critical);
        EXPECT_EQ(call.title, QStringLiteral("Erro"));
        EXPECT_TRUE(call.text.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
        EXPECT_TRUE(call.text.contains(QString::fromUtf8(c.expected))) << call.text.toStdString();
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(fileBytes(path), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder() + "/nada.mde")) << "a missing file is never created";
}

TEST_F(AbrirBanco, FolderWithoutRights)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    QDir(folder()).mkdir(QStringLiteral("fechada"));
    const QString dir = folder() + QStringLiteral("/fechada");
    zel::createCatalogue(dir + "/dados.mde", databaseKey());
    QFile::setPermissions(dir, QFileDevice::Permissions());
    settings::setValue(settings::kRedeLocal, dir + "/dados.mde");
    modcontrole::abrirbanco();
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(conexao().isOpen());
    ASSERT_EQ(dialogs.messages().size(), 1);
}

TEST_F(AbrirBanco, ReusesTheHandleUntilTheFileChanges)
{
    createCatalogue();
    modcontrole::abrirbanco();
    sqlite3 *first = conexao().handle();
    modcontrole::abrirbanco();
    EXPECT_EQ(conexao().handle(), first);
    // The file is replaced by another one (as a restore does): it is opened anew.
    fecharbanco();
    QFile::remove(databasePath());
    modcontrole::abrirbanco();
    EXPECT_FALSE(conexao().isOpen());
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(AbrirBanco, CreatedCatalogueHasTheTenTables)
{
    createCatalogue();
    const QStringList tables = column("select name from sqlite_master where type = 'table' and name not like 'sqlite%' order by name");
    EXPECT_EQ(tables, (QStringList{"arquivos", "cadcd", "cdartista", "cddiretor", "cddist", "cdgenero", "livautor",
                                   "liveditora", "livgenero", "livros"}));
    struct Columns {
        const char *table;
        QStringList names;
    };
    const std::vector<Columns> expected = {
        {"cadcd", {"código", "numero_cd", "data", "titulo", "artista", "tipo", "conteudo", "genero", "direcao",
                   "classificacao", "idioma", "ano", "duracao", "dist", "comentario"}},
        {"livros", {"código", "data", "isbn", "titulo", "autor", "editora", "genero", "idioma", "paginas", "ano",
                    "comentarios"}},
        {"arquivos", {"nomearq", "titulocd", "LocalArq", "tamanho", "criacao", "tipomidia", "tipodados", "comentarios"}},
        {"cdartista", {"artista"}}, {"cddist", {"dist"}}, {"cdgenero", {"genero"}}, {"cddiretor", {"diretor"}},
        {"livautor", {"autor"}}, {"liveditora", {"editora"}}, {"livgenero", {"genero"}},
    };
    Connection c;
    c.open(databasePath(), databaseKey());
    for (const auto &t : expected) {
        Statement st(c, (std::string("select * from ") + t.table).c_str());
        QStringList names;
        for (int i = 0; i < st.columnCount(); ++i)
            names << st.columnName(i);
        EXPECT_EQ(names, t.names) << t.table;
    }
    // The store assigns the code of a new item.
    Statement ins(c, "insert into cadcd (titulo) values (?)");
    ins.bind(1, QStringLiteral("Primeiro")).run();
    EXPECT_EQ(c.lastInsertId(), 1);
}

TEST_F(AbrirBanco, PasswordComesFromTheSettings)
{
    EXPECT_EQ(databaseKey(), QByteArray("kitu58mopeyw"));
    settings::setValue(settings::kSenhaBanco, QStringLiteral("outra"));
    createCatalogue();
    modcontrole::abrirbanco();
    EXPECT_TRUE(conexao().isOpen());
    settings::setValue(settings::kSenhaBanco, QStringLiteral("kitu58mopeyw"));
    modcontrole::abrirbanco();
    EXPECT_FALSE(conexao().isOpen());
}
