/*
 * Qt Test cases that drive the store profile screen as a user would, with taps, typed keys and
 * combo choices, against a PosState whose preferences sit in a temporary folder. A test builds a
 * Store, adjusts its state, then builds an Opened, which puts the screen on a layer stack through
 * its drawer entry. After a tap on save or back, the test waits for the guarded screen pointer to
 * become null, and only then compares the in-memory state and a freshly opened PreferenceStore
 * with what is expected. Toasts are shared by the whole process, so they are cleared before each
 * test.
 */
#include "l10n/app_localizations.h"
#include "look_cases.h"
#include "screens/admin/store_profile_screen.h"
#include "screens/common/drawer_menu.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"
#include "ui/kit/choice_box.h"
#include "widget_taps.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace test_store_profile_screen {

// The store profile screen: what it opens with, the override and business-type rules, the
// exchange rate it refuses, the sixteen branch keys its save writes in order before the ticket
// switches, "saved" only after the writes, and the waiting-number reset.
namespace {
// A store whose preferences live in `folder`, with the back office's texts known.
struct Store {
    // `dir` is declared before `state`, so the temporary directory already exists when its path is
    // passed to the PosState; swapping the two members would read an unbuilt object. A folder
    // given by the caller replaces that path, which lets a test point the preferences at a place
    // that cannot be written.
    explicit Store(const QString& folder = {}) : state(PosState::Options::quiet(folder.isEmpty() ? dir.path() : folder))
    {
        state.isLoading = false;
        state.settings().setLanguage(QStringLiteral("en"));
        StoreProfile& profile = state.profile();
        // Back office and custom texts differ on purpose: both have an address, but only the back
        // office has a name, phone and footer. With the override on, the address must therefore
        // come from the custom profile and the name from the back office.
        profile.webadmin = {QStringLiteral("Mekong Bean"),
                            QStringLiteral("Sisowath Quay"),
                            QStringLiteral("012 345 678"),
                            QStringLiteral("Thank you"),
                            CurrencyCode::usd,
                            4000};
        profile.custom = {QString(), QStringLiteral("St. 278"), QString(), QString(), CurrencyCode::usd, 4000};
        // Works out the active profile from the two sources, so it has to follow both assignments.
        // A test that changes `webadmin` later calls it again.
        profile.activate();
    }
    // Gives the fixture's own temporary directory, so it is the preference folder only for a Store
    // built without an argument.
    QString folder() const { return dir.path(); }
    QTemporaryDir dir;
    PosState state;
};

// The screen opened from its drawer row over a page.
struct Opened {
    // Follows the route a user takes: a page on the stack, then the drawer entry opened over it.
    // The stack is sized and shown first so that the screen is laid out at the wanted size and can
    // be tapped. Registration runs again for every Opened, so it has to tolerate repeats.
    explicit Opened(PosState& state, QSize size = {1366, 768})
    {
        stack.resize(size);
        page = new QWidget;
        stack.setPage(page);
        stack.show();
        StoreProfileScreen::registerDrawerEntry();
        // The coroutine's task is kept in a member so that it lives as long as the fixture and not
        // just for this statement. The event pass that follows lets the screen appear before it is
        // looked up by name.
        task.emplace(DrawerMenu::entry(QStringLiteral("drawerStoreProfile"))->open(page, state));
        QCoreApplication::processEvents();
        screen = named<StoreProfileScreen>(&stack, QStringLiteral("storeProfileScreen"));
    }
    LayerStack stack;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<void>> task;
    // A QPointer turns null by itself when the screen is destroyed. That is how the tests detect
    // closing, with QTRY_VERIFY(!shown.screen), and why they can test the pointer safely
    // afterwards.
    QPointer<StoreProfileScreen> screen;
};

// Fills in this screen's scroll area. The leading `::` is required, because this function hides
// the shared one of the same name.
void tapInView(QWidget* screen, const QString& name)
{
    ::tapInView(screen, QStringLiteral("storeProfileScroll"), name);
}

// Replaces the field's text with real key events, so the field handles them as it would a user's
// typing. Clearing is a separate step, so an empty `text` leaves the field empty. A disabled field
// fails the check, which is why tests switch the override on first. QVERIFY2 leaves only this
// helper, not the calling test.
void type(QWidget* root, const QString& name, const QString& text)
{
    auto* field = named<QLineEdit>(root, name);
    QVERIFY2(field && field->isEnabled(), qPrintable(name));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Picks the row by its stored data and not by its visible label, so the choice does not depend on
// the language.
void choose(QWidget* root, const QString& name, const QString& value)
{
    auto* list = named<QComboBox>(root, name);
    QVERIFY2(list, qPrintable(name));
    const int row = list->findData(value);
    QVERIFY2(row >= 0, qPrintable(value));
    list->setCurrentIndex(row);
    // QComboBox sends `activated` only for a user's own choice, never for setCurrentIndex, so it
    // is sent by hand. It also goes out when the row was already current, as in the "cafe" row of
    // businessTypeRules, where the store starts as a cafe and the rule must still run.
    emit list->activated(row);
    QCoreApplication::processEvents();
}

// Listed in the order the save has to write them; the branch id is appended to each, so
// "business_type_" becomes "business_type_7" for branch 7. sixteenBranchKeysInOrder picks entries
// by position (0, 1, 7, 8, 10, 12 and 15), so a key inserted in the middle means changing those
// indexes too.
const QStringList kProfileKeys{QStringLiteral("override_store_profile_"),
                               QStringLiteral("business_type_"),
                               QStringLiteral("enable_print_order_pass_"),
                               QStringLiteral("enable_membership_card_"),
                               QStringLiteral("enable_card_payment_method_"),
                               QStringLiteral("enable_scale_label_scanner_"),
                               QStringLiteral("require_kitchen_before_bill_checkout_"),
                               QStringLiteral("default_service_type_"),
                               QStringLiteral("custom_store_name_"),
                               QStringLiteral("custom_store_address_"),
                               QStringLiteral("custom_store_phone_"),
                               QStringLiteral("custom_receipt_footer_"),
                               QStringLiteral("khqr_merchant_id_"),
                               QStringLiteral("khqr_merchant_name_"),
                               QStringLiteral("custom_base_currency_"),
                               QStringLiteral("custom_exchange_rate_")};
} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test it is
// named after. The class is declared in a .cpp file, so the .moc include at the end is needed for
// Q_OBJECT to link.
class TestStoreProfileScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ToastService::instance()->setLeaveDurationForTesting(0);
        QLocale::setDefault(QLocale(QLocale::English));
    }
    // Runs before every test and every data row. Without it a toast from an earlier row could
    // satisfy a `contains` check or break one that expects no toast.
    void init() { clearToasts(); }

    void drawerRowAsksForTheSettingsRight()
    {
        StoreProfileScreen::registerDrawerEntry();
        const auto entry = DrawerMenu::entry(QStringLiteral("drawerStoreProfile"));
        QVERIFY(entry);
        QCOMPARE(entry->rank, int(DrawerMenu::storeProfile));
        QCOMPARE(entry->permission, QStringLiteral("manage_settings"));
        QCOMPARE(entry->textKey, QStringLiteral("store_profile"));
    }

    // Attendance needs two rows because it leaves require-kitchen as it was: a single row could
    // not tell "kept" from "forced". The other types start from the opposite of the value they
    // must end with, so an untouched flag fails.
    void businessTypeRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("requireBefore");
        QTest::addColumn<QString>("serviceType");
        QTest::addColumn<bool>("requireAfter");
        QTest::newRow("restaurant") << "RESTURANT" << false << "Dine-in" << true;
        QTest::newRow("cafe") << "CAFE" << false << "Walk-in" << true;
        QTest::newRow("retail") << "RETAIL" << true << "Walk-in" << false;
        QTest::newRow("attendance keeps on") << "ATTENDANCE_TRACKER" << true << "Walk-in" << true;
        QTest::newRow("attendance keeps off") << "ATTENDANCE_TRACKER" << false << "Walk-in" << false;
    }

    // The rule, and the same through the screen's choice, after a default service type was
    // picked by hand: the business type replaces it.
    void businessTypeRules()
    {
        QFETCH(QString, type);
        QFETCH(bool, requireBefore);
        QFETCH(QString, serviceType);
        QFETCH(bool, requireAfter);
        StoreProfile::Settings values;
        // No row expects Delivery, so every row proves that the service type was really replaced.
        values.defaultServiceType = ServiceType::delivery;
        values.requireKitchenBeforeBillCheckout = requireBefore;
        StoreProfile::applyBusinessType(values, StoredWord<BusinessType>::fromStored(type));
        QCOMPARE(values.businessType.text(), type);
        QCOMPARE(values.defaultServiceType.text(), serviceType);
        QCOMPARE(values.requireKitchenBeforeBillCheckout, requireAfter);

        // Second half: the same row through the widgets. Delivery is picked before the business
        // type, since the later choice has to win, and both the screen's values and the visible
        // combo box are compared so that the two cannot drift apart.
        Store store;
        store.state.settings().businessType = BusinessType::cafe;
        store.state.settings().requireKitchenBeforeBillCheckout = requireBefore;
        Opened shown(store.state);
        choose(shown.screen, QStringLiteral("defaultServiceType"), QStringLiteral("Delivery"));
        choose(shown.screen, QStringLiteral("businessType"), type);
        QCOMPARE(shown.screen->values().defaultServiceType.text(), serviceType);
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("defaultServiceType"))->currentData().toString(),
                 serviceType);
        auto* require = named<QAbstractButton>(shown.screen, QStringLiteral("requireKitchenBeforeBill"));
        QCOMPARE(require->isChecked(), requireAfter);
        // Retail alone locks the switch; for every other row it stays open to the user.
        QCOMPARE(require->isEnabled(), type != QLatin1String("RETAIL"));
    }

    // A retail store opens with require-kitchen off and disabled whatever is held, and saves off.
    void retailOpensWithoutRequireKitchen()
    {
        Store store;
        store.state.settings().businessType = BusinessType::retail;
        // Held as true so that the unchecked box and the saved false can only come from the retail
        // rule.
        store.state.settings().requireKitchenBeforeBillCheckout = true;
        Opened shown(store.state);
        auto* require = named<QAbstractButton>(shown.screen, QStringLiteral("requireKitchenBeforeBill"));
        QVERIFY(!require->isChecked());
        QVERIFY(!require->isEnabled());
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        // Saving finishes through the event loop, so the test polls until the screen is gone
        // before it reads any result.
        QTRY_VERIFY(!shown.screen);
        QVERIFY(!store.state.settings().requireKitchenBeforeBillCheckout);
        // A new PreferenceStore on the same folder reads what was stored and not what the state
        // remembers. The key ends in 1 because no branch id was set.
        QCOMPARE(PreferenceStore(store.folder()).getBool(QStringLiteral("require_kitchen_before_bill_checkout_1")),
                 std::optional<bool>(false));
    }

    // A business or service type this terminal does not know is offered as it is stored and
    // saved back unchanged; meanwhile it is no type the terminal acts on.
    void unknownTypesAreSavedAsStored()
    {
        Store store;
        // Stored words are matched exactly: the known type is "ATTENDANCE_TRACKER", so the
        // lower-case word yields no value() while text() still returns it as it was.
        store.state.settings().businessType =
            StoredWord<BusinessType>::fromStored(QStringLiteral("attendance_tracker"));
        store.state.settings().defaultServiceType = StoredWord<ServiceType>::fromStored(QStringLiteral("Curbside"));
        Opened shown(store.state);
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("businessType"))->currentData().toString(),
                 QStringLiteral("attendance_tracker"));
        QCOMPARE(named<QComboBox>(shown.screen, QStringLiteral("defaultServiceType"))->currentData().toString(),
                 QStringLiteral("Curbside"));
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        QTRY_VERIFY(!shown.screen);
        const PreferenceStore stored(store.folder());
        QCOMPARE(stored.getText(QStringLiteral("business_type_1")),
                 std::optional(QStringLiteral("attendance_tracker")));
        QCOMPARE(stored.getText(QStringLiteral("default_service_type_1")), std::optional(QStringLiteral("Curbside")));
        QVERIFY(!store.state.settings().businessType.value());
        QCOMPARE(store.state.settings().businessType.text(), QStringLiteral("attendance_tracker"));
        QVERIFY(!store.state.settings().defaultServiceType.value());
    }

    // A business type too long for its box ends in "…" before the arrow; a short one is whole.
    void longChoiceEndsInAnEllipsis()
    {
        const InterfaceLanguage english(QLocale::English);
        Store store;
        store.state.settings().businessType = BusinessType::attendanceTracker;
        Opened shown(store.state);
        auto* box = named<ChoiceBox>(shown.screen, QStringLiteral("businessType"));
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Attendance Tracker"));
        // A widget's resize is limited by its maximum width, so the limit is lifted first;
        // otherwise the 400 pixel case below might never be reached.
        box->setMaximumWidth(QWIDGETSIZE_MAX);
        box->resize(140, box->height());
        const QString narrow = box->shownText();
        QVERIFY2(narrow.endsWith(QChar(0x2026)), qPrintable(narrow));
        // The shortened text must leave at least 20 of the 140 pixels free for the arrow, so it
        // has to measure less than 120.
        QVERIFY(box->fontMetrics().horizontalAdvance(narrow) < 140 - 20);
        // Widening brings the whole text back, which shows that the ellipsis is worked out from
        // the current width and the choice itself is not cut.
        box->resize(400, box->height());
        QCOMPARE(box->shownText(), QStringLiteral("Attendance Tracker"));
    }

    void exchangeRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("saved"); // 0: refused
        QTest::newRow("whole") << "4100" << 4100.0;
        QTest::newRow("fraction with blanks") << " 4100.5 " << 4100.5;
        QTest::newRow("exponent") << "4.1e3" << 4100.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-1" << 0.0;
        QTest::newRow("words") << "abc" << 0.0;
        QTest::newRow("infinity") << "inf" << 0.0;
        QTest::newRow("not a number") << "nan" << 0.0;
        QTest::newRow("overflow") << "1e400" << 0.0;
        QTest::newRow("thousands separator") << "4,100" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }

    // A finite rate above zero is saved; anything else is refused under the field, nothing is
    // written, the screen stays and the old rate stays in force.
    void exchangeRate()
    {
        QFETCH(QString, typed);
        QFETCH(double, saved);
        const std::optional<double> parsed = StoreProfile::parseExchangeRate(typed);
        // `saved` doubles as the flag: 0 is itself no valid rate, so it can stand for "refused"
        // without a further column.
        QCOMPARE(parsed.has_value(), saved > 0);

        Store store;
        Opened shown(store.state);
        auto* field = named<QLineEdit>(shown.screen, QStringLiteral("exchangeRateField"));
        QCOMPARE(field->text(), QStringLiteral("4000.0"));
        QVERIFY(!field->isEnabled());
        // The field is disabled while the override is off, so this tap has to come before the
        // typing.
        tapInView(shown.screen, QStringLiteral("overrideStoreProfile"));
        type(shown.screen, QStringLiteral("exchangeRateField"), typed);
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        if (saved > 0) {
            QTRY_VERIFY(!shown.screen);
            // Custom and active must both carry the new rate: saving with the override on also
            // puts the custom profile in force.
            QCOMPARE(store.state.profile().custom.exchangeRate, saved);
            QCOMPARE(store.state.profile().active.exchangeRate, saved);
            QCOMPARE(PreferenceStore(store.folder()).getReal(QStringLiteral("custom_exchange_rate_1")),
                     std::optional<double>(saved));
            return;
        }
        QCoreApplication::processEvents();
        QVERIFY(shown.screen && shown.screen->isVisible());
        // `::tr` is the application's own lookup by key; inside a QObject class a bare `tr` would
        // find QObject::tr instead.
        QCOMPARE(shown.screen->rateError(), ::tr(QStringLiteral("exchange_rate_invalid")));
        QCOMPARE(named<QLabel>(shown.screen, QStringLiteral("exchangeRateError"))->text(), shown.screen->rateError());
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("exchangeRateField"))->text(), typed);
        QCOMPARE(store.state.profile().custom.exchangeRate, 4000.0);
        QCOMPARE(store.state.profile().active.exchangeRate, 4000.0);
        // The switch was turned on in the screen, yet the state still says off: edits stay in the
        // screen until a save succeeds.
        QVERIFY(!store.state.profile().overrideStoreProfile);
        // These are the last and the first key of the save's order, so finding neither shows that
        // the refusal came before the writing started.
        QVERIFY(!PreferenceStore(store.folder()).contains(QStringLiteral("custom_exchange_rate_1")));
        QVERIFY(!PreferenceStore(store.folder()).contains(QStringLiteral("override_store_profile_1")));
    }

    // With the override off the rate field is shown, not edited: a back-office rate that is no
    // rate keeps the custom one and does not block the save.
    void backOfficeRateDoesNotBlockTheSave()
    {
        Store store;
        store.state.profile().webadmin.exchangeRate = 0;
        // Recomputes the active profile, so that the rate of 0 reaches the field, which then shows
        // "0.0". The same 0 typed with the override on would be refused.
        store.state.profile().activate();
        Opened shown(store.state);
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("exchangeRateField"))->text(), QStringLiteral("0.0"));
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        QTRY_VERIFY(!shown.screen);
        // The shown 0 must not be copied into the custom profile: 4000 stays in memory and is what
        // gets written.
        QCOMPARE(store.state.profile().custom.exchangeRate, 4000.0);
        QCOMPARE(PreferenceStore(store.folder()).getReal(QStringLiteral("custom_exchange_rate_1")),
                 std::optional<double>(4000.0));
    }

    void sixteenBranchKeysInOrder_data()
    {
        QTest::addColumn<QString>("branch"); // empty: none known
        QTest::newRow("no branch") << QString();
        QTest::newRow("branch 7") << QStringLiteral("7");
    }

    // The profile's sixteen keys under the branch, in order and of their kinds, then the ticket
    // switches; the screen closes only after both.
    void sixteenBranchKeysInOrder()
    {
        QFETCH(QString, branch);
        Store store;
        if (!branch.isEmpty())
            store.state.api().setBranchId(branch);
        // Without a known branch the keys fall back to branch 1. The suffix holds the underscore
        // for the ticket keys, while the profile keys already end in one and take only `mid(1)`:
        // "_7" gives "7".
        const QString suffix = QLatin1Char('_') + (branch.isEmpty() ? QStringLiteral("1") : branch);
        store.state.settings().khqrMerchantId = QStringLiteral("mekong@bank");
        Opened shown(store.state);
        tapInView(shown.screen, QStringLiteral("overrideStoreProfile"));
        // The blanks around the name must be gone from the stored value, which is compared with
        // "Riverside Cafe" below.
        type(shown.screen, QStringLiteral("storeNameField"), QStringLiteral("  Riverside Cafe  "));
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        QTRY_VERIFY(!shown.screen);

        const PreferenceStore stored(store.folder());
        QStringList expected;
        for (const QString& key : kProfileKeys)
            expected << key + suffix.mid(1);
        // Walks the stored keys in their own order and keeps just the expected ones, so other
        // preferences do not matter. One comparison then catches both a missing key and a wrong
        // order. It relies on keys() listing them as they were written; sorted by name,
        // "business_type_" would come before "override_store_profile_".
        QStringList written;
        for (const QString& key : stored.keys())
            if (expected.contains(key))
                written << key;
        QCOMPARE(written, expected);
        QCOMPARE(stored.getBool(expected[0]), std::optional<bool>(true));
        QCOMPARE(stored.getText(expected[1]), std::optional<QString>(QStringLiteral("RESTURANT")));
        QCOMPARE(stored.getText(expected[7]), std::optional<QString>(QStringLiteral("Dine-in")));
        QCOMPARE(stored.getText(expected[8]), std::optional<QString>(QStringLiteral("Riverside Cafe")));
        // The back office's texts fill what the custom profile left empty.
        QCOMPARE(stored.getText(expected[10]), std::optional<QString>(QStringLiteral("012 345 678")));
        QCOMPARE(stored.getText(expected[12]), std::optional<QString>(QStringLiteral("mekong@bank")));
        QCOMPARE(stored.getReal(expected[15]), std::optional<double>(4000.0));
        // Then the ticket switches, under the branch and plain.
        const QStringList keys = stored.keys();
        // A missing ticket key gives index -1 and fails here too, as the last profile key is known
        // to be present.
        QVERIFY(keys.indexOf(QStringLiteral("kitchen_order_template") + suffix) > keys.indexOf(expected.last()));
        QVERIFY(stored.contains(QStringLiteral("order_ticket_print_logo") + suffix));
        QCOMPARE(store.state.profile().active.storeName, QStringLiteral("Riverside Cafe"));
        QVERIFY(toastTexts().contains(QStringLiteral("Store profile configurations saved successfully!")));
    }

    // Off: the back office's texts, disabled. On: the custom texts, the back office's where
    // one is empty. Leaving by the back arrow stores nothing and says nothing.
    void overrideRefillsTheStoreTexts()
    {
        Store store;
        Opened shown(store.state);
        auto* name = named<QLineEdit>(shown.screen, QStringLiteral("storeNameField"));
        QCOMPARE(name->text(), QStringLiteral("Mekong Bean"));
        QVERIFY(!name->isEnabled());
        QCOMPARE(named<QPlainTextEdit>(shown.screen, QStringLiteral("storeAddressField"))->toPlainText(),
                 QStringLiteral("Sisowath Quay"));
        QVERIFY(!named<QComboBox>(shown.screen, QStringLiteral("baseCurrency"))->isEnabled());
        tapInView(shown.screen, QStringLiteral("overrideStoreProfile"));
        // The fields are looked up again after the tap instead of through `name`, so the checks
        // hold even if the switch replaces the widgets. The custom name is empty, so the back
        // office's stays; the custom address is set, so "St. 278" takes over.
        QCOMPARE(named<QLineEdit>(shown.screen, QStringLiteral("storeNameField"))->text(),
                 QStringLiteral("Mekong Bean"));
        QVERIFY(named<QLineEdit>(shown.screen, QStringLiteral("storeNameField"))->isEnabled());
        QCOMPARE(named<QPlainTextEdit>(shown.screen, QStringLiteral("storeAddressField"))->toPlainText(),
                 QStringLiteral("St. 278"));
        QVERIFY(named<QComboBox>(shown.screen, QStringLiteral("baseCurrency"))->isEnabled());
        tap(shown.screen, QStringLiteral("storeProfileBack"));
        QTRY_VERIFY(!shown.screen);
        // The override was switched on in the screen, so its absence from both the store and the
        // state shows that leaving discards the edit.
        QVERIFY(!PreferenceStore(store.folder()).contains(QStringLiteral("override_store_profile_1")));
        QVERIFY(!store.state.profile().overrideStoreProfile);
        QVERIFY(toastTexts().isEmpty());
    }

    // A failed write keeps the screen open with its values and says so; nothing changed.
    void savedOnlyAfterTheWrites()
    {
        QTemporaryDir dir;
        // A regular file stands where the preference folder's parent should be, so "blocker/prefs"
        // cannot be created and the writes fail. Unlike a permission change, this also works for a
        // user with full rights.
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Store store(blocker.fileName() + QStringLiteral("/prefs"));
        Opened shown(store.state);
        choose(shown.screen, QStringLiteral("businessType"), QStringLiteral("CAFE"));
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        // Waits for the toast, since on failure the screen does not close. The whole list is
        // compared next, so a success message alongside the error would fail as well.
        QTRY_VERIFY(!toastTexts().isEmpty());
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("store_profile_save_failed"))});
        QVERIFY(shown.screen && shown.screen->isVisible());
        // The saving flag has to drop after a failure too, so that the user is not left with a
        // screen stuck in saving.
        QVERIFY(!shown.screen->isSaving());
        // The screen keeps the chosen cafe for another try, while the state still holds the
        // restaurant type it started with.
        QCOMPARE(shown.screen->values().businessType, BusinessType::cafe);
        QCOMPARE(store.state.settings().businessType, BusinessType::restaurant);
    }

    // The box follows its switch before any save; the reset takes effect at once.
    void waitingNumberBoxAndReset()
    {
        Store store;
        Opened shown(store.state);
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
        tapInView(shown.screen, QStringLiteral("ticketPrintWaitingNumber"));
        QVERIFY(named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
        tapInView(shown.screen, QStringLiteral("resetWaitingNumber"));
        // The reset is confirmed through the event loop, so the toast is awaited before the number
        // is read. A stored sequence of 0 goes with a displayed number containing "001".
        QTRY_VERIFY(toastTexts().contains(::tr(QStringLiteral("waiting_number_reset_success"))));
        QVERIFY(
            named<QLabel>(shown.screen, QStringLiteral("waitingNumberText"))->text().contains(QStringLiteral("001")));
        QCOMPARE(PreferenceStore(store.folder()).getInt(QStringLiteral("waiting_number_seq_1")),
                 std::optional<qint64>(0));
        QVERIFY(!store.state.settings().printOrderWaitingNumber); // the switch waits for Save
        // Turning the switch off again must remove the box, which proves that it follows the
        // switch in both directions.
        tapInView(shown.screen, QStringLiteral("ticketPrintWaitingNumber"));
        QVERIFY(!named<QWidget>(shown.screen, QStringLiteral("waitingNumberBox")));
    }

    void look_data() { addLookRows(); }

    // Takes pictures of the screen for people to look at, one set per language, theme and size,
    // and is skipped unless the environment variable is set. The only checks are that the widgets
    // can be reached and that the save closes the screen.
    void look()
    {
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("no KIRRALO_SCREENSHOTS folder");
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const LookRow row(language, dark, size);
        Store store;
        store.state.settings().setLanguage(language);
        store.state.settings().isDarkMode = dark;
        // Switched on beforehand so that the waiting-number box is part of the pictures; the
        // attendance type adds the longest business type name used in these tests.
        store.state.settings().printOrderWaitingNumber = true;
        store.state.settings().businessType = BusinessType::attendanceTracker;
        Opened shown(store.state, size);
        const QString& tag = row.tag;
        saveScreenshot(&shown.stack, QStringLiteral("store-profile-top-") + tag);
        auto* scroll = named<QScrollArea>(shown.screen, QStringLiteral("storeProfileScroll"));
        scroll->ensureWidgetVisible(named<QWidget>(shown.screen, QStringLiteral("defaultServiceType")));
        saveScreenshot(&shown.stack, QStringLiteral("store-profile-middle-") + tag);
        // Closes the first screen with a real save before a second one is opened on the same
        // state. The second is for the refused rate, whose error text appears only after a failed
        // save.
        tap(shown.screen, QStringLiteral("storeProfileSave"));
        QTRY_VERIFY(!shown.screen);
        Opened again(store.state, size);
        tapInView(again.screen, QStringLiteral("overrideStoreProfile"));
        type(again.screen, QStringLiteral("exchangeRateField"), QStringLiteral("abc"));
        tap(again.screen, QStringLiteral("storeProfileSave"));
        QCoreApplication::processEvents();
        auto* againScroll = named<QScrollArea>(again.screen, QStringLiteral("storeProfileScroll"));
        // The error label is scrolled into view, since it may lie below the visible part at
        // smaller sizes.
        againScroll->ensureWidgetVisible(named<QWidget>(again.screen, QStringLiteral("exchangeRateError")));
        saveScreenshot(&again.stack, QStringLiteral("store-profile-end-") + tag);
    }
};

KIRRALO_TEST_MAIN(TestStoreProfileScreen)
} // namespace test_store_profile_screen
#include "test_store_profile_screen.moc"
