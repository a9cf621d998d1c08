#include "backoffice_fixture.h"
#include "builders.h"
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
#include "services/rfid_nfc_service.h"
#include "services/signalr_service.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/app_theme.h"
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

// The checkout dialog as the cashier types into it: what it opens with, the cash fields and
// quick cash, the one rule the proceed button and Enter share, and what a failed sale leaves.
// The KHQR pane runs against the stand-in back office and its gateway.
namespace {
using Json = nlohmann::ordered_json;

using Till = CheckoutTill;

// A back-office tender that wants the slip's reference.
PaymentMethod bankTransfer()
{
    PaymentMethod transfer;
    transfer.id = 9;
    transfer.name = QStringLiteral("Bank Transfer");
    transfer.code = QStringLiteral("BT");
    transfer.requireReference = true;
    transfer.accountName = QStringLiteral("Kirralo Cafe");
    return transfer;
}

void keys(QWidget* dialog, const QString& typed)
{
    for (const QChar c : typed)
        QTest::keyClick(dialog, c.toLatin1());
}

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

using Json = nlohmann::ordered_json;
QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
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
// A completed sale ends in the success dialog; Done closes it and leaves the sale screen bare.
bool closeSuccessDialog(Till& till)
{
    if (!QTest::qWaitFor([&] { return qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()) != nullptr; }, 15000))
        return false;
    tap(till.stack.topModal(), QStringLiteral("paidDone"));
    return QTest::qWaitFor([&] { return till.stack.modalCount() == 0; }, 5000);
}
} // namespace

class TestCheckoutDialog : public QObject {
    Q_OBJECT
    // The stand-in back office and a virtual printer serving the Cashier Printer.
    IntegrationFixture m_env{IntegrationOptions{.printers = 1}};
    BackofficeFixture& m_backoffice = m_env.backoffice();

