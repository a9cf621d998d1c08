#include "order_hub.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

#include <QCryptographicHash>
#include <QHttpServer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace test_hub_link {

// A hub by hand: it answers the negotiation at once, the socket's upgrade only when the test says,
// and never the handshake.
class LateHub : public QObject {
public:
    LateHub()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hubs/orderHub").arg(m_server.serverPort()); }
    bool upgradeAsked() const { return m_upgrade; }
    void answerUpgrade()
    {
        const QByteArray accept =
            QCryptographicHash::hash(m_key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        m_upgrade->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: "
                         + accept + "\r\n\r\n");
        m_upgrade->flush();
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (m_upgrade == socket || !request.contains("\r\n\r\n"))
            return;
        if (request.startsWith("POST")) {
            const QByteArray body = R"({"negotiateVersion":1,"connectionId":"a","connectionToken":"b"})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
        for (const QByteArray& line : request.split('\n'))
            if (line.toLower().startsWith("sec-websocket-key:"))
                m_key = line.mid(line.indexOf(':') + 1).trimmed();
        m_upgrade = socket;
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QPointer<QTcpSocket> m_upgrade;
    QByteArray m_key;
};

// Every queued call posted so far is delivered: a zero timer queued after them fires last.
void drain()
{
    bool passed = false;
    QTimer::singleShot(0, [&passed] { passed = true; });
    QTRY_VERIFY(passed);
    QCoreApplication::sendPostedEvents();
}

// The order hub link against the stand-in back office's hub, on a loopback port.
class TestHubLink : public QObject {
    Q_OBJECT

    std::unique_ptr<QHttpServer> m_server;
    std::unique_ptr<OrderHub> m_hub;
    quint16 m_port = 0;
    std::optional<QString> m_branch;

    void startHub(quint16 port)
    {
        m_server = std::make_unique<QHttpServer>();
        m_hub = std::make_unique<OrderHub>(*m_server);
        m_port = m_server->listen(QHostAddress::LocalHost, port);
        QVERIFY(m_port != 0);
    }
    void stopHub()
    {
        m_hub->dropAll();
        m_hub.reset();
        m_server.reset();
    }
    SignalRService* link() { return SignalRService::instance(); }
    QString hubAddress() const { return QStringLiteral("http://127.0.0.1:%1/hubs/orderHub").arg(m_port); }
    static QString record(const char* json) { return QString::fromUtf8(json) + QChar(0x1e); }
    // The link has (again) joined its group on a working connection.
    void waitForJoin(int joinsBefore)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_hub->joins().size() > joinsBefore, 5000);
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Connected);
    }

