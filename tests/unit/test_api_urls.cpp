/*
 * Drives the back-office client and the picture loader with replies queued beforehand on a fake
 * network, then checks what was returned, thrown, signalled and requested. The earlier tests feed
 * data tables to functions that need no exchange. The later ones queue answers first, run a client
 * task to its end and turn a thrown error into text, so success and failure are compared as
 * strings. Picture tests wait for signals instead, because asking for a picture returns at once.
 * Some tests touch process-wide settings, logs or connectivity state, and the order of their
 * set-up and reset steps matters.
 */
#include "order_writes.h"
#include "scripted_network.h"
#include "services/api_service.h"
#include "services/picture_loader.h"
#include "shell/connectivity_service.h"
#include "shell/installation_settings.h"
#include "shell/log_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimeZone>
#include <QtTest>
#include <functional>

// Lets an Answer travel through a test table column and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the test namespace, and ahead of the code
// that uses the type.
Q_DECLARE_METATYPE(ScriptedNetwork::Answer)

namespace test_api_urls {

using Json = nlohmann::ordered_json;

namespace {
// A client whose every exchange goes to a scripted network, with short limits.
struct ScriptedClient {
    // Member order matters: the client takes the network's address and the spy watches the client.
    // Construction runs downwards and destruction upwards, so the network outlives the client and
    // the client outlives its spy.
    ScriptedNetwork network;
    ApiService api{&network};
    QSignalSpy failures{&api, &ApiService::networkFailure};

    ScriptedClient()
    {
        api.setBaseUrl(QStringLiteral("http://backoffice.test/api"));
        // The four limits are equal, so a timeout test can use the same 150 ms bound whichever
        // limit governs the call. Changing the value also means revisiting the piece counts of the
        // trickle tests and the lower time bound of the never-ending reply test.
        api.setTimeouts({.requestMs = 150, .uploadMs = 150, .lookupRetryMs = 150, .downloadMs = 150});
    }
    // Nothing but the given manager carried traffic: the client made none of its own.
    bool usedOnlyTheScript() const { return api.findChildren<QNetworkAccessManager*>().isEmpty(); }
};

// The error a call raised, as "<kind>: <text>"; "" when it succeeded.
QString failureOf(const std::function<void()>& call)
{
    // Handlers are tried from top to bottom, so std::exception stands last; placed earlier it
    // would catch types derived from it and their own prefix would be lost. An exception that fits
    // none of the four leaves this function and reaches the test.
    try {
        call();
    } catch (const ApiError& e) {
        return QStringLiteral("ApiError: ") + e.message();
    } catch (const NetworkError& e) {
        return QStringLiteral("NetworkError: ") + NetworkError::kindName(e.kind());
    } catch (const RecordError& e) {
        return QStringLiteral("RecordError: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    // A null QString equals "" in a comparison and is also empty, so callers may test for success
    // with isEmpty() or compare with an empty table cell.
    return {};
}

// Produces real, decodable PNG bytes in memory, so a test can choose the picture's dimensions
// without a fixture file and later compare them with the size the loader hands back.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before being encoded.
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The body is labelled image/png whatever it holds. With "<html>" this gives a reply that arrives
// normally and fails at decoding, which the fallback test uses as one of its three first answers.
ScriptedNetwork::Answer picture(const QByteArray& body, const QString& path = QStringLiteral("/images/a.png"))
{
    ScriptedNetwork::Answer a;
    a.path = path;
    a.headers = {{"Content-Type", "image/png"}};
    a.body = body;
    return a;
}

// A picture loader on a scripted network with a cache folder of its own.
struct ScriptedPictures {
    // The folder and the network are declared before the loader, which is built from both. In
    // reverse order of destruction the loader goes first, and the temporary folder is deleted
    // after it.
    QTemporaryDir cache;
    ScriptedNetwork network;
    PictureLoader loader{&network, cache.path()};
    QSignalSpy ready{&loader, &PictureLoader::pictureReady};
    QSignalSpy failed{&loader, &PictureLoader::pictureFailed};
};

// Its path is the default path of picture(), so an answer built without naming a path belongs to
// this address.
const QString kPicture = QStringLiteral("http://backoffice.test/images/a.png");

// Builds a valid empty JSON list that is exactly as many bytes long as there are pieces: two
// brackets plus pieces - 2 blanks, sent one byte at a time. trickle(3, 20) sends "[ ]" in roughly
// 60 ms. The count must be at least 2, or the body is longer than asked for.
ScriptedNetwork::Answer trickle(int pieces, int everyMs)
{
    ScriptedNetwork::Answer a = ScriptedNetwork::json(200, "[" + QByteArray(pieces - 2, ' ') + "]");
    a.trickleBytes = 1;
    a.trickleEveryMs = everyMs;
    return a;
}
} // namespace

// Addresses, picture paths, headers and reply decoding of the back-office client, and its
// exchanges through a scripted network (no socket is opened).
class TestApiUrls : public QObject {
    Q_OBJECT

private slots:

    // Qt Test runs a slot named X_data before X and then runs X once for each row. The names and
    // types fetched in X must match the columns added here.
    void normalizeUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        // Two additions meet in this row: a bare host gets http, not https, and the missing /api
        // is appended.
        QTest::newRow("no scheme") << "pos.example.com"
                                   << "http://pos.example.com/api";
        QTest::newRow("blanks and slashes") << "  https://Api.Example.com/api//  "
                                            << "https://Api.Example.com/api";
        QTest::newRow("own /api/ ending") << "http://host/api/"
                                          << "http://host/api";
        // The ending is recognised without regard to case and kept as typed. A case-sensitive
        // check would give "/API/api" here.
        QTest::newRow("capital API ending") << "http://host/API"
                                            << "http://host/API";
        QTest::newRow("path without api") << "https://pos.example.com/tenant/"
                                          << "https://pos.example.com/tenant/api";
        QTest::newRow("secure localhost") << "https://LOCALHOST/api"
                                          << "http://LOCALHOST/api";
        // The scheme drops to http but the port is kept, so 8443 appears in the result although it
        // came with a secure address.
        QTest::newRow("secure loopback") << "https://127.0.0.1:8443"
                                         << "http://127.0.0.1:8443/api";
        // Changing the scheme and completing the path are independent: the 10. host loses https,
        // and "/x" still gets its /api.
        QTest::newRow("secure 10.") << "https://10.1.2.3/x"
                                    << "http://10.1.2.3/x/api";
        QTest::newRow("secure 192.168.") << "https://192.168.1.5/api"
                                         << "http://192.168.1.5/api";
        QTest::newRow("secure 172.16") << "https://172.16.0.1/api"
                                       << "http://172.16.0.1/api";
        QTest::newRow("secure 172.31") << "https://172.31.255.1/api"
                                       << "http://172.31.255.1/api";
        // This row and the next sit just outside the private range, whose second number runs from
        // 16 to 31. With 15 and 32 the address must keep https, so a test on the prefix "172."
        // alone would fail.
        QTest::newRow("secure 172.15 stays") << "https://172.15.0.1/api"
                                             << "https://172.15.0.1/api";
        QTest::newRow("secure 172.32 stays") << "https://172.32.0.1/api"
                                             << "https://172.32.0.1/api";
        // The host is public, so port 5000 is what turns https into http. The next row has the
        // same host without the port and keeps its scheme.
        QTest::newRow("port 5000") << "https://api.example.com:5000"
                                   << "http://api.example.com:5000/api";
        QTest::newRow("public secure stays") << "https://api.example.com"
                                             << "https://api.example.com/api";
    }
    void normalizeUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::normalizeUrl(address), expected);
    }

