/*
 * Drives the app's shared SignalRService against a back office process over real HTTP and a
 * socket. Order writes go out through ApiService, and what the hub sends back arrives as
 * orderUpdated signals, while a separate network manager steers the hub and reads its list of
 * joins. The cases share one link and one growing join list, so they depend on running in
 * declaration order: the first connects, and the later ones count on from its join.
 */
#include "integration_fixture.h"
#include "order_writes.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace test_hub_backoffice {

using Json = nlohmann::ordered_json;

// The hub link against the stand-in back office process: joins, order changes made through REST
// arriving as "OrderUpdated", and a dropped socket.
class TestHubBackoffice : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // Bound from m_env, so it has to stay declared after it.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    ApiService m_api;
    QNetworkAccessManager m_net;

    // Sends one request and spins the event loop for up to five seconds until the reply finishes.
    // A null body goes out as an empty payload.
    Json control(const QByteArray& verb, const QString& path, const Json& body = Json())
    {
        QNetworkRequest request(QUrl(m_backoffice.rootUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        QNetworkReply* reply = m_net.sendCustomRequest(request, verb, payload);
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(5000);
        // Parsing without exceptions turns an empty or non-JSON reply into a discarded value,
        // which callers can test.
        const auto answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return answer;
    }
    QStringList joins()
    {
        QStringList out;
        const Json state = control("GET", QStringLiteral("/__control/hub"));
        // An unusable answer gives an empty list, so a QTRY comparison around this simply asks
        // again.
        if (state.is_object())
            for (const auto& j : state["joins"])
                out << QString::fromStdString(j.get<std::string>());
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        m_backoffice.aim(m_api);
        SignalRService::instance()->setSources([this] { return m_api.baseUrl(); }, [this] { return m_api.branchId(); });
        // Short delays let reconnects finish within the five seconds a QTRY macro waits by
        // default.
        SignalRService::instance()->setTimings({100, 100}, 200);
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    void orderChangesReachTheBranch()
    {
        QList<Json> updates;
        QObject listening; // goes with `updates`
        connect(SignalRService::instance(), &SignalRService::orderUpdated, &listening,
                [&updates](const Json& u) { updates.append(u); });
        SignalRService::instance()->initAndConnect();
        // The join must be listed before the order is written, since updates go to the branch's
        // group.
        QTRY_COMPARE(joins(), QStringList{QStringLiteral("1")});

        const Json created = awaitTask(
            orderWritesForTests(m_api).createOrder(Json{{"serviceType", "Takeaway"}, {"items", Json::array()}}));
        const int id = created["id"].get<int>();
        // Creating the order sends an update too. It is awaited and cleared so that the count of 1
        // below belongs to the status change alone.
        QTRY_VERIFY(!updates.isEmpty());
        updates.clear();

        Json changed = created;
        changed["status"] = "Billing";
        awaitTask(orderWritesForTests(m_api).updateOrder(id, changed));
        QTRY_COMPARE(updates.size(), 1);
        QCOMPARE(updates[0]["orderId"].get<int>(), id);
        QCOMPARE(QString::fromStdString(updates[0]["branchId"].get<std::string>()), QStringLiteral("1"));
        QCOMPARE(QString::fromStdString(updates[0]["serviceType"].get<std::string>()), QStringLiteral("Takeaway"));
    }

    void rejoinsAfterADrop()
    {
        // The root view turns this into the offline veil.
        QSignalSpy offline(SignalRService::instance(), &SignalRService::networkFailure);
        control("POST", QStringLiteral("/__control/hub/drop"));
        QTRY_VERIFY(!offline.isEmpty());
        // The list keeps the join from before the drop, so a second "1" is the proof of rejoining.
        QTRY_COMPARE(joins(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(SignalRService::instance()->connection()->state(), HubConnection::State::Connected);
    }

    // The hub's controls over HTTP: a malformed frame is ignored, a malformed close and the drop
    // of the one connection are followed by a fresh join, and a refused negotiation is retried.
    void hubControls()
    {
        QTRY_COMPARE(SignalRService::instance()->connection()->state(), HubConnection::State::Connected);
        QCOMPARE(
            control("POST", QStringLiteral("/__control/hub/send"), Json{{"frame", "{\"type\":\"1\"}\u001e"}})["sent"],
            Json(1));
        QCOMPARE(control("POST", QStringLiteral("/__control/hub/send"),
                         Json{{"frame", "{\"type\":7,\"allowReconnect\":1}\u001e"}})["sent"],
                 Json(1));
        // Two joins came from the earlier cases and this is the third. Waiting for it keeps the
        // 503 below from being spent on this reconnect.
        QTRY_COMPARE(joins().size(), 3);
        // Scripted before the drop so that the reconnect's negotiation meets it.
        control("POST", QStringLiteral("/__control/hub/negotiate"), Json{{"status", 503}, {"body", ""}});
        control("POST", QStringLiteral("/__control/hub/drop"), Json{{"connection", 0}});
        // The refused attempt adds no join, so the count goes from 3 to 4.
        QTRY_COMPARE(joins().size(), 4);
        QCOMPARE(SignalRService::instance()->connection()->state(), HubConnection::State::Connected);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestHubBackoffice)
} // namespace test_hub_backoffice
#include "test_hub_backoffice.moc"
