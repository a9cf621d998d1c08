/*
 * Exercises the checkout state through a real PosState: tender choice, cash in dollars and riel,
 * keypad entry, the proceed decision and the JSON snapshot for the customer display. Each test
 * first sets store, rate and cart through sale(), then the tender, then the amounts or references,
 * because a tender change empties the cash and the transaction reference. CheckoutEntry turns key
 * presses into checkout fields and has to be created after prepareCheckout() to pick up the
 * prefilled cash. The state is rebuilt before every data row, so rows share nothing but the
 * temporary folder.
 */
#include "builders.h"
#include "checkout_seed.h"
#include "models/card_status.h"
#include "models/currency_code.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "order_seed.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/checkout/checkout_entry.h"
#include "state/customer_display_snapshot.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace test_checkout_state {

namespace {
using Block = Checkout::ProceedBlock;
using Currency = Checkout::CashCurrency;
using Field = CheckoutEntry::Field;

// Keys as the dialog passes them on: B backspace, C escape (clear), T tab, anything else the pad.
void press(CheckoutEntry& entry, const QString& keys)
{
    // B, C and T are taken as commands here, so capital letters cannot reach the entry through
    // this helper; cardholder names go through typeNameCharacter() instead. Each remaining key is
    // passed on alone, so a rule such as a length limit is applied key by key, as with real
    // typing. The result of tab() is dropped, so a test that cares whether Tab was accepted has to
    // call it directly.
    for (const QChar k : keys) {
        if (k == QLatin1Char('B'))
            entry.deleteChar();
        else if (k == QLatin1Char('C'))
            entry.clearBuffer();
        else if (k == QLatin1Char('T'))
            entry.tab();
        else
            entry.updateBuffer(QString(k));
    }
}

// isSystem defaults to true, which matters for the key: a system method of type QR is keyed by its
// type, while a method of the store's own is keyed by its name (see tenderKeys()).
PaymentMethod tender(int id, const QString& name, const QString& code, const QString& type, bool isSystem = true)
{
    PaymentMethod m;
    m.id = id;
    m.name = name;
    m.code = code;
    m.type = type;
    m.isSystem = isSystem;
    return m;
}

// A non-system tender that the built-in list lacks, so a test has to append it before the
// reference rule can be looked up. Its name and its code differ, which lets the rows reach it by
// either.
PaymentMethod transfer(bool requireReference)
{
    PaymentMethod m =
        tender(7, QStringLiteral("Bank Transfer"), QStringLiteral("BANK"), QStringLiteral("Custom"), false);
    m.requireReference = requireReference;
    return m;
}

// An absolute tolerance, because QCOMPARE on doubles is relative and would demand an exact 0 where
// zero change is expected. One millionth is far below a cent, so a real one-cent difference still
// fails.
bool near(double a, double b) { return qAbs(a - b) < 1e-6; }

// Flattens the tabs to text such as "Cash=Cash,QR=ABA KHQR", so a single comparison covers keys,
// labels and order, and a failure prints the whole row of tiles.
QString keysOf(const QList<Checkout::TenderTab>& tabs)
{
    QStringList keys;
    for (const Checkout::TenderTab& t : tabs)
        keys << t.key.text() + QLatin1Char('=') + t.label;
    return keys.join(QLatin1Char(','));
}
} // namespace

// QtTest runs each private slot as a test. Where a slot with the _data suffix exists it supplies
// the rows, and the test runs once per row with init() before and cleanup() after. Helpers such as
// sale() must stay outside the slots section, or they would be considered as tests too.
class TestCheckoutState : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Declared after m_folder, so it is destroyed first and the folder outlives any state that was
    // given its path.
    std::unique_ptr<PosState> m_state;

    // The reference belongs to the current m_state and dangles once cleanup() has run, so it must
    // not be kept across tests.
    Checkout& checkout() { return m_state->checkout(); }

    // A store of that base currency and rate whose cart totals `total`.
    void sale(const QString& base, double rate, double total)
    {
        // The base currency and rate are written to the webadmin half of the profile with the
        // override off, and activate() comes after them so that it works on the new values. The
        // cart is filled last, when currency and rate are already in force.
        StoreProfile& profile = m_state->profile();
        profile.overrideStoreProfile = false;
        profile.webadmin.baseCurrency = baseCurrencyOf(base);
        profile.webadmin.exchangeRate = rate;
        profile.activate();
        m_state->order().clearCart();
        // A total of 0 means an empty cart, not a free product. Any other total is one line of
        // quantity 1, so the price is the total as long as tax stays off.
        if (total > 0)
            m_state->order().addToCartWithQuantity(kit::product(1, QStringLiteral("Coffee"), total), 1);
        // Checks the precondition that every expected amount rests on. A failing QCOMPARE returns
        // from this helper only, so the calling test still runs on and may report further
        // mismatches; the first message is the one to read.
        QCOMPARE(m_state->order().total(), total);
    }

