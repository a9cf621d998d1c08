#include "backoffice_fixture.h"
#include "builders.h"
#include "integration_fixture.h"
#include "order_seed.h"
#include "sale_records.h"
#include "state/active_order/active_order.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_doubts_settled {

// A write whose exchange broke off (a reset before the back office applied it, an answer cut off
// after it did) is settled by reading it back a moment later, not by waiting out the
// window a request still at work there would need: the cashier's next step goes through well
// within that window, and the back office holds every line once.
namespace {
using Json = nlohmann::ordered_json;

constexpr int kRequestMs = saleRecords::faultLimitMs;
// Far longer than any row may take: a row that waited for it fails on QTRY's limit.
constexpr int kWindowMs = 120000;
constexpr int kWellWithinMs = 20000;
// A request limit that a deliberately slow read never comes near.
constexpr int kSlowReadLimitMs = 10000;

using saleRecords::text;

QList<CartItem> latte(double quantity = 1) { return {kit::addedLine(1, QStringLiteral("Latte"), 5.0, quantity)}; }
} // namespace

class TestDoubtsSettled : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PosState> m_state;

    void openTill(int requestMs = kRequestMs)
    {
        m_state = saleRecords::makeTill(m_backoffice,
                                        {.dataDir = m_dir->path(),
                                         .cashier = QStringLiteral("E001"),
                                         .requestMs = requestMs,
                                         .takeawayNoTax = true});
        m_state->pendingWrites().setWindow(kWindowMs);
        m_state->saleCompletion().setHeldSaleRetryInterval(3600000);
    }
    ActiveOrder& order() { return m_state->order(); }
    Json orders() { return m_backoffice.data()["orders"]; }
    int countWithStatus(const char* status)
    {
        int n = 0;
        for (const Json& o : orders())
            n += text(o["status"]) == QLatin1String(status);
        return n;
    }
    // The cashier presses Proceed until the sale completes, as long as it may take.
    bool payed()
    {
        SaleCompletion::Result result;
        return QTest::qWaitFor(
            [&] {
                saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
                result = awaitTask(m_state->saleCompletion().finalizePayment());
                return result.completed;
            },
            kWellWithinMs);
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        m_state.reset();
        m_dir.reset();
        m_env.verifyNothingReopened();
    }

    void brokenOffWriteSettlesAtOnce_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("fault");
        for (const char* write : {"cart create", "cart update", "sale create", "void"}) {
            // reset: never applied; lost: applied, its answer cut off.
            for (const char* fault : {"reset", "lost"})
                QTest::addRow("%s, %s", write, fault) << QString::fromLatin1(write) << QString::fromLatin1(fault);
        }
    }
    void brokenOffWriteSettlesAtOnce()
    {
        QFETCH(QString, write);
        QFETCH(QString, fault);
        openTill();
        Json script = saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), fault);
        if (write == QLatin1String("cart create")) {
            QVERIFY(m_backoffice.script(script));
            saleRecords::pushCart(*m_state, latte());
        } else if (write == QLatin1String("sale create")) {
            // The sale makes the order itself: the cart never pushed it.
            kit::seed(order()).items = latte();
            QVERIFY(m_backoffice.script(script));
        } else {
            QVERIFY(saleRecords::pushCart(*m_state, latte()));
            const QString path = QStringLiteral("/api/orders/%1").arg(*order().activeOrderId());
            script["method"] = write == QLatin1String("void") ? "POST" : "PUT";
            script["path"] = (write == QLatin1String("void") ? path + QStringLiteral("/void") : path).toStdString();
            QVERIFY(m_backoffice.script(script));
            if (write == QLatin1String("cart update"))
                saleRecords::pushCart(*m_state, latte(2));
        }

        if (write == QLatin1String("void")) {
            // The cashier presses Void until it is done.
            QTRY_VERIFY_WITH_TIMEOUT((awaitTask(order().voidOrder()), !order().activeOrderId()), kWellWithinMs);
            QCOMPARE(countWithStatus("Voided"), 1);
            QCOMPARE(orders().size(), std::size_t(1));
            return;
        }
        QVERIFY(payed());
        QVERIFY(!m_backoffice.settledJournal().is_null());
        const QList<Json> paid = saleRecords::invoices(m_backoffice);
        QCOMPARE(paid.size(), 1);
        QCOMPARE(orders().size(), std::size_t(1)); // no second order beside the paid one
        const double lattes = write == QLatin1String("cart update") ? 2 : 1;
        QCOMPARE(paid.first()["orderItems"][0]["quantity"].get<double>(), lattes);
    }

    // The timer's pass reads back the cashier's broken-off void while the cashier's own press
    // does: one read-back, one outcome for both. The second reader must not take the write the
    // first settled for one that never landed and tell the cashier the void was refused.
    void twoReadersOfOneDoubtHearOneOutcome_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("never applied") << QStringLiteral("reset");
        QTest::newRow("answer lost") << QStringLiteral("lost");
    }
    void twoReadersOfOneDoubtHearOneOutcome()
    {
        QFETCH(QString, fault);
        // The slow read below stays far inside the request limit, however busy the machine.
        openTill(kSlowReadLimitMs);
        QVERIFY(saleRecords::pushCart(*m_state, latte()));
        const int orderId = *order().activeOrderId();
        Json script =
            saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders/%1/void").arg(orderId), fault);
        script["delayMs"] = saleRecords::marginMs; // long enough for the pass to join while the void is on its way
        QVERIFY(m_backoffice.script(script));
        // The first read-back (the press's, as it came first) answers slowly: the pass's read,
        // behind it, settles the write before it.
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", QStringLiteral("/api/orders/%1").arg(orderId).toStdString()},
                                     {"times", 1},
                                     {"delayMs", saleRecords::marginMs}}));
        clearToasts();

        QCoro::Task<void> press = order().voidOrder();
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->pendingWrites().unsettledWrites().isEmpty(), kWellWithinMs);
        QCoro::Task<bool> pass = m_state->pendingWrites().settled();
        awaitTask(std::move(press));
        QVERIFY(awaitTask(std::move(pass)));

        QVERIFY2(!order().activeOrderId(), qPrintable(toastTexts().join(QLatin1Char('|'))));
        QCOMPARE(toastTexts(), QStringList());
        QCOMPARE(countWithStatus("Voided"), 1);
    }

    // The cart's write broke off just before the cashier pressed Proceed, and reading it back is
    // slow: the door settles it while the sale waits. Nothing of the cart goes after the
    // invoice (an update would reopen it, a create would be a second order): the sale owns the
    // order from the press on.
    void aPushInDoubtNeverFollowsTheInvoice_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("fault");
        for (const char* write : {"cart create", "cart update"}) {
            for (const char* fault : {"reset", "lost"})
                QTest::addRow("%s, %s", write, fault) << QString::fromLatin1(write) << QString::fromLatin1(fault);
        }
    }
    void aPushInDoubtNeverFollowsTheInvoice()
    {
        QFETCH(QString, write);
        QFETCH(QString, fault);
        openTill(kSlowReadLimitMs);
        const bool create = write == QLatin1String("cart create");
        if (!create)
            QVERIFY(saleRecords::pushCart(*m_state, latte()));
        const QString path =
            create ? QStringLiteral("/api/orders") : QStringLiteral("/api/orders/%1").arg(*order().activeOrderId());
        QVERIFY(m_backoffice.script(
            saleRecords::faultScript(create ? QStringLiteral("POST") : QStringLiteral("PUT"), path, fault)));
        QVERIFY(m_backoffice.resetJournal());
        saleRecords::pushCart(*m_state, latte(2));
        QTRY_VERIFY_WITH_TIMEOUT(!order().isWritingOrder(), kWellWithinMs);
        // The read-back (the list for a create, the order for an update) answers slowly.
        QVERIFY(
            m_backoffice.script({{"method", "GET"}, {"path", path.toStdString()}, {"times", 1}, {"delayMs", 1500}}));

        QVERIFY(payed());
        QVERIFY(m_backoffice.lateBarrier(0));
        const QStringList requests = saleRecords::arrivals(m_backoffice.settledJournal());
        const QList<Json> paid = saleRecords::invoices(m_backoffice);
        QCOMPARE(paid.size(), 1);
        QCOMPARE(orders().size(), std::size_t(1));
        QCOMPARE(paid.first()["orderItems"][0]["quantity"].get<double>(), 2.0);
        const QString invoicePath = QStringLiteral("/api/orders/%1").arg(paid.first()["id"].get<int>());
        const qsizetype invoiceAt = requests.lastIndexOf(QStringLiteral("PUT ") + invoicePath);
        QVERIFY2(invoiceAt >= 0, qPrintable(requests.join(", ")));
        for (qsizetype i = invoiceAt + 1; i < requests.size(); ++i) {
            QVERIFY2(!requests[i].startsWith(QStringLiteral("PUT "))
                         && !requests[i].startsWith(QStringLiteral("POST ")),
                     qPrintable(requests.join(", ")));
        }
    }

    // A till killed while its takeaway cart's create was on its way: the restarted till sells a
    // new cart at once. The counter is no one order's place, so that create, which the back
    // office cannot tell of yet, is no doubt of the new cart's; landing later, it stays an open
    // order of its own.
    void aKilledCountersCreateHoldsNoNewSale()
    {
        openTill();
        Json script =
            saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), QStringLiteral("late"));
        script["delayMs"] = kWindowMs; // still on its way at the new sale, whatever the machine's pace
        QVERIFY(m_backoffice.script(script));
        saleRecords::pushCart(*m_state, latte(3));
        m_state.reset(); // its record stays on disk, as a kill leaves it
        openTill();
        QVERIFY(!m_state->pendingWrites().unsettledWrites().isEmpty());
        QVERIFY(saleRecords::pushCart(*m_state, latte()));
        QVERIFY(payed());
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_COMPARE_WITH_TIMEOUT(orders().size(), std::size_t(2), kWellWithinMs);
        const QList<Json> paid = saleRecords::invoices(m_backoffice);
        QCOMPARE(paid.size(), 1);
        QCOMPARE(paid.first()["orderItems"][0]["quantity"].get<double>(), 1.0);
        QCOMPARE(countWithStatus("Pending"), 1); // the late create, an open order of its own
    }

    // The takeaway cart's create made its order but its answer was lost; the till restarts and
    // its load of the counter's open order is refused once, so the cart starts empty. The Latte
    // rung again goes onto that order, beside the first one, never into a second order (the
    // push's own read refused too, nothing is made until the sale reads it); an order paid
    // meanwhile stays as it was paid, and the new Latte makes an order of its own. Paid, the
    // counter holds no open order left behind.
    void aLostCountersCreateIsFoundAfterARefusedLoad_data()
    {
        QTest::addColumn<bool>("paidMeanwhile");
        QTest::addColumn<bool>("pushReadRefused");
        QTest::addColumn<bool>("reloaded"); // the cart is read again before the sale (Retry, or the hub's word)
        QTest::newRow("still open") << false << false << false;
        QTest::newRow("still open, the push's read refused too") << false << true << false;
        QTest::newRow("still open, the push's read refused, then reloaded") << false << true << true;
        QTest::newRow("paid elsewhere meanwhile") << true << false << false;
    }
    void aLostCountersCreateIsFoundAfterARefusedLoad()
    {
        QFETCH(bool, paidMeanwhile);
        QFETCH(bool, pushReadRefused);
        QFETCH(bool, reloaded);
        openTill();
        QVERIFY(m_backoffice.script(
            saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), QStringLiteral("lost"))));
        QVERIFY(!saleRecords::pushCart(*m_state, latte()));
        QCOMPARE(orders().size(), std::size_t(1));
        const int first = orders()[0]["id"].get<int>();
        m_state.reset(); // its record stays on disk

        double paidThere = 0;
        if (paidMeanwhile) {
            Json order = orders()[0];
            paidThere = order["totalAmount"].get<double>();
            order["status"] = "Invoice";
            order["paidAmount"] = paidThere;
            awaitTask(m_backoffice.orderWrites().updateOrder(first, order));
            QCOMPARE(countWithStatus("Invoice"), 1);
        }
        openTill();
        QVERIFY(!m_state->pendingWrites().unsettledWrites().isEmpty());
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/orders/service-type/Takeaway/pending"},
                                     {"times", pushReadRefused ? 2 : 1},
                                     {"status", 500}}));
        awaitTask(order().loadPendingOrderForServiceType(ServiceType::takeaway));
        QVERIFY(order().orderLoadError());
        QVERIFY(order().items().isEmpty());

        order().addToCart(kit::product(1, QStringLiteral("Latte"), 5.0), DiscountType::percentage, {}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!order().isWritingOrder(), kWellWithinMs);

        const auto lattes = [](const Json& o) {
            double n = 0;
            for (const Json& row : o["orderItems"]) {
                if (text(row["productName"]) != QLatin1String("Latte"))
                    return -1.0;
                n += row["quantity"].get<double>();
            }
            return n;
        };
        const auto shown = [this] {
            double n = 0;
            for (const CartItem& line : order().items())
                n += line.quantity;
            return n;
        };
        Json stored = orders();
        if (pushReadRefused) {
            QCOMPARE(stored.size(), std::size_t(1)); // nothing made blind
            QCOMPARE(lattes(stored[0]), 1.0);
            QVERIFY(!order().activeOrderId());
            QCOMPARE(shown(), 1.0);
            if (reloaded) {
                awaitTask(order().reloadCurrentOrder());
                QTRY_VERIFY_WITH_TIMEOUT(!order().isWritingOrder(), kWellWithinMs);
                QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_state->pendingWrites().settled()), kWellWithinMs);
                stored = orders();
                QCOMPARE(stored.size(), std::size_t(1));
                QCOMPARE(lattes(stored[0]), 2.0);
                QCOMPARE(order().activeOrderId(), first);
                QCOMPARE(shown(), 2.0);
            }
        } else if (!paidMeanwhile) {
            QCOMPARE(stored.size(), std::size_t(1)); // no second order
            QCOMPARE(text(stored[0]["status"]), QStringLiteral("Pending"));
            QCOMPARE(lattes(stored[0]), 2.0); // the first Latte and the new one
            QCOMPARE(order().activeOrderId(), first);
            QCOMPARE(shown(), 2.0);
        } else {
            QCOMPARE(stored.size(), std::size_t(2));
            QCOMPARE(text(stored[0]["status"]), QStringLiteral("Invoice"));
            QCOMPARE(stored[0]["paidAmount"].get<double>(), paidThere);
            QCOMPARE(lattes(stored[0]), 1.0);
            QCOMPARE(text(stored[1]["status"]), QStringLiteral("Pending"));
            QCOMPARE(lattes(stored[1]), 1.0);
            QCOMPARE(order().activeOrderId(), stored[1]["id"].get<int>());
            QCOMPARE(shown(), 1.0);
        }

        QVERIFY(payed());
        stored = orders();
        QCOMPARE(stored.size(), std::size_t(paidMeanwhile ? 2 : 1));
        QCOMPARE(countWithStatus("Pending"), 0);
        QCOMPARE(text(stored[0]["status"]), QStringLiteral("Invoice"));
        QCOMPARE(lattes(stored[0]), paidMeanwhile ? 1.0 : 2.0);
        if (paidMeanwhile) {
            QCOMPARE(stored[0]["paidAmount"].get<double>(), paidThere);
            QCOMPARE(lattes(stored[1]), 1.0);
        }
    }
};

KIRRALO_TEST_MAIN(TestDoubtsSettled)
} // namespace test_doubts_settled
#include "test_doubts_settled.moc"
