/*
 * Drives the till's screens and dialogs against a back office whose chosen answer is held back or
 * made to fail, and checks what the cashier reads meanwhile. Three data-driven tests share the
 * helpers: startWait opens a screen and sets its request going, lineOf finds the SlowWaitLine on
 * it, and answered tells from the screen or the state behind it that the wait has ended. Each test
 * prepares the fixture, points a fresh Till's client at the back office, sets its time limit and
 * scripts the answer before the request leaves. Held answers are released before a test ends. The
 * clock offset is shared by the rows and only grows.
 */
#include "backoffice_fixture.h"
#include "builders.h"
#include "checkout_seed.h"
#include "checkout_till.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "models/payment_kind.h"
#include "models/shift.h"
#include "models/stored_word.h"
#include "screens/admin/category_dialog.h"
#include "screens/admin/category_manager_screen.h"
#include "screens/admin/item_editor_dialog.h"
#include "screens/admin/manage_item_screen.h"
#include "screens/admin/shared_group_dialog.h"
#include "screens/checkout/checkout_dialog.h"
#include "screens/common/supervisor_pin_dialog.h"
#include "screens/membership/customer_lookup_modal.h"
#include "screens/membership/membership_card_dialog.h"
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
#include "state/catalogue/catalogue_admin_items.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/layer_stack.h"
#include "ui/toast_layer.h"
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
// A slow answer comes only when the test releases it, once it has seen the line: no delay of
// its own can overtake the line on a loaded machine, and it is released seconds inside the limit.
constexpr int kHeldMs = 600000;
// A page drawn anew says the wait within half the share; a count begun again would take the whole
// share, seconds more.
constexpr int kRedrawLimitMs = 10000;

// The card reader ignores codes for a moment after it starts listening: the test steps past it.
qint64 g_clockOffsetMs = 0;

// The item screen's send of a shared group, without the screen.
QCoro::Task<bool> sendGroup(PosState* state, ProductModifierGroup group, int categoryId)
{
    // The group came in by value, so it lives in this coroutine's frame and outlasts the
    // suspension; state is a bare pointer and has to outlive the send. True is reached only when
    // the save ends without throwing; a failure goes on to whoever awaits the task.
    co_await CatalogueAdmin::saveSharedGroup(*state, std::move(group), categoryId);
    co_return true;
}
} // namespace

