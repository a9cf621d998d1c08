#include "log_capture.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "startup_stand.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/load_problems/load_problems.h"
#include "state/local_file.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pending_writes/sale_outbox.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/preference_store/secret_protector.h"
#include "state/session/session.h"
#include "state/settings_load/settings_load.h"
#include "state/shifts/shifts.h"
#include "state/startup_load/startup_load.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_startup_load {

using Json = nlohmann::ordered_json;

// Stands in for a writer that never comes to the named pipe at `path`: a reader waiting on it is
// found within moments, noted and let go (it reads an empty file), so a start that would wait on
// the pipe for good fails its case instead of hanging the run.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] { watch(); });
    }
    ~PipeWatch() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool readerWaited() const { return m_waited; }

private:
    void watch()
    {
        while (!m_stop) {
            // Opening for writing without waiting succeeds only while a reader is there.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat opened { };
                if (::fstat(fd, &opened) == 0 && S_ISFIFO(opened.st_mode))
                    m_waited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_waited{false};
    std::thread m_thread;
};

// The start-up load against the stand-in back office: what it asks for and in which order, what
// it keeps, and how it carries on past a part it cannot read or a local file that is damaged.
class TestStartupLoad : public QObject, private StartupStand {
    Q_OBJECT

    // The load's own requests, in order: the permission read runs beside it and is left out,
    // and every product's size request is written once as "/api/sizes/product/*".
    QStringList loadRequests()
    {
        QStringList paths;
        for (const Json& entry : m_backoffice.journal()) {
            QString path = QString::fromStdString(entry["method"].get<std::string>()) + QLatin1Char(' ')
                + QString::fromStdString(entry["path"].get<std::string>());
            if (path.endsWith(QLatin1String("/api/permissions")))
                continue;
            if (path.contains(QLatin1String("/api/sizes/product/")))
                path = QStringLiteral("GET /api/sizes/product/*");
            if (!paths.isEmpty() && paths.last() == path && path.endsWith(QLatin1Char('*')))
                continue;
            paths << path;
        }
        return paths;
    }

    int m_rowCashier = 0;

    // The stand-in's own answer at `url`, as the terminal would get it.
    static QByteArray fetchText(const QString& url)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->readAll();
    }

    // A paid sale that the back office had not taken before the terminal stopped: it waits in
    // the outbox of the store folder, to be sent by the next start.
    void holdASale(const QString& reference)
    {
        SaleOutbox outbox(m_env.storeDir());
        SaleOutbox::Entry entry;
        entry.key = reference;
        entry.reference = reference;
        entry.document = {
            {"serviceType", "Takeaway"},
            {"status", "Invoice"},
            {"paymentMethod", "Cash"},
            {"items",
             Json::array({Json{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1}, {"unitPrice", 2.5}}})},
            {"subTotal", 2.5},
            {"totalAmount", 2.5},
            {"paidAmount", 2.5}};
        QVERIFY(outbox.put(entry));
    }
    // Whether the held sale under `reference` was sent: the back office was asked to make its order.
    bool heldSaleReached(const QString& reference)
    {
        for (const Json& entry : m_backoffice.settledJournal())
            if (entry["method"] == "POST" && entry["path"] == "/api/orders"
                && entry.dump().find(reference.toStdString()) != std::string::npos)
                return true;
        return false;
    }

    int sizeRequests()
    {
        int n = 0;
        for (const Json& entry : m_backoffice.journal())
            if (QString::fromStdString(entry["path"].get<std::string>())
                    .startsWith(QLatin1String("/api/sizes/product/")))
                ++n;
        return n;
    }

