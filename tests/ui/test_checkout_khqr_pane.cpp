#include "backoffice_fixture.h"
#include "checkout_seed.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "sale_records.h"
#include "screens/checkout/checkout_dialog.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "till_suite.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace test_checkout_khqr_pane {

// The checkout's KHQR pane against the stand-in back office and its gateway: a paid transaction
// completes the sale once, leaving the pane stops the poll, and a sale by hand needs the
// gateway's word or a supervisor.
namespace {
using Json = nlohmann::ordered_json;
using Till = CheckoutTill;
using saleRecords::text;
} // namespace

class TestCheckoutKhqrPane : public QObject {
    Q_OBJECT
    TillSuite m_suite;
    IntegrationFixture& m_env = m_suite.env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // A signed-in cashier without the right to confirm a QR payment, paying by KHQR through the
    // stand-in gateway, which pays nothing unless told; the poll ticks every `pollMs`.
    void payByKhqr(Till& till, int pollMs = 40)
    {
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetGateway());
        m_backoffice.aim(till.state.api());
        TerminalSettings& settings = till.state.settings();
        settings.abaApiUrl =
            m_backoffice.rootUrl() + QStringLiteral("/payway/api/payment-gateway/v1/payments/purchase");
        settings.abaMerchantId = QStringLiteral("ec000001");
        settings.abaPublicKey = QStringLiteral("demo-payway-key-0123456789abcdef");
        TillSuite::signInCashierWithoutRights(till.state.session());
        till.state.khqr().pollIntervalMs = pollMs;
        kit::seed(till.state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("QR"));
    }
    void payTransaction(const QString& tranId)
    {
        int status = 0;
        m_backoffice.control("POST", QStringLiteral("gateway/pay"), {{"tran_id", tranId.toStdString()}}, &status);
        QCOMPARE(status, 204);
    }
    QList<Json> invoices() { return saleRecords::invoices(m_backoffice); }
    int statusRequests()
    {
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            count +=
                entry.value("path", Json("")) == "/payway/api/payment-gateway/v1/payments/check-transaction-2" ? 1 : 0;
        return count;
    }
    // Every gateway reply the store's client has read so far.
    static int gatewayReplies(Till& till)
    {
        int replies = 0;
        for (auto* network : till.state.khqr().findChildren<QNetworkAccessManager*>())
            replies += network->property("repliesRead").toInt();
        return replies;
    }
    static void countGatewayReplies(Till& till)
    {
        for (auto* network : till.state.khqr().findChildren<QNetworkAccessManager*>())
            QObject::connect(network, &QNetworkAccessManager::finished, network, [network] {
                network->setProperty("repliesRead", network->property("repliesRead").toInt() + 1);
            });
    }