// One fixture serves the whole class and is started once in initTestCase(), while each data row
// builds its own Till. The rows name their wait by a string that startWait() and answered() both
// branch on, so a new wait needs a branch in each.
class TestSlowWaits : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // A reference into m_env, so it has to stay declared after it: members are initialised in the
    // order they are declared.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Starts the wait named `wait` on `till`; returns the widget that holds its line.
    QWidget* startWait(const QString& wait, Till& till)
    {
        // Most branches return at once; the lists that read as they open and the table's order
        // come last. nullptr means the screen never got as far as waiting, which the callers turn
        // into a failure with QVERIFY(holder).
        PosState& state = till.state;
        if (wait == QLatin1String("cardLookup")) {
            // A total above any card's balance: the card is taken, the reader stays to say so.
            kit::seed(state.checkout()).paymentMethod =
                StoredWord<PaymentKind>::fromStored(QStringLiteral("MembershipCard"));
            // The payment method is seeded before the checkout opens, so the dialog comes up with
            // the membership card already chosen and its scan button there to tap.
            CheckoutDialog* dialog = till.open();
            tap(dialog, QStringLiteral("membershipScan"));
            // The reader has no name to look up here: it is known by the top modal no longer being
            // the checkout dialog.
            if (!QTest::qWaitFor([&] { return till.stack.topModal() != dialog; }, 2000))
                return nullptr;
            ModalDialog* reader = till.stack.topModal();
            // Moves the clock installed in initTestCase() forward by twice the mute time, so the
            // code below falls outside the mute however little real time has passed. The offset is
            // never set back, so a later row does not see time run backwards.
            g_clockOffsetMs += 2 * RfidNfcService::muteMs;
            RfidNfcService::instance()->emitCardCode(QStringLiteral("MB-0001"));
            return reader;
        }
        if (wait == QLatin1String("khqrCode")) {
            TerminalSettings& settings = state.settings();
            // The gateway is played by the same server as the back office. Its path here has to
            // match the one in the KHQR rows, or the script would hold a request that is never
            // sent.
            settings.abaApiUrl =
                m_backoffice.rootUrl() + QStringLiteral("/payway/api/payment-gateway/v1/payments/purchase");
            settings.abaMerchantId = QStringLiteral("ec000001");
            settings.abaPublicKey = QStringLiteral("demo-payway-key-0123456789abcdef");
            // The gateway call has a limit of its own, apart from the requestMs given to the
            // client. Both are kLimitMs, so the line is due after the same 900 ms here as in the
            // other rows.
            state.khqr().service().qrTimeoutMs = kLimitMs;
            // An hour between polls, far longer than a row lasts.
            state.khqr().pollIntervalMs = 3600000; // the customer's payment is not what is watched
            kit::seed(state.checkout()).paymentMethod = StoredWord<PaymentKind>::fromStored(QStringLiteral("QR"));
            // The pane is returned rather than the dialog, so lineOf() searches only there and the
            // line is measured against the pane.
            return named<QWidget>(till.open(), QStringLiteral("khqrPane"));
        }
        if (wait == QLatin1String("shiftDetails")) {
            Shift shift;
            shift.id = 7;
            ShiftDetailsDialog::show(till.page, state, shift);
            // What is on top now is the modal shown during the read. answered() takes the arrival
            // of a ShiftDetailsDialog on top as the end of the wait, so the two are told apart by
            // type.
            return till.stack.topModal();
        }
        // The back office's lists and forms, opened as the drawer opens them.
        const auto modal = [&](ModalDialog* dialog) {
            till.stack.openModal(dialog, false);
            // Lets the events posted by opening run, so the dialog is up before a branch types
            // into it or taps its buttons.
            QCoreApplication::processEvents();
            return dialog;
        };
        if (wait == QLatin1String("categoryList"))
            return modal(new ManageCategoryScreen(state));
        if (wait == QLatin1String("itemLists"))
            return modal(new ManageItemScreen(state));
        if (wait == QLatin1String("categorySave")) {
            ModalDialog* dialog = modal(new CategoryDialog(state, {}, {}, std::nullopt));
            QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("categoryName")), QStringLiteral("Desserts"));
            tap(dialog, QStringLiteral("categoryDialogConfirm"));
            return dialog;
        }
        if (wait == QLatin1String("itemSave")) {
            ItemEditorContext context;
            // Read to its end before the form opens. The itemSave rows script only the POST to
            // /api/products, so this GET is not held and takes nothing from the wait being
            // measured.
            context.categories = awaitTask(state.api().fetchCategories());
            ModalDialog* editor = modal(new ItemEditorDialog(state, context));
            QTest::keyClicks(named<QLineEdit>(editor, QStringLiteral("itemName")), QStringLiteral("Palm Sugar Latte"));
            QTest::keyClicks(named<QLineEdit>(editor, QStringLiteral("itemPrice")), QStringLiteral("2.75"));
            tap(editor, QStringLiteral("itemEditorSave"));
            return editor;
        }
        if (wait == QLatin1String("sharedGroupSave")) {
            // Captured by value in the callback, which runs later than this block. The callback is
            // a plain lambda that hands over to sendGroup(): a lambda that was itself a coroutine
            // would read its captures from the lambda object after suspending, and that object may
            // be gone by then.
            PosState* store = &state;
            ModalDialog* dialog = modal(
                new SharedGroupDialog(state, std::nullopt, {}, {}, [store](ProductModifierGroup group, int categoryId) {
                    return sendGroup(store, group, categoryId);
                }));
            QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("sharedGroupName")), QStringLiteral("Ice Level"));
            tap(dialog, QStringLiteral("sharedGroupSave"));
            return dialog;
        }
        if (wait == QLatin1String("cardSearch") || wait == QLatin1String("cardHistory")) {
            auto* cards = new MembershipCardDialog(state);
            modal(cards);
            // For cardSearch this request is the wait, and the dialog is returned while it is
            // under way. The cardHistory rows hold the ledger's path instead, so the search is
            // answered and a second request follows it.
            cards->performSearch(QStringLiteral("MB-0001"));
            // The card's ledger is read once the search found it.
            if (wait == QLatin1String("cardHistory")
                && !QTest::qWaitFor([&] { return cards->isLoadingTransactions(); }, 5000))
                return nullptr;
            return cards;
        }
        // A page that fills the screen, as the sale screen shows it.
        const auto page = [&](QWidget* widget) {
            // Takes the whole rectangle of the till's page before it is shown, so the line is laid
            // out and measured at that size.
            widget->setGeometry(till.page->rect());
            widget->show();
            return widget;
        };
        if (wait == QLatin1String("floorPlan")) {
            QWidget* panel = page(new FloorPlanPanel(state, till.page));
            // The read is asked for on the tables state, the same object answered() later asks
            // whether it is still loading.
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
            // Typed at the page itself with no button tapped after it: the fourth digit is what
            // sends the PIN.
            QTest::keyClicks(login, QStringLiteral("1234"));
            return login;
        }
        if (wait == QLatin1String("supervisorPin")) {
            auto* dialog = new SupervisorPinDialog(state);
            // Opened with true as the second argument where the modal helper passes false, which
            // is why the helper is not used.
            till.stack.openModal(dialog, true);
            QCoreApplication::processEvents();
            named<QLineEdit>(dialog, QStringLiteral("supervisorPin"))->setText(QStringLiteral("1234"));
            tap(dialog, QStringLiteral("supervisorAuthorize"));
            return dialog;
        }
        if (wait == QLatin1String("newCustomer")) {
            NewCustomerDialog::open(till.page, state);
            QCoreApplication::processEvents();
            // The dialog opens itself on the stack, so the form is picked up as the top modal once
            // the events have run.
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
        // Whatever the chain above opened is the top modal by now. Only orderLoad goes on, since
        // its overlay is a plain widget and not a modal on the stack.
        if (wait != QLatin1String("orderLoad")) {
            QCoreApplication::processEvents();
            return till.stack.topModal();
        }
        // The table's order, read as the cashier taps the table.
        auto* overlay = new OrderLoadOverlay(state, till.page);
        overlay->resize(till.page->size());
        // Connected before the load starts, so the overlay hears the first change as well. The
        // overlay is the receiver, so Qt cuts the connection when it is destroyed.
        connect(&state.order(), &ActiveOrder::changed, overlay, &OrderLoadOverlay::refresh);
        state.order().loadTableOrder(kit::table(3, QStringLiteral("T3")), std::nullopt);
        return overlay;
    }

    // The line on what shows: a screen of tabs has one under each tab's spinner.
    static SlowWaitLine* lineOf(QWidget* holder)
    {
        // The search goes through the whole tree and returns hidden widgets too, so a screen with
        // tabs yields the lines of the tabs that are not showing as well.
        const QList<SlowWaitLine*> lines = holder->findChildren<SlowWaitLine*>();
        // The line's own visibility says nothing, as it is hidden until it is due. Its parent's
        // does: on the tab in front the parent is visible up to the holder, on the others it is
        // not.
        for (SlowWaitLine* line : lines)
            if (line->parentWidget()->isVisibleTo(holder))
                return line;
        // With no parent showing, the first line found stands in. On an empty list value(0) gives
        // nullptr, which the callers check.
        return lines.value(0);
    }

    // What the answer leaves once the wait is over.
    static bool answered(const QString& wait, Till& till, QWidget* holder)
    {
        // The reader stays open after the lookup, so the end is read from the checkout state. The
        // card is tested for presence before its number is compared.
        if (wait == QLatin1String("cardLookup"))
            return till.state.checkout().scannedMembershipCard()
                && till.state.checkout().scannedMembershipCard()->cardNumber == QLatin1String("MB-0001");
        // isVisible() needs the label and its ancestors all shown, so a code label that exists but
        // is still hidden counts as no answer.
        if (wait == QLatin1String("khqrCode"))
            return holder && named<QLabel>(holder, QStringLiteral("khqrCode"))->isVisible();
        if (wait == QLatin1String("shiftDetails"))
            return qobject_cast<ShiftDetailsDialog*>(till.stack.topModal()) != nullptr;
        // The flags below are also false before a request has started. That is why the tests check
        // !answered() once during the wait: it proves that the flag had been raised, so its fall
        // means something.
        PosState& state = till.state;
        if (wait == QLatin1String("categoryList"))
            return !qobject_cast<ManageCategoryScreen*>(holder)->isLoading();
        // The cast needs a holder of the type startWait() made for the same name.
        if (wait == QLatin1String("itemLists"))
            return !qobject_cast<ManageItemScreen*>(holder)->isBusy();
        if (wait == QLatin1String("cardSearch"))
            return !qobject_cast<MembershipCardDialog*>(holder)->isSearching();
        if (wait == QLatin1String("cardHistory"))
            return !qobject_cast<MembershipCardDialog*>(holder)->isLoadingTransactions();
        // Asked of the shared state and not of the panel, so it holds whatever becomes of the
        // holder. The shift opening and the sales history are read the same way.
        if (wait == QLatin1String("floorPlan"))
            return !state.tables().isLoadingTables();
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
        // A dialog that has finished may still exist for a moment before it is deleted, so
        // isDone() counts as ended just as a null holder does.
        if (wait == QLatin1String("categorySave") || wait == QLatin1String("itemSave")
            || wait == QLatin1String("sharedGroupSave"))
            return !holder || qobject_cast<ModalDialog*>(holder)->isDone();
        // The index is read by property name, so the type of the body widget is not needed. Index
        // 0 is the page up during the wait; another index means the answer has been drawn, be it a
        // list or a message.
        if (wait == QLatin1String("serials"))
            return !holder
                || named<QWidget>(holder, QStringLiteral("serialBody"))->property("currentIndex").toInt() != 0;
        // Both have to be over: the state has stopped loading and the overlay has hidden itself.
        // An overlay left showing over a loaded order would keep this false and fail the row.
        return !till.state.order().isLoadingOrder() && holder && holder->isHidden();
    }

