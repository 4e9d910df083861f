/*
 * Keeps catalogue passwords in the desktop keyring through QtKeychain. A single installed pointer
 * is shared by keyring and setKeyring. SystemKeyring turns each read, write or remove into a
 * keychain job keyed by keyringName, and runJob runs it to its end synchronously.
 */
#include "data/keyring.h"

#include "data/database.h"

#include <QEventLoop>
#include <QFileInfo>

#include <qt6keychain/keychain.h>

namespace zel {
namespace {

// A function-local static, so the pointer is null before any setKeyring call.
Keyring *&installed()
{
    static Keyring *k = nullptr;
    return k;
}

const QString kService = QStringLiteral("Zelmora");

// Runs a keyring job to its end, events running meanwhile; the job's error, NoError on success.
QKeychain::Error runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // Never a plain file in place of the keyring.
    job.setInsecureFallback(false);
    QEventLoop wait;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, &QEventLoop::quit);
    job.start();
    // Blocks until finished, while other events still run; user input is held back so nothing can
    // be done mid-wait.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // A missing entry is an ordinary answer, so it is not logged.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        qCWarning(zelData).noquote() << "keyring:" << job.errorString();
    return job.error();
}

class SystemKeyring final : public Keyring {
public:
    std::optional<QByteArray> read(const QString &file) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(keyringName(file));
        // Empty data counts as no password kept.
        if (runJob(job) != QKeychain::NoError || job.binaryData().isEmpty())
            return std::nullopt;
        return job.binaryData();
    }
    bool write(const QString &file, const QByteArray &password) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(keyringName(file));
        job.setBinaryData(password);
        return runJob(job) == QKeychain::NoError;
    }
    bool remove(const QString &file) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(keyringName(file));
        const QKeychain::Error e = runJob(job);
        // A missing entry also means none is kept, so removing it still succeeds.
        return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    }
};

}  // namespace

Keyring *keyring() { return installed(); }
void setKeyring(Keyring *k) { installed() = k; }

Keyring &systemKeyring()
{
    static SystemKeyring k;
    return k;
}

QString keyringName(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist yet, so the absolute path is used
    // instead.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace zel
