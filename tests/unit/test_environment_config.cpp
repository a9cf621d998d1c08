/*
 * Checks how installation settings turn into an environment choice and into service addresses. A
 * test puts its settings in place through setForTesting, or through a file followed by reload, and
 * then asks the static EnvironmentConfig functions, which take no settings argument. The settings
 * are therefore state shared by the whole process, and a test has to set them before its first
 * question.
 */
#include "shell/environment_config.h"
#include "shell/installation_settings.h"
#include "test_registry.h"

#include <QtTest>

namespace test_environment_config {

class TestEnvironmentConfig : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, failed ones included, so one
    // case's settings do not reach the next.
    void cleanup() { InstallationSettings::setForTesting({}); }

    void environmentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dev");
        for (const char* t : {"DEV", "Dev", "dev", "development", "Development"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        // Unknown words and the empty text count as production, not as an error. The empty text
        // needs a row name of its own.
        for (const char* t : {"prod", "production", "staging", ""})
            QTest::newRow(*t ? t : "empty") << QString::fromLatin1(t) << false;
    }
    void environmentText()
    {
        QFETCH(QString, text);
        QFETCH(bool, dev);
        InstallationSettings::setForTesting({{QStringLiteral("environment"), text}});
        QCOMPARE(EnvironmentConfig::isDev(), dev);
        QCOMPARE(EnvironmentConfig::currentEnvironment(), dev ? Environment::dev : Environment::prod);
    }

    void productionAddresses()
    {
        InstallationSettings::setForTesting({{QStringLiteral("environment"), QStringLiteral("prod")},
                                             {QStringLiteral("serviceDomain"), QStringLiteral("pos.example")}});
        QCOMPARE(EnvironmentConfig::defaultApiBaseUrl(), QStringLiteral("https://api.pos.example/api"));
        QCOMPARE(EnvironmentConfig::clientLookupUrl(QStringLiteral("ABC123")).value(),
                 QStringLiteral("https://clients.pos.example/api/subscriptions/client/ABC123"));
        // The index goes into the host name without padding, so 12 gives api12, and index 0 gets
        // api0, not the plain api host.
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(0), QStringLiteral("https://api0.pos.example/api"));
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(7), QStringLiteral("https://api7.pos.example/api"));
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(12), QStringLiteral("https://api12.pos.example/api"));
    }

    void clientCodeStaysOnePathSegment()
    {
        InstallationSettings::setForTesting({{QStringLiteral("serviceDomain"), QStringLiteral("pos.example")}});
        // The slash, question mark and equals sign become %2F, %3F and %3D; left as they are, this
        // code would add a path segment and start a query.
        QCOMPARE(EnvironmentConfig::clientLookupUrl(QStringLiteral("N/A?x=1")).value(),
                 QStringLiteral("https://clients.pos.example/api/subscriptions/client/N%2FA%3Fx%3D1"));
    }

    void developmentAddresses()
    {
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("dev")},
             {QStringLiteral("devApiUrl"), QStringLiteral("http://10.0.0.5:5000/api")}});
        QCOMPARE(EnvironmentConfig::defaultApiBaseUrl(), QStringLiteral("http://10.0.0.5:5000/api"));
        // Development has no client management address, so both optionals are empty, and the
        // client index makes no difference below.
        QVERIFY(!EnvironmentConfig::clientManagementBaseUrl());
        QVERIFY(!EnvironmentConfig::clientLookupUrl(QStringLiteral("ABC123")));
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(0), QStringLiteral("http://10.0.0.5:5000/api"));
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(7), QStringLiteral("http://10.0.0.5:5000/api"));
    }

    void defaultsEndInApi()
    {
        for (const char* env : {"prod", "dev"}) {
            // Neither serviceDomain nor devApiUrl is set, so this tests the built-in addresses.
            InstallationSettings::setForTesting({{QStringLiteral("environment"), QString::fromLatin1(env)}});
            QVERIFY(EnvironmentConfig::defaultApiBaseUrl().endsWith(QLatin1String("/api")));
            QVERIFY(EnvironmentConfig::getApiUrlForClientIndex(3).endsWith(QLatin1String("/api")));
        }
    }

    void installationFileIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("install.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Both addresses are given whole here; {index} marks the place of the client index, so 4
        // turns t{index} into t4.
        f.write("{\"environment\":\"prod\",\"apiUrl\":\"http://127.0.0.1:9/api\","
                "\"tenantApiUrl\":\"http://127.0.0.1:9/t{index}/api\"}");
        f.close();
        // The variable has to be set before reload, which finds the file through it.
        qputenv("KIRRALO_INSTALLATION", path.toUtf8());
        InstallationSettings::reload();
        QCOMPARE(EnvironmentConfig::defaultApiBaseUrl(), QStringLiteral("http://127.0.0.1:9/api"));
        QCOMPARE(EnvironmentConfig::getApiUrlForClientIndex(4), QStringLiteral("http://127.0.0.1:9/t4/api"));
        qunsetenv("KIRRALO_INSTALLATION");
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestEnvironmentConfig)
} // namespace test_environment_config
#include "test_environment_config.moc"
