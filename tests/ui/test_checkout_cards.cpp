#include "backoffice_fixture.h"
#include "builders.h"
#include "checkout_seed.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/payment_method.h"
#include "models/stored_word.h"
#include "root/drawer_entries.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "screens/common/drawer_menu.h"
#include "screens/membership/employee_card_dialog.h"
#include "screens/membership/membership_card_dialog.h"
#include "screens/sale/serial_selection_dialog.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "till_suite.h"
#include "toast_watch.h"
#include "ui/kit/app_theme.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

namespace test_checkout_cards {

// The checkout's tender tabs by keyboard alone, the faces of another tender's pane, and the
// membership card search when the back office's list fails; against the stand-in back office.
namespace {
using Json = nlohmann::ordered_json;

QString text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The shared till in `language` at `size`, its window active for the keys.
struct Till : CheckoutTill {
    explicit Till(QSize size = {1366, 768}, const QString& language = QStringLiteral("en"))
        : CheckoutTill(QStringLiteral("USD"), 12.30, size)
    {
        state.settings().setLanguage(language);
        stack.activateWindow();
    }
};

// The till's bank transfer, with where the money goes.
PaymentMethod bankTransfer()
{
    PaymentMethod transfer = CheckoutTill::bankTransfer();
    transfer.code = QStringLiteral("BT-01");
    transfer.accountNumber = QStringLiteral("000 123 456");
    transfer.note = QStringLiteral("Show the slip to the cashier");
    return transfer;
}

// One key down and up at the window, as the platform delivers a keyboard's keys.
void press(QWidget* anyWidget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& typed = {})
{
    QWindow* window = anyWidget->window()->windowHandle();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, typed);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, typed);
    QCoreApplication::sendEvent(window, &up);
    QCoreApplication::processEvents(); // what the keys set going, as between two real presses
}
void type(QWidget* anyWidget, const QString& digits)
{
    for (const QChar c : digits)
        press(anyWidget, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c));
}

QString focusedTender()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->property("tenderKey").toString() : QString();
}

// Whether the widget shows the keyboard's ring: the ring's colour all along its edge (nothing
// else on a tender chip wears it).
bool wearsFocusRing(QWidget* widget, const QColor& ring)
{
    const QImage picture = widget->grab().toImage();
    int hits = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            hits += std::abs(c.red() - ring.red()) < 24 && std::abs(c.green() - ring.green()) < 24
                && std::abs(c.blue() - ring.blue()) < 24;
        }
    return hits > picture.width() + picture.height();
}

// GETs of the stand-in's card look-up since the journal was reset.
int lookups(const Json& journal)
{
    int count = 0;
    for (const Json& entry : journal)
        count += entry.value("method", std::string()) == "GET"
            && text(entry.value("path", Json())).startsWith(QStringLiteral("/api/membership-cards/lookup/"));
    return count;
}
} // namespace

class TestCheckoutCards : public QObject {
    Q_OBJECT
    TillSuite m_suite{IntegrationOptions{.printers = 1}};
    IntegrationFixture& m_env = m_suite.env;
    BackofficeFixture& m_backoffice = m_env.backoffice();

private slots:
    void initTestCase() { TillSuite::setUp(); }
    void init()
    {
        TillSuite::reset();
        QVERIFY(m_env.prepare());
    }
    void cleanup() { m_suite.env.verifyNothingReopened(); }

    // A cashier without a mouse reaches every tender: Tab round the pane's fields (and the quick
    // amounts) lands on the chosen tender with a ring, the arrows go round the row, Enter or Space
    // chooses and hands the keys back to the pane. The back office stores what was chosen.
    void tendersByKeyboardAlone_data()
    {
        QTest::addColumn<bool>("cash");
        QTest::newRow("transfer with its reference, chosen by Enter") << false;
        QTest::newRow("back to cash in two currencies, chosen by Space") << true;
    }
    void tendersByKeyboardAlone()
    {
        QFETCH(bool, cash);
        Till till;
        m_suite.sellThrough(till.state);
        till.state.catalogue().paymentMethods.append(bankTransfer());
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(&till.stack));
        QTRY_COMPARE(QApplication::focusWidget(), dialog);

