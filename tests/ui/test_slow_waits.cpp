#include "backoffice_fixture.h"
#include "builders.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/shift.h"
#include "models/stored_word.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/new_customer_dialog.h"
#include "screens/sale/order_load_overlay.h"
#include "screens/sale/serial_selection_dialog.h"
#include "screens/shifts/sales_history_sheet.h"
#include "screens/shifts/shift_details_dialog.h"
#include "screens/shifts/shift_history_dialog.h"
#include "screens/shifts/shift_opening_page.h"
#include "screens/signin/login_screen.h"
#include "screens/tables/floor_plan_panel.h"
#include "screens/tables/order_pass_list_dialog.h"
#include "services/api_service.h"
#include "services/khqr_service.h"
#include "services/rfid_nfc_service.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace test_slow_waits {

// The waits a cashier watches on the back office or the payment gateway, against the stand-in
// made slow: each says so once 30 % of its request's limit has passed, and the word goes when
// the answer comes.
namespace {
using Json = nlohmann::ordered_json;
using Till = CheckoutTill;

constexpr int kLimitMs = 3000; // the line is due after 900 ms
constexpr int kDelayMs = 1800; // the answer after twice that

// The card reader ignores codes for a moment after it starts listening: the test steps past it.
qint64 g_clockOffsetMs = 0;
} // namespace

