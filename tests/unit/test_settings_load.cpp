#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/preference_store.h"
#include "state/secret_protector.h"
#include "state/session.h"
#include "state/store_profile.h"
#include "state/tables.h"
#include "state/terminal_settings.h"
#include "task_wait.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The settings read of every start-up load, from a prepared preference file and no back office.
class TestSettingsLoad : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PreferenceStore> m_prefs;

    PreferenceStore& prefs() { return *m_prefs; }
    std::unique_ptr<PosState> loaded()
    {
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        awaitTask(state->loadConfigSettings());
        return state;
    }

private slots:
    void initTestCase()
    {
        InstallationSettings::setForTesting({{QStringLiteral("environment"), QStringLiteral("prod")}});
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<PreferenceStore>(m_dir->path());
        // The permission read that the settings read starts meets a closed port at once.
        prefs().setText(QStringLiteral("api_base_url"), QStringLiteral("http://127.0.0.1:1/api"));
    }

    void businessTypeAndItsDefaults_data()
    {
        QTest::addColumn<QString>("suffixed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("kitchenFirst");
        QTest::newRow("branch key first") << "CAFE" << "RETAIL" << "CAFE" << "Walk-in" << true;
        QTest::newRow("plain key next") << "" << "RETAIL" << "RETAIL" << "Walk-in" << false;
        QTest::newRow("built-in last") << "" << "" << "RESTURANT" << "Dine-in" << true;
    }
    void businessTypeAndItsDefaults()
    {
        QFETCH(QString, suffixed);
        QFETCH(QString, plain);
        QFETCH(QString, type);
        QFETCH(QString, service);
        QFETCH(bool, kitchenFirst);
        prefs().setText(QStringLiteral("branch_id"), QStringLiteral("7"));
        if (!suffixed.isEmpty())
            prefs().setText(QStringLiteral("business_type_7"), suffixed);
        if (!plain.isEmpty())
            prefs().setText(QStringLiteral("business_type"), plain);
        const auto state = loaded();
        QCOMPARE(state->api().branchId(), std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(state->settings().businessType, type);
        QCOMPARE(state->settings().defaultServiceType, service);
        QCOMPARE(state->order().serviceType, service);
        QCOMPARE(state->settings().requireKitchenBeforeBillCheckout, kitchenFirst);
    }

    void branchSuffixAndProfileFallbacks()
    {
        prefs().setText(QStringLiteral("custom_store_name_1"), QStringLiteral("Own name"));
        prefs().setReal(QStringLiteral("membership_registration_fee"), 5.0); // plain only: not read
        prefs().setText(QStringLiteral("store_name"), QStringLiteral("Older name"));
        const auto state = loaded();
        QCOMPARE(state->profile().custom.storeName, QStringLiteral("Own name"));
        QCOMPARE(state->settings().membershipRegistrationFee, 0.0);
        QCOMPARE(state->profile().webadmin.storeName, QStringLiteral("Older name"));
        QCOMPARE(state->profile().active.storeName, QStringLiteral("Older name"));
    }

    void storedKitchenLayoutWinsOverTheFlags()
    {
        KitchenOrderTemplateConfig layout = KitchenOrderTemplateConfig::standard();
        layout.showStoreLogo = true;
        layout.showQueueNumber = true;
        prefs().setText(QStringLiteral("kitchen_order_template_1"), layout.toJsonString());
        prefs().setBool(QStringLiteral("order_ticket_print_logo_1"), false);
        prefs().setText(QStringLiteral("receipt_template_1"), QString());
        prefs().setText(QStringLiteral("receipt_template"), ReceiptTemplateConfig::photoStyle().toJsonString());
        const auto state = loaded();
        QVERIFY(state->settings().orderTicketPrintLogo);
        QVERIFY(state->settings().printOrderWaitingNumber);
        QCOMPARE(state->settings().kitchenOrderTemplate, layout);
        QCOMPARE(state->settings().receiptTemplate, ReceiptTemplateConfig::photoStyle());
    }

    void unreadableLayoutKeepsTheCurrentOne()
    {
        prefs().setText(QStringLiteral("kitchen_order_template"), QStringLiteral("{not json"));
        prefs().setBool(QStringLiteral("order_ticket_print_title"), false);
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        state->settings().kitchenOrderTemplate = KitchenOrderTemplateConfig::compact58mm();
        awaitTask(state->loadConfigSettings());
        QCOMPARE(state->settings().kitchenOrderTemplate, KitchenOrderTemplateConfig::compact58mm());
        QVERIFY(!state->settings().orderTicketPrintTitle);
    }

    // The report layout: the branch record first, then the plain one; one that does not read
    // leaves the "default" preset a fresh store starts with.
    void salesHistoryLayout_data()
    {
        QTest::addColumn<QString>("suffixed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("expected"); // a preset name
        const QString summary = SalesHistoryReportTemplateConfig::summary().toJsonString();
        const QString full = SalesHistoryReportTemplateConfig::full().toJsonString();
        QTest::newRow("branch record") << summary << full << "summary";
        QTest::newRow("plain record") << "" << full << "full";
        QTest::newRow("nothing stored") << "" << "" << "default";
        QTest::newRow("not json") << "{not json" << full << "default";
        QTest::newRow("wrong kind of value") << R"({"showHeader": "yes"})" << "" << "default";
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
        QCOMPARE(state->settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
        awaitTask(state->loadConfigSettings());
        QCOMPARE(state->settings().salesHistoryTemplate, *SalesHistoryReportTemplateConfig::preset(expected));
    }

    void waitingNumbers_data()
    {
        QTest::addColumn<QString>("memoryDate");
        QTest::addColumn<int>("memorySeq");
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<int>("storedSeq");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("seq");
        QTest::newRow("today in memory, smaller stored") << "2025-03-10" << 12 << "2025-03-10" << 9 << "2025-03-10" << 12;
        QTest::newRow("today in memory, larger stored") << "2025-03-10" << 12 << "2025-03-10" << 15 << "2025-03-10" << 15;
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
        FixedClock clock(QDateTime(QDate(2025, 3, 10), QTime(3, 0), Qt::UTC));
        prefs().setText(QStringLiteral("waiting_number_date_1"), storedDate);
        prefs().setInt(QStringLiteral("waiting_number_seq_1"), storedSeq);
        prefs().setText(QStringLiteral("order_waiting_numbers_map_1"), QStringLiteral(R"({"15":"003","3":"001","x":"004"})"));
        PosState state(PosState::Options::quiet(m_dir->path()));
        state.tables().waitingNumberDate = memoryDate;
        state.tables().waitingNumberSeq = memorySeq;
        awaitTask(state.loadConfigSettings());
        QCOMPARE(state.tables().waitingNumberDate, date);
        QCOMPARE(state.tables().waitingNumberSeq, seq);
        QCOMPARE(state.tables().orderWaitingNumbers, (OrderWaitingNumbers{{15, QStringLiteral("003")}, {3, QStringLiteral("001")}, {0, QStringLiteral("004")}}));
    }

    void activeProfile_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("decimals");
        QTest::newRow("back office, riel") << false << "KHR" << "Back office" << "\u17DB" << 0;
        QTest::newRow("back office, dollar") << false << "USD" << "Back office" << "$" << 2;
        QTest::newRow("lower-case dollar is not a dollar") << false << "usd" << "Back office" << "\u17DB" << 0;
        QTest::newRow("own profile, empty name wins") << true << "EUR" << "" << "\u17DB" << 0;
    }
    void activeProfile()
    {
        QFETCH(bool, override);
        QFETCH(QString, currency);
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        QFETCH(int, decimals);
        prefs().setBool(QStringLiteral("override_store_profile_1"), override);
        prefs().setText(QStringLiteral("webadmin_store_name_1"), QStringLiteral("Back office"));
        prefs().setText(QLatin1String(override ? "custom_base_currency_1" : "webadmin_base_currency_1"), currency);
        const auto state = loaded();
        QCOMPARE(state->profile().active.storeName, name);
        QCOMPARE(state->profile().baseFormat.code, currency);
        QCOMPARE(state->profile().baseFormat.symbol, symbol);
        QCOMPARE(state->profile().baseFormat.decimalPlaces, decimals);
        QCOMPARE(state->money().decimals(), decimals);
    }

    void wrongKindFallsBackForThatKeyOnly()
    {
        prefs().setText(QStringLiteral("is_dark_mode"), QStringLiteral("yes"));
        prefs().setInt(QStringLiteral("tax_percentage"), 7); // a real key holding a whole number
        prefs().setText(QStringLiteral("cashier_id"), QStringLiteral("sokha"));
        prefs().setTextList(QStringLiteral("current_user_roles"), {QStringLiteral("cashier")});
        const auto state = loaded();
        QVERIFY(!state->settings().isDarkMode);
        QCOMPARE(state->settings().taxPercentage, 10.0);
        QCOMPARE(state->session().cashierId, QStringLiteral("sokha"));
        QCOMPARE(state->session().roles, QStringList{QStringLiteral("cashier")});
    }

    void printerLocations()
    {
        PrinterLocationConfig kitchen;
        kitchen.locationName = QStringLiteral("Kitchen");
        auto state = std::make_unique<PosState>(PosState::Options::quiet(m_dir->path()));
        state->settings().printerLocationConfigs = {kitchen};
        awaitTask(state->loadConfigSettings());
        QCOMPARE(state->settings().printerLocationConfigs.size(), 1); // absent: left as it was

        // An older per-branch list is hidden by the terminal's own list once that is saved.
        state->preferences().setText(QStringLiteral("printer_location_configs_1"), QStringLiteral("[]"));
        awaitTask(state->loadConfigSettings());
        QVERIFY(state->settings().printerLocationConfigs.isEmpty());
        state->settings().savePrinterLocationConfigs({kitchen});
        awaitTask(state->loadConfigSettings());
        QCOMPARE(state->settings().printerLocationConfigs, QList<PrinterLocationConfig>{kitchen});
    }

    void themeAndLanguageAreStored()
    {
        PosState state(PosState::Options::quiet(m_dir->path()));
        QSignalSpy changed(&state, &PosState::changed);
        state.settings().toggleTheme();
        QVERIFY(state.settings().isDarkMode);
        QCOMPARE(state.preferences().getBool(QStringLiteral("is_dark_mode")), std::optional<bool>(true));
        state.settings().toggleTheme();
        QCOMPARE(state.preferences().getBool(QStringLiteral("is_dark_mode")), std::optional<bool>(false));
        QVERIFY(state.settings().setLanguage(QStringLiteral("ch")));
        QCOMPARE(changed.size(), 3);
        QCOMPARE(PreferenceStore(m_dir->path()).getText(QStringLiteral("app_language")), std::optional<QString>(QStringLiteral("ch")));
        QCOMPARE(loaded()->settings().selectedLanguage, QStringLiteral("ch"));
    }

    void gatewayKeyPlainOrSealed()
    {
        prefs().setText(QStringLiteral("aba_public_key_1"), QStringLiteral("plain-key"));
        QCOMPARE(loaded()->settings().abaPublicKey, QStringLiteral("plain-key"));
        prefs().setText(QStringLiteral("aba_public_key_1"), SecretProtector(m_dir->path()).protect(QStringLiteral("sealed-key")));
        QCOMPARE(loaded()->settings().abaPublicKey, QStringLiteral("sealed-key"));
    }
};

QTEST_GUILESS_MAIN(TestSettingsLoad)
#include "test_settings_load.moc"
