#include "backoffice_fixture.h"
#include "builders.h"
#include "checkout_seed.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/currency_code.h"
#include "models/payment_kind.h"
#include "models/payment_method.h"
#include "models/stored_word.h"
#include "printing/cash_drawer.h"
#include "root/my_app.h"
#include "sale_records.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/checkout_membership_pane.h"
#include "screens/checkout/payment_progress_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "screens/common/card_reader_prompt.h"
#include "screens/sale/customization_dialog.h"
#include "screens/sale/pos_screen.h"
#include "screens/sale/product_grid.h"
#include "screens/signin/login_screen.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "shell/date_helper.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pending_writes/sale_outbox_writer.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "till_suite.h"
#include "toast_watch.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"
#include "widget_taps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace test_checkout_dialog {

// The checkout dialog as a whole: Esc, the one rule the proceed button and Enter share, what a
// failed or held sale leaves, a sale paid elsewhere, the success dialog and a whole sale through
// the screens against the stand-in back office. Each pane has a test file of its own.
namespace {
using Json = nlohmann::ordered_json;
using Till = CheckoutTill;

using saleRecords::text;
} // namespace

class TestCheckoutDialog : public QObject {
    Q_OBJECT
    // The stand-in back office and a virtual printer serving the Cashier Printer.
    TillSuite m_suite{IntegrationOptions{.printers = 1}};
    IntegrationFixture& m_env = m_suite.env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    bool startStandIn() { return m_env.prepare(); }

    // The stand-in's hub has a terminal in a branch's group.
    bool hubJoined()
    {
        const Json hub = m_backoffice.control("GET", QStringLiteral("hub"));
        return hub.is_object() && hub.contains("joins") && !hub["joins"].empty();
    }

    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }

