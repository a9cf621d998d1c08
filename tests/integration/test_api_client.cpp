#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "log_capture.h"
#include "order_writes.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/installation_settings.h"
#include "shell/log_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace test_api_client {

using Json = nlohmann::ordered_json;

// The back-office client's request rules, checked by the stand-in's request journal.
class TestApiClient : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    // A reference into m_env, so m_env has to be declared first: members are built in the order
    // they are declared.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    // Declared before m_orderWrites, which is built from it. Turning the two around would hand out
    // a client that is not constructed yet.
    ApiService m_api;
    // The client's order writes, which only the pending-writes door makes in the application.
    const OrderWriteClient m_orderWrites = orderWritesForTests(m_api);
    // Counts the client's networkFailure signals since init(). Comparing it with 0, 1 or 2 tells a
    // network-level failure from an answer with a bad status, which must leave it alone.
    int m_failures = 0;

    // Runs a client call to its end, so tests read as plain sequential code. What the task throws
    // comes out here, which is why the try blocks below are put around wait() itself. A task
    // without a result picks the non-template overload.
    template <class T>
    static T wait(QCoro::Task<T>&& task)
    {
        return awaitTask(std::move(task));
    }
    static void wait(QCoro::Task<void>&& task) { awaitTask(std::move(task)); }

    // Throws when the value is not a JSON string, so a null or a number where text is expected
    // fails the test instead of passing as an empty string.
    static QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

    // The requested paths in journal order and without their queries, for tests where the sequence
    // of attempts matters.
    QStringList journalPaths()
    {
        QStringList paths;
        for (const Json& entry : m_backoffice.journal())
            paths << text(entry["path"]);
        return paths;
    }
    Json lastRequest()
    {
        const Json journal = m_backoffice.journal();
        // back() on an empty array is undefined, so an empty journal gives an empty object
        // instead. The entry is returned by value because the journal copy it sits in ends with
        // this method.
        return journal.empty() ? Json::object() : journal.back();
    }
    // A failing QVERIFY returns only from this helper: the failure is recorded, but the test that
    // called it goes on to its next line.
    void script(const Json& s) { QVERIFY(m_backoffice.script(s)); }

    // Any error's text, or "" when the call succeeded.
    template <class F>
    static QString errorOf(F&& call)
    {
        // Takes everything derived from std::exception, whether the client or the JSON library
        // raised it. Tests that care about the type or its kind catch it themselves instead.
        try {
            call();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Connected once for the whole class. In init() each row would add another connection, and
        // one failure would then be counted several times.
        connect(&m_api, &ApiService::networkFailure, this, [this] { ++m_failures; });
    }
    void init()
    {
        QVERIFY(m_env.prepare());
        // Needed before each row, since networkFailureCallsTheHook() leaves the client pointed at
        // a closed port.
        m_api.setBaseUrl(m_backoffice.apiUrl());
        // No value at all, which differs from an empty text: the first sends no branch header, the
        // second sends an empty one.
        m_api.setBranchId(std::nullopt);
        // An empty initialiser gives each limit its default again, undoing the short limits some
        // tests set.
        m_api.setTimeouts({});
        m_failures = 0;
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The three states the optional can be in. "Not set" and "set to nothing" must stay apart on
    // the wire, so they get a row each.
    void branchHeader_data()
    {
        QTest::addColumn<std::optional<QString>>("branch");
        QTest::newRow("no branch sends none") << std::optional<QString>();
        QTest::newRow("empty branch sends an empty header") << std::optional<QString>(QStringLiteral(""));
        QTest::newRow("branch 2") << std::optional<QString>(QStringLiteral("2"));
    }
    void branchHeader()
    {
        QFETCH(std::optional<QString>, branch);
        m_api.setBranchId(branch);
        QCOMPARE(wait(m_api.fetchCategories()).size(), 6);
        const Json headers = lastRequest()["headers"];
        // Presence is compared before content. For the empty branch the header must be there and
        // hold "", so a client that dropped empty values would fail here, while the row without a
        // branch expects no header at all.
        QCOMPARE(headers.contains("x-branch-id"), branch.has_value());
        if (branch)
            QCOMPARE(text(headers["x-branch-id"]), *branch);
    }

    void uploadSendsNoBranchHeader()
    {
        // A branch is set on purpose: without one, the missing header checked below would prove
        // nothing about uploads.
        m_api.setBranchId(QStringLiteral("2"));
        const QString url = wait(m_api.uploadImageBytes(QByteArray("\x89PNG-bytes"), QStringLiteral("cup.png")));
        QCOMPARE(url, QStringLiteral("/images/1-cup.png"));
        const Json request = lastRequest();
        QCOMPARE(text(request["path"]), QStringLiteral("/api/images/upload"));
        QVERIFY(!request["headers"].contains("x-branch-id"));
        // Only the start is compared, because the boundary text after it is generated for the
        // request.
        QVERIFY(text(request["headers"]["content-type"]).startsWith(QLatin1String("multipart/form-data; boundary=")));
        const QString body = text(request["body"]);
        QVERIFY(body.contains(QLatin1String("Content-Disposition: form-data; name=\"file\"; filename=\"cup.png\"")));
        // The part is declared as plain bytes although the file is named .png: the type is not
        // derived from the name.
        QVERIFY(body.contains(QLatin1String("Content-Type: application/octet-stream")));
    }

    // Two writes, one with a body and one without: the JSON content type must go with the body and
    // be absent when there is none.
    void contentTypeOfWrites()
    {
        m_api.setBranchId(QStringLiteral("1"));
        const Json created =
            wait(m_orderWrites.createOrder(Json{{"serviceType", "Takeaway"}, {"items", Json::array()}}));
        Json request = lastRequest();
        QCOMPARE(text(request["headers"]["content-type"]), QStringLiteral("application/json"));
        // The exact text can be compared because ordered_json keeps keys in the order they were
        // inserted. The library's default json type sorts them, which would put "items" before
        // "serviceType".
        QCOMPARE(text(request["body"]), QStringLiteral(R"({"serviceType":"Takeaway","items":[]})"));

        wait(m_orderWrites.voidOrder(created["id"].get<int>()));
        request = lastRequest();
        QCOMPARE(text(request["path"]), QStringLiteral("/api/orders/%1/void").arg(created["id"].get<int>()));
        QVERIFY(!request["headers"].contains("content-type"));
        QCOMPARE(text(request["body"]), QString());
    }

    void tenderSpellings_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // answers scripted for the three paths; 0: the stand-in's own
        QTest::addColumn<int>("requests");
        QTest::addColumn<QStringList>("names");
        // The client's own fallback tenders, expected whenever the back office gives no usable
        // list: after three 404s, after a server error and after an empty list.
        const QStringList builtIn{"Cash", "ABA KHQR", "Card", "Membership Card"};
        QTest::newRow("third spelling after two 404s") << QList<int>{404, 404, 200} << 3 << QStringList{"Wing"};
        QTest::newRow("404 on all three") << QList<int>{404, 404, 404} << 3 << builtIn;
        QTest::newRow("500 stops the sequence") << QList<int>{500, 0, 0} << 1 << builtIn;
        // A 200 with an empty list ends the search like any other answer, so one request is
        // expected, yet the cashier still gets the built-in tenders.
        QTest::newRow("empty list") << QList<int>{200, 0, 0} << 1 << builtIn;
    }
    // The client tries the next spelling only after a 404. With 404, 404, 200 it makes three
    // requests and returns "Wing"; with 500 first it stops after one request and returns the four
    // built-in names.
    void tenderSpellings()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requests);
        QFETCH(QStringList, names);
        const QStringList paths{"/api/paymentmethods", "/api/PaymentMethods", "/api/payment-methods"};
        for (int i = 0; i < 3; ++i) {
            // Zero means no script for this path. In the rows that use it the client should never
            // get that far, which the request count confirms.
            if (statuses[i] == 0)
                continue;
            // Only a 200 on the last path carries a tender. A 200 on the first path gets "[]",
            // which is what makes the "empty list" row.
            const bool third = statuses[i] == 200 && i == 2;
            script(Json{{"path", paths[i].toStdString()},
                        {"status", statuses[i]},
                        {"body", third ? R"([{"id":7,"name":"Wing","type":"Custom"}])" : "[]"}});
        }
        QStringList got;
        for (const PaymentMethod& m : wait(m_api.fetchPaymentMethods(3)))
            got << m.name;
        QCOMPARE(got, names);
        const Json journal = m_backoffice.journal();
        // Checked before the loop, so that the loop cannot index past the end of the journal when
        // fewer requests were made.
        QCOMPARE(int(journal.size()), requests);
        for (int i = 0; i < requests; ++i) {
            QCOMPARE(text(journal[i]["path"]), paths[i]);
            // The branch here comes from the argument 3, as init() left the client without a
            // branch of its own. Each spelling must repeat the same query.
            QCOMPARE(text(journal[i]["query"]), QStringLiteral("activeOnly=true&branchId=3"));
        }
    }

    void notePresetSpellings_data()
    {
        QTest::addColumn<bool>("allMissing");
        QTest::addColumn<int>("count");
        QTest::newRow("third spelling answers") << false << 9;
        QTest::newRow("404 on all three gives the built-in list") << true << 16;
    }
    void notePresetSpellings()
    {
        QFETCH(bool, allMissing);
        QFETCH(int, count);
        const QStringList paths{"/api/notepresets", "/api/NotePresets", "/api/note-presets"};
        for (int i = 0; i < (allMissing ? 3 : 2); ++i)
            script(Json{{"path", paths[i].toStdString()}, {"status", 404}});
        QCOMPARE(wait(m_api.fetchNotePresets()).size(), count);
        // Holds for both rows: the third spelling is asked for whether it then answers or not, so
        // the journal is the full list in order.
        QCOMPARE(journalPaths(), paths);
        QCOMPARE(text(lastRequest()["query"]), QStringLiteral("activeOnly=true"));
    }

    // Pairs each refusal with the message the client makes of it. A 429 gives a fixed word
    // whatever the body says, a 401 passes on the body's words, and a 401 with an empty body falls
    // back to "Invalid PIN".
    void pinRefusals_data()
    {
        QTest::addColumn<int>("status"); // 0: the stand-in's own answer to a wrong PIN
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("429 locks") << 429 << "Too many attempts"
                                   << "TOO_MANY_REQUESTS";
        QTest::newRow("401 without body") << 401 << ""
                                          << "Invalid PIN";
        QTest::newRow("401 with the back office's words") << 401 << "PIN blocked by manager"
                                                          << "PIN blocked by manager";
        QTest::newRow("wrong PIN") << 0 << ""
                                   << "Invalid PIN";
    }
    void pinRefusals()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        if (status)
            script(Json{{"method", "POST"},
                        {"path", "/api/auth/login-pin"},
                        {"status", status},
                        {"body", body.toStdString()},
                        {"contentType", "text/plain"}});
        try {
            wait(m_api.loginPin(QStringLiteral("0001")));
            // QFAIL leaves the test here, so an accepted PIN never reaches the checks on the
            // request below.
            QFAIL("the PIN was accepted");
        } catch (const ApiError& e) {
            QCOMPARE(e.message(), message);
            // message() is the bare sentence, text() the same with "Exception: " in front. Both
            // forms are fixed here because other tests compare the prefixed one.
            QCOMPARE(e.text(), QStringLiteral("Exception: ") + message);
        }
        // The PIN must travel as a JSON string: as a number, 0001 would lose its leading zeros.
        QCOMPARE(text(lastRequest()["body"]), QStringLiteral(R"({"pin":"0001"})"));
    }

    void pinSignIn()
    {
        const Json user = wait(m_api.loginPin(QStringLiteral("1234")));
        QCOMPARE(text(user["username"]), QStringLiteral("sokha"));
        QCOMPARE(user["roles"], Json::array({"cashier"}));
    }

    // The reply is held for 3000 ms against a limit of 200 ms, so it cannot arrive in time even on
    // a slow machine.
    void requestTimeLimit()
    {
        // Only the request limit is named; the other limits keep their defaults.
        m_api.setTimeouts({.requestMs = 200});
        script(Json{{"path", "/api/products"}, {"delayMs", 3000}});
        try {
            wait(m_api.fetchAllProducts());
            QFAIL("a reply arrived within the limit");
        } catch (const NetworkError& e) {
            QCOMPARE(e.kind(), NetworkError::Kind::timeout);
        }
        // A time-out counts as a network failure like a broken connection does, and is signalled
        // once for the call.
        QCOMPARE(m_failures, 1);
    }

    // A client that gives up on a held reply closes its connection before the reply is due; the
    // stand-in must carry on answering others.
    void heldReplyOutlivesItsClient()
    {
        // Applies to every request on this path, so the abandoned request and the later one are
        // held for the same 300 ms.
        script(Json{{"path", "/api/orders"}, {"delayMs", 300}, {"times", -1}});
        // A plain network manager instead of the client, because the test has to abort the reply
        // itself.
        QNetworkAccessManager net;
        const QNetworkRequest request(QUrl(m_backoffice.apiUrl() + QStringLiteral("/orders")));
        QNetworkReply* abandoned = net.get(request);
        QTRY_COMPARE(journalPaths().size(), 1);
        abandoned->abort();
        // Held as long as the abandoned one and asked later: when it is answered, the abandoned
        // reply's moment has passed.
        QNetworkReply* later = net.get(request);
        // No event loop has run since the request was made, so the reply cannot have finished
        // before the spy is attached.
        QSignalSpy done(later, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(later->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete abandoned;
        delete later;
    }

    // What real networks do to a reply: each is a network-level failure that marks the terminal
    // offline, and a body that keeps trickling is cut off by the request's time limit.
    void networkFaults_data()
    {
        QTest::addColumn<Json>("fault");
        QTest::addColumn<int>("kind");
        // A reset and a dropped connection are different events on the wire, but the client
        // reports both as the same socket kind.
        QTest::newRow("reset") << Json{{"fault", "reset"}} << int(NetworkError::Kind::socket);
        QTest::newRow("dropped") << Json{{"fault", "drop"}} << int(NetworkError::Kind::socket);
        // A body of its own: the usual answer may be shorter than the cut when no order is left.
        const std::string spacedList = '[' + std::string(40, ' ').append("]");
        // The list is 42 bytes long, a bracket, 40 spaces and a bracket, and is cut after 5. It
        // would be valid JSON if it came whole, so the error can only come from the cut.
        QTest::newRow("partial body") << Json{{"status", 200}, {"body", spacedList}, {"bodyBytes", 5}}
                                      << int(NetworkError::Kind::socket);
        // Trickled for 8 s: seconds past the limit, whatever the load.
        const std::string longSpacedList = '[' + std::string(160, ' ').append("]");
        // 162 bytes at one byte each 50 ms take about 8.1 s, against the 3 s limit set in the
        // test. Bytes keep arriving all that time, so a limit that started again with each byte
        // would never end the call.
        QTest::newRow("trickled body") << Json{{"status", 200},
                                               {"body", longSpacedList},
                                               {"trickleBytes", 1},
                                               {"trickleMs", 50}}
                                       << int(NetworkError::Kind::timeout);
    }
    // Each fault must raise a NetworkError of the expected kind and be signalled exactly once. The
    // same client must then work again without being set up anew.
    void networkFaults()
    {
        QFETCH(Json, fault);
        QFETCH(int, kind);
        // Well past what a busy machine takes to tell a reset, or to answer once the network behaves.
        m_api.setTimeouts({.requestMs = 3000});
        Json s = fault;
        s["path"] = "/api/orders";
        // Every time: Qt sends a GET again once when a reused connection closes before the reply.
        s["times"] = -1;
        script(s);
        try {
            wait(m_api.fetchOrders());
            QFAIL("the call succeeded");
        } catch (const NetworkError& e) {
            QCOMPARE(int(e.kind()), kind);
        }
        // One signal for the call, even where Qt has sent the request a second time by itself.
        QCOMPARE(m_failures, 1);
        // The same call answers again once the network behaves.
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(errorOf([this] { wait(m_api.fetchOrders()); }).isEmpty());
    }

    // Statuses outside Qt's list go out as scripted; a script can match one query and add headers.
    // An answer of any status is a reply, not a network failure.
    void scriptedStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("299") << 299;
        QTest::newRow("520") << 520;
    }
    void scriptedStatuses()
    {
        QFETCH(int, status);
        // The query is part of the match, so only the request with all=true gets this status and
        // header.
        script(Json{{"path", "/api/categories"},
                    {"query", "all=true"},
                    {"status", status},
                    {"body", "{}"},
                    {"headers", {{"X-Served-By", "edge-7"}}}});
        QNetworkAccessManager net;
        // Sent while the script is waiting: the same path without the query must pass it by and
        // get the ordinary 200.
        QNetworkReply* plain = net.get(QNetworkRequest(QUrl(m_backoffice.apiUrl() + QStringLiteral("/categories"))));
        QSignalSpy plainDone(plain, &QNetworkReply::finished);
        QVERIFY(plainDone.wait(5000));
        QCOMPARE(plain->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200); // other query: not matched
        QNetworkReply* reply =
            net.get(QNetworkRequest(QUrl(m_backoffice.apiUrl() + QStringLiteral("/categories?all=true"))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->rawHeader("X-Served-By"), QByteArray("edge-7"));
        delete plain;
        delete reply;

        // Scripted a second time for the client's own call, after the raw request above has shown
        // that the status really goes out as asked.
        script(Json{{"path", "/api/categories"}, {"query", "all=true"}, {"status", status}, {"body", "{}"}});
        // The argument true is what makes the client send all=true and so meet the script. Both
        // statuses raise, 299 as well, although it lies in the success range.
        QVERIFY(!errorOf([this] { wait(m_api.fetchCategories(true)); }).isEmpty());
        // The calls raised, but an answer did arrive, so the terminal must not be marked offline.
        QCOMPARE(m_failures, 0);
    }

    void networkFailureCallsTheHook()
    {
        // Finds a port nobody listens on: the probe takes a free one from the system, its number
        // is noted, and the end of the block closes it again. Connections to it are then refused
        // at once instead of timing out.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            closedPort = probe.serverPort();
        }
        m_api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort));
        try {
            wait(m_api.fetchOrders());
            QFAIL("a closed port answered");
        } catch (const NetworkError& e) {
            QCOMPARE(e.kind(), NetworkError::Kind::socket);
        }
        // The first call raises and signals. The counter runs on through the next two calls, so
        // each later check counts from here.
        QCOMPARE(m_failures, 1);

        // The tender list never raises, yet the failure still marks the terminal offline.
        QCOMPARE(wait(m_api.fetchPaymentMethods(1)).size(), 4);
        // One more and not three: the client has three spellings for this list, but a network
        // failure is signalled once and not once for each spelling.
        QCOMPARE(m_failures, 2);

        // A failed upload never does.
        QVERIFY(!errorOf([this] { wait(m_api.uploadImageBytes("x", QStringLiteral("a.png"))); }).isEmpty());
        // The upload raised an error, yet the counter still stands at 2.
        QCOMPARE(m_failures, 2);
    }

    // Each argument holds characters that have a meaning in a URL. The expected path and query
    // show them percent-encoded, so the text stays one path segment or one query value.
    void textsStayInTheirSegment_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        // Unencoded, the slash would split the code into two segments and ask for another address.
        // As %2F it stays one.
        QTest::newRow("pass code N/A") << "passCode"
                                       << "N/A"
                                       << "/api/orders/by-passcode/N%2FA"
                                       << "";
        // Spaces become %20 while the round brackets stay as they are, since they are allowed in a
        // path segment.
        QTest::newRow("service type") << "serviceType"
                                      << "Dine-in (Ground Floor - T1)"
                                      << "/api/orders/service-type/Dine-in%20(Ground%20Floor%20-%20T1)/pending"
                                      << "";
        // The dots are kept, but with both slashes encoded ".." is no segment of its own and
        // cannot lead to a parent path.
        QTest::newRow("cashier id") << "activeShift"
                                    << "sokha/../x"
                                    << "/api/shifts/active/sokha%2F..%2Fx"
                                    << "";
        // Left as they are, "&" would start a new parameter; encoded, "a&b=c" remains the one
        // value of cashierId.
        QTest::newRow("cashier id in query") << "closedShifts"
                                             << "a&b=c"
                                             << "/api/shifts"
                                             << "status=Closed&cashierId=a%26b%3Dc";
        QTest::newRow("card code") << "cardLookup"
                                   << "MB 1/2"
                                   << "/api/membership-cards/lookup/MB%201%2F2"
                                   << "";
        // Also shows the trimming: the spaces around " a&b " are gone from the query, and only
        // then is the rest encoded.
        QTest::newRow("customer search") << "customers"
                                         << " a&b "
                                         << "/api/customers"
                                         << "search=a%26b";
        QTest::newRow("modifier group id") << "deleteGroup"
                                           << "g/1"
                                           << "/api/modifiers/g%2F1"
                                           << "";
        QTest::newRow("branch id in query") << "stock"
                                            << "1&x=2"
                                            << "/api/productstockitems/available"
                                            << "productId=24&branchId=1%26x%3D2";
    }
    void textsStayInTheirSegment()
    {
        QFETCH(QString, call);
        QFETCH(QString, argument);
        QFETCH(QString, path);
        QFETCH(QString, query);
        errorOf([&] {
            if (call == QLatin1String("passCode"))
                QVERIFY(!wait(m_api.fetchOrderByPassCode(argument)));
            else if (call == QLatin1String("serviceType"))
                wait(m_api.fetchPendingOrderByServiceType(argument));
            else if (call == QLatin1String("activeShift"))
                QVERIFY(!wait(m_api.fetchActiveShift(argument)));
            else if (call == QLatin1String("closedShifts"))
                wait(m_api.fetchClosedShifts(argument));
            else if (call == QLatin1String("cardLookup"))
                QVERIFY(!wait(m_api.lookupMembershipCard(argument)));
            else if (call == QLatin1String("customers"))
                wait(m_api.fetchCustomerList(argument));
            else if (call == QLatin1String("deleteGroup"))
                wait(m_api.deleteModifierGroup(argument));
            else if (call == QLatin1String("stock")) {
                // This call takes the branch from the client's state and not from an argument, so
                // the odd text goes in through setBranchId(). init() clears it before the next
                // test.
                m_api.setBranchId(argument);
                wait(m_api.fetchAvailableStockItems(24));
            }
        });
        const Json request = lastRequest();
        QCOMPARE(text(request["path"]), path);
        QCOMPARE(text(request["query"]), query);
    }

    void pendingOrderNullIsNone()
    {
        m_api.setBranchId(QStringLiteral("1"));
        // "No order" must arrive as an empty optional, neither as an error nor as an order made of
        // null. It is asked before the order below exists, so the same call can then be seen to
        // find it.
        QVERIFY(!wait(m_api.fetchPendingOrderByTable(9)));
        QVERIFY(!wait(m_api.fetchPendingOrderByServiceType(QStringLiteral("Delivery"))));
        const Json order = wait(m_orderWrites.createOrder(
            Json{{"serviceType", "Dine-in (Rooftop - R3)"}, {"tableId", 9}, {"items", Json::array()}}));
        const auto pending = wait(m_api.fetchPendingOrderByTable(9));
        QVERIFY(pending);
        QCOMPARE((*pending)["id"], order["id"]);
        // Takes the order away again, so that table 9 has no pending order left from this test.
        wait(m_orderWrites.deleteOrder(order["id"].get<int>()));
    }

    // Which statuses each order write takes for success; any other one raises with the call's
    // own sentence and the status (the reply's body, which gives no message, is left out).
    void orderWriteStatuses_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence"); // "" when the status is a success
        const QString create = QStringLiteral("Failed to create order");
        const QString update = QStringLiteral("Failed to update order");
        const QString remove = QStringLiteral("Failed to delete order");
        const QString voiding = QStringLiteral("Failed to void order");
        const QString clear = QStringLiteral("Failed to clear order items");
        // Shortens the table to one line a row. An empty last argument stands for success, any
        // other for the sentence the error must begin with.
        auto row = [](const char* name, const char* call, const char* method, const char* path, int status,
                      const QString& sentence) {
            QTest::newRow(name) << QString::fromLatin1(call) << QString::fromLatin1(method) << QString::fromLatin1(path)
                                << status << sentence;
        };
        row("create 200", "create", "POST", "/api/orders", 200, {});
        row("create 201", "create", "POST", "/api/orders", 201, {});
        // Lying in the 200 range is not enough: each call has its own short list. Creating takes
        // 200 and 201, so 202 and 204 are failures here.
        row("create 202", "create", "POST", "/api/orders", 202, create);
        row("create 204", "create", "POST", "/api/orders", 204, create);
        row("create 400", "create", "POST", "/api/orders", 400, create);
        row("create 500", "create", "POST", "/api/orders", 500, create);
        row("update 200", "update", "PUT", "/api/orders/5", 200, {});
        row("update 201", "update", "PUT", "/api/orders/5", 201, {});
        row("update 204", "update", "PUT", "/api/orders/5", 204, update);
        row("update 404", "update", "PUT", "/api/orders/5", 404, update);
        row("update 409", "update", "PUT", "/api/orders/5", 409, update);
        row("delete 200", "delete", "DELETE", "/api/orders/5", 200, {});
        row("delete 204", "delete", "DELETE", "/api/orders/5", 204, {});
        // Deleting takes 204, which creating and updating refuse, and refuses 201, which they
        // accept. One shared rule for all the writes would break some of these rows.
        row("delete 201", "delete", "DELETE", "/api/orders/5", 201, remove);
        row("void 200", "void", "POST", "/api/orders/5/void", 200, {});
        row("void 201", "void", "POST", "/api/orders/5/void", 201, voiding);
        row("void 204", "void", "POST", "/api/orders/5/void", 204, voiding);
        row("clear 200", "clear", "POST", "/api/orders/5/clear-items", 200, {});
        row("clear 204", "clear", "POST", "/api/orders/5/clear-items", 204, clear);
    }
    // Scripts the status for exactly the method and path the call should use. A call that went
    // elsewhere would miss the script, and the journal checks would show where it went.
    void orderWriteStatuses()
    {
        QFETCH(QString, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, sentence);
        // A 204 carries no body.
        const std::string body = status == 204 ? "" : R"({"id":5,"status":"Pending","note":"from the script"})";
        script(
            Json{{"method", method.toStdString()}, {"path", path.toStdString()}, {"status", status}, {"body", body}});
        const Json order{{"serviceType", "Takeaway"}, {"items", Json::array()}};
        Json answer;
        const QString error = errorOf([&] {
            if (call == QLatin1String("create"))
                answer = wait(m_orderWrites.createOrder(order));
            else if (call == QLatin1String("update"))
                answer = wait(m_orderWrites.updateOrder(5, order));
            else if (call == QLatin1String("delete"))
                wait(m_orderWrites.deleteOrder(5));
            else if (call == QLatin1String("void"))
                wait(m_orderWrites.voidOrder(5));
            else
                wait(m_orderWrites.clearOrderItems(5));
        });
        QCOMPARE(text(lastRequest()["method"]), method);
        QCOMPARE(text(lastRequest()["path"]), path);
        if (sentence.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Only these two return the order. The note is in the scripted reply but not in the
            // order sent, so finding it proves the answer was read from the reply.
            if (call == QLatin1String("create") || call == QLatin1String("update"))
                QCOMPARE(text(answer["note"]), QStringLiteral("from the script"));
        } else {
            // For "create 202" this gives "Exception: Failed to create order (HTTP 202)". The note
            // in the scripted body must not show up in it.
            QCOMPARE(error, QStringLiteral("Exception: %1 (HTTP %2)").arg(sentence).arg(status));
        }
        // Refused or accepted, the back office did answer, so no row may count as a network
        // failure.
        QCOMPARE(m_failures, 0);
    }

    // A refusal or an unreadable reply reaches the log and the screen as the client's sentence,
    // the status and the back office's own reason, never as its body: not a page a proxy
    // answered, not a JSON dump, not a token. The cashier still reads the translated sentence and
    // the back office's message where it gave one. Every body holds SECRET.
    void repliesKeepTheirBodiesOut_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("key");    // the sentence's translation key; "" when the table lacks it
        QTest::addColumn<QString>("reason"); // what the screen shows after the sentence
        const auto reply = [](const char* method, const char* path, int status, const char* type, const char* body) {
            return Json{{"method", method}, {"path", path}, {"status", status}, {"contentType", type}, {"body", body}};
        };
        // A proxy's sign-in page, used for a read answered with 200 and for refusals with 502 and
        // 500: the page must stay out of the error whatever the status.
        const char* page = "<!DOCTYPE html><html><body><h1>Sign in</h1><p>SECRET portal 7f3a</p></body></html>";
        QTest::newRow("page answered to a JSON read")
            << "promotions" << reply("GET", "/api/promotions", 200, "text/html", page)
            << "The back office sent a reply the terminal cannot read"
            << "reply_not_readable"
            << "";
        // Only "message" is passed on; "detail" in the same object is left out, so a field's
        // presence in the reply is no reason for it to be shown.
        QTest::newRow("refusal with a message")
            << "void"
            << reply("POST", "/api/orders/5/void", 409, "application/json",
                     R"({"message":"Order locked","detail":"SECRET row 17 held by till 2"})")
            << "Exception: Failed to void order: Order locked (HTTP 409)"
            << "failed_void_order"
            << "Order locked";
        QTest::newRow("server error page")
            << "update"
            << reply("PUT", "/api/orders/5", 500, "text/html",
                     "<html><body><h1>Server Error</h1>\n<pre>SECRET NullReferenceException</pre></body></html>")
            << "Exception: Failed to update order (HTTP 500)"
            << "failed_update_order"
            << "";
        QTest::newRow("JSON without a message")
            << "update" << reply("PUT", "/api/orders/5", 400, "application/json", R"({"title":"SECRET","status":400})")
            << "Exception: Failed to update order (HTTP 400)"
            << "failed_update_order"
            << "";
        // Valid JSON, but without a "message" field. The text under "error" is not used in its
        // place, so the sentence and the status are all that remain.
        QTest::newRow("token in a JSON body")
            << "create product"
            << reply("POST", "/api/products", 401, "application/json",
                     R"({"error":"invalid_token","token":"eyJhbGciOiJIUzI1NiJ9.SECRETc3ViIjoiMSJ9.c2ln"})")
            << "Exception: Failed to create product (HTTP 401)"
            << ""
            << "";
        // Here the message field itself holds a token. The whole message is dropped, not just the
        // token, leaving the same text as a refusal without a reason.
        QTest::newRow("token in the message") << "void"
                                              << reply("POST", "/api/orders/5/void", 401, "application/json",
                                                       R"({"message":"Token 9f8e7d6c5b4a3928SECRET1706 has expired"})")
                                              << "Exception: Failed to void order (HTTP 401)"
                                              << "failed_void_order"
                                              << "";
        QTest::newRow("token as plain text")
            << "promotions" << reply("GET", "/api/promotions", 403, "text/plain", "Bearer 9f8e7d6c5b4a39281706SECRET")
            << "Exception: Failed to load promotions (HTTP 403)"
            << ""
            << "";
        // The sign-in error carries no status, unlike the others, and a page is not taken for the
        // back office's own words as the plain text in pinRefusals() is.
        QTest::newRow("page refusing a PIN")
            << "pin" << reply("POST", "/api/auth/login-pin", 502, "text/html", page) << "Exception: Invalid PIN"
            << "invalid_pin"
            << "";
        QTest::newRow("page refusing the modifiers")
            << "modifiers" << reply("POST", "/api/modifiers/product/3", 500, "text/html", page)
            << "Exception: Failed to save modifiers (HTTP 500)"
            << ""
            << "";
    }
    // Follows one reply through three places: the raised error, the log written during the call,
    // and the text on the screen in Khmer. The marker word is in every body, so one search for
    // each place is enough.
    void repliesKeepTheirBodiesOut()
    {
        QFETCH(QString, call);
        QFETCH(Json, reply);
        QFETCH(QString, error);
        QFETCH(QString, key);
        QFETCH(QString, reason);
        script(reply);
        QString raised;
        QString logged;
        {
            // The capture covers only the call and the line that logs its error. Its text is
            // copied out before the block ends, because the capture ends with it.
            const LogCapture capture;
            raised = errorOf([&] {
                if (call == QLatin1String("promotions"))
                    wait(m_api.fetchPromotions());
                else if (call == QLatin1String("void"))
                    wait(m_orderWrites.voidOrder(5));
                else if (call == QLatin1String("update"))
                    wait(m_orderWrites.updateOrder(5, Json{{"items", Json::array()}}));
                else if (call == QLatin1String("create product"))
                    wait(m_api.createProduct(Json{{"name", "Tea"}}));
                else if (call == QLatin1String("pin"))
                    wait(m_api.loginPin(QStringLiteral("0001")));
                else
                    wait(m_api.saveModifiersForProduct(3, {}, 0));
            });
            // As the callers do: the error goes to the log whole.
            LogService::error(QStringLiteral("Call failed: ") + raised);
            logged = capture.text();
        }
        QCOMPARE(raised, error);
        QVERIFY2(!logged.contains(QLatin1String("SECRET")), qPrintable(logged));
        // Singles out the page answered with 200; the other promotions row is a 403, which is
        // refused by its status. The page starts with "<", which no JSON value can, so reading
        // stops at byte 1.
        if (call == QLatin1String("promotions")
            && reply["status"] == 200) // where the reading stopped, not what it read
            QVERIFY2(logged.contains(QLatin1String("unreadable at byte 1 of")), qPrintable(logged));

        // A default-constructed QLocale is the current default, so this keeps it for the guard
        // below.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Khmer));
        // A failing check returns from the test at once; the guard still puts the locale back, so
        // later tests do not run in Khmer.
        const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
        const QString shown = ShownText::message(raised);
        // The status belongs in the log and not on the screen, so "HTTP" must be gone as well as
        // the body.
        QVERIFY2(!shown.contains(QLatin1String("SECRET")) && !shown.contains(QLatin1String("HTTP")), qPrintable(shown));
        // Without a translation the sentence is shown as raised, less its status: "Exception:
        // Failed to create product (HTTP 401)" loses the last part. With one, the translated
        // sentence is joined with the back office's reason.
        if (key.isEmpty())
            QCOMPARE(shown, QString(error).remove(QRegularExpression(QStringLiteral(" \\(HTTP \\d+\\)$"))));
        else
            QCOMPARE(shown, ShownText::withDetail(::tr(key), reason));
    }

    // The reply names no charset, and the client then reads it as Latin-1. The two UTF-8 bytes of
    // "é", C3 and A9, therefore come out as the two characters "Ã©".
    void replyCharset()
    {
        script(Json{{"path", "/api/branches"},
                    {"status", 200},
                    {"contentType", "text/plain"},
                    {"body", R"([{"id":1,"name":"Café"}])"}});
        const QList<Json> branches = wait(m_api.fetchBranches());
        QCOMPARE(text(branches[0]["name"]), QStringLiteral("CafÃ©"));
    }

    // Each row gives the reply to script, how many requests should follow and what the caller
    // gets. An unreadable reply or a time-out is tried once more; an unknown code, a 429 and a 503
    // are final at the first answer.
    void clientLookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("scriptedBody"); // "" for no script
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("outcome"); // "index N", "none" or an error text
        QTest::addColumn<int>("failures");
        QTest::newRow("known code") << "DEMO"
                                    << "" << 0 << 0 << 0 << 1 << "index 0" << 0;
        QTest::newRow("unknown code gives none, once") << "NOPE"
                                                       << "" << 0 << 0 << 0 << 1 << "none" << 0;
        QTest::newRow("429 is not retried") << "DEMO"
                                            << "{}" << 429 << 0 << 1 << 1 << "Exception: TOO_MANY_REQUESTS" << 0;
        QTest::newRow("malformed reply is retried") << "DEMO"
                                                    << "not json" << 200 << 0 << 1 << 2 << "index 0" << 0;
        // Each reply is held for 5000 ms against a limit of 2000 ms. Both attempts time out and
        // each one signals, hence two failures for a single lookup.
        QTest::newRow("time-outs: two attempts, then the error")
            << "DEMO"
            << "" << 0 << 5000 << 2 << 2 << "TimeoutError: no complete reply within 2000 ms" << 2;
        // Both attempts got a complete reply, so the lookup fails without any network failure
        // being counted.
        QTest::newRow("a page twice is not a record")
            << "DEMO"
            << "<html></html>" << 200 << 0 << 2 << 2 << "The back office sent a reply the terminal cannot read" << 0;
        QTest::newRow("a failing directory is not asked again")
            << "DEMO"
            << "{}" << 503 << 0 << 1 << 1 << "Exception: The client directory failed (HTTP 503)" << 0;
    }
    void clientLookup()
    {
        QFETCH(QString, code);
        QFETCH(QString, scriptedBody);
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(int, times);
        QFETCH(int, requests);
        QFETCH(QString, outcome);
        QFETCH(int, failures);
        InstallationSettings::setForTesting(
            {{QStringLiteral("environment"), QStringLiteral("prod")},
             {QStringLiteral("clientDirectoryUrl"), m_backoffice.rootUrl() + QStringLiteral("/directory/api")}});
        // Set so that the check for a missing branch header further down means something: the
        // lookup must leave out a branch the client does have.
        m_api.setBranchId(QStringLiteral("2"));
        // Every answer not delayed comes well within the limit; a delayed one seconds after it.
        m_api.setTimeouts({.requestMs = 2000, .lookupRetryMs = 2000});
        const std::string path = "/directory/api/subscriptions/client/" + code.toStdString();
        if (times) {
            Json s{{"path", path}, {"times", times}, {"delayMs", delayMs}};
            // Left out when it is 0, so the time-out rows script a delay without giving a status.
            if (status)
                s["status"] = status;
            s["body"] = scriptedBody.toStdString();
            script(s);
        }
        // Folds the three possible endings, a record, none or an error, into one text, so that a
        // single column can state what is expected.
        QString got;
        try {
            const auto client = wait(m_api.lookupClient(code));
            got = client ? QStringLiteral("index %1").arg((*client)["clientIndex"].get<int>()) : QStringLiteral("none");
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
        }
        QCOMPARE(got, outcome);
        const Json journal = m_backoffice.journal();
        // Each attempt is one journal entry, so this is the check on retries. It also makes sure
        // there is a first entry to read the headers from.
        QCOMPARE(int(journal.size()), requests);
        const Json headers = journal[0]["headers"];
        QCOMPARE(text(headers["x-api-key"]), QStringLiteral("e06f1997981fbe9c5c64d37a2079d4da"));
        QCOMPARE(text(headers["content-type"]), QStringLiteral("application/json"));
        QVERIFY(!headers.contains("x-branch-id"));
        QCOMPARE(m_failures, failures);
    }

    // Two ways a reply can be no list of notifications: a wrong content type with a good status,
    // and a bad status with the right content type. The log line names the one that applied.
    void notificationsNeedJson_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("logStart");
        QTest::newRow("web page") << 200 << "text/html"
                                  << "fetchNotifications: Expected JSON but got text/html";
        QTest::newRow("missing endpoint") << 404 << "application/json"
                                          << "fetchNotifications: HTTP 404";
    }
    void notificationsNeedJson()
    {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QString, logStart);
        script(Json{{"path", "/api/notifications"},
                    {"status", status},
                    {"contentType", contentType.toStdString()},
                    {"body", "<html></html>"}});
        // Neither reply raises: the caller gets an empty list, as if there were no notifications,
        // and the log is the only place where the reason can be seen.
        QVERIFY(wait(m_api.fetchNotifications()).isEmpty());
        // Only the beginning is compared, so more detail may follow it in the log line without
        // breaking the test.
        QVERIFY(LogService::logs().first().message.startsWith(logStart));
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestApiClient)
} // namespace test_api_client
#include "test_api_client.moc"
