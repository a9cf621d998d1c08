#include "builders.h"
#include "integration_fixture.h"
#include "models/money_format.h"
#include "order_seed.h"
#include "screens/cart/cart_dialogs.h"
#include "screens/cart/item_comment_dialog.h"
#include "screens/cart/keypad_dialog.h"
#include "screens/common/supervisor_approval.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "till_suite.h"
#include "ui/layer_stack.h"
#include "widget_taps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace test_cart_dialogs {

// The cart's keypad dialogs, the comment dialog and the supervisor approval, driven by taps,
// with PINs checked by the stand-in back office.
namespace {
using Json = nlohmann::ordered_json;

// Sets the program's default locale for one scope. The destructor puts the earlier one back even
// when a failed check or a skip returns from the case early, so later cases do not inherit the
// language.
struct InterfaceLanguage {
    // A default-constructed QLocale is the current default, and members are initialised before the
    // constructor's body runs, so this holds the locale from before the change.
    const QLocale before;
    explicit InterfaceLanguage(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~InterfaceLanguage() { QLocale::setDefault(before); }
};

NotePreset preset(int id, const QString& text, const QString& category)
{
    NotePreset p;
    p.id = id;
    p.text = text;
    p.category = category;
    return p;
}
} // namespace

// The order of the members matters: m_backoffice refers into m_env and follows it, and m_window
// follows m_state, so that the dialogs are destroyed before the state they were opened on.
class TestCartDialogs : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<PosState> m_state;
    std::unique_ptr<LayerStack> m_window;
    // The time the supervisor lockout sees, in milliseconds. It is not set back between cases; it
    // only moves forward, and each case has a new lockout that measures from wherever it stands.
    qint64 m_nowMs = 1000;

    QWidget* anchor() const { return m_window->page(); }
    // Asked anew at each use, because an approval can lie over a keypad and the dialog on top
    // changes during a case.
    ModalDialog* top() const { return m_window->topModal(); }
    // Null while another kind of dialog is on top, such as the PIN dialog over a keypad.
    KeypadDialog* keypad() const { return qobject_cast<KeypadDialog*>(top()); }
    // The text as the cashier sees it, with its sign, such as $12.5 or 0%.
    // keypad()->entry().text() gives the bare figure instead.
    QString entryShown() const { return named<QLabel>(top(), QStringLiteral("keypadEntry"))->text(); }
    QString errorShown() const { return named<QLabel>(top(), QStringLiteral("supervisorError"))->text(); }
    // The order's only line, open to direct writes. Cases call this again after an Apply instead
    // of holding on to a reference into the order's list.
    CartItem& line() { return kit::seed(m_state->order()).items[0]; }

