/*
 * Seals texts for storage and opens them again, with one of two implementations chosen at build
 * time: DPAPI on Windows, AES-256-GCM through OpenSSL elsewhere. Both write a scheme prefix
 * followed by Base64, and unprotect() goes by that prefix: a text with no known prefix passes
 * through, the other platform's is refused, its own is decoded and opened. Off Windows protect()
 * may create the key file, while unprotect() only reads it, so opening a value never makes a new
 * key. Failures to seal throw; failures to open come back as std::nullopt.
 */
#include "state/preference_store/secret_protector.h"

#include "state/local_file.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <dpapi.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
const QString kPrefix = QStringLiteral("dpapi:v1:");
#else
const QString kPrefix = QStringLiteral("aesgcm:v1:");
// These sizes fix the layout of a sealed value: nonce, cipher text, tag. A text of 5 bytes gives
// 12 + 5 + 16 = 33 bytes, which is 44 characters of Base64 after the prefix.
constexpr int kKeyBytes = 32;
constexpr int kIvBytes = 12;
constexpr int kTagBytes = 16;
#endif
// Both schemes are listed on every platform, so a value sealed on another system is recognised as
// sealed and not taken for a plain secret.
const QStringList kAllPrefixes{QStringLiteral("dpapi:v1:"), QStringLiteral("aesgcm:v1:")};
} // namespace

SecretProtector::SecretProtector(QString folder) : m_folder(std::move(folder)) { }

QString SecretProtector::keyFilePath() const { return QDir(m_folder).filePath(QStringLiteral("secret.key")); }

bool SecretProtector::isProtected(const QString& stored)
{
    for (const QString& prefix : kAllPrefixes)
        if (stored.startsWith(prefix))
            return true;
    return false;
}

#ifdef Q_OS_WIN

// DPAPI manages its own keys, so there is no key file to load, create or set aside here.
QByteArray SecretProtector::loadOrCreateKey() const { return {}; }
QString SecretProtector::setAsideDamagedKey() const { return {}; }
std::optional<QByteArray> SecretProtector::loadKey() const { return QByteArray(); }

QString SecretProtector::protect(const QString& plain) const
{
    if (plain.isEmpty())
        return plain;
    QByteArray bytes = plain.toUtf8();
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB out{0, nullptr};
    // With the UI forbidden the call fails instead of showing a prompt. No machine-wide flag is
    // passed, so the result is bound to the current user.
    if (!CryptProtectData(&in, L"kirralo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("Cannot protect the secret (CryptProtectData failed)");
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    // DPAPI allocates the output itself and leaves it to the caller to free, once it has been
    // copied into sealed.
    LocalFree(out.pbData);
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretProtector::unprotect(const QString& stored) const
{
    if (!isProtected(stored))
        return stored;
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString plain = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    // Clears the plain bytes in DPAPI's buffer before it is released; the QString returned still
    // holds the secret.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

#else

namespace {
// A key is 32 bytes; a longer file is damaged whatever it holds, and the bound only spares reading
// a large one whole to learn that.
constexpr qint64 kMaxKeyFileBytes = 4096;
} // namespace

std::optional<QByteArray> SecretProtector::loadKey() const
{
    // Read as a plain file only, and closed to other accounts (0600) if an older terminal or a
    // person left it readable to them.
    const LocalFile::Contents contents = LocalFile::readWhole(keyFilePath(), kMaxKeyFileBytes);
    // Any size but 32 bytes counts as no key. OpenSSL reads 32 bytes from the pointer without
    // knowing the array's length, so a shorter key must never get past here.
    if (contents.found != LocalFile::Contents::Found::bytes || contents.bytes.size() != kKeyBytes)
        return std::nullopt;
    return contents.bytes;
}

QString SecretProtector::setAsideDamagedKey() const
{
    // Any length but a key's, or a folder, link, pipe or device in its place: the secrets it
    // sealed are lost either way, and left where it is it would refuse every new key.
    const LocalFile::Contents contents = LocalFile::readWhole(keyFilePath(), kMaxKeyFileBytes);
    if (contents.found == LocalFile::Contents::Found::nothing
        || (contents.found == LocalFile::Contents::Found::bytes && contents.bytes.size() == kKeyBytes))
        return {};
    const QString aside = LocalFile::setAside(keyFilePath());
    // When setAside() gives no new path the original one is answered, so a result that is not
    // empty still tells the caller that a damaged key was found.
    return aside.isEmpty() ? keyFilePath() : aside;
}

QByteArray SecretProtector::loadOrCreateKey() const
{
    if (auto key = loadKey())
        return *key;
    // The result is not needed: if the damaged file is still in place, the exclusive open below
    // fails and the function throws.
    setAsideDamagedKey();
    if (!LocalFile::makePrivateFolder(m_folder))
        throw std::runtime_error("Cannot create the data folder for the key file");
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyBytes) != 1)
        throw std::runtime_error("Cannot draw a random key");
    // Created with owner-only permissions from the start, so no other user ever sees it.
    const QByteArray path = QFile::encodeName(keyFilePath());
    // O_EXCL lets only one of two racing creators make the file; the other goes into the branch
    // below and reads the winner's key instead of overwriting it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (auto existing = loadKey()) // made meanwhile by another store of this process
            return *existing;
        throw std::runtime_error("Cannot create the key file");
    }
    // A short write counts as a failure. The partial file is then removed so that the next call
    // can start over, and the key is not returned, since a secret sealed under an unsaved key
    // could never be opened.
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == ssize_t(key.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.constData());
        throw std::runtime_error("Cannot write the key file");
    }
    return key;
}

