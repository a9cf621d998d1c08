#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "small_disk.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/local_file.h"
#include "state/membership/membership.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox_writer.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace test_order_writes {

// Where the cart's writes, a sale and another terminal meet: whatever the fault on whichever
// write, the back office ends with exactly one order, at most one invoice, a card charged
// exactly once when and only when an invoice says so, a void that stays a void, and nothing
// shown here as done that the back office does not hold.
namespace {
using Json = nlohmann::ordered_json;
using SaleResult = SaleCompletion::Result;

constexpr int kRequestMs = saleRecords::faultLimitMs; // a trickled or late answer runs past it
constexpr int kLateMs = saleRecords::lateMs;          // a request that lands after the terminal gave up on it
// How long a request sent without an answer may still land: seconds past the latest delay here.
constexpr int kWindowMs = kLateMs + 2 * saleRecords::marginMs;

using saleRecords::text;

TableModel tableThree() { return kit::table(3, QStringLiteral("T3")); }

// One terminal: a store of its own on a data folder of its own, aimed at the shared stand-in.
struct Till {
    QTemporaryDir dir;
    std::unique_ptr<PosState> state;

    Till(BackofficeFixture& backoffice, const QString& cashier)
    {
        state = saleRecords::makeTill(
            backoffice, {.dataDir = dir.path(), .cashier = cashier, .requestMs = kRequestMs, .takeawayNoTax = true});
        state->pendingWrites().setWindow(kWindowMs);
        state->saleCompletion().setHeldSaleRetryInterval(3600000); // resends only when a case asks
    }
    ActiveOrder& order() { return state->order(); }
    SaleCompletion& sales() { return state->saleCompletion(); }
    PendingWrites& pending() { return state->pendingWrites(); }
    void atTableThree()
    {
        order().presetServiceType(ServiceType::dineIn);
        kit::seed(state->tables()).selectedTable = tableThree();
    }
    SaleResult pay(const QString& tender)
    {
        saleRecords::chooseTender(state->checkout(), tender);
        return awaitTask(sales().finalizePayment());
    }
};

// Repeats the cashier's `step` until it answers true (the back office has told what landed), for
// up to `timeoutMs`; false when it never did.
bool retryUntil(const std::function<bool()>& step, int timeoutMs = kWindowMs + 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!step()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

using saleRecords::faultScript;
} // namespace

class TestOrderWrites : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<Till> m_till;
    qsizetype m_paymentsBefore = 0;

