/*
 * Checks which host and port the service derives from a base URL, then runs its probes against
 * loopback sockets that open and close. The slots share one ConnectivityService instance, so
 * timings and online state carry over from slot to slot. QtTest runs them in declared order, and
 * markOfflineTellsOnce has to come while the service is still online.
 */
#include "shell/connectivity_service.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace test_connectivity {

// The probe against real loopback sockets: a closed port, then a listener on the same port.
class TestConnectivity : public QObject {
    Q_OBJECT
    ConnectivityService* watch() { return ConnectivityService::instance(); }
    int m_probes = 0; // probes started; a probe starts only after the one before it ended

    // Port 0 lets the system pick a port; the local server closes on return, so nothing listens
    // there until the test does.
    quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private slots:
    void initTestCase() { watch()->setTimings(100, 300); }

    void target_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("https default") << "https://api3.pos.example/api"
                                       << "api3.pos.example" << 443 << false;
        QTest::newRow("http default") << "http://192.168.1.20/api"
                                      << "192.168.1.20" << 80 << false;
        QTest::newRow("explicit port") << "http://10.0.0.2:5000/api"
                                       << "10.0.0.2" << 5000 << false;
        QTest::newRow("empty") << ""
                               << "1.1.1.1" << 53 << true;
        // The IPv6 bracket is never closed, so no host can be read and the result matches that of
        // an empty base.
        QTest::newRow("unparsable") << "http://[::1/api"
                                    << "1.1.1.1" << 53 << true;
    }
    void target()
    {
        QFETCH(QString, base);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, fallback);
        const auto t = ConnectivityService::targetFor(base);
        QCOMPARE(t.host, host);
        QCOMPARE(int(t.port), port);
        QCOMPARE(t.fallback, fallback);
    }

    void markOfflineTellsOnce()
    {
        QVERIFY(watch()->isOnline());
        QSignalSpy spy(watch(), &ConnectivityService::isOnlineChanged);
        watch()->markOffline();
        watch()->markOffline();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!watch()->isOnline());
    }

    void probeFollowsTheListener()
    {
        const quint16 port = freePort();
        // The count rises whenever the service asks for its base URL, which is how the test sees
        // probes that change nothing.
        watch()->setBaseUrlProvider([this, port] {
            ++m_probes;
            return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
        });
        int restored = 0;
        watch()->setOnConnectionRestored([&restored] { ++restored; });

        // Online at start, a closed port turns it offline at the first probe.
        watch()->markOffline();
        // Created after markOffline, so that call's own signal stays out of the count.
        QSignalSpy spy(watch(), &ConnectivityService::isOnlineChanged);
        watch()->startMonitoring();
        QTRY_VERIFY(m_probes >= 3); // two whole probes
        QVERIFY(!watch()->isOnline());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(restored, 0);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QTRY_VERIFY(watch()->isOnline());
        QCOMPARE(spy.count(), 1);
        // Further successful probes change nothing.
        const int probes = m_probes;
        // Two more starts, say from 5 to 7, mean that probe 6 both began and ended after the count
        // was taken.
        QTRY_VERIFY(m_probes >= probes + 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(restored, 1);

        server.close();
        QTRY_VERIFY(!watch()->isOnline());
        QCOMPARE(restored, 1);
        // The callback refers to the local counter, and the service outlives this slot.
        watch()->setOnConnectionRestored(nullptr);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestConnectivity)
} // namespace test_connectivity
#include "test_connectivity.moc"