    // The rows stand on both sides of each edge of the range: 15 is refused, 16 and 31 are
    // accepted, 32 is refused. Two pieces are enough for a yes, while a missing or non-numeric
    // second piece gives false instead of an error.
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
        // The base ends in /api but the expected addresses hang off the root without it, since
        // pictures are served beside the API path and not below it.
        const QString base = QStringLiteral("https://api3.pos.example/api");
        const QString root = QStringLiteral("https://api3.pos.example");
        QTest::newRow("empty") << base << ""
                               << "";
        QTest::newRow("blanks") << base << "   "
                                << "";
        QTest::newRow("NULL") << base << "NULL"
                              << "";
        QTest::newRow("backslash") << base << "images\\a.png" << root + "/images/a.png";
        // What stands before "images/" is dropped, so "uploads/images/a.png" and "images/a.png"
        // lead to the same address.
        QTest::newRow("prefix before images") << base << "uploads/images/a.png" << root + "/images/a.png";
        // No images folder is invented for a bare name; it goes directly under the root.
        QTest::newRow("bare name") << base << "a.png" << root + "/a.png";
        QTest::newRow("rooted path") << base << "/static/a.png" << root + "/static/a.png";
        // Rebasing keeps the part from /images/ onwards and takes scheme, host and port from the
        // base. Here http and port 5000 both vanish, because the base is https without a port.
        QTest::newRow("localhost rebased") << base << "http://localhost:5000/images/x.png" << root + "/images/x.png";
        QTest::newRow("192.168 rebased") << base << "http://192.168.1.9/uploads/images/x.png" << root + "/images/x.png";
        QTest::newRow("10. rebased") << base << "http://10.0.0.7/images/x.png" << root + "/images/x.png";
        QTest::newRow("service host rebased")
            << base << "https://cdn.kirralocloud.com/images/x.png" << root + "/images/x.png";
        // Host and picture path already agree with the base, so the port shows the effect: 7000
        // gives way to the base's 5000. The slash after /api in the base leaves no trace in the
        // result.
        QTest::newRow("API host rebased") << "http://10.0.0.2:5000/api/"
                                          << "http://10.0.0.2:7000/images/x.png"
                                          << "http://10.0.0.2:5000/images/x.png";
        QTest::newRow("public host kept") << base << "https://other.example.org/images/x.png"
                                          << "https://other.example.org/images/x.png";
        // The host is local, but without an /images/ part there is nothing to carry over to the
        // base, so the address is returned unchanged.
        QTest::newRow("local without images kept") << base << "http://localhost/pics/x.png"
                                                   << "http://localhost/pics/x.png";
        // Picture addresses follow narrower rules than normalizeUrl: a 172.16 host, and port 5000
        // in the row below, change the scheme there but do not cause rebasing here.
        QTest::newRow("172 range kept") << base << "http://172.16.0.5/images/x.png"
                                        << "http://172.16.0.5/images/x.png";
        QTest::newRow("port 5000 kept") << base << "http://8.8.8.8:5000/images/x.png"
                                        << "http://8.8.8.8:5000/images/x.png";
    }
    void resolveImageUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        ApiService api;
        api.setBaseUrl(base);
        QCOMPARE(api.resolveImageUrl(path), expected);
    }

    void headers_data()
    {
        QTest::addColumn<std::optional<QString>>("branch");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected"); // name, value, name, value ...
        QTest::newRow("no branch, no header") << std::optional<QString>() << QStringList() << QStringList();
        // An unset branch and an empty one differ: the first sends no header, the second sends
        // X-Branch-Id with an empty value. This is why the column is an optional and not a plain
        // string.
        QTest::newRow("empty branch, empty header")
            << std::optional<QString>(QString()) << QStringList() << QStringList{"X-Branch-Id", ""};
        // QHash keys are case-sensitive, so simply inserting "X-Branch-Id" would leave the
        // caller's "x-branch-id" beside it. Comparing the whole map makes such a leftover fail the
        // row.
        QTest::newRow("branch replaces an extra of that name")
            << std::optional<QString>(QStringLiteral("2"))
            << QStringList{"x-branch-id", "9", "Content-Type", "application/json"}
            << QStringList{"Content-Type", "application/json", "X-Branch-Id", "2"};
    }
    void headers()
    {
        QFETCH(std::optional<QString>, branch);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, expected);
        ApiService api;
        api.setBranchId(branch);
        // The flat list is read in pairs, name then value; the i + 1 bound ignores a last name
        // that has no value. Comparing hashes makes the order of the pairs irrelevant.
        QHash<QString, QString> extraMap;
        for (qsizetype i = 0; i + 1 < extra.size(); i += 2)
            extraMap.insert(extra.at(i), extra.at(i + 1));
        QHash<QString, QString> expectedMap;
        for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
            expectedMap.insert(expected.at(i), expected.at(i + 1));
        QCOMPARE(api._headers(extraMap), expectedMap);
    }

    void decodeBody_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("expected");
        // These two bytes reveal which decoding was used: UTF-8 reads them as the single letter é,
        // Latin-1 as the two characters Ã and ©.
        const QByteArray eAcute("\xc3\xa9");
        QTest::newRow("json without charset is UTF-8") << eAcute << "application/json" << QStringLiteral("é");
        QTest::newRow("text without charset is Latin-1") << eAcute << "text/plain" << QStringLiteral("Ã©");
        QTest::newRow("no type is Latin-1") << eAcute << "" << QStringLiteral("Ã©");
        QTest::newRow("named charset") << eAcute << "text/html; charset=utf-8" << QStringLiteral("é");
        QTest::newRow("quoted charset") << eAcute << "application/json; charset=\"UTF-8\"" << QStringLiteral("é");
        // An unknown charset name does not bring back the UTF-8 default that JSON has when no
        // charset is given; the bytes are read as Latin-1.
        QTest::newRow("unknown charset is Latin-1")
            << eAcute << "application/json; charset=x-unknown" << QStringLiteral("Ã©");
    }
    void decodeBody()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::decodeBody(bytes, contentType), expected);
    }

    // List replies and an order write's answer are read from their bytes; whatever that reading
    // cannot take must come out as the decoded text's reading always gave it.
    void jsonRepliesReadAsBefore_data()
    {
        QTest::addColumn<QString>("call"); // "menu", "create", or "refused" (a create answered 202)
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // the products' or the customer's names, or the failure
        const QString menu = QStringLiteral("menu"), create = QStringLiteral("create");
        QTest::newRow("UTF-8") << menu << QByteArray("application/json")
                               << QByteArray(
                                      "[{\"id\":1,\"name\":\"Caf\xc3\xa9 \xe1\x9e\x80\"},{\"id\":2,\"name\":\"Tea\"}]")
                               << QStringLiteral("Café ក|Tea");
        // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it. The byte must
        // become one U+FFFD while the quote still closes the string, so the record survives with a
        // damaged name instead of being lost.
        QTest::newRow("bytes that are not UTF-8")
            << menu << QByteArray("application/json") << QByteArray("[{\"id\":1,\"name\":\"Caf\xe9\"}]")
            << QStringLiteral("Caf\uFFFD");
        // The same bytes as the row above, now with a charset that gives E9 a meaning. The reader
        // has to honour the header before it treats the body as UTF-8.
        QTest::newRow("Latin-1 named") << menu << QByteArray("application/json; charset=iso-8859-1")
                                       << QByteArray("[{\"id\":1,\"name\":\"Caf\xe9\"}]") << QStringLiteral("Café");
        // A record that cannot be read is left out, the others kept.
        QTest::newRow("a bad field and an element that is no object")
            << menu << QByteArray("application/json") << QByteArray(R"([{"id":"one"},5,{"id":3,"name":"Tea"}])")
            << QStringLiteral("Tea");
        QTest::newRow("not a list") << menu << QByteArray("application/json") << QByteArray(R"({"message":"no"})")
                                    << QStringLiteral("RecordError: The reply is not a JSON array");
        QTest::newRow("order, UTF-8") << create << QByteArray("application/json")
                                      << QByteArray("{\"id\":9,\"customerName\":\"Caf\xc3\xa9 \xe1\x9e\x80\"}")
                                      << QStringLiteral("Café ក");
        QTest::newRow("order, bytes that are not UTF-8")
            << create << QByteArray("application/json") << QByteArray("{\"id\":9,\"customerName\":\"Caf\xe9\"}")
            << QStringLiteral("Caf\uFFFD");
        QTest::newRow("order, Latin-1 named")
            << create << QByteArray("application/json; charset=iso-8859-1")
            << QByteArray("{\"id\":9,\"customerName\":\"Caf\xe9\"}") << QStringLiteral("Café");
        // The body breaks off after a comma, so parsing itself fails. The expected text is a
        // general message for the operator, unlike the row below, where valid JSON has the wrong
        // shape.
        QTest::newRow("order, not JSON") << create << QByteArray("application/json") << QByteArray("{\"id\":9,")
                                         << QStringLiteral("RecordError: The back office sent a reply the terminal "
                                                           "cannot read");
        QTest::newRow("order, not an object") << create << QByteArray("application/json") << QByteArray("[1]")
                                              << QStringLiteral("RecordError: The reply is not a JSON object");
        // A success status the write does not take is refused with the back office's own reason.
        QTest::newRow("order refused with a 202") << QStringLiteral("refused") << QByteArray("application/json")
                                                  << QByteArray(R"({"message":"Kitchen closed"})")
                                                  << QStringLiteral("ApiError: Failed to create order: Kitchen closed "
                                                                    "(HTTP 202)");
    }
    void jsonRepliesReadAsBefore()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        ScriptedClient c;
        // "create" and "refused" run the same order write and differ just in this status, 201
        // against 202. Menu rows get 200.
        const int status = call == QLatin1String("create") ? 201 : call == QLatin1String("refused") ? 202 : 200;
        ScriptedNetwork::Answer answer = ScriptedNetwork::json(status, body);
        // Replaces the headers of the ready-made JSON answer, so the row's content type and
        // charset are what the client sees.
        answer.headers = {{"Content-Type", contentType}};
        c.network.answer(answer);
        QStringList names;
        const QString failure = failureOf([&] {
            if (call != QLatin1String("menu")) {
                const Json order = awaitTask(orderWritesForTests(c.api).createOrder(Json{{"items", Json::array()}}));
                names << QString::fromStdString(order.value("customerName", std::string()));
                return;
            }
            for (const Product& p : awaitTask(c.api.fetchMenuProducts()))
                names << p.name;
        });
        // A failure takes precedence over the names, so an error row states its error text and a
        // good row its names joined by "|".
        QCOMPARE(failure.isEmpty() ? names.join(QLatin1Char('|')) : failure, expected);
    }

    // The menu's own reader and the common list reader leave out the same bad records.
    void aBadRecordIsLeftOutEitherWay()
    {
        ScriptedClient c;
        // Two kinds of bad record follow the good one. "two" is not a number, while 1e308 is a
        // finite double in valid JSON, so that record has to be turned down for its value and not
        // by the parser.
        c.network.answer(ScriptedNetwork::json(200, R"([{"id":1},{"id":"two"},{"id":3,"price":1e308}])"));
        const QList<Product> streamed = awaitTask(c.api.fetchMenuProducts());
        // The size check comes first because a failed QCOMPARE leaves the test, so first() is not
        // called on an empty list.
        QCOMPARE(streamed.size(), 1);
        QCOMPARE(streamed.first().id, 1);
        // The same body is queued again, so both readers judge identical input.
        c.network.answer(ScriptedNetwork::json(200, R"([{"id":1},{"id":"two"},{"id":3,"price":1e308}])"));
        const QList<Product> all = awaitTask(c.api.fetchAllProducts());
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().id, 1);
    }

    void encodeComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash stays in its segment") << "N/A"
                                                    << "N%2FA";
        // A blank becomes %20 and not "+", which stands for a blank in form data but is a literal
        // plus in a path. Parentheses stay as they are.
        QTest::newRow("blanks") << "Dine-in (Ground - T1)"
                                << "Dine-in%20(Ground%20-%20T1)";
        QTest::newRow("query delimiters") << "a&b=c?#"
                                          << "a%26b%3Dc%3F%23";
        // The input counts as raw text even if it looks encoded: its "%" becomes %25 and the
        // digits 25 follow, giving 100%2525. Encoding a value twice would therefore change it.
        QTest::newRow("percent once") << "100%25"
                                      << "100%2525";
        // The letter is U+1780, whose UTF-8 form is the three bytes E1 9E 80; they are escaped
        // byte by byte.
        QTest::newRow("Khmer as UTF-8") << QStringLiteral("ក") << "%E1%9E%80";
        QTest::newRow("marks kept") << "-_.!~*'()"
                                    << "-_.!~*'()";
    }
    void encodeComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ApiService::encodeComponent(text), expected);
    }

    void isoUtc()
    {
        // Midnight at seven hours ahead of UTC is 17:00 on the day before, so day and month change
        // as well as the hour. A fixed offset in seconds keeps the test independent of the
        // machine's zone and its time zone data. The milliseconds are written even when zero.
        const QDateTime phnomPenh(QDate(2025, 7, 1), QTime(0, 0), QTimeZone(7 * 3600));
        QCOMPARE(ApiService::isoUtc(phnomPenh), QStringLiteral("2025-06-30T17:00:00.000Z"));
    }

    // ---- Exchanges through a scripted network ----------------------------------------------

    void everyCallGoesThroughTheGivenManager()
    {
        ScriptedClient c;
        c.api.setBranchId(QStringLiteral("3"));
        c.network.answer(ScriptedNetwork::json(200, "[]", QStringLiteral("/api/orders")));
        c.network.answer(ScriptedNetwork::json(201, R"({"id":9})", QStringLiteral("/api/orders")));
        // A 204 has no body, so the delete must count as done without trying to read JSON.
        c.network.answer(ScriptedNetwork::json(204, "", QStringLiteral("/api/orders/9")));
        c.network.answer(
            ScriptedNetwork::json(200, R"({"url":"/images/a.png"})", QStringLiteral("/api/images/upload")));
        ScriptedNetwork::Answer logo;
        logo.path = QStringLiteral("/images/a.png");
        // The explicit length makes this a four-byte body compared byte for byte. It is no
        // decodable picture, which does not matter because fetchBytes hands back raw bytes.
        logo.body = QByteArray("\x89PNG", 4);
        c.network.answer(logo);

        // The calls are awaited one after another, so the requests are recorded in a fixed order
        // that can be compared line by line.
        QVERIFY(awaitTask(c.api.fetchOrders()).isEmpty());
        QCOMPARE(awaitTask(orderWritesForTests(c.api).createOrder(Json{{"items", Json::array()}}))["id"], 9);
        awaitTask(orderWritesForTests(c.api).deleteOrder(9));
        // The stored path comes from the upload's reply, "/images/a.png", and is then resolved
        // against the base. The download therefore goes to the root of the host and not below
        // /api.
        const QString stored = awaitTask(c.api.uploadImageBytes("bytes", QStringLiteral("a.png")));
        const ApiBytes picture = awaitTask(c.api.fetchBytes(c.api.resolveImageUrl(stored)));
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.body, QByteArray("\x89PNG", 4));

        const QList<ScriptedNetwork::Request>& seen = c.network.requests();
        // The "-" default stands for a header that was not sent, which keeps it apart from one
        // sent with an empty value.
        QStringList lines;
        for (const auto& r : seen)
            lines << QString::fromLatin1(r.verb + ' ') + r.url.toString() + QStringLiteral(" branch=")
                    + QString::fromLatin1(r.headers.value("X-Branch-Id", "-"));
        const QStringList expected{
            QStringLiteral("GET http://backoffice.test/api/orders branch=3"),
            QStringLiteral("POST http://backoffice.test/api/orders branch=3"),
            QStringLiteral("DELETE http://backoffice.test/api/orders/9 branch=3"),
            // The upload and the picture download carry no header of ours.
            QStringLiteral("POST http://backoffice.test/api/images/upload branch=-"),
            QStringLiteral("GET http://backoffice.test/images/a.png branch=-"),
        };
        QCOMPARE(lines, expected);
        QCOMPARE(seen.at(1).body, QByteArray(R"({"items":[]})"));
        QVERIFY(c.usedOnlyTheScript());
        QCOMPARE(c.failures.count(), 0);
    }

    void neverEndingReplyTimesOutAtTheLimit_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("endpoint") << false;
        QTest::newRow("picture download") << true;
    }
    void neverEndingReplyTimesOutAtTheLimit()
    {
        QFETCH(bool, download);
        ScriptedClient c;
        ScriptedNetwork::Answer hang;
        hang.neverEnds = true;
        c.network.answer(hang);
        QElapsedTimer clock;
        clock.start();
        const QString error = download
            ? failureOf([&] { awaitTask(c.api.fetchBytes(QStringLiteral("http://cdn.test/a.png"))); })
            : failureOf([&] { awaitTask(c.api.fetchOrders()); });
        const qint64 took = clock.elapsed();
        QCOMPARE(error, QStringLiteral("NetworkError: TimeoutError"));
        // The lower bound shows that the client did not give up before its 150 ms limit. The upper
        // one is wide to allow for a slow machine, yet still fails if the limit is ignored.
        QVERIFY2(took >= 150, qPrintable(QString::number(took)));
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(c.network.abortedReplies(), 1); // abandoned, so a late answer cannot count
        // Only the back-office calls mark the terminal offline.
        QCOMPARE(c.failures.count(), download ? 0 : 1);
        // One request means that a timeout is reported at once and not followed by a silent second
        // try.
        QCOMPARE(c.network.requests().size(), 1);
        QVERIFY(c.usedOnlyTheScript());
    }

    // The limit covers the whole exchange: a server that keeps sending a little never resets it.
    void trickledBodyIsBoundedAsAWhole_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("error");
        // At 20 ms a byte, 40 pieces need about 800 ms and must hit the 150 ms limit, while 3
        // pieces need about 60 ms and must pass. A limit restarted by each byte would let both
        // through.
        QTest::newRow("endpoint, past the limit") << false << 40 << "NetworkError: TimeoutError";
        QTest::newRow("endpoint, within it") << false << 3 << "";
        QTest::newRow("picture, past the limit") << true << 40 << "NetworkError: TimeoutError";
        QTest::newRow("picture, within it") << true << 3 << "";
    }
    void trickledBodyIsBoundedAsAWhole()
    {
        QFETCH(bool, download);
        QFETCH(int, pieces);
        QFETCH(QString, error);
        ScriptedClient c;
        c.network.answer(trickle(pieces, 20)); // one byte every 20 ms: never 150 ms of silence
        QString failure;
        if (download) {
            failure = failureOf([&] {
                const ApiBytes got = awaitTask(c.api.fetchBytes(QStringLiteral("http://cdn.test/a.png")));
                QCOMPARE(got.body.size(), qsizetype(pieces));
            });
        } else {
            failure = failureOf([&] { QVERIFY(awaitTask(c.api.fetchOrders()).isEmpty()); });
        }
        QCOMPARE(failure, error);
        // A timed-out exchange has to be aborted, while one that finished in time must leave no
        // aborted reply behind.
        QCOMPARE(c.network.abortedReplies(), error.isEmpty() ? 0 : 1);
    }

    void failedExchanges_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("networkError"); // QNetworkReply::NetworkError; 0: an answer
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("failures");
        // An answer from the server, even a 500 or an unreadable body, shows that the back office
        // was reached, so the failure count stays 0. The two transport errors at the end of the
        // table raise it to 1.
        QTest::newRow("500") << 500 << QByteArray(R"({"message":"boom"})") << 0 << "ApiError: Failed to load orders"
                             << 0;
        QTest::newRow("404") << 404 << QByteArray() << 0 << "ApiError: Failed to load orders" << 0;
        QTest::newRow("malformed body") << 200 << QByteArray("[{\"id\":") << 0 << "RecordError" << 0;
        QTest::newRow("object, not a list") << 200 << QByteArray("{}") << 0 << "RecordError" << 0;
        QTest::newRow("refused") << 0 << QByteArray() << int(QNetworkReply::ConnectionRefusedError)
                                 << "NetworkError: SocketError" << 1;
        QTest::newRow("TLS") << 0 << QByteArray() << int(QNetworkReply::SslHandshakeFailedError)
                             << "NetworkError: TlsHandshakeError" << 1;
    }
    void failedExchanges()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, networkError);
        QFETCH(QString, error);
        QFETCH(int, failures);
        ScriptedClient c;
        ScriptedNetwork::Answer a = ScriptedNetwork::json(status, body);
        // QNetworkReply::NoError is 0, so a zero cell leaves the answer's own error field alone.
        if (networkError)
            a.error = QNetworkReply::NetworkError(networkError);
        c.network.answer(a);
        const QString failure = failureOf([&] { awaitTask(c.api.fetchOrders()); });
        // Just the beginning is compared, because the table gives "RecordError" without the
        // message that follows it.
        QVERIFY2(failure.startsWith(error), qPrintable(failure));
        QCOMPARE(c.failures.count(), failures);
        QVERIFY(c.usedOnlyTheScript());
    }

    // A path value of "." or ".." would be a dot segment and move the request to another path
    // (a pass code ".." would read GET /api/orders); such values never leave the terminal.
    void dotSegmentsAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("sentPath"); // empty: refused before any request
        // These names serve twice: as keys of the call table in the test and as the words the
        // error message must contain. Renaming one means changing the table and the client's
        // message too.
        const QStringList calls{"pass code", "service type",      "cashier id",
                                "card code", "modifier group id", "client code"};
        for (const QString& call : calls) {
            QTest::addRow("%s ..", qPrintable(call)) << ".." << call << "";
            QTest::addRow("%s .", qPrintable(call)) << "." << call << "";
        }
        // A dot segment is exactly "." or "..". Three dots, a leading dot, or ".." joined to an
        // encoded slash are ordinary names and must be sent.
        QTest::newRow("three dots are a name") << "..."
                                               << "pass code"
                                               << "/api/orders/by-passcode/...";
        QTest::newRow("dot name") << ".a"
                                  << "cashier id"
                                  << "/api/shifts/active/.a";
        QTest::newRow("dots and slash stay one segment") << "../x"
                                                         << "card code"
                                                         << "/api/membership-cards/lookup/..%2Fx";
    }
    void dotSegmentsAreRefused()
    {
        QFETCH(QString, value);
        QFETCH(QString, call);
        QFETCH(QString, sentPath);
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("clientDirectoryUrl"), QStringLiteral("http://directory.test/api")}});
        ScriptedClient c;
        // Used by the rows whose value is acceptable. Their outcome is not compared, just the
        // address requested, so a plain 404 is enough.
        c.network.answer(ScriptedNetwork::json(404, ""));
        const std::map<QString, std::function<void()>> calls{
            {"pass code", [&] { awaitTask(c.api.fetchOrderByPassCode(value)); }},
            {"service type", [&] { awaitTask(c.api.fetchPendingOrderByServiceType(value)); }},
            {"cashier id", [&] { awaitTask(c.api.fetchActiveShift(value)); }},
            {"card code", [&] { awaitTask(c.api.lookupMembershipCard(value)); }},
            {"modifier group id", [&] { awaitTask(c.api.deleteModifierGroup(value)); }},
            {"client code", [&] { awaitTask(c.api.lookupClient(value)); }},
        };
        const QString failure = failureOf(calls.at(call));
        // The settings are process-wide, so they are reset before the first check. A failing check
        // returns from the test at once and would otherwise leave the directory address set for
        // later tests.
        InstallationSettings::setForTesting({});
        if (sentPath.isEmpty()) {
            QCOMPARE(failure,
                     QStringLiteral("ApiError: Invalid %1 \"%2\": a dot segment would change the request path")
                         .arg(call, value));
            QVERIFY(c.network.requests().isEmpty());
        } else {
            QCOMPARE(c.network.requests().size(), 1);
            // The fully encoded form keeps escapes visible, so "..%2Fx" can be told from a real
            // slash.
            QCOMPARE(c.network.requests().first().url.toString(QUrl::FullyEncoded),
                     QStringLiteral("http://backoffice.test") + sentPath);
        }
        QCOMPARE(c.failures.count(), 0);
    }

    // Pictures: one request per address however many ask, the disk cache first, then one
    // direct load, then the caller's fallback.
    void pictureWithoutAddressAsksNothing()
    {
        ScriptedPictures p;
        // An empty address gives a null picture and already counts as failed, so the caller can go
        // straight to its fallback without waiting for a signal.
        QVERIFY(p.loader.picture(QString()).isNull());
        QVERIFY(p.loader.hasFailed(QString()));
        QVERIFY(p.loader.hasFailed(ApiService().resolveImageUrl(QStringLiteral(" NULL "))));
        // Gives work posted to the event loop a chance to run; without it a request started late
        // would escape the check below.
        QCoreApplication::processEvents();
        QVERIFY(p.network.requests().isEmpty());
        QCOMPARE(p.ready.count() + p.failed.count(), 0);
    }

    void pictureLoadsOncePerAddress_data()
    {
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("small") << QSize(120, 80) << QSize(120, 80);
        // The longer side is brought down to maxSide and the 2:1 shape is kept, so the height
        // becomes half of it.
        QTest::newRow("large, scaled down")
            << QSize(2000, 1000) << QSize(PictureLoader::maxSide, PictureLoader::maxSide / 2);
    }
    void pictureLoadsOncePerAddress()
    {
        QFETCH(QSize, sent);
        ScriptedPictures p;
        p.network.answer(picture(png(sent)));
        QVERIFY(p.loader.picture(kPicture).isNull()); // a tile
        QVERIFY(p.loader.picture(kPicture).isNull()); // another tile, the same address
        QVERIFY(!p.loader.hasFailed(kPicture));
        // picture() has returned null and the load goes on in the event loop, which this macro
        // keeps running until the signal arrives or its waiting time is over.
        QTRY_COMPARE(p.ready.count(), 1);
        QCOMPARE(p.ready.first().first().toString(), kPicture);
        QTEST(p.loader.picture(kPicture).size(), "kept");
        QCOMPARE(p.network.requests().size(), 1);
        // PreferCache takes a stored copy when there is one and otherwise goes to the network, so
        // an empty cache folder still leads to a request.
        QCOMPARE(p.network.requests().first().cacheLoad, QNetworkRequest::PreferCache);
        QCOMPARE(p.failed.count(), 0);
    }

    void pictureFallsBackToADirectLoad_data()
    {
        // The three first answers fail at different stages: the connection, the HTTP status and
        // the decoding of the image. They must lead to the same second load.
        QTest::addColumn<ScriptedNetwork::Answer>("first");
        ScriptedNetwork::Answer refused;
        refused.error = QNetworkReply::ConnectionRefusedError;
        QTest::newRow("network error") << refused;
        QTest::newRow("server error") << ScriptedNetwork::json(500, "{}");
        QTest::newRow("not a picture") << picture("<html>");
    }
    void pictureFallsBackToADirectLoad()
    {
        QFETCH(ScriptedNetwork::Answer, first);
        // The log is shared by the whole process. Clearing it ensures that the entry found at the
        // end was written by this load, not by an earlier test using the same address.
        LogService::clear();
        ScriptedPictures p;
        // The first answer is for the load through the cache, the second for the direct one, so
        // the order of queuing matters.
        p.network.answer(first);
        p.network.answer(picture(png(QSize(10, 10))));
        p.loader.picture(kPicture);
        QTRY_COMPARE(p.ready.count(), 1);
        QCOMPARE(p.failed.count(), 0);
        QVERIFY(!p.loader.picture(kPicture).isNull());
        const QList<ScriptedNetwork::Request>& seen = p.network.requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).cacheLoad, QNetworkRequest::PreferCache);
        // The second load bypasses the cache and does not save to it, so a bad stored copy cannot
        // spoil the retry.
        QCOMPARE(seen.at(1).cacheLoad, QNetworkRequest::AlwaysNetwork);
        QVERIFY(!seen.at(1).cacheSave);
        QCOMPARE(seen.at(1).url.toString(), kPicture);
        const QList<LogEntry> logs = LogService::logs();
        QVERIFY(std::any_of(logs.begin(), logs.end(), [](const LogEntry& e) {
            return e.message.contains(kPicture) && e.message.contains(QStringLiteral("direct"));
        }));
    }

    void pictureFailsAfterBothLoads()
    {
        ScriptedPictures p;
        p.network.answer(ScriptedNetwork::json(404, "{}"));
        p.network.answer(ScriptedNetwork::json(404, "{}"));
        p.loader.picture(kPicture);
        QTRY_COMPARE(p.failed.count(), 1);
        QCOMPARE(p.failed.first().first().toString(), kPicture);
        QVERIFY(p.loader.hasFailed(kPicture));
        QCOMPARE(p.ready.count(), 0);
        // A failed address stays on its fallback: painting it again asks nothing more.
        QVERIFY(p.loader.picture(kPicture).isNull());
        // Lets a wrongly started third load show itself before the count is taken. The two
        // requests are the cached and the direct load.
        QCoreApplication::processEvents();
        QCOMPARE(p.network.requests().size(), 2);
    }

    // A picture that failed while the back office could not be reached loads once the terminal
    // is back online; until then it stays on its fallback.
    void pictureTriedAgainWhenBackOnline()
    {
        ScriptedPictures p;
        ScriptedNetwork::Answer refused;
        refused.error = QNetworkReply::ConnectionRefusedError;
        // Two refusals are needed, one per load; with a single one the direct load would not be
        // scripted to fail as well.
        p.network.answer(refused);
        p.network.answer(refused);
        p.loader.picture(kPicture);
        QTRY_COMPARE(p.failed.count(), 1);

        // A real listening socket on the loopback address, with a port picked by the system. It
        // has to stay alive until the connection check is done.
        QTcpServer backOffice; // what the connectivity probe reaches
        QVERIFY(backOffice.listen(QHostAddress::LocalHost));
        ConnectivityService* watch = ConnectivityService::instance();
        // The port is captured by value, so the provider stored in the shared service does not
        // refer to the local server object.
        const quint16 port = backOffice.serverPort();
        watch->setBaseUrlProvider([port] { return QStringLiteral("http://127.0.0.1:%1/api").arg(port); });
        // Going offline first makes the successful check a real change from offline to online. The
        // next line confirms that going offline does not clear the failure by itself.
        watch->markOffline();
        QVERIFY(p.loader.hasFailed(kPicture));
        QVERIFY(awaitTask(watch->checkConnection()));
        // The service outlives this test, so the provider is removed before the server and its
        // port go away.
        watch->setBaseUrlProvider({});
        QVERIFY(!p.loader.hasFailed(kPicture));

        // Queued after coming back online, so the new load has an answer waiting. Clearing the
        // mark loads nothing by itself; the next picture() call starts the request.
        p.network.answer(picture(png(QSize(10, 10))));
        QVERIFY(p.loader.picture(kPicture).isNull());
        QTRY_COMPARE(p.ready.count(), 1);
        QVERIFY(!p.loader.picture(kPicture).isNull());
        // Two refused loads plus one new one. The retry succeeds at its first load, so no direct
        // load follows.
        QCOMPARE(p.network.requests().size(), 3);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output is included below, where the
// full class definition is already known.
KIRRALO_TEST_GUILESS_MAIN(TestApiUrls)
} // namespace test_api_urls
#include "test_api_urls.moc"