    void showWindow(QSize size)
    {
        m_window->resize(size);
        m_window->show();
        m_window->activateWindow();
        // Key events and focus depend on the window being active, so the helper waits for that
        // before any dialog opens.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void press(const QStringList& keys)
    {
        for (const QString& key : keys) {
            // Turns the short keys of the data rows into object names: "." is key_dot, "<" is
            // key_back, and "5" becomes key_5.
            const QString name = key == QLatin1String(".") ? QStringLiteral("key_dot")
                : key == QLatin1String("<")                ? QStringLiteral("key_back")
                                                           : QStringLiteral("key_") + key;
            tap(top(), name);
        }
    }
    void typePin(const QString& pin)
    {
        auto* field = named<QLineEdit>(top(), QStringLiteral("supervisorPin"));
        // The field is disabled during a lockout, so using this helper also asserts that the
        // dialog still takes PINs.
        QVERIFY(field && field->isEnabled());
        field->setText(pin);
        tap(top(), QStringLiteral("supervisorAuthorize"));
    }
    QCoro::Task<bool> approval()
    {
        // The request runs up to its dialog before the caller awaits it. The caller keeps the
        // task, answers the dialog and only then takes the result.
        return SupervisorApproval::request(anchor(), *m_state, QStringLiteral("apply_discounts"));
    }
    int pinChecks()
    {
        // Counts the requests that reached the back office's PIN login. Failures decided on the
        // till, such as an empty PIN, do not show up here.
        int count = 0;
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["path"] == "/api/auth/login-pin")
                ++count;
        return count;
    }

private slots:
    void initTestCase() { TillSuite::setUp(); }
    void init()
    {
        clearToasts();
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>();
        m_backoffice.aim(m_state->api());
        // The function reads m_nowMs at the time of each call, so a case moves the lockout's time
        // just by changing the member.
        m_state->session().supervisorLockout().setClockForTesting([this] { return m_nowMs; });
        // A cashier whose role's rights are the built-in ones (discounts allowed).
        m_state->session().isLoggedIn = true;
        // The approval case checks that this id and the role are unchanged after a supervisor's
        // PIN has been accepted.
        m_state->session().cashierId = QStringLiteral("1");
        m_state->session().roles = {QStringLiteral("cashier")};
        // Take-away needs no table, so the pushes the edits start are harmless.
        m_state->order().presetServiceType(ServiceType::takeaway);
        // One unit at 12.50 makes both the line price and the subtotal 12.50, the figure at which
        // the amount entries below are capped.
        kit::seed(m_state->order()).items = {kit::cartLine(kit::product(1, QStringLiteral("Iced Latte"), 12.5), 1)};
        m_window = std::make_unique<LayerStack>();
        // The page is an empty widget that serves only as the anchor the dialogs are opened from.
        m_window->setPage(new QWidget);
        showWindow(QSize(1366, 768));
    }
    void cleanup()
    {
        // The window goes first, since dialogs still open in it were given the state.
        m_window.reset();
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // ---- keypad entry ------------------------------------------------------------------------

    void keypadEntry_data()
    {
        QTest::addColumn<QString>("dialog");   // order, quantity, line
        QTest::addColumn<QString>("tab");      // percent, amount or none
        QTest::addColumn<QStringList>("keys"); // "<" is backspace
        QTest::addColumn<QString>("entry");
        const QString none;
        // The entry grows 1, 15, 150, and the last is cut to 100.
        QTest::newRow("percent caps at 100") << "order"
                                             << "percent" << QStringList{"1", "5", "0"} << "100";
        QTest::newRow("percent below the cap") << "order"
                                               << "percent" << QStringList{"1", "5"} << "15";
        QTest::newRow("amount caps at the subtotal") << "order"
                                                     << "amount" << QStringList{"2", "0"} << "12.50";
        // 20 is cut to 12.50, which already has its two decimals, so the 9 finds no place and the
        // entry stays.
        QTest::newRow("amount ignores digits after the cap") << "order"
                                                             << "amount" << QStringList{"2", "0", "9"} << "12.50";
        // A point as the first key becomes "0."; the entry then reads 0.2 and 0.25, and the 7 is
        // dropped.
        QTest::newRow("discount keeps two decimals") << "order"
                                                     << "percent" << QStringList{".", "2", "5", "7"} << "0.25";
        QTest::newRow("second point ignored") << "order"
                                              << "percent" << QStringList{".", "2", "."} << "0.2";
        // The dialog opens on the line's quantity of 1. The first key replaces that figure, so the
        // result is 0.257 and not 1.257.
        QTest::newRow("quantity keeps three decimals")
            << "quantity" << none << QStringList{".", "2", "5", "7"} << "0.257";
        QTest::newRow("quantity has no cap") << "quantity" << none << QStringList{"2", "5", "0"} << "250";
        QTest::newRow("backspace to empty gives 0") << "order"
                                                    << "percent" << QStringList{"5", "<"} << "0";
        QTest::newRow("after backspace to 0 a key replaces") << "order"
                                                             << "percent" << QStringList{"5", "<", "7"} << "7";
        // Backspace turns the opening 1 into 0, the 0 key replaces that 0, and the 5 is then added
        // after it. Only the 0 left by a backspace is replaced by the next key; a typed one is
        // kept.
        QTest::newRow("leading zero stays") << "quantity" << none << QStringList{"<", "0", "5"} << "05";
        QTest::newRow("line amount caps at the price") << "line"
                                                       << "amount" << QStringList{"9", "9"} << "12.50";
        QTest::newRow("line percent caps at 100") << "line"
                                                  << "percent" << QStringList{"3", "0", "0"} << "100";
    }
    void keypadEntry()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, tab);
        QFETCH(QStringList, keys);
        QFETCH(QString, entry);
        line().quantity = 1;
        if (dialog == QLatin1String("order"))
            CartDialogs::showOrderDiscount(anchor(), *m_state);
        else if (dialog == QLatin1String("quantity"))
            CartDialogs::showItemQuantity(anchor(), *m_state, line());
        else
            CartDialogs::showItemDiscount(anchor(), *m_state, line());
        QVERIFY(keypad());
        // The tab comes before the keys because changing it sets the entry back to 0. Quantity
        // rows have no tab and skip this.
        if (tab == QLatin1String("percent"))
            tap(top(), QStringLiteral("tabPercent"));
        else if (tab == QLatin1String("amount"))
            tap(top(), QStringLiteral("tabAmount"));
        press(keys);
        QCOMPARE(keypad()->entry().text(), entry);
    }

    // Follows one order discount from the fixed amount stored earlier to a percentage put in its
    // place, with the tabs, chips and previews checked on the way.
    void openingShowsTheStoredDiscount()
    {
        kit::seed(m_state->order()).discountType = DiscountType::fixedAmount;
        kit::seed(m_state->order()).fixedDiscountAmount = 12.5;
        m_state->settings().enableTax = true;
        m_state->settings().taxPercentage = 10;
        m_state->settings().taxType = TaxType::exclusive;
        CartDialogs::showOrderDiscount(anchor(), *m_state);
        // The stored 12.5 is shown without being padded to two decimals.
        QCOMPARE(entryShown(), QStringLiteral("$12.5"));
        QVERIFY(named<QPushButton>(top(), QStringLiteral("tabAmount"))->isChecked());
        // The amount chips stop at the subtotal.
        QVERIFY(named(top(), QStringLiteral("quick_10")));
        QVERIFY(!named(top(), QStringLiteral("quick_20")));
        // The first key replaces the stored figure, giving $5 and not $12.55.
        press({"5"});
        QCOMPARE(entryShown(), QStringLiteral("$5"));
        // A tab change starts from 0 again; the percent chips show whatever the subtotal.
        tap(top(), QStringLiteral("tabPercent"));
        QCOMPARE(entryShown(), QStringLiteral("0%"));
        QVERIFY(named(top(), QStringLiteral("quick_50")));
        tap(top(), QStringLiteral("quick_10"));
        QVERIFY(named<QPushButton>(top(), QStringLiteral("quick_10"))->isChecked());
        // 10 per cent of 12.50 is 1.25, which leaves 11.25. The exclusive tax of 10 per cent is
        // taken on that remainder: 1.125, shown as 1.13. Together they make 12.375, shown as
        // 12.38.
        QCOMPARE(named<QLabel>(top(), QStringLiteral("keypadPreview1"))->text(), QStringLiteral("-$1.25"));
        QCOMPARE(named<QLabel>(top(), QStringLiteral("keypadPreview2"))->text(), QStringLiteral("$1.13"));
        QCOMPARE(named<QLabel>(top(), QStringLiteral("keypadPreview3"))->text(), QStringLiteral("$12.38"));
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QVERIFY(m_state->order().discountType() == DiscountType::percentage);
        QCOMPARE(m_state->order().discountPercentage(), 10.0);
        // Applying a percentage also sets the fixed amount to 0, so the 12.5 from before does not
        // linger beside the new type.
        QCOMPARE(m_state->order().fixedDiscountAmount(), 0.0);
    }

    void tapOutsideChangesNothing()
    {
        CartDialogs::showItemDiscount(anchor(), *m_state, line());
        press({"5"});
        // The dialog's parent covers the area around it, and a point 4 pixels in from the corner
        // lies outside the dialog itself.
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(m_window->modalCount(), 0);
        // The 5 already entered is dropped with the dialog, just as if it had been cancelled.
        QCOMPARE(line().discountValue, 0.0);
    }

    // The preview is the line the cart then charges, options included: 2 × (5 + a 1.00 option).
    // A fixed amount is taken off the whole line once, not per unit.
    void lineDiscountPreviewIsTheChargedLine_data()
    {
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("charged");
        QTest::newRow("10 per cent") << true << QStringList{"1", "0"} << "-$1.20"
                                     << "$10.80";
        // 3.33 per cent of 12.00 is 0.3996. It rounds to 0.40 and leaves 11.60.
        QTest::newRow("3.33 per cent, rounded as the cart rounds")
            << true << QStringList{"3", ".", "3", "3"} << "-$0.40"
            << "$11.60";
        // 2.00 comes off the 12.00 once. Taken per unit it would be 4.00 and leave 8.00.
        QTest::newRow("fixed 2") << false << QStringList{"2"} << "-$2.00"
                                 << "$10.00";
    }
    void lineDiscountPreviewIsTheChargedLine()
    {
        QFETCH(bool, percent);
        QFETCH(QStringList, keys);
        CartItem& l = line();
        l.product.price = 5;
        l.quantity = 2;
        l.selectedModifiers = {CartItemModifier{0, QStringLiteral("Shot"), 1}};
        CartDialogs::showItemDiscount(anchor(), *m_state, l);
        // The figure before any discount, with the option's 1.00 counted for both units.
        QCOMPARE(named<QLabel>(top(), QStringLiteral("keypadPreview0"))->text(), QStringLiteral("$12.00"));
        // A line without a discount type opens on the percent tab, so only the amount row has to
        // change tabs.
        if (!percent) {
            tap(top(), QStringLiteral("tabAmount"));
            // The amount chips stop at the product's own price.
            QVERIFY(named(top(), QStringLiteral("quick_5")));
            // The limit is the price of 5 without the option, although the line as a whole comes
            // to 12.00.
            QVERIFY(!named(top(), QStringLiteral("quick_10")));
        }
        press(keys);
        QTEST(named<QLabel>(top(), QStringLiteral("keypadPreview1"))->text(), "discount");
        QTEST(named<QLabel>(top(), QStringLiteral("keypadPreview2"))->text(), "charged");
        // Kept as text now, because the label goes with the dialog once Apply has closed it.
        const QString previewed = named<QLabel>(top(), QStringLiteral("keypadPreview2"))->text();
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(line().discountTypeText(),
                 std::optional<QString>(percent ? QStringLiteral("Percentage") : QStringLiteral("FixedAmount")));
        const MoneyFormat money = m_state->money();
        QCOMPARE(money.formatPrice(line().total(money.decimals())), previewed);
        // The order has this one line, so its subtotal has to give the same text as the line's
        // total and the preview.
        QCOMPARE(money.formatPrice(m_state->order().subtotal()), previewed);
    }

    // The line discount opens on the tab of the line's type, and Apply stores the type of the tab
    // shown: a type this terminal does not know gives no discount, so the figure the cashier saw
    // previewed must not be kept under it.
    void lineDiscountStoresTheTabShown_data()
    {
        QTest::addColumn<QString>("stored"); // the line's type as read; empty: none
        QTest::addColumn<bool>("percentTab");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<double>("discount"); // of one 12.50 after entering 2
        // 2 per cent of 12.50 is 0.25, while 2 as a fixed amount is 2.00, so the discount tells
        // which type was stored.
        QTest::newRow("none") << "" << true << "Percentage" << 0.25;
        QTest::newRow("percentage") << "Percentage" << true << "Percentage" << 0.25;
        QTest::newRow("fixed amount") << "FixedAmount" << false << "FixedAmount" << 2.0;
        // An unknown word opens on the amount tab, and Apply then writes FixedAmount over it.
        QTest::newRow("unknown type") << "Bundle" << false << "FixedAmount" << 2.0;
        // The stored words are told apart by case, so this spelling counts as unknown too and is
        // handled like Bundle.
        QTest::newRow("percentage in lower case") << "percentage" << false << "FixedAmount" << 2.0;
    }
    void lineDiscountStoresTheTabShown()
    {
        QFETCH(QString, stored);
        QFETCH(bool, percentTab);
        QFETCH(QString, applied);
        // Without a word the line is left as init() made it, with no discount type at all.
        if (!stored.isEmpty())
            line().discountType = StoredWord<DiscountType>::fromStored(stored);
        CartDialogs::showItemDiscount(anchor(), *m_state, line());
        QCOMPARE(named<QPushButton>(top(), QStringLiteral("tabPercent"))->isChecked(), percentTab);
        QCOMPARE(named<QPushButton>(top(), QStringLiteral("tabAmount"))->isChecked(), !percentTab);
        press({"2"});
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(line().discountTypeText(), std::optional<QString>(applied));
        QTEST(line().discountAmount(2), "discount");
    }

    // ---- quantity ----------------------------------------------------------------------------

    void quantityApplyRefuses()
    {
        CartItem& l = line();
        l.product.trackStock = true;
        l.product.stockQuantity = 5;
        CartDialogs::showItemQuantity(anchor(), *m_state, l);
        press({"0"});
        tap(top(), QStringLiteral("keypadApply"));
        // A refusal leaves the dialog open with its entry, so the next keys carry on from the 0.
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Quantity must be greater than 0")));
        // Backspace leaves 0, which the 7 replaces; 7 is above the 5 in stock.
        press({"<", "7"});
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Cannot exceed available stock! (5)!")));
        QCOMPARE(m_window->modalCount(), 1);
        QCOMPARE(line().quantity, 1.0);
        // Changed while the dialog is open: the same entry of 7 now passes, so the setting is read
        // when Apply is pressed and not when the dialog opens.
        m_state->settings().allowNegativeStock = true;
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(line().quantity, 7.0);
    }

    void quantityPreviewAndApply()
    {
        CartItem& l = line();
        l.product.price = 10;
        l.discountType = DiscountType::percentage;
        l.discountValue = 10;
        CartDialogs::showItemQuantity(anchor(), *m_state, l);
        press({"3"});
        // 3 at 10.00 make 30.00, and the line's own 10 per cent takes off 3.00.
        QCOMPARE(named<QLabel>(top(), QStringLiteral("keypadPreview2"))->text(), QStringLiteral("$27.00"));
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(line().quantity, 3.0);
    }

    void loweringBelowPrintedAsksForApproval()
    {
        TillSuite::signInCashierWithoutRights(m_state->session());
        // All three units count as printed, so any quantity below 3 is a lowering that needs a
        // right this cashier lacks.
        line().quantity = 3;
        line().printedQuantity = 3;
        CartDialogs::showItemQuantity(anchor(), *m_state, line());
        press({"4"});
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_COMPARE(m_window->modalCount(), 0); // raising needs nothing
        QCOMPARE(line().quantity, 4.0);

        CartDialogs::showItemQuantity(anchor(), *m_state, line());
        // 2 is below the printed 3 as well as the current 4. The PIN dialog now comes up over the
        // keypad, which stays open beneath it.
        press({"2"});
        tap(top(), QStringLiteral("keypadApply"));
        QTRY_VERIFY(qobject_cast<ModalDialog*>(top()) && top()->objectName() == QLatin1String("supervisorPinDialog"));
        tap(top(), QStringLiteral("supervisorCancel"));
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Supervisor authorization required.")));
        QCOMPARE(m_window->modalCount(), 1);
        // Refusing the approval closes only the PIN dialog. The keypad keeps the 2, so the cashier
        // can try again without typing it anew, and the line still has its 4.
        QCOMPARE(keypad()->entry().text(), QStringLiteral("2"));
        QCOMPARE(line().quantity, 4.0);
    }

    // ---- supervisor approval -----------------------------------------------------------------

    void ownRightNeedsNoDialog()
    {
        m_state->session().roles = {QStringLiteral("admin")};
        // An admin holds the right, so the request answers true without a dialog and without a
        // notice.
        QCOMPARE(awaitTask(approval()), true);
        QCOMPARE(m_window->modalCount(), 0);
        QVERIFY(toastTexts().isEmpty());
    }

    void supervisorPinFromTheBackOffice()
    {
        TillSuite::signInCashierWithoutRights(m_state->session());
        CartDialogs::showOrderDiscount(anchor(), *m_state);
        tap(top(), QStringLiteral("tabPercent"));
        tap(top(), QStringLiteral("quick_5"));
        tap(top(), QStringLiteral("keypadApply"));
        // Apply on the keypad asks for the approval itself, so the discount waits under the PIN
        // dialog until a supervisor is accepted.
        QTRY_COMPARE(top()->objectName(), QStringLiteral("supervisorPinDialog"));

        typePin(QStringLiteral("1234")); // a cashier's PIN approves nothing
        QTRY_COMPARE(errorShown(), QStringLiteral("Invalid PIN"));
        QCOMPARE(m_state->order().discountPercentage(), 0.0);

        typePin(QStringLiteral(" 5555 ")); // the supervisor's, typed with blanks
        // Both dialogs close on one accepted PIN: the approval, and the keypad whose Apply was
        // waiting for it.
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(m_state->order().discountPercentage(), 5.0);
        // The PIN is checked through the login route, yet nobody is signed in by it: the cashier
        // and the roles stay as they were.
        QCOMPARE(m_state->session().cashierId, QStringLiteral("1"));
        QCOMPARE(m_state->session().roles, QStringList{QStringLiteral("cashier")});
        const Json journal = m_backoffice.settledJournal();
        QStringList pins;
        // A journal entry holds the request's body as text, so it is parsed a second time to reach
        // the PIN. The blanks typed around 5555 must not appear in what was sent.
        for (const Json& entry : journal)
            if (entry["path"] == "/api/auth/login-pin")
                pins << QString::fromStdString(Json::parse(entry["body"].get<std::string>())["pin"].get<std::string>());
        QCOMPARE(pins, (QStringList{QStringLiteral("1234"), QStringLiteral("5555")}));
    }

    // A touch-only till types the PIN on the dialog's pad; a counter with a number pad types it
    // and presses Enter.
    void supervisorPinByPadOrKeyboard_data()
    {
        QTest::addColumn<QStringList>("pad"); // digits, "C", "<"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter"); // else Authorize is tapped
        // The 1 is wiped by C, then 5, 5, 5 and 9 are entered, backspace takes the 9 off, and the
        // last 5 makes 5555.
        QTest::newRow("pad, Authorize") << QStringList{"1", "C", "5", "5", "5", "9", "<", "5"} << QString() << false;
        QTest::newRow("keyboard, Enter") << QStringList() << "5555" << true;
        QTest::newRow("pad, Enter") << QStringList{"5", "5", "5", "5"} << QString() << true;
    }
    void supervisorPinByPadOrKeyboard()
    {
        QFETCH(QStringList, pad);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        TillSuite::signInCashierWithoutRights(m_state->session());
        auto request = approval();
        QTRY_COMPARE(top()->objectName(), QStringLiteral("supervisorPinDialog"));
        auto* field = named<QLineEdit>(top(), QStringLiteral("supervisorPin"));
        QVERIFY(named<QWidget>(top(), QStringLiteral("supervisorKeypad")));
        for (const QString& key : pad)
            tap(top(),
                key == QLatin1String("C")       ? QStringLiteral("key_clear")
                    : key == QLatin1String("<") ? QStringLiteral("key_back")
                                                : QStringLiteral("key_") + key);
        // A pad row has no typed text, so this does nothing there. In each row the field must end
        // up with the same PIN, whichever way it came in.
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), QStringLiteral("5555"));
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            tap(top(), QStringLiteral("supervisorAuthorize"));
        QCOMPARE(awaitTask(std::move(request)), true);
        // One way of confirming must send one request; Enter setting off the check twice would
        // show up here.
        QCOMPARE(pinChecks(), 1);
    }

    void failuresAreForgottenAfterAQuietMinute()
    {
        TillSuite::signInCashierWithoutRights(m_state->session());
        auto request = approval();
        // The failures are 59 seconds apart, each just inside the minute, so the count reaches
        // four, one short of the lockout.
        for (int i = 0; i < 4; ++i) {
            typePin(QString()); // empty: a failure that never reaches the back office
            QTRY_COMPARE(errorShown(), QStringLiteral("Invalid PIN"));
            m_nowMs += 59000;
        }
        m_nowMs += 2000; // 61 s since the fourth
        typePin(QStringLiteral("   "));
        // A fifth failure in a row would lock the dialog. After more than a quiet minute it counts
        // as the first again, and the field stays open.
        QTRY_COMPARE(m_state->session().supervisorLockout().failedAttempts(), 1);
        QCOMPARE(errorShown(), QStringLiteral("Invalid PIN"));
        QVERIFY(named<QLineEdit>(top(), QStringLiteral("supervisorPin"))->isEnabled());
        // An empty PIN and one of blanks alone are both refused on the till, so five failures have
        // sent no request.
        QCOMPARE(pinChecks(), 0);
        tap(top(), QStringLiteral("supervisorCancel"));
        QCOMPARE(awaitTask(std::move(request)), false);
    }

    // Runs last among the PIN cases: the stand-in refuses every PIN for a minute after five
    // wrong ones.
    void lockoutOutlivesTheDialog()
    {
        TillSuite::signInCashierWithoutRights(m_state->session());
        SupervisorLockout& lockout = m_state->session().supervisorLockout();
        auto first = approval();
        // These two wrong PINs do go to the back office, so the count is awaited after each one.
        // They lie 10 seconds apart, too close for the first to be forgotten.
        for (int i = 0; i < 2; ++i) {
            typePin(QStringLiteral("0000"));
            QTRY_COMPARE(lockout.failedAttempts(), i + 1);
            m_nowMs += 10000;
        }
        tap(top(), QStringLiteral("supervisorCancel"));
        QCOMPARE(awaitTask(std::move(first)), false);
        QTRY_VERIFY(toastTexts().contains(QStringLiteral("Supervisor authorization required.")));

        // Reopening keeps the count: three more failures lock.
        auto second = approval();
        // A new dialog shows no error of its own even though two failures are still counted.
        QCOMPARE(errorShown(), QString());
        // Empty PINs count like wrong ones: the count goes 3, 4, 5, and the fifth failure locks
        // for 300 seconds.
        for (int i = 0; i < 3; ++i) {
            typePin(QString());
            QTRY_COMPARE(lockout.failedAttempts(), 3 + i);
        }
        const QString locked300 = QStringLiteral("Too many failed attempts. Please try again in 300 seconds.");
        QCOMPARE(errorShown(), locked300);
        QVERIFY(!named<QLineEdit>(top(), QStringLiteral("supervisorPin"))->isEnabled());
        QVERIFY(!named<QPushButton>(top(), QStringLiteral("supervisorAuthorize"))->isEnabled());
        // Cancel still works during the lockout, so the cashier is not stuck in the dialog.
        tap(top(), QStringLiteral("supervisorCancel"));
        QCOMPARE(awaitTask(std::move(second)), false);

        // A new dialog opens locked and counts down once a second from where the lockout stands.
        auto third = approval();
        QCOMPARE(errorShown(), locked300);
        m_nowMs += 1000;
        // The clock is moved by hand, so refresh() is called to bring the dialog's message up to
        // date with it at once.
        lockout.refresh();
        QCOMPARE(errorShown(), QStringLiteral("Too many failed attempts. Please try again in 299 seconds."));
        // 299 - 298 leaves 1 second, the last moment at which Authorize must still be disabled.
        m_nowMs += 298000;
        lockout.refresh();
        QCOMPARE(errorShown(), QStringLiteral("Too many failed attempts. Please try again in 1 seconds."));
        QVERIFY(!named<QPushButton>(top(), QStringLiteral("supervisorAuthorize"))->isEnabled());
        // The full 300 seconds are over now: the message goes and Authorize can be pressed again.
        m_nowMs += 1000;
        lockout.refresh();
        QCOMPARE(errorShown(), QString());
        QVERIFY(named<QPushButton>(top(), QStringLiteral("supervisorAuthorize"))->isEnabled());
        typePin(QString());
        // The end of the lockout also wipes the count. The next failure is number 1, not a sixth
        // that would lock again.
        QTRY_COMPARE(lockout.failedAttempts(), 1);
        QCOMPARE(errorShown(), QStringLiteral("Invalid PIN"));
        tap(top(), QStringLiteral("supervisorCancel"));
        QCOMPARE(awaitTask(std::move(third)), false);
    }

    // ---- comment -----------------------------------------------------------------------------

    void presetToggling_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("after");
        QTest::newRow("typed text stays one part") << "no onion"
                                                   << "Less Ice"
                                                   << "no onion, Less Ice";
        QTest::newRow("again takes it out") << "no onion, Less Ice"
                                            << "Less Ice"
                                            << "no onion";
        QTest::newRow("empty gives the preset") << "  "
                                                << "Less Ice"
                                                << "Less Ice";
        // The comment is split at commas, the parts are trimmed and the empty one is dropped, and
        // the rest is joined again with a comma and a blank.
        QTest::newRow("irregular separators") << " a,,b"
                                              << "Less Ice"
                                              << "a, b, Less Ice";
        QTest::newRow("case counts") << "less ice"
                                     << "Less Ice"
                                     << "less ice, Less Ice";
        // A preset that occurs twice loses only its first occurrence; the text between and the
        // second one stay.
        QTest::newRow("first occurrence only") << "Less Ice, x, Less Ice"
                                               << "Less Ice"
                                               << "x, Less Ice";
    }
    void presetToggling()
    {
        QFETCH(QString, comment);
        QFETCH(QString, preset);
        QFETCH(QString, after);
        QCOMPARE(ItemCommentDialog::togglePreset(comment, preset), after);
    }

    void commentPresetsToggleAndSave()
    {
        line().comment = QStringLiteral("no onion");
        // The catalogue's presets fill the dialog at once, and the ones fetched from the back
        // office then take their place.
        m_state->catalogue().notePresets = {preset(1, QStringLiteral("Start Preset"), QStringLiteral("General"))};
        CartDialogs::showItemComment(anchor(), *m_state, line());
        auto* field = named<QPlainTextEdit>(top(), QStringLiteral("commentField"));
        QCOMPARE(field->toPlainText(), QStringLiteral("no onion"));
        QVERIFY(named(top(), QStringLiteral("preset_Start Preset"))); // until the fetch answers
        QTRY_VERIFY(named(top(), QStringLiteral("preset_Less Ice"))); // the stand-in's presets
        QVERIFY(!named(top(), QStringLiteral("preset_Start Preset")));
        QVERIFY(named(top(), QStringLiteral("commentCategories"))->isVisible());
        // Save ends where the field ends, as far from the border as the field starts.
        const QRect fieldPlace = placeIn(top(), QStringLiteral("commentField"));
        QCOMPARE(placeIn(top(), QStringLiteral("commentSave")).right(), fieldPlace.right());
        // width() - 1 is the dialog's last column, so this compares the free columns right of the
        // field with those left of it.
        QCOMPARE(top()->width() - 1 - fieldPlace.right(), fieldPlace.left());

        tap(top(), QStringLiteral("preset_Less Ice"));
        QCOMPARE(field->toPlainText(), QStringLiteral("no onion, Less Ice"));
        QVERIFY(named<QPushButton>(top(), QStringLiteral("preset_Less Ice"))->isChecked());
        // The second tap takes the preset out again, and its button has to lose the checked look
        // along with the text.
        tap(top(), QStringLiteral("preset_Less Ice"));
        QCOMPARE(field->toPlainText(), QStringLiteral("no onion"));
        QVERIFY(!named<QPushButton>(top(), QStringLiteral("preset_Less Ice"))->isChecked());

        tap(top(), QStringLiteral("category_Sugar"));
        // Choosing a category removes the buttons of the others but leaves the comment's text
        // alone.
        QVERIFY(!named(top(), QStringLiteral("preset_Less Ice")));
        tap(top(), QStringLiteral("preset_No Sugar (0%)"));
        QCOMPARE(field->toPlainText(), QStringLiteral("no onion, No Sugar (0%)"));

        // The blanks at the end must be gone from the saved comment.
        field->setPlainText(field->toPlainText() + QStringLiteral("  "));
        tap(top(), QStringLiteral("commentSave"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        QCOMPARE(line().comment, std::optional<QString>(QStringLiteral("no onion, No Sugar (0%)")));
    }

    void commentClearAndCancel()
    {
        CartDialogs::showItemComment(anchor(), *m_state, line());
        // The clear button is built from the start but shown only while there is text to clear.
        QVERIFY(!named(top(), QStringLiteral("commentClear"))->isVisible());
        named<QPlainTextEdit>(top(), QStringLiteral("commentField"))->setPlainText(QStringLiteral("x"));
        QVERIFY(named(top(), QStringLiteral("commentClear"))->isVisible());
        tap(top(), QStringLiteral("commentCancel"));
        QTRY_COMPARE(m_window->modalCount(), 0);
        // Cancelling leaves the line with no comment at all, which is not the same as an empty
        // one.
        QCOMPARE(line().comment, std::nullopt);
    }

    // ---- pictures ----------------------------------------------------------------------------

    void look_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("window");
        // Two languages, two themes and three windows give twelve rows, each with its own name
        // such as kh-dark-600.
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("kh")})
            for (bool dark : {false, true})
                for (const QSize& window : {QSize(1366, 768), QSize(1024, 768), QSize(600, 960)})
                    QTest::addRow("%s-%s-%d", qPrintable(language), dark ? "dark" : "light", window.width())
                        << language << dark << window;
    }
    // Pictures for a person to look at, written only when KIRRALO_SCREENSHOTS names a folder.
    void look()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, window);
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no folder for pictures");
        // Lives until the end of the case, so all the dialogs below are built under this locale.
        InterfaceLanguage interface(language == QLatin1String("en") ? QLocale::English : QLocale::Khmer);
        m_state->settings().isDarkMode = dark;
        m_state->settings().enableTax = true;
        m_state->settings().taxPercentage = 10;
        m_state->settings().taxType = TaxType::exclusive;
        showWindow(window);
        const QString suffix = QStringLiteral("%1-%2-%3")
                                   .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(window.width());
        // Khmer and Latin letters in one name show how the dialogs set mixed scripts.
        line().product.name = QStringLiteral("កាហ្វេទឹកដោះគោ Iced Latte");
        line().quantity = 2;

        CartDialogs::showOrderDiscount(anchor(), *m_state);
        tap(top(), QStringLiteral("quick_10"));
        saveScreenshot(m_window.get(), QStringLiteral("order-discount-") + suffix);
        // Cancelled, not applied, so that the next picture starts from an unchanged order.
        tap(top(), QStringLiteral("keypadCancel"));
        QTRY_COMPARE(m_window->modalCount(), 0);

        CartDialogs::showItemQuantity(anchor(), *m_state, line());
        press({"3", ".", "5"});
        saveScreenshot(m_window.get(), QStringLiteral("quantity-") + suffix);
        tap(top(), QStringLiteral("keypadCancel"));
        QTRY_COMPARE(m_window->modalCount(), 0);

        CartDialogs::showItemDiscount(anchor(), *m_state, line());
        tap(top(), QStringLiteral("tabAmount"));
        press({"2"});
        saveScreenshot(m_window.get(), QStringLiteral("line-discount-") + suffix);
        tap(top(), QStringLiteral("keypadCancel"));
        QTRY_COMPARE(m_window->modalCount(), 0);

        line().comment = QStringLiteral("no onion, Less Ice");
        CartDialogs::showItemComment(anchor(), *m_state, line());
        // Waits for the fetched presets, so that the picture does not catch the dialog with the
        // first ones.
        QTRY_VERIFY(named(top(), QStringLiteral("preset_Less Ice")));
        saveScreenshot(m_window.get(), QStringLiteral("comment-") + suffix);
        tap(top(), QStringLiteral("commentCancel"));
        QTRY_COMPARE(m_window->modalCount(), 0);

        // Takes away the cashier's own rights; with them the request would be granted without a
        // dialog to photograph.
        TillSuite::signInCashierWithoutRights(m_state->session());
        auto request = approval();
        // The first failure gives the picture of the plain error message.
        typePin(QString());
        QTRY_COMPARE(m_state->session().supervisorLockout().failedAttempts(), 1);
        saveScreenshot(m_window.get(), QStringLiteral("supervisor-") + suffix);
        // Four more make five failures and bring on the lockout, which the second picture shows.
        // The short wait lets each attempt be dealt with before the next one is typed.
        for (int i = 0; i < 4; ++i) {
            typePin(QString());
            QTest::qWait(10);
        }
        saveScreenshot(m_window.get(), QStringLiteral("supervisor-locked-") + suffix);
        tap(top(), QStringLiteral("supervisorCancel"));
        // Awaited for its end and not its answer, so that the request is over before cleanup()
        // takes away the window and the state.
        awaitTask(std::move(request));
    }
};

KIRRALO_TEST_MAIN(TestCartDialogs)
} // namespace test_cart_dialogs
#include "test_cart_dialogs.moc"