private slots:
    void init() { QVERIFY(prepare()); }
    void cleanup() { m_env.verifyNothingReopened(); }

    void withoutClientCodeNothingIsAskedFor()
    {
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        PreferenceStore(m_env.storeDir()).setText(QStringLiteral("api_base_url"), m_backoffice.apiUrl());
        QVERIFY(!awaitTask(state.loadInitialData()));
        QVERIFY(!state.isLoading);
        QVERIFY(loadRequests().isEmpty());
    }

    void everyPartIsAskedForAndTheStoreIsFilled()
    {
        const auto state = boundState();
        QVERIFY(awaitTask(state->loadInitialData()));
        const QStringList expected{QStringLiteral("GET /api/categories"),
                                   QStringLiteral("GET /api/products/menu"),
                                   QStringLiteral("GET /api/notepresets"),
                                   QStringLiteral("GET /api/paymentmethods"),
                                   QStringLiteral("GET /api/settings"),
                                   QStringLiteral("GET /api/modifiers"),
                                   QStringLiteral("GET /api/sizes"),
                                   QStringLiteral("GET /api/floors"),
                                   QStringLiteral("GET /api/orders"),
                                   QStringLiteral("GET /api/shifts/active/Brisvel_Cashier_1"),
                                   QStringLiteral("GET /api/shifts"),
                                   QStringLiteral("GET /api/promotions"),
                                   QStringLiteral("GET /api/orders/service-type/Dine-in/pending")};
        // The parts that need no other's answer are asked for together, in no fixed order; what
        // needs an answer comes after it: the sizes after the menu, the tables' open orders after
        // the floors, the open order last.
        QStringList requests = loadRequests();
        QCOMPARE(requests.indexOf(QStringLiteral("GET /api/sizes"))
                     > requests.indexOf(QStringLiteral("GET /api/products/menu")),
                 true);
        QCOMPARE(requests.indexOf(QStringLiteral("GET /api/orders"))
                     > requests.indexOf(QStringLiteral("GET /api/floors")),
                 true);
        QCOMPARE(requests.last(), expected.last());
        QStringList sortedExpected = expected;
        requests.sort();
        sortedExpected.sort();
        QCOMPARE(requests, sortedExpected);
        QCOMPARE(sizeRequests(), 0);

        QVERIFY(!state->isLoading);
        QVERIFY(!state->catalogue().categories.isEmpty());
        QVERIFY(!state->catalogue().products.isEmpty());
        QVERIFY(!state->catalogue().paymentMethods.isEmpty());
        QCOMPARE(state->tables().floors().size(), 2);
        QVERIFY(state->tables().selectedFloor().has_value());
        QCOMPARE(state->catalogue().promotions.size(), 1);
        QCOMPARE(state->settings().printerLocations, (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Bar")}));
        QCOMPARE(state->profile().webadmin.exchangeRate, 4100.0);
        QCOMPARE(state->profile().active.exchangeRate, 4100.0);
        QVERIFY(!state->settings().enableTax);
        // The reply's values are kept for the branch, so the next settings read starts from them.
        PreferenceStore stored(m_env.storeDir());
        QCOMPARE(stored.getReal(QStringLiteral("webadmin_exchange_rate_1")), std::optional<double>(4100.0));
        QCOMPARE(stored.getBool(QStringLiteral("enable_tax")), std::optional<bool>(false));
        QCOMPARE(stored.getText(QStringLiteral("store_logo_1")), std::optional<QString>(QString()));
    }

    // A slow back office: the parts that need no other's answer are asked for together, five at
    // once (Qt queues a request past a host's sixth connection, and its time limit runs while it
    // waits), so the start waits about one answer per step, not one per part. The first five in
    // the load's order are all under way before any answers; the sizes wait for the menu, the
    // tables' open orders for the floors, the open order for them all.
    void independentPartsAreAskedForTogether()
    {
        for (const char* path : {"/api/categories", "/api/products/menu", "/api/notepresets", "/api/paymentmethods",
                                 "/api/settings", "/api/modifiers", "/api/floors",
                                 "/api/shifts/active/Brisvel_Cashier_1", "/api/shifts", "/api/promotions"})
            QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", path}, {"delayMs", 200}, {"times", -1}}));
        const auto state = boundState();
        QNetworkAccessManager& network = state->api().network();
        const auto underWay = [&network](const QNetworkReply* answered) {
            QStringList paths; // the load's requests under way as `answered` ends, it among them
            for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                if ((reply == answered || !reply->isFinished())
                    && !reply->url().path().endsWith(QLatin1String("/permissions")))
                    paths << reply->url().path();
            return paths;
        };
        QStringList atFirstAnswer;
        qsizetype most = 0;
        connect(&network, &QNetworkAccessManager::finished, state.get(), [&](QNetworkReply* answered) {
            if (answered->url().path().endsWith(QLatin1String("/permissions")))
                return;
            const QStringList paths = underWay(answered);
            if (atFirstAnswer.isEmpty())
                atFirstAnswer = paths;
            most = std::max(most, paths.size());
        });
        QVERIFY(awaitTask(state->loadInitialData()));
        atFirstAnswer.sort();
        const QStringList firstFive{QStringLiteral("/api/categories"), QStringLiteral("/api/notepresets"),
                                    QStringLiteral("/api/paymentmethods"), QStringLiteral("/api/products/menu"),
                                    QStringLiteral("/api/settings")};
        QCOMPARE(atFirstAnswer, firstFive);
        QCOMPARE(most, qsizetype(5));
        QVERIFY(!state->catalogue().productSizes.isEmpty());
        QCOMPARE(state->tables().floors().size(), 2);
    }

    // A back office that refuses the list of every size is asked product by product; either way
    // the store holds the same sizes in the same order.
    void sizesFromTheListEqualThosePerProduct()
    {
        const auto fromList = boundState();
        QVERIFY(awaitTask(fromList->loadInitialData()));
        QVERIFY(!fromList->catalogue().productSizes.isEmpty());
        QCOMPARE(sizeRequests(), 0);

        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/sizes"}, {"status", 404}, {"body", "{}"}}));
        const auto perProduct = boundState();
        QVERIFY(awaitTask(perProduct->loadInitialData()));
        QCOMPARE(sizeRequests(), int(perProduct->catalogue().products.size()));
        QCOMPARE(perProduct->catalogue().productSizes, fromList->catalogue().productSizes);
        QCOMPARE(perProduct->catalogue().productIdsWithSizes, fromList->catalogue().productIdsWithSizes);
    }

    void unreadablePerProductSizesEndTheLoad()
    {
        const Json products = m_backoffice.data()["products"];
        QVERIFY(products.size() > 2);
        const std::string last = std::to_string(products.back()["id"].get<int>());
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/sizes"}, {"status", 404}, {"body", "{}"}}));
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/sizes/product/" + last}, {"status", 200}, {"body", "{}"}}));
        const auto state = boundState();
        QVERIFY(!awaitTask(state->loadInitialData()));
        // Every product was still asked for before the step gave up.
        QCOMPARE(sizeRequests(), int(products.size()));
    }

    void hubStartsOncePerProcess()
    {
        auto state = boundState();
        QVERIFY(awaitTask(state->loadInitialData()));
        QVERIFY(state->startupLoad().signalRListenerStarted);
        QVERIFY(StartupLoad::isHubStartedInProcess());
        QTRY_VERIFY(SignalRService::instance()->connection()
                    && SignalRService::instance()->connection()->state() == HubConnection::State::Connected);
        const HubConnection* link = SignalRService::instance()->connection();
        QVERIFY(awaitTask(state->loadInitialData()));
        const auto other = boundState();
        QVERIFY(awaitTask(other->loadInitialData()));
        QCOMPARE(SignalRService::instance()->connection(), link);

        // The link outlives a store: one that went is let go, the one left reads its floors again.
        state.reset();
        QVERIFY(m_backoffice.resetJournal());
        SignalRService::instance()->handleOrderUpdated(Json::array({Json{{"orderId", 987654}}}));
        QTRY_VERIFY(!requestsTo("GET", QStringLiteral("/api/floors")).isEmpty());
    }

    void loadAskedForWhileOneRunsRunsOnceAfterIt()
    {
        const auto state = boundState();
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/promotions"}, {"delayMs", 300}}));
        bool firstDone = false, secondDone = false, thirdDone = false;
        auto run = [](PosState* s, bool* d) -> QCoro::Task<> {
            co_await s->loadInitialData();
            *d = true;
        };
        run(state.get(), &firstDone);
        QTRY_VERIFY(state->isLoading && state->startupLoad().isLoadRunning());
        run(state.get(), &secondDone);
        run(state.get(), &thirdDone);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone && secondDone && thirdDone, 20000);
        QVERIFY(!state->startupLoad().isLoadRunning());
        const QStringList requests = loadRequests();
        QCOMPARE(requests.count(QStringLiteral("GET /api/categories")), 2);
        // Never side by side: the second run starts after the first one's last request.
        QVERIFY(requests.indexOf(QStringLiteral("GET /api/promotions"))
                < requests.lastIndexOf(QStringLiteral("GET /api/categories")));
    }

    // A part that cannot be read is said and read again later on its own; the load goes on past
    // it.
    // The counter's open order was not read at the start: its read was refused, or never asked
    // while the back office was out of reach. The cart's first new order reads it first and
    // takes it, the cashier's line beside its own, as the start would have shown it: never a
    // second open order beside it.
    void anOpenOrderUnreadAtTheStartIsTakenBeforeANewOne_data()
    {
        QTest::addColumn<QString>("unread");
        QTest::newRow("its read refused") << QStringLiteral("refused");
        QTest::newRow("not read: offline at the start") << QStringLiteral("offline");
    }
    void anOpenOrderUnreadAtTheStartIsTakenBeforeANewOne()
    {
        QFETCH(QString, unread);
        const Json line{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1}, {"unitPrice", 2.5}};
        const Json open = awaitTask(m_backoffice.orderWrites().createOrder({{"serviceType", "Takeaway"},
                                                                            {"status", "Pending"},
                                                                            {"items", Json::array({line})},
                                                                            {"totalAmount", 2.5}}));
        m_env.bindStore({{QStringLiteral("default_service_type_1"), PreferenceValue(QStringLiteral("Takeaway"))}});
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        const std::string pendingPath = "/api/orders/service-type/Takeaway/pending";
        if (unread == QLatin1String("refused"))
            QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", pendingPath}, {"status", 500}, {"times", 1}}));
        else
            QVERIFY(m_backoffice.script(
                {{"method", "GET"}, {"path", "/api/categories"}, {"fault", "reset"}, {"times", -1}}));
        awaitTask(state.loadInitialData());
        QCOMPARE(state.order().serviceType(), ServiceType::takeaway);
        QVERIFY(state.order().items().isEmpty());
        QCOMPARE(requestsTo("GET", QString::fromStdString(pendingPath)).size(), unread == QLatin1String("refused"));
        QVERIFY(m_backoffice.clearScripts());

        Product latte;
        latte.id = 1;
        latte.name = QStringLiteral("Latte");
        latte.price = 2.5;
        state.order().addToCart(latte, DiscountType::percentage, {}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!state.order().isWritingOrder() && state.order().activeOrderId(), 10000);

        const Json orders = m_backoffice.data()["orders"];
        QCOMPARE(orders.size(), std::size_t(1));
        QCOMPARE(orders[0]["id"], open["id"]);
        QCOMPARE(orders[0]["orderItems"].size(), std::size_t(2));
        QCOMPARE(state.order().activeOrderId(), open["id"].get<int>());
        QCOMPARE(state.order().items().size(), 2);
    }

    void failedCategoriesAreSaidAndReadAgain()
    {
        LoadProblems::setRetrySpacingForTesting(300);
        const auto restore = qScopeGuard([] { LoadProblems::setRetrySpacingForTesting(30000); });
        const auto state = boundState();
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/categories"}, {"status", 500}, {"body", "{}"}}));
        QVERIFY(!awaitTask(state->loadInitialData()));
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(!state->isLoading);
        QVERIFY(state->catalogue().categories.isEmpty());
        QVERIFY(!state->catalogue().products.isEmpty());
        QVERIFY(state->startupLoad().signalRListenerStarted);
        const QList<LoadProblems::Notice> said{
            {QStringLiteral("load_failed_categories"), QStringLiteral("Failed to load categories")}};
        QCOMPARE(state->loadProblems().pendingNotices().size(), 1);
        QCOMPARE(state->loadProblems().pendingNotices().first().key, said.first().key);

        QTRY_VERIFY(!state->loadProblems().hasFailed(LoadProblems::Part::categories));
        QVERIFY(!state->catalogue().categories.isEmpty());
        QCOMPARE(loadRequests(), QStringList{QStringLiteral("GET /api/categories")});
        QCOMPARE(state->loadProblems().pendingNotices().size(), 1);
        QVERIFY(!state->loadProblems().isRetryScheduled());
    }

    // One part of the back office answering badly, row by row: a list keeps its good records, a
    // part that cannot be read is said once in the cashier's words and read again shortly, and
    // the rest of the start goes on: the cashier's open shift is the back office's (never Open
    // Shift while one is open there), the sale held from before is sent, the hub is joined.
    void badAnswerLeavesTheRestOfTheStart_data()
    {
        QTest::addColumn<QString>("path");     // "{cashier}" stands for the row's cashier
        QTest::addColumn<QString>("field");    // set on the first record; "" sends `value` as the body
        QTest::addColumn<QByteArray>("value"); // the field's JSON text (NaN and 1e999 are no JSON)
        QTest::addColumn<QString>("notice");   // "" when the record alone is left out
        const QByteArray html = "<!DOCTYPE html><html><body><h1>502 Bad Gateway</h1></body></html>";
        const QString menu = QStringLiteral("/api/products/menu");
        const QString shift = QStringLiteral("/api/shifts/active/{cashier}");
        QTest::newRow("price of the wrong kind") << menu << "price" << QByteArray("\"2.50\"") << "";
        QTest::newRow("price of 1e308") << menu << "price" << QByteArray("1e308") << "";
        QTest::newRow("price NaN") << menu << "price" << QByteArray("NaN") << "load_failed_menu";
        QTest::newRow("price that overflows") << menu << "price" << QByteArray("1e999") << "load_failed_menu";
        QTest::newRow("menu as a web page") << menu << "" << html << "load_failed_menu";
        QTest::newRow("category order of the wrong kind") << "/api/categories"
                                                          << "displayOrder" << QByteArray("\"1\"") << "";
        QTest::newRow("categories as a web page") << "/api/categories"
                                                  << "" << html << "load_failed_categories";
        QTest::newRow("setting of the wrong kind")
            << "/api/settings"
            << "exchangeRate" << QByteArray("\"4100\"") << "load_failed_settings";
        QTest::newRow("setting of 1e308") << "/api/settings"
                                          << "exchangeRate" << QByteArray("1e308") << "load_failed_settings";
        QTest::newRow("floor name of the wrong kind") << "/api/floors"
                                                      << "name" << QByteArray("5") << "";
        QTest::newRow("floors as a web page") << "/api/floors"
                                              << "" << html << "load_failed_floors";
        QTest::newRow("open shift of the wrong kind")
            << shift << "openingBalance" << QByteArray("\"10\"") << "load_failed_active_shift";
        QTest::newRow("open shift as a web page") << shift << "" << html << "load_failed_active_shift";
    }
    void badAnswerLeavesTheRestOfTheStart()
    {
        QFETCH(QString, path);
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        QFETCH(QString, notice);
        LoadProblems::setRetrySpacingForTesting(50);
        const auto restore = qScopeGuard([] { LoadProblems::setRetrySpacingForTesting(30000); });

        // A cashier of the row's own with a shift open at the back office, and a sale held in the
        // terminal's outbox from before the restart.
        const QString cashier = QStringLiteral("BAD-") + QString::number(++m_rowCashier);
        const Shift open = awaitTask(m_backoffice.api().openShift(cashier, 12, 0));
        const QString reference = QStringLiteral("HELD-") + cashier;
        holdASale(reference);
        PreferenceStore(m_env.storeDir()).setText(QStringLiteral("cashier_id"), cashier); // the signed-in one

        path.replace(QStringLiteral("{cashier}"), cashier);
        qsizetype listed = -1; // records of a list answered with one bad record
        QByteArray body = value;
        if (!field.isEmpty()) {
            Json answer = Json::parse(fetchText(m_backoffice.rootUrl() + path).toStdString());
            Json& record = answer.is_array() ? answer.at(0) : answer;
            record[field.toStdString()] = "@BAD@";
            if (answer.is_array())
                listed = qsizetype(answer.size());
            body = QByteArray::fromStdString(answer.dump()).replace("\"@BAD@\"", value);
        }
        // The bad answer holds until the checks below are done: the quick read again cannot mend
        // the part while they look at it (they wait on the stand-in, and the retry runs meanwhile).
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", path.toStdString()},
                                     {"status", 200},
                                     {"body", body.toStdString()},
                                     {"contentType", "application/json"},
                                     {"times", -1}}));

        const auto state = cashierState(cashier);
        const bool loaded = awaitTask(state->loadInitialData());
        QCOMPARE(loaded, notice.isEmpty());
        QVERIFY(!state->isLoading);
        QList<LoadProblems::Notice> said = state->loadProblems().pendingNotices();
        QCOMPARE(said.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(said.first().key, notice);
        if (listed >= 0 && notice.isEmpty()) {
            const qsizetype kept = path.endsWith(QLatin1String("/menu")) ? state->catalogue().products.size()
                : path.endsWith(QLatin1String("/floors"))                ? state->tables().floors().size()
                                                                         : -1;
            if (kept >= 0)
                QCOMPARE(kept, listed - 1);
        }
        if (notice == QLatin1String("load_failed_active_shift")) {
            // Not known: neither none (which would offer Open Shift) nor opened anew.
            QVERIFY(!state->shifts().activeShift);
            QVERIFY(state->loadProblems().hasFailed(LoadProblems::Part::activeShift));
            const qsizetype opens = requestsTo("POST", QStringLiteral("/api/shifts")).size();
            awaitTask(state->shifts().openShift(5, 0));
            QCOMPARE(requestsTo("POST", QStringLiteral("/api/shifts")).size(), opens);
        }
        // Read again shortly once the back office answers well, the part that failed comes in;
        // nothing more is said.
        QVERIFY(m_backoffice.clearScripts());
        QTRY_VERIFY(state->loadProblems().failedParts().isEmpty());
        QTRY_VERIFY(state->shifts().activeShift.has_value());
        QCOMPARE(state->shifts().activeShift->id, open.id);
        QCOMPARE(state->loadProblems().pendingNotices(), said);
        QVERIFY(!state->catalogue().products.isEmpty());

        QVERIFY(state->startupLoad().signalRListenerStarted);
        QTRY_VERIFY(SignalRService::instance()->connection()
                    && SignalRService::instance()->connection()->state() == HubConnection::State::Connected);
        QTRY_VERIFY(state->pendingWrites().heldSales().isEmpty());
        QVERIFY(heldSaleReached(reference));
    }

    // Damaged local files, row by row: each is set aside (".bad") and said once, and the
    // terminal starts: at client setup when its preferences went, else at the sale with what it
    // holds. A key set aside loses the secrets it sealed; the settings reply brings them again.
    void damagedLocalFileIsSetAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content"); // "<folder>": a folder in the file's place
        QTest::addColumn<QString>("notice");     // "": nothing is set aside
        const QByteArray folder = "<folder>";
        const QByteArray garbage = "\x00\x01\xfe garbage \xff";
        const QString prefs = QStringLiteral("preferences.json");
        const QString key = QStringLiteral("secret.key");
        const QString outbox = SaleOutbox::fileName();
        const QString prefsAside = QStringLiteral("preferences_set_aside");
        const QString keyAside = QStringLiteral("secret_key_set_aside");
        const QString outboxAside = QStringLiteral("sale_outbox_set_aside");
        QTest::newRow("preferences empty") << prefs << QByteArray() << prefsAside;
        QTest::newRow("preferences half written") << prefs << QByteArray("{\"client_code\": \"DE") << prefsAside;
        QTest::newRow("preferences garbage") << prefs << garbage << prefsAside;
        QTest::newRow("preferences a folder") << prefs << folder << prefsAside;
        QTest::newRow("preferences not UTF-8") << prefs << QByteArray("{\"client_code\": \"D\xe9MO\"}") << prefsAside;
        QTest::newRow("preferences of wrong kinds") << prefs << QByteArray("<wrong kinds>") << "";
        QTest::newRow("key empty") << key << QByteArray() << keyAside;
        QTest::newRow("key of the wrong length") << key << QByteArray(31, 'k') << keyAside;
        QTest::newRow("key a folder") << key << folder << keyAside;
        QTest::newRow("outbox empty") << outbox << QByteArray() << outboxAside;
        QTest::newRow("outbox half written") << outbox << QByteArray("[{\"key\": \"a\", \"docu") << outboxAside;
        QTest::newRow("outbox garbage") << outbox << garbage << outboxAside;
        QTest::newRow("outbox a folder") << outbox << folder << outboxAside;
        QTest::newRow("outbox not UTF-8") << outbox << QByteArray("[{\"key\": \"\xe9\"}]") << outboxAside;
        // Not plain files: none is followed, waited on or read whole; each is set aside.
        const QString lockout = QStringLiteral("supervisor_lockout.json");
        const QString lockoutAside = QStringLiteral("supervisor_lockout_set_aside");
        QTest::newRow("lockout garbage") << lockout << garbage << lockoutAside;
        const QList<QPair<QString, QString>> files{
            {prefs, prefsAside}, {key, keyAside}, {outbox, outboxAside}, {lockout, lockoutAside}};
        for (const auto& [name, said] : files) {
            for (const char* odd : {"<link to /dev/zero>", "<pipe>", "<oversized>"})
                QTest::addRow("%s %s", qPrintable(name), odd) << name << QByteArray(odd) << said;
        }
        // A link is not what the terminal writes: the link goes, what it leads to stays.
        QTest::newRow("preferences a link to a sound file") << prefs << QByteArray("<link to a file>") << prefsAside;
    }
    void damagedLocalFileIsSetAside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, notice);
        const QDir dir(m_env.storeDir());
        const QString path = dir.filePath(file);
        const bool preferences = file == QLatin1String("preferences.json");

        // A bound terminal whose gateway key was sealed under its key.
        Json bound{{"client_code", "DEMO"},
                   {"api_base_url", m_backoffice.apiUrl().toStdString()},
                   {"branch_id", "1"},
                   {"aba_public_key_1", SecretProtector(dir.path()).protect(QStringLiteral("OLD-KEY")).toStdString()}};
        if (content == "<wrong kinds>") {
            // What can be read is read; a value of another kind takes its default.
            bound["is_dark_mode"] = "yes";
            bound["printer_port"] = "9100";
            bound["app_language"] = 7;
            content = QByteArray::fromStdString(bound.dump());
        }
        {
            QFile written(dir.filePath(QStringLiteral("preferences.json")));
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(QByteArray::fromStdString(bound.dump()));
        }
        QVERIFY(!QFileInfo(path).isDir() || QDir(path).removeRecursively());
        const QString linkTarget = dir.filePath(QStringLiteral("elsewhere.json"));
        if (content.startsWith("<link to") || content == "<pipe>")
            QFile::remove(path);
        if (content == "<folder>") {
            QFile::remove(path);
            QVERIFY(dir.mkpath(file + QStringLiteral("/inside")));
        } else if (content == "<link to /dev/zero>") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (content == "<link to a file>") {
            QFile target(linkTarget);
            QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
            target.write(QByteArray::fromStdString(bound.dump()));
            target.close();
            QVERIFY(QFile::link(linkTarget, path));
        } else if (content == "<pipe>") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (content == "<oversized>") {
            // Sound in itself (a lockout still running, the bound terminal, an empty outbox), only
            // far larger than such a file is: refused unread rather than read for seconds.
            QByteArray sound = "[]";
            if (preferences)
                sound = QByteArray::fromStdString(bound.dump());
            else if (file == QLatin1String("supervisor_lockout.json"))
                sound = QByteArray::fromStdString(
                    Json{{"lockedUntilUtc",
                          QDateTime::currentDateTimeUtc().addSecs(200).toString(Qt::ISODateWithMs).toStdString()}}
                        .dump());
            const qint64 size = preferences ? (8 << 20) + 1 : file == SaleOutbox::fileName() ? (32 << 20) + 1 : 70000;
            sound.insert(1, QByteArray(size - sound.size(), ' '));
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(big.write(sound), size);
        } else {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(content);
        }
        Json settings = m_backoffice.data()["settings"];
        settings["abaPublicKey"] = "GATEWAY-NEW";
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/settings"}, {"status", 200}, {"body", settings.dump()}}));

        // A start that waits on the pipe is let go at once and fails the case, rather than hang.
        PipeWatch watch(path);
        PosState state(PosState::Options::quiet(dir.path()));
        m_backoffice.aim(state.api());
        const bool loaded = awaitTask(state.loadInitialData());
        watch.stop();
        QVERIFY2(!watch.readerWaited(), "the start waited on a pipe");
        QVERIFY(!state.isLoading);
        QVERIFY(!state.session().supervisorLockout().isLockedOut());
        const QString aside = path + QStringLiteral(".bad");
        if (content == "<link to a file>") {
            QVERIFY(QFileInfo(aside).isSymLink());
            QFile target(linkTarget);
            QVERIFY(target.open(QIODevice::ReadOnly));
            QCOMPARE(target.readAll(), QByteArray::fromStdString(bound.dump()));
        }
        if (notice.isEmpty()) {
            QVERIFY(!QFileInfo::exists(aside));
            QVERIFY(state.loadProblems().pendingNotices().isEmpty());
        } else {
            QVERIFY(QFileInfo::exists(aside));
            const QList<LoadProblems::Notice> said{{notice, aside}};
            QCOMPARE(state.loadProblems().pendingNotices(), said);
        }
        if (preferences && !notice.isEmpty()) {
            // As on a new install: client setup.
            QVERIFY(!loaded);
            QVERIFY(state.session().clientCode.isEmpty());
        } else {
            QVERIFY(loaded);
            QCOMPARE(state.session().clientCode, QStringLiteral("DEMO"));
            QVERIFY(!state.catalogue().products.isEmpty());
            QCOMPARE(state.settings().abaPublicKey, QStringLiteral("GATEWAY-NEW"));
            // Sales can be held again, and the key seals again.
            SaleOutbox::Entry entry;
            entry.key = QStringLiteral("after");
            entry.document = Json::object();
            QVERIFY(state.pendingWrites().holdSale(entry));
            PosState later(PosState::Options::quiet(dir.path()));
            awaitTask(later.settingsLoad().loadConfigSettings());
            QCOMPARE(later.settings().abaPublicKey, QStringLiteral("GATEWAY-NEW"));
            QVERIFY(later.loadProblems().pendingNotices().isEmpty());
        }
    }

    void gatewayKeyIsStoredSealed()
    {
        const auto state = boundState();
        Json settings = m_backoffice.data()["settings"];
        settings["abaPublicKey"] = "GATEWAY-SECRET-4242";
        settings["abaMerchantId"] = "merchant-7";
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/settings"}, {"status", 200}, {"body", settings.dump()}}));
        QVERIFY(awaitTask(state->loadInitialData()));
        QCOMPARE(state->settings().abaPublicKey, QStringLiteral("GATEWAY-SECRET-4242"));

        QFile file(state->preferences().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("merchant-7"));
        QVERIFY(!text.contains("GATEWAY-SECRET-4242"));

        // A later start reads it back from its sealed form.
        PosState later(PosState::Options::quiet(m_env.storeDir()));
        awaitTask(later.settingsLoad().loadConfigSettings());
        QCOMPARE(later.settings().abaPublicKey, QStringLiteral("GATEWAY-SECRET-4242"));
    }

    // A preference file that cannot be written (a full or read-only disk) undoes nothing the
    // back office answered: the settings, the tenders and the cashier's permissions are loaded
    // for this session, and one notice says they were not saved.
    void unwritablePreferencesKeepWhatTheBackOfficeAnswered()
    {
        m_env.bindStore(
            {{QStringLiteral("is_logged_in"), PreferenceValue(true)},
             {QStringLiteral("cashier_id"), PreferenceValue(QStringLiteral("unsaved"))},
             {QStringLiteral("current_user_roles"), PreferenceValue(QStringList{QStringLiteral("cashier")})}});
        const QByteArray before = [this] {
            QFile file(PreferenceStore(m_env.storeDir()).filePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        Json settings = m_backoffice.data()["settings"];
        settings["storeName"] = "Not Saved Cafe";
        settings["abaPublicKey"] = "GATEWAY-UNSAVED";
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/settings"}, {"status", 200}, {"body", settings.dump()}}));
        const QList<PaymentMethod> tenders = awaitTask(m_backoffice.api().fetchPaymentMethods(1));
        QVERIFY(!tenders.isEmpty());
        QStringList granted;
        const std::optional<RolePermissions> table = awaitTask(m_backoffice.api().fetchAllRolePermissions());
        QVERIFY(table);
        for (const auto& [role, names] : *table)
            if (role == QLatin1String("cashier"))
                granted = names;
        QVERIFY(!granted.isEmpty());

        const auto restore = qScopeGuard([] { LocalFile::setFreeSpaceForTesting(-1); });
        LocalFile::setFreeSpaceForTesting(0);
        PosState state(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(state.api());
        QVERIFY(awaitTask(state.loadInitialData()));
        QTRY_VERIFY(state.session().permissionsLoaded);

        QVERIFY(state.loadProblems().failedParts().isEmpty());
        QCOMPARE(state.profile().webadmin.storeName, QStringLiteral("Not Saved Cafe"));
        QCOMPARE(state.profile().active.storeName, QStringLiteral("Not Saved Cafe"));
        QCOMPARE(state.settings().abaPublicKey, QStringLiteral("GATEWAY-UNSAVED"));
        QCOMPARE(state.catalogue().paymentMethods.size(), tenders.size());
        for (qsizetype i = 0; i < tenders.size(); ++i)
            QCOMPARE(state.catalogue().paymentMethods[i].name, tenders[i].name);
        QCOMPARE(state.session().permissions, granted);
        QList<LoadProblems::Notice> notSaved;
        for (const LoadProblems::Notice& notice : state.loadProblems().pendingNotices())
            if (notice.key != QLatin1String("preferences_not_saved"))
                QFAIL(qPrintable(notice.key));
            else
                notSaved << notice;
        QCOMPARE(notSaved.size(), 1);
        QVERIFY(!notSaved.first().detail.isEmpty());
        QFile file(state.preferences().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // A reply is logged by its method, path, status, size and type, never by what it holds: not
    // a login page answered in place of the note presets, not the settings' gateway key.
    void replyBodiesStayOutOfTheLog()
    {
        const auto state = boundState();
        m_backoffice.aim(state->api());
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/notepresets"},
                                     {"status", 200},
                                     {"contentType", "text/html"},
                                     {"body", "<!DOCTYPE html><html><body>Portal sign-in 7f3a</body></html>"}}));
        Json settings = m_backoffice.data()["settings"];
        settings["abaPublicKey"] = "GATEWAY-KEY-9c1e";
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/settings"}, {"status", 200}, {"body", settings.dump()}}));
        QString logged;
        {
            const LogCapture capture;
            awaitTask(state->loadInitialData());
            logged = capture.text();
        }
        QCOMPARE(state->settings().abaPublicKey, QStringLiteral("GATEWAY-KEY-9c1e"));
        QVERIFY2(logged.contains(QStringLiteral("GET /api/notepresets: 200, 60 bytes, text/html")), qPrintable(logged));
        for (const char* said : {"DOCTYPE", "Portal sign-in", "7f3a", "GATEWAY-KEY", "9c1e"})
            QVERIFY2(!logged.contains(QLatin1String(said)), said);
    }

    void settingOfTheWrongKindStopsTheSettingsAlone()
    {
        const auto state = boundState();
        Json settings = m_backoffice.data()["settings"];
        settings["exchangeRate"] = "4100";
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/settings"}, {"status", 200}, {"body", settings.dump()}}));
        QVERIFY(!awaitTask(state->loadInitialData()));
        // Keys before it were applied and stored; the ones after were not.
        QCOMPARE(state->profile().webadmin.storeName, QString::fromStdString(settings["storeName"].get<std::string>()));
        QCOMPARE(state->profile().webadmin.exchangeRate, 4000.0);
        QVERIFY(state->settings().enableTax);
        QVERIFY(PreferenceStore(m_env.storeDir()).contains(QStringLiteral("webadmin_store_name_1")));
    }
};

KIRRALO_TEST_MAIN(TestStartupLoad)
} // namespace test_startup_load
#include "test_startup_load.moc"
