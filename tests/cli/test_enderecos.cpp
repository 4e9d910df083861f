// A server address with a password on zelmora-cli's command line: every user of the computer sees it (ps),
// so the command says so on standard error, without repeating the password, and its help points to the ways
// that keep it out of sight.
#include "cli/cli.h"
#include "cli/clirun.h"
#include "support/testenv.h"

using namespace zel::test;

class CliAddresses : public AppTest {};

TEST_F(CliAddresses, APasswordInACommandLineAddressIsWarnedAbout)
{
    const QString nowhere = "/catalogo?host=" + folder() + "/sem-servidor";
    const QString warning = QStringLiteral(
        "Atenção: a senha escrita no endereço do servidor fica visível para todos os usuários deste computador (no "
        "comando ps e no histórico do terminal); use o arquivo ~/.pgpass, a variável de ambiente PGPASSWORD ou digite "
        "a senha quando ela for pedida.\n");
    const struct {
        const char *what;
        QStringList args;
        bool warned;
    } cases[] = {
        {"--banco with a password", {"discos", "--banco", "postgresql://ana:S3gredo@" + nowhere}, true},
        {"--banco with password=", {"discos", "--banco", "postgresql://ana@" + nowhere + "&password=S3gredo"}, true},
        {"--banco in key=value form", {"discos", "--banco", "host=/nada dbname=c password=S3gredo"}, true},
        {"--banco without one", {"discos", "--banco", "postgresql://ana@" + nowhere}, false},
        {"copiar's destination", {"copiar", folder() + "/nao-existe.mde", "postgresql://ana:S3gredo@" + nowhere}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = runCli(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.count(warning), c.warned ? 1 : 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("S3gredo")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("S3gredo"));
    }
}

TEST_F(CliAddresses, TheHelpPointsToThePasswordFileTheVariableOrThePrompt)
{
    const CliResult r = runCli({"--help"});
    ASSERT_EQ(r.status, 0);
    for (const char *way : {"~/.pgpass", "PGPASSWORD", "Não a escreva no endereço"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(way))) << way;
    EXPECT_FALSE(r.out.contains("ela vem do endereço"));
}