    bool startStandIn() { return m_env.prepare(); }
    // The till's sales go to the stand-in; its receipts to the virtual printer, or to a port
    // nothing listens on.
    void sellThroughStandIn(Till& till, bool printerUp)
    {
        m_env.backoffice().aim(till.state.api());
        till.state.session().cashierId = QStringLiteral("E001");
        till.state.settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), printerUp ? m_env.printer().port() : 1)};
    }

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
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        QVERIFY(m_backoffice.resetJournal());
    }

    // The stand-in's hub has a terminal in a branch's group.
    bool hubJoined()
    {
        const Json hub = m_backoffice.control("GET", QStringLiteral("hub"));
        return hub.is_object() && hub.contains("joins") && !hub["joins"].empty();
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
        Session& session = till.state.session();
        session.isLoggedIn = true;
        session.cashierId = QStringLiteral("1");
        session.roles = {QStringLiteral("cashier")};
        session.permissions = {QStringLiteral("access_pos")};
        session.permissionsLoaded = true;
        till.state.khqr().pollIntervalMs = pollMs;
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("QR"));
    }
    void payTransaction(const QString& tranId)
    {
        int status = 0;
        m_backoffice.control("POST", QStringLiteral("gateway/pay"), {{"tran_id", tranId.toStdString()}}, &status);
        QCOMPARE(status, 204);
    }
    QList<Json> invoices()
    {
        QList<Json> out;
        const Json data = m_backoffice.data();
        for (const Json& order : data["orders"])
            if (order.value("status", Json("")) == "Invoice")
                out << order;
        return out;
    }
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

    // The total is prefilled in the base currency; the other field reads zero without a clear
    // button; a disabled card tender falls back to cash.
    void opensWithTheTotalPrefilled_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("usd");
        QTest::addColumn<QString>("khrNumber");
        QTest::addColumn<bool>("usdClear");
        QTest::addColumn<bool>("khrClear");
        QTest::newRow("dollars") << "USD" << 12.30 << "Cash"
                                 << "$ 12.30"
                                 << "0" << true << false;
        QTest::newRow("riel") << "KHR" << 49200.0 << "Cash"
                              << "$ 0.00"
                              << "49200" << false << true;
        QTest::newRow("disabled card falls back") << "USD" << 12.30 << "Card"
                                                  << "$ 12.30"
                                                  << "0" << true << false;
    }
    void opensWithTheTotalPrefilled()
    {
        QFETCH(QString, base);
        QFETCH(double, total);
        QFETCH(QString, tender);
        QFETCH(QString, usd);
        QFETCH(QString, khrNumber);
        QFETCH(bool, usdClear);
        QFETCH(bool, khrClear);
        Till till(base, total);
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(tender);
        till.state.checkout().transactionRef = QStringLiteral("77");
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(till.state.checkout().isCheckoutActive);
        QCOMPARE(till.state.checkout().paymentMethod.text(), QStringLiteral("Cash"));
        QVERIFY(named<QWidget>(dialog, QStringLiteral("cashPane"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), usd);
        QVERIFY(till.text(QStringLiteral("cashKhrValue")).endsWith(QLatin1Char(' ') + khrNumber));
        QCOMPARE(till.button(QStringLiteral("cashUsdClear"))->isVisible(), usdClear);
        QCOMPARE(till.button(QStringLiteral("cashKhrClear"))->isVisible(), khrClear);
        QCOMPARE(dialog->entry().activeField(),
                 base == QLatin1String("USD") ? CheckoutEntry::Field::cashUsd : CheckoutEntry::Field::cashKhr);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        QCOMPARE(till.button(QStringLiteral("checkoutProceed"))->text(), QStringLiteral("Proceed to Paid"));
        if (tender == QLatin1String("Card"))
            QVERIFY(till.state.checkout().transactionRef.isEmpty());
    }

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
        QCOMPARE(till.state.order().items.size(), 1);
        QVERIFY(!till.state.order().activeOrderId);
    }

    // Back on Cash by the tender row's keys, the cash starts from the total in the base currency
    // as at the opening, not from nothing.
    void cashByKeysStartsFromTheTotal_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("dollars") << "USD";
        QTest::newRow("riel") << "KHR";
    }
    void cashByKeysStartsFromTheTotal()
    {
        QFETCH(QString, base);
        Till till(base, base == QLatin1String("USD") ? 12.30 : 49200);
        CheckoutDialog* dialog = till.open();
        const Checkout& checkout = till.state.checkout();
        const QString usd = till.text(QStringLiteral("cashUsdValue"));
        const QString khr = till.text(QStringLiteral("cashKhrValue"));
        const double usdAmount = checkout.cashReceivedUsd;
        const double khrAmount = checkout.cashReceivedKhr;
        QVERIFY(usdAmount + khrAmount > 0);
        const CheckoutEntry::Field field = dialog->entry().activeField();

        // To the QR tile and back, by keys alone.
        const auto choose = [&](const QString& tender) {
            keyAtWindow(dialog, Qt::Key_Backtab, QString());
            QCoreApplication::processEvents(); // the row hands the focus to its chosen tile
            for (int i = 0; i < 5 && dialog->focusWidget()->objectName() != QStringLiteral("tender_") + tender; ++i)
                keyAtWindow(dialog, Qt::Key_Right, QString());
            QCOMPARE(dialog->focusWidget()->objectName(), QStringLiteral("tender_") + tender);
            keyAtWindow(dialog, Qt::Key_Return, QStringLiteral("\r"));
            QCOMPARE(checkout.paymentMethod.text(), tender);
        };
        choose(QStringLiteral("QR"));
        QCOMPARE(checkout.cashReceived, 0.0);
        choose(QStringLiteral("Cash"));
        QCOMPARE(checkout.cashReceivedUsd, usdAmount);
        QCOMPARE(checkout.cashReceivedKhr, khrAmount);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), usd);
        QCOMPARE(till.text(QStringLiteral("cashKhrValue")), khr);
        QCOMPARE(dialog->entry().activeField(), field);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        // The next digit replaces the total, as at the opening.
        keyAtWindow(dialog, Qt::Key_5, QStringLiteral("5"));
        QCOMPARE(checkout.cashReceivedUsd + checkout.cashReceivedKhr, 5.0);
    }

    // Typing replaces the prefilled amount, then extends it to two decimals; a short payment
    // disables Proceed and Enter then does nothing; Backspace to empty reads "0".
    void typingFollowsTheProceedRule()
    {
        Till till;
        CheckoutDialog* dialog = till.open();
        tap(named<QWidget>(dialog, QStringLiteral("cashPane")), QStringLiteral("key_5"));
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 5"));
        QCOMPARE(till.state.checkout().cashReceivedUsd, 5.0);
        QVERIFY(till.state.checkout().changeReturn() < 0);
        QVERIFY(till.text(QStringLiteral("cashChange")).contains(QStringLiteral("7.30")));
        QVERIFY(!till.button(QStringLiteral("checkoutProceed"))->isEnabled());
        QTest::keyClick(dialog, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(till.stack.topModal(), dialog);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());

        keys(dialog, QStringLiteral("0.259"));
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 50.25"));
        QCOMPARE(till.state.checkout().cashReceivedUsd, 50.25);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());

        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 0"));
        QVERIFY(!till.button(QStringLiteral("cashUsdClear"))->isVisible());
        QCOMPARE(till.stack.topModal(), dialog); // Escape clears, it does not close

        // Riel on top of the dollars, through Tab.
        keys(dialog, QStringLiteral("10"));
        QTest::keyClick(dialog, Qt::Key_Tab);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cashKhr);
        keys(dialog, QStringLiteral("10000"));
        QCOMPARE(till.state.checkout().cashReceived, 12.5);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());
    }

    // Quick cash follows the active field's currency and pays the whole amount in it.
    void quickCashPaysInOneCurrency()
    {
        Till till;
        CheckoutDialog* dialog = till.open();
        const auto labels = [&] {
            QStringList texts;
            for (auto* b : named<QWidget>(dialog, QStringLiteral("quickCash"))->findChildren<QPushButton*>())
                texts << b->text();
            return texts;
        };
        QCOMPARE(labels(), (QStringList{"$12.30", "$15.00", "$20.00", "$50.00", "$100.00"}));
        QVERIFY(till.button(QStringLiteral("quickCash_0"))->isChecked());
        tap(dialog, QStringLiteral("cashKhrField"));
        QCOMPARE(labels().size(), 4);
        tap(dialog, QStringLiteral("quickCash_1")); // 50000 riel
        QCOMPARE(till.state.checkout().cashReceivedKhr, 50000.0);
        QCOMPARE(till.state.checkout().cashReceivedUsd, 0.0);
        QCOMPARE(till.text(QStringLiteral("cashUsdValue")), QStringLiteral("$ 0.00"));
        QVERIFY(till.text(QStringLiteral("cashKhrValue")).endsWith(QStringLiteral(" 50000")));
        QVERIFY(till.button(QStringLiteral("quickCash_1"))->isChecked());
        QVERIFY(!till.button(QStringLiteral("quickCash_0"))->isChecked());
        keys(dialog, QStringLiteral("4")); // the next digit replaces
        QCOMPARE(till.state.checkout().cashReceivedKhr, 4.0);
    }

    // Every quick-cash chip of either currency shows its whole amount, in the bolder face of a
    // chosen chip as well, inside the visible row, whatever the totals' digits; the proceed
    // button and the money lines stay whole on the narrowest screens, and the money lines keep
    // room for the riel sign, whose glyph reaches past its advance.
    void cashPaneTextsFitTheirBoxes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("total");
        for (const char* language : {"km", "en"}) {
            for (const QSize size :
                 {QSize(1024, 768), QSize(1366, 768), QSize(600, 1000), QSize(480, 800), QSize(400, 800)}) {
                const bool wide = size.width() > size.height();
                for (const double total : {12.30, 15.00, 99.99, 123.45})
                    if (wide || total == 123.45)
                        QTest::addRow("%s-%dx%d-$%.2f", language, size.width(), size.height(), total)
                            << QString::fromLatin1(language) << size << QStringLiteral("USD") << total;
                QTest::addRow("%s-%dx%d-riel", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size << QStringLiteral("KHR") << 493800.0;
            }
        }
    }
    void cashPaneTextsFitTheirBoxes()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, base);
        QFETCH(double, total);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(base, total, size);
        till.state.settings().setLanguage(language);
        CheckoutDialog* dialog = till.open();
        const QString shot = QStringLiteral("checkout-cash-") + QString::fromLatin1(QTest::currentDataTag());
        // Across: the dialog scrolls up and down only.
        const auto insideDialog = [&](const QWidget* widget) {
            const QWidget* viewport = named<QWidget>(dialog, QStringLiteral("checkoutContent"))->parentWidget();
            const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
            return left >= 0 && left + widget->width() <= viewport->width();
        };
        for (const QString& field : {QStringLiteral("cashUsdField"), QStringLiteral("cashKhrField")}) {
            tap(dialog, field);
            QTest::qWait(0); // the posted layout pass of the rebuilt row
            auto* row = named<QWidget>(dialog, QStringLiteral("quickCash"));
            const QWidget* viewport = row->parentWidget();
            QVERIFY(insideDialog(viewport));
            auto* scroll = qobject_cast<QScrollArea*>(viewport->parentWidget());
            const auto chips = row->findChildren<QPushButton*>();
            QVERIFY(chips.size() >= 2);
            for (QPushButton* chip : chips) {
                // A row with no room for every chip scrolls sideways to the one wanted.
                scroll->ensureWidgetVisible(chip, 0, 0);
                const QRect seen(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
                QVERIFY2(viewport->rect().contains(seen), qPrintable(chip->text()));
                for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
                    QFont face = chip->font();
                    face.setWeight(weight);
                    const int textWidth = QFontMetrics(face).horizontalAdvance(chip->text());
                    // The amount keeps clear of the rounded ends: a few pixels of air on either side.
                    QVERIFY2(
                        textWidth + 2 * 6 <= chip->contentsRect().width(),
                        qPrintable(QStringLiteral("%1: %2 in %3").arg(chip->text()).arg(textWidth).arg(chip->width())));
                }
            }
            scroll->ensureWidgetVisible(chips.first(), 0, 0);
            saveScreenshot(&till.stack, shot + QLatin1Char('-') + field);
        }
        QVERIFY2(insideDialog(till.button(QStringLiteral("checkoutProceed"))), "Proceed is cut");
        for (const QString& name :
             {QStringLiteral("cashDue"), QStringLiteral("cashReceived"), QStringLiteral("cashChange")}) {
            auto* label = named<QLabel>(dialog, name);
            QVERIFY(insideDialog(label));
            QVERIFY(base != QLatin1String("USD") || label->text().endsWith(QChar(0x17DB)));
            const QFontMetrics metrics = label->fontMetrics();
            const int advance = metrics.horizontalAdvance(label->text());
            QRect ink = metrics.boundingRect(label->text());
            ink.translate(label->contentsRect().right() + 1 - advance, 0);
            QVERIFY2(ink.right() <= label->rect().right(),
                     qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(name).arg(ink.right()).arg(label->width())));
        }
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
        QCOMPARE(till.state.order().items.size(), 1);
        QVERIFY(till.button(QStringLiteral("checkoutProceed"))->isEnabled());

        // A held sale is not paid: nothing says so.
        QVERIFY(!till.state.checkout().isPaymentSuccess());
        QVERIFY(!toastTexts().contains(::tr(QStringLiteral("payment_successful"))));

        QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        QCOMPARE(till.state.checkout().cashReceivedUsd, 12.30);
        QVERIFY(!till.stack.findChild<PaymentSuccessDialog*>());
    }

    // The cart's held sale ends by its resend while the checkout is still open: the checkout
    // closes with the cart emptied, so no Proceed can pay the emptied cart as an invoice of 0.00.
    void checkoutClosesWhenItsHeldSaleEnds()
    {
        QVERIFY(startStandIn());
        Till till;
        sellThroughStandIn(till, true);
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
        QVERIFY(till.state.order().items.isEmpty());
        QCOMPARE(m_backoffice.data()["orders"].size(), size_t(1));
        QCOMPARE(text(m_backoffice.data()["orders"][0]["status"]), QStringLiteral("Invoice"));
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
        till.state.order().serviceType = ServiceType::dineIn;
        awaitTask(till.state.tables().selectTable(tableThree));
        QVERIFY(till.state.order().items.isEmpty());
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
        first->order().serviceType = ServiceType::dineIn;
        first->tables().selectedTable = tableThree;
        QVERIFY(saleRecords::pushCart(*first, {kit::addedLine(1, QStringLiteral("Iced Latte"), 2.5, 1)}));
        const int orderId = *first->order().activeOrderId;
        QTRY_VERIFY_WITH_TIMEOUT(till.state.order().activeOrderId == orderId && !till.state.order().isLoadingOrder(),
                                 10000);
        QCOMPARE(till.state.order().items.size(), 1);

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
            QVERIFY(closeSuccessDialog(till));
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
            QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
            QCOMPARE(elsewhere, notice);
            QCOMPARE(toastTexts(), QStringList{notice});
            QVERIFY(till.state.order().items.isEmpty());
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
        sellThroughStandIn(till, printerUp);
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
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        QVERIFY(till.state.order().items.isEmpty());
        QCOMPARE(till.state.checkout().cashReceived, 0.0);
        QVERIFY(toastTexts().contains(::tr(QStringLiteral("payment_successful"))));
        QVERIFY(till.state.checkout().isPaymentSuccess());
        QCOMPARE(till.state.checkout().paidSale->amount, 12.30);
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
        sellThroughStandIn(till, true);
        till.state.settings().printerLocationConfigs[0].openSuccessfulPaymentDialogAfterDone = false;
        PaymentSuccessDialog::setPaidStateDurationForTesting(300);
        CheckoutDialog* dialog = till.open();
        QTest::keyClick(dialog, Qt::Key_Enter);
        QTRY_VERIFY_WITH_TIMEOUT(till.state.order().items.isEmpty(), 15000);
        QTRY_COMPARE(till.stack.modalCount(), 0);
        QVERIFY(till.state.checkout().isPaymentSuccess());
        QCOMPARE(till.state.checkout().paidSale->paymentMethod.text(), QStringLiteral("Cash"));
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
        QCOMPARE(till.state.checkout().paidSale->paymentMethod.text(), tender);
    }

    // Card: the name through the letter keyboard or the physical letters, the suffix and the
    // approval code through the pad with their limits; all written through at once.
    void cardFieldsTypeTheirOwnWay()
    {
        Till till;
        till.state.settings().enableCardPaymentMethod = true;
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Card"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(named<QWidget>(dialog, QStringLiteral("cardPane"))->isVisible());
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cardName);
        QVERIFY(named<QWidget>(dialog, QStringLiteral("letterKeyboard"))->isVisible());
        tap(dialog, QStringLiteral("letter_J"));
        tap(dialog, QStringLiteral("letter_space"));
        keys(dialog, QStringLiteral("d1"));
        QCOMPARE(till.state.checkout().cardName, QStringLiteral("J D"));
        QCOMPARE(till.text(QStringLiteral("cardNameValue")), QStringLiteral("J D"));

        tap(dialog, QStringLiteral("cardSuffixField"));
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("letterKeyboard"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("cardSuffixValue")), QStringLiteral("-"));
        keys(dialog, QStringLiteral("42421"));
        QTest::keyClick(dialog, Qt::Key_A); // not a digit: refused here
        QCOMPARE(till.state.checkout().cardSuffix, QStringLiteral("4242"));
        tap(dialog, QStringLiteral("approvalCodeField"));
        for (int i = 0; i < 7; ++i)
            tap(named<QWidget>(dialog, QStringLiteral("cardPane")), QStringLiteral("key_%1").arg(i + 1));
        QCOMPARE(till.state.checkout().approvalCode, QStringLiteral("123456"));
        tap(dialog, QStringLiteral("cardSuffixClear"));
        QVERIFY(till.state.checkout().cardSuffix.isEmpty());
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::approvalCode);
        QCOMPARE(till.state.checkout().cardName, QStringLiteral("J D"));
    }

    // A back-office tender's colour and icon, as its record writes them.
    void tenderColourAndIcon_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QColor>("shown");
        QTest::addColumn<int>("kind");
        const QColor fallback(0x4F, 0x46, 0xE5);
        using K = AppIcons::Kind;
        const auto row = [](const char* name, const char* colour, const char* icon, const char* type, QColor shown,
                            K kind) {
            QTest::newRow(name) << QString::fromUtf8(colour) << QString::fromUtf8(icon) << QString::fromUtf8(type)
                                << shown << int(kind);
        };
        row("six digits, credit card", "#0EA5E9", "credit-card", "Custom", QColor(0x0E, 0xA5, 0xE9), K::creditCard);
        row("eight digits, id card", "800EA5E9", "idcard", "Custom", QColor(0x0E, 0xA5, 0xE9, 0x80), K::membershipCard);
        row("absent, qr code", "", "qrcode", "Custom", fallback, K::qrCode);
        row("not hexadecimal, bank by type", "#teal", "", "Bank", fallback, K::bank);
        row("three digits: transparent", "#FFF", " Wallet ", "Custom", QColor::fromRgba(0x00000FFF), K::wallet);
        row("cash icon", "#10b981", "money", "Custom", QColor(0x10, 0xB9, 0x81), K::banknotes);
        row("swap", "#10b981", "swap_horiz", "Custom", QColor(0x10, 0xB9, 0x81), K::swap);
        row("no type: custom, a wallet", "", "", "", fallback, K::wallet);
        row("mobile", "", "", "Mobile", fallback, K::wallet);
        row("bank before mobile", "", "", "Mobile Banking", fallback, K::bank);
    }
    void tenderColourAndIcon()
    {
        QFETCH(QString, colour);
        QFETCH(QString, icon);
        QFETCH(QString, type);
        QFETCH(QColor, shown);
        QFETCH(int, kind);
        QCOMPARE(CheckoutDialog::tenderColour(colour, QColor(0x4F, 0x46, 0xE5)).rgba(), shown.rgba());
        QCOMPARE(int(CheckoutDialog::tenderIcon(icon, type)), kind);
    }

    // The pane of any other tender wears the tender's colour: its header tinted, an icon square,
    // the name, the code, the drawer badge when the tender kicks it, and the amount due.
    void otherTenderWearsItsColour_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"kh", "en"})
            for (const QSize size : {QSize(1024, 768), QSize(1366, 768)})
                QTest::addRow("%s-%dx%d", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size;
    }
    void otherTenderWearsItsColour()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const InterfaceLanguage shown(language == QLatin1String("kh") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        PaymentMethod transfer = bankTransfer();
        transfer.colorHex = QStringLiteral("#0EA5E9");
        transfer.icon = QStringLiteral("bank");
        transfer.openCashDrawer = true;
        till.state.catalogue().paymentMethods.append(transfer);
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        CheckoutDialog* dialog = till.open();
        const QColor sky(0x0E, 0xA5, 0xE9);
        auto* name = named<QLabel>(dialog, QStringLiteral("otherName"));
        QCOMPARE(name->palette().color(QPalette::WindowText), sky);
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("otherTotal"))->palette().color(QPalette::WindowText), sky);
        QCOMPARE(till.text(QStringLiteral("otherCode")), QStringLiteral("BT"));
        auto* kick = named<QLabel>(dialog, QStringLiteral("otherDrawerKick"));
        QVERIFY(kick->isVisible());
        QCOMPARE(kick->text(), ::tr(QStringLiteral("drawer_kick")));
        auto* icon = named<QLabel>(dialog, QStringLiteral("otherIcon"));
        QVERIFY(icon->isVisible());
        QVERIFY(!icon->pixmap().isNull());
        // The header is a wash of the tender's colour, not the card's white.
        auto* header = named<QWidget>(dialog, QStringLiteral("otherHeader"));
        const QImage picture = header->grab().toImage();
        const QColor wash = picture.pixelColor(picture.width() / 2, picture.height() - 4);
        QVERIFY2(wash.blue() > wash.red() + 8, qPrintable(wash.name()));
        saveScreenshot(&till.stack,
                       QStringLiteral("checkout-other-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));

        // A tender that does not kick the drawer has no badge.
        dialog->done();
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        till.state.catalogue().paymentMethods.last().openCashDrawer = false;
        dialog = till.open();
        QVERIFY(!named<QLabel>(dialog, QStringLiteral("otherDrawerKick"))->isVisible());
    }

    // A tender that requires a reference: Proceed reads "Enter Reference #" and neither it nor
    // Enter completes anything until a digit is typed; clearing it blocks again.
    void requiredReferenceBlocksProceed()
    {
        Till till;
        till.state.catalogue().paymentMethods.append(bankTransfer());
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(named<QWidget>(dialog, QStringLiteral("otherPane"))->isVisible());
        QCOMPARE(till.text(QStringLiteral("otherName")), QStringLiteral("Bank Transfer"));
        QVERIFY(till.text(QStringLiteral("otherAccount")).contains(QStringLiteral("Kirralo Cafe")));
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::reference);
        auto* proceed = till.button(QStringLiteral("checkoutProceed"));
        QVERIFY(!proceed->isEnabled());
        QCOMPARE(proceed->text(), QStringLiteral("Enter Reference #"));
        QCOMPARE(till.text(QStringLiteral("referenceCaption")),
                 QStringLiteral("Transaction Ref / Slip # * (Required)"));
        QTest::keyClick(dialog, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());
        QCOMPARE(till.state.order().items.size(), 1);

        tap(named<QWidget>(dialog, QStringLiteral("otherPane")), QStringLiteral("key_7"));
        QCOMPARE(till.state.checkout().transactionRef, QStringLiteral("7"));
        QVERIFY(proceed->isEnabled());
        QCOMPARE(proceed->text(), QStringLiteral("Proceed to Paid"));
        tap(dialog, QStringLiteral("referenceClear"));
        QVERIFY(!proceed->isEnabled());
        QCOMPARE(till.text(QStringLiteral("referenceValue")), QStringLiteral("Tap to enter reference code"));
    }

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
        QVERIFY(closeSuccessDialog(till));
        QVERIFY(till.state.order().items.isEmpty());
        const QStringList written = writes();
        QCOMPARE(written.count(QStringLiteral("POST /api/membership-cards/pay")), 1);
        QCOMPARE(written.last(), QStringLiteral("POST /api/membership-cards/pay"));
        QVERIFY(written.size() >= 2 && written[written.size() - 2].startsWith(QStringLiteral("PUT /api/orders/")));
        QVERIFY(!till.state.checkout().scannedMembershipCard);
        QCOMPARE(till.state.checkout().membershipBalance, std::optional<double>(20.0));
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
        QCOMPARE(till.state.order().items.size(), 1);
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
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Cash"));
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
        QVERIFY(closeSuccessDialog(till));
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
            QVERIFY(!till.state.checkout().scannedMembershipCard);
            QVERIFY(paneText(QStringLiteral("membershipStatus")).startsWith(QStringLiteral("Sufficient balance")));
            tap(dialog, QStringLiteral("checkoutProceed"));
            QTRY_VERIFY(!dialog->findChild<QLabel*>(QStringLiteral("checkoutError"))->isHidden());
            QCOMPARE(till.text(QStringLiteral("checkoutError")),
                     QStringLiteral("Please select a Membership Card for payment."));
        } else {
            QCOMPARE(till.state.checkout().scannedMembershipCard->cardNumber, QStringLiteral("MB-0001"));
            QCOMPARE(paneText(QStringLiteral("membershipStatus")),
                     QStringLiteral("Insufficient balance! Short by $0.01. Top-up required."));
            QVERIFY(!proceed->isEnabled());
            QTest::mouseClick(proceed, Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        QCOMPARE(till.stack.topModal(), dialog);
        QCOMPARE(writes(), QStringList());
        QCOMPARE(till.state.order().items.size(), 1);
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
        QCOMPARE(till.state.order().items.size(), 1);
        QVERIFY(till.state.checkout().scannedMembershipCard);
    }

    // The card reader opens from a tap on the membership tender (even when it is already
    // chosen) and from the pane's scan button, by touch or by Space; it names the amount it
    // authorises, and Cancel, Escape or a tap beside it close it and end its listening. The pane
    // itself never listens: a checkout that opens on the membership tender waits for the button.
    void cardReaderOpensFromTheTenderAndTheScanButton()
    {
        Till till(QStringLiteral("USD"), 5.00);
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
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

    // The tender tabs: equal tiles sharing the row's width less 16 px, none under 100 px, in one
    // row that scrolls sideways when tiles of 100 px and their 4 px margins do not fit; the keys
    // reach and choose a tile out of sight; a name too long for its tile ends in an ellipsis.
    void tenderTilesShareOneRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("extra"); // back-office tenders beside the three built-in tabs
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("1366 two tabs fit") << QSize(1366, 768) << -1 << false;
        QTest::newRow("1366 three tabs fit") << QSize(1366, 768) << 0 << false;
        QTest::newRow("1024 seven tabs at the least width") << QSize(1024, 768) << 4 << true;
        QTest::newRow("narrow one column, five tabs") << QSize(600, 1000) << 2 << true;
    }
    void tenderTilesShareOneRow()
    {
        QFETCH(QSize, size);
        QFETCH(int, extra);
        QFETCH(bool, scrolls);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().enableMembershipCard = extra >= 0;
        // Choosing KHQR asks the gateway for a code: a closed port answers at once.
        till.state.settings().abaApiUrl = QStringLiteral("http://127.0.0.1:1/purchase");
        const QString longName = QStringLiteral("Wing Money Transfer Wallet Account");
        for (int i = 0; i < extra; ++i) {
            PaymentMethod transfer = bankTransfer();
            transfer.id = 20 + i;
            transfer.name = i == 0 ? longName : QStringLiteral("Bank %1").arg(i);
            transfer.code = QStringLiteral("B%1").arg(i);
            till.state.catalogue().paymentMethods.append(transfer);
        }
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QTest::qWait(50); // posted layout passes
        auto* row = named<QScrollArea>(dialog, QStringLiteral("checkoutTenderRow"));
        const QList<QPushButton*> tiles = row->widget()->findChildren<QPushButton*>(QRegularExpression("^tender_"));
        const int count = std::max(extra, 0) + (extra >= 0 ? 3 : 2);
        QCOMPARE(tiles.size(), count);
        const int width = row->viewport()->width();
        QVERIFY(width > 200);
        const int tile = std::max(100, (width - 16) / count);
        QCOMPARE(scrolls, (width - 16) / count < 100);
        const int margin = scrolls ? 4 : 2; // apart from each other and the ends
        int free = margin;                  // where the next tile may start
        for (QPushButton* button : tiles) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->width(), tile);
            QCOMPARE(button->y(), tiles.first()->y());
            QVERIFY2(button->x() >= free, qPrintable(button->objectName()));
            free = button->x() + tile + 2 * margin;
        }
        QVERIFY(free - margin <= row->widget()->width());
        QCOMPARE(row->horizontalScrollBar()->maximum() > 0, scrolls);
        QVERIFY(tiles.last()->height() >= AppTheme::Size::touch);
        // The whole tile row stands inside the visible row, bar and all.
        QVERIFY(row->viewport()->height() >= tiles.first()->height());
        if (extra > 0) {
            auto* wing = named<QPushButton>(dialog, QStringLiteral("tender_") + longName);
            auto* name = named<QLabel>(wing, QStringLiteral("tenderName"));
            QVERIFY(name->text().endsWith(QChar(0x2026)));
            QCOMPARE(wing->toolTip(), longName);
            QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) < tile);
            QVERIFY(wing->rect().contains(name->geometry()));
        }

        // To the last tile by keys: it scrolls into sight and Enter chooses it.
        QTest::keyClick(dialog, Qt::Key_Backtab);
        QTRY_VERIFY(tiles.first()->hasFocus());
        for (int i = 1; i < count; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(tiles.last()->hasFocus());
        const QRect seen(tiles.last()->mapTo(row->viewport(), QPoint(0, 0)), tiles.last()->size());
        QVERIFY(row->viewport()->rect().contains(seen));
        QTest::keyClick(tiles.last(), Qt::Key_Return);
        QCOMPARE(till.state.checkout().paymentMethod.text(), tiles.last()->property("tenderKey").toString());
        QVERIFY(tiles.last()->isChecked());
    }

    // The tender row at both window sizes in Khmer and English: the built-in three, and four
    // scrolled to either end.
    void lookTenders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transfer");
        QTest::newRow("km 1024") << "km" << QSize(1024, 768) << true;
        QTest::newRow("km 1366") << "km" << QSize(1366, 768) << true;
        QTest::newRow("en 1024") << "en" << QSize(1024, 768) << true;
        QTest::newRow("en 1366") << "en" << QSize(1366, 768) << true;
        QTest::newRow("km 1024 built-in") << "km" << QSize(1024, 768) << false;
        QTest::newRow("en 1366 built-in") << "en" << QSize(1366, 768) << false;
    }
    void lookTenders()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, transfer);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 12.30, size);
        till.state.settings().setLanguage(language);
        if (transfer) {
            PaymentMethod method = bankTransfer();
            method.name = QStringLiteral("Wing Money Transfer Wallet Account");
            till.state.catalogue().paymentMethods.append(method);
        }
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        saveScreenshot(&till.stack, QStringLiteral("checkout_tenders_") + tag);
        QScrollBar* bar = named<QScrollArea>(dialog, QStringLiteral("checkoutTenderRow"))->horizontalScrollBar();
        bar->setValue(bar->maximum());
        saveScreenshot(&till.stack, QStringLiteral("checkout_tenders_end_") + tag);
    }

    // ---- KHQR ---------------------------------------------------------------------------------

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
        QCOMPARE(till.state.checkout().selectedQrCurrency, CurrencyCode::khr);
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
        QVERIFY(closeSuccessDialog(till));
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        QVERIFY(till.state.order().items.isEmpty());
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
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        QVERIFY(!till.state.khqr().isPolling());
        QVERIFY(till.state.khqr().pollingTranId().isEmpty());
        QCOMPARE(till.stack.modalCount(), 0);
        QCOMPARE(till.state.order().items.size(), 1);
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
            QVERIFY(closeSuccessDialog(till));
            QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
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
            QCOMPARE(till.state.order().items.size(), 1);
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
        if (state.order().serviceType != ServiceType::takeaway) {
            auto* chooser = named<QComboBox>(screen, QStringLiteral("serviceTypeChooser"));
            const int takeaway = chooser->findText(QStringLiteral("Takeaway"));
            QVERIFY(takeaway >= 0);
            chooser->setCurrentIndex(takeaway);
            emit chooser->activated(takeaway);
            QTRY_COMPARE(state.order().serviceType, ServiceType::takeaway);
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
        QTRY_COMPARE(state.order().items.size(), 1);
        QCOMPARE(state.order().items.at(0).selectedModifiers.size(), 2);
        settle();
        // Bakery lies below the fold of the category column: scrolled to first, as a finger would.
        named<QScrollArea>(screen, QStringLiteral("categoryScroll"))
            ->ensureWidgetVisible(named<QWidget>(screen, QStringLiteral("category_4")));
        tap(screen, QStringLiteral("category_4"));
        QCOMPARE(state.catalogue().selectedCategoryId, 4);
        tapTile(16); // Butter Croissant
        QTRY_COMPARE(state.order().items.size(), 2);
        tapTile(17); // Banana Cake
        QTRY_COMPARE(state.order().items.size(), 3);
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
        QCOMPARE(state.checkout().cashReceivedUsd, inRiel ? 0.0 : 10.0);
        QCOMPARE(state.checkout().cashReceivedKhr, inRiel ? 41000.0 : 0.0);
        QCOMPARE(state.checkout().cashReceived, 10.0);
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
        QVERIFY(state.order().items.isEmpty());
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
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive);
        PaymentMethod transfer = bankTransfer();
        transfer.accountNumber = QStringLiteral("000 123 456");
        till.state.catalogue().paymentMethods.append(transfer);
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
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
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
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
        till.state.checkout().paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
        if (balance >= 0)
            till.state.checkout().acceptMembershipCard(demoCard(balance), QStringLiteral("Sophea Lim"));
        QVERIFY(till.open());
        saveScreenshot(
            &till.stack,
            QStringLiteral("checkout_member_%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
};

KIRRALO_TEST_MAIN(TestCheckoutDialog)
} // namespace test_checkout_dialog
#include "test_checkout_dialog.moc"
