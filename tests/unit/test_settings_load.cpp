/*
 * Checks what a terminal's state takes from its preference file at start-up, and what the settings
 * saves write back into it. Read tests put keys into a file in a temporary folder, build a
 * PosState on that folder, await loadConfigSettings and compare the state. Save tests go the other
 * way: they await a call on Devices, then open a second PreferenceStore or load a second state on
 * the same folder to see what reached the disk. Many keys carry a branch suffix, "_" plus the
 * stored branch id, or "_1" when no id is stored. The folder and its store are members that init()
 * replaces before each test, so they must not be used before it has run.
 */
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order/active_order.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/preference_store/secret_protector.h"
#include "state/session/session.h"
#include "state/settings_load/settings_load.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_settings_load {

// The settings read of every start-up load, from a prepared preference file and no back office.
class TestSettingsLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so on destruction the store goes before the folder it was opened on. A
    // state under test opens the same path itself and sees these values through the file, which is
    // why the tests write them before they build the state.
    std::unique_ptr<PreferenceStore> m_prefs;

    // Null is dereferenced if this is called before init() has made the store.
    PreferenceStore& prefs() { return *m_prefs; }

    // Marks a key that is not to be written at all. An empty QString could not serve for this,
    // because an empty stored text is a case of its own in layoutReadBack.
    inline static const QString kAbsent = QStringLiteral("(absent)");
    // Asks for a whole number under the branch key, so that the key exists but holds no text.
    inline static const QString kNumber = QStringLiteral("(a number)");
    // The order is part of the tests: logo, store name, title, waiting number. kitchenKeys()
    // derives the expected write order from it, the value lists in the tests are indexed alongside
    // it, and updateOrderTicketSettings takes its arguments in the same order.
    inline static const QStringList kFlagKeys{
        QStringLiteral("order_ticket_print_logo"), QStringLiteral("order_ticket_print_location_store_name"),
        QStringLiteral("order_ticket_print_title"), QStringLiteral("print_order_waiting_number")};

    // The ten keys of a kitchen layout save, in the order they are written.
    static QStringList kitchenKeys(const QString& suffix)
    {
        // For "_12" the list starts kitchen_order_template_12, kitchen_order_template, goes on
        // with the four flags ending in "_12", and ends with the four plain flags: 2 + 4 + 4 = 10.
        QStringList keys{QStringLiteral("kitchen_order_template") + suffix, QStringLiteral("kitchen_order_template")};
        for (const QString& flag : kFlagKeys)
            keys << flag + suffix;
        return keys << kFlagKeys;
    }
    // A report record one switch away from a preset. copyWith changes the fields set in the patch
    // and leaves the others as full() has them, so a save and a load must carry that single field.
    static SalesHistoryReportTemplateConfig fullWithoutHeader()
    {
        SalesHistoryReportTemplatePatch patch;
        patch.showHeader = false;
        return SalesHistoryReportTemplateConfig::full().copyWith(patch);
    }
    // Gives the plain key; the caller adds the branch suffix. Any name besides "receipt" and
    // "kitchen", here "salesHistory", means the report layout.
    static QString layoutKey(const QString& record)
    {
        if (record == QLatin1String("receipt"))
            return QStringLiteral("receipt_template");
        if (record == QLatin1String("kitchen"))
            return QStringLiteral("kitchen_order_template");
        return QStringLiteral("sales_history_template");
    }
    // The text of one of four records per layout: the built-in one, the marker a state holds
    // before loading, and two others to store.
    static QString layoutText(const QString& record, const char* which)
    {
        // The position of the name is the index into each record list below, so these four names
        // and the three lists must keep the same order. "other" gives 2, which is standard() for
        // the receipt and the kitchen and full() for the report. An unknown name gives -1, for
        // which value() returns a default-made record.
        const int index = QStringList{QStringLiteral("builtIn"), QStringLiteral("marker"), QStringLiteral("other"),
                                      QStringLiteral("second")}
                              .indexOf(QLatin1String(which));
        if (record == QLatin1String("receipt")) {
            // The second entry of each list is the marker, and it has to be the preset that
            // layoutReadBack puts into the state before the load. Changing one without the other
            // breaks the "kept" rows.
            const QList<ReceiptTemplateConfig> records{
                ReceiptTemplateConfig::photoStyle(), ReceiptTemplateConfig::minimalist(),
                ReceiptTemplateConfig::standard(), ReceiptTemplateConfig::compact58mm()};
            return records.value(index).toJsonString();
        }
        if (record == QLatin1String("kitchen")) {
            // The kitchen's fourth record is an edited standard(): logo on, waiting number off.
            // Both are the opposite of the flags layoutReadBack stores under their own keys, so
            // the test can tell whether the layout or the flag keys decided the switches.
            KitchenOrderTemplatePatch edited;
            edited.presetName = QStringLiteral("custom");
            edited.showStoreLogo = true;
            edited.showQueueNumber = false;
            const QList<KitchenOrderTemplateConfig> records{
                KitchenOrderTemplateConfig::photoStyle(), KitchenOrderTemplateConfig::compact58mm(),
                KitchenOrderTemplateConfig::standard(), KitchenOrderTemplateConfig::standard().copyWith(edited)};
            return records.value(index).toJsonString();
        }
        // Entry 0 is what a state holds with nothing stored, entry 1 the marker. The last one
        // differs from full() in its header switch, so "second" and "other" cannot be taken for
        // each other.
        const QList<SalesHistoryReportTemplateConfig> records{
            SalesHistoryReportTemplateConfig::defaultPreset(), SalesHistoryReportTemplateConfig::summary(),
            SalesHistoryReportTemplateConfig::full(), fullWithoutHeader()};
        return records.value(index).toJsonString();
    }
    // Turns the three record types into text, so one test body can compare any of them with
    // layoutText().
    static QString currentLayoutText(const PosState& state, const QString& record)
    {
        if (record == QLatin1String("receipt"))
            return state.settings().receiptTemplate.toJsonString();
        if (record == QLatin1String("kitchen"))
            return state.settings().kitchenOrderTemplate.toJsonString();
        return state.settings().salesHistoryTemplate.toJsonString();
    }
    // Acts as a restart of the terminal: a new state on the test's folder, with the settings read
    // run to its end. The caller owns the result. Calling it again after a save shows what the
    // file holds, since nothing is carried over from the earlier state's memory.
    std::unique_ptr<PosState> loaded()
    {
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        // The read is a task, so the state may be compared only after it has been awaited.
        awaitTask(state->settingsLoad().loadConfigSettings());
        return state;
    }