        // In the cash pane Tab goes from the dollars to the riel, on through the quick amounts to
        // the tabs; Shift+Tab from the dollars reaches the tabs at once.
        press(dialog, Qt::Key_Tab);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cashKhr);
        QCOMPARE(QApplication::focusWidget(), dialog);
        press(dialog, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget()->objectName().startsWith(QLatin1String("quickCash_")));
        press(dialog, Qt::Key_Tab);
        QTRY_COMPARE(focusedTender(), QStringLiteral("Cash"));
        press(dialog, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog);
        QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cashUsd);
        press(dialog, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(focusedTender(), QStringLiteral("Cash"));
        auto* cashTab = named<QPushButton>(dialog, QStringLiteral("tender_Cash"));
        QVERIFY(wearsFocusRing(cashTab, AppTheme::light().focusRing));
        // Left from the first tab goes round to the last; Right back to the first.
        press(dialog, Qt::Key_Left);
        QCOMPARE(focusedTender(), QStringLiteral("Bank Transfer"));
        QVERIFY(!wearsFocusRing(cashTab, AppTheme::light().focusRing));
        press(dialog, Qt::Key_Right);
        QCOMPARE(focusedTender(), QStringLiteral("Cash"));
        press(dialog, Qt::Key_Left);
        press(dialog, cash ? Qt::Key_Space : Qt::Key_Return, Qt::NoModifier, cash ? QStringLiteral(" ") : QString());
        QCOMPARE(till.state.checkout().paymentMethod().text(), QStringLiteral("Bank Transfer"));
        QCOMPARE(QApplication::focusWidget(), dialog);
        QVERIFY(named<QWidget>(dialog, QStringLiteral("otherPane"))->isVisible());

        if (cash) {
            // Tab from a pane without cash fields goes to the tabs, on the chosen one.
            press(dialog, Qt::Key_Tab);
            QTRY_COMPARE(focusedTender(), QStringLiteral("Bank Transfer"));
            press(dialog, Qt::Key_Right); // round to the first
            QCOMPARE(focusedTender(), QStringLiteral("Cash"));
            press(dialog, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCOMPARE(till.state.checkout().paymentMethod().text(), QStringLiteral("Cash"));
            QCOMPARE(QApplication::focusWidget(), dialog);
            type(dialog, QStringLiteral("20"));
            press(dialog, Qt::Key_Tab);
            QCOMPARE(dialog->entry().activeField(), CheckoutEntry::Field::cashKhr);
            type(dialog, QStringLiteral("4000"));
            QCOMPARE(till.state.checkout().cashReceived(), 21.0);
        } else {
            type(dialog, QStringLiteral("4321"));
            QCOMPARE(till.state.checkout().transactionRef(), QStringLiteral("4321"));
        }
        press(dialog, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()), 15000);

        const Json orders = m_backoffice.data()["orders"];
        QCOMPARE(orders.size(), size_t(1));
        const Json& order = orders[0];
        QCOMPARE(text(order["status"]), QStringLiteral("Invoice"));
        QCOMPARE(order["paidAmount"].get<double>(), 12.30);
        if (cash) {
            QCOMPARE(text(order["paymentMethod"]), QStringLiteral("Cash"));
            QCOMPARE(order["cashReceived"].get<double>(), 21.0);
            QCOMPARE(order["cashChange"].get<double>(), 8.70);
            QVERIFY(order["transactionNumber"].is_null());
        } else {
            QCOMPARE(text(order["paymentMethod"]), QStringLiteral("Bank Transfer"));
            QCOMPARE(text(order["transactionNumber"]), QStringLiteral("4321"));
            QVERIFY(order["cashReceived"].is_null());
        }
    }

    // Another tender's pane: the code, the account number and a typed reference in a fixed-width
    // face, the note in italics, the empty reference's hint light and regular, the required
    // caption orange, and a tender without a colour of its own in indigo.
    void otherTenderFaces_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en light") << "en" << false;
        QTest::newRow("km dark") << "km" << true;
    }
    void otherTenderFaces()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till({1366, 768}, language);
        till.state.settings().isDarkMode = dark;
        till.state.catalogue().paymentMethods.append(bankTransfer());
        kit::seed(till.state.checkout()).paymentMethod =
            StoredWord<PaymentKind>::fromStored(QStringLiteral("Bank Transfer"));
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        const auto fixedPitch = [&](const QString& name) {
            auto* label = named<QLabel>(dialog, name);
            return label && QFontInfo(label->font()).fixedPitch();
        };
        const auto ink = [&](const QString& name) {
            return named<QLabel>(dialog, name)->palette().color(QPalette::WindowText);
        };
        QVERIFY(fixedPitch(QStringLiteral("otherCode")));
        QVERIFY(fixedPitch(QStringLiteral("otherAccountNumber")));
        QCOMPARE(named<QLabel>(dialog, QStringLiteral("otherAccountNumber"))->text(), QStringLiteral("000 123 456"));
        QVERIFY(!fixedPitch(QStringLiteral("otherAccount")));
        QVERIFY(!named<QLabel>(dialog, QStringLiteral("otherAccount"))->font().italic());
        QVERIFY(named<QLabel>(dialog, QStringLiteral("otherNote"))->font().italic());
        const AppTheme& theme = AppTheme::forMode(dark);

        // Empty reference: light, regular hint in the family of every text; required caption orange.
        auto* value = named<QLabel>(dialog, QStringLiteral("referenceValue"));
        QCOMPARE(value->text(), ::tr(QStringLiteral("tap_to_enter_reference")));
        QCOMPARE(ink(QStringLiteral("referenceValue")), theme.faint);
        QVERIFY(!value->font().bold());
        QVERIFY(!fixedPitch(QStringLiteral("referenceValue")));
        QCOMPARE(ink(QStringLiteral("referenceCaption")), QColor::fromRgba(0xFFEF6C00));
        // A typed reference: bold, fixed-width; the caption steps back to grey.
        type(dialog, QStringLiteral("4321"));
        QCoreApplication::processEvents();
        QCOMPARE(value->text(), QStringLiteral("4321"));
        QVERIFY(value->font().bold());
        QVERIFY(fixedPitch(QStringLiteral("referenceValue")));
        QCOMPARE(ink(QStringLiteral("referenceCaption")), theme.textSecondary);
        // No colour of its own: indigo.
        QCOMPARE(ink(QStringLiteral("otherName")), QColor::fromRgba(0xFF4F46E5));
        saveScreenshot(&till.stack,
                       QStringLiteral("checkout_cards_other_%1_%2").arg(language, dark ? "dark" : "light"));

        // Without account details there is no box.
        dialog->done();
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());
        PaymentMethod& transfer = till.state.catalogue().paymentMethods.last();
        transfer.accountName.reset();
        transfer.accountNumber.reset();
        transfer.note.reset();
        dialog = till.open();
        QVERIFY(!named<QWidget>(dialog, QStringLiteral("otherAccountBox"))->isVisible());
    }

    // The card search when the back office's list fails, or its look-up after an empty list
    // fails: the code is looked up once more, and only a failure of that too is a search error.
    void cardSearchLooksUpOnceMore_data()
    {
        QTest::addColumn<int>("listStatus"); // 500: the list fails; 200: it answers empty
        QTest::addColumn<int>("failedLookups");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("lookupsMade");
        QTest::newRow("list fails, look-up finds") << 500 << 0 << true << 1;
        QTest::newRow("list fails, look-up fails") << 500 << -1 << false << 1;
        QTest::newRow("empty list, look-up fails once, then finds") << 200 << 1 << true << 2;
        QTest::newRow("empty list, look-ups fail") << 200 << -1 << false << 2;
    }
    void cardSearchLooksUpOnceMore()
    {
        QFETCH(int, listStatus);
        QFETCH(int, failedLookups);
        QFETCH(bool, found);
        QFETCH(int, lookupsMade);
        Till till;
        m_backoffice.aim(till.state.api());
        Json list{{"method", "GET"}, {"path", "/api/membership-cards"}, {"times", -1}, {"status", listStatus}};
        list["body"] = listStatus == 200 ? "[]" : R"({"message":"List unavailable"})";
        QVERIFY(m_backoffice.script(list));
        if (failedLookups != 0)
            QVERIFY(m_backoffice.script({{"method", "GET"},
                                         {"path", "/api/membership-cards/lookup/MB-0001"},
                                         {"times", failedLookups},
                                         {"status", 503},
                                         {"body", R"({"message":"Look-up unavailable"})"}}));
        QVERIFY(m_backoffice.resetJournal());
        MembershipCardDialog::open(till.page, till.state);
        QCoreApplication::processEvents();
        auto* dialog = qobject_cast<MembershipCardDialog*>(till.stack.topModal());
        QVERIFY(dialog);
        awaitTask(dialog->performSearch(QStringLiteral("MB-0001")));
        QCOMPARE(lookups(m_backoffice.settledJournal()), lookupsMade);
        if (found) {
            QVERIFY(dialog->selectedCard());
            QCOMPARE(dialog->selectedCard()->cardNumber, QStringLiteral("MB-0001"));
            QCOMPARE(dialog->cards().size(), 1);
            QVERIFY(toastTexts().isEmpty());
        } else {
            QVERIFY(!dialog->selectedCard());
            QCOMPARE(toastTexts().size(), 1);
            QVERIFY2(toastTexts().first().startsWith(::tr(QStringLiteral("search_error"))),
                     qPrintable(toastTexts().first()));
        }
        QVERIFY(m_backoffice.clearScripts());
    }

    // Under 600 pixels wide a card dialog is its share of the window, not cut by the margin round
    // other dialogs: 95 % wide, 85 % (employees) or 90 % (membership) high.
    void narrowCardDialogsTakeTheirShare()
    {
        Till till({560, 800});
        EmployeeCardDialog::open(till.page, till.state);
        QTRY_VERIFY(qobject_cast<EmployeeCardDialog*>(till.stack.topModal()));
        QCOMPARE(till.stack.topModal()->size(), QSize(532, 680));
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_employee_560x800"));
        till.stack.topModal()->done();
        QTRY_COMPARE(till.stack.modalCount(), 0);
        MembershipCardDialog::open(till.page, till.state);
        QTRY_VERIFY(qobject_cast<MembershipCardDialog*>(till.stack.topModal()));
        QCOMPARE(till.stack.topModal()->size(), QSize(532, 720));
        till.stack.topModal()->done();
        QTRY_COMPARE(till.stack.modalCount(), 0);
        // The serial picker likewise: 95 % by 85 % under 600 pixels wide, 620 by 680 above.
        m_backoffice.aim(till.state.api());
        auto* serials = new SerialSelectionDialog(till.state, kit::product(5, QStringLiteral("Phone"), 300),
                                                  std::nullopt, {}, nullptr);
        till.stack.openModal(serials, true);
        QTRY_COMPARE(till.stack.topModal(), serials);
        QCOMPARE(serials->size(), QSize(532, 680));
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_serials_560x800"));
        till.stack.resize(1024, 768);
        QTRY_COMPARE(serials->size(), QSize(620, 680));
    }

    // The success dialog names a built-in tender in the screen's language, whatever the word the
    // sale stored; a tender the back office named stays as named.
    void successDialogNamesTheTenderInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("key");
        for (const char* language : {"km", "en", "zh"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("%s cash", language) << code << "Cash"
                                               << "cash";
            QTest::addRow("%s membership card", language) << code << "MembershipCard"
                                                          << "member_card";
            QTest::addRow("%s card", language) << code << "Card"
                                               << "card";
            QTest::addRow("%s back-office tender", language) << code << "Bank Transfer"
                                                             << "";
        }
    }
    void successDialogNamesTheTenderInTheScreensLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, tender);
        QFETCH(QString, key);
        const InterfaceLanguage shown(language == QLatin1String("km")       ? QLocale::Khmer
                                          : language == QLatin1String("zh") ? QLocale::Chinese
                                                                            : QLocale::English);
        Till till(QSize(1024, 768), language);
        const nlohmann::ordered_json receipt{{"orderNumber", "INV-7"},
                                             {"waitingNumber", nullptr},
                                             {"paymentMethod", tender.toStdString()},
                                             {"totalAmount", 12.30},
                                             {"selectedQrCurrency", nullptr}};
        PaymentSuccessDialog::open(till.page, till.state, receipt);
        QTRY_VERIFY(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()));
        const QString expected = key.isEmpty() ? tender : AppLocalizations(language).translate(key);
        QCOMPARE(till.text(QStringLiteral("paidTender")), expected);
        if (language != QLatin1String("en") && !key.isEmpty())
            QVERIFY(!till.text(QStringLiteral("paidTender")).contains(tender));
        // The sale keeps the stored word; only what is shown changes.
        QCOMPARE(till.state.checkout().paidSale()->paymentMethod.text(), tender);
    }

    // Pictures for a person: the checkout (cash and another tender), the membership card dialog
    // with a card, and the drawer's card rows, in Khmer and English at the two sizes and narrow.
    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : {"km", "en"})
            for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(560, 800)})
                QTest::addRow("%s_%dx%d", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size;
    }
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("KIRRALO_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Till till(size, language);
        m_backoffice.aim(till.state.api());
        till.state.catalogue().paymentMethods.append(bankTransfer());
        CheckoutDialog* dialog = till.open();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(&till.stack));
        press(dialog, Qt::Key_Backtab, Qt::ShiftModifier); // the ring on the cash tab
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_cash_") + tag);
        press(dialog, Qt::Key_Left);
        press(dialog, Qt::Key_Return);
        type(dialog, QStringLiteral("88"));
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_transfer_") + tag);
        dialog->done();
        QTRY_VERIFY(!till.state.checkout().isCheckoutActive());

        MembershipCardDialog::open(till.page, till.state);
        QTRY_VERIFY(qobject_cast<MembershipCardDialog*>(till.stack.topModal()));
        auto* cards = qobject_cast<MembershipCardDialog*>(till.stack.topModal());
        awaitTask(cards->performSearch(QStringLiteral("MB-0001")));
        QTRY_VERIFY_WITH_TIMEOUT(!cards->transactions().isEmpty(), 10000);
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_membership_") + tag);
        cards->done();
        QTRY_COMPARE(till.stack.modalCount(), 0);

        const nlohmann::ordered_json paidByCard{{"orderNumber", "INV-7"},
                                                {"waitingNumber", "12"},
                                                {"paymentMethod", "MembershipCard"},
                                                {"totalAmount", 12.30},
                                                {"selectedQrCurrency", nullptr}};
        PaymentSuccessDialog::open(till.page, till.state, paidByCard);
        QTRY_VERIFY(qobject_cast<PaymentSuccessDialog*>(till.stack.topModal()));
        auto* paid = qobject_cast<PaymentSuccessDialog*>(till.stack.topModal());
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_paid_") + tag);
        paid->done();
        QTRY_COMPARE(till.stack.modalCount(), 0);

        registerDrawerEntries();
        till.state.settings().enableMembershipCard = true;
        till.state.settings().businessType = BusinessType::attendanceTracker;
        till.stack.openModal(new DrawerMenu(till.state), true);
        QTRY_VERIFY(qobject_cast<DrawerMenu*>(till.stack.topModal()));
        auto* rows = named<QScrollArea>(till.stack.topModal(), QStringLiteral("drawerScroll"));
        QVERIFY(rows);
        QCoreApplication::processEvents();
        rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum()); // down to the card rows
        saveScreenshot(&till.stack, QStringLiteral("checkout_cards_drawer_") + tag);
    }
};

KIRRALO_TEST_MAIN(TestCheckoutCards)
} // namespace test_checkout_cards
#include "test_checkout_cards.moc"
