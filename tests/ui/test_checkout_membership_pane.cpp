#include "backoffice_fixture.h"
#include "checkout_seed.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "sale_records.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/checkout_membership_pane.h"
#include "screens/common/card_reader_prompt.h"
#include "services/api_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "till_suite.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace test_checkout_membership_pane {

// The checkout's membership pane against the stand-in back office: a card read by its own code
// pays when it covers the total, a card that cannot pay says why, a charge refused after the
// save is told, and the card reader opens from the tender and the scan button.
namespace {
using Json = nlohmann::ordered_json;
using Till = CheckoutTill;
using saleRecords::text;

// The card reader ignores codes for a moment after it starts listening: tests step past that.
qint64 g_clockOffsetMs = 0;
void passReaderMute() { g_clockOffsetMs += 2 * RfidNfcService::muteMs; }

// Keys as the platform sends them: to the window, where the card reader listens; `gapMs` apart
// on the test's clock (a wedge reader types within milliseconds, a hand far slower).
void typeAtWindow(QWidget* widget, const QString& typed, bool enter, int gapMs = 0)
{
    for (const QChar c : typed) {
        g_clockOffsetMs += gapMs;
        keyAtWindow(widget, c.toUpper().unicode(), QString(c));
    }
    if (enter) {
        g_clockOffsetMs += gapMs;
        keyAtWindow(widget, Qt::Key_Return, QStringLiteral("\r"));
    }
}

// The card reader dialog the membership pane opens, once it shows.
ModalDialog* cardReaderOf(LayerStack& stack)
{
    const auto shows = [&] {
        return stack.topModal() && stack.topModal()->objectName() == QLatin1String("cardReaderDialog");
    };
    return QTest::qWaitFor(shows, 2000) ? stack.topModal() : nullptr;
}

MembershipCard demoCard(double balance, const QString& status = QStringLiteral("Active"))
{
    MembershipCard card;
    card.id = 1;
    card.cardNumber = QStringLiteral("MB-0001");
    card.customerId = 1;
    card.customerName = QStringLiteral("Sophea Lim");
    card.phoneNumber = QStringLiteral("012345678");
    card.balance = balance;
    card.status = StoredWord<CardStatus>::fromStored(status);
    card.expiresAt = QDateTime(QDate(2030, 12, 31), QTime(23, 59));
    return card;
}
} // namespace

class TestCheckoutMembershipPane : public QObject {
    Q_OBJECT
    TillSuite m_suite;
    IntegrationFixture& m_env = m_suite.env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // The till aimed at the stand-in back office, with the demo card MB-0001 holding `balance`.
    void payFromTheStandIn(Till& till, double balance)
    {
        QVERIFY(m_env.prepare());
        m_backoffice.aim(till.state.api());
        double now = 0;
        const Json data = m_backoffice.data();
        for (const Json& card : data["membershipCards"])
            if (card["cardNumber"] == "MB-0001")
                now = card["balance"].get<double>();
        CardMovement movement;
        movement.cardNumber = QStringLiteral("MB-0001");
        movement.amount = std::abs(now - balance);
        if (movement.amount > 0.001) {
            if (now > balance)
                awaitTask(m_backoffice.api().withdrawMembershipCard(movement));
            else
                awaitTask(m_backoffice.api().topUpMembershipCard(movement));
        }
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        QVERIFY(m_backoffice.resetJournal());
    }

