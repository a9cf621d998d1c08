#include "checkout_seed.h"
#include "integration_fixture.h"
#include "models/currency_code.h"
#include "models/payment_kind.h"
#include "services/api_service.h"
#include "services/khqr_service.h"
#include "shell/date_helper.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace test_khqr_payment {

// The KHQR tender against the stand-in gateway: signed requests, the poll and its limits. The
// poll ticks every 40 ms here; a status reply can be held back by a script so that requests
// overlap.
namespace {
using Json = nlohmann::ordered_json;

const QString kStatusPath = QStringLiteral("/payway/api/payment-gateway/v1/payments/check-transaction-2");

// Counts the status requests the client sends, as it sends them.
class CountingNetwork : public QNetworkAccessManager {
public:
    int statusSent = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* body) override
    {
        statusSent += request.url().path() == kStatusPath ? 1 : 0;
        return QNetworkAccessManager::createRequest(op, request, body);
    }
};
} // namespace

class TestKhqrPayment : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.gateway = true}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<CountingNetwork> m_network;
    KhqrPayment* m_khqr = nullptr;
    int m_finished = 0; // status and code replies the client has read
    QDateTime m_now;

    int statusRequests()
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
                count += QString::fromStdString(entry["path"].get<std::string>()) == kStatusPath ? 1 : 0;
        }
        return count;
    }
    Json transactions() { return m_backoffice.control("GET", QStringLiteral("gateway")); }
    void holdStatusReplies(int ms)
    {
        QVERIFY(m_backoffice.script(
            {{"method", "POST"}, {"path", kStatusPath.toStdString()}, {"delayMs", ms}, {"times", -1}}));
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        m_now = QDateTime(QDate(2026, 2, 3), QTime(7, 0), Qt::UTC);
        DateHelper::setClock([this] { return m_now; });
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        auto& settings = m_state->settings();
        settings.abaApiUrl =
            m_backoffice.rootUrl() + QStringLiteral("/payway/api/payment-gateway/v1/payments/purchase");
        settings.abaMerchantId = QStringLiteral("ec000001");
        settings.abaPublicKey = QStringLiteral("demo-payway-key-0123456789abcdef");
        kit::seed(m_state->checkout()).paymentMethod = PaymentKind::qr;
        m_network = std::make_unique<CountingNetwork>();
        m_finished = 0;
        connect(m_network.get(), &QNetworkAccessManager::finished, this, [this] { ++m_finished; });
        m_khqr = new KhqrPayment(*m_state, m_network.get());
        m_khqr->pollIntervalMs = 40;
    }

    void cleanup()
    {
        m_state.reset();
        m_network.reset();
        DateHelper::resetClock();
        m_env.verifyNothingReopened();
    }

    void signedCodeRequestAccepted()
    {
        awaitTask(m_khqr->fetchAbaQrCode(CurrencyCode::khr, QStringLiteral("TXN26020314000000012"), 9400));
        QVERIFY2(m_khqr->lastQrError.isEmpty(), qPrintable(m_khqr->lastQrError));
        QVERIFY(!m_khqr->isLoadingAbaQr);
        QVERIFY(m_khqr->abaQrString && m_khqr->abaQrString->startsWith(QStringLiteral("000201")));
        QVERIFY(m_khqr->abaQrString->contains(QStringLiteral("TXN26020314000000012")));
        QVERIFY(!KhqrService::drawQr(*m_khqr->abaQrString).isNull());
        const Json t = transactions()["TXN26020314000000012"];
        QCOMPARE(QString::fromStdString(t["amount"].get<std::string>()), QStringLiteral("9400"));
        QCOMPARE(QString::fromStdString(t["currency"].get<std::string>()), QStringLiteral("KHR"));
    }

    // The stand-in's branch settings name its own gateway and demo merchant, so a terminal that
    // loads them (the demo) gets a code without further setup. How the store reads these keys is
    // the start-up load's concern.
    void settingsNameTheStandInGateway()
    {
        auto& settings = m_state->settings();
        settings.abaApiUrl.clear();
        settings.abaMerchantId.clear();
        settings.abaPublicKey.clear();
        m_backoffice.aim(m_state->api());
        const std::optional<Json> reply = awaitTask(m_state->api().fetchSystemSettings());
        QVERIFY(reply);
        const auto text = [&](const char* key) { return QString::fromStdString(reply->value(key, std::string())); };
        settings.abaApiUrl = text("abaApiUrl");
        settings.abaMerchantId = text("abaMerchantId");
        settings.abaPublicKey = text("abaPublicKey");
        QVERIFY(settings.abaApiUrl.startsWith(m_backoffice.rootUrl() + QStringLiteral("/payway/")));
        awaitTask(m_khqr->fetchAbaQrCode(CurrencyCode::usd, QStringLiteral("TXN26020314000000041"), 2.35));
        QVERIFY2(m_khqr->lastQrError.isEmpty(), qPrintable(m_khqr->lastQrError));
        QVERIFY(m_khqr->abaQrString.has_value());
    }

    void wrongKeyRefused()
    {
        m_state->settings().abaPublicKey = QStringLiteral("not-the-key");
        awaitTask(m_khqr->fetchAbaQrCode(CurrencyCode::usd, QStringLiteral("TXN26020314000000021"), 2.35));
        QCOMPARE(m_khqr->lastQrError, QStringLiteral("Error generating ABA QR: Wrong hash."));
        QVERIFY(!m_khqr->abaQrString);
        QVERIFY(transactions().empty());

        const Json status = awaitTask(m_khqr->service().checkAbaTransaction(
            m_state->settings().abaApiUrl, QStringLiteral("ec000001"), QStringLiteral("not-the-key"),
            QStringLiteral("TXN26020314000000021")));
        QCOMPARE(QString::fromStdString(status["status"]["code"].get<std::string>()), QStringLiteral("1"));
    }

    // A gateway that answers with megabytes is stopped at its limit, and no code is shown from it.
    void anOversizedAnswerIsRefused()
    {
        const Json huge{{"status", {{"code", "0"}}}, {"qrString", std::string(3 * 1024 * 1024, '0')}};
        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", "/payway/api/payment-gateway/v1/payments/purchase"},
                                     {"status", 200},
                                     {"body", huge.dump()},
                                     {"times", 1}}));
        awaitTask(m_khqr->fetchAbaQrCode(CurrencyCode::usd, QStringLiteral("TXN26020314000000051"), 2.35));
        QVERIFY(!m_khqr->abaQrString);
        QVERIFY2(m_khqr->lastQrError.contains(QStringLiteral("limit")), qPrintable(m_khqr->lastQrError));
    }

    // The first check answers unpaid and the poll goes on to the one that answers paid. The
    // poll does not wait for a reply before its next tick, so on a slow machine a later check may
    // already be on its way when the paid one arrives: what counts is that none leaves after it.
    void paidOnSecondPoll()
    {
        m_backoffice.control("POST", QStringLiteral("gateway"), {{"paidAfterChecks", 2}});
        QSignalSpy paid(m_khqr, &KhqrPayment::abaPaid);
        const QString tranId = m_khqr->startQrPayment(CurrencyCode::usd);
        QVERIFY(QRegularExpression(QStringLiteral("^TXN\\d{17}$")).match(tranId).hasMatch());
        QTRY_COMPARE(paid.count(), 1);
        const int sentWhenPaid = m_network->statusSent;
        QCOMPARE(paid.at(0).at(0).toString(), tranId);
        QCOMPARE(m_khqr->qrRef, tranId);
        QVERIFY(!m_khqr->isPolling());
        QTRY_COMPARE(m_finished, sentWhenPaid + 1); // every status reply and the code reply read
        QCOMPARE(m_network->statusSent, sentWhenPaid);
        QCOMPARE(statusRequests(), sentWhenPaid);
        QVERIFY(transactions()[tranId.toStdString()]["checks"].get<int>() >= 2);
        QCOMPARE(paid.count(), 1);
    }

    void overlappingPaidRepliesCompleteOnce()
    {
        m_backoffice.control("POST", QStringLiteral("gateway"), {{"paidAfterChecks", 1}});
        holdStatusReplies(300); // several status requests are in flight when the first says paid
        QSignalSpy paid(m_khqr, &KhqrPayment::abaPaid);
        m_khqr->startQrPayment(CurrencyCode::usd);
        QTRY_COMPARE(paid.count(), 1);
        QVERIFY(!m_khqr->isPolling()); // no request goes out any more
        const int sent = m_network->statusSent;
        QVERIFY2(sent >= 2, "the requests did not overlap");
        QTRY_COMPARE(m_finished, sent + 1); // every status reply and the code reply have been read
        QCOMPARE(statusRequests(), sent);   // counted behind the journal barrier, now that all arrived
        QCOMPARE(paid.count(), 1);
    }

    void staleReplyIgnored()
    {
        QSignalSpy paid(m_khqr, &KhqrPayment::abaPaid);
        const QString first = m_khqr->startQrPayment(CurrencyCode::usd);
        QTRY_VERIFY(statusRequests() >= 1);
        holdStatusReplies(300);
        QTRY_VERIFY(statusRequests() >= 3);
        int status = 0;
        m_backoffice.control("POST", QStringLiteral("gateway/pay"), {{"tran_id", first.toStdString()}}, &status);
        QCOMPARE(status, 204);
        // A new poll for another transaction: the held replies of the first now say paid.
        m_khqr->startAbaPolling(QStringLiteral("TXN26020314000000032"));
        const int firstRequests = statusRequests();
        QTRY_VERIFY(m_finished >= firstRequests + 1);
        m_khqr->stopAbaPolling();
        QCOMPARE(paid.count(), 0);
        QVERIFY(m_khqr->qrRef.isEmpty());
    }

    void stopsAtTheFirstTickAfterSixMinutes()
    {
        QSignalSpy expired(m_khqr, &KhqrPayment::pollExpired);
        const QString tranId = m_khqr->startQrPayment(CurrencyCode::usd);
        m_now = m_now.addSecs(5 * 60 + 59);
        const int before = m_finished;
        QTRY_VERIFY(m_finished > before + 1); // still asking at 5:59
        QVERIFY(m_khqr->isPolling());
        m_now = m_now.addSecs(1);
        QTRY_COMPARE(expired.count(), 1);
        QCOMPARE(expired.at(0).at(0).toString(), tranId);
        QVERIFY(!m_khqr->isPolling());
    }

    void otherTenderKeepsThePollIdle()
    {
        kit::seed(m_state->checkout()).paymentMethod = PaymentKind::cash;
        m_khqr->startQrPayment(CurrencyCode::usd);
        QTRY_COMPARE(m_finished, 1); // the code reply
        m_now = m_now.addSecs(7 * 60);
        // Ticks pass without a request and without the limit while the tender is not the code.
        QTimer* poll = nullptr;
        for (QTimer* timer : m_khqr->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            poll = timer->isActive() && timer->interval() == m_khqr->pollIntervalMs ? timer : poll;
        QVERIFY(poll);
        QSignalSpy ticks(poll, &QTimer::timeout);
        QTRY_VERIFY(ticks.count() >= 3);
        QCOMPARE(statusRequests(), 0);
        QVERIFY(m_khqr->isPolling());
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestKhqrPayment)
} // namespace test_khqr_payment
#include "test_khqr_payment.moc"