private slots:
    void initTestCase()
    {
        startHub(0);
        link()->setSources([this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port); },
                           [this] { return m_branch; });
        link()->setTimings({50, 50}, 100);
    }

    void hubUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("hub");
        QTest::newRow("api") << "http://10.0.0.2:5000/api"
                             << "http://10.0.0.2:5000/hubs/orderHub";
        QTest::newRow("api slash") << "https://api3.pos.example/api/"
                                   << "https://api3.pos.example/hubs/orderHub";
        QTest::newRow("no ending") << "http://host/x/"
                                   << "http://host/x/hubs/orderHub";
        QTest::newRow("blanks") << "  http://host/api  "
                                << "http://host/hubs/orderHub";
        QTest::newRow("capitals stay") << "http://host/API"
                                       << "http://host/API/hubs/orderHub";
    }
    void hubUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, hub);
        QCOMPARE(SignalRService::hubUrlFor(base), hub);
    }

    // A connection let go while its negotiation is still unanswered ends its start with a failure
    // on the next turn of the loop: the caller is not left waiting on a reply that died with it.
    void deletedWhileNegotiating()
    {
        QTcpServer silent; // takes the request and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto* connection =
            new HubConnection(QStringLiteral("http://127.0.0.1:%1/hubs/orderHub").arg(silent.serverPort()), {});
        bool ended = false;
        QString failure;
        const auto watch = [](QCoro::Task<void> task, bool& ended, QString& failure) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            ended = true;
        };
        watch(connection->start(), ended, failure);
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 5000);
        delete connection;
        QVERIFY(!ended); // not while the connection is being torn down
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
        QCOMPARE(failure, QStringLiteral("connection disposed"));
    }

    // The socket opens after its wait timed out: once the attempt failed, or in the same turn of
    // the loop as the time-out. The attempt ends once, as a network failure (of the open or of the
    // unanswered handshake), and nothing reaches the wait after it ended, nor after the connection
    // is gone.
    void socketOpenedAfterItsTimeout_data()
    {
        QTest::addColumn<bool>("sameTurn");
        QTest::newRow("answered once the attempt failed") << false;
        QTest::newRow("answered as the time-out passes") << true;
    }
    void socketOpenedAfterItsTimeout()
    {
        QFETCH(bool, sameTurn);
        LateHub hub;
        auto* connection = new HubConnection(hub.url(), {});
        connection->setHandshakeTimeout(300);
        int ended = 0;
        bool network = false;
        const auto watch = [](QCoro::Task<void> task, int& ended, bool& network) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const HubError& e) {
                network = e.isNetwork();
            }
            ++ended;
        };
        watch(connection->start(), ended, network);
        QTRY_VERIFY_WITH_TIMEOUT(hub.upgradeAsked(), 5000);
        if (sameTurn) {
            hub.answerUpgrade();
            // The answer lies in the socket while the loop is held past the time-out, so both
            // reach the waiting attempt in one turn.
            QThread::msleep(600);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 5000);
            hub.answerUpgrade();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 5000);
        drain();
        QCOMPARE(ended, 1);
        QVERIFY(network);
        QCOMPARE(connection->state(), HubConnection::State::Disconnected);
        delete connection;
        drain();
        QCOMPARE(ended, 1);
    }

    // What a receiver gets of each message's shape; a receiver whose context object went before
    // the message is not called.
    void payloadShapes()
    {
        QList<nlohmann::ordered_json> heard;
        int goneCalls = 0;
        {
            QObject listening;
            auto* gone = new QObject;
            connect(link(), &SignalRService::orderUpdated, &listening,
                    [&heard](const nlohmann::ordered_json& u) { heard.append(u); });
            connect(link(), &SignalRService::orderUpdated, gone,
                    [&goneCalls](const nlohmann::ordered_json&) { ++goneCalls; });
            delete gone;

            link()->handleOrderUpdated(nlohmann::ordered_json::array({42}));
            link()->handleOrderUpdated(
                nlohmann::ordered_json::array({nlohmann::ordered_json{{"orderId", 5}}, "extra"}));
            link()->handleOrderUpdated(nlohmann::ordered_json::array());
            link()->handleOrderUpdated(nlohmann::ordered_json::array({nullptr}));
            link()->handleOrderUpdated(nlohmann::ordered_json::object({{"orderId", 6}}));
        }
        QCOMPARE(heard.size(), 2);
        QCOMPARE(heard[0].dump(), std::string(R"({"raw":42})"));
        QCOMPARE(heard[1].dump(), std::string(R"({"orderId":5})"));
        QCOMPARE(goneCalls, 0);
        // The receiver's context went at the end of the block: later messages reach nobody here.
        link()->handleOrderUpdated(nlohmann::ordered_json::array({7}));
        QCOMPARE(heard.size(), 2);
    }

    void joinsAfterConnectAndAfterADrop()
    {
        m_branch = QStringLiteral("7");
        nlohmann::ordered_json received;
        int heard = 0;
        QObject listening; // goes with this case's locals
        connect(link(), &SignalRService::orderUpdated, &listening,
                [&received, &heard](const nlohmann::ordered_json& u) {
                    received = u;
                    ++heard;
                });

        link()->initAndConnect();
        QTRY_COMPARE(m_hub->joins(), QStringList{QStringLiteral("7")});
        m_hub->broadcastOrderUpdated(QStringLiteral("15"), QStringLiteral("3"), QStringLiteral("Dine-in"),
                                     QStringLiteral("7"));
        QTRY_VERIFY(!received.is_null());
        QCOMPARE(received["orderId"].get<int>(), 15);
        QCOMPARE(received["tableId"].get<int>(), 3);
        QCOMPARE(received["branchId"].get<std::string>(), std::string("7"));

        // Another branch's group does not hear it: of it and a later message to this branch, the
        // link hears only the later one.
        received = nullptr;
        const int heardBefore = heard;
        m_hub->broadcastOrderUpdated(QStringLiteral("16"), QString(), QStringLiteral("Takeaway"), QStringLiteral("8"));
        m_hub->broadcastOrderUpdated(QStringLiteral("17"), QString(), QStringLiteral("Takeaway"), QStringLiteral("7"));
        QTRY_VERIFY(!received.is_null());
        QCOMPARE(received["orderId"].get<int>(), 17);
        QCOMPARE(heard, heardBefore + 1);

        QSignalSpy offline(link(), &SignalRService::networkFailure);
        m_hub->dropAll();
        QTRY_COMPARE(offline.count(), 1); // a drop is reported at once
        QTRY_COMPARE(m_hub->joins(), (QStringList{QStringLiteral("7"), QStringLiteral("7")}));
        QCOMPARE(link()->connection()->state(), HubConnection::State::Connected);
    }

    // Frames of the wrong shape are ignored: the link stays up and keeps delivering updates.
    void malformedFramesAreIgnored_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("type as text") << record(R"({"type":"1","target":"OrderUpdated","arguments":[{"orderId":1}]})");
        QTest::newRow("type as real") << record(R"({"type":1.5})");
        QTest::newRow("type null") << record(R"({"type":null})");
        QTest::newRow("type as object") << record(R"({"type":{}})");
        QTest::newRow("arguments as text") << record(R"({"type":1,"target":"OrderUpdated","arguments":"x"})");
        QTest::newRow("target as number") << record(R"({"type":1,"target":7,"arguments":[1]})");
        QTest::newRow("completion of wrong kinds") << record(R"({"type":3,"invocationId":5,"error":7})");
        QTest::newRow("not JSON") << record("{\"type\":");
        QTest::newRow("a list") << record("[1,2,3]");
        QTest::newRow("no separator yet") << QStringLiteral("{\"type\":6");
    }
    void malformedFramesAreIgnored()
    {
        QFETCH(QString, frame);
        m_branch = QStringLiteral("7");
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Connected);
        HubConnection* connection = link()->connection();
        QCOMPARE(m_hub->sendRaw(frame), 1);
        nlohmann::ordered_json received;
        QObject listening;
        connect(link(), &SignalRService::orderUpdated, &listening,
                [&received](const nlohmann::ordered_json& u) { received = u; });
        // A record that completes an unfinished one is read with it; the separator alone ends it.
        m_hub->sendRaw(record(""));
        m_hub->broadcastOrderUpdated(QStringLiteral("21"), QString(), QStringLiteral("Takeaway"), QStringLiteral("7"));
        QTRY_VERIFY(!received.is_null());
        QCOMPARE(received["orderId"].get<int>(), 21);
        QCOMPARE(link()->connection(), connection);
        QCOMPARE(connection->state(), HubConnection::State::Connected);
    }

    // A close message whose fields have the wrong kind still closes the link, which is tried again.
    void malformedCloseReconnects_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("allowReconnect as text") << record(R"({"type":7,"allowReconnect":"yes"})");
        QTest::newRow("error as number") << record(R"({"type":7,"error":5,"allowReconnect":true})");
    }
    void malformedCloseReconnects()
    {
        QFETCH(QString, frame);
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Connected);
        const int joins = m_hub->joins().size();
        QCOMPARE(m_hub->sendRaw(frame), 1);
        waitForJoin(joins);
    }

    // A negotiation or handshake the link cannot use is a failed attempt like any other: it is
    // tried again after the retry delay until the hub answers properly.
    void unusableConnectsAreRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("negotiate");
        QTest::addColumn<QString>("handshake");
        const QByteArray ok;
        QTest::newRow("negotiateVersion as text")
            << 200 << QByteArray(R"({"negotiateVersion":"1","connectionId":"a","connectionToken":"b"})") << QString();
        QTest::newRow("negotiateVersion as real")
            << 200 << QByteArray(R"({"negotiateVersion":1.5,"connectionId":"a"})") << QString();
        QTest::newRow("token of wrong kind")
            << 200 << QByteArray(R"({"negotiateVersion":1,"connectionId":5,"connectionToken":{}})") << QString();
        QTest::newRow("error as object") << 200 << QByteArray(R"({"error":{"code":1}})") << QString();
        QTest::newRow("negotiate list") << 200 << QByteArray("[]") << QString();
        QTest::newRow("negotiate not JSON") << 200 << QByteArray("<html>") << QString();
        QTest::newRow("negotiate 520") << 520 << QByteArray() << QString();
        QTest::newRow("negotiate 299") << 299 << QByteArray("{") << QString();
        QTest::newRow("handshake list") << 0 << ok << record("[]");
        QTest::newRow("handshake error number") << 0 << ok << record(R"({"error":5})");
        QTest::newRow("handshake not JSON") << 0 << ok << record("{\"error\"");
    }
    void unusableConnectsAreRetried()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, negotiate);
        QFETCH(QString, handshake);
        if (status)
            m_hub->scriptNegotiate(status, negotiate);
        if (!handshake.isEmpty())
            m_hub->scriptHandshake(0, handshake);
        const int joins = m_hub->joins().size();
        // A fresh connect attempt, as after a change of branch.
        link()->rejoinBranchGroup();
        waitForJoin(joins);
        QCOMPARE(m_hub->joins().size(), joins + 1);
    }

    // A hub slower than the handshake time-out is a network-level failure; one within it connects.
    void slowHandshake()
    {
        HubConnection slow(hubAddress(), {});
        slow.setHandshakeTimeout(300);
        m_hub->scriptHandshake(2000, std::nullopt);
        bool network = false;
        try {
            awaitTask(slow.start());
            QFAIL("a handshake slower than the time-out connected");
        } catch (const HubError& e) {
            network = e.isNetwork();
        }
        QVERIFY(network);
        QCOMPARE(slow.state(), HubConnection::State::Disconnected);

        HubConnection patient(hubAddress(), {});
        patient.setHandshakeTimeout(3000);
        m_hub->scriptHandshake(200, std::nullopt);
        awaitTask(patient.start());
        QCOMPARE(patient.state(), HubConnection::State::Connected);
    }

    // A handshake reply that is no JSON (behind a proxy, a page) fails the attempt by its size:
    // its words are no error's or log's business.
    void unreadableHandshakeIsNamedBySize()
    {
        HubConnection hub(hubAddress(), {});
        m_hub->scriptHandshake(0, record("<html><body>Proxy sign-in SECRET 7f3a</body></html>"));
        QString error;
        try {
            awaitTask(hub.start());
            QFAIL("an unreadable handshake connected");
        } catch (const HubError& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QStringLiteral("The handshake reply of 51 characters is unreadable"));
        QCOMPARE(hub.state(), HubConnection::State::Disconnected);
    }

    // Dropping one connection leaves the others alone; the dropped one reconnects by itself.
    void oneConnectionDrops()
    {
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Connected);
        HubConnection other(hubAddress(), {50});
        awaitTask(other.start());
        QTRY_COMPARE(m_hub->connectionCount(), 2);
        QSignalSpy reconnecting(&other, &HubConnection::reconnecting);
        QSignalSpy reconnected(&other, &HubConnection::reconnected);
        QSignalSpy linkReconnecting(link()->connection(), &HubConnection::reconnecting);
        QVERIFY(m_hub->drop(1)); // the newer one: the other client
        QTRY_COMPARE(reconnecting.count(), 1);
        QTRY_COMPARE(reconnected.count(), 1);
        QCOMPARE(linkReconnecting.count(), 0);
        QCOMPARE(link()->connection()->state(), HubConnection::State::Connected);
        QVERIFY(!m_hub->drop(2));
    }

    // A record that closes the hub's socket, followed by another in the same message: the hub
    // reads no further and stays up for the next client.
    void hubStopsReadingAClosedConnection()
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(hubAddress() + QStringLiteral("/negotiate?negotiateVersion=1")));
        QNetworkReply* reply = net.post(request, QByteArray());
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        const auto body = nlohmann::ordered_json::parse(reply->readAll().toStdString());
        reply->deleteLater();
        QUrl url(hubAddress());
        url.setScheme(QStringLiteral("ws"));
        url.setQuery(QStringLiteral("id=") + QString::fromStdString(body["connectionToken"].get<std::string>()));

        QWebSocket socket;
        QStringList messages;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&messages](const QString& m) { messages << m; });
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        socket.open(url);
        QVERIFY(connected.wait(5000));
        socket.sendTextMessage(record(R"({"protocol":"messagepack","version":1})")
                               + record(R"({"protocol":"json","version":1})"));
        QVERIFY(disconnected.wait(5000));
        QCOMPARE(messages, QStringList{record(R"({"error":"The protocol is not supported."})")});

        const int joins = m_hub->joins().size();
        link()->rejoinBranchGroup();
        waitForJoin(joins);
    }

    void downHubIsRetried()
    {
        const quint16 port = m_port;
        stopHub();
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Disconnected);
        // The retry timer keeps trying a fresh connection; once the hub is back it joins again.
        const int joinsBefore = 0;
        startHub(port);
        QTRY_VERIFY_WITH_TIMEOUT(m_hub->joins().size() > joinsBefore, 10000);
        QCOMPARE(link()->connection()->state(), HubConnection::State::Connected);
    }

    void secondConnectWhileConnectingBuildsNothing()
    {
        stopHub();
        QTRY_COMPARE(link()->connection()->state(), HubConnection::State::Disconnected);
        // A listener that accepts but never answers keeps the attempt waiting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const quint16 oldPort = m_port;
        m_port = silent.serverPort();
        link()->setTimings({50, 50}, 60000);
        link()->initAndConnect();
        QVERIFY(link()->isConnecting());
        HubConnection* attempt = link()->connection();
        link()->initAndConnect();
        QCOMPARE(link()->connection(), attempt);
        m_port = oldPort;
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestHubLink)
} // namespace test_hub_link
#include "test_hub_link.moc"
