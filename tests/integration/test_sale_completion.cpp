#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/customer_model.h"
#include "models/membership_card.h"
#include "models/money_rounding.h"
#include "models/payment_kind.h"
#include "order_seed.h"
#include "printing/cash_drawer.h"
#include "printing/close_shift_report_figures.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

namespace test_sale_completion {

// Completing a sale against the stand-in back office and a virtual printer that serves the
// Cashier Printer: the invoice stored, the receipt and the drawer, the membership charge, and a
// final save the back office refuses.
namespace {
using Json = nlohmann::ordered_json;
using SaleResult = SaleCompletion::Result;

using saleRecords::text;

// 2 × (2.50 + 0.50 for the extra shot) = 6.00.
CartItem latteWithShot()
{
    CartItem line = kit::addedLine(1, QStringLiteral("Latte"), 2.5, 2);
    line.selectedModifiers = {CartItemModifier{7, QStringLiteral("Extra - Shot"), 0.5}};
    return line;
}

QCoro::Task<void> payInto(SaleCompletion& sales, std::optional<SaleCompletion::Result>& into)
{
    into = co_await sales.finalizePayment();
}

// How many rows of the two-till table ended with both tills taking the money, and in how many of
// those the till whose invoice the back office kept learnt of the other payment.
int g_bothPaid = 0;
int g_twoTillRows = 0;
int g_keptTillTold = 0;

// What a till said of another till's payment of its order, each sentence as the cashier read it.
QStringList paidTwiceSaid(const QSignalSpy& spy)
{
    QStringList said;
    for (const QList<QVariant>& signal : spy)
        said << signal.at(1).toString();
    return said;
}
// The sentence of `key` as a till says it of order `number` and `amount`.
QString paidTwiceSentence(const char* key, const Json& number, const QString& amount)
{
    return ::tr(QLatin1String(key))
        .replace(QStringLiteral("{order}"), text(number))
        .replace(QStringLiteral("{amount}"), amount);
}
} // namespace

class TestSaleCompletion : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();
    std::unique_ptr<PosState> m_state;
    Json m_seededTax;

    void makeStore()
    {
        m_state = saleRecords::makeTill(m_backoffice,
                                        {.dataDir = m_env.storeDir(),
                                         .cashier = QStringLiteral("E001"),
                                         .cashierPrinterPort = m_printer.port(),
                                         .takeawayNoTax = true});
        m_state->profile().active.storeName = QStringLiteral("Mekong Café");
    }

