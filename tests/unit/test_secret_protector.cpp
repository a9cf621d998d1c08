#include "state/preference_store/secret_protector.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace test_secret_protector {

// The gateway key at rest: sealed, owner-only key file, plain values of older terminals kept.
class TestSecretProtector : public QObject {
    Q_OBJECT
private slots:
    void sealsAndOpens()
    {
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        const QString secret = QStringLiteral("a1b2c3-gateway-key-ក");
        const QString sealed = protector.protect(secret);
        QVERIFY(SecretProtector::isProtected(sealed));
        QVERIFY(!sealed.contains(QStringLiteral("gateway-key")));
        QCOMPARE(protector.unprotect(sealed), std::optional<QString>(secret));
        // A fresh nonce each time: equal secrets do not give equal texts.
        QVERIFY(protector.protect(secret) != sealed);
        QCOMPARE(SecretProtector(dir.path()).unprotect(sealed), std::optional<QString>(secret));
    }

    void keyFileIsTheOwnersOnly()
    {
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        protector.protect(QStringLiteral("x"));
        const QFile::Permissions permissions = QFile::permissions(protector.keyFilePath());
        QVERIFY(permissions & QFile::ReadOwner);
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    void plainAndDamagedValues()
    {
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        QCOMPARE(protector.unprotect(QStringLiteral("plain-old-key")),
                 std::optional<QString>(QStringLiteral("plain-old-key")));
        QCOMPARE(protector.protect(QString()), QString());
        QString sealed = protector.protect(QStringLiteral("secret"));
        const qsizetype middle = sealed.size() / 2; // a whole base64 digit, not padding bits
        sealed[middle] = sealed[middle] == QLatin1Char('A') ? QLatin1Char('g') : QLatin1Char('A');
        QCOMPARE(protector.unprotect(sealed), std::nullopt);
        // Another folder's key cannot open it.
        QTemporaryDir other;
        QCOMPARE(SecretProtector(other.path()).unprotect(protector.protect(QStringLiteral("s"))), std::nullopt);
    }

    // A key file that holds no key is set aside and a new key made: what it sealed is lost (and
    // asked for again), but sealing works from then on.
    void damagedKeyFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<folder>": a folder in the file's place
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too short") << QByteArray(31, 'k');
        QTest::newRow("too long") << QByteArray(33, 'k');
        QTest::newRow("a folder") << QByteArray("<folder>");
    }
    void damagedKeyFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        const QString sealed = protector.protect(QStringLiteral("old secret"));
        const QString path = protector.keyFilePath();
        QVERIFY(QFile::remove(path));
        if (content == "<folder>") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("secret.key")));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(protector.unprotect(sealed), std::nullopt);
        QCOMPARE(protector.setAsideDamagedKey(), path + QStringLiteral(".bad"));
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".bad")));
        QVERIFY(!QFileInfo::exists(path));

        const QString resealed = protector.protect(QStringLiteral("new secret"));
        QCOMPARE(protector.unprotect(resealed), std::optional<QString>(QStringLiteral("new secret")));
        QCOMPARE(protector.setAsideDamagedKey(), QString()); // a sound key stays
    }

    void sealingSetsADamagedKeyAsideItself()
    {
        QTemporaryDir dir;
        const SecretProtector protector(dir.path());
        QFile file(protector.keyFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("short");
        file.close();
        const QString sealed = protector.protect(QStringLiteral("secret"));
        QCOMPARE(protector.unprotect(sealed), std::optional<QString>(QStringLiteral("secret")));
        QVERIFY(QFileInfo::exists(protector.keyFilePath() + QStringLiteral(".bad")));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestSecretProtector)
} // namespace test_secret_protector
#include "test_secret_protector.moc"