private slots:
    void initTestCase()
    {
        // Registered before the first widget is built, so the heights and clipping checked later
        // are those of the app's own fonts, Khmer included.
        AppFonts::registerBundledFonts();
        QLocale::setDefault(QLocale(QLocale::English));
        // Toasts go without a leaving time, so one from a finished row does not linger into the
        // texts the next row reads.
        ToastService::instance()->setLeaveDurationForTesting(0);
        // The lambda reads the offset at each call, so startWait() can move the clock later just
        // by adding to it.
        DateHelper::setClock([] { return QDateTime::currentDateTimeUtc().addMSecs(g_clockOffsetMs); });
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }
    // The clock is set for the whole process, so it is given back when the class is done.
    void cleanupTestCase() { DateHelper::resetClock(); }
    void init()
    {
        // The reader service and the toasts are single instances that outlive a Till. Qt runs
        // init() before each data row, so no row starts with the codes or notices of the one
        // before.
        RfidNfcService::instance()->resetForTesting();
        clearToasts();
    }
    void cleanup() { m_env.verifyNothingReopened(); }

    void slowAnswerIsSaidUntilItComes_data()
    {
        // wait has to be a name known to startWait() and answered(); method and path pick the one
        // request that is held. Any other request the screen makes is answered as usual.
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path"); // the request made slow
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QSize>("window");
        const QString backOffice = QStringLiteral("startup_waiting_title");
        // The width goes into the screenshot's name, so rows with the same wait and language need
        // different widths: the two Khmer rows of categorySave end in 1024 and 1366 and do not
        // overwrite each other.
        const QSize small(1024, 768);
        const QSize wide(1366, 768);
        QTest::newRow("membership card lookup, Khmer") << "cardLookup"
                                                       << "GET"
                                                       << "/api/membership-cards"
                                                       << "km" << backOffice << small;
        QTest::newRow("KHQR code") << "khqrCode"
                                   << "POST"
                                   << "/payway/api/payment-gateway/v1/payments/purchase"
                                   << "en" << QStringLiteral("waiting_for_gateway") << small;
        QTest::newRow("KHQR code, Khmer") << "khqrCode"
                                          << "POST"
                                          << "/payway/api/payment-gateway/v1/payments/purchase"
                                          << "km" << QStringLiteral("waiting_for_gateway") << small;
        QTest::newRow("shift details, Khmer") << "shiftDetails"
                                              << "GET"
                                              << "/api/membership-cards/transactions"
                                              << "km" << backOffice << small;
        QTest::newRow("table's order") << "orderLoad"
                                       << "GET"
                                       << "/api/orders/table/3/pending"
                                       << "en" << backOffice << small;
        // The screens a cashier waits on at sign-in and at the start of a shift, and the
        // manager's on the back office's lists and forms.
        const struct {
            const char* row;
            const char* wait;
            const char* method;
            // Where a path carries a number it is that of the seeded record: the ledger rows hold
            // card 1, the one the search for MB-0001 finds.
            const char* path;
            const char* language;
            QSize window;
        } screens[] = {
            {"floor plan, Khmer", "floorPlan", "GET", "/api/floors", "km", small},
            {"floor plan", "floorPlan", "GET", "/api/floors", "en", small},
            {"shift opening, Khmer", "shiftOpening", "POST", "/api/shifts", "km", small},
            {"sign-in PIN, Khmer", "signIn", "POST", "/api/auth/login-pin", "km", small},
            {"sign-in PIN", "signIn", "POST", "/api/auth/login-pin", "en", small},
            {"supervisor PIN, Khmer", "supervisorPin", "POST", "/api/auth/login-pin", "km", small},
            {"sales history, Khmer", "salesHistory", "GET", "/api/orders", "km", small},
            {"shift history", "shiftHistory", "GET", "/api/shifts", "en", small},
            {"order passes, Khmer", "orderPasses", "GET", "/api/orders", "km", small},
            {"customer lookup, Khmer", "customerLookup", "GET", "/api/customers", "km", small},
            {"new customer's save, Khmer", "newCustomer", "POST", "/api/customers", "km", small},
            {"serial numbers", "serials", "GET", "/api/productstockitems/available", "en", small},
            {"category list, Khmer", "categoryList", "GET", "/api/categories", "km", small},
            {"category list, wide", "categoryList", "GET", "/api/categories", "en", wide},
            {"category's save, Khmer", "categorySave", "POST", "/api/categories", "km", small},
            {"category's save, Khmer, wide", "categorySave", "POST", "/api/categories", "km", wide},
            {"category's save", "categorySave", "POST", "/api/categories", "en", small},
            {"item lists, Khmer", "itemLists", "GET", "/api/products", "km", small},
            {"item lists, wide", "itemLists", "GET", "/api/products", "en", wide},
            {"item's save, Khmer", "itemSave", "POST", "/api/products", "km", small},
            {"item's save, wide", "itemSave", "POST", "/api/products", "en", wide},
            {"shared group's save, Khmer", "sharedGroupSave", "POST", "/api/modifiers/shared", "km", small},
            {"shared group's save, Khmer, wide", "sharedGroupSave", "POST", "/api/modifiers/shared", "km", wide},
            {"card search, Khmer", "cardSearch", "GET", "/api/membership-cards", "km", small},
            {"card search, wide", "cardSearch", "GET", "/api/membership-cards", "en", wide},
            {"card's ledger, Khmer", "cardHistory", "GET", "/api/membership-cards/1/transactions", "km", small},
            {"card's ledger, Khmer, wide", "cardHistory", "GET", "/api/membership-cards/1/transactions", "km", wide},
        };
        // These rows share the back office's word, so the struct has no field for it. Qt Test
        // turns the char pointers into the QString the columns ask for.
        for (const auto& s : screens)
            QTest::newRow(s.row) << s.wait << s.method << s.path << s.language << backOffice << s.window;
    }
    void slowAnswerIsSaidUntilItComes()
    {
        QFETCH(QString, wait);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, language);
        QFETCH(QString, word);
        QFETCH(QSize, window);
        // Run for each row, as rows save categories, items, customers and shifts that the next one
        // should not find.
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetGateway());
        // A named local so that it lasts to the end of the row: the expected text is looked up
        // with ::tr() further down and has to be in the row's language.
        const InterfaceLanguage shown(language == QLatin1String("km") ? QLocale::Khmer : QLocale::English);
        Till till(QStringLiteral("USD"), 5000.00, window);
        m_backoffice.aim(till.state.api());
        till.state.api().setTimeouts({.requestMs = kLimitMs});
        till.state.settings().setLanguage(language);
        // Scripted before startWait(), because many screens send their request as they open and it
        // would be answered before it could be held.
        QVERIFY(m_backoffice.script(
            Json{{"method", method.toStdString()}, {"path", path.toStdString()}, {"delayMs", kHeldMs}}));

        // A QPointer, since some of these dialogs delete themselves when the answer comes.
        // answered() is then handed null and reads it as the end of the wait.
        QPointer<QWidget> holder = startWait(wait, till);
        QVERIFY(holder);
        QPointer<SlowWaitLine> line = lineOf(holder);
        QVERIFY(line);
        // Far less than 900 ms have passed since the request left, so a line that shows already
        // was not waiting for its share.
        QVERIFY2(line->isHidden(), "said before the wait was long");
        // A line destroyed with its dialog ends the loop as well, so that the next check can name
        // the reason instead of running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!line || line->isVisible(), 5000);
        QVERIFY2(line, "the wait ended before the line was due");
        QCOMPARE(line->text(), ::tr(word));
        // Makes sure the line was seen during the wait and was not left over from one that had
        // already ended.
        QVERIFY(!answered(wait, till, holder));
        // The line shows whole, nothing of it clipped by what holds it, in every language.
        QVERIFY(line->height() >= line->fontMetrics().height());
        // The visible region leaves out what ancestors cut off or other widgets cover, so it
        // equals the full rectangle only when the whole line can be read.
        QCOMPARE(line->visibleRegion().boundingRect(), line->rect());
        // The line may sit several widgets deep, so its rectangle is mapped to the holder's
        // coordinates before the two are compared.
        QVERIFY(holder->rect().contains(QRect(line->mapTo(holder, QPoint()), line->size())));
        saveScreenshot(&till.stack, QStringLiteral("slow_wait_%1_%2_%3").arg(wait, language).arg(window.width()));

        // The line shows at about 900 ms of 3000, which leaves some two seconds for the answer to
        // arrive before the client gives up.
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_VERIFY_WITH_TIMEOUT(answered(wait, till, holder), 15000);
        // A pane keeps its line hidden; a dialog that ends takes its line along.
        QTRY_VERIFY_WITH_TIMEOUT(!line || !line->isVisible(), 5000);
    }

    // A page drawn anew while it waits (another language, a narrower window) says the wait when
    // the first drawing would have: a line already due shows again at once, not a share later.
    void redrawnWaitKeepsItsCount_data()
    {
        // Each of these waits is a GET, so the method is written into the script and is not a
        // column.
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("redraw");
        QTest::newRow("category list, in Khmer") << "categoryList"
                                                 << "/api/categories"
                                                 << "language";
        QTest::newRow("item lists, in Khmer") << "itemLists"
                                              << "/api/products"
                                              << "language";
        QTest::newRow("card search, narrowed") << "cardSearch"
                                               << "/api/membership-cards"
                                               << "narrow";
    }
    void redrawnWaitKeepsItsCount()
    {
        QFETCH(QString, wait);
        QFETCH(QString, path);
        QFETCH(QString, redraw);
        QVERIFY(m_env.prepare());
        Till till(QStringLiteral("USD"), 5000.00, QSize(1024, 768));
        m_backoffice.aim(till.state.api());
        // With 10000 ms the line is due at 3000, which leaves seconds for the redraw and the
        // second look before the request runs out.
        till.state.api().setTimeouts({.requestMs = kRedrawLimitMs});
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", path.toStdString()}, {"delayMs", kHeldMs}}));

        QPointer<QWidget> holder = startWait(wait, till);
        QVERIFY(holder);
        QPointer<SlowWaitLine> first = lineOf(holder);
        QVERIFY(first);
        // Here a line that is destroyed fails the row: nothing has been redrawn yet, so it has no
        // reason to go.
        QTRY_VERIFY_WITH_TIMEOUT(first && first->isVisible(), kRedrawLimitMs);
        // The redraw waits until the line has shown. Before that, a new drawing without a line
        // would be right and would prove nothing.
        if (redraw == QLatin1String("language"))
            till.state.settings().setLanguage(QStringLiteral("km"));
        else
            till.stack.resize(600, 768);
        // The pointer turns null when the old line is deleted, which is the proof that the page
        // was built again and not merely repainted.
        QTRY_VERIFY2(!first, "the page was not drawn anew");
        // The holder itself outlives the redraw; only its contents are new, so the line is looked
        // up afresh.
        QPointer<SlowWaitLine> line = lineOf(holder);
        QVERIFY(line);
        QVERIFY(!answered(wait, till, holder));
        // Half of the 3000 ms share is 1500. A page that carries the count on shows its line well
        // within that, while one that started counting again would need the full 3000 and fail.
        QTRY_VERIFY_WITH_TIMEOUT(line && line->isVisible(), SlowWaitLine::afterShareOf(kRedrawLimitMs) / 2);
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_VERIFY_WITH_TIMEOUT(answered(wait, till, holder), 15000);
    }

    // A failed exchange as each screen says it, in the screen's language: the transport's own
    // words ("TimeoutError: no complete reply within 2000 ms") go to the log only, and a refusal
    // keeps the back office's reason. The manager's lists and forms show a refusal as the client
    // raised it ("Exception: …", its reason and status), as their fixed texts are.
    void failureIsSaidInTheScreensLanguage_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault"); // "late", "reset" or "refused"
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key"); // the sentence said in the screen's language; empty: none
        // Only sign-in, item's save and category list are names startWait() knows; groupSave is
        // handled in the test itself.
        const struct {
            const char* name;
            const char* wait;
            const char* method;
            const char* path;
        } screens[] = {
            {"sign-in", "signIn", "POST", "/api/auth/login-pin"},
            {"shared group's save", "groupSave", "POST", "/api/modifiers/shared"},
            {"item's save", "itemSave", "POST", "/api/products"},
            {"category list", "categoryList", "GET", "/api/categories"},
        };
        for (const auto& screen : screens)
            for (const char* fault : {"late", "reset", "refused"}) {
                // True for late and reset, where no full answer reached the client, and false for
                // refused, where one came with an error status.
                const bool exchange = qstrcmp(fault, "refused") != 0;
                // A save that may have landed is read back first, which another table covers.
                if (exchange && qstrcmp(screen.wait, "itemSave") == 0)
                    continue;
                // late expects the sentence for no reply and reset the one for an unreachable back
                // office. refused has no fixed sentence: the empty key tells the test to look for
                // the back office's own reason.
                const char* key = qstrcmp(fault, "late") == 0 ? "back_office_no_reply"
                    : exchange                                ? "back_office_unreachable"
                                                              : "";
                // Four screens with three faults, less the two skipped for the item's save, make
                // 10 pairs; in three languages that is 30 rows.
                for (const char* language : {"km", "zh", "en"})
                    QTest::addRow("%s, %s, %s", screen.name, fault, language)
                        << screen.wait << screen.method << screen.path << fault << language << key;
            }
    }
    void failureIsSaidInTheScreensLanguage()
    {
        QFETCH(QString, wait);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(QString, language);
        QFETCH(QString, key);
        QVERIFY(m_env.prepare());
        const InterfaceLanguage screenLanguage(language == QLatin1String("km")       ? QLocale::Khmer
                                                   : language == QLatin1String("zh") ? QLocale::Chinese
                                                                                     : QLocale::English);
        Till till(QStringLiteral("USD"), 5000.00, QSize(1024, 768));
        // Declared after the till, so it is destroyed before the stack it was built on.
        ToastLayer notices(&till.stack);
        m_backoffice.aim(till.state.api());
        constexpr int limitMs = 2000; // every answer not made late comes well within it
        // A late answer is held for twice this, 4000 ms, so the client has given up at 2000 before
        // it comes.
        till.state.api().setTimeouts({.requestMs = limitMs});
        till.state.settings().setLanguage(language);
        // Sent as the message in the body of the status 500 answer and searched for in the shown
        // text, so it is the same in each of the three languages.
        const QString reason = QStringLiteral("The database is offline");
        Json script{{"method", method.toStdString()}, {"path", path.toStdString()}, {"times", -1}};
        if (fault == QLatin1String("late"))
            script["delayMs"] = 2 * limitMs;
        else if (fault == QLatin1String("reset"))
            script["fault"] = "reset";
        else
            script.update(Json{{"status", 500}, {"body", Json{{"message", reason.toStdString()}}.dump()}});

        QPointer<QWidget> holder;
        if (wait == QLatin1String("groupSave")) {
            // Unlike sharedGroupSave in startWait(), which calls the save directly, this goes
            // through the manager's screen: the screen does the sending, so its handling of the
            // failure is what gets tested.
            auto* screen = new ManageItemScreen(till.state);
            till.stack.openModal(screen, false);
            // The screen's own lists have to be in before the script is set and the tabs are
            // tapped.
            QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), 5000);
            QVERIFY(m_backoffice.script(script));
            tap(screen, QStringLiteral("manageItemTabGroups"));
            tap(screen, QStringLiteral("manageItemAdd"));
            // The dialog may open a little after the tap, so its type is waited for before the top
            // modal is taken as the form.
            QTRY_VERIFY(qobject_cast<SharedGroupDialog*>(till.stack.topModal()));
            ModalDialog* dialog = till.stack.topModal();
            QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("sharedGroupName")), QStringLiteral("Ice"));
            QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("sharedGroupOptionName0")),
                             QStringLiteral("Less"));
            tap(dialog, QStringLiteral("sharedGroupSave"));
            // The screen is kept rather than the dialog. For this wait the holder is only checked
            // for being there, as the message is read from the toasts.
            holder = screen;
        } else {
            // Set before the start, since the category list reads as soon as it opens.
            QVERIFY(m_backoffice.script(script));
            holder = startWait(wait, till);
        }
        QVERIFY(holder);
        // The sign-in screen says it in its own box; the others in a notice.
        const auto shownText = [&]() -> QString {
            // All toasts are joined, so the checks for raw words below cover each of them and not
            // just the newest.
            if (wait != QLatin1String("signIn"))
                return toastTexts().join(QLatin1Char('\n'));
            // The error box can exist while hidden, so its text counts only when it shows. An
            // empty result means nothing has been said yet and keeps the caller waiting.
            auto* box = holder ? named<QLabel>(holder, QStringLiteral("loginErrorText")) : nullptr;
            return box && box->isVisibleTo(holder) ? box->text() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!shownText().isEmpty(), 10000);
        // Taken once, so the checks below all judge the same text even if the notice leaves in the
        // meantime.
        const QString shown = shownText();
        if (!qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS")) {
            // A toast still moving in would be caught half drawn. The wait is made only when
            // screenshots are asked for, as the text can be checked without it.
            for (const Toast& toast : ToastService::instance()->activeToasts())
                QTRY_VERIFY(!notices.widgetFor(toast.id)->property("entering").toBool());
            saveScreenshot(&till.stack, QStringLiteral("failure_%1_%2_%3").arg(wait, fault, language));
        }
        // The brace stands for a JSON body shown as it came: a refusal has to give the message
        // inside it and not the whole body.
        for (const char* raw : {"TimeoutError", "SocketError", "HttpClientError", "no complete reply", "{"})
            QVERIFY2(!shown.contains(QLatin1String(raw)), qPrintable(shown));
        // A refusal is matched on its reason, the other faults on the sentence in the row's
        // language. Both look for a part of the text, as a screen may put words of its own around
        // it.
        if (key.isEmpty())
            QVERIFY2(shown.contains(reason), qPrintable(shown));
        else
            QVERIFY2(shown.contains(AppLocalizations(language).translate(key)), qPrintable(shown));
        // Only sign-in is held to this: the manager's lists and forms may show a refusal with its
        // exception prefix and status, so the same check would fail them.
        if (wait == QLatin1String("signIn"))
            for (const char* raw : {"Exception", "HTTP"})
                QVERIFY2(!shown.contains(QLatin1String(raw)), qPrintable(shown));
        // The scripts go first and the held answers after, so nothing scripted here meets a
        // request of the next row.
        QVERIFY(m_backoffice.clearScripts());
        QVERIFY(m_backoffice.releaseDelayed()); // a late write lands now, not in the next row
    }
};

// Placed inside the namespace so that the class can be named without it. The moc output is
// included after the closing brace because it spells out the namespace itself, and it is needed
// here since the Q_OBJECT class is declared in a source file.
KIRRALO_TEST_MAIN(TestSlowWaits)
} // namespace test_slow_waits
#include "test_slow_waits.moc"
