#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "order_seed.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/session/supervisor_lockout.h"
#include "state/shifts/shifts.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"

#include <QtTest>
#include <algorithm>
#include <memory>

namespace test_held_sales {

// A sale whose steps meet a failing or silent back office: whatever the fault and whichever
// step it hits, the back office ends with one order, at most one invoice, and the card charged
// exactly once when and only when an invoice says it was paid by card. A sale held meanwhile
// keeps its order from edits, and a void or a change elsewhere is never overwritten.
namespace {
using Json = nlohmann::ordered_json;
using SaleResult = SaleCompletion::Result;
using saleRecords::text;
} // namespace

class TestHeldSales : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    qsizetype m_paymentsBefore = 0;

    void makeStore()
    {
        m_state = saleRecords::makeTill(m_backoffice,
                                        {.dataDir = m_env.storeDir(),
                                         .cashier = QStringLiteral("E001"),
                                         .requestMs = saleRecords::faultLimitMs, // a trickled answer runs past it
                                         .cashierPrinterPort = m_env.printer().port(),
                                         .takeawayNoTax = true});
        m_state->pendingWrites().setWindow(0);
        sales().setHeldSaleRetryInterval(3600000); // resends only when a case asks
    }

    SaleCompletion& sales() { return m_state->saleCompletion(); }
    PendingWrites& pending() { return m_state->pendingWrites(); }
    Json orders() { return m_backoffice.data()["orders"]; }
    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }
    double cardBalance() { return saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001")); }
    QList<Json> cardPayments() { return saleRecords::cardPayments(m_backoffice); }
    void setCardBalance(double balance)
    {
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), balance);
    }
    void chooseTender(const QString& tender) { saleRecords::chooseTender(m_state->checkout(), tender); }
    void pushCart() { QVERIFY(saleRecords::pushCart(*m_state, {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)})); }
    // What every row ends in at the back office, once nothing is held any more.
    void checkBackOffice(const QString& tender, double balanceBefore)
    {
        QCOMPARE(orders().size(), size_t(1));
        const QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        const bool byCard = paid.first()["paymentMethod"] == "MembershipCard";
        QCOMPARE(byCard, tender == QLatin1String("MembershipCard"));
        // The ledger keeps the cases before: only this case's movements count.
        const QList<Json> payments = cardPayments().mid(m_paymentsBefore);
        QCOMPARE(payments.size(), byCard ? 1 : 0);
        if (byCard)
            QCOMPARE(payments.first()["referenceNo"], paid.first()["orderNumber"]);
        QCOMPARE(cardBalance(), byCard ? balanceBefore - 5.0 : balanceBefore);
    }

    // Closes the cashier's open shift at the back office, if any: shifts outlive a case.
    void endOpenShift(const QString& cashier = QStringLiteral("E001"))
    {
        const std::optional<Shift> open = awaitTask(m_state->api().fetchActiveShift(cashier));
        if (open)
            awaitTask(m_state->api().closeShift(open->id, std::nullopt, 0, 0));
        m_state->shifts().activeShift.reset();
    }
    // Opens a shift and pays a $5 cash sale whose first POST (no order yet) or invoice (order
    // pending) the back office refuses `refusals` times (-1: always), so that it is held.
    // Answers the shift's id, 0 when a step failed.
    int holdCashSaleInNewShift(bool firstPost, int refusals)
    {
        endOpenShift();
        awaitTask(m_state->shifts().openShift(20, 0));
        const int shiftId = m_state->shifts().activeShift.value_or(Shift{}).id;
        if (firstPost)
            kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)};
        else
            pushCart();
        chooseTender(QStringLiteral("Cash"));
        const std::optional<int> orderId = m_state->order().activeOrderId();
        if (!firstPost && !orderId)
            return 0;
        const QString path = firstPost ? QStringLiteral("/api/orders") : QStringLiteral("/api/orders/%1").arg(*orderId);
        if (!m_backoffice.script(Json{{"method", firstPost ? "POST" : "PUT"},
                                      {"path", path.toStdString()},
                                      {"status", 500},
                                      {"times", refusals}}))
            return 0;
        return awaitTask(sales().finalizePayment()).held ? shiftId : 0;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        makeStore();
        m_paymentsBefore = cardPayments().size();
    }
    void cleanup()
    {
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // tender × fault × step. A refused step holds the sale (or, for the card, leaves the order
    // unpaid for another tender); a lost answer is read back before anything is sent again.
    void faultAtEveryStep_data()
    {
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("fault");
        const QStringList tenders{QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("QR"),
                                  QStringLiteral("MembershipCard")};
        const QStringList faults{QStringLiteral("500"), QStringLiteral("reset"), QStringLiteral("trickle"),
                                 QStringLiteral("lost")};
        for (const QString& tender : tenders) {
            QStringList steps{QStringLiteral("first POST"), QStringLiteral("final save")};
            if (tender == QLatin1String("MembershipCard"))
                steps << QStringLiteral("card charge");
            for (const QString& step : steps) {
                for (const QString& fault : faults)
                    QTest::addRow("%s, %s, %s", qPrintable(tender), qPrintable(step), qPrintable(fault))
                        << tender << step << fault;
            }
        }
    }
    void faultAtEveryStep()
    {
        QFETCH(QString, tender);
        QFETCH(QString, step);
        QFETCH(QString, fault);
        setCardBalance(25.0);
        if (step == QLatin1String("first POST"))
            kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)};
        else
            pushCart();
        chooseTender(tender);
        Json script;
        if (step == QLatin1String("first POST"))
            script = saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), fault);
        else if (step == QLatin1String("final save"))
            script = saleRecords::faultScript(
                QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(*m_state->order().activeOrderId()), fault);
        else
            script =
                saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/membership-cards/pay"), fault);
        QVERIFY(m_backoffice.script(script));

        const SaleResult first = awaitTask(sales().finalizePayment());

        // Nothing shown as paid that the back office does not hold as paid.
        if (first.completed)
            QCOMPARE(invoices().size(), 1);
        if (first.held) {
            QVERIFY(sales().saleIsHeld());
            QVERIFY(!pending().heldSales().isEmpty());
            QCOMPARE(m_state->order().items().size(), 1);
            QVERIFY(invoices().size() <= 1);
            // A second press while held sends nothing.
            QVERIFY(m_backoffice.resetJournal());
            const SaleResult again = awaitTask(sales().finalizePayment());
            QVERIFY(again.held && !again.completed);
            QCOMPARE(m_backoffice.settledJournal().size(), size_t(0));
            QVERIFY(m_backoffice.clearScripts());
            QVERIFY(awaitTask(sales().resendHeldSales()));
            QVERIFY(!sales().saleIsHeld());
            QCOMPARE(m_state->order().items().size(), 0); // the cart's sale ended with the resend
        } else if (!first.completed) {
            // Only the card can refuse after the save: the order is unpaid again and the card
            // untouched, and another tender ends the sale.
            QCOMPARE(first.errorKey, QStringLiteral("membership_payment_error"));
            QVERIFY(!first.saved && !first.cardChargeUnknown);
            QVERIFY(invoices().isEmpty());
            QCOMPARE(cardPayments().size(), m_paymentsBefore);
            QVERIFY(!sales().saleIsHeld());
            tender = QStringLiteral("Cash");
            chooseTender(tender);
            const SaleResult second = awaitTask(sales().finalizePayment());
            QVERIFY2(second.completed, qPrintable(second.message()));
        }
        QVERIFY(pending().heldSales().isEmpty());
        checkBackOffice(tender, 25.0);
    }

    // At the counter an exchange that breaks off (the read before the invoice, or the invoice
    // and then again after its read-back) is tried again within the same press: the sale ends
    // paid rather than held for the retry's interval. A back office that resets every read holds
    // it after a few tries, having written nothing.
    void brokenOffExchangeTriedAgain_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("completed");
        QTest::newRow("read before the invoice reset twice") << QStringLiteral("GET") << 2 << true;
        QTest::newRow("invoice reset twice") << QStringLiteral("PUT") << 2 << true;
        QTest::newRow("every read reset") << QStringLiteral("GET") << -1 << false;
    }
    void brokenOffExchangeTriedAgain()
    {
        QFETCH(QString, method);
        QFETCH(int, times);
        QFETCH(bool, completed);
        // Resets answer at once: the shipped request limit gives the press its time even on a
        // loaded machine.
        ApiService::Timeouts shipped;
        m_state->api().setTimeouts(shipped);
        setCardBalance(25.0);
        pushCart();
        chooseTender(QStringLiteral("Cash"));
        const QString path = QStringLiteral("/api/orders/%1").arg(*m_state->order().activeOrderId());
        Json script = saleRecords::faultScript(method, path, QStringLiteral("reset"));
        script["times"] = times;
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script(script));

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY2(result.completed == completed, qPrintable(result.message()));
        QCOMPARE(result.held, !completed);
        if (!completed) {
            const QStringList sent = saleRecords::arrivals(m_backoffice.settledJournal());
            // A few reads, never a loop: the door's own before paying, the sale's first and at
            // most three more; the retry timer takes it from there.
            const qsizetype reads = sent.count(QStringLiteral("GET ") + path);
            QVERIFY2(reads >= 2 && reads <= 5, qPrintable(sent.join(QStringLiteral(", "))));
            QCOMPARE(sent.count(QStringLiteral("PUT ") + path), 0);
            QVERIFY(m_backoffice.clearScripts());
            QVERIFY(awaitTask(sales().resendHeldSales()));
        }
        QVERIFY(!sales().saleIsHeld());
        QVERIFY(pending().heldSales().isEmpty());
        checkBackOffice(QStringLiteral("Cash"), 25.0);
    }

    // $0.10 and ៛48,800 on 12.30 sum to 12.299999999999999 in binary: the invoice stores the
    // dollar amounts in cents, and no change of -1.78e-15.
    void storedCashHasTheBaseDecimals()
    {
        kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Platter"), 12.3, 1)};
        chooseTender(QStringLiteral("Cash"));
        kit::seed(m_state->checkout()).cashReceived = 0.10 + 48800.0 / 4000.0;
        const SaleResult result = awaitTask(sales().finalizePayment());
        QVERIFY2(result.completed, qPrintable(result.message()));
        const Json invoice = invoices().value(0);
        QCOMPARE(invoice["cashReceived"].dump(), std::string("12.3"));
        QCOMPARE(invoice["cashChange"].dump(), std::string("0.0"));
        QCOMPARE(result.receipt["cashReceived"].dump(), std::string("12.3"));
    }

    // The sale has taken stock: the menu is read again after the invoice, so the tiles and the
    // stock guard do not keep the stock from before it.
    void menuIsReadAgainAfterTheSale()
    {
        kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)};
        m_state->catalogue().products.clear();
        chooseTender(QStringLiteral("Cash"));
        QVERIFY(m_backoffice.resetJournal());
        const SaleResult result = awaitTask(sales().finalizePayment());
        QVERIFY2(result.completed, qPrintable(result.message()));
        const QStringList reads = saleRecords::arrivals(m_backoffice.settledJournal());
        const qsizetype saved = reads.indexOf(QRegularExpression(QStringLiteral("^PUT /api/orders/\\d+$")));
        QVERIFY(saved >= 0);
        QVERIFY(reads.indexOf(QStringLiteral("GET /api/products/menu"), saved) > saved);
        QVERIFY(!m_state->catalogue().products.isEmpty());
    }

    // Cashier A opens a shift and signs out while it runs; B signs in: A's late answer must not
    // give B A's shift.
    void lateShiftAnswerStaysWithItsCashier()
    {
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/shifts"}, {"delayMs", 300}, {"times", 1}}));
        QCoro::Task<void> opening = m_state->shifts().openShift(20, 0);
        m_state->shifts().activeShift.reset();
        m_state->session().cashierId = QStringLiteral("E002");
        awaitTask(std::move(opening));
        QVERIFY(!m_state->shifts().activeShift.has_value());
        QVERIFY(!m_state->shifts().isOpeningShift());
    }

    // A supervisor lockout is not lifted by a restart: the next store on the same data folder
    // is still locked, for no longer than the lockout had left.
    void supervisorLockoutOutlivesARestart()
    {
        SupervisorLockout& lockout = m_state->session().supervisorLockout();
        for (int i = 0; i < SupervisorLockout::maxFailures; ++i)
            lockout.recordFailure();
        QVERIFY(lockout.isLockedOut());
        m_state.reset();
        makeStore();
        SupervisorLockout& again = m_state->session().supervisorLockout();
        QVERIFY(again.isLockedOut());
        QVERIFY(again.lockoutSeconds() <= SupervisorLockout::lockoutDurationSeconds);
        QVERIFY(again.lockoutSeconds() > SupervisorLockout::lockoutDurationSeconds - 30);
    }

    // A top-up or withdrawal whose answer is lost is read back from the card's ledger: made once
    // and reported with its balance, or reported as unknown, never made twice by the terminal.
    void cardMovementWithALostAnswer_data()
    {
        QTest::addColumn<bool>("topUp");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("made");
        QTest::newRow("top-up, applied, answer cut") << true << QStringLiteral("lost") << true;
        QTest::newRow("top-up, reset before applying") << true << QStringLiteral("reset") << false;
        QTest::newRow("withdrawal, applied, answer cut") << false << QStringLiteral("lost") << true;
        QTest::newRow("withdrawal, trickled past the limit") << false << QStringLiteral("trickle") << true;
    }
    void cardMovementWithALostAnswer()
    {
        QFETCH(bool, topUp);
        QFETCH(QString, fault);
        QFETCH(bool, made);
        setCardBalance(25.0);
        // A movement missing from the ledger is not taken as not made while a late one may land.
        m_state->pendingWrites().setWindow(60000);
        const QString path =
            topUp ? QStringLiteral("/api/membership-cards/topup") : QStringLiteral("/api/membership-cards/withdraw");
        Json script = saleRecords::faultScript(QStringLiteral("POST"), path, fault);
        if (fault == QLatin1String("reset"))
            script["times"] = -1; // Qt sends once more on a reset connection
        QVERIFY(m_backoffice.script(script));
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = 5;
        movement.paymentMethod = QStringLiteral("Cash");
        const double expected = topUp ? 30.0 : 20.0;
        QString error;
        double balance = -1;
        try {
            if (topUp)
                balance = awaitTask(m_state->membership().topUp(movement));
            else
                balance = awaitTask(m_state->membership().withdraw(movement));
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        QCOMPARE(cardBalance(), made ? expected : 25.0);
        if (made) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(balance, expected);
        } else {
            QVERIFY(error.contains(QStringLiteral("did not confirm"))
                    || error.contains(::tr(QStringLiteral("card_movement_unknown"))));
        }
    }

    // A ledger whose entries carry no id (as some back offices send it): a top-up whose answer
    // was lost is found as one more entry like it than before it went, never taken as not made
    // (and sent again) because nothing is numbered after the mark, nor found in an older entry
    // that merely looks the same.
    void cardLedgerWithoutIds_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("made");
        QTest::newRow("applied, answer cut") << QStringLiteral("lost") << true;
        QTest::newRow("reset before applying") << QStringLiteral("reset") << false;
    }
    void cardLedgerWithoutIds()
    {
        QFETCH(QString, fault);
        QFETCH(bool, made);
        setCardBalance(25.0);
        const std::optional<MembershipCard> card =
            awaitTask(m_backoffice.api().lookupMembershipCard(QStringLiteral("MB-0001")));
        QVERIFY(card);
        // The ledger as this back office sends it, an older top-up of the same amount in it.
        const Json older{{"transactionType", "TopUp"}, {"amount", 5.0},
                         {"balanceBefore", 15.0},      {"balanceAfter", 20.0},
                         {"paymentMethod", "Cash"},    {"referenceNo", nullptr},
                         {"notes", nullptr},           {"createdAt", "2026-01-01T08:00:00"}};
        Json before = Json::array({older});
        Json after = before;
        after.push_back(Json{{"transactionType", "TopUp"},
                             {"amount", 5.0},
                             {"balanceBefore", 25.0},
                             {"balanceAfter", 30.0},
                             {"paymentMethod", "Cash"},
                             {"referenceNo", nullptr},
                             {"notes", nullptr},
                             {"createdAt", "2026-01-01T09:00:00"}});
        const std::string ledger = QStringLiteral("/api/membership-cards/%1/transactions").arg(card->id).toStdString();
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", ledger}, {"status", 200}, {"body", before.dump()}, {"times", 1}}));
        QVERIFY(m_backoffice.script(Json{{"method", "GET"},
                                         {"path", ledger},
                                         {"status", 200},
                                         {"body", (made ? after : before).dump()},
                                         {"times", -1}}));
        Json post =
            saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/membership-cards/topup"), fault);
        if (fault == QLatin1String("reset"))
            post["times"] = -1;
        QVERIFY(m_backoffice.script(post));
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = 5;
        movement.paymentMethod = QStringLiteral("Cash");
        QString error;
        double balance = -1;
        try {
            balance = awaitTask(m_state->membership().topUp(movement));
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        QVERIFY(m_backoffice.clearScripts());
        // The window is closed here: what is not found is taken as not made at once.
        QCOMPARE(cardBalance(), made ? 30.0 : 25.0);
        QCOMPARE(error.isEmpty(), made);
        if (made)
            QCOMPARE(balance, 30.0);
        QVERIFY(!m_state->membership().movementHeld(QStringLiteral("MB-0001")));
    }

    // A sale held while the back office refused it was paid into this shift's drawer: the close
    // check settles it first, so it lands in this shift and the shift's figures count it; one
    // that still cannot be saved keeps the shift open. Whatever the close allowed, the invoice
    // must end in the shift it was paid in, even when the next shift is open when it lands.
    void closeShiftWhileHeld_data()
    {
        QTest::addColumn<bool>("firstPost");
        QTest::addColumn<bool>("stillRefused");
        QTest::newRow("no order yet") << true << false;
        QTest::newRow("order pending") << false << false;
        QTest::newRow("no order yet, still refused") << true << true;
        QTest::newRow("order pending, still refused") << false << true;
    }
    void closeShiftWhileHeld()
    {
        QFETCH(bool, firstPost);
        QFETCH(bool, stillRefused);
        const int shiftId = holdCashSaleInNewShift(firstPost, stillRefused ? -1 : 1);
        QVERIFY(shiftId > 0);

        const QList<Json> uncleared = awaitTask(m_state->shifts().findUnclearedOrders());
        if (stillRefused) {
            QCOMPARE(uncleared.size(), 1); // the close is refused, listing the held sale once
            QVERIFY(sales().saleIsHeld());
            QVERIFY(m_backoffice.clearScripts());
            endOpenShift();
            return;
        }
        if (uncleared.isEmpty()) {
            // The close form's summary is the shift as read by the check: the sale is in its cash.
            QCOMPARE(m_state->shifts().activeShift.value_or(Shift{}).cashSales, 5.0);
            QVERIFY(awaitTask(m_state->shifts().closeShift(QString(), 25, 0)));
            awaitTask(m_state->shifts().openShift(20, 0)); // the next shift is open when it lands
        }
        awaitTask(sales().resendHeldSales());
        QVERIFY(pending().heldSales().isEmpty());
        const QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(QString::fromStdString(paid.first()["shiftId"].dump()), QString::number(shiftId));
        QVERIFY(uncleared.isEmpty()); // nothing was left to clear by hand
        endOpenShift();
    }

    // The cashier signs out while a sale is held and another signs in and opens a shift: when the
    // sale lands it is still the first cashier's, in the first cashier's shift.
    void heldSaleOutlivesASignOut_data()
    {
        QTest::addColumn<bool>("firstPost");
        QTest::newRow("no order yet") << true;
        QTest::newRow("order pending") << false;
    }
    void heldSaleOutlivesASignOut()
    {
        QFETCH(bool, firstPost);
        endOpenShift(QStringLiteral("E002"));
        const int shiftId = holdCashSaleInNewShift(firstPost, 1);
        QVERIFY(shiftId > 0);

        awaitTask(m_state->session().logoutUser());
        m_state->session().cashierId = QStringLiteral("E002");
        awaitTask(m_state->shifts().openShift(20, 0));
        QVERIFY(m_state->shifts().activeShift && m_state->shifts().activeShift->id != shiftId);
        QVERIFY(awaitTask(sales().resendHeldSales()));

        const QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(text(paid.first()["cashierId"]), QStringLiteral("E001"));
        QCOMPARE(QString::fromStdString(paid.first()["shiftId"].dump()), QString::number(shiftId));
        endOpenShift();
        endOpenShift(QStringLiteral("E002"));
    }

    // A void from the sales history of an order whose invoice is held: the held sale owns its
    // order, so a late invoice can never land over a void the cashier was told went through.
    // Refused or late, what the back office ends with is what the cashier was told.
    void historyVoidWhileHeld_data()
    {
        QTest::addColumn<int>("lateMs"); // 0: the invoice is refused outright
        QTest::newRow("invoice refused") << 0;
        QTest::newRow("invoice answered too late") << saleRecords::lateMs;
    }
    void historyVoidWhileHeld()
    {
        QFETCH(int, lateMs);
        m_state->pendingWrites().setWindow(60000);
        pushCart();
        const int orderId = *m_state->order().activeOrderId();
        chooseTender(QStringLiteral("Cash"));
        Json fault{{"method", "PUT"}, {"path", QStringLiteral("/api/orders/%1").arg(orderId).toStdString()}};
        if (lateMs > 0) {
            fault["delayMs"] = lateMs; // applied after the terminal gave up, both times it is sent
            fault["times"] = 2;
        } else {
            fault["status"] = 500;
            fault["times"] = -1;
        }
        QVERIFY(m_backoffice.script(fault));
        QVERIFY(awaitTask(sales().finalizePayment()).held);

        QString refusal;
        try {
            awaitTask(m_state->shifts().voidHistoryOrder(orderId, true));
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
        if (lateMs > 0) // the late invoice lands, whatever came before it
            QTRY_COMPARE_WITH_TIMEOUT(text(orders()[0]["status"]), QStringLiteral("Invoice"), 2 * lateMs);
        QVERIFY(m_backoffice.clearScripts());
        awaitTask(sales().resendHeldSales());

        QVERIFY(pending().heldSales().isEmpty());
        QCOMPARE(orders().size(), size_t(1));
        QCOMPARE(text(orders()[0]["status"]), refusal.isEmpty() ? QStringLiteral("Voided") : QStringLiteral("Invoice"));
    }

    // What the cashier does while a sale is held, and a restart: the held sale never turns a
    // void into an invoice nor writes over a change made elsewhere.
    void actWhileHeld_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("void") << QStringLiteral("void");
        QTest::newRow("clear all") << QStringLiteral("clear");
        QTest::newRow("edit here, change elsewhere") << QStringLiteral("edit");
        QTest::newRow("voided elsewhere") << QStringLiteral("voided elsewhere");
        QTest::newRow("restart") << QStringLiteral("restart");
    }
    void actWhileHeld()
    {
        QFETCH(QString, action);
        pushCart();
        const int orderId = *m_state->order().activeOrderId();
        chooseTender(QStringLiteral("Cash"));
        QVERIFY(m_backoffice.script(Json{{"method", "PUT"},
                                         {"path", QStringLiteral("/api/orders/%1").arg(orderId).toStdString()},
                                         {"status", 500},
                                         {"times", 1}}));
        const SaleResult held = awaitTask(sales().finalizePayment());
        QVERIFY(held.held);
        QVERIFY(sales().saleIsHeld());
        QString expected = QStringLiteral("Invoice");

        if (action == QLatin1String("void")) {
            awaitTask(m_state->order().voidOrder());
            expected = QStringLiteral("Voided");
        } else if (action == QLatin1String("clear")) {
            awaitTask(m_state->order().clearOrderItems());
            expected = QStringLiteral("Pending");
        } else if (action == QLatin1String("edit")) {
            m_state->order().increaseQuantity(m_state->order().items().first());
            QCOMPARE(m_state->order().items().first().quantity, 1.0);
            Json elsewhere{{"status", "Pending"},
                           {"items", Json::array({Json{{"productId", 2}, {"productName", "Tea"}, {"quantity", 3}}})}};
            awaitTask(m_backoffice.orderWrites().updateOrder(orderId, elsewhere));
            expected = QStringLiteral("Pending");
        } else if (action == QLatin1String("voided elsewhere")) {
            awaitTask(m_backoffice.orderWrites().voidOrder(orderId));
            expected = QStringLiteral("Voided");
        } else {
            m_state.reset();
            makeStore();
            awaitTask(m_state->order().loadPendingOrderForServiceType(ServiceType::takeaway));
            QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(orderId));
            QVERIFY(sales().saleIsHeld());
        }
        QVERIFY(m_backoffice.clearScripts());
        awaitTask(sales().resendHeldSales());

        QVERIFY(pending().heldSales().isEmpty());
        QCOMPARE(orders().size(), size_t(1));
        const Json order = orders()[0];
        QCOMPARE(text(order["status"]), expected);
        if (action == QLatin1String("edit"))
            QCOMPARE(order["orderItems"][0]["productName"], Json("Tea"));
        if (expected == QLatin1String("Invoice"))
            QCOMPARE(order["cashReceived"].get<double>(), 10.0);
    }

    // A sale paid here whose order then reads back as one no sale can stand on (a line of
    // quantity -3, 10,000 lines, an invoice that records no payment, a status no till knows),
    // at the Proceed itself or on a resend after a refusal: the read says nothing sure of the
    // order, so the sale stays held on disk, nothing is written over the order, and the cashier
    // reads it as paid here and not yet recorded, never as a sale to take payment for again.
    // Once the order reads right again, the held sale ends paid.
    void unreadableReadBackKeepsThePaidSale_data()
    {
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<bool>("atProceed");
        for (const char* readBack : {"quantity -3", "10,000 lines", "Invoice with 0 paid", "unknown status"}) {
            QTest::addRow("%s, on a resend", readBack) << QString::fromLatin1(readBack) << false;
            QTest::addRow("%s, at the Proceed", readBack) << QString::fromLatin1(readBack) << true;
        }
    }
    void unreadableReadBackKeepsThePaidSale()
    {
        QFETCH(QString, readBack);
        QFETCH(bool, atProceed);
        pushCart();
        const int orderId = *m_state->order().activeOrderId();
        const std::string path = QStringLiteral("/api/orders/%1").arg(orderId).toStdString();
        const Json before = orders()[0];
        Json hostile = before;
        if (readBack == QLatin1String("quantity -3")) {
            hostile["orderItems"][0]["quantity"] = -3;
        } else if (readBack == QLatin1String("10,000 lines")) {
            const Json row = before["orderItems"][0];
            hostile["orderItems"] = Json::array();
            for (int i = 0; i < 10000; ++i)
                hostile["orderItems"].push_back(row);
        } else if (readBack == QLatin1String("Invoice with 0 paid")) {
            hostile["status"] = "Invoice";
            hostile["paidAmount"] = 0.0;
        } else {
            hostile["status"] = "Settled";
        }
        chooseTender(QStringLiteral("Cash"));
        const QString saidNotRecorded = ::tr(QStringLiteral("held_sale_paid_not_recorded"));
        const Json answerHostile{
            {"method", "GET"}, {"path", path}, {"status", 200}, {"body", hostile.dump()}, {"times", -1}};
        clearToasts();
        if (atProceed) {
            QVERIFY(m_backoffice.script(answerHostile));
            QVERIFY(m_backoffice.resetJournal());
            const SaleResult result = awaitTask(sales().finalizePayment());
            QVERIFY(result.held && !result.saved && !result.completed);
            QCOMPARE(result.errorKey, QStringLiteral("held_sale_paid_not_recorded"));
            QCOMPARE(result.message(), saidNotRecorded);
            awaitTask(sales().resendHeldSales()); // read again, still the same: said once only
            QVERIFY(!toastTexts().contains(saidNotRecorded));
        } else {
            QVERIFY(m_backoffice.script(Json{{"method", "PUT"}, {"path", path}, {"status", 500}, {"times", 1}}));
            QVERIFY(awaitTask(sales().finalizePayment()).held);
            QVERIFY(m_backoffice.script(answerHostile));
            QVERIFY(m_backoffice.resetJournal());
            QVERIFY(!awaitTask(sales().resendHeldSales()));
            QVERIFY(toastTexts().contains(saidNotRecorded));
        }

        // Held, in the cart and on disk.
        QVERIFY(sales().saleIsHeld());
        QCOMPARE(m_state->order().items().size(), 1);
        const QString key = QStringLiteral("order-%1").arg(orderId);
        QVERIFY(pending().heldSale(key));
        // Nothing written: the stand-in keeps the order as the cart's push left it.
        const QStringList requests = saleRecords::arrivals(m_backoffice.settledJournal());
        QVERIFY2(std::none_of(requests.begin(), requests.end(),
                              [](const QString& request) { return !request.startsWith(QLatin1String("GET ")); }),
                 qPrintable(requests.join(QLatin1String(", "))));
        QCOMPARE(orders().size(), size_t(1));
        QCOMPARE(orders()[0]["status"], before["status"]);
        QCOMPARE(orders()[0]["orderItems"], before["orderItems"]);
        QCOMPARE(orders()[0]["paidAmount"], before["paidAmount"]);
        // Never a sentence that sends the cashier to take the money again.
        for (const char* payAgain :
             {"held_sale_changed", "order_changed_elsewhere", "held_sale_paid_elsewhere", "held_sale_order_gone"})
            QVERIFY2(!toastTexts().contains(::tr(QLatin1String(payAgain))), payAgain);

        m_state.reset();
        makeStore();
        QVERIFY(pending().heldSale(key)); // the file still holds it after a restart
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(sales().resendHeldSales()));
        QCOMPARE(invoices().size(), 1);
        QCOMPARE(invoices().first()["cashReceived"].get<double>(), 10.0);
    }
};

KIRRALO_TEST_MAIN(TestHeldSales)
} // namespace test_held_sales
#include "test_held_sales.moc"
