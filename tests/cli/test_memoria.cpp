// zelmora-cli keeps the passwords it handles out of core dumps: from the start of every command, the
// process may not be dumped (nor read by other processes of the same user).
#include "cli/cli.h"
#include "cli/clirun.h"
#include "support/testenv.h"

#include <sys/prctl.h>

using namespace zel::test;

class CliMemory : public AppTest {};

TEST_F(CliMemory, EveryCommandRefusesCoreDumps)
{
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    const CliResult r = runCli({"discos", "--banco", folder() + "/nao-existe.mde"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}
