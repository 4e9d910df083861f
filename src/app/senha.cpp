/*
 * Changes the password of a file catalogue through steps that can each stop the change. It refuses
 * server locations, a write in progress, a missing connection or a read-only one, and asks for the
 * current password when it is not the default. It then takes the default or a new password typed
 * twice, confirms the rewrite, and closes, rewrites and reopens the catalogue. Typed passwords are
 * zeroed with secureZero once no longer needed, and the file's keyring entry is brought in line
 * with the choice.
 */
#include "app/senha.h"

#include "common/dialogs.h"
#include "data/catalog.h"
#include "data/cataloguepassword.h"
#include "data/keyring.h"
#include "data/location.h"
#include "data/secret.h"
#include "data/serverdialect.h"

#include <QApplication>
#include <QFileInfo>

namespace zel::senha {
namespace {

const QString kTitle = QStringLiteral("Senha do banco de dados");

// Asks for the current password until the one of the open catalogue is typed; false when cancelled.
bool currentPasswordTyped(QWidget *owner, const QByteArray &current)
{
    QString prompt = QStringLiteral("Digite a senha atual do banco de dados:");
    for (;;) {
        QString typed = dialogs().password(owner, kTitle, prompt);
        // An empty entry counts as a cancel.
        if (typed.isEmpty())
            return false;
        // The typed text is compared as UTF-8 bytes with the open connection's key; a mismatch
        // asks again with a warning prompt.
        if (takeUtf8(typed) == current)
            return true;
        prompt = QStringLiteral("A senha informada está incorreta. Digite a senha atual do banco de dados:");
    }
}

// The new password, typed twice alike, and whether to remember it; empty when cancelled.
QByteArray newPassword(QWidget *owner, bool *remember)
{
    for (;;) {
        QString first = dialogs().password(owner, kTitle, QStringLiteral("Digite a nova senha do banco de dados:"),
                                           remember);
        if (first.isEmpty())
            return {};
        QString second = dialogs().password(owner, kTitle,
                                            QStringLiteral("Digite a nova senha novamente, para confirmar:"));
        // Both results are taken before second is zeroed, since the comparison needs its text.
        const bool cancelled = second.isEmpty(), same = first == second;
        secureZero(second);
        if (same)
            return takeUtf8(first);
        // On a mismatch both entries are zeroed; a cancelled confirmation then ends with no
        // password.
        secureZero(first);
        if (cancelled)
            return {};
        warn(owner, kTitle, QStringLiteral("As senhas digitadas não são iguais. Digite a nova senha novamente."));
    }
}

}  // namespace

void senhaDoBanco(QWidget *owner)
{
    const QString path = databasePath();
    if (isServerLocation(path)) {
        showError(owner, QStringLiteral("a senha do banco de dados só se aplica a um catálogo em arquivo; a de um "
                                        "servidor é a do usuário no servidor."));
        return;
    }
    if (writeInProgress()) {
        showError(owner, writeInProgressMessage());
        return;
    }
    Connection *db = catalogueConnection();
    if (!db)
        return;
    if (db->readOnly()) {
        showError(owner, readOnlyDescription());
        return;
    }
    const QByteArray current = db->key();
    const QByteArray standard = defaultDatabaseKey();
    // The password is the user's own whenever the key differs from the default key, and only then
    // must the current one be typed.
    const bool ownPassword = current != standard;
    if (ownPassword && !currentPasswordTyped(owner, current))
        return;
    bool remember = false;
    QByteArray replacement;
    // Going back to the default is offered only over a password of the user's own; remember stays
    // false on that path.
    if (ownPassword && dialogs().question(owner, kTitle,
                                          QStringLiteral("Deseja voltar a usar a senha padrão do software?\n\nSim: "
                                                         "volta à senha padrão.\nNão: troca por uma nova senha.")))
        replacement = standard;
    else
        replacement = newPassword(owner, &remember);
    if (replacement.isEmpty())
        return;
    // The file size gives both the megabytes shown (5242880 bytes shows as 5.0) and the duration
    // estimate.
    const qint64 bytes = QFileInfo(path).size();
    if (!dialogs().question(
            owner, kTitle,
            QStringLiteral("A troca da senha regrava todo o banco de dados (%1 MB) e leva %2; enquanto isso, nenhum "
                           "computador pode usá-lo. Antes é feita uma cópia do arquivo ao lado dele, apagada quando "
                           "a troca termina. Deseja continuar?")
                .arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1), passwordChangeDuration(bytes))))
        return;
    // Nothing else may hold the file while it is rewritten.
    if (writeInProgress()) {
        showError(owner, writeInProgressMessage());
        return;
    }
    // The catalogue is closed before the rewrite and is reopened afterwards, whether the rewrite
    // succeeds or fails.
    fecharbanco();
    try {
        BusyPointer busy;
        changeCataloguePassword(path, current, replacement);
    } catch (const DbError &e) {
        secureZero(replacement);
        showError(owner, e.description());
        modcontrole::abrirbanco();
        return;
    }
    // The keyring keeps the new password only when asked to, and never an old one.
    if (Keyring *ring = keyring()) {
        const bool kept = ring->read(path).has_value();
        // The entry is removed on going back to the default, or when one is stored and the user
        // did not ask to remember the new password.
        if (replacement == standard || (!remember && kept))
            ring->remove(path);
        if (replacement != standard && remember && !ring->write(path, replacement))
            warn(owner, kTitle,
                 QStringLiteral("A senha foi alterada, mas não pôde ser guardada no chaveiro deste computador; ela "
                                "será pedida ao abrir o banco de dados."));
    }
    // Taken before replacement is zeroed, because the final message depends on it.
    const bool backToStandard = replacement == standard;
    secureZero(replacement);
    modcontrole::abrirbanco();
    info(owner, kTitle,
         backToStandard
             ? QStringLiteral("O banco de dados voltou a usar a senha padrão do software.")
             : QStringLiteral("A senha do banco de dados foi alterada. Guarde-a bem: sem ela, o banco de dados não "
                              "pode ser aberto."));
}

}  // namespace zel::senha