    SaleCompletion& sales() { return m_state->saleCompletion(); }
    PendingWrites& pending() { return m_state->pendingWrites(); }
    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }

    QStringList writes()
    {
        QStringList out = saleRecords::arrivals(m_backoffice.settledJournal());
        out.removeIf([](const QString& request) { return request.startsWith(QLatin1String("GET ")); });
        return out;
    }

    // Sets the demo card MB-0001 to `balance` through the back office's own movements.
    void setCardBalance(double balance)
    {
        saleRecords::setCardBalance(m_backoffice, QStringLiteral("MB-0001"), balance);
    }

    void payByCard(const QString& number) { saleRecords::payByCard(m_state->checkout(), number); }

    bool setStoreSettings(const Json& changes)
    {
        int status = 0;
        m_backoffice.control("POST", QStringLiteral("settings"), changes, &status);
        return status == 204;
    }

    bool hubJoined()
    {
        const Json hub = m_backoffice.control("GET", QStringLiteral("hub"));
        return hub.is_object() && hub.contains("joins") && !hub["joins"].empty();
    }

    // The order exists on the back office, as the cart's push leaves it.
    void pushCart(const QList<CartItem>& lines) { QVERIFY(saleRecords::pushCart(*m_state, lines)); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        const Json seeded = m_backoffice.data()["settings"];
        m_seededTax = Json{{"enableTax", seeded["enableTax"]}, {"taxType", seeded["taxType"]}};
        // The two-till rows hear the hub as tills do; the other cases leave their store off it.
        SignalRService::instance()->setSources([this] { return m_backoffice.apiUrl(); },
                                               [] { return std::optional<QString>(QStringLiteral("1")); });
        SignalRService::instance()->setTimings({100, 100}, 200);
        SignalRService::instance()->initAndConnect();
        QTRY_VERIFY(hubJoined());
    }

    void init()
    {
        QVERIFY(m_env.prepare());
        makeStore();
    }

    void cleanup()
    {
        m_state.reset();
        QVERIFY(setStoreSettings(m_seededTax));
        m_env.verifyNothingReopened();
    }

    // Cash 10.00 for 6.00: one invoice with the tender's amounts and the modifier row, the
    // receipt and then the drawer pulse, and an empty cart.
    void cashSaleIsStoredPrintedAndCleared()
    {
        kit::seed(m_state->order()).items = {latteWithShot()};
        kit::seed(m_state->checkout()).cashReceived = 10;
        const int jobs = m_printer.jobCount();

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY2(result.completed, qPrintable(result.message()));
        QVERIFY(result.errorKey.isEmpty());
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        const Json& invoice = stored.first();
        QCOMPARE(invoice["paidAmount"].get<double>(), 6.0);
        QCOMPARE(invoice["cashReceived"].get<double>(), 10.0);
        QCOMPARE(invoice["cashChange"].get<double>(), 4.0);
        QCOMPARE(invoice["paymentMethod"], Json("Cash"));
        QVERIFY(invoice["cardNumber"].is_null());
        QCOMPARE(invoice["orderItems"].size(), size_t(2));
        QCOMPARE(text(invoice["orderItems"][1]["productName"]), QStringLiteral("  └ Extra - Shot"));
        QCOMPARE(invoice["orderItems"][1]["quantity"].get<double>(), 2.0);

        const Json& receipt = result.receipt;
        // The 41 keys of a paid sale in their order; printing added the two layout records.
        QStringList keys;
        for (auto it = receipt.begin(); it != receipt.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys.join(QLatin1Char(' ')),
                 QStringLiteral("orderNumber waitingNumber printOrderWaitingNumber orderDate paymentMethod serviceType "
                                "passCode cashierId storeName storeAddress storePhone receiptFooter subTotal "
                                "discountAmount totalDiscountAmount discountType discountValue taxAmount taxPercentage "
                                "taxType totalAmount cashReceived cashChange customerId customerName customerPhone "
                                "loyaltyPointsEarned loyaltyPointsRedeemed loyaltyPointsDiscountAmount cardName "
                                "cardSuffix approvalCode qrRef selectedQrCurrency transactionNumber transactionRef "
                                "membershipCardNumber membershipOldBalance membershipPaidAmount membershipBalance "
                                "receiptItems receiptTemplate kitchenTemplate"));
        QCOMPARE(receipt["orderNumber"], invoice["orderNumber"]);
        QCOMPARE(receipt["cashReceived"].get<double>(), 10.0);
        QCOMPARE(receipt["cashChange"].get<double>(), 4.0);
        QCOMPARE(receipt["totalAmount"].get<double>(), 6.0);
        QVERIFY(receipt["membershipBalance"].is_null());
        QCOMPARE(receipt["receiptItems"].size(), size_t(1));
        QCOMPARE(receipt["receiptItems"][0].size(), size_t(11));
        QCOMPARE(receipt["receiptItems"][0]["total"].get<double>(), 6.0);
        QCOMPARE(text(receipt["receiptItems"][0]["modifiers"][0]), QStringLiteral("Extra - Shot (+$0.50)"));

        QVERIFY(m_printer.waitForJobs(jobs + 2));
        QCOMPARE(m_printer.settledJobCount(), jobs + 2);
        QCOMPARE(m_printer.summary(jobs + 1)["drawerPulses"].get<int>(), 0);
        QCOMPARE(m_printer.bytes(jobs + 2), CashDrawer::pulseSequence());

        QVERIFY(m_state->order().items().isEmpty());
        QVERIFY(!m_state->order().activeOrderId().has_value());
        QCOMPARE(m_state->checkout().cashReceived(), 0.0);
        QVERIFY(pending().heldSales().isEmpty());
    }

    // One bill, several means: dollars and riel, an order discount, points, tax. What the back
    // office stores, what the receipt prints and what the close-shift report counts for the
    // tender are one set of figures, and the cash handed over less the change is the total.
    void mixedMeansAddUp_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("price"); // of each of the two lines
        QTest::addColumn<double>("percentOff");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("pointsOff"); // what they are worth
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<double>("usd");
        QTest::addColumn<double>("khr");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("received");

        const QString none;
        const QString exclusive = QStringLiteral("Exclusive");
        const QString inclusive = QStringLiteral("Inclusive");
        const QString cash = QStringLiteral("Cash");
        const QString dollar = QStringLiteral("USD");
        const QString riel = QStringLiteral("KHR");
        // 2 × 3.675 = 7.35; 5 dollars and 9,650 riel at 4,100 are 7.3536...
        QTest::newRow("dollars and riel")
            << dollar << 3.675 << 0.0 << 0 << 0.0 << none << cash << 5.0 << 12300.0 << 7.35 << 8.0;
        QTest::newRow("riel not a whole cent")
            << dollar << 3.675 << 0.0 << 0 << 0.0 << none << cash << 5.0 << 9650.0 << 7.35 << 7.35;
        QTest::newRow("riel base, dollars and riel")
            << riel << 15075.0 << 0.0 << 0 << 0.0 << none << cash << 5.0 << 10000.0 << 30150.0 << 30500.0;
        QTest::newRow("riel base, discount and points")
            << riel << 15075.0 << 10.0 << 50 << 2000.0 << exclusive << cash << 0.0 << 30000.0 << 27649.0 << 30000.0;
        // 10 % off 7.35 is 0.735, whose double lies below the tie: 0.73; with 0.50 of points 6.12
        // remain, whose 10 % tax is 0.61 on top, or 0.56 within.
        QTest::newRow("discount, points, exclusive tax")
            << dollar << 3.675 << 10.0 << 50 << 0.5 << exclusive << cash << 5.0 << 12300.0 << 6.73 << 8.0;
        QTest::newRow("discount, points, inclusive tax")
            << dollar << 3.675 << 10.0 << 50 << 0.5 << inclusive << cash << 5.0 << 12300.0 << 6.12 << 8.0;
        QTest::newRow("card, inclusive tax")
            << dollar << 3.675 << 10.0 << 50 << 0.5 << inclusive << QStringLiteral("Card") << 0.0 << 0.0 << 6.12 << 0.0;
        QTest::newRow("KHQR, exclusive tax")
            << dollar << 3.675 << 0.0 << 0 << 0.0 << exclusive << QStringLiteral("QR") << 0.0 << 0.0 << 8.08 << 0.0;
        QTest::newRow("member card, points, inclusive tax")
            << dollar << 3.675 << 10.0 << 50 << 0.5 << inclusive << QStringLiteral("MembershipCard") << 0.0 << 0.0
            << 6.12 << 0.0;
    }
    void mixedMeansAddUp()
    {
        QFETCH(QString, base);
        QFETCH(double, price);
        QFETCH(double, percentOff);
        QFETCH(int, points);
        QFETCH(double, pointsOff);
        QFETCH(QString, tax);
        QFETCH(QString, tender);
        QFETCH(double, usd);
        QFETCH(double, khr);
        QFETCH(double, total);
        QFETCH(double, received);
        StoreProfile& profile = m_state->profile();
        profile.overrideStoreProfile = false;
        profile.webadmin.baseCurrency = baseCurrencyOf(base);
        profile.webadmin.exchangeRate = 4100;
        profile.activate();
        // The back office and the till follow the one tax rule of the store.
        const TaxType taxType = tax == toText(TaxType::inclusive) ? TaxType::inclusive : TaxType::exclusive;
        QVERIFY(setStoreSettings(Json{{"enableTax", !tax.isEmpty()}, {"taxType", toText(taxType).toStdString()}}));
        TerminalSettings& settings = m_state->settings();
        settings.enableTax = !tax.isEmpty();
        settings.taxPercentage = 10;
        settings.taxType = taxType;
        settings.enableLoyaltyPoints = true;
        settings.loyaltySpendThreshold = 5;
        settings.loyaltyPointsEarned = 1;
        setCardBalance(25.0);

        ActiveOrder& order = m_state->order();
        kit::seed(order).items = {kit::addedLine(1, QStringLiteral("Latte"), price, 1),
                                  kit::addedLine(2, QStringLiteral("Mocha"), price, 1)};
        kit::seed(order).discountPercentage = percentOff;
        if (points > 0) {
            CustomerModel customer;
            customer.id = 1;
            customer.name = QStringLiteral("Sophea Lim");
            customer.loyaltyPoints = 1000;
            kit::seed(order).selectedCustomer = customer;
            kit::seed(order).loyaltyPointsRedeemed = points;
            kit::seed(order).loyaltyDiscountAmount = pointsOff;
        }
        QCOMPARE(order.total(), total);
        Checkout& checkout = m_state->checkout();
        saleRecords::chooseTender(checkout, tender);
        checkout.setCashReceivedUSD(usd);
        checkout.setCashReceivedKHR(khr);

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY2(result.completed, qPrintable(result.message()));
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        const Json& invoice = stored.first();
        const Json& receipt = result.receipt;
        QCOMPARE(receipt["totalAmount"].get<double>(), total);
        QCOMPARE(invoice["paidAmount"].get<double>(), total);
        QCOMPARE(invoice["totalAmount"].get<double>(), total);
        QCOMPARE(invoice["subTotal"], receipt["subTotal"]);
        QCOMPARE(invoice["discountAmount"], receipt["totalDiscountAmount"]);
        QCOMPARE(invoice["taxAmount"], receipt["taxAmount"]);
        for (const char* key : {"loyaltyPointsRedeemed", "loyaltyPointsDiscountAmount", "loyaltyPointsEarned"})
            QCOMPARE(invoice[key], receipt[key]);
        QCOMPARE(invoice["loyaltyPointsRedeemed"].get<int>(), points);
        QCOMPARE(invoice["cashReceived"], receipt["cashReceived"]);
        QCOMPARE(invoice["cashChange"], receipt["cashChange"]);
        if (tender == QLatin1String("Cash")) {
            const double in = receipt["cashReceived"].get<double>();
            QCOMPARE(in, received);
            QCOMPARE(roundMoney(in - receipt["cashChange"].get<double>(), base == "USD" ? 2 : 0), total);
        }
        if (tender == QLatin1String("MembershipCard")) {
            QCOMPARE(receipt["membershipPaidAmount"].get<double>(), total);
            QCOMPARE(saleRecords::cardBalance(m_backoffice, QStringLiteral("MB-0001")), 25.0 - total);
            QCOMPARE(receipt["membershipBalance"].get<double>(), 25.0 - total);
        }

        CloseShiftFigures::Input input;
        input.orders = stored;
        input.baseCurrency = baseCurrencyOf(base);
        input.exchangeRate = 4100;
        input.now = QDateTime::currentDateTimeUtc();
        input.categoryOf = [](int, const QString&, double) { return std::optional<QString>(); };
        const CloseShiftFigures figures = CloseShiftFigures::compute(input);
        const CloseShiftFigures::Tally counted = tender == QLatin1String("Cash") ? figures.cash
            : tender == QLatin1String("Card")                                    ? figures.card
            : tender == QLatin1String("QR")                                      ? figures.qr
                                                                                 : figures.membershipCard;
        QCOMPARE(counted.count, 1);
        QCOMPARE(counted.amount, total);
        QCOMPARE(figures.invoiceDiscount.amount, receipt["totalDiscountAmount"].get<double>());
    }

    // A card sale sends only the digits the cashier typed, the rest masked.
    void cardNumberIsTheMaskedSuffix()
    {
        kit::seed(m_state->order()).items = {latteWithShot()};
        kit::seed(m_state->checkout()).paymentMethod = PaymentKind::card;
        kit::seed(m_state->checkout()).cardName = QStringLiteral("DARA KEO");
        kit::seed(m_state->checkout()).cardSuffix = QStringLiteral("4242");
        kit::seed(m_state->checkout()).approvalCode = QStringLiteral("A1B2");

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY(result.completed);
        const Json invoice = invoices().value(0);
        QCOMPARE(invoice["cardNumber"], Json("************4242"));
        QCOMPARE(invoice["cardholderName"], Json("DARA KEO"));
        QVERIFY(invoice["cashReceived"].is_null());
        QCOMPARE(result.receipt["cardSuffix"], Json("4242"));
        QCOMPARE(result.receipt["approvalCode"], Json("A1B2"));
        QVERIFY(result.receipt["cashReceived"].is_null());
    }

    // The card is charged the total after the invoice is saved, with the order number as the
    // reference; the receipt carries the new balance.
    void membershipCardIsChargedAfterTheSave()
    {
        setCardBalance(5.0);
        pushCart({kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)});
        const int orderId = *m_state->order().activeOrderId();
        payByCard(QStringLiteral("mb-0001"));
        QVERIFY(m_backoffice.resetJournal());

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY2(result.completed, qPrintable(result.message()));
        QVERIFY(result.cardCharged);
        QCOMPARE(writes(),
                 (QStringList{QStringLiteral("PUT /api/orders/%1").arg(orderId),
                              QStringLiteral("POST /api/membership-cards/pay")}));
        Json pay;
        for (const Json& entry : m_backoffice.journal()) {
            if (text(entry["path"]) == QLatin1String("/api/membership-cards/pay"))
                pay = Json::parse(entry["body"].get<std::string>());
        }
        const Json invoice = invoices().value(0);
        QCOMPARE(pay["cardNumber"], Json("MB-0001"));
        QCOMPARE(pay["amount"].get<double>(), 5.0);
        QCOMPARE(pay["referenceNo"], invoice["orderNumber"]);
        QCOMPARE(text(pay["notes"]), QStringLiteral("POS Order Payment (%1)").arg(text(invoice["orderNumber"])));
        QCOMPARE(result.receipt["membershipCardNumber"], Json("MB-0001"));
        QCOMPARE(result.receipt["membershipOldBalance"].get<double>(), 5.0);
        QCOMPARE(result.receipt["membershipBalance"].get<double>(), 0.0);
        QCOMPARE(m_state->checkout().membershipBalance(), std::optional<double>(0.0));
        QVERIFY(!m_state->checkout().scannedMembershipCard().has_value());
    }

    // What a code read at checkout finds: the card by its own number or chip in any letter case
    // may pay; by its holder's phone or name, or as the only result of a partial number, it is
    // only shown; an unknown code finds nothing.
    void checkoutCardLookUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("exact");
        QTest::newRow("number") << QStringLiteral("MB-0001") << true << true;
        QTest::newRow("chip, other case") << QStringLiteral("04a1b2c3") << true << true;
        QTest::newRow("part of the number") << QStringLiteral("MB-000") << true << false;
        QTest::newRow("holder's phone") << QStringLiteral("012345678") << true << false;
        QTest::newRow("holder's name") << QStringLiteral("sophea") << true << false;
        QTest::newRow("unknown") << QStringLiteral("nope") << false << false;
    }
    void checkoutCardLookUp()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QFETCH(bool, exact);
        const Membership::CardLookup result = awaitTask(m_state->membership().findCard(code));
        QCOMPARE(result.card.has_value(), found);
        QCOMPARE(result.exact, exact);
        if (found)
            QCOMPARE(result.card->cardNumber, QStringLiteral("MB-0001"));
    }

    // Refusals before anything is written: short balance (its figures told after the sentence),
    // and a card that is only a near match.
    void membershipCardRefusedBeforeTheSave_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("note");
        QTest::newRow("one cent short") << QStringLiteral("MB-0001") << 4.99 << QStringLiteral("amount_exceeds_balance")
                                        << QStringLiteral("($4.99 available, $5.00 required)");
        QTest::newRow("search result, not the card")
            << QStringLiteral("MB-000") << 25.0 << QStringLiteral("select_membership_card_payment") << QString();
        QTest::newRow("holder's phone") << QStringLiteral("012345678") << 25.0
                                        << QStringLiteral("select_membership_card_payment") << QString();
    }
    void membershipCardRefusedBeforeTheSave()
    {
        QFETCH(QString, code);
        QFETCH(double, balance);
        QFETCH(QString, errorKey);
        QFETCH(QString, note);
        setCardBalance(balance);
        kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)};
        payByCard(code);
        QVERIFY(m_backoffice.resetJournal());

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY(!result.saved && !result.completed);
        QCOMPARE(result.errorKey, errorKey);
        QCOMPARE(result.errorNote, note);
        QCOMPARE(writes(), QStringList());
        QCOMPARE(m_state->order().items().size(), 1);
    }

    // The charge refused after the save: the cashier is told, the invoice goes back to unpaid so
    // that nothing says "paid by card" without a card movement, nothing prints, and the cart
    // stays for another tender.
    void failedChargeIsReportedAndNotShownAsPaid()
    {
        setCardBalance(25.0);
        pushCart({kit::addedLine(1, QStringLiteral("Latte"), 5.0, 1)});
        payByCard(QStringLiteral("MB-0001"));
        // The card is charged after the invoice is saved; refused, nothing was paid, and the
        // sale puts its own invoice back to unpaid on purpose.
        m_backoffice.allowReopen();
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", "/api/membership-cards/pay"},
                                         {"status", 400},
                                         {"body", R"({"message":"Card locked"})"},
                                         {"times", 1}}));
        const int jobs = m_printer.jobCount();

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY(!result.saved && !result.held && !result.cardChargeUnknown);
        QVERIFY(!result.completed && !result.cardCharged);
        QVERIFY(invoices().isEmpty());
        QCOMPARE(result.errorKey, QStringLiteral("membership_payment_error"));
        QVERIFY(result.errorDetail.endsWith(QLatin1String("Card locked")));
        QVERIFY(result.receipt.is_null());
        QCOMPARE(m_printer.settledJobCount(), jobs);
        QCOMPARE(m_state->order().items().size(), 1);
        QVERIFY(!m_state->checkout().membershipCardNumber().has_value());
        QVERIFY(m_state->checkout().scannedMembershipCard().has_value());
    }

    // A refused final save prints nothing and keeps the cart; the held invoice survives a
    // restart and is sent again then, making exactly one invoice.
    void refusedSaveIsHeldAndSentAfterRestart_data()
    {
        QTest::addColumn<bool>("pushedFirst");
        QTest::newRow("order already pushed") << true;
        QTest::newRow("new order") << false;
    }
    void refusedSaveIsHeldAndSentAfterRestart()
    {
        QFETCH(bool, pushedFirst);
        if (pushedFirst)
            pushCart({latteWithShot()});
        else
            kit::seed(m_state->order()).items = {latteWithShot()};
        const std::optional<int> orderId = m_state->order().activeOrderId();
        const QString path = orderId ? QStringLiteral("/api/orders/%1").arg(*orderId) : QStringLiteral("/api/orders");
        QVERIFY(m_backoffice.script(
            Json{{"method", orderId ? "PUT" : "POST"}, {"path", path.toStdString()}, {"status", 500}, {"times", -1}}));
        kit::seed(m_state->checkout()).cashReceived = 10;
        const int jobs = m_printer.jobCount();

        const SaleResult result = awaitTask(sales().finalizePayment());

        QVERIFY(!result.saved && !result.completed);
        QCOMPARE(result.errorKey, QStringLiteral("sale_not_saved_error"));
        QVERIFY(!result.message().isEmpty());
        QCOMPARE(m_printer.settledJobCount(), jobs);
        QCOMPARE(m_state->order().items().size(), 1);
        QCOMPARE(pending().heldSales().size(), 1);
        QVERIFY(invoices().isEmpty());

        // Restart: a new store on the same data folder finds the held sale and sends it.
        m_state.reset();
        QVERIFY(m_backoffice.clearScripts());
        makeStore();
        QCOMPARE(pending().heldSales().size(), 1);
        QVERIFY(awaitTask(sales().resendHeldSales()));
        QVERIFY(pending().heldSales().isEmpty());
        const QList<Json> stored = invoices();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()["cashReceived"].get<double>(), 10.0);
        if (orderId)
            QCOMPARE(stored.first()["id"].get<int>(), *orderId);
        QCOMPARE(m_backoffice.data()["orders"].size(), size_t(1));
        QVERIFY(!QFile::exists(m_env.storeDir() + QLatin1Char('/') + SaleOutbox::fileName())
                || pending().heldSales().isEmpty());
    }

    // The retry timer sends the held invoice once the back office answers; the cart that still
    // shows the sale then ends it: its receipt prints and the cart empties, one invoice.
    void retryTimerSavesTheHeldSaleOnce()
    {
        kit::seed(m_state->order()).items = {latteWithShot()};
        sales().setHeldSaleRetryInterval(50);
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"status", 500}, {"times", 1}}));
        kit::seed(m_state->checkout()).cashReceived = 10;
        QSignalSpy saved(&sales(), &SaleCompletion::heldSaleSaved);
        const int jobs = m_printer.jobCount();

        const SaleResult first = awaitTask(sales().finalizePayment());
        QVERIFY(!first.saved && first.held);
        QVERIFY(sales().saleIsHeld());
        QTRY_COMPARE(saved.size(), 1);
        QTRY_VERIFY(pending().heldSales().isEmpty()); // once its receipt has printed
        QCOMPARE(invoices().size(), 1);
        QCOMPARE(invoices().first()["id"].get<int>(), saved.first().first().toInt());
        QTRY_VERIFY(m_state->order().items().isEmpty());
        QVERIFY(!m_state->order().activeOrderId().has_value());
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        QCOMPARE(m_backoffice.data()["orders"].size(), size_t(1));
    }

    // Two tills pay one order, the second pressing Proceed `offsetMs` after the first, at the
    // shipped request limits, each on the hub as tills are. Each reads the order right before its
    // invoice, with nothing but the network between that read and the invoice, so both take the
    // money only when the second's read is answered before the first's invoice lands. Whatever the
    // row, each till says what the back office did with its own invoice; where both took the
    // money, the till whose invoice the back office did not keep is told to hand its payment back,
    // and the other, when a read of its own showed that invoice, that the other till hands it
    // back. How often both took the money is logged.
    void twoTillsPayingOneOrder_data()
    {
        QTest::addColumn<int>("offsetMs");
        for (const int offset : {0, 0, 0, 1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 30, 50, 100, 200})
            QTest::addRow("second till %d ms later, row %d", offset, g_twoTillRows++) << offset;
    }
    void twoTillsPayingOneOrder()
    {
        QFETCH(int, offsetMs);
        pushCart({latteWithShot()});
        const int orderId = *m_state->order().activeOrderId();
        QTemporaryDir otherFolder;
        // Another cashier: an invoice tells its till's payment apart by what it records.
        std::unique_ptr<PosState> other = saleRecords::makeTill(
            m_backoffice, {.dataDir = otherFolder.path(), .cashier = QStringLiteral("E002"), .takeawayNoTax = true});
        awaitTask(other->order().loadPendingOrderForServiceType(ServiceType::takeaway));
        QCOMPARE(other->order().activeOrderId(), std::optional<int>(orderId));
        for (PosState* till : {m_state.get(), other.get()})
            connect(SignalRService::instance(), &SignalRService::orderUpdated, &till->tables(),
                    &Tables::handleRemoteOrderUpdate);
        QSignalSpy firstSaid(&sales(), &SaleCompletion::paidTwiceTold);
        QSignalSpy secondSaid(&other->saleCompletion(), &SaleCompletion::paidTwiceTold);
        saleRecords::chooseTender(m_state->checkout(), QStringLiteral("Cash"));
        saleRecords::chooseTender(other->checkout(), QStringLiteral("Cash"));
        const double firstTotal = m_state->order().total();
        const double secondTotal = other->order().total();
        QVERIFY(m_backoffice.resetJournal());

        std::optional<SaleResult> second;
        QTimer::singleShot(offsetMs, Qt::PreciseTimer, other.get(), [&] { payInto(other->saleCompletion(), second); });
        const SaleResult first = awaitTask(sales().finalizePayment());
        QTRY_VERIFY(second.has_value());

        int invoicesSent = 0;
        const QString path = QStringLiteral("/api/orders/%1").arg(orderId);
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (text(entry["method"]) == QLatin1String("PUT") && text(entry["path"]) == path
                && Json::parse(text(entry["body"]).toStdString(), nullptr, false).value("status", "") == "Invoice")
                ++invoicesSent;
        }
        // A till that says the sale is paid sent its invoice; one that refused sent none.
        QVERIFY(first.completed || second->completed);
        QCOMPARE(int(first.completed) + int(second->completed), invoicesSent);
        for (const SaleResult* result : std::initializer_list<const SaleResult*>{&first, &*second}) {
            if (!result->completed)
                QVERIFY2(!result->saved && !result->errorKey.isEmpty(), qPrintable(result->message()));
        }
        QCOMPARE(invoices().size(), 1);
        const bool firstKept = text(invoices().first()["cashierId"]) == QLatin1String("E001");
        QCOMPARE(firstKept ? first.completed : second->completed, true);
        // Both sentences name what the till whose invoice was replaced took.
        const QString replacedAmount = m_state->money().formatPrice(firstKept ? secondTotal : firstTotal);
        const QString handBack =
            paidTwiceSentence("paid_twice_hand_back", invoices().first()["orderNumber"], replacedAmount);
        const QString otherHandsBack =
            paidTwiceSentence("paid_twice_other_hands_back", invoices().first()["orderNumber"], replacedAmount);
        QSignalSpy& keptSaid = firstKept ? firstSaid : secondSaid;
        QSignalSpy& replacedSaid = firstKept ? secondSaid : firstSaid;
        if (first.completed && second->completed) {
            ++g_bothPaid;
            m_backoffice.allowReopen(); // the kept invoice landed over the other: the window that remains
            // The till whose invoice was replaced learns it from the other's landing, and hands
            // back what it took; the other is told only where a read of its own showed that
            // invoice before its own landed over it.
            QTRY_COMPARE(replacedSaid.size(), 1);
            QCOMPARE(paidTwiceSaid(replacedSaid), QStringList{handBack});
            if (!keptSaid.isEmpty()) {
                ++g_keptTillTold;
                QCOMPARE(paidTwiceSaid(keptSaid), QStringList{otherHandsBack});
            }
            qInfo("both tills took the money with the second %d ms later; the till kept was %s", offsetMs,
                  keptSaid.isEmpty() ? "not told" : "told");
        } else {
            // One payment, one invoice: nobody hands anything back.
            QVERIFY(firstSaid.isEmpty() && secondSaid.isEmpty());
        }
    }

    void cleanupTestCase()
    {
        qInfo("two tills paying one order: both took the money in %d of %d rows; the till kept was told in %d",
              g_bothPaid, g_twoTillRows, g_keptTillTold);
    }
};

KIRRALO_TEST_MAIN(TestSaleCompletion)
} // namespace test_sale_completion
#include "test_sale_completion.moc"
