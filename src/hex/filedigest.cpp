/*
 * Computes an MD5, SHA-1 or SHA-256 digest of a file through OpenSSL's EVP interface, reading it
 * unbuffered in 1 MiB blocks. The stop callback is checked before each block, and any failure to
 * open, read or finish gives nullopt.
 */
#include "hex/filedigest.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {
struct DigestContextFree
{
    // Lets unique_ptr free the context on every early return.
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

const EVP_MD* digestOf(int algorithm)
{
    switch (algorithm) {
    case 0:
        return EVP_md5();
    case 1:
        return EVP_sha1();
    default:
        return EVP_sha256();
    }
}
} // namespace

std::optional<QByteArray> fileDigest(const QString& path, int algorithm, const std::function<bool()>& stop)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), digestOf(algorithm), nullptr) != 1)
        return std::nullopt;
    // One block is reused for every read, so memory stays at 1 MiB whatever the file's size.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (stop && stop())
            return std::nullopt;
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return std::nullopt; // a digest of part of the file would be a false statement
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), block.constData(), size_t(n)) != 1)
            return std::nullopt;
    }
    // Sized for the largest digest, then cut to the real length: 16 bytes for MD5, 20 for SHA-1
    // and 32 for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1)
        return std::nullopt;
    digest.resize(length);
    return digest;
}