class TestSlowWaits : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Starts the wait named `wait` on `till`; returns the widget that holds its line.
    QWidget* startWait(const QString& wait, Till& till)
    {
        PosState& state = till.state;
        if (wait == QLatin1String("cardLookup")) {
            // A total above any card's balance: the card is taken, the reader stays to say so.
            state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
            CheckoutDialog* dialog = till.open();
            tap(dialog, QStringLiteral("membershipScan"));
            if (!QTest::qWaitFor([&] { return till.stack.topModal() != dialog; }, 2000))
                return nullptr;
            ModalDialog* reader = till.stack.topModal();
            g_clockOffsetMs += 2 * RfidNfcService::muteMs;
            RfidNfcService::instance()->emitCardCode(QStringLiteral("MB-0001"));
            return reader;
        }
        if (wait == QLatin1String("khqrCode")) {
            TerminalSettings& settings = state.settings();
            settings.abaApiUrl =
                m_backoffice.rootUrl() + QStringLiteral("/payway/api/payment-gateway/v1/payments/purchase");
            settings.abaMerchantId = QStringLiteral("ec000001");
            settings.abaPublicKey = QStringLiteral("demo-payway-key-0123456789abcdef");
            state.khqr().service().qrTimeoutMs = kLimitMs;
            state.khqr().pollIntervalMs = 3600000; // the customer's payment is not what is watched
            state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("QR"));
            return named<QWidget>(till.open(), QStringLiteral("khqrPane"));
        }
        if (wait == QLatin1String("shiftDetails")) {
            Shift shift;
            shift.id = 7;
            ShiftDetailsDialog::show(till.page, state, shift);
            return till.stack.topModal();
        }
        // A page that fills the screen, as the sale screen shows it.
        const auto page = [&](QWidget* widget) {
            widget->setGeometry(till.page->rect());
            widget->show();
            return widget;
        };
        if (wait == QLatin1String("floorPlan")) {
            QWidget* panel = page(new FloorPlanPanel(state, till.page));
            state.tables().refreshTables();
            return panel;
        }
        if (wait == QLatin1String("shiftOpening")) {
            state.session().cashierId = QStringLiteral("cashier1");
            QWidget* opening = page(new ShiftOpeningPage(state, till.page));
            tap(opening, QStringLiteral("openShiftButton"));
            return opening;
        }
        if (wait == QLatin1String("signIn")) {
            QWidget* login = page(new LoginScreen(state, till.page));
            QTest::keyClicks(login, QStringLiteral("1234"));
            return login;
        }
        if (wait == QLatin1String("supervisorPin")) {
            auto* dialog = new SupervisorPinDialog(state);
            till.stack.openModal(dialog, true);
            QCoreApplication::processEvents();
            named<QLineEdit>(dialog, QStringLiteral("supervisorPin"))->setText(QStringLiteral("1234"));
            tap(dialog, QStringLiteral("supervisorAuthorize"));
            return dialog;
        }
        if (wait == QLatin1String("newCustomer")) {
            NewCustomerDialog::open(till.page, state);
            QCoreApplication::processEvents();
            ModalDialog* form = till.stack.topModal();
            named<QLineEdit>(form, QStringLiteral("customerName"))->setText(QStringLiteral("Sokha"));
            named<QLineEdit>(form, QStringLiteral("customerPhone"))->setText(QStringLiteral("012345678"));
            tap(form, QStringLiteral("membershipFormConfirm"));
            return form;
        }
        // The lists that read as they open.
        if (wait == QLatin1String("salesHistory"))
            SalesHistorySheet::show(till.page, state);
        else if (wait == QLatin1String("shiftHistory"))
            ShiftHistoryDialog::show(till.page, state);
        else if (wait == QLatin1String("orderPasses"))
            OrderPassListDialog::show(till.page, state);
        else if (wait == QLatin1String("customerLookup"))
            CustomerLookupModal::open(till.page, state);
        else if (wait == QLatin1String("serials"))
            SerialSelectionDialog::ask(till.page, state, kit::product(5, QStringLiteral("Phone"), 300), std::nullopt,
                                       {});
        if (wait != QLatin1String("orderLoad")) {
            QCoreApplication::processEvents();
            return till.stack.topModal();
        }
        // The table's order, read as the cashier taps the table.
        auto* overlay = new OrderLoadOverlay(state, till.page);
        overlay->resize(till.page->size());
        connect(&state.order(), &ActiveOrder::changed, overlay, &OrderLoadOverlay::refresh);
        state.order().loadTableOrder(kit::table(3, QStringLiteral("T3")), std::nullopt);
        return overlay;
    }

    // What the answer leaves once the wait is over.
    static bool answered(const QString& wait, Till& till, QWidget* holder)
    {
        if (wait == QLatin1String("cardLookup"))
            return till.state.checkout().scannedMembershipCard
                && till.state.checkout().scannedMembershipCard->cardNumber == QLatin1String("MB-0001");
        if (wait == QLatin1String("khqrCode"))
            return holder && named<QLabel>(holder, QStringLiteral("khqrCode"))->isVisible();
        if (wait == QLatin1String("shiftDetails"))
            return qobject_cast<ShiftDetailsDialog*>(till.stack.topModal()) != nullptr;
        PosState& state = till.state;
        if (wait == QLatin1String("floorPlan"))
            return !state.tables().isLoadingTables;
        if (wait == QLatin1String("shiftOpening"))
            return !state.shifts().isOpeningShift();
        if (wait == QLatin1String("signIn"))
            return !qobject_cast<LoginScreen*>(holder)->isSigningIn();
        if (wait == QLatin1String("salesHistory"))
            return !state.shifts().isLoadingHistory;
        if (wait == QLatin1String("shiftHistory"))
            return !qobject_cast<ShiftHistoryDialog*>(holder)->isLoading();
        if (wait == QLatin1String("orderPasses"))
            return !qobject_cast<OrderPassListDialog*>(holder)->isLoading();
        if (wait == QLatin1String("customerLookup"))
            return !qobject_cast<CustomerLookupModal*>(holder)->isLoading();
        // The rest end by closing, or by taking their button back after a refusal.
        if (wait == QLatin1String("supervisorPin"))
            return !holder || named<QPushButton>(holder, QStringLiteral("supervisorAuthorize"))->isEnabled();
        if (wait == QLatin1String("newCustomer"))
            return !holder || named<QPushButton>(holder, QStringLiteral("membershipFormConfirm"))->isEnabled();
        if (wait == QLatin1String("serials"))
            return !holder
                || named<QWidget>(holder, QStringLiteral("serialBody"))->property("currentIndex").toInt() != 0;
        return !till.state.order().isLoadingOrder() && holder && holder->isHidden();
    }

