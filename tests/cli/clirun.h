#pragma once
// Running zelmora-cli in the tests: in this process (cli::run, its streams read back), or as a user runs it,
// a process of its own with a home whose settings name the catalogue.

#include "cli/cli.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace zel::test {

struct CliResult {
    int status;
    QString out, err;
};

// One command run in this process.
inline CliResult runCli(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = cli::run(args, o, e);
    o.flush();
    e.flush();
    return {status, out, err};
}

// The environment of zelmora-cli run as a user runs it: a home of its own below folder, whose settings name
// the catalogue at location.
inline QProcessEnvironment cliUserEnvironment(const QString &folder, const QString &location)
{
    const QString home = folder + "/casa";
    QSettings user(home + "/.config/Zelmora_CD_DVD/Zelmora_CD_DVD.conf", QSettings::IniFormat);
    user.setValue(QStringLiteral("Configurações/RedeLocal"), location);
    user.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
    return env;
}

// Starts zelmora-cli in the background.
inline std::unique_ptr<QProcess> startCli(const QStringList &args, const QProcessEnvironment &env)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationDirPath() + "/zelmora-cli", args);
    EXPECT_TRUE(p->waitForStarted());
    return p;
}

// Reads the standard error of a running zelmora-cli until it holds text (at most a minute); what was read is
// added to seen, which is returned.
inline QString waitForError(QProcess &p, const QString &text, QString &seen)
{
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains(text) && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        seen += QString::fromUtf8(p.readAllStandardError());
    }
    return seen;
}

}  // namespace zel::test
