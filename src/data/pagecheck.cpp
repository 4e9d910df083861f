/*
 * Recomputes the second page's authentication code from the password and compares it with the code
 * stored in that page. The cryptography library is loaded at most once, and a load failure only
 * yields Unknown.
 */
#include "data/pagecheck.h"

#include "data/sharedlibrary.h"

#include <QFile>

#include <cstring>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zel {
namespace {

constexpr int kPage = 4096;
constexpr int kSalt = 16;
constexpr int kIv = 16;
constexpr int kMac = 20;
// The IV (16) plus the code (20) is 36 bytes, rounded up to 48, three 16-byte blocks.
constexpr int kReserve = 48;  // IV and code, rounded up to whole cipher blocks
constexpr int kKey = 32;
constexpr int kRounds = 64000;
constexpr int kMacRounds = 2;

// The cryptography library the engine itself uses, loaded when first needed.
struct Crypto {
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&::EVP_sha1) sha1 = nullptr;
    decltype(&::HMAC) hmac = nullptr;
    QString failure;
};

const Crypto &crypto()
{
    static Crypto c;
    static std::once_flag loaded;
    // call_once makes the loading and its failure text shared by every caller and thread.
    std::call_once(loaded, [] {
        SharedLibrary lib = SharedLibrary::open({"libcrypto.so.3", "libcrypto.so"}, QStringLiteral("libcrypto"));
        if (lib.handle) {
            lib.take(c.pbkdf2, "PKCS5_PBKDF2_HMAC");
            lib.take(c.sha1, "EVP_sha1");
            lib.take(c.hmac, "HMAC");
        }
        c.failure = lib.failure;
    });
    return c;
}

}  // namespace

LaterPages laterPagesWith(const QString &path, const QByteArray &password)
{
    QFile file(path);
    // The file needs at least two whole pages (8,192 bytes) for page 2 to exist.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 2 * kPage)
        return LaterPages::Unknown;
    // The salt is the file's first 16 bytes.
    const QByteArray salt = file.read(kSalt);
    if (salt.size() != kSalt || !file.seek(kPage))
        return LaterPages::Unknown;
    const QByteArray page = file.read(kPage);
    if (page.size() != kPage)
        return LaterPages::Unknown;
    const Crypto &c = crypto();
    if (!c.failure.isEmpty())
        return LaterPages::Unknown;
    unsigned char key[kKey], macKey[kKey];
    const auto *saltBytes = reinterpret_cast<const unsigned char *>(salt.constData());
    if (c.pbkdf2(password.constData(), int(password.size()), saltBytes, kSalt, kRounds, c.sha1(), kKey, key) != 1)
        return LaterPages::Unknown;
    unsigned char macSalt[kSalt];
    // The code's key comes from the page key over the salt masked with 0x3a, as the page format
    // keeps it.
    for (int i = 0; i < kSalt; ++i)
        macSalt[i] = saltBytes[i] ^ 0x3a;
    const bool derived = c.pbkdf2(reinterpret_cast<const char *>(key), kKey, macSalt, kSalt, kMacRounds, c.sha1(),
                                  kKey, macKey) == 1;
    // The page key is wiped as soon as the code's key is derived, whatever the outcome.
    std::memset(key, 0, sizeof key);
    if (!derived)
        return LaterPages::Unknown;
    // The code covers the encrypted bytes and the IV, then the page number (little-endian).
    const int covered = kPage - kReserve + kIv;
    QByteArray input = page.left(covered);
    // Page number 2, little-endian.
    const unsigned char number[4] = {2, 0, 0, 0};
    input.append(reinterpret_cast<const char *>(number), 4);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const bool made = c.hmac(c.sha1(), macKey, kKey, reinterpret_cast<const unsigned char *>(input.constData()),
                             size_t(input.size()), mac, &macLength) != nullptr;
    std::memset(macKey, 0, sizeof macKey);
    if (!made || macLength != kMac)
        return LaterPages::Unknown;
    // A match proves the password despite the engine's refusal. A mismatch means the password is
    // wrong, or the salt is damaged.
    return std::memcmp(mac, page.constData() + covered, kMac) == 0 ? LaterPages::Open : LaterPages::Refuse;
}

}  // namespace zel