    // What the till wrote to the back office since the journal was reset, in order.
    QStringList writes()
    {
        QStringList out;
        for (const Json& entry : m_backoffice.settledJournal()) {
            if (text(entry["method"]) != QLatin1String("GET"))
                out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        DateHelper::setClock([] { return QDateTime::currentDateTimeUtc().addMSecs(g_clockOffsetMs); });
        TillSuite::setUp();
    }
    void cleanupTestCase() { DateHelper::resetClock(); }
    void init() { TillSuite::reset(); }
    void cleanup() { m_suite.env.verifyNothingReopened(); }

    // A card read by its own number that covers the total completes the sale by itself: the
    // invoice is saved, then the card is charged once, however many reads arrive; the reader
    // is released exactly once, leaving another screen's registration in place.
    void membershipCardWithEnoughBalanceCompletes()
    {
        Till till(QStringLiteral("USD"), 5.00);
        payFromTheStandIn(till, 25.0);
        if (QTest::currentTestFailed())
            return;
        RfidNfcService* reader = RfidNfcService::instance();
        QObject elsewhere;
        reader->registerModalListener(&elsewhere);
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(till.button(QStringLiteral("tender_MembershipCard"))->isChecked());
        auto* pane = named<CheckoutMembershipPane>(dialog, QStringLiteral("membershipPane"));
        QVERIFY(pane->isVisible());
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        tap(dialog, QStringLiteral("membershipScan"));
        QVERIFY(cardReaderOf(till.stack));
        QCOMPARE(reader->listenerCount(), 2);

        passReaderMute();
        reader->emitCardCode(QStringLiteral("MB-0001"));
        reader->emitCardCode(QStringLiteral("MB-0001"));
        QVERIFY(till.closeSuccessDialog());
        QVERIFY(till.state.order().items().isEmpty());
        const QStringList written = writes();
        QCOMPARE(written.count(QStringLiteral("POST /api/membership-cards/pay")), 1);
        QCOMPARE(written.last(), QStringLiteral("POST /api/membership-cards/pay"));
        QVERIFY(written.size() >= 2 && written[written.size() - 2].startsWith(QStringLiteral("PUT /api/orders/")));
        QVERIFY(!till.state.checkout().scannedMembershipCard());
        QCOMPARE(till.state.checkout().membershipBalance(), std::optional<double>(20.0));
        QTRY_COMPARE(reader->listenerCount(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(reader->listenerCount(), 1);
        reader->unregisterModalListener(&elsewhere);

        // The tender stays chosen for the next sale; that sale's card is still to be read, so
        // Proceed asks for one and nothing is written.
        QVERIFY(m_backoffice.resetJournal());
        till.state.order().addToCartWithQuantity(kit::product(2, QStringLiteral("Tea"), 3.0), 1);
        dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(till.button(QStringLiteral("tender_MembershipCard"))->isChecked());
        QCOMPARE(till.button(QStringLiteral("membershipScan"))->text(), QStringLiteral("Scan Card"));
        QVERIFY(named<QWidget>(dialog, QStringLiteral("membershipCardBox"))->isHidden());
        tap(dialog, QStringLiteral("checkoutProceed"));
        auto* refusal = named<QLabel>(dialog, QStringLiteral("checkoutError"));
        QTRY_COMPARE(refusal->text(), QStringLiteral("Please select a Membership Card for payment."));
        QCOMPARE(till.stack.topModal(), dialog);
        QVERIFY(!writes().contains(QStringLiteral("POST /api/membership-cards/pay")));
        QCOMPARE(till.state.order().items().size(), 1);
    }

    // Paying a sale takes the card however it reaches the reader dialog: a tap, a wedge scan, or
    // its number typed by hand (a cashier without a reader); the card is charged once at the
    // back office. Moving a card's money outside a sale asks more: see the membership forms.
    void memberCardPaysFromAnyEntry_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("reader tap") << "tap";
        QTest::newRow("wedge scan") << "scan";
        QTest::newRow("number typed by hand") << "hand";
    }

    void memberCardPaysFromAnyEntry()
    {
        QFETCH(QString, input);
        Till till(QStringLiteral("USD"), 5.00);
        payFromTheStandIn(till, 25.0);
        if (QTest::currentTestFailed())
            return;
        kit::seed(till.state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Cash"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        tap(dialog, QStringLiteral("tender_MembershipCard"));
        ModalDialog* reader = cardReaderOf(till.stack);
        QVERIFY(reader);
        passReaderMute();
        if (input == QLatin1String("tap"))
            RfidNfcService::instance()->handleHostCall(
                StandardCodec::encodeMethodCall({QStringLiteral("onNfcScanned"), QStringLiteral("04A1B2C3")}));
        else
            typeAtWindow(reader, QStringLiteral("MB-0001"), true, input == QLatin1String("scan") ? 15 : 300);
        QVERIFY(till.closeSuccessDialog());
        QCOMPARE(writes().count(QStringLiteral("POST /api/membership-cards/pay")), 1);
        const Json data = m_backoffice.data();
        QCOMPARE(data["membershipCards"][0]["balance"].get<double>(), 20.0);
        QCOMPARE(RfidNfcService::instance()->listenerCount(), 0);
    }

    // One cent short: the card stays shown with what is missing, Proceed and Enter stay off and
    // nothing is written. A card only found by its holder's name or phone is shown for what it
    // is and never paid with; Proceed then asks for the card itself.
    void membershipCardThatCannotPay_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("searchOnly");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("input"); // "tap": the reader's own code; "keys": typed, "enter": then Enter
        const QString shortText = QStringLiteral("Insufficient balance ($4.99 available, $5.00 required)");
        QTest::newRow("one cent short") << "mb-0001" << 4.99 << false << shortText << "tap";
        QTest::newRow("typed without Enter") << "MB-0001" << 4.99 << false << shortText << "keys";
        const QString searchOnly =
            QStringLiteral("Found by search only. Scan the card or type its full number to pay with it.");
        QTest::newRow("holder's name") << "Sophea" << 25.0 << true << searchOnly << "tap";
        QTest::newRow("holder's phone typed") << "012345678" << 25.0 << true << searchOnly << "enter";
    }

    void membershipCardThatCannotPay()
    {
        QFETCH(QString, code);
        QFETCH(double, balance);
        QFETCH(bool, searchOnly);
        QFETCH(QString, error);
        QFETCH(QString, input);
        Till till(QStringLiteral("USD"), 5.00);
        payFromTheStandIn(till, balance);
        if (QTest::currentTestFailed())
            return;
        CheckoutDialog* dialog = till.open();
        const auto paneText = [dialog](const QString& name) { return named<QLabel>(dialog, name)->text(); };
        tap(dialog, QStringLiteral("membershipScan"));
        ModalDialog* reader = cardReaderOf(till.stack);
        QVERIFY(reader);
        passReaderMute();
        if (input == QLatin1String("tap")) {
            RfidNfcService::instance()->emitCardCode(code);
        } else {
            typeAtWindow(reader, code, input == QLatin1String("enter"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(named<QWidget>(dialog, QStringLiteral("membershipCardBox"))->isVisible(), 10000);
        QTRY_VERIFY(!named<QWidget>(reader, QStringLiteral("scanPromptBusy"))->isVisible());
        QCOMPARE(paneText(QStringLiteral("membershipNumber")), QStringLiteral("Card Number: MB-0001"));
        QCOMPARE(paneText(QStringLiteral("membershipHolder")), QStringLiteral("Holder: Sophea Lim (012345678)"));
        QCOMPARE(paneText(QStringLiteral("membershipBalance")), QStringLiteral("$%1").arg(balance, 0, 'f', 2));
        QCOMPARE(paneText(QStringLiteral("membershipTotal")), QStringLiteral("$5.00"));
        QCOMPARE(named<QWidget>(dialog, QStringLiteral("membershipSearchOnly"))->isVisible(), searchOnly);
        // Why the card cannot pay is told in the reader, which stays open for the next card.
        QTRY_VERIFY(named<QWidget>(reader, QStringLiteral("scanPromptError"))->isVisible());
        QCOMPARE(named<QLabel>(reader, QStringLiteral("scanPromptError"))->text(), error);
        QCOMPARE(till.stack.topModal(), reader);
        QCOMPARE(named<QPushButton>(dialog, QStringLiteral("membershipScan"))->text(), QStringLiteral("Rescan Card"));
        saveScreenshot(
            &till.stack,
            QStringLiteral("checkout_member_read_%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
        tap(reader, QStringLiteral("scanPromptCancel"));
        QTRY_COMPARE(till.stack.topModal(), dialog);
        QPushButton* proceed = till.button(QStringLiteral("checkoutProceed"));
        if (searchOnly) {
            QVERIFY(!till.state.checkout().scannedMembershipCard());
            QVERIFY(paneText(QStringLiteral("membershipStatus")).startsWith(QStringLiteral("Sufficient balance")));
            tap(dialog, QStringLiteral("checkoutProceed"));
            QTRY_VERIFY(!dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());
            QCOMPARE(till.text(QStringLiteral("checkoutError")),
                     QStringLiteral("Please select a Membership Card for payment."));
        } else {
            QCOMPARE(till.state.checkout().scannedMembershipCard()->cardNumber, QStringLiteral("MB-0001"));
            QCOMPARE(paneText(QStringLiteral("membershipStatus")),
                     QStringLiteral("Insufficient balance! Short by $0.01. Top-up required."));
            QVERIFY(!proceed->isEnabled());
            QTest::mouseClick(proceed, Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        QCOMPARE(till.stack.topModal(), dialog);
        QCOMPARE(writes(), QStringList());
        QCOMPARE(till.state.order().items().size(), 1);
    }

    // The charge refused after the invoice was saved: the invoice goes back to unpaid, the dialog
    // stays with the error (no "saved" note: nothing is saved as paid) and the cart stays for
    // another tender.
    void membershipChargeRefusedAfterTheSave()
    {
        Till till(QStringLiteral("USD"), 5.00);
        payFromTheStandIn(till, 25.0);
        if (QTest::currentTestFailed())
            return;
        // The card is charged after the invoice is saved; refused, nothing was paid, and the
        // sale puts its own invoice back to unpaid on purpose.
        m_backoffice.allowReopen();
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", "/api/membership-cards/pay"},
                                         {"status", 400},
                                         {"body", R"({"message":"Card locked"})"},
                                         {"times", 1}}));
        CheckoutDialog* dialog = till.open();
        tap(dialog, QStringLiteral("membershipScan"));
        QVERIFY(cardReaderOf(till.stack));
        passReaderMute();
        RfidNfcService::instance()->emitCardCode(QStringLiteral("04a1b2c3"));
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("checkoutError"));
        QTRY_VERIFY_WITH_TIMEOUT(error->text().endsWith(QStringLiteral("Card locked")), 15000);
        QCOMPARE(till.stack.topModal(), dialog);
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("membershipNotCharged"))->isVisible());
        QCOMPARE(writes().count(QStringLiteral("POST /api/membership-cards/pay")), 1);
        const Json data = m_backoffice.data();
        for (const Json& order : data["orders"])
            QVERIFY(order["status"] != "Invoice");
        QCOMPARE(till.state.order().items().size(), 1);
        QVERIFY(till.state.checkout().scannedMembershipCard());
    }

    // The card reader opens from a tap on the membership tender (even when it is already
    // chosen) and from the pane's scan button, by touch or by Space; it names the amount it
    // authorises, and Cancel, Escape or a tap beside it close it and end its listening. The pane
    // itself never listens: a checkout that opens on the membership tender waits for the button.
    void cardReaderOpensFromTheTenderAndTheScanButton()
    {
        Till till(QStringLiteral("USD"), 5.00);
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        CheckoutDialog* dialog = till.open();
        RfidNfcService* service = RfidNfcService::instance();
        QCOMPARE(service->listenerCount(), 0);
        QCOMPARE(till.stack.topModal(), dialog);

        tap(dialog, QStringLiteral("tender_MembershipCard"));
        ModalDialog* reader = cardReaderOf(till.stack);
        QVERIFY(reader);
        QCOMPARE(service->listenerCount(), 1);
        QCOMPARE(named<QLabel>(reader, QStringLiteral("scanPromptTitle"))->text(),
                 QStringLiteral("Scan NFC / RFID Member Card"));
        QCOMPARE(named<QLabel>(reader, QStringLiteral("scanPromptHeading"))->text(),
                 QStringLiteral("Tap or Scan Physical Card"));
        QCOMPARE(named<QLabel>(reader, QStringLiteral("scanPromptProse"))->text(),
                 QStringLiteral("Tap physical card on NFC/RFID chip reader to authorize payment of $5.00"));
        QVERIFY(named<QPushButton>(reader, QStringLiteral("scanPromptCancel"))->height() >= 48);
        tap(reader, QStringLiteral("scanPromptCancel"));
        QTRY_COMPARE(till.stack.topModal(), dialog);
        QCOMPARE(service->listenerCount(), 0);

        QPushButton* scan = till.button(QStringLiteral("membershipScan"));
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Space);
        reader = cardReaderOf(till.stack);
        QVERIFY(reader);
        QTest::keyClick(reader, Qt::Key_Escape);
        QTRY_COMPARE(till.stack.topModal(), dialog);
        QCOMPARE(service->listenerCount(), 0);

        tap(dialog, QStringLiteral("membershipScan"));
        QVERIFY(cardReaderOf(till.stack));
        QTest::mouseClick(till.stack.childAt(4, 4), Qt::LeftButton, {}, QPoint(2, 2));
        QTRY_COMPARE(till.stack.topModal(), dialog);
        QTRY_COMPARE(service->listenerCount(), 0);

        tap(dialog, QStringLiteral("tender_Cash"));
        QCOMPARE(till.stack.topModal(), dialog);
        QCOMPARE(service->listenerCount(), 0);
    }

    // The card reader dialog in both languages at both window sizes, waiting and refusing.
    void lookCardReader_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("km 1024") << "km" << QSize(1024, 768);
        QTest::newRow("km 1366") << "km" << QSize(1366, 768);
        QTest::newRow("en 1024") << "en" << QSize(1024, 768);
        QTest::newRow("en 1366") << "en" << QSize(1366, 768);
    }

    void lookCardReader()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 5.00, size);
        till.state.settings().setLanguage(language);
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        CheckoutDialog* dialog = till.open();
        tap(dialog, QStringLiteral("membershipScan"));
        auto* reader = qobject_cast<CardReaderPrompt*>(cardReaderOf(till.stack));
        QVERIFY(reader);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        QVERIFY(reader->geometry().bottom() < size.height() && reader->geometry().right() < size.width());
        saveScreenshot(&till.stack, QStringLiteral("card_reader_%1").arg(tag));
        reader->showError(::tr(QStringLiteral("insufficient_balance_detail"))
                              .replace(QStringLiteral("{available}"), QStringLiteral("$4.99"))
                              .replace(QStringLiteral("{required}"), QStringLiteral("$5.00")));
        QCoreApplication::processEvents();
        QVERIFY(reader->geometry().bottom() < size.height());
        saveScreenshot(&till.stack, QStringLiteral("card_reader_refused_%1").arg(tag));
    }

    void lookMembership_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("balance"); // < 0: no card read
        QTest::addColumn<QSize>("size");
        QTest::newRow("en light short") << "en" << false << 4.99 << QSize(1366, 768);
        QTest::newRow("en dark covers") << "en" << true << 25.0 << QSize(1366, 768);
        QTest::newRow("kh light covers") << "kh" << false << 25.0 << QSize(1366, 768);
        QTest::newRow("kh dark short") << "kh" << true << 4.99 << QSize(1366, 768);
        QTest::newRow("en light none") << "en" << false << -1.0 << QSize(1366, 768);
        QTest::newRow("kh light narrow") << "kh" << false << 4.99 << QSize(600, 1000);
    }

    void lookMembership()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(double, balance);
        QFETCH(QSize, size);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        const InterfaceLanguage shown(
            language == QLatin1String("km") || language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 5.00, size);
        till.state.settings().setLanguage(language);
        till.state.settings().isDarkMode = dark;
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        if (balance >= 0)
            till.state.checkout().acceptMembershipCard(demoCard(balance), QStringLiteral("Sophea Lim"));
        QVERIFY(till.open());
        saveScreenshot(
            &till.stack,
            QStringLiteral("checkout_member_%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
};

KIRRALO_TEST_MAIN(TestCheckoutMembershipPane)
} // namespace test_checkout_membership_pane
#include "test_checkout_membership_pane.moc"