private slots:
    void init()
    {
        // A fresh state per row keeps cash, references and tender from leaking into the next one.
        // The folder is the same for the whole class.
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_folder.path()));
        // Tests append to this list or replace it. It covers cash, QR, card and membership card,
        // so those keys resolve without further setup.
        m_state->catalogue().paymentMethods = PaymentMethod::builtInMethods();
        TerminalSettings& settings = m_state->settings();
        // With tax on, the order total would no longer equal the product price and the check in
        // sale() would fail.
        settings.enableTax = false;
        // Card and membership start disabled. prepareCheckout() drops a disabled tender back to
        // cash, so a test that opens the checkout on either of them has to enable it first.
        settings.enableCardPaymentMethod = false;
        settings.enableMembershipCard = false;
    }
    void cleanup() { m_state.reset(); }

    void quickCash_data()
    {
        // The column types are checked at run time against what each row streams in, so doubles
        // are written as 4000.0 and 0.0; a plain 0 would be an int and abort the row. String
        // literals are stored as QString.
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("riel");
        QTest::addColumn<QList<double>>("expected");
        // The exact amount comes first, followed by rounder amounts above it in rising order:
        // 12.30 is followed by 15, 20, 50 and 100.
        QTest::newRow("dollars for 12.30")
            << "USD" << 4000.0 << 12.30 << false << QList<double>{12.30, 15, 20, 50, 100};
        // The total is converted before the suggestions are built: 12.30 x 4000 = 49200 riel, then
        // 50000, 100000 and 200000.
        QTest::newRow("riel for 12.30") << "USD" << 4000.0 << 12.30 << true
                                        << QList<double>{49200, 50000, 100000, 200000};
        // 150 x 4000 = 600000 riel. At this size the suggestions are the next two multiples of
        // 100000 instead of single notes.
        QTest::newRow("riel above the notes, 100000 steps")
            << "USD" << 4000.0 << 150.0 << true << QList<double>{600000, 700000, 800000};
        // Amounts that coincide are listed once, so 150 gives just 150, 160 and 200.
        QTest::newRow("dollars for 150, repeats once")
            << "USD" << 4000.0 << 150.0 << false << QList<double>{150, 160, 200};
        // With nothing due the dollar list is the single exact amount 0, whereas riel still offers
        // small notes after the 0, as the next row shows.
        QTest::newRow("nothing due in dollars") << "USD" << 4000.0 << 0.0 << false << QList<double>{0};
        QTest::newRow("nothing due in riel")
            << "USD" << 4000.0 << 0.0 << true << QList<double>{0, 50, 100, 200, 500, 1000};
        // Below 500000 the step is 50000: 250000 leads to 300000 and 350000. The base is riel
        // here, so no conversion takes part.
        QTest::newRow("riel below 500000, 50000 steps")
            << "KHR" << 4000.0 << 250000.0 << true << QList<double>{250000, 300000, 350000};
        // The reverse conversion: 49200 / 4000 = 12.30, which has to give the same list as the
        // first row.
        QTest::newRow("riel base, dollars")
            << "KHR" << 4000.0 << 49200.0 << false << QList<double>{12.30, 15, 20, 50, 100};
        // The limit of five counts the suggestions after the exact amount, so six entries are
        // expected here, from 40 up to 1000.
        QTest::newRow("riel base, five notes at most")
            << "KHR" << 4000.0 << 40.0 << true << QList<double>{40, 50, 100, 200, 500, 1000};
        // 12.30 x 4100 = 50430. The product of the two doubles may carry a tiny fraction, so the
        // exact amount has to come out as whole riel. Since 50430 is already above 50000, the next
        // suggestion is 100000.
        QTest::newRow("odd rate, whole riel")
            << "USD" << 4100.0 << 12.30 << true << QList<double>{50430, 100000, 200000};
    }
    void quickCash()
    {
        QFETCH(QString, base);
        QFETCH(double, rate);
        QFETCH(double, total);
        QFETCH(bool, riel);
        QFETCH(QList<double>, expected);
        sale(base, rate, total);
        // The list comparison checks length and order as well as the amounts, so an additional or
        // swapped suggestion fails the row.
        QCOMPARE(checkout().quickCashAmounts(riel ? Currency::khr : Currency::usd), expected);
    }

    void quickCashTapPaysInOneCurrency()
    {
        sale(QStringLiteral("USD"), 4000, 12.30);
        // Puts dollars in first, so the riel tap has something to replace. If the tap added
        // instead, the sum would be 5 + 12.50 = 17.50.
        checkout().setCashReceivedUSD(5);
        checkout().applyQuickCash(Currency::khr, 50000);
        QCOMPARE(checkout().cashReceivedUsd(), 0.0);
        // cashReceived() is in the base currency: 50000 / 4000 = 12.50 dollars.
        QCOMPARE(checkout().cashReceived(), 12.5);
        // The same rule the other way round: the dollar tap empties the riel that the previous tap
        // left.
        checkout().applyQuickCash(Currency::usd, 20);
        QCOMPARE(checkout().cashReceivedKhr(), 0.0);
        QCOMPARE(checkout().cashReceived(), 20.0);
    }

    // Cash in two currencies, and what it leaves to return or to pay, in both.
    void cashAndChange_data()
    {
        // received, change and missing are in the base currency; the two columns ending in Other
        // are in the second currency. Change keeps its sign, while missing is never below zero in
        // these rows.
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("usd");
        QTest::addColumn<double>("khr");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("changeOther");
        QTest::addColumn<double>("missing");
        QTest::addColumn<double>("missingOther");
        QTest::newRow("dollar base, both exact")
            << "USD" << 4000.0 << 10.0 << 5.0 << 20000.0 << 10.0 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("riel base, both exact")
            << "KHR" << 4000.0 << 40000.0 << 5.0 << 20000.0 << 40000.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // 12.30 + 10000 / 4000 = 14.80 received, so 2.50 is due back, or 10000 riel. Nothing is
        // missing, and both missing amounts stay at 0 rather than turning negative.
        QTest::newRow("riel added to the dollars")
            << "USD" << 4000.0 << 12.30 << 12.30 << 10000.0 << 14.80 << 2.50 << 10000.0 << 0.0 << 0.0;
        // When cash is short, change goes negative and remaining carries the same distance as a
        // positive number: 5 - 12.30 = -7.30, and 7.30 x 4000 = 29200 riel.
        QTest::newRow("dollars short") << "USD" << 4000.0 << 12.30 << 5.0 << 0.0 << 5.0 << -7.30 << -29200.0 << 7.30
                                       << 29200.0;
        // With a riel base the second currency is dollars, so the conversion divides: 50000 -
        // 49200 = 800 riel, and 800 / 4000 = 0.20.
        QTest::newRow("riel base, change in dollars")
            << "KHR" << 4000.0 << 49200.0 << 0.0 << 50000.0 << 50000.0 << 800.0 << 0.20 << 0.0 << 0.0;
        // A rate of 0 must not be divided by. The base amounts still work, 40000 - 49200 = -9200,
        // and the dollar side reads 0 instead of infinity.
        QTest::newRow("riel base, no rate")
            << "KHR" << 0.0 << 49200.0 << 0.0 << 40000.0 << 40000.0 << -9200.0 << 0.0 << 9200.0 << 0.0;
    }
    void cashAndChange()
    {
        QFETCH(double, received);
        QFETCH(double, change);
        QFETCH(double, changeOther);
        QFETCH(double, missing);
        QFETCH(double, missingOther);
        QFETCH(QString, base);
        QFETCH(double, rate);
        QFETCH(double, total);
        QFETCH(double, usd);
        QFETCH(double, khr);
        sale(base, rate, total);
        // Created after sale(), so the notifications from filling the cart are not counted.
        QSignalSpy notified(m_state.get(), &PosState::changed);
        checkout().setCashReceivedUSD(usd);
        checkout().setCashReceivedKHR(khr);
        // One notification per setter. Several rows set an amount to the 0 it already has, so this
        // also fixes that an unchanged value still notifies.
        QCOMPARE(notified.count(), 2);
        QVERIFY2(near(checkout().cashReceived(), received), qPrintable(QString::number(checkout().cashReceived())));
        QVERIFY(near(checkout().changeReturn(), change));
        QVERIFY(near(checkout().change().secondary, changeOther));
        QVERIFY(near(checkout().remaining().base, missing));
        QVERIFY(near(checkout().remaining().secondary, missingOther));
    }

    // The proceed button and the Enter key share this one answer.
    void proceed_data()
    {
        QTest::addColumn<bool>("requireReference");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("usd");
        QTest::addColumn<double>("khr");
        QTest::addColumn<QString>("reference");
        // Holds the enum as an int; proceed() casts the answer of the check the same way before
        // comparing.
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("gatewayCheck");
        const QString none;
        // Only a missing reference changes the button's label, to enter_reference. Short cash
        // blocks the button but keeps proceed_to_paid.
        const int ok = int(Block::none), shortCash = int(Block::cashShort), noRef = int(Block::referenceMissing);
        QTest::newRow("cash exact") << false << "Cash" << 12.30 << 0.0 << none << ok << "proceed_to_paid" << false;
        // Cash is compared to the cent: 12.29 against 12.30 blocks.
        QTest::newRow("cash a cent short")
            << false << "Cash" << 12.29 << 0.0 << none << shortCash << "proceed_to_paid" << false;
        QTest::newRow("cash in riel only")
            << false << "Cash" << 0.0 << 49200.0 << none << ok << "proceed_to_paid" << false;
        // The currencies count together: 12.00 + 1200 / 4000 = 12.30, exactly the total.
        QTest::newRow("cash in both currencies")
            << false << "Cash" << 12.0 << 1200.0 << none << ok << "proceed_to_paid" << false;
        // 49100 / 4000 = 12.275, which would round to 12.28 and is still short. This guards the
        // riel side against a tolerance wide enough to forgive a 100 riel note.
        QTest::newRow("riel a note short")
            << false << "Cash" << 0.0 << 49100.0 << none << shortCash << "proceed_to_paid" << false;
        QTest::newRow("reference required, none")
            << true << "Bank Transfer" << 0.0 << 0.0 << none << noRef << "enter_reference" << false;
        // Two rules in one row: the tender is found whatever the case of its name, and a reference
        // made of blanks counts as missing.
        QTest::newRow("reference required, blanks")
            << true << "bank transfer" << 0.0 << 0.0 << "  " << noRef << "enter_reference" << false;
        QTest::newRow("reference required, given")
            << true << "Bank Transfer" << 0.0 << 0.0 << "0042" << ok << "proceed_to_paid" << false;
        QTest::newRow("reference by the tender's code")
            << true << "BANK" << 0.0 << 0.0 << none << noRef << "enter_reference" << false;
        // The cash check applies to the cash tender alone, so 0 received does not hold back a
        // transfer.
        QTest::newRow("reference optional, no cash")
            << false << "Bank Transfer" << 0.0 << 0.0 << none << ok << "proceed_to_paid" << false;
        // A key that matches no configured tender has no reference rule to fail and is let
        // through.
        QTest::newRow("unknown tender") << false << "Wing" << 0.0 << 0.0 << none << ok << "proceed_to_paid" << false;
        QTest::newRow("membership without a card")
            << false << "MembershipCard" << 0.0 << 0.0 << none << ok << "proceed_to_paid" << false;
        // QR may proceed but asks for a confirmation first: allowed and needsGatewayConfirmation
        // are independent answers, and the caller has to look at both.
        QTest::newRow("QR by hand") << false << "QR" << 0.0 << 0.0 << none << ok << "proceed_to_paid" << true;
    }
    void proceed()
    {
        QFETCH(double, usd);
        QFETCH(double, khr);
        QFETCH(QString, reference);
        QFETCH(QString, label);
        QFETCH(bool, gatewayCheck);
        QFETCH(bool, requireReference);
        QFETCH(QString, key);
        QFETCH(int, block);
        sale(QStringLiteral("USD"), 4000, 12.30);
        // Appended before the check, because the reference rule is read from the catalogue's
        // method and not from the key.
        m_state->catalogue().paymentMethods.append(transfer(requireReference));
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(key));
        // Must follow setPaymentMethod(), which empties both cash amounts; set earlier, the "cash
        // exact" row would end up short.
        checkout().setCashReceivedUSD(usd);
        checkout().setCashReceivedKHR(khr);
        // Written through the seed because this test does no typing. It too has to come after the
        // tender change, which would clear the reference.
        kit::seed(checkout()).transactionRef = reference;
        const Checkout::ProceedCheck check = checkout().proceedCheck();
        QCOMPARE(int(check.block), block);
        QCOMPARE(check.allowed, block == int(Block::none));
        // canProceed() must give the same answer as the full check, so that two callers can never
        // disagree about the same sale.
        QCOMPARE(checkout().canProceed(), check.allowed);
        QCOMPARE(check.labelKey, label);
        QCOMPARE(check.needsGatewayConfirmation, gatewayCheck);
    }

    // A membership card read for the sale holds Proceed back while it cannot pay the total;
    // without a card the completion itself asks for one.
    void proceedWithMembershipCard_data()
    {
        QTest::addColumn<double>("balance"); // < 0: no card read
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no card") << -1.0 << "Active" << true;
        QTest::newRow("balance equals the total") << 12.30 << "Active" << true;
        QTest::newRow("one cent short") << 12.29 << "Active" << false;
        QTest::newRow("blocked card") << 50.0 << "Blocked" << false;
    }
    void proceedWithMembershipCard()
    {
        QFETCH(double, balance);
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        sale(QStringLiteral("USD"), 4000, 12.30);
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard")));
        // A negative balance in the row stands for no card read, and the card block is skipped.
        // Proceed is then expected to be allowed.
        if (balance >= 0) {
            MembershipCard card;
            card.cardNumber = QStringLiteral("MB-0001");
            card.balance = balance;
            card.status = StoredWord<CardStatus>::fromStored(status);
            checkout().acceptMembershipCard(card, QStringLiteral("Sophea Lim"));
            // Accepting the card also fills the suffix field with the last four characters of its
            // number: "MB-0001" gives "0001".
            QCOMPARE(checkout().cardSuffix(), QStringLiteral("0001"));
        }
        const Checkout::ProceedCheck check = checkout().proceedCheck();
        QCOMPARE(check.allowed, allowed);
        // A short balance and a blocked status give the same block value. The blocked row has
        // 50.00 against 12.30, so there only the status can be the cause.
        QCOMPARE(int(check.block), int(allowed ? Block::none : Block::membershipCardCannotPay));
    }

    void resolveTender_data()
    {
        QTest::addColumn<QList<PaymentMethod>>("methods");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expectedId"); // 0: none
        const PaymentMethod bakong = tender(5, QStringLiteral("Bakong"), QStringLiteral("BK"), QStringLiteral("QR"));
        const PaymentMethod visa = tender(6, QStringLiteral("Visa"), QStringLiteral("VISA"), QStringLiteral("Card"));
        // The name carries blanks on both sides, so the row using it also proves that stored names
        // are trimmed before they are compared.
        const PaymentMethod namedCard =
            tender(8, QStringLiteral(" Card "), QStringLiteral("C2"), QStringLiteral("Custom"), false);
        const PaymentMethod member =
            tender(9, QStringLiteral("Club"), QStringLiteral("CL"), QStringLiteral("MembershipCard"));
        QTest::newRow("nothing loaded") << QList<PaymentMethod>{} << "Cash" << 0;
        // KHQR is an alias: no method here has that name, code or type, yet it leads to the method
        // of type QR.
        QTest::newRow("KHQR finds the QR type") << QList<PaymentMethod>{visa, bakong} << "KHQR" << 5;
        QTest::newRow("QR by its type") << QList<PaymentMethod>{visa, bakong} << "qr" << 5;
        // Visa stands first and has the type Card, yet id 8 is expected. Names therefore have to
        // be tried over the whole list before types; a single pass testing both per method would
        // stop at Visa.
        QTest::newRow("a name beats an earlier type") << QList<PaymentMethod>{visa, namedCard} << "Card" << 8;
        // The searched key is trimmed and compared without regard to case, so " bk " finds the
        // code BK.
        QTest::newRow("by code, any case") << QList<PaymentMethod>{visa, bakong} << " bk " << 5;
        QTest::newRow("member card") << QList<PaymentMethod>{visa, member} << "Member Card" << 9;
        QTest::newRow("MembershipCard") << QList<PaymentMethod>{visa, member} << "MembershipCard" << 9;
        QTest::newRow("no match") << QList<PaymentMethod>{visa, bakong} << "Wing" << 0;
    }
    void resolveTender()
    {
        QFETCH(QList<PaymentMethod>, methods);
        QFETCH(QString, key);
        QFETCH(int, expectedId);
        // Static and given its list, so this test needs neither a sale nor the catalogue. No match
        // is an empty optional, which the next line turns into id 0.
        const std::optional<PaymentMethod> found = Checkout::resolveTender(methods, key);
        QCOMPARE(found ? found->id : 0, expectedId);
    }

    void tenderKeys()
    {
        const PaymentMethod systemQr = tender(5, QStringLiteral("Bakong"), QStringLiteral("BK"), QStringLiteral("QR"));
        QCOMPARE(Checkout::tenderKey(systemQr).text(), QStringLiteral("QR"));
        PaymentMethod ownQr = systemQr;
        // The same method without the system flag falls back to its name, so a store's own QR
        // method is not mistaken for the built-in one.
        ownQr.isSystem = false;
        QCOMPARE(Checkout::tenderKey(ownQr).text(), QStringLiteral("Bakong"));
        // Being a system method is not enough to be keyed by type: the type Custom says nothing
        // about which tender it is, so the name is used.
        QCOMPARE(Checkout::tenderKey(tender(6, QStringLiteral("Wing"), QStringLiteral("W"), QStringLiteral("Custom")))
                     .text(),
                 QStringLiteral("Wing"));
    }

    void tenderTabs_data()
    {
        QTest::addColumn<QList<PaymentMethod>>("methods");
        QTest::addColumn<bool>("cardOn");
        QTest::addColumn<bool>("memberOn");
        QTest::addColumn<QString>("expected");
        const PaymentMethod card = tender(3, QStringLiteral("Card"), QStringLiteral("CARD"), QStringLiteral("Card"));
        // Shares its name with the active transfer in the last row. As Bank Transfer is expected
        // once there, a retired method that slipped through would show up as a duplicate.
        PaymentMethod retired = transfer(false);
        retired.isActive = false;
        const PaymentMethod bakong = tender(5, QStringLiteral("Bakong"), QStringLiteral("BK"), QStringLiteral("QR"));
        const QList<PaymentMethod> builtIn = PaymentMethod::builtInMethods();
        // The one configured method is filtered out because cards are disabled, and an empty
        // result falls back to the built-in tiles, so the cashier is never left without a tender.
        // The disabled card stays out of the fallback as well.
        QTest::newRow("only a disabled card: built-in tiles")
            << QList<PaymentMethod>{card} << false << false << "Cash=Cash,QR=ABA KHQR";
        QTest::newRow("built-in tiles, both enabled")
            << QList<PaymentMethod>{} << true << true << "Cash=Cash,QR=ABA KHQR,MembershipCard=Member Card,Card=Card";
        // A configured list keeps its own order and only loses what is switched off, here the
        // card.
        QTest::newRow("the back office's, filtered")
            << builtIn << false << true << "Cash=Cash,QR=ABA KHQR,MembershipCard=Member Card";
        // The system QR method is named Bakong but appears as QR=ABA KHQR: its key comes from the
        // type, and the label follows the key. No Cash tile is added when the configured list has
        // none.
        QTest::newRow("inactive left out, QR under its key")
            << QList<PaymentMethod>{bakong, retired, transfer(true)} << false << false
            << "QR=ABA KHQR,Bank Transfer=Bank Transfer";
    }
    void tenderTabs()
    {
        QFETCH(bool, cardOn);
        QFETCH(bool, memberOn);
        QFETCH(QString, expected);
        QFETCH(QList<PaymentMethod>, methods);
        const InterfaceLanguage english(QLocale::English); // the tiles' words in other languages: test_shown_sale_texts
        // Replaces the built-in list that init() loaded, so the empty-list row really starts with
        // nothing configured.
        m_state->catalogue().paymentMethods = methods;
        m_state->settings().enableCardPaymentMethod = cardOn;
        m_state->settings().enableMembershipCard = memberOn;
        QCOMPARE(keysOf(checkout().tenderTabs()), expected);
    }

    void tabSelectedByKeyOrName()
    {
        m_state->catalogue().paymentMethods = {
            tender(5, QStringLiteral("Bakong"), QStringLiteral("BK"), QStringLiteral("QR")), transfer(false)};
        // Taken once, before any tender is chosen. isSelected() compares a tab with the current
        // tender, so the tabs stay usable while the tender changes.
        const QList<Checkout::TenderTab> tabs = checkout().tenderTabs();
        // The tab's key is QR, but the tender may also be stored under the method's name. Both
        // spellings have to light the same tile, in any case.
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("bakong")));
        QVERIFY(checkout().isSelected(tabs[0]));
        QVERIFY(!checkout().isSelected(tabs[1]));
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("qr")));
        QVERIFY(checkout().isSelected(tabs[0]));
    }

    void tenderChangeDropsAmountsAndReference()
    {
        sale(QStringLiteral("USD"), 4000, 12.30);
        checkout().setCashReceivedUSD(20);
        checkout().setCashReceivedKHR(4000);
        kit::seed(checkout()).transactionRef = QStringLiteral("881");
        kit::seed(checkout()).approvalCode = QStringLiteral("123456");
        // The spy starts after the amounts are set, so the count covers the tender change alone.
        // That change clears several fields but must be announced once.
        QSignalSpy notified(m_state.get(), &PosState::changed);
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("Card")));
        QCOMPARE(notified.count(), 1);
        QCOMPARE(checkout().paymentMethod().text(), QStringLiteral("Card"));
        QCOMPARE(checkout().cashReceived(), 0.0);
        QCOMPARE(checkout().cashReceivedUsd(), 0.0);
        QCOMPARE(checkout().cashReceivedKhr(), 0.0);
        QVERIFY(checkout().transactionRef().isEmpty());
        QCOMPARE(checkout().approvalCode(), QStringLiteral("123456")); // typed for the card pane; kept
    }

    // A tender tab empties the cash: the fields show what counts, not the prefill that no longer
    // does, and the next digit starts a new amount.
    void tenderTabEmptiesTheCashTexts()
    {
        sale(QStringLiteral("USD"), 4000, 4.25);
        // Prefills the cash with the total. The entry is built afterwards because it takes its
        // opening texts from the checkout.
        checkout().prepareCheckout();
        CheckoutEntry entry(*m_state);
        QCOMPARE(entry.usdText(), QStringLiteral("4.25"));
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("QR")));
        // setPaymentMethod() empties the amounts in the checkout but knows nothing of the entry's
        // texts; this call brings them back in line. Without it the dollar field would go on
        // showing 4.25 while 0 counts.
        entry.selectFieldForTender();
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("Cash")));
        entry.selectFieldForTender();
        QCOMPARE(entry.usdText(), QStringLiteral("0.00"));
        QCOMPARE(entry.khrText(), QStringLiteral("0"));
        // T moves to the riel field and the 2 replaces the "0" there: 20000 / 4000 = 5.00. A
        // leftover prefill would have given 9.25.
        press(entry, QStringLiteral("T20000"));
        QCOMPARE(entry.usdText(), QStringLiteral("0.00"));
        QVERIFY(near(checkout().cashReceived(), 5.0));
    }

    // Cash typed into the two fields after the opening prefill.
    void cashTyping_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("usdText");
        QTest::addColumn<QString>("khrText");
        QTest::addColumn<double>("received");
        // The opening text behaves as if selected: the first digit replaces 12.30 as a whole
        // rather than making 12.305.
        QTest::newRow("first digit replaces the prefill") << "USD" << 12.30 << "5"
                                                          << "5"
                                                          << "0" << 5.0;
        // The 9 is ignored and nothing is rounded, so 50.25 stays both as text and as amount.
        QTest::newRow("third decimal refused") << "USD" << 12.30 << "50.259"
                                               << "50.25"
                                               << "0" << 50.25;
        // A leading point gets a zero in front, so the text remains a readable number.
        QTest::newRow("a point first") << "USD" << 12.30 << ".5"
                                       << "0.5"
                                       << "0" << 0.5;
        QTest::newRow("second point refused") << "USD" << 12.30 << "1..5"
                                              << "1.5"
                                              << "0" << 1.5;
        // The field keeps the point the cashier has just typed, while the amount already reads 12.
        // Tidying the text here would make it impossible to type 12.50.
        QTest::newRow("trailing point reads whole") << "USD" << 12.30 << "12."
                                                    << "12."
                                                    << "0" << 12.0;
        // Tab leaves the prefilled dollars in place, so the riel are added: 12.30 + 10000 / 4000 =
        // 14.80.
        QTest::newRow("riel beside the prefilled dollars") << "USD" << 12.30 << "T10000"
                                                           << "12.30"
                                                           << "10000" << 14.80;
        // Riel has no decimals. The refused point must not use up the replacement of the prefill
        // either, so 49200 stays.
        QTest::newRow("riel base ignores a point") << "KHR" << 49200.0 << "."
                                                   << "0.00"
                                                   << "49200" << 49200.0;
        // With a riel base the riel field is active first and T leads to dollars: 49200 + 5 x 4000
        // = 69200.
        QTest::newRow("riel base, dollars added") << "KHR" << 49200.0 << "T5"
                                                  << "5"
                                                  << "49200" << 69200.0;
        QTest::newRow("backspace to nothing, then replace") << "USD" << 12.30 << "5B7"
                                                            << "7"
                                                            << "0" << 7.0;
        // Backspace edits the prefill instead of replacing it: 12.30 becomes 12.3, and the 4 is
        // then appended. The first key therefore decides whether the prefill is replaced or kept.
        QTest::newRow("backspace keeps the rest") << "USD" << 12.30 << "B4"
                                                  << "12.34"
                                                  << "0" << 12.34;
        // Escape leaves "0", not the "0.00" that an untouched empty dollar field shows.
        QTest::newRow("escape") << "USD" << 12.30 << "C"
                                << "0"
                                << "0" << 0.0;
        // Clearing the dollars first makes the riel the only cash: 49200 / 4000 = 12.30. Without C
        // the result would be 24.60.
        QTest::newRow("escape, then riel alone") << "USD" << 12.30 << "CT49200"
                                                 << "0"
                                                 << "49200" << 12.30;
    }
    void cashTyping()
    {
        QFETCH(QString, base);
        QFETCH(double, total);
        QFETCH(QString, keys);
        QFETCH(QString, usdText);
        QFETCH(QString, khrText);
        QFETCH(double, received);
        sale(base, 4000, total);
        // The order matters: the prefill has to exist before the entry reads it, or the first rows
        // would test replacing an empty field.
        checkout().prepareCheckout();
        CheckoutEntry entry(*m_state);
        press(entry, keys);
        QCOMPARE(entry.usdText(), usdText);
        QCOMPARE(entry.khrText(), khrText);
        QVERIFY2(near(checkout().cashReceived(), received), qPrintable(QString::number(checkout().cashReceived())));
    }

    // The field a tender opens on; a pane's own field only, so hidden cash never changes.
    void openingField_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("requireReference");
        QTest::addColumn<int>("field");
        QTest::newRow("cash, dollar base") << "USD"
                                           << "Cash" << false << int(Field::cashUsd);
        QTest::newRow("cash, riel base") << "KHR"
                                         << "Cash" << false << int(Field::cashKhr);
        QTest::newRow("card") << "USD"
                              << "Card" << false << int(Field::cardName);
        QTest::newRow("QR") << "USD"
                            << "QR" << false << int(Field::qrRef);
        QTest::newRow("membership") << "USD"
                                    << "MembershipCard" << false << int(Field::membership);
        QTest::newRow("reference required") << "USD"
                                            << "Bank Transfer" << true << int(Field::reference);
        // With no reference to ask for, no field is active, and the 7 pressed by the test has
        // nowhere to go.
        QTest::newRow("reference optional") << "USD"
                                            << "Bank Transfer" << false << int(Field::none);
    }
    void openingField()
    {
        QFETCH(QString, base);
        QFETCH(QString, key);
        QFETCH(bool, requireReference);
        QFETCH(int, field);
        sale(base, 4000, 10);
        m_state->catalogue().paymentMethods.append(transfer(requireReference));
        // Both are switched on because prepareCheckout() would otherwise swap the card and
        // membership tenders for cash, and the rows would test the cash field.
        m_state->settings().enableCardPaymentMethod = true;
        m_state->settings().enableMembershipCard = true;
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(key));
        checkout().prepareCheckout();
        CheckoutEntry entry(*m_state);
        QCOMPARE(int(entry.activeField()), field);
        // Read after prepareCheckout(), which sets the cash to the total. The key press may alter
        // it only when a cash field is active.
        const double before = checkout().cashReceived();
        press(entry, QStringLiteral("7"));
        if (field != int(Field::cashUsd) && field != int(Field::cashKhr))
            QCOMPARE(checkout().cashReceived(), before);
    }

    // Reference fields: their characters and limits, written into the checkout as typed.
    void referenceTyping_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        // Digits beyond the limit are dropped at the end; the first four stay, not the last four.
        QTest::newRow("card suffix stops at four") << int(Field::cardSuffix) << "123456"
                                                   << "1234";
        QTest::newRow("approval stops at six") << int(Field::approvalCode) << "12345678"
                                               << "123456";
        // The point is skipped and typing goes on, so "1.2" becomes "12".
        QTest::newRow("no point in a reference") << int(Field::approvalCode) << "1.2"
                                                 << "12";
        // Backspace on an empty field does nothing, and the following digit is still accepted.
        QTest::newRow("backspace on nothing") << int(Field::cardSuffix) << "BB4"
                                              << "4";
        QTest::newRow("QR reference unlimited") << int(Field::qrRef) << "12345678901"
                                                << "12345678901";
        // References are kept as text, so leading zeros survive: 00421 less its last digit is
        // 0042.
        QTest::newRow("slip number, backspace") << int(Field::reference) << "00421B"
                                                << "0042";
        QTest::newRow("slip number cleared") << int(Field::reference) << "0042C"
                                             << "";
    }
    void referenceTyping()
    {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        sale(QStringLiteral("USD"), 4000, 10);
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer")));
        CheckoutEntry entry(*m_state);
        // Chosen directly, without regard to the tender, so that each field can be tested with the
        // same setup.
        entry.selectField(Field(field));
        QSignalSpy notified(m_state.get(), &PosState::changed);
        press(entry, keys);
        // Typing into these fields is stored at once but not announced through PosState::changed.
        // A view that depends on these texts therefore cannot rely on that signal.
        QCOMPARE(notified.count(), 0);
        const Checkout& c = checkout();
        const QString stored = field == int(Field::cardSuffix) ? c.cardSuffix()
            : field == int(Field::approvalCode)                ? c.approvalCode()
            : field == int(Field::qrRef)                       ? c.qrRef()
                                                               : c.transactionRef();
        QCOMPARE(stored, expected);
        CheckoutEntry reopened(*m_state); // a cancelled checkout finds what was typed
        reopened.selectField(Field(field));
        const QString shown = field == int(Field::cardSuffix) ? reopened.cardSuffixText()
            : field == int(Field::approvalCode)               ? reopened.approvalCodeText()
            : field == int(Field::qrRef)                      ? reopened.qrRefText()
                                                              : reopened.referenceText();
        QCOMPARE(shown, expected);
    }

    void cardholderName()
    {
        sale(QStringLiteral("USD"), 4000, 10);
        m_state->settings().enableCardPaymentMethod = true;
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("Card")));
        CheckoutEntry entry(*m_state);
        // No selectField() here: the entry picks the name field by itself for the card tender.
        QCOMPARE(entry.activeField(), Field::cardName);
        // Letters are stored as capitals and the space is kept, so the three keys give "J D". The
        // return value tells the caller whether the key was used.
        QVERIFY(entry.typeNameCharacter(QLatin1Char('j')));
        QVERIFY(entry.typeNameCharacter(QLatin1Char(' ')));
        QVERIFY(entry.typeNameCharacter(QLatin1Char('D')));
        QVERIFY(!entry.typeNameCharacter(QLatin1Char('5')));
        // The pad must not get a digit into the name either, even though updateBuffer() writes to
        // the active field.
        entry.updateBuffer(QStringLiteral("5"));
        QCOMPARE(checkout().cardName(), QStringLiteral("J D"));
        entry.deleteChar();
        // The trailing space stays; trimming while typing would make a space between two names
        // impossible.
        QCOMPARE(checkout().cardName(), QStringLiteral("J "));
        QVERIFY(!entry.tab()); // Tab belongs to the cash pane
        entry.selectField(Field::cardSuffix);
        // Letters are taken only while the name field is active, so a key meant for elsewhere
        // cannot alter the name.
        QVERIFY(!entry.typeNameCharacter(QLatin1Char('a')));
        // Clears a field that is not the active one, and the active field has to stay where it
        // was.
        entry.clearField(Field::cardName);
        QVERIFY(checkout().cardName().isEmpty());
        QCOMPARE(entry.activeField(), Field::cardSuffix);
    }

    // A completed sale empties one payment's entries; the tender stays for the next sale.
    void cartClearEmptiesThePaymentEntry()
    {
        sale(QStringLiteral("USD"), 4000, 12.30);
        Checkout& c = checkout();
        c.setPaymentMethod(StoredWord<PaymentKind>::fromStored(QStringLiteral("QR")));
        c.setSelectedQrCurrency(CurrencyCode::khr);
        c.setCashReceivedUSD(12.30);
        c.setCashReceivedKHR(400);
        kit::seed(c).cardName = QStringLiteral("DARA");
        kit::seed(c).cardSuffix = QStringLiteral("4242");
        kit::seed(c).approvalCode = QStringLiteral("77");
        kit::seed(c).qrRef = QStringLiteral("1234");
        kit::seed(c).transactionRef = QStringLiteral("TR9");
        // The content does not matter; only whether a card is still held after the clear is
        // checked below.
        kit::seed(c).scannedMembershipCard = MembershipCard{};
        QSignalSpy notified(m_state.get(), &PosState::changed);
        m_state->order().clearCart();
        // Clearing the cart also clears the payment entry, and both are announced together, so
        // listeners do not see an empty cart with the old cash.
        QCOMPARE(notified.count(), 1);
        QCOMPARE(c.cashReceived(), 0.0);
        QCOMPARE(c.cashReceivedUsd(), 0.0);
        QCOMPARE(c.cashReceivedKhr(), 0.0);
        // Taking the addresses works because these getters return references to the stored texts;
        // a getter returning by value would no longer compile here.
        for (const QString* text : {&c.cardName(), &c.cardSuffix(), &c.approvalCode(), &c.qrRef(), &c.transactionRef()})
            QVERIFY(text->isEmpty());
        // These three outlive the sale on purpose: the tender, the QR currency and the membership
        // card are not part of one payment's entries.
        QCOMPARE(c.paymentMethod().text(), QStringLiteral("QR"));
        QCOMPARE(c.selectedQrCurrency(), CurrencyCode::khr);
        QVERIFY(c.scannedMembershipCard().has_value());
    }

    void openingPrefillsAndFallsBack_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("tenderBefore");
        QTest::addColumn<QString>("tenderAfter");
        QTest::addColumn<double>("usd");
        QTest::addColumn<double>("khr");
        QTest::newRow("disabled card falls back to cash") << "USD" << 12.30 << "Card"
                                                          << "Cash" << 12.30 << 0.0;
        QTest::newRow("disabled membership falls back") << "USD" << 12.30 << "MembershipCard"
                                                        << "Cash" << 12.30 << 0.0;
        // The prefill goes into the field of the base currency, and it happens for QR too, not
        // just for cash.
        QTest::newRow("QR stays, riel base") << "KHR" << 49200.0 << "QR"
                                             << "QR" << 0.0 << 49200.0;
    }
    void openingPrefillsAndFallsBack()
    {
        QFETCH(QString, tenderBefore);
        QFETCH(QString, tenderAfter);
        QFETCH(double, usd);
        QFETCH(double, khr);
        QFETCH(QString, base);
        QFETCH(double, total);
        sale(base, 4000, total);
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(tenderBefore));
        // Seeded after the tender is set, so the clearing checked below can only come from the
        // opening.
        kit::seed(checkout()).transactionRef = QStringLiteral("55");
        // The other currency than the base: the opening brings it back.
        checkout().setSelectedQrCurrency(isRiel(base) ? CurrencyCode::usd : CurrencyCode::khr);
        checkout().prepareCheckout();
        QCOMPARE(checkout().paymentMethod().text(), tenderAfter);
        // The reference goes only when the opening had to change the tender. With QR kept, "55" is
        // still there.
        QCOMPARE(checkout().transactionRef().isEmpty(), tenderAfter != tenderBefore);
        QCOMPARE(checkout().cashReceivedUsd(), usd);
        QCOMPARE(checkout().cashReceivedKhr(), khr);
        // The prefill equals the total in every row, so the checkout opens with neither change nor
        // a missing amount.
        QCOMPARE(checkout().cashReceived(), total);
        QCOMPARE(checkout().changeReturn(), 0.0);
        QCOMPARE(toText(checkout().selectedQrCurrency()), base);
    }

    // ---- The customer display's snapshot ------------------------------------------------

    void displaySnapshotMembersAndLine()
    {
        // Only sets the store and rate and leaves the cart empty. The line is seeded directly
        // afterwards so that it can carry modifiers and a comment.
        sale(QStringLiteral("USD"), 4000, 0);
        CartItem line = kit::addedLine(1, QStringLiteral("Latte"), 3.00, 2);
        line.selectedModifiers = {{0, QStringLiteral("Milk - Oat"), 0.50}, {0, QStringLiteral("Sugar - None"), 0}};
        line.comment = QStringLiteral("hot");
        kit::seed(m_state->order()).items = {line};
        m_state->profile().storeLogo.clear();

        // The ordered JSON type keeps members in insertion order, so the comparison of keys below
        // fixes the order of the members as well as their names.
        const nlohmann::ordered_json snap = CustomerDisplaySnapshot::build(*m_state, {});
        QStringList keys;
        for (const auto& [key, value] : snap.items())
            keys << QString::fromStdString(key);
        const QStringList expected =
            QStringLiteral(
                "isDarkMode selectedLanguage storeName storeAddress storePhone storeLogo currencySymbol "
                "currencyPosition "
                "currencyDecimalPlaces currencyThousandSeparator currencyDecimalSeparator khrCurrencySymbol "
                "khrCurrencyPosition khrCurrencyDecimalPlaces khrCurrencyThousandSeparator khrCurrencyDecimalSeparator "
                "usdCurrencySymbol usdCurrencyPosition usdCurrencyDecimalPlaces usdCurrencyThousandSeparator "
                "usdCurrencyDecimalSeparator exchangeRate baseCurrency items subTotal discountAmount "
                "loyaltyPointsDiscountAmount loyaltyPointsRedeemed taxAmount enableTax taxPercentage taxType "
                "totalAmount "
                "isCheckoutActive isPaymentSuccess paymentMethod currencyCode selectedQrCurrency khqrMerchantName "
                "khqrMerchantId activeOrderId abaQrString abaQrImage isLoadingAbaQr cashReceived changeReturn")
                .split(QLatin1Char(' '));
        // Also guards the lookups further down: operator[] on a constant JSON object requires the
        // key to exist, and a mismatch here ends the test before they run.
        QCOMPARE(keys, expected);

        const auto& item = snap["items"][0];
        QStringList itemKeys;
        for (const auto& [key, value] : item.items())
            itemKeys << QString::fromStdString(key);
        QCOMPARE(itemKeys,
                 QStringLiteral("name qty price total modifiers comment itemDeductUnit").split(QLatin1Char(' ')));
        QCOMPARE(item["price"].get<double>(), 3.0);
        // The line total leaves modifiers out, 2 x 3.00 = 6.00, while the subtotal includes them,
        // 2 x (3.00 + 0.50) = 7.00. The display therefore cannot get the subtotal by adding up the
        // line totals.
        QCOMPARE(item["total"].get<double>(), 6.0);
        QCOMPARE(snap["subTotal"].get<double>(), 7.0);
        // A modifier with a price shows it in brackets; one that costs nothing is shown by name
        // alone, as the next check expects.
        QCOMPARE(QString::fromStdString(item["modifiers"][0].get<std::string>()),
                 QStringLiteral("Milk - Oat (+$0.50)"));
        QCOMPARE(QString::fromStdString(item["modifiers"][1].get<std::string>()), QStringLiteral("Sugar - None"));
        QCOMPARE(QString::fromStdString(item["itemDeductUnit"].get<std::string>()), QStringLiteral("pcs"));
        // Whole members stay whole, reals stay real, and a missing logo is an empty text.
        QVERIFY(snap["currencyDecimalPlaces"].is_number_integer());
        QVERIFY(snap["exchangeRate"].is_number_float());
        QVERIFY(snap["storeLogo"].is_string() && snap["storeLogo"].get<std::string>().empty());
        QVERIFY(snap["activeOrderId"].is_null());
        QVERIFY(snap["abaQrString"].is_null());
    }

    void displaySnapshotEmptyCartAndShortCash()
    {
        sale(QStringLiteral("USD"), 4000, 0);
        nlohmann::ordered_json snap = CustomerDisplaySnapshot::build(*m_state, {});
        // An empty cart gives an empty array rather than null, so the display can loop over it
        // without a special case.
        QVERIFY(snap["items"].is_array() && snap["items"].empty());
        QCOMPARE(snap["subTotal"].get<double>(), 0.0);
        QCOMPARE(snap["totalAmount"].get<double>(), 0.0);

        sale(QStringLiteral("USD"), 4000, 12.50);
        checkout().setCashReceivedUSD(10);
        snap = CustomerDisplaySnapshot::build(*m_state, {});
        QCOMPARE(snap["cashReceived"].get<double>(), 10.0);
        // The snapshot passes on the signed change, 10 - 12.50 = -2.50. A negative value means
        // that much is still to be paid.
        QCOMPARE(snap["changeReturn"].get<double>(), -2.5);
    }

    void displaySnapshotQrCurrency_data()
    {
        QTest::addColumn<QString>("tender");
        QTest::addColumn<bool>("checkoutOpen");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("expected");
        // The base is USD and the switch is set to KHR in every row, so the expected value shows
        // which source was used. The switch counts only while the checkout is open and the tender
        // is QR.
        QTest::newRow("checkout on QR follows the switch") << "QR" << true << false << "KHR";
        QTest::newRow("checkout on cash keeps the base") << "Cash" << true << false << "USD";
        QTest::newRow("QR before checkout keeps the base") << "QR" << false << false << "USD";
        // Differs from the second row only in the paid flag, so that flag is what brings in the
        // paid sale's currency in place of the base.
        QTest::newRow("paid sale keeps its own") << "Cash" << true << true << "KHR";
    }
    void displaySnapshotQrCurrency()
    {
        QFETCH(QString, tender);
        QFETCH(bool, checkoutOpen);
        QFETCH(bool, paid);
        QFETCH(QString, expected);
        sale(QStringLiteral("USD"), 4000, 5);
        checkout().setPaymentMethod(StoredWord<PaymentKind>::fromStored(tender));
        // Seeded rather than opened with prepareCheckout(), which would set the QR currency back
        // to the base.
        kit::seed(checkout()).isCheckoutActive = checkoutOpen;
        checkout().setSelectedQrCurrency(CurrencyCode::khr);
        CustomerDisplaySnapshot::PaidSale paidSale;
        paidSale.isPaymentSuccess = paid;
        paidSale.paidQrCurrency = CurrencyCode::khr;
        const nlohmann::ordered_json snap = CustomerDisplaySnapshot::build(*m_state, paidSale);
        QCOMPARE(QString::fromStdString(snap["selectedQrCurrency"].get<std::string>()), expected);
    }

    void displaySnapshotPaidSaleOutlivesTheCart()
    {
        sale(QStringLiteral("USD"), 4000, 8.25);
        checkout().setCashReceivedUSD(10);
        // A copy of the result taken apart from the live state. Its tender is card although the
        // checkout was never set to it, so "Card" in the snapshot can only come from here.
        const CustomerDisplaySnapshot::PaidSale paid{true, 8.25, PaymentKind::card, CurrencyCode::usd};
        // Empties both the items and the 10 dollars received. From here on, 8.25 exists only in
        // the paid sale, while items, cash and change are read from the cleared state and come out
        // empty or 0.
        m_state->order().clearCart();
        const nlohmann::ordered_json snap = CustomerDisplaySnapshot::build(*m_state, paid);
        QCOMPARE(snap["totalAmount"].get<double>(), 8.25);
        QCOMPARE(QString::fromStdString(snap["paymentMethod"].get<std::string>()), QStringLiteral("Card"));
        QVERIFY(snap["items"].empty());
        QCOMPARE(snap["cashReceived"].get<double>(), 0.0);
        QCOMPARE(snap["changeReturn"].get<double>(), 0.0);
        QVERIFY(snap["isPaymentSuccess"].get<bool>());
    }

    void displaySnapshotCarriesTheKhqrCode()
    {
        sale(QStringLiteral("USD"), 4000, 5);
        // Set directly on the payment state, without asking any gateway. The text has to arrive in
        // the snapshot unchanged.
        m_state->khqr().abaQrString = QStringLiteral("000201010212");
        m_state->khqr().isLoadingAbaQr = true;
        const nlohmann::ordered_json snap = CustomerDisplaySnapshot::build(*m_state, {});
        QCOMPARE(QString::fromStdString(snap["abaQrString"].get<std::string>()), QStringLiteral("000201010212"));
        // The image was never set and stays null on its own: a code text does not imply an image,
        // and the loading flag is passed on even though a text is already present.
        QVERIFY(snap["abaQrImage"].is_null());
        QVERIFY(snap["isLoadingAbaQr"].get<bool>());
    }
};

// Stands inside the namespace so that the class can be named without a qualifier. The moc include
// after it is needed because a Q_OBJECT class is defined in a source file here, and it stays
// outside because the generated code names the namespace itself.
KIRRALO_TEST_GUILESS_MAIN(TestCheckoutState)
} // namespace test_checkout_state
#include "test_checkout_state.moc"
