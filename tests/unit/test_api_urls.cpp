#include "services/api_service.h"

#include <QTimeZone>
#include <QtTest>

// Addresses, picture paths, headers and reply decoding of the back-office client.
class TestApiUrls : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ApiService::branchId.reset(); }

    void normalizeUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("no scheme") << "pos.example.com" << "http://pos.example.com/api";
        QTest::newRow("blanks and slashes") << "  https://Api.Example.com/api//  " << "https://Api.Example.com/api";
        QTest::newRow("own /api/ ending") << "http://host/api/" << "http://host/api";
        QTest::newRow("capital API ending") << "http://host/API" << "http://host/API";
        QTest::newRow("path without api") << "https://pos.example.com/tenant/" << "https://pos.example.com/tenant/api";
        QTest::newRow("secure localhost") << "https://LOCALHOST/api" << "http://LOCALHOST/api";
        QTest::newRow("secure loopback") << "https://127.0.0.1:8443" << "http://127.0.0.1:8443/api";
        QTest::newRow("secure 10.") << "https://10.1.2.3/x" << "http://10.1.2.3/x/api";
        QTest::newRow("secure 192.168.") << "https://192.168.1.5/api" << "http://192.168.1.5/api";
        QTest::newRow("secure 172.16") << "https://172.16.0.1/api" << "http://172.16.0.1/api";
        QTest::newRow("secure 172.31") << "https://172.31.255.1/api" << "http://172.31.255.1/api";
        QTest::newRow("secure 172.15 stays") << "https://172.15.0.1/api" << "https://172.15.0.1/api";
        QTest::newRow("secure 172.32 stays") << "https://172.32.0.1/api" << "https://172.32.0.1/api";
        QTest::newRow("port 5000") << "https://api.example.com:5000" << "http://api.example.com:5000/api";
        QTest::newRow("public secure stays") << "https://api.example.com" << "https://api.example.com/api";
    }
    void normalizeUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::normalizeUrl(address), expected);
    }

    void isPrivate172_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("expected");
        QTest::newRow("172 alone") << "172" << false;
        QTest::newRow("two pieces") << "172.16" << true;
        QTest::newRow("not a number") << "172.x.1.1" << false;
        QTest::newRow("lowest") << "172.16.0.1" << true;
        QTest::newRow("highest") << "172.31.0.1" << true;
        QTest::newRow("below") << "172.15.0.1" << false;
        QTest::newRow("above") << "172.32.0.1" << false;
        QTest::newRow("other first piece") << "173.16.0.1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isPrivate172()
    {
        QFETCH(QString, host);
        QFETCH(bool, expected);
        QCOMPARE(ApiService::_isPrivate172(host), expected);
    }

    void resolveImageUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("https://api3.pos.example/api");
        const QString root = QStringLiteral("https://api3.pos.example");
        QTest::newRow("empty") << base << "" << "";
        QTest::newRow("blanks") << base << "   " << "";
        QTest::newRow("NULL") << base << "NULL" << "";
        QTest::newRow("backslash") << base << "images\\a.png" << root + "/images/a.png";
        QTest::newRow("prefix before images") << base << "uploads/images/a.png" << root + "/images/a.png";
        QTest::newRow("bare name") << base << "a.png" << root + "/a.png";
        QTest::newRow("rooted path") << base << "/static/a.png" << root + "/static/a.png";
        QTest::newRow("localhost rebased") << base << "http://localhost:5000/images/x.png" << root + "/images/x.png";
        QTest::newRow("192.168 rebased") << base << "http://192.168.1.9/uploads/images/x.png" << root + "/images/x.png";
        QTest::newRow("10. rebased") << base << "http://10.0.0.7/images/x.png" << root + "/images/x.png";
        QTest::newRow("service host rebased") << base << "https://cdn.kirralocloud.com/images/x.png" << root + "/images/x.png";
        QTest::newRow("API host rebased") << "http://10.0.0.2:5000/api/" << "http://10.0.0.2:7000/images/x.png"
                                          << "http://10.0.0.2:5000/images/x.png";
        QTest::newRow("public host kept") << base << "https://other.example.org/images/x.png"
                                          << "https://other.example.org/images/x.png";
        QTest::newRow("local without images kept") << base << "http://localhost/pics/x.png" << "http://localhost/pics/x.png";
        QTest::newRow("172 range kept") << base << "http://172.16.0.5/images/x.png" << "http://172.16.0.5/images/x.png";
        QTest::newRow("port 5000 kept") << base << "http://8.8.8.8:5000/images/x.png" << "http://8.8.8.8:5000/images/x.png";
    }
    void resolveImageUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        ApiService::setBaseUrl(base);
        QCOMPARE(ApiService::resolveImageUrl(path), expected);
    }

    void headers_data()
    {
        QTest::addColumn<std::optional<QString>>("branch");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected"); // name, value, name, value ...
        QTest::newRow("no branch, no header") << std::optional<QString>() << QStringList() << QStringList();
        QTest::newRow("empty branch, empty header") << std::optional<QString>(QString()) << QStringList()
                                                    << QStringList{"X-Branch-Id", ""};
        QTest::newRow("branch replaces an extra of that name")
            << std::optional<QString>(QStringLiteral("2")) << QStringList{"x-branch-id", "9", "Content-Type", "application/json"}
            << QStringList{"Content-Type", "application/json", "X-Branch-Id", "2"};
    }
    void headers()
    {
        QFETCH(std::optional<QString>, branch);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, expected);
        ApiService::branchId = branch;
        QHash<QString, QString> extraMap;
        for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
            extraMap.insert(extra.at(i), extra.at(i + 1));
        QHash<QString, QString> expectedMap;
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            expectedMap.insert(expected.at(i), expected.at(i + 1));
        QCOMPARE(ApiService::_headers(extraMap), expectedMap);
    }

    void decodeBody_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("expected");
        const QByteArray eAcute("\xc3\xa9");
        QTest::newRow("json without charset is UTF-8") << eAcute << "application/json" << QStringLiteral("é");
        QTest::newRow("text without charset is Latin-1") << eAcute << "text/plain" << QStringLiteral("Ã©");
        QTest::newRow("no type is Latin-1") << eAcute << "" << QStringLiteral("Ã©");
        QTest::newRow("named charset") << eAcute << "text/html; charset=utf-8" << QStringLiteral("é");
        QTest::newRow("quoted charset") << eAcute << "application/json; charset=\"UTF-8\"" << QStringLiteral("é");
        QTest::newRow("unknown charset is Latin-1") << eAcute << "application/json; charset=x-unknown" << QStringLiteral("Ã©");
    }
    void decodeBody()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::decodeBody(bytes, contentType), expected);
    }

    void encodeComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash stays in its segment") << "N/A" << "N%2FA";
        QTest::newRow("blanks") << "Dine-in (Ground - T1)" << "Dine-in%20(Ground%20-%20T1)";
        QTest::newRow("query delimiters") << "a&b=c?#" << "a%26b%3Dc%3F%23";
        QTest::newRow("percent once") << "100%25" << "100%2525";
        QTest::newRow("Khmer as UTF-8") << QStringLiteral("ក") << "%E1%9E%80";
        QTest::newRow("marks kept") << "-_.!~*'()" << "-_.!~*'()";
    }
    void encodeComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::encodeComponent(text), expected);
    }

    void isoUtc()
    {
        const QDateTime phnomPenh(QDate(2025, 7, 1), QTime(0, 0), QTimeZone(7 * 3600));
        QCOMPARE(ApiService::isoUtc(phnomPenh), QStringLiteral("2025-06-30T17:00:00.000Z"));
    }
};

QTEST_GUILESS_MAIN(TestApiUrls)
#include "test_api_urls.moc"