QString SecretProtector::protect(const QString& plain) const
{
    if (plain.isEmpty())
        return plain;
    const QByteArray key = loadOrCreateKey();
    const QByteArray text = plain.toUtf8();
    // Drawn anew for each call: GCM loses its protection when a nonce repeats under the same key.
    // Sealing one text twice therefore gives two different results.
    QByteArray iv(kIvBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kIvBytes) != 1)
        throw std::runtime_error("Cannot draw a nonce");
    // GCM adds no padding, so the cipher text is exactly as long as the UTF-8 text.
    QByteArray cipher(text.size(), '\0');
    QByteArray tag(kTagBytes, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The chain stops at the first failure, and its order matters: cipher, then nonce length, then
    // key and nonce, then the text. The tag exists only after the final call.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                             reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()))
            == 1
        && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + len, &len) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) == 1;
    // Reached on success and failure alike; OpenSSL accepts a null context here.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("Cannot seal the secret");
    return kPrefix + QString::fromLatin1((iv + cipher + tag).toBase64());
}

std::optional<QString> SecretProtector::unprotect(const QString& stored) const
{
    if (!isProtected(stored))
        return stored;
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1());
    // 28 bytes are a nonce and a tag around no text at all; anything shorter cannot be split into
    // its parts.
    if (sealed.size() < kIvBytes + kTagBytes)
        return std::nullopt;
    const auto key = loadKey();
    if (!key)
        return std::nullopt;
    const QByteArray iv = sealed.left(kIvBytes);
    const QByteArray tag = sealed.right(kTagBytes);
    // The reverse of the layout protect() writes: of 33 bytes the first 12 are the nonce, the last
    // 16 the tag, and the 5 between them the cipher text.
    const QByteArray cipher = sealed.mid(kIvBytes, sealed.size() - kIvBytes - kTagBytes);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The tag has to be set before the final call, which is where it is checked. A wrong key or a
    // changed byte shows only there, so nothing in plain may be used until ok is true.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kIvBytes, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key->constData()),
                              reinterpret_cast<const unsigned char*>(iv.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                             reinterpret_cast<const unsigned char*>(cipher.constData()), int(cipher.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<char*>(tag.constData())) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

#endif
