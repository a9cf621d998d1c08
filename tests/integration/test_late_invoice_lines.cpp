#include "backoffice_fixture.h"
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_late_invoice_lines {

// Two tills on one stand-in and its hub. Till 1 pays table 1's order while its invoice is on its
// way; till 2 adds a Water to the order meanwhile. The back office takes the invoice's lines in
// place of the order's, so the Water is dropped when the invoice lands: the invoice still holds
// what till 1 charged, and each till tells its cashier the Water by name.
namespace {
using Json = nlohmann::ordered_json;
using saleRecords::text;

constexpr int kTable = 1;
// A slow invoice: seconds for till 2's line to land before it, seconds under the till's limit.
constexpr int kSlowMs = saleRecords::marginMs;
constexpr int kSlowLimitMs = kSlowMs + saleRecords::marginMs;

CartItem latte() { return kit::addedLine(1, QStringLiteral("Latte"), 2.5, 1, 1); }
Product water() { return kit::product(20, QStringLiteral("Water"), 1.0); }

// Whether a notice on screen says the sentence of `key` about `lines` ("" : about anything).
bool told(const char* key, const QString& lines)
{
    const QString sentence = ::tr(QLatin1String(key));
    const QString prefix = sentence.left(sentence.indexOf(QLatin1String("{lines}")));
    for (const QString& shown : toastTexts()) {
        if (lines.isEmpty() ? shown.startsWith(prefix)
                            : shown == QString(sentence).replace(QStringLiteral("{lines}"), lines))
            return true;
    }
    return false;
}
} // namespace

class TestLateInvoiceLines : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<QTemporaryDir> m_secondDir; // till 2's data folder
    std::unique_ptr<PosState> m_till1;
    std::unique_ptr<PosState> m_till2;

    std::unique_ptr<PosState> openTill(const QString& dir, const QString& cashier, int requestMs)
    {
        auto till = saleRecords::makeTill(m_backoffice, {.dataDir = dir, .cashier = cashier, .requestMs = requestMs});
        till->order().presetServiceType(ServiceType::dineIn);
        till->settings().enableTax = false;
        till->saleCompletion().setHeldSaleRetryInterval(3600000);
        // As the start-up load wires it: the process's one hub link feeds each store's tables.
        connect(SignalRService::instance(), &SignalRService::orderUpdated, &till->tables(),
                &Tables::handleRemoteOrderUpdate);
        return till;
    }
    static void atTable(PosState& till)
    {
        awaitTask(till.tables().refreshTables());
        awaitTask(till.tables().selectTable(kit::table(kTable, QStringLiteral("T1"))));
    }
    bool hubJoined()
    {
        const Json hub = m_backoffice.control("GET", QStringLiteral("hub"));
        return hub.is_object() && hub.contains("joins") && !hub["joins"].empty();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        Tables::setLiveRefreshSpacingForTesting(0);
        SignalRService::instance()->setSources([this] { return m_backoffice.apiUrl(); },
                                               [] { return std::optional<QString>(QStringLiteral("1")); });
        SignalRService::instance()->setTimings({100, 100}, 200);
        SignalRService::instance()->initAndConnect();
        QTRY_VERIFY(hubJoined());
    }
    void init()
    {
        QVERIFY(m_env.prepare());
        clearToasts();
    }
    void cleanup()
    {
        m_till1.reset();
        m_till2.reset();
        m_secondDir.reset();
        m_env.verifyNothingReopened();
    }

    // The invoice answered late (the till holds the sale and reads it back) or slowly (within the
    // request limit); a row where till 2 adds nothing says nothing on either till.
    void droppedLinesAreToldOnBothTills_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("requestMs");
        QTest::addColumn<bool>("waterAdded");

        QTest::newRow("late invoice over a water") << saleRecords::lateMs << saleRecords::faultLimitMs << true;
        QTest::newRow("slow invoice over a water") << kSlowMs << kSlowLimitMs << true;
        QTest::newRow("late invoice, nothing added") << saleRecords::lateMs << saleRecords::faultLimitMs << false;
    }
    void droppedLinesAreToldOnBothTills()
    {
        QFETCH(int, delayMs);
        QFETCH(int, requestMs);
        QFETCH(bool, waterAdded);
        m_till1 = openTill(m_env.storeDir(), QStringLiteral("E001"), requestMs);
        m_secondDir = std::make_unique<QTemporaryDir>();
        m_till2 = openTill(m_secondDir->path(), QStringLiteral("E002"), 3000);
        atTable(*m_till1);
        QVERIFY(saleRecords::pushCart(*m_till1, {latte()}));
        const int orderId = *m_till1->order().activeOrderId();
        atTable(*m_till2);
        // Till 1's push reaches till 2 through the hub too, and its reload may overtake the seating's
        // own read: either way till 2 ends at the order.
        QTRY_COMPARE(m_till2->order().activeOrderId(), orderId);
        QSignalSpy endedOnTill2(&m_till2->order(), &ActiveOrder::orderEndedElsewhere);

        const QString orderPath = QStringLiteral("/api/orders/%1").arg(orderId);
        QVERIFY(m_backoffice.script(
            Json{{"method", "PUT"}, {"path", orderPath.toStdString()}, {"delayMs", delayMs}, {"times", 1}}));
        saleRecords::chooseTender(m_till1->checkout(), QStringLiteral("Cash"));
        const double charged = m_till1->order().total();
        QCoro::Task<SaleCompletion::Result> paying = m_till1->saleCompletion().finalizePayment();
        QTRY_VERIFY(saleRecords::arrivals(m_backoffice.journal()).contains(QStringLiteral("PUT ") + orderPath));
        if (waterAdded) {
            ActiveOrder& cart = m_till2->order();
            cart.addToCart(water(), DiscountType::percentage, {}, 0);
            QTRY_VERIFY(!cart.isWritingOrder() && cart.confirmedShape().is_object()
                        && cart.confirmedShape()["lines"].size() == 2);
        }

        SaleCompletion::Result result = awaitTask(std::move(paying));
        QVERIFY2(result.saved || result.held, qPrintable(result.message()));
        if (!result.saved) {
            bool resolved = false;
            QTRY_VERIFY_WITH_TIMEOUT(resolved || (resolved = awaitTask(m_till1->saleCompletion().resendHeldSales())),
                                     delayMs + 10000);
        }
        QVERIFY(m_backoffice.lateBarrier(delayMs));
        // Till 2 has read the order paid elsewhere, and said so at once.
        QTRY_COMPARE(endedOnTill2.count(), 1);
        QVERIFY(m_till2->order().activeOrderId() != orderId);

        const QList<Json> invoices = saleRecords::invoices(m_backoffice);
        QCOMPARE(invoices.size(), 1);
        const Json& invoice = invoices.first();
        QCOMPARE(invoice["id"].get<int>(), orderId);
        QCOMPARE(invoice["paidAmount"].get<double>(), charged);
        QCOMPARE(invoice["orderItems"].size(), size_t(1));
        QCOMPARE(text(invoice["orderItems"][0]["productName"]), QStringLiteral("Latte"));

        if (waterAdded) {
            QTRY_VERIFY2(told("invoice_left_out_lines", QStringLiteral("Water \u00d71")),
                         qPrintable(toastTexts().join(QLatin1Char('\n'))));
            QTRY_VERIFY2(told("paid_elsewhere_without_lines", QStringLiteral("Water \u00d71")),
                         qPrintable(toastTexts().join(QLatin1Char('\n'))));
        } else {
            QVERIFY(!told("invoice_left_out_lines", QString()));
            QVERIFY(!told("paid_elsewhere_without_lines", QString()));
        }
    }
};

KIRRALO_TEST_MAIN(TestLateInvoiceLines)
} // namespace test_late_invoice_lines
#include "test_late_invoice_lines.moc"