    Json orders() { return m_backoffice.data()["orders"]; }
    Json onlyOrder()
    {
        const Json all = orders();
        return all.size() == 1 ? all[0] : Json();
    }
    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }
    // The ledger keeps the cases before: only this case's movements count.
    QList<Json> cardPayments() { return saleRecords::cardPayments(m_backoffice).mid(m_paymentsBefore); }
    int requests(const QString& method, const QRegularExpression& path)
    {
        int n = 0;
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (text(entry["method"]) == method && path.match(text(entry["path"])).hasMatch())
                ++n;
        }
        return n;
    }
    void pushLatte(Till& till, double quantity = 1)
    {
        // Faults may leave the back office without the order: a case checks what it expects.
        saleRecords::pushCart(*till.state, {kit::addedLine(1, QStringLiteral("Latte"), 5.0, quantity)});
        // The file is written off the tap's thread: a case that changes the file or the disk
        // starts from the file as the till holds it, not under the push's last write.
        SaleOutboxWriter::forPath(QDir(till.dir.path()).filePath(SaleOutbox::fileName()))->drain();
    }
    // The back office's own invariants, whatever happened on the way.
    void checkInvariants()
    {
        const QList<Json> paid = invoices();
        QVERIFY(orders().size() <= 1);
        QVERIFY(paid.size() <= 1);
        const qsizetype byCard = std::count_if(paid.begin(), paid.end(),
                                               [](const Json& o) { return o["paymentMethod"] == "MembershipCard"; });
        const QList<Json> payments = cardPayments();
        QCOMPARE(payments.size(), byCard);
        if (byCard)
            QCOMPARE(payments.first()["referenceNo"], paid.first()["orderNumber"]);
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        m_till = std::make_unique<Till>(m_backoffice, QStringLiteral("E001"));
        m_paymentsBefore = 0;
        m_paymentsBefore = cardPayments().size();
    }
    void cleanup()
    {
        m_till.reset();
        m_env.verifyNothingReopened();
    }

    // write × fault. A refused write is said and changes nothing; one whose answer was lost is
    // read back before the next write of the order, and the cashier's next step ends on what
    // landed: one order, paid once, or voided, or cleared.
    void faultOnAWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("fault");
        for (const char* write : {"create", "update", "void", "clear"}) {
            for (const char* fault : {"500", "reset", "trickle", "lost", "late"})
                QTest::addRow("%s, %s", write, fault) << QString::fromLatin1(write) << QString::fromLatin1(fault);
        }
    }
    void faultOnAWrite()
    {
        QFETCH(QString, write);
        QFETCH(QString, fault);
        Till& till = *m_till;
        ActiveOrder& order = till.order();
        const bool applied = fault != QLatin1String("500") && fault != QLatin1String("reset");
        if (write == QLatin1String("create")) {
            QVERIFY(m_backoffice.script(faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), fault)));
            pushLatte(till);
            // Shown as made only when it was.
            if (order.activeOrderId())
                QCOMPARE(orders().size(), size_t(1));
        } else {
            pushLatte(till);
            QVERIFY(order.activeOrderId().has_value());
            const QString path = QStringLiteral("/api/orders/%1").arg(*order.activeOrderId());
            if (write == QLatin1String("update")) {
                QVERIFY(m_backoffice.script(faultScript(QStringLiteral("PUT"), path, fault)));
                pushLatte(till, 2);
            } else if (write == QLatin1String("void")) {
                QVERIFY(
                    m_backoffice.script(faultScript(QStringLiteral("POST"), path + QStringLiteral("/void"), fault)));
                awaitTask(order.voidOrder());
                if (!order.activeOrderId()) // shown as voided
                    QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Voided"));
                else
                    QCOMPARE(order.items().size(), 1);
                if (fault == QLatin1String("500")) {
                    QVERIFY(order.activeOrderId().has_value()); // refused: said, and the cart stays
                    QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Pending"));
                }
            } else {
                QVERIFY(m_backoffice.script(
                    faultScript(QStringLiteral("POST"), path + QStringLiteral("/clear-items"), fault)));
                awaitTask(order.clearOrderItems());
                if (order.items().isEmpty()) // shown as cleared
                    QVERIFY(onlyOrder()["orderItems"].empty());
                if (fault == QLatin1String("500"))
                    QCOMPARE(order.items().size(), 1);
            }
        }
        QVERIFY(m_backoffice.clearScripts());

        // The cashier goes on once the back office can tell what landed.
        if (write == QLatin1String("void")) {
            QVERIFY(retryUntil([&] {
                awaitTask(order.voidOrder());
                return !order.activeOrderId();
            }));
            QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Voided"));
            QVERIFY(invoices().isEmpty());
            QVERIFY(order.items().isEmpty());
        } else if (write == QLatin1String("clear")) {
            QVERIFY(retryUntil([&] {
                awaitTask(order.clearOrderItems());
                return order.items().isEmpty();
            }));
            const Json kept = onlyOrder();
            QCOMPARE(text(kept["status"]), QStringLiteral("Pending"));
            QVERIFY(kept["orderItems"].empty());
            QCOMPARE(order.activeOrderId(), std::optional<int>(kept["id"].get<int>()));
        } else {
            SaleResult paid;
            QVERIFY2(retryUntil([&] {
                         paid = till.pay(QStringLiteral("Cash"));
                         return paid.completed;
                     }),
                     qPrintable(paid.message()));
            QVERIFY(paid.saved);
            const Json invoice = onlyOrder();
            QCOMPARE(text(invoice["status"]), QStringLiteral("Invoice"));
            const double quantity = write == QLatin1String("update") ? 2.0 : 1.0;
            QCOMPARE(invoice["orderItems"][0]["quantity"].get<double>(), quantity);
            QCOMPARE(invoice["paidAmount"].get<double>(), 5.0 * quantity);
            // A create whose answer was lost was found by its reference, never sent again.
            if (write == QLatin1String("create") && applied)
                QCOMPARE(requests(QStringLiteral("POST"), QRegularExpression(QStringLiteral("^/api/orders$"))), 1);
        }
        // Whatever was late has landed by now, and wrote over nothing.
        QVERIFY(m_backoffice.lateBarrier(fault == QLatin1String("late") ? kLateMs : 0));
        QCOMPARE(orders().size(), size_t(1));
        checkInvariants();
        if (write == QLatin1String("create") || write == QLatin1String("update"))
            QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Invoice"));
    }

    // A sale held (its invoice refused) while another terminal changes the order: the resend
    // stops and leaves the other terminal's change standing.
    void heldWhileChangedElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"discount", "table move", "void", "cash payment"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void heldWhileChangedElsewhere()
    {
        QFETCH(QString, change);
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), 25.0);
        Till& till = *m_till;
        pushLatte(till);
        const int id = *till.order().activeOrderId();
        const QString path = QStringLiteral("/api/orders/%1").arg(id);
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path.toStdString()}, {"status", 500}}));
        const SaleResult held = till.pay(QStringLiteral("MembershipCard"));
        QVERIFY(held.held && !held.completed);
        QVERIFY(m_backoffice.clearScripts());

        Json elsewhere = onlyOrder();
        if (change == QLatin1String("discount")) {
            elsewhere["discountType"] = "Percentage";
            elsewhere["discountValue"] = 50;
        } else if (change == QLatin1String("table move")) {
            elsewhere["tableId"] = 4;
            elsewhere["serviceType"] = "Dine-in (Ground - T4)";
        } else if (change == QLatin1String("cash payment")) {
            elsewhere["status"] = "Invoice";
            elsewhere["paymentMethod"] = "Cash";
            elsewhere["paidAmount"] = 5.0;
            elsewhere["cashReceived"] = 5.0;
            elsewhere["cashierId"] = "E002";
        }
        if (change == QLatin1String("void"))
            awaitTask(m_backoffice.orderWrites().voidOrder(id));
        else
            awaitTask(m_backoffice.orderWrites().updateOrder(id, elsewhere));
        const Json before = onlyOrder();

        awaitTask(till.sales().resendHeldSales());
        QVERIFY(till.pending().heldSales().isEmpty());
        QVERIFY(!till.sales().saleIsHeld());
        const Json after = onlyOrder();
        for (const char* key : {"status", "discountValue", "tableId", "serviceType", "paymentMethod", "paidAmount"})
            QCOMPARE(after.value(key, Json()), before.value(key, Json()));
        QVERIFY(cardPayments().isEmpty());
        checkInvariants();
    }

    // Two tills on one table's order: the first payment stands, the second stops before it
    // writes or charges anything and keeps its cart.
    void twoTillsPayOneTable_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("cash, cash") << QStringLiteral("Cash") << QStringLiteral("Cash");
        QTest::newRow("cash, card") << QStringLiteral("Cash") << QStringLiteral("MembershipCard");
        QTest::newRow("card, card") << QStringLiteral("MembershipCard") << QStringLiteral("MembershipCard");
    }
    void twoTillsPayOneTable()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), 25.0);
        Till& a = *m_till;
        Till b(m_backoffice, QStringLiteral("E002"));
        a.atTableThree();
        pushLatte(a);
        QVERIFY(a.order().activeOrderId().has_value());
        b.atTableThree();
        awaitTask(b.order().loadTableOrder(tableThree(), std::nullopt));
        QCOMPARE(b.order().activeOrderId(), a.order().activeOrderId());
        QCOMPARE(b.order().items().size(), 1);

        const SaleResult paidHere = a.pay(first);
        QVERIFY2(paidHere.completed, qPrintable(paidHere.message()));
        QVERIFY(m_backoffice.resetJournal());
        const SaleResult paidThere = b.pay(second);
        QVERIFY(!paidThere.completed && !paidThere.saved && !paidThere.held);
        QCOMPARE(paidThere.errorKey, QStringLiteral("order_changed_elsewhere"));
        QCOMPARE(b.order().items().size(), 1); // the cart stays for the cashier to look at
        QCOMPARE(requests(QStringLiteral("PUT"), QRegularExpression(QStringLiteral("^/api/orders/"))), 0);

        const QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(text(paid.first()["paymentMethod"]), first);
        QCOMPARE(text(paid.first()["cashierId"]), QStringLiteral("E001"));
        checkInvariants();
        QCOMPARE(saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001")),
                 first == QLatin1String("MembershipCard") ? 20.0 : 25.0);
    }

    // A card sale whose invoice landed with its answer lost, and whose order is voided elsewhere
    // before the card is charged: the card is not charged, the void stays.
    void cardIsNotChargedForAnOrderVoidedAfterItsInvoice()
    {
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), 25.0);
        Till& till = *m_till;
        pushLatte(till);
        const int id = *till.order().activeOrderId();
        const std::string path = QStringLiteral("/api/orders/%1").arg(id).toStdString();
        // The order is read before the invoice; the invoice lands and its answer is cut; every
        // later read of the order fails for now.
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", path}, {"delayMs", 1}, {"times", 1}}));
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"bodyBytes", 0}}));
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", path}, {"status", 503}, {"times", -1}}));
        const SaleResult held = till.pay(QStringLiteral("MembershipCard"));
        QVERIFY(held.held && !held.completed && !held.cardCharged);
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Invoice"));
        QVERIFY(m_backoffice.clearScripts());
        awaitTask(m_backoffice.orderWrites().voidOrder(id));

        // While its own invoice may still land over the void, the sale is not ended.
        awaitTask(till.sales().resendHeldSales());
        QVERIFY(!till.pending().heldSales().isEmpty());
        QVERIFY(cardPayments().isEmpty());
        QTest::qWait(kWindowMs);
        awaitTask(till.sales().resendHeldSales());
        QVERIFY(till.pending().heldSales().isEmpty());
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Voided"));
        QVERIFY(cardPayments().isEmpty());
        QCOMPARE(saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001")), 25.0);
    }

    // An invoice sent without an answer is still in doubt when its resend is refused: a void
    // waits until the back office tells, and the first one's landing ends the sale as paid, the
    // card charged once.
    void aRefusalKeepsAnEarlierUnknownSend_data()
    {
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("then");
        QTest::newRow("cash, void") << QStringLiteral("Cash") << QStringLiteral("void");
        QTest::newRow("card, resend") << QStringLiteral("MembershipCard") << QStringLiteral("resend");
    }
    void aRefusalKeepsAnEarlierUnknownSend()
    {
        QFETCH(QString, tender);
        QFETCH(QString, then);
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), 25.0);
        Till& till = *m_till;
        pushLatte(till);
        const std::string path = QStringLiteral("/api/orders/%1").arg(*till.order().activeOrderId()).toStdString();
        // Later than the other rows' late requests: the checks below run before it lands.
        QVERIFY(m_backoffice.script(
            Json{{"method", "PUT"}, {"path", path}, {"delayMs", kLateMs + saleRecords::marginMs}, {"times", 1}}));
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"status", 500}, {"times", 1}}));
        const SaleResult held = till.pay(tender);
        QVERIFY(held.held && !held.completed);
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Pending"));
        if (then == QLatin1String("void")) {
            awaitTask(till.order().voidOrder()); // the first invoice may still land: not now
            QCOMPARE(till.order().items().size(), 1);
            QVERIFY(retryUntil([&] {
                awaitTask(till.order().voidOrder());
                return till.order().items().isEmpty();
            }));
        } else {
            QVERIFY(retryUntil([&] { return awaitTask(till.sales().resendHeldSales()); }));
        }
        QVERIFY(till.pending().heldSales().isEmpty());
        QVERIFY(till.order().items().isEmpty());
        const QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(text(paid.first()["paymentMethod"]), tender);
        QCOMPARE(cardPayments().size(), tender == QLatin1String("MembershipCard") ? 1 : 0);
        checkInvariants();
    }

    // A read-back answered by something that is not the order says nothing: the held sale stays
    // held, the cart stays, and once the order can be read the sale ends paid.
    void aReadBackThatIsNotTheOrder_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("empty object") << QStringLiteral("{}");
        QTest::newRow("busy message") << QStringLiteral(R"({"message":"Service busy","id":%1})");
        QTest::newRow("no lines") << QStringLiteral(R"({"id":%1,"status":"Pending","orderItems":null})");
        QTest::newRow("wrong kinds") << QStringLiteral(R"({"id":"%1","status":7,"orderItems":{}})");
    }
    void aReadBackThatIsNotTheOrder()
    {
        QFETCH(QString, body);
        Till& till = *m_till;
        pushLatte(till);
        const int id = *till.order().activeOrderId();
        const std::string path = QStringLiteral("/api/orders/%1").arg(id).toStdString();
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"status", 500}}));
        const SaleResult held = till.pay(QStringLiteral("Cash"));
        QVERIFY(held.held);
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"},
                 {"path", path},
                 {"status", 200},
                 {"body", QString(body).replace(QStringLiteral("%1"), QString::number(id)).toStdString()},
                 {"times", -1}}));

        QVERIFY(!awaitTask(till.sales().resendHeldSales()));
        QVERIFY(till.sales().saleIsHeld());
        QCOMPARE(till.order().items().size(), 1);
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Pending"));

        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(till.sales().resendHeldSales()));
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Invoice"));
        QVERIFY(till.order().items().isEmpty());
        checkInvariants();
    }

    // A sale that cannot be written to the outbox is not sent at all: said, and the cart stays.
    void anUnwritableOutboxSendsNothing()
    {
        Till& till = *m_till;
        pushLatte(till);
        // Once the outbox is open, a folder takes the place of its file: it cannot be replaced.
        QVERIFY(till.pending().heldSales().isEmpty());
        QFile::remove(QDir(till.dir.path()).filePath(SaleOutbox::fileName()));
        QVERIFY(QDir(till.dir.path()).mkdir(SaleOutbox::fileName()));
        QVERIFY(m_backoffice.resetJournal());
        const SaleResult result = till.pay(QStringLiteral("Cash"));
        QVERIFY(!result.completed && !result.saved && !result.held);
        QCOMPARE(result.errorKey, QStringLiteral("sale_outbox_write_failed"));
        QCOMPARE(till.order().items().size(), 1);
        QVERIFY(!till.sales().saleIsHeld());
        QCOMPARE(requests(QStringLiteral("PUT"), QRegularExpression(QStringLiteral("^/api/orders"))), 0);
        QCOMPARE(requests(QStringLiteral("POST"), QRegularExpression(QStringLiteral("^/api/orders"))), 0);
        QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Pending"));
    }

    // A full disk, as a short write or a real full tmpfs over the till's folder: the money step
    // is refused before anything is sent and the cashier is told; a sale held before the disk
    // filled stays on disk as it was, is there at the next start, and lands once when there is
    // room again.
    void aFullDiskSendsNothingAndLosesNothing_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::addColumn<bool>("heldBefore");
        for (const bool tmpfs : {false, true}) {
            for (const bool heldBefore : {false, true})
                QTest::addRow("%s, %s", tmpfs ? "full tmpfs" : "short write",
                              heldBefore ? "sale held before" : "before payment")
                    << tmpfs << heldBefore;
        }
    }
    void aFullDiskSendsNothingAndLosesNothing()
    {
        QFETCH(bool, tmpfs);
        QFETCH(bool, heldBefore);
        Till& till = *m_till;
        const QString outboxPath = QDir(till.dir.path()).filePath(SaleOutbox::fileName());
        std::optional<SmallDisk> disk;
        if (tmpfs) {
            disk.emplace(256 * 1024, till.dir.path());
            if (!disk->isMounted())
                QSKIP(qPrintable(disk->whyNot()));
        }
        const auto restoreSpace = qScopeGuard([] { LocalFile::setFreeSpaceForTesting(-1); });
        const auto fillDisk = [&] { return tmpfs ? disk->fill() : (LocalFile::setFreeSpaceForTesting(16), true); };
        const auto freeDisk = [&] { tmpfs ? disk->free() : LocalFile::setFreeSpaceForTesting(-1); };
        pushLatte(till);
        const int orderId = *till.order().activeOrderId();
        const std::string orderPath = QStringLiteral("/api/orders/%1").arg(orderId).toStdString();

        if (!heldBefore) {
            QVERIFY(fillDisk());
            QVERIFY(m_backoffice.resetJournal());
            const SaleResult refused = till.pay(QStringLiteral("Cash"));
            QVERIFY(!refused.completed && !refused.saved && !refused.held);
            QCOMPARE(refused.errorKey, QStringLiteral("sale_outbox_write_failed"));
            QCOMPARE(till.order().items().size(), 1);
            // A card movement is money too: refused before it goes.
            CardMovement topUp;
            topUp.cardNumber = QStringLiteral("MB-0001");
            topUp.amount = 5;
            topUp.paymentMethod = QStringLiteral("Cash");
            QString error;
            try {
                awaitTask(till.state->membership().topUp(topUp));
            } catch (const std::exception& failure) {
                error = QString::fromUtf8(failure.what());
            }
            QVERIFY2(error.contains(::tr(QStringLiteral("card_movement_not_held"))), qPrintable(error));
            QCOMPARE(requests(QStringLiteral("PUT"), QRegularExpression(QStringLiteral("^/api/orders"))), 0);
            QCOMPARE(requests(QStringLiteral("POST"), QRegularExpression(QStringLiteral("^/api/(orders|membership)"))),
                     0);
            QCOMPARE(text(onlyOrder()["status"]), QStringLiteral("Pending"));
            freeDisk();
            const SaleResult paid = till.pay(QStringLiteral("Cash"));
            QVERIFY2(paid.completed, qPrintable(paid.message()));
            // The refused top-up left nothing waiting: pressed again, it goes.
            const double before = saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001"));
            QCOMPARE(awaitTask(till.state->membership().topUp(topUp)), before + 5);
        } else {
            QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", orderPath}, {"status", 500}, {"times", -1}}));
            QVERIFY(till.pay(QStringLiteral("Cash")).held);
            QFile file(outboxPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray before = file.readAll();
            file.close();
            QVERIFY(fillDisk());
            // Each write of the retry fails on the full disk; none may leave the file emptied.
            QVERIFY(!awaitTask(till.sales().resendHeldSales()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            file.close();

            // The next start finds the sale where it was.
            till.state.reset();
            till.state = saleRecords::makeTill(
                m_backoffice, {.dataDir = till.dir.path(), .cashier = QStringLiteral("E001"), .requestMs = kRequestMs});
            till.sales().setHeldSaleRetryInterval(3600000);
            QCOMPARE(till.pending().heldSales().size(), 1);
            QCOMPARE(till.pending().takeSetAside(), QString());
            freeDisk();
            QVERIFY(m_backoffice.clearScripts());
            QVERIFY(awaitTask(till.sales().resendHeldSales()));
            QVERIFY(till.pending().heldSales().isEmpty());
        }
        QCOMPARE(invoices().size(), 1);
        QCOMPARE(invoices().first()["paidAmount"].get<double>(), 5.0);
        checkInvariants();
    }

    // A push's record is in the file before its request leaves, and the tap waits for neither:
    // while the disk begins no write (another program keeps it busy), the cart shows the new line
    // and the door knows its write at once, and nothing has gone. Once the disk takes that one
    // write, the request goes, and the file a kill would leave holds its record.
    void aPushGoesOnlyOnceItsRecordIsOnDisk()
    {
        Till& till = *m_till;
        pushLatte(till);
        const int orderId = *till.order().activeOrderId();
        const QRegularExpression orderPath(QStringLiteral("^/api/orders/%1$").arg(orderId));
        const QString outboxPath = QDir(till.dir.path()).filePath(SaleOutbox::fileName());
        // The references of the order writes in the file, read as the next start would (the file
        // itself: an outbox opened here would wait for the held disk).
        const auto onDisk = [&outboxPath] {
            QStringList references;
            QFile file(outboxPath);
            if (!file.open(QIODevice::ReadOnly))
                return references;
            for (const Json& item : Json::parse(file.readAll().toStdString(), nullptr, false)) {
                if (item.is_object() && item.value("kind", std::string()) == "orderWrite")
                    references << text(item["reference"]);
            }
            return references;
        };
        const auto cartWrite = [&till, orderId] {
            for (const SaleOutbox::OrderWrite& write : till.pending().unsettledWrites()) {
                if (write.orderId == orderId && write.kind == SaleOutbox::OrderWrite::Kind::update)
                    return write.reference;
            }
            return QString();
        };
        QVERIFY(m_backoffice.resetJournal());
        SaleOutboxWriter::holdWritesForTesting(0);
        const auto release = qScopeGuard([] { SaleOutboxWriter::holdWritesForTesting(-1); });

        till.order().addToCart(kit::product(9, QStringLiteral("Thai Milk Tea"), 2.0), DiscountType::percentage, {}, 0);
        QCOMPARE(till.order().items().size(), 2);
        QTRY_VERIFY(!cartWrite().isEmpty());
        const QString reference = cartWrite();
        QVERIFY(!onDisk().contains(reference));
        QCOMPARE(requests(QStringLiteral("PUT"), orderPath), 0);

        SaleOutboxWriter::holdWritesForTesting(1);
        QTRY_COMPARE(requests(QStringLiteral("PUT"), orderPath), 1);
        QVERIFY(onDisk().contains(reference));
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (text(entry["method"]) == QLatin1String("PUT"))
                QCOMPARE(text(Json::parse(text(entry["body"]).toStdString())["transactionNumber"]), reference);
        }
        SaleOutboxWriter::holdWritesForTesting(-1);
        QTRY_COMPARE(onlyOrder()["orderItems"].size(), size_t(2));
        QTRY_VERIFY(till.pending().unsettledWrites().isEmpty());
        // Answered, the record is on its way out of the file with nothing after it: a till killed
        // once the disk took that write reads nothing back, where a record left there would wait
        // out its window as soon as another till wrote the order. Opened as a start opens it, after
        // the writes already queued.
        QVERIFY(SaleOutbox(till.dir.path()).orderWrites().isEmpty());
    }

    // Proceed once more after the held sale resolved: the cart is empty, nothing is saved.
    void proceedAfterTheHeldSaleResolved()
    {
        Till& till = *m_till;
        pushLatte(till);
        const std::string path = QStringLiteral("/api/orders/%1").arg(*till.order().activeOrderId()).toStdString();
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"status", 500}}));
        QVERIFY(till.pay(QStringLiteral("Cash")).held);
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(till.sales().resendHeldSales()));
        QVERIFY(till.order().items().isEmpty());
        QVERIFY(m_backoffice.resetJournal());

        const SaleResult again = till.pay(QStringLiteral("Cash"));
        QVERIFY(!again.completed && !again.saved);
        QCOMPARE(again.errorKey, QStringLiteral("cart_is_empty"));
        QCOMPARE(m_backoffice.settledJournal().size(), size_t(0));
        QCOMPARE(invoices().size(), 1);
        QCOMPARE(invoices().first()["paidAmount"].get<double>(), 5.0);
        checkInvariants();
    }
};

KIRRALO_TEST_MAIN(TestOrderWrites)
} // namespace test_order_writes
#include "test_order_writes.moc"
