#include "builders.h"
#include "startup_stand.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/notification_center/notification_center.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/session/session.h"
#include "state/settings_load/settings_load.h"
#include "state/startup_load/startup_load.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QSignalSpy>
#include <QtTest>

namespace test_store_reloads {

using Json = nlohmann::ordered_json;

// What a started terminal reads again from the stand-in back office: the catalogue, the
// notifications' poll, and the configuration saved and loaded anew.
class TestStoreReloads : public QObject, private StartupStand {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well, and a failed check here keeps that row's
    // test function from running.
    void init() { QVERIFY(prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    // The catalogue reload, step by step: a failure keeps what was reloaded before it and the old
    // data of the steps after it (the sizes are emptied just before they are asked for); failing
    // promotions keep only themselves. Only a finished reload notifies.
    void refreshMenuDataReloadsTheCatalogue_data()
    {
        QTest::addColumn<QString>("failing"); // a path, "" for none
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("reached"); // steps reloaded: categories, products, notes, tenders, sizes, promotions
        // The step count alone does not settle the sizes: at 4 the old ones are gone, while at 1
        // they still stand because the reload never came to them.
        QTest::addColumn<bool>("sizesEmptied");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("selectedAfter");
        // Category 3 belongs to branch 2 only, so a reloaded list lacks it and the selection falls
        // back to 0. Category 4 is in the list and stays selected.
        QTest::newRow("all answer") << "" << 0 << 6 << false << 3 << 0;
        QTest::newRow("selection still listed") << "" << 0 << 6 << false << 4 << 4;
        QTest::newRow("promotions fail") << "/api/promotions" << 500 << 5 << false << 3 << 0;
        // The answer has status 200 but its body is not JSON, so this step fails on reading the
        // body, not on the status.
        QTest::newRow("sizes unreadable") << "/api/sizes" << 200 << 4 << true << 3 << 0;
        QTest::newRow("products fail") << "/api/products/menu" << 500 << 1 << false << 3 << 0;
        // With no new list to check against, the selection stays at 3 although the planted list
        // holds only 77.
        QTest::newRow("categories fail") << "/api/categories" << 500 << 0 << false << 3 << 3;
    }
    void refreshMenuDataReloadsTheCatalogue()
    {
        QFETCH(QString, failing);
        QFETCH(int, status);
        QFETCH(int, reached);
        QFETCH(bool, sizesEmptied);
        QFETCH(int, selected);
        QFETCH(int, selectedAfter);
        const auto state = boundState();
        awaitTask(state->settingsLoad().loadConfigSettings());
        // The settings read starts the permissions fetch without waiting; its notice is not the
        // reload's.
        QTRY_VERIFY(state->session().permissionsLoaded);
        Catalogue& catalogue = state->catalogue();
        // The planted entries (category 77, product 99, size "old") show whether a step replaced
        // its data. The promotions, note presets and payment methods are emptied instead, so there
        // any entry found afterwards came from the reload.
        Category old;
        old.id = 77;
        catalogue.categories = {old};
        catalogue.selectedCategoryId = selected;
        catalogue.products = {kit::product(99, QStringLiteral("Old"), 1)};
        ProductSize oldSize;
        oldSize.id = QStringLiteral("old");
        oldSize.productId = 99;
        catalogue.productSizes = {oldSize};
        catalogue.productIdsWithSizes = {99};
        catalogue.promotions.clear();
        catalogue.notePresets.clear();
        catalogue.paymentMethods.clear();

        // Branch 1 keeps 1, 2 and 4 (no branch list, or one holding 1), ordered 2, 4, 1.
        const Json categories = Json::array({
            Json{{"id", 1}, {"name", "Tea"}, {"displayOrder", 2}, {"branchIds", Json::array()}},
            Json{{"id", 2}, {"name", "Coffee"}, {"displayOrder", 1}, {"branchIds", {1, 2}}},
            Json{{"id", 3}, {"name", "Bakery"}, {"displayOrder", 1}, {"branchIds", {2}}},
            Json{{"id", 4}, {"name", "Juice"}, {"displayOrder", 2}},
        });
        // Left out when the categories are to fail, so that the failure scripted below is the only
        // script for that path.
        if (failing != QLatin1String("/api/categories"))
            QVERIFY(m_backoffice.script(
                {{"method", "GET"}, {"path", "/api/categories"}, {"status", 200}, {"body", categories.dump()}}));
        // Only the sizes row has status 200 and so gets the unreadable body; the 500 rows send an
        // empty object.
        if (!failing.isEmpty())
            QVERIFY(m_backoffice.script({{"method", "GET"},
                                         {"path", failing.toStdString()},
                                         {"status", status},
                                         {"body", status == 200 ? "not json" : "{}"}}));
        // Attached only after the settings and permissions have arrived, because the signals they
        // cause would spoil the count of zero expected further down.
        QSignalSpy notified(state.get(), &PosState::changed);
        const bool loading = state->isLoading;

        awaitTask(state->refreshMenuData());

        QList<int> ids;
        for (const Category& c : catalogue.categories)
            ids << c.id;
        // Coffee has displayOrder 1 and leads. Tea and Juice share 2, and Juice (4) comes before
        // Tea (1) although Tea was sent first, so the order sent does not decide a tie.
        QCOMPARE(ids, reached >= 1 ? QList<int>({2, 4, 1}) : QList<int>({77}));
        QCOMPARE(catalogue.selectedCategoryId, selectedAfter);
        // The left side is true only while the planted product is still the whole list. With
        // products failing, reached is 1 and it must be; with sizes unreadable, reached is 4 and
        // it must not.
        QCOMPARE(catalogue.products.size() == 1 && catalogue.products[0].id == 99, reached < 2);
        QCOMPARE(catalogue.notePresets.isEmpty(), reached < 3);
        QCOMPARE(catalogue.paymentMethods.isEmpty(), reached < 4);
        // Three outcomes are possible: emptied by a sizes read that failed, replaced by one that
        // succeeded, or untouched because an earlier step stopped the reload.
        if (sizesEmptied) {
            QVERIFY(catalogue.productSizes.isEmpty());
            QVERIFY(catalogue.productIdsWithSizes.isEmpty());
        } else if (reached >= 5) {
            QVERIFY(!catalogue.productSizes.isEmpty());
            // The id set has to be rebuilt together with the list: 99 must leave it, and the
            // product of every new size must be in it.
            QVERIFY(!catalogue.productIdsWithSizes.contains(99));
            for (const ProductSize& size : catalogue.productSizes)
                QVERIFY(catalogue.productIdsWithSizes.contains(size.productId));
        } else {
            QCOMPARE(catalogue.productSizes.size(), 1);
            QCOMPARE(catalogue.productSizes[0].id, QStringLiteral("old"));
            QCOMPARE(catalogue.productIdsWithSizes, QSet<int>({99}));
        }
        // Unreadable sizes end the reload before the promotions, so the list emptied above stays
        // empty there, just as it does when the promotions themselves fail.
        QCOMPARE(catalogue.promotions.size(), reached >= 6 ? 1 : 0);
        if (reached < 4) // the tender step notifies on its own
            QCOMPARE(notified.count(), 0);
        // The row with unreadable sizes has reached at 4 and falls under neither check: its tender
        // step has already notified, though the reload did not finish.
        if (reached >= 5)
            QVERIFY(notified.count() > 0);
        // Whatever the flag was before the reload, success and failure alike must leave it that
        // way.
        QCOMPARE(state->isLoading, loading);
    }

    // The sound counter is cumulative: 0 after the first read despite two unread entries, 1 after
    // a list with something new, and still 1 when that same list comes again.
    void soundOnlyForUnreadNotificationsNotSeenBefore()
    {
        const auto state = boundState();
        awaitTask(state->settingsLoad().loadConfigSettings());
        awaitTask(state->notifications().loadNotifications()); // the first read only learns what is there
        QCOMPARE(state->notifications().notificationSoundsStarted(), 0);
        QCOMPARE(state->notifications().unreadNotificationCount(), 2);
        QVERIFY(!state->notifications().isFirstNotificationLoad);

        const std::string later =
            R"([{"id": 3, "isRead": false}, {"id": 1, "isRead": false}, {"id": 4}, {"id": 5, "isRead": true}])";
        // Two uses of the script give both following reads the same list, so the second one brings
        // no new id.
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/notifications"}, {"status", 200}, {"body", later}, {"times", 2}}));
        awaitTask(state->notifications().loadNotifications());
        QCOMPARE(state->notifications().notificationSoundsStarted(), 1);
        QCOMPARE(state->notifications().notifications.size(), 4);
        QCOMPARE(state->notifications().unreadNotificationCount(), 2); // an entry without isRead is not counted
        awaitTask(state->notifications().loadNotifications());
        QCOMPARE(state->notifications().notificationSoundsStarted(), 1);

        // One id of the wrong kind spoils the whole read: the list shown stays.
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/notifications"}, {"status", 200}, {"body", R"([{"id": "6"}])"}}));
        awaitTask(state->notifications().loadNotifications());
        QCOMPARE(state->notifications().notifications.size(), 4);
    }

    // A null isRead is unread: the poll keeps every entry, and a new one with it rings.
    void aNullIsReadIsUnreadAndKeepsThePoll()
    {
        const auto state = boundState();
        awaitTask(state->settingsLoad().loadConfigSettings());
        awaitTask(state->notifications().loadNotifications());
        const std::string list =
            R"([{"id": 1, "isRead": false}, {"id": 8, "isRead": null}, {"id": 9, "isRead": true}])";
        QVERIFY(
            m_backoffice.script({{"method", "GET"}, {"path", "/api/notifications"}, {"status", 200}, {"body", list}}));
        awaitTask(state->notifications().loadNotifications());
        QCOMPARE(state->notifications().notifications.size(), 3);
        // The entry keeps its null as sent; it is not rewritten to false in the list.
        QVERIFY(state->notifications().notifications[1]["isRead"].is_null());
        QCOMPARE(state->notifications().notificationSoundsStarted(), 1);
    }

    void configurationSaveRefusesAnEmptyAddressAndReloads()
    {
        const auto state = boundState();
        awaitTask(state->settingsLoad().loadConfigSettings());
        const auto refused = awaitTask(state->startupLoad().saveConfigAndReload(
            QStringLiteral("  "), false, {}, PrinterKind::h10, {}, QStringLiteral("H10 Built-in Thermal"), 9100, {}, 58,
            {}, QStringLiteral("Keyboard Emulation")));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
        // Read through a second store on the same folder, so the check does not rest on the
        // terminal's own settings object.
        QCOMPARE(PreferenceStore(m_env.storeDir()).getText(QStringLiteral("api_base_url")),
                 std::optional<QString>(m_backoffice.apiUrl()));

        // Set to something other than dine-in, so that the return to dine-in after the save shows
        // that the reload reset the order.
        state->order().presetServiceType(ServiceType::takeaway);
        // Typed without a scheme: the API's base URL must still equal the back office's full one,
        // while the preference keeps the text exactly as typed.
        const QString typed = QStringLiteral("127.0.0.1:%1").arg(m_backoffice.port());
        const auto saved = awaitTask(state->startupLoad().saveConfigAndReload(
            typed, true, {}, PrinterKind::h10, {}, QStringLiteral("H10 Built-in Thermal"), 9100, {}, 80, {},
            QStringLiteral("Keyboard Emulation")));
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(state->api().baseUrl(), m_backoffice.apiUrl());
        QCOMPARE(state->order().serviceType(), ServiceType::dineIn);
        QCOMPARE(state->settings().printerPaperWidth, 80);
        PreferenceStore stored(m_env.storeDir());
        QCOMPARE(stored.getText(QStringLiteral("api_base_url")), std::optional<QString>(typed));
        // The call passes no such text, yet the preference holds this action after the save.
        QCOMPARE(stored.getText(QStringLiteral("scanner_broadcast_action")),
                 std::optional<QString>(QStringLiteral("com.kirralo.scan")));
    }
};

KIRRALO_TEST_MAIN(TestStoreReloads)
} // namespace test_store_reloads
#include "test_store_reloads.moc"