private slots:
    // Qt Test runs this once, before the first test. The installation settings are set through a
    // static call and belong to no folder, so init() does not repeat them.
    void initTestCase()
    {
        InstallationSettings::setForTesting({{QStringLiteral("environment"), QStringLiteral("prod")}});
    }
    // Qt Test runs this before each test and before each data row, so a row starts without the
    // keys an earlier row stored.
    void init()
    {
        // The folder comes first because the store is opened on its path. Replacing the pointer
        // also deletes the previous test's folder with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        // The address stored next puts api_base_url into the file of each test, so the tests that
        // compare whole key lists have to take that key out first.
        m_prefs = std::make_unique<PreferenceStore>(m_dir->path());
        // The permission read that the settings read starts meets a closed port at once.
        prefs().setText(QStringLiteral("api_base_url"), QStringLiteral("http://127.0.0.1:1/api"));
    }

    // First in the process, so nothing read or stored before decides them: a store whose back
    // office sends no name still shows one, and the gateway has an address without an
    // installation file.
    void builtInTextsInAFreshProcess()
    {
        using Pref = TerminalSettings::Pref;
        // With nothing stored, one built-in name has to show up in four places: the defaults of
        // both name settings, the back office profile and the profile in force.
        const QString name = QStringLiteral("KIRRALO");
        const auto state = loaded();
        const TerminalSettings& settings = state->settings();
        QCOMPARE(settings.defaultText(Pref::storeName), name);
        QCOMPARE(settings.defaultText(Pref::webadminStoreName), name);
        QCOMPARE(state->profile().webadmin.storeName, name);
        QCOMPARE(state->profile().active.storeName, name);
        // Scheme and path are fixed exactly, while the host need only be present, so the test does
        // not depend on which host is built in.
        const QUrl gateway(settings.abaApiUrl);
        QCOMPARE(gateway.scheme(), QStringLiteral("https"));
        QVERIFY(!gateway.host().isEmpty());
        QCOMPARE(gateway.path(), QStringLiteral("/api/payment-gateway/v1/payments/purchase"));
        // No address is stored, so the value in use and the declared default have to be the same
        // text.
        QCOMPARE(settings.defaultText(Pref::abaApiUrl), settings.abaApiUrl);
    }

    // An empty cell means the key is not written. The rows walk down the order of choice: branch
    // key, plain key, built-in type. The last two columns follow from the type chosen.
    void businessTypeAndItsDefaults_data()
    {
        QTest::addColumn<QString>("suffixed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("kitchenFirst");
        // Both keys are stored and the branch one decides: CAFE with the kitchen step, although
        // RETAIL under the plain key would have switched that step off.
        QTest::newRow("branch key first") << "CAFE"
                                          << "RETAIL"
                                          << "CAFE"
                                          << "Walk-in" << true;
        QTest::newRow("plain key next") << ""
                                        << "RETAIL"
                                        << "RETAIL"
                                        << "Walk-in" << false;
        // An unknown text under the branch key does not make the load go on to the plain key. It
        // is kept as written and gets Walk-in with the kitchen step required.
        QTest::newRow("a text no type has, kept") << "attendance_tracker"
                                                  << "RETAIL"
                                                  << "attendance_tracker"
                                                  << "Walk-in" << true;
        // The built-in type is compared exactly as spelled here, and it is the one row whose
        // default service is Dine-in.
        QTest::newRow("built-in last") << ""
                                       << ""
                                       << "RESTURANT"
                                       << "Dine-in" << true;
    }
    void businessTypeAndItsDefaults()
    {
        QFETCH(QString, suffixed);
        QFETCH(QString, plain);
        QFETCH(QString, type);
        QFETCH(QString, service);
        QFETCH(bool, kitchenFirst);
        // The stored id 7 makes the load look for business_type_7 before business_type.
        prefs().setText(QStringLiteral("branch_id"), QStringLiteral("7"));
        if (!suffixed.isEmpty())
            prefs().setText(QStringLiteral("business_type_7"), suffixed);
        if (!plain.isEmpty())
            prefs().setText(QStringLiteral("business_type"), plain);
        const auto state = loaded();
        QCOMPARE(state->api().branchId(), std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(state->settings().businessType.text(), type);
        QCOMPARE(state->settings().defaultServiceType.text(), service);
        // The current order has to take the default service type too, not just the settings, or
        // the first sale after start-up would show another one.
        QCOMPARE(toText(state->order().serviceType()), service);
        QCOMPARE(state->settings().requireKitchenBeforeBillCheckout, kitchenFirst);
    }

    // No branch id is stored here, so the branch keys are those ending in "_1".
    void branchSuffixAndProfileFallbacks()
    {
        prefs().setText(QStringLiteral("custom_store_name_1"), QStringLiteral("Own name"));
        prefs().setReal(QStringLiteral("membership_registration_fee"), 5.0); // plain only: not read
        prefs().setText(QStringLiteral("store_name"), QStringLiteral("Older name"));
        const auto state = loaded();
        QCOMPARE(state->profile().custom.storeName, QStringLiteral("Own name"));
        // This key has no plain fallback, unlike the store name below: the 5.0 under the plain key
        // is passed over and the fee stays 0.0.
        QCOMPARE(state->settings().membershipRegistrationFee, 0.0);
        // webadmin_store_name_1 is absent, so the plain store_name fills the back office name. The
        // active name follows it although an own name is stored, because the override switch is
        // not set.
        QCOMPARE(state->profile().webadmin.storeName, QStringLiteral("Older name"));
        QCOMPARE(state->profile().active.storeName, QStringLiteral("Older name"));
    }

    void storedKitchenLayoutWinsOverTheFlags()
    {
        KitchenOrderTemplateConfig layout = KitchenOrderTemplateConfig::standard();
        // Both switches are set by hand, so the checks do not depend on what standard() holds for
        // them.
        layout.showStoreLogo = true;
        layout.showQueueNumber = true;
        prefs().setText(QStringLiteral("kitchen_order_template_1"), layout.toJsonString());
        // Contradicts the layout on purpose of the check: false here, true in the stored record,
        // and the loaded flag has to be true.
        prefs().setBool(QStringLiteral("order_ticket_print_logo_1"), false);
        // photoStyle() is also the built-in receipt layout, so the result below fits both the
        // plain record and the built-in one. The row in layoutReadBack_data with an empty branch
        // text tells them apart: there the built-in layout is used.
        prefs().setText(QStringLiteral("receipt_template_1"), QString());
        prefs().setText(QStringLiteral("receipt_template"), ReceiptTemplateConfig::photoStyle().toJsonString());
        const auto state = loaded();
        QVERIFY(state->settings().orderTicketPrintLogo);
        QVERIFY(state->settings().printOrderWaitingNumber);
        QCOMPARE(state->settings().kitchenOrderTemplate, layout);
        QCOMPARE(state->settings().receiptTemplate, ReceiptTemplateConfig::photoStyle());
    }

    // A fresh terminal: the four switches equal the built-in kitchen layout's, which printing uses.
    void freshTerminalFlagsEqualTheKitchenLayout()
    {
        // The file holds nothing but the service address at this point, so layout and switches
        // both come from the built-in values.
        const auto state = loaded();
        const TerminalSettings& settings = state->settings();
        const KitchenOrderTemplateConfig& builtIn = KitchenOrderTemplateConfig::photoStyle();
        QCOMPARE(settings.kitchenOrderTemplate, builtIn);
        QCOMPARE(settings.orderTicketPrintLogo, builtIn.showStoreLogo);
        QCOMPARE(settings.orderTicketPrintLocationStoreName, builtIn.showStoreName);
        QCOMPARE(settings.orderTicketPrintTitle, builtIn.showTicketTitle);
        QCOMPARE(settings.printOrderWaitingNumber, builtIn.showQueueNumber);
    }

    void unreadableLayoutKeepsTheCurrentOne()
    {
        // Stored under the plain key with no branch record before it, so this broken text is the
        // one the load tries to read.
        prefs().setText(QStringLiteral("kitchen_order_template"), QStringLiteral("{not json"));
        prefs().setBool(QStringLiteral("order_ticket_print_title"), false);
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        // loaded() cannot be used here, because the marker layout has to be set after the state is
        // built and before the load runs.
        state->settings().kitchenOrderTemplate = KitchenOrderTemplateConfig::compact58mm();
        awaitTask(state->settingsLoad().loadConfigSettings());
        // The whole record is compared, so the title flag read from its own key must not be copied
        // into a layout that was kept.
        QCOMPARE(state->settings().kitchenOrderTemplate, KitchenOrderTemplateConfig::compact58mm());
        // With no layout read, the flag stored under its own key counts, here false under the
        // plain key.
        QVERIFY(!state->settings().orderTicketPrintTitle);
    }

    // The report layout: the branch record first, then the plain one; one that does not read
    // leaves the "default" preset a fresh store starts with.
    void salesHistoryLayout_data()
    {
        // An empty cell in the first two columns means nothing is stored under that key, not that
        // an empty text is.
        QTest::addColumn<QString>("suffixed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected"); // a preset name
        const QString summary = SalesHistoryReportTemplateConfig::summary().toJsonString();
        const QString full = SalesHistoryReportTemplateConfig::full().toJsonString();
        QTest::newRow("branch record") << summary << full << "summary";
        QTest::newRow("plain record") << "" << full << "full";
        QTest::newRow("nothing stored") << ""
                                        << ""
                                        << "default";
        // A branch record that cannot be parsed ends the search. The valid full() record under the
        // plain key is not tried, and the result is the default preset.
        QTest::newRow("not json") << "{not json" << full << "default";
        // This is valid JSON with a text where a switch belongs. One such field is enough to
        // refuse the whole record.
        QTest::newRow("wrong kind of value") << R"({"showHeader": "yes"})"
                                             << ""
                                             << "default";
    }
    void salesHistoryLayout()
    {
        QFETCH(QString, suffixed);
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        if (!suffixed.isEmpty())
            prefs().setText(QStringLiteral("sales_history_template_1"), suffixed);
        if (!plain.isEmpty())
            prefs().setText(QStringLiteral("sales_history_template"), plain);
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        // Pins the value before the load. The rows expecting "default" rely on it, since a refused
        // record leaves what is already there.
        QCOMPARE(state->settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
        awaitTask(state->settingsLoad().loadConfigSettings());
        // The expected column has to name an existing preset, because the result is dereferenced
        // at once.
        QCOMPARE(state->settings().salesHistoryTemplate, *SalesHistoryReportTemplateConfig::preset(expected));
    }

    // ---- the three layouts: read back at start-up, and the saves ----

    // What start-up makes current for each layout. Before the load each state holds a marker
    // record (another preset), so "kept" tells a record left in place from the built-in one.
    void layoutReadBack_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("suffixed"); // kAbsent, kNumber, or the stored text
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected"); // a preset name, or "kept"
        // Eleven rows for each of the three layouts, 33 in all. The layout's name is put in front
        // of the row's name, as in "kitchen: blanks only", which keeps the names distinct.
        for (const char* record : {"receipt", "kitchen", "salesHistory"}) {
            const QString other = layoutText(record, "other");
            const QString second = layoutText(record, "second");
            auto row = [&](const char* name, const QString& suffixed, const QString& plain, const char* expected) {
                QTest::addRow("%s: %s", record, name) << QString::fromLatin1(record) << suffixed << plain << expected;
            };
            row("nothing stored", kAbsent, kAbsent, "builtIn");
            // An empty text counts as a request for the built-in layout and also hides the plain
            // record. For the receipt, the plain key holds standard(), yet the state changes from
            // minimalist() to photoStyle().
            row("empty branch text, valid plain record", QString(), other, "builtIn");
            row("empty plain text", kAbsent, QString(), "builtIn");
            row("plain record only", kAbsent, other, "other");
            row("branch record before plain", second, other, "second");
            // Unlike an empty text, one that does not parse changes nothing: the marker stays, and
            // the plain record is not used instead.
            row("branch text not JSON", QStringLiteral("{not json"), other, "kept");
            row("plain text a list", kAbsent, QStringLiteral("[]"), "kept");
            // One text serves all three layouts. It gives showHeader a text and showQueueNumber a
            // number, so whichever of these switches a layout has, its value is of the wrong kind.
            row("a wrong kind of field", QStringLiteral(R"({"showHeader":"yes","showQueueNumber":1})"), kAbsent,
                "kept");
            // 1e300 is a valid JSON number but lies far above the largest 64-bit integer, about
            // 9.2e18. It has to be refused rather than converted.
            row("a number out of range", QStringLiteral(R"({"blankSpaceLines":1e300})"), kAbsent, "kept");
            // The branch key exists but holds the number 7. That is enough to stop the search, so
            // the plain record is not read and the marker stays.
            row("no text under the branch key", kNumber, other, "kept");
            // Three blanks are not an empty text. They are handled like broken JSON and keep the
            // marker, where an empty text would bring the built-in layout.
            row("blanks only", QStringLiteral("   "), other, "kept");
        }
    }
    void layoutReadBack()
    {
        QFETCH(QString, record);
        QFETCH(QString, suffixed);
        QFETCH(QString, plain);
        QFETCH(QString, expected);
        const QString key = layoutKey(record);
        prefs().setText(QStringLiteral("branch_id"), QStringLiteral("12"));
        // Three cases: a number is stored for kNumber, nothing for kAbsent, and any other text as
        // it stands, the empty one included.
        if (suffixed == kNumber)
            prefs().setInt(key + QStringLiteral("_12"), 7);
        else if (suffixed != kAbsent)
            prefs().setText(key + QStringLiteral("_12"), suffixed);
        if (plain != kAbsent)
            prefs().setText(key, plain);
        // The flags under their own keys, each unlike the stored records' switches somewhere:
        // the logo and the title off, the waiting number on.
        prefs().setBool(QStringLiteral("order_ticket_print_logo_12"), false);
        // The flags are split between the key forms, the logo under its branch key and these under
        // plain keys. The kept kitchen rows therefore also show that each flag is looked up under
        // both forms.
        prefs().setBool(QStringLiteral("order_ticket_print_title"), false);
        prefs().setBool(QStringLiteral("print_order_waiting_number"), true);

        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        // The load changes the settings object in place, so this reference can be used both to set
        // the markers and to read the results.
        TerminalSettings& settings = state->settings();
        settings.receiptTemplate = ReceiptTemplateConfig::minimalist();
        settings.kitchenOrderTemplate = KitchenOrderTemplateConfig::compact58mm();
        settings.salesHistoryTemplate = SalesHistoryReportTemplateConfig::summary();
        awaitTask(state->settingsLoad().loadConfigSettings());

        // The temporary byte array behind constData() lives until the end of this full expression,
        // which covers the call to layoutText(). Storing the pointer in a variable first would
        // leave it dangling.
        const QString want = expected == QLatin1String("kept") ? layoutText(record, "marker")
                                                               : layoutText(record, expected.toLatin1().constData());
        QCOMPARE(currentLayoutText(*state, record), want);

        // The kitchen layout read, stored or built in, sets the flags, so the pairs agree; a stored
        // text that does not read leaves the record and the flags as they were.
        const bool kitchenKept = record == QLatin1String("kitchen") && expected == QLatin1String("kept");
        const KitchenOrderTemplateConfig& kitchen = settings.kitchenOrderTemplate;
        // When the kitchen record is kept, the expected flags are the stored ones: logo false from
        // the "_12" key, title false and waiting number true from the plain keys. The store name
        // flag has no key at all and is expected to be true.
        QCOMPARE(settings.orderTicketPrintLogo, kitchenKept ? false : kitchen.showStoreLogo);
        QCOMPARE(settings.orderTicketPrintLocationStoreName, kitchenKept ? true : kitchen.showStoreName);
        QCOMPARE(settings.orderTicketPrintTitle, kitchenKept ? false : kitchen.showTicketTitle);
        QCOMPARE(settings.printOrderWaitingNumber, kitchenKept ? true : kitchen.showQueueNumber);
    }

    // The kitchen save writes ten keys in this order: the record under the branch key and the
    // plain key, then the four flags under their branch keys, then under their plain keys.
    void kitchenSaveWritesTenKeysInOrder_data()
    {
        // The second row stores no branch id, and the save then uses the suffix "_1".
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("branch 12") << "12"
                                   << "_12";
        QTest::newRow("no branch") << ""
                                   << "_1";
    }
    void kitchenSaveWritesTenKeysInOrder()
    {
        QFETCH(QString, branch);
        QFETCH(QString, suffix);
        if (!branch.isEmpty())
            prefs().setText(QStringLiteral("branch_id"), branch);
        // The load comes before the save, so the state already knows its branch when the suffixed
        // keys are formed.
        auto state = loaded();
        // Set up after the load, so the count covers the save alone.
        QSignalSpy changed(state.get(), &PosState::changed);
        // The switches alternate true, false, true, false, so two neighbouring flags written to
        // each other's keys would show. The title mixes Khmer and Latin letters, which must come
        // through the JSON text and the file unchanged.
        KitchenOrderTemplatePatch patch;
        patch.presetName = QStringLiteral("custom");
        patch.showStoreLogo = true;
        patch.showStoreName = false;
        patch.showTicketTitle = true;
        patch.showQueueNumber = false;
        patch.ticketTitle = QStringLiteral("បាយ BAR");
        const KitchenOrderTemplateConfig layout = KitchenOrderTemplateConfig::standard().copyWith(patch);

        QVERIFY(awaitTask(state->devices().updateKitchenOrderTemplate(layout)));
        // Ten keys are written, but listeners are told once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state->settings().kitchenOrderTemplate, layout);
        QVERIFY(state->settings().orderTicketPrintLogo && !state->settings().orderTicketPrintLocationStoreName);
        QVERIFY(state->settings().orderTicketPrintTitle && !state->settings().printOrderWaitingNumber);

        // A second store on the same folder reads the file, so the checks below do not rest on
        // what the state's own store holds in memory.
        const PreferenceStore written(m_dir->path());
        const QStringList expected = kitchenKeys(suffix);
        QStringList keys = written.keys();
        // Takes out the two keys the test stored itself. The order of the others is not touched,
        // and the next comparison depends on it.
        keys.removeIf(
            [](const QString& k) { return k == QLatin1String("api_base_url") || k == QLatin1String("branch_id"); });
        // Compares the order as well as the names. The branch key stands before the shorter plain
        // key here, which sorting by name would turn round.
        QCOMPARE(keys, expected);
        // The first two expected keys are the record's. Both have to hold the same text.
        for (const QString& key : expected.mid(0, 2))
            QCOMPARE(written.getText(key), std::optional<QString>(layout.toJsonString()));
        // Has the order of kFlagKeys, and each value matches the switch set in the patch above:
        // logo, store name, title, waiting number.
        const QList<bool> values{true, false, true, false};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(written.getBool(kFlagKeys[i] + suffix), std::optional<bool>(values[i]));
            QCOMPARE(written.getBool(kFlagKeys[i]), std::optional<bool>(values[i]));
        }
        // Closes the circle: what the save wrote has to load into an equal record, with the flags
        // agreeing.
        const auto again = loaded();
        QCOMPARE(again->settings().kitchenOrderTemplate, layout);
        QVERIFY(again->settings().orderTicketPrintLogo && !again->settings().printOrderWaitingNumber);
    }

    void receiptAndReportSavesWriteOneTextTwice()
    {
        auto state = loaded();
        QSignalSpy changed(state.get(), &PosState::changed);
        ReceiptTemplatePatch tax;
        tax.showTax = true;
        // The receipt's copyWith takes the preset name as an argument of its own, where the
        // kitchen patch carries it as a field.
        const ReceiptTemplateConfig receipt = ReceiptTemplateConfig::standard().copyWith(QStringLiteral("custom"), tax);
        const SalesHistoryReportTemplateConfig report = fullWithoutHeader();
        QVERIFY(awaitTask(state->devices().updateReceiptTemplate(receipt)));
        QVERIFY(awaitTask(state->devices().updateSalesHistoryTemplate(report)));
        // One announcement for each save, although each writes two keys.
        QCOMPARE(changed.size(), 2);

        const PreferenceStore written(m_dir->path());
        QStringList keys = written.keys();
        keys.removeIf([](const QString& k) { return k == QLatin1String("api_base_url"); });
        // Four keys in the order the saves ran, each record under its branch key first. With no
        // branch id stored the suffix is "_1".
        QCOMPARE(keys,
                 (QStringList{QStringLiteral("receipt_template_1"), QStringLiteral("receipt_template"),
                              QStringLiteral("sales_history_template_1"), QStringLiteral("sales_history_template")}));
        QCOMPARE(written.getText(QStringLiteral("receipt_template_1")), std::optional<QString>(receipt.toJsonString()));
        QCOMPARE(written.getText(QStringLiteral("receipt_template")), std::optional<QString>(receipt.toJsonString()));
        QCOMPARE(written.getText(QStringLiteral("sales_history_template_1")),
                 std::optional<QString>(report.toJsonString()));
        QCOMPARE(written.getText(QStringLiteral("sales_history_template")),
                 std::optional<QString>(report.toJsonString()));
        const auto again = loaded();
        QCOMPARE(again->settings().receiptTemplate, receipt);
        QCOMPARE(again->settings().salesHistoryTemplate, report);
        // The order-ticket flags are the kitchen layout's business only.
        QVERIFY(!written.contains(QStringLiteral("order_ticket_print_logo_1")));
    }

    // Saves started one after the other without waiting end with the later record under both
    // keys and in memory; the printer setup's switches and the kitchen save share their keys.
    void savesStartedTogetherLeaveTheLaterOne()
    {
        prefs().setText(QStringLiteral("branch_id"), QStringLiteral("12"));
        auto state = loaded();
        const ReceiptTemplateConfig firstReceipt = ReceiptTemplateConfig::standard();
        const ReceiptTemplateConfig laterReceipt = ReceiptTemplateConfig::compact58mm();
        // The tasks are kept in variables and none is awaited until all seven have been started.
        // Within each layout the order of these calls decides which record has to win.
        auto r1 = state->devices().updateReceiptTemplate(firstReceipt);
        auto r2 = state->devices().updateReceiptTemplate(laterReceipt);
        const SalesHistoryReportTemplateConfig laterReport = SalesHistoryReportTemplateConfig::summary();
        auto s1 = state->devices().updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig::full());
        auto s2 = state->devices().updateSalesHistoryTemplate(laterReport);
        KitchenOrderTemplatePatch custom;
        custom.presetName = QStringLiteral("custom");
        const KitchenOrderTemplateConfig kitchen = KitchenOrderTemplateConfig::standard().copyWith(custom);
        auto k1 = state->devices().updateKitchenOrderTemplate(KitchenOrderTemplateConfig::compact58mm());
        auto k2 = state->devices().updateKitchenOrderTemplate(kitchen);
        // This is not a layout save, but it changes the same kitchen record and writes the same
        // keys. Started last, it has to build on the record of k2 and not on the one k1 brought.
        auto k3 = state->devices().updateOrderTicketSettings(true, false, false, true);
        // Each group is awaited in the reverse order of its start, so the result must follow from
        // the order of the calls and not from the order of waiting.
        QVERIFY(awaitTask(std::move(r2)) && awaitTask(std::move(r1)));
        QVERIFY(awaitTask(std::move(s2)) && awaitTask(std::move(s1)));
        QVERIFY(awaitTask(std::move(k3)) && awaitTask(std::move(k2)) && awaitTask(std::move(k1)));

        // Builds the expected kitchen record: that of k2 with the four switches of k3 laid over
        // it, in the argument order true, false, false, true.
        KitchenOrderTemplatePatch switches;
        switches.showStoreLogo = true;
        switches.showStoreName = false;
        switches.showTicketTitle = false;
        switches.showQueueNumber = true;
        const KitchenOrderTemplateConfig laterKitchen = kitchen.copyWith(switches);
        QCOMPARE(state->settings().receiptTemplate, laterReceipt);
        QCOMPARE(state->settings().salesHistoryTemplate, laterReport);
        QCOMPARE(state->settings().kitchenOrderTemplate, laterKitchen);

        const PreferenceStore written(m_dir->path());
        // Returns the text shared by the branch key and the plain key, or a marker that equals no
        // record when the two differ. If both are absent the result is empty, which fails the
        // comparison as well.
        auto both = [&](const char* key) {
            const QString plain = QString::fromLatin1(key);
            const auto branchText = written.getText(plain + QStringLiteral("_12"));
            return branchText == written.getText(plain) ? branchText.value_or(QString()) : QStringLiteral("(differ)");
        };
        QCOMPARE(both("receipt_template"), laterReceipt.toJsonString());
        QCOMPARE(both("sales_history_template"), laterReport.toJsonString());
        QCOMPARE(both("kitchen_order_template"), laterKitchen.toJsonString());
        const QList<bool> flags{true, false, false, true};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(written.getBool(kFlagKeys[i] + QStringLiteral("_12")), std::optional<bool>(flags[i]));
            QCOMPARE(written.getBool(kFlagKeys[i]), std::optional<bool>(flags[i]));
        }
    }

    void layoutSavesThatFail()
    {
        // The folder cannot be made: the writes fail; the new records stay for this session.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        // An ordinary file now stands where a folder would be needed, so "blocker/prefs" cannot be
        // created and a state can be built on a path where saving must fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PosState broken(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        QSignalSpy changed(&broken, &PosState::changed);
        QVERIFY(!awaitTask(broken.devices().updateReceiptTemplate(ReceiptTemplateConfig::standard())));
        QVERIFY(!awaitTask(broken.devices().updateKitchenOrderTemplate(KitchenOrderTemplateConfig::standard())));
        QVERIFY(!awaitTask(broken.devices().updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig::full())));
        // A failed save is reported through its result alone. No change is announced, although the
        // records in memory are already the new ones.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(broken.settings().receiptTemplate, ReceiptTemplateConfig::standard());
        QCOMPARE(broken.settings().kitchenOrderTemplate, KitchenOrderTemplateConfig::standard());
        QVERIFY(broken.settings().orderTicketPrintTitle); // the flags follow the record in memory
        QVERIFY(!broken.settings().orderTicketPrintLogo);

        // A preference file that cannot be read is set aside as the store starts, untouched, and
        // the saves go to a sound new file.
        QFile unreadable(m_dir->filePath(QStringLiteral("preferences.json")));
        // This is the name the store itself uses in its folder. Opening for writing cuts the
        // existing file to nothing, so afterwards it holds just the text written next.
        QVERIFY(unreadable.open(QIODevice::WriteOnly));
        unreadable.write("not json");
        // Closing flushes the text to the disk before the state below opens the folder. Otherwise
        // the store could meet an empty file.
        unreadable.close();
        PosState fresh(PosState::Options::quiet(m_dir->path()));
        QFile aside(unreadable.fileName() + QStringLiteral(".bad"));
        // "not json" has 8 characters, so a size of 8 shows that the old content was moved and not
        // cleared or rewritten.
        QCOMPARE(aside.size(), qint64(8));
        QVERIFY(awaitTask(fresh.devices().updateReceiptTemplate(ReceiptTemplateConfig::standard())));
        QCOMPARE(fresh.settings().receiptTemplate, ReceiptTemplateConfig::standard());
        QVERIFY(PreferenceStore(m_dir->path()).contains(QStringLiteral("receipt_template_1")));
    }

    void waitingNumbers_data()
    {
        QTest::addColumn<QString>("memoryDate");
        QTest::addColumn<int>("memorySeq");
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<int>("storedSeq");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("seq");
        // Both sides have the same day, so the larger number wins: of 12 in memory and 9 stored,
        // 12 stays. Going back to 9 would hand out numbers 10 to 12 a second time.
        QTest::newRow("today in memory, smaller stored")
            << "2025-03-10" << 12 << "2025-03-10" << 9 << "2025-03-10" << 12;
        // The same rule the other way round: 15 stored is above 12 in memory, so counting goes on
        // from 15.
        QTest::newRow("today in memory, larger stored")
            << "2025-03-10" << 12 << "2025-03-10" << 15 << "2025-03-10" << 15;
        // An empty date in memory means nothing was loaded yet. Date and number are then taken
        // together as stored, 9 March with 7, although the clock stands at 10 March.
        QTest::newRow("first load takes an earlier day") << "" << 0 << "2025-03-09" << 7 << "2025-03-09" << 7;
    }
    void waitingNumbers()
    {
        QFETCH(QString, memoryDate);
        QFETCH(int, memorySeq);
        QFETCH(QString, storedDate);
        QFETCH(int, storedSeq);
        QFETCH(QString, date);
        QFETCH(int, seq);
        // Fixes the day the rows call today, 10 March 2025. Declared before the state, so the
        // clock outlives it.
        FixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(3, 0), Qt::UTC));
        prefs().setText(QStringLiteral("waiting_number_date_1"), storedDate);
        prefs().setInt(QStringLiteral("waiting_number_seq_1"), storedSeq);
        prefs().setText(QStringLiteral("order_waiting_numbers_map_1"),
                        QStringLiteral(R"({"15":"003","3":"001","x":"004"})"));
        PosState state(PosState::Options::quiet(m_dir->path()));
        // The memory values are planted between building the state and loading it, since the load
        // has to weigh them against the stored ones.
        kit::seed(state.tables()).waitingNumberDate = memoryDate;
        kit::seed(state.tables()).waitingNumberSeq = memorySeq;
        awaitTask(state.settingsLoad().loadConfigSettings());
        QCOMPARE(state.tables().waitingNumberDate(), date);
        QCOMPARE(state.tables().waitingNumberSeq(), seq);
        // JSON object keys are texts and are turned into numbers here: "15" gives 15 and "3" gives
        // 3. "x" is no number and ends up under 0, with its waiting number kept.
        QCOMPARE(
            state.tables().orderWaitingNumbers(),
            (OrderWaitingNumbers{{15, QStringLiteral("003")}, {3, QStringLiteral("001")}, {0, QStringLiteral("004")}}));
    }

    void activeProfile_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("decimals");
        // The expected columns follow from the currency: riel has no decimal places, the dollar
        // has two.
        QTest::newRow("back office, riel") << false << "KHR"
                                           << "Back office"
                                           << "KHR"
                                           << "\u17DB" << 0;
        QTest::newRow("back office, dollar") << false << "USD"
                                             << "Back office"
                                             << "USD"
                                             << "$" << 2;
        // Dollars are "USD" in either case; any other code is written as riel.
        QTest::newRow("lower-case dollar") << false << "usd"
                                           << "Back office"
                                           << "USD"
                                           << "$" << 2;
        QTest::newRow("lower-case riel") << false << "khr"
                                         << "Back office"
                                         << "KHR"
                                         << "\u17DB" << 0;
        // With the override on, the own profile is used as it is. Its missing name stays empty and
        // is not filled with "Back office", and EUR ends as KHR with 0 decimals.
        QTest::newRow("own profile, empty name wins, other code") << true << "EUR"
                                                                  << ""
                                                                  << "KHR"
                                                                  << "\u17DB" << 0;
    }
    void activeProfile()
    {
        QFETCH(bool, override);
        QFETCH(QString, currency);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QFETCH(int, decimals);
        prefs().setBool(QStringLiteral("override_store_profile_1"), override);
        prefs().setText(QStringLiteral("webadmin_store_name_1"), QStringLiteral("Back office"));
        // The currency is stored for the profile that will be in force, own or back office. The
        // other profile gets none.
        prefs().setText(QLatin1String(override ? "custom_base_currency_1" : "webadmin_base_currency_1"), currency);
        const auto state = loaded();
        QCOMPARE(state->profile().active.storeName, name);
        QCOMPARE(state->profile().baseFormat.code, code);
        QCOMPARE(state->profile().baseFormat.symbol, symbol);
        QCOMPARE(state->profile().baseFormat.decimalPlaces, decimals);
        // Amounts are formatted through money(), so it has to agree with the currency shown in the
        // profile.
        QCOMPARE(state->money().decimals(), decimals);
    }

    void wrongKindFallsBackForThatKeyOnly()
    {
        // A text under a key that holds a switch is not interpreted: "yes" does not turn dark mode
        // on, and the setting falls back to false.
        prefs().setText(QStringLiteral("is_dark_mode"), QStringLiteral("yes"));
        prefs().setInt(QStringLiteral("tax_percentage"), 7); // a real key holding a whole number
        prefs().setText(QStringLiteral("cashier_id"), QStringLiteral("sokha"));
        prefs().setTextList(QStringLiteral("current_user_roles"), {QStringLiteral("cashier")});
        const auto state = loaded();
        QVERIFY(!state->settings().isDarkMode);
        // The whole number 7 is not widened to 7.0. The tax falls back to 10.0, so whoever writes
        // this key has to store a real.
        QCOMPARE(state->settings().taxPercentage, 10.0);
        // The cashier and the roles are still read after the two refused values, so one bad key
        // does not end the load.
        QCOMPARE(state->session().cashierId, QStringLiteral("sokha"));
        QCOMPARE(state->session().roles, QStringList{QStringLiteral("cashier")});
    }

    // The back office's settings are taken in the reply's order: a value of the wrong kind
    // raises, what came before it stays stored and nothing after it is taken.
    void systemSettingsStopAtAValueOfTheWrongKind_data()
    {
        // The second column counts the probes whose keys come before the bad one in the reply. For
        // "abaLifetime" these are the store address and the merchant id, so 2; for "taxPercentage"
        // all but the tax type, so 4.
        QTest::addColumn<QString>("bad"); // the key sent with a value of the wrong kind; "" none
        QTest::addColumn<int>("kept");    // how many of the probes, in reply order, are stored
        QTest::newRow("none") << QString() << 5;
        QTest::newRow("store name") << "storeName" << 0;
        QTest::newRow("gateway lifetime") << "abaLifetime" << 2;
        QTest::newRow("exchange rate") << "exchangeRate" << 3;
        QTest::newRow("tax percentage") << "taxPercentage" << 4;
    }
    void systemSettingsStopAtAValueOfTheWrongKind()
    {
        QFETCH(QString, bad);
        QFETCH(int, kept);
        using Pref = TerminalSettings::Pref;
        // The order of these entries decides the outcome, as the keys are handled one after the
        // other. Moving an entry means counting the kept column of the data rows again.
        PosState::Json reply = {{"storeName", "Shop"},    {"storeAddress", "Street 1"},  {"abaMerchantId", "M-1"},
                                {"abaLifetime", 30},      {"abaQrImageTemplate", "tpl"}, {"baseCurrency", "USD"},
                                {"exchangeRate", 4100.0}, {"decimalSeparator", ","},     {"taxPercentage", 10.0},
                                {"taxType", "Inclusive"}};
        // Listed in the order of the reply, so that the first "kept" entries are exactly those
        // expected to be stored.
        const QList<QPair<Pref, QString>> probes = {{Pref::webadminStoreAddress, QStringLiteral("Street 1")},
                                                    {Pref::abaMerchantId, QStringLiteral("M-1")},
                                                    {Pref::abaQrImageTemplate, QStringLiteral("tpl")},
                                                    {Pref::currencyDecimalSeparator, QStringLiteral(",")},
                                                    {Pref::taxType, QStringLiteral("Inclusive")}};
        // An empty array is neither a text nor a number, so it is the wrong kind for each key used
        // in the rows. The row with no bad key sends the reply as it is.
        if (!bad.isEmpty())
            reply[bad.toStdString()] = PosState::Json::array();
        {
            // The inner block ends this state before the file is loaded again below.
            PosState state(PosState::Options::quiet(m_dir->path()));
            bool raised = false;
            try {
                awaitTask(state.settingsLoad().applySystemSettings(reply));
            } catch (const std::runtime_error& error) {
                // The error has to name the offending key. An error without the name leaves the
                // flag false and fails the row just as no error would.
                raised = QString::fromUtf8(error.what()).contains(bad);
            }
            QCOMPARE(raised, !bad.isEmpty());
        }
        const auto state = loaded(); // what the file holds
        // storedText() is empty for a key that was not written, so a built-in default cannot pass
        // for a stored value. With kept = 2, probes 0 and 1 must have their values and 2 to 4 must
        // have none.
        for (qsizetype i = 0; i < probes.size(); ++i)
            QCOMPARE(state->settings().storedText(probes[i].first),
                     i < kept ? std::optional<QString>(probes[i].second) : std::nullopt);
    }

    void printerLocations()
    {
        PrinterLocationConfig kitchen;
        kitchen.locationName = QStringLiteral("Kitchen");
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        // Set in memory before the load and stored nowhere, to see whether a load without a stored
        // list leaves it alone.
        state->settings().printerLocationConfigs = {kitchen};
        awaitTask(state->settingsLoad().loadConfigSettings());
        QCOMPARE(state->settings().printerLocationConfigs.size(), 1); // absent: left as it was

        // An older per-branch list is hidden by the terminal's own list once that is saved.
        state->preferences().setText(QStringLiteral("printer_location_configs_1"), QStringLiteral("[]"));
        awaitTask(state->settingsLoad().loadConfigSettings());
        // A stored empty list is a value and replaces the list in memory. An absent key does not,
        // as the check before this one shows.
        QVERIFY(state->settings().printerLocationConfigs.isEmpty());
        // Saves under the plain key, which then wins over the "[]" still stored under the branch
        // key. This is the reverse of the layouts, where the branch record goes first.
        state->settings().savePrinterLocationConfigs({kitchen});
        awaitTask(state->settingsLoad().loadConfigSettings());
        QCOMPARE(state->settings().printerLocationConfigs, QList<PrinterLocationConfig>{kitchen});
    }

    void themeAndLanguageAreStored()
    {
        // The state is used without a load, so the theme starts from its built-in value, and the
        // first toggle has to give dark.
        PosState state(PosState::Options::quiet(m_dir->path()));
        QSignalSpy changed(&state, &PosState::changed);
        state.settings().toggleTheme();
        QVERIFY(state.settings().isDarkMode);
        QCOMPARE(state.preferences().getBool(QStringLiteral("is_dark_mode")), std::optional<bool>(true));
        state.settings().toggleTheme();
        QCOMPARE(state.preferences().getBool(QStringLiteral("is_dark_mode")), std::optional<bool>(false));
        QVERIFY(state.settings().setLanguage(QStringLiteral("ch")));
        // Two toggles and one language change, each announced once.
        QCOMPARE(changed.size(), 3);
        // Read through a new store, so the language is known to be in the file as soon as
        // setLanguage() returns, with nothing to await.
        QCOMPARE(PreferenceStore(m_dir->path()).getText(QStringLiteral("app_language")),
                 std::optional<QString>(QStringLiteral("ch")));
        QCOMPARE(loaded()->settings().selectedLanguage, QStringLiteral("ch"));
    }

    void gatewayKeyPlainOrSealed()
    {
        // A value without the sealed form is taken as it stands, so a key stored in plain text
        // goes on working.
        prefs().setText(QStringLiteral("aba_public_key_1"), QStringLiteral("plain-key"));
        QCOMPARE(loaded()->settings().abaPublicKey, QStringLiteral("plain-key"));
        // The protector has to be made on the same folder, because the key that seals lies in it.
        // A text sealed with another folder's key would not open.
        prefs().setText(QStringLiteral("aba_public_key_1"),
                        SecretProtector(m_dir->path()).protect(QStringLiteral("sealed-key")));
        QCOMPARE(loaded()->settings().abaPublicKey, QStringLiteral("sealed-key"));
    }

    // ---- what the printer setup writes, and how it reads back ----

    void printerLocationListIsWrittenWholeInKeyOrder()
    {
        auto state = loaded();
        QSignalSpy changed(state.get(), &PosState::changed);
        // One printer each for network, USB and Bluetooth. Each fills in just the fields its
        // connection needs, and yet all must be written with the full set of keys.
        PrinterLocationConfig cashier, label, bar;
        cashier.locationName = QStringLiteral("Cashier Printer");
        cashier.connectionType = PrinterKind::network80mm;
        cashier.ipAddress = QStringLiteral("192.168.1.50");
        label.locationName = QStringLiteral("Label Printer");
        label.connectionType = PrinterKind::usbSerial;
        label.usbSerialPort = QStringLiteral("COM3");
        bar.locationName = QStringLiteral("Bar");
        bar.connectionType = PrinterKind::bluetooth58mm;
        // Zero has to survive as a value of its own. The comparison after the reload would fail if
        // it were taken for "not set" and replaced by a default.
        bar.chunkSize = 0;
        bar.chunkDelay = 0;
        QVERIFY(awaitTask(state->devices().savePrinterLocationConfigs({cashier, label, bar})));
        QCOMPARE(changed.size(), 1);

        const auto text = PreferenceStore(m_dir->path()).getText(QStringLiteral("printer_location_configs"));
        QVERIFY(text);
        // ordered_json keeps the keys in the order of the text. The ordinary nlohmann json type
        // sorts them, which would make the order check below meaningless.
        const auto stored = nlohmann::ordered_json::parse(text->toStdString());
        QVERIFY(stored.is_array());
        QCOMPARE(stored.size(), std::size_t(3));
        // The full set of 16 keys, in the order they are written. A new field of the record has to
        // be added here at its place, as the lists are compared as a whole.
        const std::vector<std::string> keyOrder{"locationName",
                                                "connectionType",
                                                "ipAddress",
                                                "port",
                                                "usbSerialPort",
                                                "bluetoothMacAddress",
                                                "openCashOnPrintBill",
                                                "openCashOnPrintReceipt",
                                                "autoPrintAfterClickPaid",
                                                "openSuccessfulPaymentDialogAfterDone",
                                                "autoPrintOrderItemsOnPrintBill",
                                                "autoPrintOrderItemsOnPrintReceipt",
                                                "chunkSize",
                                                "chunkDelay",
                                                "blankSpaceSize",
                                                "autoCut"};
        for (const auto& record : stored) {
            std::vector<std::string> keys;
            for (auto it = record.begin(); it != record.end(); ++it)
                keys.push_back(it.key());
            QVERIFY(keys == keyOrder);
            // The port has to be stored as a whole number, not as a text or a real such as 9100.0.
            QVERIFY(record["port"].is_number_integer());
        }
        // The records keep the order of the list that was passed in, so "Bar" is third.
        QCOMPARE(stored[2]["locationName"].get<std::string>(), std::string("Bar"));
        // Under the plain key only, and read back as saved.
        QVERIFY(!PreferenceStore(m_dir->path()).contains(QStringLiteral("printer_location_configs_1")));
        QCOMPARE(loaded()->settings().printerLocationConfigs, (QList<PrinterLocationConfig>{cashier, label, bar}));

        // Saving again replaces the list.
        QVERIFY(awaitTask(state->devices().savePrinterLocationConfigs({bar})));
        // The second save leaves one record. Nothing of the earlier three may be merged into it.
        QCOMPARE(loaded()->settings().printerLocationConfigs, QList<PrinterLocationConfig>{bar});
    }

    void printerLocationRanges_data()
    {
        // The columns are declared as qint64 and filled with qint64 values because QFETCH needs
        // the same type. It also lets the rows hold ports that 16 bits could not, such as 65536
        // and -9100.
        QTest::addColumn<qint64>("port");
        QTest::addColumn<qint64>("chunkSize");
        QTest::addColumn<qint64>("chunkDelay");
        QTest::addColumn<bool>("taken");
        // The limits taken are ports 1 to 65535 and zero or more for chunk size and delay. The
        // rows sit on the limits and one step outside: 0 and 65536 for the port, -1 for the chunk
        // size.
        QTest::newRow("lowest port, no chunking") << qint64(1) << qint64(0) << qint64(0) << true;
        QTest::newRow("highest port") << qint64(65535) << qint64(256) << qint64(12) << true;
        QTest::newRow("port 0") << qint64(0) << qint64(256) << qint64(12) << false;
        QTest::newRow("port 65536") << qint64(65536) << qint64(256) << qint64(12) << false;
        QTest::newRow("negative port") << qint64(-9100) << qint64(256) << qint64(12) << false;
        QTest::newRow("negative chunk size") << qint64(9100) << qint64(-1) << qint64(12) << false;
        QTest::newRow("negative chunk delay") << qint64(9100) << qint64(256) << qint64(-5) << false;
    }

    void printerLocationRanges()
    {
        QFETCH(qint64, port);
        QFETCH(qint64, chunkSize);
        QFETCH(qint64, chunkDelay);
        QFETCH(bool, taken);
        // Both records have the same name on purpose of the rows: the list is taken or refused by
        // the numbers, and a repeated name alone does not refuse it.
        PrinterLocationConfig kept, edited;
        kept.locationName = edited.locationName = QStringLiteral("Kitchen");
        edited.port = port;
        edited.chunkSize = chunkSize;
        edited.chunkDelay = chunkDelay;
        // An empty text means the record has no problem. The same verdict is expected from the
        // save below.
        QCOMPARE(Devices::printerLocationProblem(edited).isEmpty(), taken);

        auto state = loaded();
        // Puts a good list in place first, so a refusal has something to leave unchanged. The spy
        // is set up afterwards and does not count this save.
        QVERIFY(awaitTask(state->devices().savePrinterLocationConfigs({kept})));
        QSignalSpy changed(state.get(), &PosState::changed);
        // The list is judged as a whole: one bad record refuses the good one beside it too.
        QCOMPARE(awaitTask(state->devices().savePrinterLocationConfigs({kept, edited})), taken);
        QCOMPARE(changed.size(), taken ? 1 : 0);
        // A refused list changes nothing, in memory or on disk.
        const QList<PrinterLocationConfig> expected = taken ? QList{kept, edited} : QList{kept};
        QCOMPARE(state->settings().printerLocationConfigs, expected);
        QCOMPARE(loaded()->settings().printerLocationConfigs, expected);
    }

    void labelSettingsUnderPlainKeys()
    {
        // A bound branch is needed for the check further down that no label key is given the
        // suffix "_7".
        prefs().setText(QStringLiteral("branch_id"), QStringLiteral("7"));
        auto state = loaded();
        QSignalSpy changed(state.get(), &PosState::changed);
        QVERIFY(awaitTask(state->devices().updateLabelPrinterLanguage(LabelLanguage::zpl)));
        QVERIFY(awaitTask(state->devices().updateLabelSize(58, 40.5)));
        // The shift may be negative, unlike the chunk values of a printer.
        QVERIFY(awaitTask(state->devices().updateLabelShiftX(-12.5)));
        QCOMPARE(changed.size(), 3);

        const PreferenceStore written(m_dir->path());
        QCOMPARE(written.getText(QStringLiteral("label_printer_language")),
                 std::optional<QString>(QStringLiteral("ZPL")));
        // The size was passed as the whole number 58 but has to be stored as a real. The load does
        // not take a whole number for a real, as the tax percentage shows in
        // wrongKindFallsBackForThatKeyOnly.
        QCOMPARE(written.getReal(QStringLiteral("label_printer_width")), std::optional<double>(58.0));
        QCOMPARE(written.getReal(QStringLiteral("label_printer_height")), std::optional<double>(40.5));
        QCOMPARE(written.getReal(QStringLiteral("label_printer_shift_x")), std::optional<double>(-12.5));
        QVERIFY(!written.contains(QStringLiteral("label_printer_width_7")));
        const auto again = loaded();
        QVERIFY(again->settings().labelPrinterLanguage == LabelLanguage::zpl);
        QCOMPARE(again->settings().labelPrinterHeight, 40.5);
    }

    void orderTicketSwitchesPerBranchAndPlain_data()
    {
        // As with the kitchen save, an empty branch means no id is stored and the suffix becomes
        // "_1".
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bound branch") << "7"
                                      << "_7";
        QTest::newRow("no branch") << ""
                                   << "_1";
    }

    void orderTicketSwitchesPerBranchAndPlain()
    {
        QFETCH(QString, branch);
        QFETCH(QString, suffix);
        if (!branch.isEmpty())
            prefs().setText(QStringLiteral("branch_id"), branch);
        auto state = loaded();
        KitchenOrderTemplateConfig layout = KitchenOrderTemplateConfig::standard();
        layout.ticketTitle = QStringLiteral("BAR TICKET");
        // Put into memory without a save, so the switch update has to work on the record the state
        // holds and write that out, title included.
        state->settings().kitchenOrderTemplate = layout;
        QSignalSpy changed(state.get(), &PosState::changed);

        QVERIFY(awaitTask(state->devices().updateOrderTicketSettings(false, false, false, false)));
        QCOMPARE(changed.size(), 1);
        // A reference into the state, so it shows the record as it stands after the update.
        const KitchenOrderTemplateConfig& now = state->settings().kitchenOrderTemplate;
        QVERIFY(!now.showStoreLogo && !now.showStoreName && !now.showTicketTitle && !now.showQueueNumber);
        KitchenOrderTemplatePatch others;
        // Builds the expected record from the original layout with the four switches off.
        // Comparing whole records shows that nothing else was changed.
        others.showStoreLogo = others.showStoreName = others.showTicketTitle = others.showQueueNumber = false;
        QCOMPARE(now, layout.copyWith(others)); // the preset name and the title stay

        const PreferenceStore written(m_dir->path());
        const QStringList& flags = kFlagKeys;
        const QStringList expectedKeys = kitchenKeys(suffix);
        QStringList keys = written.keys();
        // Keeps just the ten keys a kitchen save writes, in the order the store gives them. The
        // comparison then shows that the switch update writes the same keys in the same order as
        // updateKitchenOrderTemplate.
        keys.removeIf([&](const QString& key) { return !expectedKeys.contains(key); });
        QCOMPARE(keys, expectedKeys); // branch keys first, then the plain ones
        for (const QString& flag : flags)
            QCOMPARE(written.getBool(flag + suffix), std::optional<bool>(false));
        // The record is written again along with the flags. If the flags alone were stored, the
        // next load would take the switches from the old layout and undo the change.
        QCOMPARE(written.getText(QStringLiteral("kitchen_order_template")), std::optional<QString>(now.toJsonString()));

        // The load takes the switches from the layout, which agrees with them.
        QVERIFY(!loaded()->settings().orderTicketPrintLogo);
        QVERIFY(awaitTask(state->devices().updateOrderTicketSettings(true, false, true, true)));
        const auto again = loaded();
        QVERIFY(again->settings().orderTicketPrintLogo && !again->settings().orderTicketPrintLocationStoreName);
        QVERIFY(again->settings().printOrderWaitingNumber);
        // The title was set in memory alone before the first update, so it has reached the file
        // through the switch saves and come back with the load.
        QCOMPARE(again->settings().kitchenOrderTemplate.ticketTitle, QStringLiteral("BAR TICKET"));
    }

    void printerSetupWritesThatFail()
    {
        // A preference folder that cannot be made: every write fails, nothing is announced.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PosState broken(PosState::Options::quiet(blocker.fileName() + QStringLiteral("/prefs")));
        // Both start as the opposite of what the update below asks for, logo on and waiting number
        // off, so the last checks show a real change in memory.
        broken.settings().orderTicketPrintLogo = true;
        broken.settings().kitchenOrderTemplate.showQueueNumber = false;
        QSignalSpy changed(&broken, &PosState::changed);
        PrinterLocationConfig kitchen;
        kitchen.locationName = QStringLiteral("Kitchen");

        QVERIFY(!awaitTask(broken.devices().savePrinterLocationConfigs({kitchen})));
        QVERIFY(!awaitTask(broken.devices().updateLabelSize(60, 40)));
        QVERIFY(!awaitTask(broken.devices().updateLabelPrinterLanguage(LabelLanguage::epl)));
        QVERIFY(!awaitTask(broken.devices().updateLabelShiftX(3)));
        QVERIFY(!awaitTask(broken.devices().updateOrderTicketSettings(false, false, false, true)));
        // Five saves failed and none of them was announced.
        QCOMPARE(changed.size(), 0);
        // The new values stay in memory for this session.
        QCOMPARE(broken.settings().printerLocationConfigs, QList<PrinterLocationConfig>{kitchen});
        QCOMPARE(broken.settings().labelPrinterWidth, 60.0);
        QVERIFY(broken.settings().labelPrinterLanguage == LabelLanguage::epl);
        QVERIFY(!broken.settings().orderTicketPrintLogo);
        QVERIFY(broken.settings().kitchenOrderTemplate.showQueueNumber);
    }

    void printerSetupNameOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("shown");
        // The two names the ordering depends on; every other name keeps its place relative to the
        // rest.
        const QString label = QStringLiteral("Label Printer"), cashier = QStringLiteral("Cashier Printer");
        const QString a = QStringLiteral("A"), b = QStringLiteral("B");
        // The label printer is offered even when no location is listed.
        QTest::newRow("none listed") << QStringList{} << QStringList{label};
        // The label goes from the last place to the one right before the cashier: A, Cashier, B,
        // Label becomes A, Label, Cashier, B.
        QTest::newRow("label after cashier moves before it")
            << QStringList{a, cashier, b, label} << QStringList{a, label, cashier, b};
        // The label already stands before the cashier. It need not be directly before it, so
        // nothing moves.
        QTest::newRow("label already first") << QStringList{label, a, cashier} << QStringList{label, a, cashier};
        // A missing label is put in right before the cashier, and at the front when there is no
        // cashier, as the next row shows.
        QTest::newRow("label missing, cashier listed") << QStringList{a, cashier} << QStringList{a, label, cashier};
        QTest::newRow("kitchen alone") << QStringList{a} << QStringList{label, a};
        QTest::newRow("label without cashier stays") << QStringList{a, label, b} << QStringList{a, label, b};
    }

    void printerSetupNameOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, shown);
        QCOMPARE(Devices::printerSetupNames(names), shown);
    }

    void printerSetupEntriesAreFreshCopies()
    {
        PosState state;
        PrinterLocationConfig label, kitchen, kitchenAgain, gone;
        label.locationName = QStringLiteral("Label Printer");
        label.connectionType = PrinterKind::network80mm;
        label.ipAddress = QStringLiteral("10.0.0.9");
        kitchen.locationName = kitchenAgain.locationName = QStringLiteral("Kitchen");
        kitchen.connectionType = PrinterKind::builtIn80mm;
        kitchen.usbSerialPort = QStringLiteral("COM4");
        kitchenAgain.connectionType = PrinterKind::h10;
        gone.locationName = QStringLiteral("Patio");
        // printerSetupNames() makes Kitchen, Label Printer, Cashier Printer of these two, which
        // gives the three entries checked below and their order.
        state.settings().printerLocations = {QStringLiteral("Kitchen"), QStringLiteral("Cashier Printer")};
        // "Patio" is not among the locations and gets no entry. "Kitchen" has two records, and the
        // first one in the list is used.
        state.settings().printerLocationConfigs = {gone, kitchen, label, kitchenAgain};

        const QList<PrinterLocationConfig> entries = state.devices().printerSetupEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0], kitchen); // the first record of the name; a 80 mm kind stays on a kitchen
        // The label printer's 80 mm network kind is shown as the plain network kind. The kitchen's
        // 80 mm kind is left alone, so the change depends on the location's name.
        PrinterLocationConfig shownLabel = label;
        shownLabel.connectionType = PrinterKind::network;
        QCOMPARE(entries[1], shownLabel);
        PrinterLocationConfig fresh;
        fresh.locationName = QStringLiteral("Cashier Printer");
        QCOMPARE(entries[2], fresh); // none stored: "None", port 9100, the drawer on receipts
        // The stored record still has its 80 mm kind, so the entries are copies: changing one for
        // display does not change the settings.
        QVERIFY(state.settings().printerLocationConfigs[2].connectionType == PrinterKind::network80mm);
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestSettingsLoad)
} // namespace test_settings_load
#include "test_settings_load.moc"
