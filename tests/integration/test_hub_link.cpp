#include "order_hub.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "shell/connectivity_service.h"

#include <QHttpServer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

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
        QTest::newRow("api") << "http://10.0.0.2:5000/api" << "http://10.0.0.2:5000/hubs/orderHub";
        QTest::newRow("api slash") << "https://api3.pos.example/api/" << "https://api3.pos.example/hubs/orderHub";
        QTest::newRow("no ending") << "http://host/x/" << "http://host/x/hubs/orderHub";
        QTest::newRow("blanks") << "  http://host/api  " << "http://host/hubs/orderHub";
        QTest::newRow("capitals stay") << "http://host/API" << "http://host/API/hubs/orderHub";
    }
    void hubUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, hub);
        QCOMPARE(SignalRService::hubUrlFor(base), hub);
    }

    void payloadShapes()
    {
        QList<nlohmann::ordered_json> first, second;
        link()->addOrderUpdatedListener(QStringLiteral("failing"), [&first](const nlohmann::ordered_json& u) {
            first.append(u);
            throw std::runtime_error("listener broke");
        });
        link()->addOrderUpdatedListener(QStringLiteral("second"), [&second](const nlohmann::ordered_json& u) { second.append(u); });
        link()->addOrderUpdatedListener(QStringLiteral("second"), [&second](const nlohmann::ordered_json& u) { second.append(u); });

        link()->handleOrderUpdated(nlohmann::ordered_json::array({42}));
        link()->handleOrderUpdated(nlohmann::ordered_json::array());
        link()->handleOrderUpdated(nlohmann::ordered_json::array({nullptr}));
        QCOMPARE(second.size(), 1);
        QCOMPARE(second[0].dump(), std::string(R"({"raw":42})"));
        QCOMPARE(first.size(), 1);
    }

    void joinsAfterConnectAndAfterADrop()
    {
        m_branch = QStringLiteral("7");
        nlohmann::ordered_json received;
        int heard = 0;
        link()->addOrderUpdatedListener(QStringLiteral("probe"), [&received, &heard](const nlohmann::ordered_json& u) {
            received = u;
            ++heard;
        });

        link()->initAndConnect();
        QTRY_COMPARE(m_hub->joins(), QStringList{QStringLiteral("7")});
        m_hub->broadcastOrderUpdated(QStringLiteral("15"), QStringLiteral("3"), QStringLiteral("Dine-in"), QStringLiteral("7"));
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

        ConnectivityService::instance()->setBaseUrlProvider([] { return QString(); });
        QSignalSpy offline(ConnectivityService::instance(), &ConnectivityService::isOnlineChanged);
        m_hub->dropAll();
        QTRY_COMPARE(offline.count(), 1); // a drop marks the terminal offline at once
        QTRY_COMPARE(m_hub->joins(), (QStringList{QStringLiteral("7"), QStringLiteral("7")}));
        QCOMPARE(link()->connection()->state(), HubConnection::State::Connected);
        // The listener holds this case's locals.
        link()->addOrderUpdatedListener(QStringLiteral("probe"), [](const nlohmann::ordered_json&) {});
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

QTEST_GUILESS_MAIN(TestHubLink)
#include "test_hub_link.moc"