private slots:
    void initTestCase()
    {
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
        ToastService::instance()->setLeaveDurationForTesting(0);
        DateHelper::setClock([] { return QDateTime::currentDateTimeUtc().addMSecs(g_clockOffsetMs); });
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { DateHelper::resetClock(); }
    void init()
    {
        RfidNfcService::instance()->resetForTesting();
        clearToasts();
    }

    void slowAnswerIsSaidUntilItComes_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path"); // the request made slow
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        const QString backOffice = QStringLiteral("startup_waiting_title");
        QTest::newRow("membership card lookup, Khmer") << "cardLookup"
                                                       << "GET"
                                                       << "/api/membership-cards"
                                                       << "km" << backOffice;
        QTest::newRow("KHQR code") << "khqrCode"
                                   << "POST"
                                   << "/payway/api/payment-gateway/v1/payments/purchase"
                                   << "en" << QStringLiteral("waiting_for_gateway");
        QTest::newRow("KHQR code, Khmer") << "khqrCode"
                                          << "POST"
                                          << "/payway/api/payment-gateway/v1/payments/purchase"
                                          << "km" << QStringLiteral("waiting_for_gateway");
        QTest::newRow("shift details, Khmer") << "shiftDetails"
                                              << "GET"
                                              << "/api/membership-cards/transactions"
                                              << "km" << backOffice;
        QTest::newRow("table's order") << "orderLoad"
                                       << "GET"
                                       << "/api/orders/table/3/pending"
                                       << "en" << backOffice;
        // The screens a cashier waits on at sign-in and at the start of a shift.
        const struct {
            const char* row;
            const char* wait;
            const char* method;
            const char* path;
            const char* language;
        } screens[] = {
            {"floor plan, Khmer", "floorPlan", "GET", "/api/floors", "km"},
            {"floor plan", "floorPlan", "GET", "/api/floors", "en"},
            {"shift opening, Khmer", "shiftOpening", "POST", "/api/shifts", "km"},
            {"sign-in PIN, Khmer", "signIn", "POST", "/api/auth/login-pin", "km"},
            {"sign-in PIN", "signIn", "POST", "/api/auth/login-pin", "en"},
            {"supervisor PIN, Khmer", "supervisorPin", "POST", "/api/auth/login-pin", "km"},
            {"sales history, Khmer", "salesHistory", "GET", "/api/orders", "km"},
            {"shift history", "shiftHistory", "GET", "/api/shifts", "en"},
            {"order passes, Khmer", "orderPasses", "GET", "/api/orders", "km"},
            {"customer lookup, Khmer", "customerLookup", "GET", "/api/customers", "km"},
            {"new customer's save, Khmer", "newCustomer", "POST", "/api/customers", "km"},
            {"serial numbers", "serials", "GET", "/api/productstockitems/available", "en"},
        };
        for (const auto& s : screens)
            QTest::newRow(s.row) << s.wait << s.method << s.path << s.language << backOffice;
    }
    void slowAnswerIsSaidUntilItComes()
    {
        QFETCH(QString, wait);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, word);
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetGateway());
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 5000.00, QSize(1024, 768));
        m_backoffice.aim(till.state.api());
        till.state.api().setTimeouts({.requestMs = kLimitMs});
        till.state.settings().setLanguage(language);
        QVERIFY(m_backoffice.script(
            Json{{"method", method.toStdString()}, {"path", path.toStdString()}, {"delayMs", kDelayMs}}));

        QPointer<QWidget> holder = startWait(wait, till);
        QVERIFY(holder);
        QPointer<SlowWaitLine> line = holder->findChild<SlowWaitLine*>();
        QVERIFY(line);
        QVERIFY2(line->isHidden(), "said before the wait was long");
        QTRY_VERIFY_WITH_TIMEOUT(!line || line->isVisible(), 5000);
        QVERIFY2(line, "the wait ended before the line was due");
        QCOMPARE(line->text(), ::tr(word));
        QVERIFY(!answered(wait, till, holder));
        // The line shows whole, nothing of it clipped by what holds it, in every language.
        QVERIFY(line->height() >= line->fontMetrics().height());
        QCOMPARE(line->visibleRegion().boundingRect(), line->rect());
        QVERIFY(holder->rect().contains(QRect(line->mapTo(holder, QPoint()), line->size())));
        saveScreenshot(&till.stack, QStringLiteral("slow_wait_%1_%2").arg(wait, language));

        QTRY_VERIFY_WITH_TIMEOUT(answered(wait, till, holder), 15000);
        // A pane keeps its line hidden; a dialog that ends takes its line along.
        QTRY_VERIFY_WITH_TIMEOUT(!line || !line->isVisible(), 5000);
    }
};

KIRRALO_TEST_MAIN(TestSlowWaits)
} // namespace test_slow_waits
#include "test_slow_waits.moc"
