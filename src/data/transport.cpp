/*
 * Turns the catalogue's connection into one sentence for the person and a flag that marks
 * unencrypted traffic to another computer.
 */
#include "data/transport.h"

#include "data/database.h"
#include "data/pgengine.h"

namespace zel {

Transport connectionTransport(const Connection &c)
{
    const PgConnection *server = c.server();
    // A catalogue file has no server: empty text, not flagged.
    if (!server)
        return {};
    if (server->encrypted())
        return {server->verified()
                    ? QStringLiteral("Conexão criptografada, com o certificado do servidor verificado.")
                    : QStringLiteral("Conexão criptografada, mas o certificado do servidor não foi verificado."),
                false};
    // Unencrypted traffic on this computer is not flagged; only unencrypted traffic to another
    // computer is.
    if (server->local())
        return {QStringLiteral("Conexão neste computador, sem criptografia."), false};
    return {QStringLiteral("Conexão sem criptografia: a senha e os dados passam pela rede sem proteção."), true};
}

}  // namespace zel