private slots:
    void initTestCase() { TillSuite::setUp(); }
    void init() { TillSuite::reset(); }
    void cleanup() { m_suite.env.verifyNothingReopened(); }

    // The pane asks for a code as it shows and draws what the gateway issued; a currency switch
    // is a new code and a new poll. When the gateway says paid while several status replies are
    // in flight and the cashier presses Enter at the same moment, the sale completes once and
    // the dialog closes.
    void khqrCompletesOnceWhenPaid()
    {
        Till till;
        payByKhqr(till);
        countGatewayReplies(till);
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(till.button(QStringLiteral("tender_QR"))->isChecked());
        QVERIFY(named<QWidget>(dialog, QStringLiteral("khqrPane"))->isVisible());
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("cashPane"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("khqrAmount")), QStringLiteral("$12.30"));
        QVERIFY(till.button(QStringLiteral("khqrCurrency_USD"))->isChecked());
        auto* code = named<QLabel>(dialog, QStringLiteral("khqrCode"));
        QTRY_VERIFY(code->isVisible());
        QVERIFY(!named<QLabel>(dialog, QStringLiteral("khqrFailed"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("khqrStatus")), QStringLiteral("Waiting for Payment"));
        const QString dollars = till.state.khqr().pollingTranId();
        QVERIFY(QRegularExpression(QStringLiteral("^TXN\\d{16}1$")).match(dollars).hasMatch());

        // The code on the screen is the one the gateway issued, and a camera reads it.
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (!zbarimg.isEmpty()) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("code.png"));
            QVERIFY(named<QWidget>(dialog, QStringLiteral("khqrPlate"))->grab().save(path));
            QProcess zbar;
            zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
            QVERIFY(zbar.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), *till.state.khqr().abaQrString);
            QVERIFY(till.state.khqr().abaQrString->contains(dollars));
        }

        tap(dialog, QStringLiteral("khqrCurrency_KHR"));
        QCOMPARE(till.state.checkout().selectedQrCurrency(), CurrencyCode::khr);
        QVERIFY(till.button(QStringLiteral("khqrCurrency_KHR"))->isChecked());
        QVERIFY(till.text(QStringLiteral("khqrAmount")).contains(QStringLiteral("49,200")));
        const QString riel = till.state.khqr().pollingTranId();
        QVERIFY(riel.endsWith(QLatin1Char('2')));
        QTRY_VERIFY(till.state.khqr().abaQrString.has_value());
        QCOMPARE(
            QString::fromStdString(m_backoffice.control("GET", QStringLiteral("gateway"))[riel.toStdString()]["amount"]
                                       .get<std::string>()),
            QStringLiteral("49200"));

        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", "/payway/api/payment-gateway/v1/payments/check-transaction-2"},
                                     {"delayMs", 200},
                                     {"times", -1}}));
        QTRY_VERIFY(statusRequests() >= 2);
        payTransaction(riel);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(till.closeSuccessDialog());
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        QVERIFY(till.state.order().items().isEmpty());
        QVERIFY(!till.state.khqr().isPolling());
        QList<Json> paid = invoices();
        QCOMPARE(paid.size(), 1);
        QCOMPARE(QString::fromStdString(paid[0]["paymentMethod"].get<std::string>()), QStringLiteral("QR"));
        QCOMPARE(QString::fromStdString(paid[0]["transactionNumber"].get<std::string>()), riel);
        // Every status reply has been read, the late ones too: still one sale.
        QTRY_COMPARE_WITH_TIMEOUT(gatewayReplies(till), statusRequests() + 2, 15000);
        QCOMPARE(invoices().size(), 1);
    }

    // Leaving the tender stops the poll and coming back starts a new one; closing the dialog
    // stops it and leaves the cart unpaid.
    void leavingTheKhqrPaneStopsThePoll()
    {
        Till till;
        payByKhqr(till);
        CheckoutDialog* dialog = till.open();
        QVERIFY(till.state.khqr().isPolling());
        tap(dialog, QStringLiteral("tender_Cash"));
        QVERIFY(!till.state.khqr().isPolling());
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("khqrPane"))->isVisible());
        tap(dialog, QStringLiteral("tender_QR"));
        QVERIFY(till.state.khqr().isPolling());
        QTRY_VERIFY(statusRequests() >= 1);

        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        QVERIFY(!till.state.khqr().isPolling());
        QVERIFY(till.state.khqr().pollingTranId().isEmpty());
        QCOMPARE(till.stack.modalCount(), 0);
        QCOMPARE(till.state.order().items().size(), 1);
        QVERIFY(invoices().isEmpty());
    }

    // Proceed and Enter complete a QR sale by hand only when the final status check finds it
    // paid or a supervisor approves; a refusal leaves the dialog, the cart and the poll as they
    // were.
    void khqrByHandNeedsCheckOrApproval_data()
    {
        QTest::addColumn<bool>("gatewayPaid");
        QTest::addColumn<QString>("supervisor"); // "", "approve" or "cancel"
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("completes");
        QTest::newRow("status check finds it paid") << true << "" << true << true;
        QTest::newRow("supervisor approves") << false << "approve" << false << true;
        QTest::newRow("supervisor refuses, Enter") << false << "cancel" << true << false;
        QTest::newRow("supervisor refuses, button") << false << "cancel" << false << false;
    }

    void khqrByHandNeedsCheckOrApproval()
    {
        QFETCH(bool, gatewayPaid);
        QFETCH(QString, supervisor);
        QFETCH(bool, byEnter);
        QFETCH(bool, completes);
        Till till;
        payByKhqr(till, 600000); // the poll does not get there first
        CheckoutDialog* dialog = till.open();
        QTRY_VERIFY(named<QLabel>(dialog, QStringLiteral("khqrCode"))->isVisible());
        const QString tranId = till.state.khqr().pollingTranId();
        if (gatewayPaid)
            payTransaction(tranId);
        auto* proceed = till.button(QStringLiteral("checkoutProceed"));
        QVERIFY(proceed->isEnabled());
        if (byEnter)
            QTest::keyClick(dialog, Qt::Key_Return);
        else
            tap(dialog, QStringLiteral("checkoutProceed"));
        if (!supervisor.isEmpty()) {
            QTRY_COMPARE(till.stack.topModal()->objectName(), QStringLiteral("supervisorPinDialog"));
            QCOMPARE(statusRequests(), 1); // the final check came first
            QCOMPARE(named<QLabel>(dialog, QStringLiteral("khqrStatus"))->text(),
                     QStringLiteral("The bank has not reported this payment yet."));
            QVERIFY(!proceed->isEnabled());
            QVERIFY(invoices().isEmpty());
            if (supervisor == QLatin1String("approve")) {
                named<QLineEdit>(till.stack.topModal(), QStringLiteral("supervisorPin"))
                    ->setText(QStringLiteral("5555"));
                tap(till.stack.topModal(), QStringLiteral("supervisorAuthorize"));
            } else {
                tap(till.stack.topModal(), QStringLiteral("supervisorCancel"));
            }
        }
        if (completes) {
            QVERIFY(till.closeSuccessDialog());
            QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
            const QList<Json> paid = invoices();
            QCOMPARE(paid.size(), 1);
            // Confirmed by the gateway, the sale carries the transaction; by a supervisor, what
            // the cashier typed (nothing here).
            QCOMPARE(QString::fromStdString(paid[0]["transactionNumber"].get<std::string>()),
                     gatewayPaid ? tranId : QString());
            QVERIFY(!till.state.khqr().isPolling());
        } else {
            QTRY_COMPARE(till.stack.topModal(), dialog);
            QTRY_VERIFY(proceed->isEnabled());
            QVERIFY(invoices().isEmpty());
            QCOMPARE(till.state.order().items().size(), 1);
            QVERIFY(till.state.khqr().isPolling());
            QCOMPARE(till.state.khqr().pollingTranId(), tranId);
        }
    }

    void lookKhqr_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("en light") << "en" << false << QSize(1366, 768);
        QTest::newRow("km light") << "km" << false << QSize(1366, 768);
        QTest::newRow("en dark") << "en" << true << QSize(1366, 768);
        QTest::newRow("km dark") << "km" << true << QSize(1366, 768);
        QTest::newRow("km narrow") << "km" << false << QSize(600, 1000);
    }

    void lookKhqr()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        const InterfaceLanguage shown(
            language == QLatin1String("km") || language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 12.30, size);
        payByKhqr(till);
        till.state.settings().setLanguage(language);
        till.state.settings().isDarkMode = dark;
        CheckoutDialog* dialog = till.open();
        QTRY_VERIFY(named<QLabel>(dialog, QStringLiteral("khqrCode"))->isVisible());
        const QString name =
            QStringLiteral("checkout_khqr_%1_%2_%3").arg(language, dark ? "dark" : "light").arg(size.width());
        saveScreenshot(&till.stack, name);
        till.state.settings().abaPublicKey = QStringLiteral("wrong");
        tap(dialog, QStringLiteral("khqrCurrency_KHR"));
        QTRY_VERIFY(named<QLabel>(dialog, QStringLiteral("khqrFailed"))->isVisible());
        saveScreenshot(&till.stack, name + QStringLiteral("_failed"));
    }
};

KIRRALO_TEST_MAIN(TestCheckoutKhqrPane)
} // namespace test_checkout_khqr_pane
#include "test_checkout_khqr_pane.moc"