private slots:
    void initTestCase() { TillSuite::setUp(); }
    void init() { TillSuite::reset(); }
    void cleanup() { m_suite.env.verifyNothingReopened(); }

    // Esc leaves the checkout and sells nothing; digits typed into the field are cleared by a
    // first Esc, and the second leaves. The prefilled total is not typing: one Esc leaves.
    void escapeLeavesTheCheckout_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("escapes");
        QTest::newRow("prefilled total") << "" << 1;
        QTest::newRow("digits typed") << "20" << 2;
        QTest::newRow("digits typed, then removed") << "2\b" << 1;
    }
    void escapeLeavesTheCheckout()
    {
        QFETCH(QString, typed);
        QFETCH(int, escapes);
        Till till;
        CheckoutDialog* dialog = till.open();
        for (const QChar c : typed)
            keyAtWindow(dialog, c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : c.unicode(), QString(c));
        for (int i = 1; i < escapes; ++i) {
            keyAtWindow(dialog, Qt::Key_Escape, QStringLiteral("\x1b"));
            QCOMPARE(till.stack.topModal(), dialog);
            QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 0"));
        }
        keyAtWindow(dialog, Qt::Key_Escape, QStringLiteral("\x1b"));
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QCOMPARE(till.state.order().items().size(), 1);
        QVERIFY(!till.state.order().activeOrderId());
    }

    // Typing replaces the prefilled amount, then extends it to two decimals; a short payment
    // disables Proceed and Enter then does nothing; Backspace to empty reads "0".
    void typingFollowsTheProceedRule()
    {
        Till till;
        CheckoutDialog* dialog = till.open();
        tap(named<QWidget>(dialog, QStringLiteral("cashPane")), QStringLiteral("key_5"));
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 5"));
        QCOMPARE(till.state.checkout().cashReceivedUsd(), 5.0);
        QVERIFY(till.state.checkout().changeReturn() < 0);
        QVERIFY(till.text(QStringLiteral("cashChange")).contains(QStringLiteral("7.30")));
        QVERIFY(!till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(till.stack.topModal(), dialog);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());

        Till::keys(dialog, QStringLiteral("0.259"));
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 50.25"));
        QCOMPARE(till.state.checkout().cashReceivedUsd(), 50.25);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());

        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 0"));
        QVERIFY(!till.button(QStringLiteral("cashUsdClear"))->isVisible());
        QCOMPARE(till.stack.topModal(), dialog); // Escape clears, it does not close

        // Riel on top of the dollars, through Tab.
        Till::keys(dialog, QStringLiteral("10"));
        QTest::keyClick(dialog, Qt::Key_Tab);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cashKhr);
        Till::keys(dialog, QStringLiteral("10000"));
        QCOMPARE(till.state.checkout().cashReceived(), 12.5);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
    }

    // A sale the back office does not take keeps the dialog open with the error and the cart;
    // a tap outside then closes it and the checkout is no longer active, the amounts kept.
    void failedSaleStaysOpenWithItsError()
    {
        Till till;
        CheckoutDialog* dialog = till.open();
        QTest::keyClick(dialog, Qt::Key_Enter);
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("checkoutError"));
        QTRY_VERIFY_WITH_TIMEOUT(!error->isHidden(), 15000);
        // No answer at all: the back office may not know the sale, or may hold it; the terminal
        // keeps it and reads back before sending again.
        QVERIFY(error->text().startsWith(QStringLiteral("The back office did not confirm this sale.")));
        QCOMPARE(till.stack.topModal(), dialog);
        QCOMPARE(till.state.order().items().size(), 1);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());

        // A held sale is not paid: nothing says so.
        QVERIFY(!till.state.checkout().isPaymentSuccess());
        QVERIFY(!toastTexts().contains(::tr(QStringLiteral("payment_successful"))));

        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        QCOMPARE(till.state.checkout().cashReceivedUsd(), 12.30);
        QVERIFY(!till.stack.findChild<PaymentSuccessDialog*>());
    }

    // The cart's held sale ends by its resend while the checkout is still open: the checkout
    // closes with the cart emptied, so no Proceed can pay the emptied cart as an invoice of 0.00.
    void checkoutClosesWhenItsHeldSaleEnds()
    {
        QVERIFY(startStandIn());
        Till till;
        m_suite.sellThrough(till.state);
        till.state.saleCompletion().setHeldSaleRetryInterval(3600000); // resends only when asked
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"status", 500}}));
        CheckoutDialog* dialog = till.open();
        tap(named<QWidget>(dialog, QStringLiteral("cashPane")), QStringLiteral("quickCash_2"));
        QTest::keyClick(dialog, Qt::Key_Enter);
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("checkoutError"));
        QTRY_VERIFY_WITH_TIMEOUT(!error->isHidden(), 15000);
        QVERIFY(till.state.saleCompletion().saleIsHeld());
        QCOMPARE(till.stack.topModal(), dialog);

        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(awaitTask(till.state.saleCompletion().resendHeldSales()));
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QVERIFY(till.state.order().items().isEmpty());
        QCOMPARE(m_backoffice.data()["orders"].size(), size_t(1));
        QCOMPARE(text(m_backoffice.data()["orders"][0]["status"]), QStringLiteral("Invoice"));
    }

    // A back office slow to take the invoice: the payment's wait says so once 30 % of the request
    // limit has passed, and the word goes when the answer comes. Nothing is sent again meanwhile.
    void slowBackOfficeIsSaidAtPayTime()
    {
        QVERIFY(startStandIn());
        Till till;
        m_suite.sellThrough(till.state);
        till.state.api().setTimeouts({.requestMs = 3000});
        QVERIFY(m_backoffice.resetJournal());
        // Held until the line has been seen, then answered seconds inside the limit.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", 600000}}));
        CheckoutDialog* dialog = till.open();
        QTest::keyClick(dialog, Qt::Key_Enter);
        QPointer<PaymentProgressDialog> progress = qobject_cast<PaymentProgressDialog*>(till.stack.topModal());
        QVERIFY(progress);
        QPointer<QLabel> slow = named<QLabel>(progress, QStringLiteral("slowWaitLine"));
        QVERIFY(slow && slow->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!slow || slow->isVisible(), 5000);
        QVERIFY2(slow, "the sale ended before the threshold");
        QCOMPARE(slow->text(), QStringLiteral("Waiting for the back office"));
        // The dialog grew to hold the line.
        QVERIFY(progress->rect().contains(QRect(slow->mapTo(progress, QPoint()), slow->size())));
        QVERIFY(slow->height() >= slow->fontMetrics().height());
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_VERIFY_WITH_TIMEOUT(!slow || slow->isHidden(), 15000);
        QVERIFY(till.closeSuccessDialog());
        const QStringList orderWrites = saleRecords::arrivals(m_backoffice.settledJournal())
                                            .filter(QRegularExpression(QStringLiteral("^POST /api/orders$")));
        QCOMPARE(orderWrites.size(), 1);
        QCOMPARE(invoices().size(), 1);
    }

    // A slow disk under a back office that answers at once: the sale's writes to the disk hold the
    // payment's wait well past the back office's share of the limit, yet none of it is the back
    // office's, and the line never says so.
    void aSlowDiskIsNotSaidToBeTheBackOffice()
    {
        QVERIFY(startStandIn());
        Till till;
        m_suite.sellThrough(till.state);
        // Said after 3 s of a request: the back office's own answers, and each write, come seconds
        // within that, and the writes together hold the wait past it.
        constexpr int limitMs = 10000;
        till.state.api().setTimeouts({.requestMs = limitMs});
        SaleOutboxWriter::slowWritesForTesting(SlowWaitLine::afterShareOf(limitMs) / 3);
        const auto restore = qScopeGuard([] { SaleOutboxWriter::slowWritesForTesting(0); });
        CheckoutDialog* dialog = till.open();
        QTest::keyClick(dialog, Qt::Key_Enter);
        QPointer<PaymentProgressDialog> progress = qobject_cast<PaymentProgressDialog*>(till.stack.topModal());
        QVERIFY(progress);
        QSignalSpy said(named<SlowWaitLine>(progress, QStringLiteral("slowWaitLine")), &SlowWaitLine::appeared);
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()), 30000);
        QVERIFY2(
            waited.elapsed() > SlowWaitLine::afterShareOf(limitMs),
            qPrintable(QStringLiteral("the disk was not slow enough to show the fault: %1 ms").arg(waited.elapsed())));
        QCOMPARE(said.count(), 0);
        QCOMPARE(invoices().size(), 1);
    }

    // Two tills on table 3's order, the second with its checkout open, both hearing the order
    // hub. The first till pays: the update reaches the second, whose checkout closes and says why
    // in its cashier's language, with nothing written for the emptied cart. When the second pays
    // the order itself, an update naming it afterwards says nothing of another terminal.
    void checkoutClosesWhenAnotherTillPays_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("paidHere");
        QTest::addColumn<QString>("notice");
        QTest::newRow("another till, Khmer")
            << "km" << QSize(1366, 768) << false << QStringLiteral("ការបញ្ជាទិញនេះត្រូវបានបង់ (ឬកែប្រែ) នៅម៉ាស៊ីនផ្សេង");
        QTest::newRow("another till, English")
            << "en" << QSize(1024, 768) << false
            << QStringLiteral("This order was paid (or changed) at another terminal");
        QTest::newRow("this till") << "en" << QSize(1366, 768) << true << QString();
    }
    void checkoutClosesWhenAnotherTillPays()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, paidHere);
        QFETCH(QString, notice);
        QVERIFY(startStandIn());
        Tables::setLiveRefreshSpacingForTesting(0); // no real second between the two updates
        const auto spacing = qScopeGuard([] { Tables::setLiveRefreshSpacingForTesting(1000); });
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        const TableModel tableThree = kit::table(3, QStringLiteral("T3"));

        // The second till, at table 3 before it holds an order, hears the hub.
        Till till(QStringLiteral("USD"), 5.00, size);
        till.state.settings().setLanguage(language);
        QTRY_VERIFY(!till.state.order().isWritingOrder()); // its coffee went nowhere
        till.state.order().clearActiveOrder();
        m_backoffice.aim(till.state.api());
        till.state.session().cashierId = QStringLiteral("E002");
        till.state.order().presetServiceType(ServiceType::dineIn);
        awaitTask(till.state.tables().selectTable(tableThree));
        QVERIFY(till.state.order().items().isEmpty());
        SignalRService* hub = SignalRService::instance();
        hub->setSources([this] { return m_backoffice.api().baseUrl(); },
                        [this] { return m_backoffice.api().branchId(); });
        connect(hub, &SignalRService::orderUpdated, &till.state.tables(), &Tables::handleRemoteOrderUpdate);
        hub->initAndConnect();
        QTRY_VERIFY_WITH_TIMEOUT(hubJoined(), 10000);

        // The first till opens the table's order; the update brings it to the second.
        QTemporaryDir firstDir;
        const auto first =
            saleRecords::makeTill(m_backoffice, {.dataDir = firstDir.path(), .cashier = QStringLiteral("E001")});
        first->order().presetServiceType(ServiceType::dineIn);
        kit::seed(first->tables()).selectedTable = tableThree;
        QVERIFY(saleRecords::pushCart(*first, {kit::addedLine(1, QStringLiteral("Iced Latte"), 2.5, 1)}));
        const int orderId = *first->order().activeOrderId();
        QTRY_VERIFY_WITH_TIMEOUT(till.state.order().activeOrderId() == orderId && !till.state.order().isLoadingOrder(),
                                 10000);
        QCOMPARE(till.state.order().items().size(), 1);

        clearToasts();
        ToastLayer notices(&till.stack);
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QCOMPARE(till.text(QStringLiteral("checkoutTotal")), QStringLiteral("$2.50"));
        const QString shot = QStringLiteral("checkout_paid_elsewhere_%1_").arg(language);
        saveScreenshot(&till.stack, shot + QStringLiteral("open"));
        const QString elsewhere = ::tr(QStringLiteral("order_changed_elsewhere"));

        if (paidHere) {
            QTest::keyClick(dialog, Qt::Key_Enter);
            QVERIFY(till.closeSuccessDialog());
            QVERIFY(toastTexts().contains(::tr(QStringLiteral("payment_successful"))));
            // The hub's update of this sale, heard once the sale is over: the floors are read
            // again, and nothing is said of another terminal.
            QVERIFY(m_backoffice.resetJournal());
            const Json update{{"orderId", orderId}, {"tableId", 3}, {"serviceType", "Dine-in"}, {"branchId", "1"}};
            const std::string frame =
                Json{{"type", 1}, {"target", "OrderUpdated"}, {"arguments", Json::array({update})}}.dump() + '\x1e';
            m_backoffice.control("POST", QStringLiteral("hub/send"), Json{{"frame", frame}});
            QTRY_VERIFY(
                saleRecords::arrivals(m_backoffice.settledJournal()).contains(QStringLiteral("GET /api/floors")));
            QVERIFY(!toastTexts().contains(elsewhere));
            QCOMPARE(text(invoices().value(0)["cashierId"]), QStringLiteral("E002"));
        } else {
            saleRecords::chooseTender(first->checkout(), QStringLiteral("Cash"));
            const SaleCompletion::Result paid = awaitTask(first->saleCompletion().finalizePayment());
            QVERIFY2(paid.completed && paid.saved, qPrintable(paid.message()));
            QTRY_COMPARE_WITH_TIMEOUT(till.stack.modalCount(), 0, 10000);
            QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
            QCOMPARE(elsewhere, notice);
            QCOMPARE(toastTexts(), QStringList{notice});
            QVERIFY(till.state.order().items().isEmpty());
            // The notice stands whole inside the window, at this size and the other one.
            ToastWidget* shownNotice = notices.widgetFor(ToastService::instance()->activeToasts().first().id);
            for (const QSize& at : {size, size.width() == 1366 ? QSize(1024, 768) : QSize(1366, 768)}) {
                till.stack.resize(at);
                QTRY_VERIFY(!shownNotice->property("entering").toBool());
                QTRY_VERIFY(till.stack.rect().contains(shownNotice->geometry()));
                saveScreenshot(&till.stack, shot + QString::number(at.width()));
            }
            // The first till's sale is the one record: nothing was written for the emptied cart.
            QCOMPARE(invoices().size(), 1);
            QCOMPARE(text(invoices().first()["cashierId"]), QStringLiteral("E001"));
        }
        QCOMPARE(m_backoffice.data()["orders"].size(), size_t(1));
    }

    // A sale the back office takes: "Processing payment..." covers the checkout (a tap outside
    // cannot lose the sale), then the checkout closes on an empty cart with the notice and the
    // success dialog; its reprint tells how the printer answered, and only Done closes it.
    void paidSaleEndsInTheSuccessDialog_data()
    {
        QTest::addColumn<bool>("printerUp");
        QTest::addColumn<QString>("reprintNotice");
        QTest::newRow("printer up") << true << "Receipt printed successfully";
        QTest::newRow("printer down") << false << "Printing failed. Please check the printer.";
    }
    void paidSaleEndsInTheSuccessDialog()
    {
        QFETCH(bool, printerUp);
        QFETCH(QString, reprintNotice);
        QVERIFY(startStandIn());
        Till till;
        m_suite.sellThrough(till.state, printerUp);
        CheckoutDialog* dialog = till.open();
        tap(named<QWidget>(dialog, QStringLiteral("cashPane")), QStringLiteral("quickCash_2")); // $20.00
        QTest::keyClick(dialog, Qt::Key_Enter);
        QVERIFY(qobject_cast<PaymentProgressDialog*>(till.stack.topModal()));
        if (const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS"); !folder.isEmpty() && printerUp)
            QVERIFY(
                till.stack.grab().save(folder + QStringLiteral("/checkout_processing.png"))); // no wait: it ends soon
        QTest::mouseClick(till.stack.topModal()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(qobject_cast<PaymentProgressDialog*>(till.stack.topModal()));
        QCOMPARE(till.stack.modalCount(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()), 15000);
        auto* paid = qobject_cast<PaymentSuccessDialog*>(till.stack.topModal());
        QCOMPARE(till.stack.modalCount(), 1);
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        QVERIFY(till.state.order().items().isEmpty());
        QCOMPARE(till.state.checkout().cashReceived(), 0.0);
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("payment_successful"))));
        QVERIFY(till.state.checkout().isPaymentSuccess());
        QCOMPARE(till.state.checkout().paidSale()->amount, 12.30);
        QCOMPARE(till.text(QStringLiteral("paidAmount")), QStringLiteral("$12.30"));
        QCOMPARE(till.text(QStringLiteral("paidTender")), QStringLiteral("Cash"));
        QCOMPARE(till.text(QStringLiteral("paidTitle")), QStringLiteral("Payment Successful!"));
        QString stored;
        const nlohmann::ordered_json data = m_env.backoffice().data();
        for (const nlohmann::ordered_json& order : data["orders"])
            if (order["status"] == "Invoice")
                stored = QString::fromStdString(order["orderNumber"].get<std::string>());
        QVERIFY(!stored.isEmpty());
        QCOMPARE(till.text(QStringLiteral("paidOrderNumber")), stored);
        QVERIFY(!named<QWidget>(paid, QStringLiteral("paidWaitingBox")));
        // Outside taps do not close it.
        QTest::mouseClick(paid->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(till.stack.topModal(), paid);

        const int jobs = printerUp ? m_env.printer().settledJobCount() : 0;
        clearToasts();
        tap(paid, QStringLiteral("paidPrint"));
        QVERIFY(paid->isPrinting());
        QCOMPARE(till.text(QStringLiteral("paidPrintText")), QStringLiteral("Printing..."));
        tap(paid, QStringLiteral("paidPrint")); // ignored while printing
        QTRY_VERIFY_WITH_TIMEOUT(!paid->isPrinting(), 15000);
        QCOMPARE(toastTexts(), QStringList{reprintNotice});
        QCOMPARE(till.text(QStringLiteral("paidPrintText")), QStringLiteral("Print Receipt"));
        if (printerUp) // the receipt again, and the drawer again after it
            QCOMPARE(m_env.printer().settledJobCount(), jobs + 2);

        tap(paid, QStringLiteral("paidDone"));
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QTRY_VERIFY(!till.state.checkout().isPaymentSuccess());
    }

    // Without the dialog the sale is paid for a moment only: the notice, and the paid state
    // that the customer display shows until it runs out.
    void withoutTheDialogPaidStateRunsOut()
    {
        QVERIFY(startStandIn());
        Till till;
        m_suite.sellThrough(till.state);
        till.state.settings().printerLocationConfigs[0].openSuccessfulPaymentDialogAfterDone = false;
        PaymentSuccessDialog::setPaidStateDurationForTesting(300);
        CheckoutDialog* dialog = till.open();
        QTest::keyClick(dialog, Qt::Key_Enter);
        QTRY_VERIFY_WITH_TIMEOUT(till.state.order().items().isEmpty(), 15000);
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QVERIFY(till.state.checkout().isPaymentSuccess());
        QCOMPARE(till.state.checkout().paidSale()->paymentMethod.text(), QStringLiteral("Cash"));
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("payment_successful"))));
        QTRY_VERIFY(!till.state.checkout().isPaymentSuccess());
        QVERIFY(!till.stack.findChild<PaymentSuccessDialog*>());
        PaymentSuccessDialog::setPaidStateDurationForTesting(5000);
    }

    // What the dialog reads from the receipt: the amount in the KHQR code's currency, the
    // tender's label, and the order and waiting numbers only when there are any.
    void successDialogReadsTheReceipt_data()
    {
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("qrCurrency");
        QTest::addColumn<QString>("orderNumber");
        QTest::addColumn<QString>("waitingNumber");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("label");
        QTest::newRow("khqr in riel") << "QR"
                                      << "KHR"
                                      << "INV-7"
                                      << ""
                                      << "49,200 ៛"
                                      << "ABA KHQR (KHR)";
        QTest::newRow("khqr in dollars") << "QR"
                                         << "USD"
                                         << "INV-7"
                                         << ""
                                         << "$12.30"
                                         << "ABA KHQR (USD)";
        QTest::newRow("card") << "Card"
                              << ""
                              << "INV-7"
                              << ""
                              << "$12.30"
                              << "Card";
        QTest::newRow("back-office tender") << "Bank Transfer"
                                            << ""
                                            << "INV-7"
                                            << ""
                                            << "$12.30"
                                            << "Bank Transfer";
        QTest::newRow("waiting number") << "Cash"
                                        << ""
                                        << "INV-7"
                                        << "12"
                                        << "$12.30"
                                        << "Cash";
        QTest::newRow("save failed") << "Cash"
                                     << ""
                                     << ""
                                     << ""
                                     << "$12.30"
                                     << "Cash";
    }
    void successDialogReadsTheReceipt()
    {
        QFETCH(QString, tender);
        QFETCH(QString, qrCurrency);
        QFETCH(QString, orderNumber);
        QFETCH(QString, waitingNumber);
        QFETCH(QString, amount);
        QFETCH(QString, label);
        Till till;
        nlohmann::ordered_json receipt{{"orderNumber", orderNumber.toStdString()},
                                       {"waitingNumber", nullptr},
                                       {"paymentMethod", tender.toStdString()},
                                       {"totalAmount", 12.30},
                                       {"selectedQrCurrency", nullptr}};
        if (!waitingNumber.isEmpty())
            receipt["waitingNumber"] = waitingNumber.toStdString();
        if (!qrCurrency.isEmpty())
            receipt["selectedQrCurrency"] = qrCurrency.toStdString();
        PaymentSuccessDialog::open(till.page, till.state, receipt);
        QCoreApplication::processEvents();
        auto* paid = qobject_cast<PaymentSuccessDialog*>(till.stack.topModal());
        QVERIFY(paid);
        QCOMPARE(till.text(QStringLiteral("paidAmount")), amount);
        QCOMPARE(till.text(QStringLiteral("paidTender")), label);
        auto* number = named<QLabel>(paid, QStringLiteral("paidOrderNumber"));
        QCOMPARE(number ? number->text() : QString(), orderNumber);
        auto* waiting = named<QLabel>(paid, QStringLiteral("paidWaitingNumber"));
        QCOMPARE(waiting ? waiting->text() : QString(),
                 waitingNumber.isEmpty() ? QString() : QStringLiteral("Waiting Number: ") + waitingNumber);
        QCOMPARE(till.state.checkout().paidSale()->paymentMethod.text(), tender);
    }

    // A second opening while one is open opens nothing.
    void oneCheckoutAtATime()
    {
        Till till;
        QVERIFY(till.open());
        CheckoutDialog::open(till.page, till.state);
        QCoreApplication::processEvents();
        QCOMPARE(till.stack.modalCount(), 1);
    }

    // A window taller than wide gets the narrow single column.
    void narrowWindowOneColumn()
    {
        Till till(QStringLiteral("USD"), 12.30, {600, 1000});
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog->sizeHint().width() <= 480);
        saveScreenshot(&till.stack, QStringLiteral("checkout_narrow"));
    }

    // One sale from the PIN to the paper through the screens: a demo cashier signs in, opens a
    // shift, takes three products (the first with modifiers) and pays 10.00 in cash, in dollars
    // or in riel. The back office holds the invoice with the cash and the change, the Cashier
    // Printer gets the receipt and then the drawer pulse, and the cart is empty.
    void wholeSaleThroughTheScreens_data()
    {
        QTest::addColumn<bool>("inRiel");
        QTest::newRow("dollars") << false;
        QTest::newRow("riel") << true;
    }
    void wholeSaleThroughTheScreens()
    {
        QFETCH(bool, inRiel);
        QVERIFY(startStandIn());
        BackofficeFixture& backoffice = m_env.backoffice();
        VirtualPrinterFixture& printer = m_env.printer();
        const QString shot = inRiel ? QStringLiteral("sale_riel_") : QStringLiteral("sale_dollars_");
        {
            // As onboarding leaves the terminal: bound to the demo tenant's branch 1.
            PreferenceStore preferences(m_env.storeDir());
            preferences.open();
            preferences.setText(QStringLiteral("client_code"), QStringLiteral("DEMO"));
            preferences.setText(QStringLiteral("api_base_url"), backoffice.apiUrl());
            preferences.setText(QStringLiteral("branch_id"), QStringLiteral("1"));
        }
        auto* store = new PosState(PosState::Options::quiet(m_env.storeDir()));
        store->isLoading = false;
        store->session().clientCode = QStringLiteral("DEMO");
        backoffice.aim(store->api());
        MyApp app(store);
        PosState& state = app.state();
        state.settings().setLanguage(QStringLiteral("en"));
        app.resize(1366, 768);
        app.show();

        QTRY_VERIFY(qobject_cast<LoginScreen*>(app.layers()->page()));
        auto* login = qobject_cast<LoginScreen*>(app.layers()->page());
        for (const QChar digit : QStringLiteral("1234"))
            tap(login, QStringLiteral("pinKey_") + digit);
        QTRY_COMPARE_WITH_TIMEOUT(app.currentPage(), FirstPage::sale, 15000);
        QTRY_VERIFY(qobject_cast<PosScreen*>(app.layers()->page()));
        auto* screen = qobject_cast<PosScreen*>(app.layers()->page());
        QTRY_VERIFY_WITH_TIMEOUT(screen->route() != PosScreen::Route::loading, 15000);
        if (screen->route() == PosScreen::Route::shiftOpening) { // the first row opens it for both
            saveScreenshot(&app, shot + QStringLiteral("1_shift"));
            auto* opening = named<QLineEdit>(screen, QStringLiteral("openingUsdInput"));
            opening->selectAll();
            QTest::keyClicks(opening, QStringLiteral("20"));
            tap(screen, QStringLiteral("openShiftButton"));
            QTRY_COMPARE_WITH_TIMEOUT(screen->route(), PosScreen::Route::sale, 15000);
        }
        QVERIFY(state.shifts().activeShift.has_value());
        state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), printer.port()),
            kit::networkPrinter(QStringLiteral("Bar"), printer.port())};
        if (state.order().serviceType() != ServiceType::takeaway) {
            auto* chooser = named<QComboBox>(screen, QStringLiteral("serviceTypeChooser"));
            const int takeaway = chooser->findText(QStringLiteral("Takeaway"));
            QVERIFY(takeaway >= 0);
            chooser->setCurrentIndex(takeaway);
            emit chooser->activated(takeaway);
            QTRY_COMPARE(state.order().serviceType(), ServiceType::takeaway);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state.order().isLoadingOrder(), 15000);

        ProductGrid* grid = screen->productGrid();
        QWidget* viewport = grid->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        // Each add pushes the order, and the hub's echo of it reloads the cart: let both end.
        const auto settle = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!state.order().isSyncingOrder() && !state.order().isLoadingOrder(), 15000);
        };
        const auto tapTile = [&](int productId) {
            settle();
            QTRY_VERIFY(grid->tileRect(productId).isValid());
            QTest::mouseClick(viewport, Qt::LeftButton, {},
                              viewport->mapFromGlobal(grid->tileRect(productId).center()));
        };
        tap(screen, QStringLiteral("category_1"));
        tapTile(2); // Hot Latte: a sugar level is required; an extra shot is offered
        QTRY_VERIFY(qobject_cast<CustomizationDialog*>(app.layers()->topModal()));
        ModalDialog* custom = app.layers()->topModal();
        tap(custom, QStringLiteral("customOption_11"));
        tap(custom, QStringLiteral("customOption_21"));
        tap(custom, QStringLiteral("customAdd"));
        QTRY_COMPARE(state.order().items().size(), 1);
        QCOMPARE(state.order().items().at(0).selectedModifiers.size(), 2);
        settle();
        // Bakery lies below the fold of the category column: scrolled to first, as a finger would.
        named<QScrollArea>(screen, QStringLiteral("categoryScroll"))
            ->ensureWidgetVisible(named<QWidget>(screen, QStringLiteral("category_4")));
        tap(screen, QStringLiteral("category_4"));
        QCOMPARE(state.catalogue().selectedCategoryId, 4);
        tapTile(16); // Butter Croissant
        QTRY_COMPARE(state.order().items().size(), 2);
        tapTile(17); // Banana Cake
        QTRY_COMPARE(state.order().items().size(), 3);
        settle();
        const double total = state.order().total();
        QVERIFY2(total > 0 && total < 10, qPrintable(QString::number(total)));
        saveScreenshot(&app, shot + QStringLiteral("2_cart"));

        // The store wants the kitchen first: the Bar's ticket goes out before the checkout opens.
        tap(screen, QStringLiteral("sendToKitchen"));
        QTRY_VERIFY_WITH_TIMEOUT(!state.order().hasKitchenChanges(), 15000);
        settle();
        tap(screen, QStringLiteral("checkout"));
        QTRY_VERIFY(qobject_cast<CheckoutDialog*>(app.layers()->topModal()));
        auto* checkout = qobject_cast<CheckoutDialog*>(app.layers()->topModal());
        QWidget* cashPane = named<QWidget>(checkout, QStringLiteral("cashPane"));
        QStringList keys{QStringLiteral("1"), QStringLiteral("0")};
        if (inRiel) { // 10.00 at the demo rate of 4100
            tap(checkout, QStringLiteral("cashUsdClear"));
            tap(checkout, QStringLiteral("cashKhrField"));
            keys = QStringList{QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0")};
        }
        for (const QString& key : keys)
            tap(cashPane, QStringLiteral("key_") + key);
        QCOMPARE(state.checkout().cashReceivedUsd(), inRiel ? 0.0 : 10.0);
        QCOMPARE(state.checkout().cashReceivedKhr(), inRiel ? 41000.0 : 0.0);
        QCOMPARE(state.checkout().cashReceived(), 10.0);
        QVERIFY(named<QLabel>(checkout, QStringLiteral("cashChange"))
                    ->text()
                    .startsWith(state.money().formatPrice(10 - total)));
        saveScreenshot(&app, shot + QStringLiteral("3_checkout"));
        const int jobs = printer.settledJobCount();
        tap(checkout, QStringLiteral("checkoutProceed"));

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentSuccessDialog*>(app.layers()->topModal()), 15000);
        auto* paid = qobject_cast<PaymentSuccessDialog*>(app.layers()->topModal());
        QCOMPARE(named<QLabel>(paid, QStringLiteral("paidAmount"))->text(), state.money().formatPrice(total));
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("payment_successful"))));
        QVERIFY(state.order().items().isEmpty());
        QTRY_VERIFY(named<QWidget>(screen, QStringLiteral("emptyCart"))->isVisible());
        saveScreenshot(&app, shot + QStringLiteral("4_paid"));

        QList<nlohmann::ordered_json> invoices;
        const nlohmann::ordered_json data = backoffice.data();
        for (const nlohmann::ordered_json& order : data["orders"])
            if (order["status"] == "Invoice")
                invoices << order;
        QCOMPARE(invoices.size(), 1);
        const nlohmann::ordered_json& invoice = invoices.first();
        QCOMPARE(invoice["paymentMethod"], nlohmann::ordered_json("Cash"));
        QCOMPARE(invoice["paidAmount"].get<double>(), total);
        QCOMPARE(invoice["cashReceived"].get<double>(), 10.0);
        QCOMPARE(invoice["cashChange"].get<double>(), 10.0 - total);
        QCOMPARE(named<QLabel>(paid, QStringLiteral("paidOrderNumber"))->text(),
                 QString::fromStdString(invoice["orderNumber"].get<std::string>()));
        // The latte's two modifiers follow it as rows of their own.
        const QStringList rows{"Hot Latte", "  └ Sugar Level", "  └ Extra Shot", "Butter Croissant", "Banana Cake"};
        QCOMPARE(invoice["orderItems"].size(), size_t(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const QString name =
                QString::fromStdString(invoice["orderItems"][size_t(i)]["productName"].get<std::string>());
            QVERIFY2(name.startsWith(rows[i]), qPrintable(name));
        }

        QVERIFY(printer.waitForJobs(jobs + 2));
        QCOMPARE(printer.settledJobCount(), jobs + 2);
        const nlohmann::ordered_json receipt = printer.summary(jobs + 1);
        QVERIFY(!receipt["images"].empty());
        QCOMPARE(receipt["drawerPulses"].get<int>(), 0);
        QCOMPARE(printer.bytes(jobs + 2), CashDrawer::pulseSequence());

        tap(paid, QStringLiteral("paidDone"));
        QTRY_COMPARE(app.layers()->modalCount(), 0);
    }

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en light") << "en" << false;
        QTest::newRow("km dark") << "km" << true;
        QTest::newRow("en dark") << "en" << true;
        QTest::newRow("km light") << "km" << false;
        QTest::newRow("zh light") << "zh" << false;
    }
    void look()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        // The root view sets the interface language from the setting; here the test does.
        const InterfaceLanguage shown(language == QLatin1String("km")       ? QLocale::Khmer
                                          : language == QLatin1String("zh") ? QLocale::Chinese
                                                                            : QLocale::English);
        Till till;
        till.state.settings().setLanguage(language);
        till.state.settings().isDarkMode = dark;
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        const QString look = QStringLiteral("%1_%2").arg(language, dark ? "dark" : "light");
        saveScreenshot(&till.stack, QStringLiteral("checkout_") + look);

        dialog->done();
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        PaymentMethod transfer = Till::bankTransfer();
        transfer.accountNumber = QStringLiteral("000 123 456");
        till.state.catalogue().paymentMethods.append(transfer);
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        dialog = till.open();
        QVERIFY(dialog);
        saveScreenshot(&till.stack, QStringLiteral("checkout_other_") + look);
        dialog->done();
        const nlohmann::ordered_json receipt{{"orderNumber", "INV-20250110-0042"},
                                             {"waitingNumber", "17"},
                                             {"paymentMethod", "Cash"},
                                             {"totalAmount", 12.30}};
        PaymentSuccessDialog::open(till.page, till.state, receipt);
        QTRY_VERIFY(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()));
        saveScreenshot(&till.stack, QStringLiteral("paid_") + look);
        till.stack.resize(600, 1000);
        saveScreenshot(&till.stack, QStringLiteral("paid_narrow_") + look);
        // A printer that takes the connection and never answers keeps the reprint running.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        till.state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), silent.serverPort())};
        tap(till.stack.topModal(), QStringLiteral("paidPrint"));
        saveScreenshot(&till.stack, QStringLiteral("paid_printing_") + look);
    }
};

KIRRALO_TEST_MAIN(TestCheckoutDialog)
} // namespace test_checkout_dialog
#include "test_checkout_dialog.moc"
