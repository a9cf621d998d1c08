#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Keeps a secret unreadable at rest in the preference file. On Windows the user's data
// protection (DPAPI) seals it; elsewhere it is sealed with AES-256-GCM under a random key kept in
// a file of the data folder that only its owner may read ("secret.key", mode 0600). A sealed
// value is text with a prefix naming the scheme, so a value stored in plain form by an older
// terminal is still told apart and accepted.
class SecretProtector {
public:
    explicit SecretProtector(QString folder);

    // The sealed text; the empty text stays empty (there is nothing to hide). Raises
    // std::runtime_error when the key cannot be made or the sealing fails.
    QString protect(const QString& plain) const;
    // The plain secret: a sealed value opened, a value without a prefix as it is; std::nullopt
    // when a sealed value cannot be opened (another user's, a lost key file, a damaged text).
    std::optional<QString> unprotect(const QString& stored) const;
    static bool isProtected(const QString& stored);

    QString keyFilePath() const;
    // A key file that holds no key (a wrong length, a folder) is set aside ("secret.key.bad") so
    // that a new key can be made; answers its new path, or an empty text when the key is sound
    // or absent. The secrets it sealed cannot be opened again and are asked for anew.
    QString setAsideDamagedKey() const;

private:
    QByteArray loadOrCreateKey() const;
    std::optional<QByteArray> loadKey() const;

    QString m_folder;
};
