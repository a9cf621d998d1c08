#include "backoffice_fixture.h"
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "services/hub_connection.h"
#include "services/signalr_service.h"
#include "shell/date_helper.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "toast_watch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace test_stale_order_writes {

// Two tills on one stand-in and its hub; neither hears the hub in these cases, as a till that
// missed the word of the other's change. Till A pays or voids table 1's order; till B, which had
// the order before, changes it. B reads it first and leaves it: the back office keeps A's outcome.
namespace {
using Json = nlohmann::ordered_json;
using saleRecords::text;

constexpr int kTable = 1;

CartItem latte() { return kit::addedLine(1, QStringLiteral("Latte"), 2.5, 1); }
Product tea() { return kit::product(21, QStringLiteral("Tea"), 1.5); }

HubConnection* hubLink() { return SignalRService::instance()->connection(); }
bool hubUp() { return hubLink() && hubLink()->state() == HubConnection::State::Connected; }
} // namespace

class TestStaleOrderWrites : public QObject {
    Q_OBJECT

    IntegrationFixture m_env;
    BackofficeFixture& m_backoffice = m_env.backoffice();
    std::unique_ptr<QTemporaryDir> m_secondDir;
    std::unique_ptr<PosState> m_tillA;
    std::unique_ptr<PosState> m_tillB;

    std::unique_ptr<PosState> openTill(const QString& dir, const QString& cashier)
    {
        auto till = saleRecords::makeTill(m_backoffice, {.dataDir = dir, .cashier = cashier, .requestMs = 3000});
        till->order().presetServiceType(ServiceType::dineIn);
        till->settings().enableTax = false;
        till->saleCompletion().setHeldSaleRetryInterval(3600000);
        return till;
    }
    static void atTable(PosState& till)
    {
        awaitTask(till.tables().refreshTables());
        awaitTask(till.tables().selectTable(kit::table(kTable, QStringLiteral("T1"))));
    }
    // Till A pushes a Latte for table 1 and till B reads the table; the order's id, 0 when either failed.
    int bothTillsAtTheOrder()
    {
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_secondDir = std::make_unique<QTemporaryDir>();
        m_tillB = openTill(m_secondDir->path(), QStringLiteral("E002"));
        atTable(*m_tillA);
        if (!saleRecords::pushCart(*m_tillA, {latte()}))
            return 0;
        const int id = *m_tillA->order().activeOrderId();
        atTable(*m_tillB);
        return m_tillB->order().activeOrderId() == id ? id : 0;
    }
    // Till A pays its cart in cash; the amount charged, or -1 when the sale was not saved.
    double payOnTillA()
    {
        saleRecords::chooseTender(m_tillA->checkout(), QStringLiteral("Cash"));
        const double charged = m_tillA->order().total();
        const SaleCompletion::Result result = awaitTask(m_tillA->saleCompletion().finalizePayment());
        return result.saved ? charged : -1;
    }
    Json orderAtBackOffice(int id) { return awaitTask(m_backoffice.api().fetchOrderById(id)).value_or(Json()); }
    QStringList requestsSinceReset() { return saleRecords::arrivals(m_backoffice.settledJournal()); }
    static QStringList productNames(const Json& order)
    {
        QStringList names;
        for (const Json& row : order["orderItems"])
            names << text(row["productName"]);
        return names;
    }
    // How many `method` requests for order `id` have reached the stand-in, held ones included.
    int arrivals(const char* method, int id)
    {
        const std::string path = QStringLiteral("/api/orders/%1").arg(id).toStdString();
        int n = 0;
        for (const Json& entry : m_backoffice.journal())
            n += entry["method"] == method && entry["path"] == path ? 1 : 0;
        return n;
    }
    // The next `method` request for order `id` waits at the stand-in until releaseDelayed().
    bool holdNext(const char* method, int id)
    {
        const std::string path = QStringLiteral("/api/orders/%1").arg(id).toStdString();
        return m_backoffice.script(Json{{"method", method}, {"path", path}, {"delayMs", 600000}, {"times", 1}});
    }
    static bool told(const char* key) { return toastTexts().contains(::tr(QLatin1String(key))); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
        SignalRService::instance()->setSources([this] { return m_backoffice.apiUrl(); },
                                               [] { return std::optional<QString>(QStringLiteral("1")); });
        SignalRService::instance()->setTimings({100, 100}, 200);
        SignalRService::instance()->initAndConnect();
        QTRY_VERIFY_WITH_TIMEOUT(hubUp(), 10000);
    }
    void init()
    {
        QVERIFY(m_env.prepare());
        QTRY_VERIFY_WITH_TIMEOUT(hubUp(), 10000);
        clearToasts();
    }
    void cleanup()
    {
        DateHelper::resetClock();
        m_backoffice.control("POST", QStringLiteral("hub/clear-scripts"));
        m_tillA.reset();
        m_tillB.reset();
        m_secondDir.reset();
        m_env.verifyNothingReopened();
    }

    // Why till B did not know: its hub link is down, it came back after A's change, time has
    // passed since B's last answer (a tap inside the hub's delivery time of A's change), the
    // hub told B of a change that B has not read yet, or nothing: B's own answer came a moment
    // ago, over a link that stayed up, and the hub's word of A's change is still on its way.
    void tapOnAnOrderEndedElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("missed");
        QTest::addColumn<bool>("voided"); // else paid
        QTest::addColumn<bool>("bill");   // Print Bill in place of a tap

        for (const char* missed : {"link down", "link back since", "time since the last answer", "word not read yet"}) {
            QTest::addRow("%s, paid", missed) << QString::fromLatin1(missed) << false << false;
            QTest::addRow("%s, voided", missed) << QString::fromLatin1(missed) << true << false;
        }
        QTest::addRow("nothing missed, paid") << QStringLiteral("nothing missed") << false << false;
        QTest::addRow("nothing missed, paid, Print Bill") << QStringLiteral("nothing missed") << false << true;
        QTest::addRow("link down, paid, Print Bill") << QStringLiteral("link down") << false << true;
        QTest::addRow("time since the last answer, voided, Print Bill")
            << QStringLiteral("time since the last answer") << true << true;
    }
    void tapOnAnOrderEndedElsewhereIsRefused()
    {
        QFETCH(QString, missed);
        QFETCH(bool, voided);
        QFETCH(bool, bill);
        const int id = bothTillsAtTheOrder();
        QVERIFY(id != 0);
        const QString linkBefore = hubLink()->connectionId();
        if (missed == QLatin1String("time since the last answer"))
            DateHelper::setClock([] { return QDateTime::currentDateTimeUtc().addSecs(4); });
        if (missed.startsWith(QLatin1String("link"))) {
            m_backoffice.control("POST", QStringLiteral("hub/negotiate"),
                                 Json{{"status", 503}, {"body", ""}, {"times", 0}});
            m_backoffice.control("POST", QStringLiteral("hub/drop"));
            QTRY_VERIFY(!hubUp());
        }

        double charged = 0;
        if (voided) {
            awaitTask(m_tillA->order().voidOrder());
            QCOMPARE(text(orderAtBackOffice(id)["status"]), QStringLiteral("Voided"));
        } else {
            charged = payOnTillA();
            QVERIFY(charged > 0);
        }
        if (missed == QLatin1String("link back since")) {
            m_backoffice.control("POST", QStringLiteral("hub/clear-scripts"));
            QTRY_VERIFY_WITH_TIMEOUT(hubUp() && hubLink()->connectionId() != linkBefore, 10000);
        }
        if (missed == QLatin1String("word not read yet"))
            emit m_tillB->tables().orderUpdateHeard(id); // as the hub hands it on, before its reload
        QVERIFY(m_backoffice.resetJournal());
        QSignalSpy ended(&m_tillB->order(), &ActiveOrder::orderEndedElsewhere);

        ActiveOrder& cart = m_tillB->order();
        if (bill) {
            QCOMPARE(awaitTask(cart.printBill()), ActiveOrder::BillPrint::withheld);
        } else {
            cart.addToCart(tea(), DiscountType::percentage, {}, 0);
            QTRY_VERIFY(!cart.isWritingOrder());
        }

        // The back office keeps what till A did, and nothing of B's went over it.
        const QStringList requests = requestsSinceReset();
        const QString orderPath = QStringLiteral("/api/orders/%1").arg(id);
        QVERIFY2(!requests.contains(QStringLiteral("PUT ") + orderPath), qPrintable(requests.join(", ")));
        QVERIFY2(!requests.contains(QStringLiteral("POST /api/orders")), qPrintable(requests.join(", ")));
        QVERIFY(requests.contains(QStringLiteral("GET ") + orderPath));
        const Json order = orderAtBackOffice(id);
        QCOMPARE(text(order["status"]), voided ? QStringLiteral("Voided") : QStringLiteral("Invoice"));
        QCOMPARE(productNames(order), QStringList{QStringLiteral("Latte")});
        if (!voided)
            QCOMPARE(order["paidAmount"].get<double>(), charged);

        // B's cart has left the order, and its cashier is told why the Tea went.
        QVERIFY(!cart.activeOrderId());
        QVERIFY(cart.items().isEmpty());
        QCOMPARE(ended.count(), 1);
        QVERIFY2(told(voided ? "order_voided_elsewhere" : "order_paid_elsewhere"),
                 qPrintable(toastTexts().join(QLatin1Char('\n'))));
    }

    // An order read by its pass once it was paid: a tap on it never goes out, which would reopen
    // the invoice with nothing paid.
    void aPaidOrderReadByItsPassIsNeverWrittenBack()
    {
        QVERIFY(m_backoffice.prepareOrders());
        const Json line{{"productId", 1}, {"productName", "Latte"}, {"quantity", 1}, {"unitPrice", 2.5}};
        const Json pending{
            {"serviceType", "Order Pass"}, {"status", "Pending"}, {"items", Json::array({line})}, {"totalAmount", 2.5}};
        Json order = awaitTask(m_backoffice.orderWrites().createOrder(pending));
        const int id = order["id"].get<int>();
        order["status"] = "Invoice";
        order["paidAmount"] = 2.5;
        awaitTask(m_backoffice.orderWrites().updateOrder(id, order));
        m_tillB = openTill(m_env.storeDir(), QStringLiteral("E002"));
        ActiveOrder& cart = m_tillB->order();
        QVERIFY(awaitTask(cart.loadOrderByPassCode(text(order["passCode"]))));
        QCOMPARE(cart.activeOrderId(), id);
        QVERIFY(m_backoffice.resetJournal());

        cart.addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!cart.isWritingOrder());
        const QStringList requests = requestsSinceReset();
        QVERIFY2(!requests.contains(QStringLiteral("PUT /api/orders/%1").arg(id)), qPrintable(requests.join(", ")));
        const Json stored = orderAtBackOffice(id);
        QCOMPARE(text(stored["status"]), QStringLiteral("Invoice"));
        QCOMPARE(stored["paidAmount"].get<double>(), 2.5);
        QCOMPARE(productNames(stored), QStringList{QStringLiteral("Latte")});
    }

    // B's update lands but its answer is lost; the order is then paid by till A (whose invoice
    // carries a reference of its own) or at the back office, which saves the order whole and keeps
    // B's reference. B's read-back finds it paid: the cart leaves it and writes nothing more.
    void readBackFindingTheOrderPaidIsNeverWrittenBack_data()
    {
        QTest::addColumn<bool>("tillA"); // else the back office's own screen

        QTest::newRow("till A's invoice") << true;
        QTest::newRow("paid at the back office, reference kept") << false;
    }
    void readBackFindingTheOrderPaidIsNeverWrittenBack()
    {
        QFETCH(bool, tillA);
        const int id = bothTillsAtTheOrder();
        QVERIFY(id != 0);
        const QString orderPath = QStringLiteral("/api/orders/%1").arg(id);
        QVERIFY(
            m_backoffice.script(saleRecords::faultScript(QStringLiteral("PUT"), orderPath, QStringLiteral("lost"))));
        ActiveOrder& cart = m_tillB->order();
        cart.addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!cart.isWritingOrder() && cart.cartWrite());
        QCOMPARE(productNames(orderAtBackOffice(id)), (QStringList{QStringLiteral("Latte"), QStringLiteral("Tea")}));

        double charged = 0;
        if (tillA) {
            awaitTask(m_tillA->tables().selectTable(kit::table(kTable, QStringLiteral("T1"))));
            QCOMPARE(m_tillA->order().items().size(), 2);
            charged = payOnTillA();
            QVERIFY(charged > 0);
        } else {
            Json order = orderAtBackOffice(id);
            charged = order["totalAmount"].get<double>();
            order["status"] = "Invoice";
            order["paidAmount"] = charged;
            awaitTask(m_backoffice.orderWrites().updateOrder(id, order));
        }
        QCOMPARE(text(orderAtBackOffice(id)["status"]), QStringLiteral("Invoice"));
        QVERIFY(m_backoffice.resetJournal());
        QSignalSpy ended(&cart, &ActiveOrder::orderEndedElsewhere);

        // B's next tap has the lost write read back first.
        cart.addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!cart.isWritingOrder() && cart.activeOrderId() != id);

        const QStringList requests = requestsSinceReset();
        QVERIFY2(!requests.contains(QStringLiteral("PUT ") + orderPath), qPrintable(requests.join(", ")));
        QVERIFY2(!requests.contains(QStringLiteral("POST /api/orders")), qPrintable(requests.join(", ")));
        const Json order = orderAtBackOffice(id);
        QCOMPARE(text(order["status"]), QStringLiteral("Invoice"));
        QCOMPARE(order["paidAmount"].get<double>(), charged);
        QCOMPARE(productNames(order), (QStringList{QStringLiteral("Latte"), QStringLiteral("Tea")}));
        QVERIFY(!cart.activeOrderId());
        QVERIFY(cart.items().isEmpty());
        QVERIFY(!cart.activeOrderStatus());
        QCOMPARE(ended.count(), 1);
        QVERIFY2(told("order_paid_elsewhere"), qPrintable(toastTexts().join(QLatin1Char('\n'))));
    }

    // Till B adds a Tea; till A, which read the order before it, adds a Water: its write is made
    // on the order as it stands, not its whole cart over B's Tea. Broken off or lost, and the
    // cashier at once on another table, A's Water still reaches the order, once; so it does when
    // till A is then closed and started again before the Water went.
    void aChangeIsMadeOnTheOrderAsItStands_data()
    {
        QTest::addColumn<QString>("fault"); // on A's write; empty: none
        QTest::addColumn<bool>("leaves");   // A's cashier opens another table at once
        QTest::addColumn<bool>("restarts"); // then till A is closed and started again
        QTest::newRow("answered") << QString() << false << false;
        QTest::newRow("reset, another table opened") << QStringLiteral("reset") << true << false;
        QTest::newRow("lost, another table opened") << QStringLiteral("lost") << true << false;
        QTest::newRow("reset, another table opened, restarted") << QStringLiteral("reset") << true << true;
        QTest::newRow("lost, another table opened, restarted") << QStringLiteral("lost") << true << true;
    }
    void aChangeIsMadeOnTheOrderAsItStands()
    {
        QFETCH(QString, fault);
        QFETCH(bool, leaves);
        QFETCH(bool, restarts);
        const int id = bothTillsAtTheOrder();
        QVERIFY(id != 0);
        ActiveOrder& b = m_tillB->order();
        b.addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!b.isWritingOrder() && !b.cartWrite());
        QCOMPARE(productNames(orderAtBackOffice(id)), (QStringList{QStringLiteral("Latte"), QStringLiteral("Tea")}));

        if (!fault.isEmpty())
            QVERIFY(m_backoffice.script(
                saleRecords::faultScript(QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(id), fault)));
        ActiveOrder& a = m_tillA->order();
        a.addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        if (leaves) {
            QTRY_VERIFY(!a.isWritingOrder());
            awaitTask(m_tillA->tables().selectTable(kit::table(2, QStringLiteral("T2"))));
        }
        if (restarts) {
            m_tillA.reset();
            m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
            m_tillA->pendingWrites().setWindow(8000);
            m_tillA->pendingWrites().settled(); // as the start-up does; it retries on its own timer
        }
        const auto sorted = [this, id] {
            QStringList names = productNames(orderAtBackOffice(id));
            names.sort();
            return names;
        };
        const QStringList whole{QStringLiteral("Latte"), QStringLiteral("Tea"), QStringLiteral("Water")};
        QTRY_COMPARE_WITH_TIMEOUT(sorted(), whole, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()), 30000);
        QCOMPARE(sorted(), whole);
        int open = 0;
        for (const Json& order : awaitTask(m_backoffice.api().fetchOrders()))
            open += text(order["status"]) == QLatin1String("Pending") ? 1 : 0;
        QCOMPARE(open, 1);
    }

    // Till A's push of a Water breaks off, or gets no answer (and is never applied); the cashier
    // opens the table again at once (the cart reads the order, which does not show the Water)
    // and adds a Tea, then goes to another table. Each change goes on its own, in turn, on the
    // order as it stands: both reach it. (Before, the Tea's change replaced the Water's, which
    // was on no order then.)
    void changesKeptOneAfterAnotherAllGo_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("reset") << QStringLiteral("reset");
        QTest::newRow("lost") << QStringLiteral("lost");
        QTest::newRow("no answer, never applied") << QStringLiteral("unapplied");
    }
    void changesKeptOneAfterAnotherAllGo()
    {
        QFETCH(QString, fault);
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(8000);
        atTable(*m_tillA);
        QVERIFY(saleRecords::pushCart(*m_tillA, {latte()}));
        const int id = *m_tillA->order().activeOrderId();
        Json script = saleRecords::faultScript(QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(id),
                                               fault == QLatin1String("unapplied") ? QStringLiteral("reset") : fault);
        if (fault == QLatin1String("unapplied"))
            script["delayMs"] = 20000; // past the till's limit and the window: reset then, never applied
        QVERIFY(m_backoffice.script(script));
        m_tillA->order().addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!m_tillA->order().isWritingOrder());
        atTable(*m_tillA);
        m_tillA->order().addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!m_tillA->order().isWritingOrder());
        awaitTask(m_tillA->tables().selectTable(kit::table(2, QStringLiteral("T2"))));

        const auto names = [this, id] {
            QStringList all = productNames(orderAtBackOffice(id));
            all.sort();
            return all;
        };
        const QStringList whole{QStringLiteral("Latte"), QStringLiteral("Tea"), QStringLiteral("Water")};
        QTRY_COMPARE_WITH_TIMEOUT(names(), whole, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()), 30000);
        QVERIFY(!m_tillA->pendingWrites().hasKeptChanges());
        QCOMPARE(names(), whole);
    }

    // The first Latte at a free table makes no order the till can see (broken off, lost, or
    // never applied); the cashier leaves, so the Latte is kept to go later, comes back and rings
    // a Tea. The kept Latte and the cart's Tea both wait for the first create and go once it is
    // known: one order at the table, holding each line once.
    void aCreateKeptAtAFreeTableAndTheCartsOwnMakeOneOrder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("reset") << QStringLiteral("reset");
        QTest::newRow("lost") << QStringLiteral("lost");
        QTest::newRow("no answer, never applied") << QStringLiteral("unapplied");
    }
    void aCreateKeptAtAFreeTableAndTheCartsOwnMakeOneOrder()
    {
        QFETCH(QString, fault);
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(8000);
        Json script = saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"),
                                               fault == QLatin1String("unapplied") ? QStringLiteral("reset") : fault);
        if (fault == QLatin1String("unapplied"))
            script["delayMs"] = 20000; // past the till's limit and the window: reset then, never applied
        QVERIFY(m_backoffice.script(script));
        atTable(*m_tillA);
        ActiveOrder& a = m_tillA->order();
        a.addToCart(kit::product(1, QStringLiteral("Latte"), 2.5), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!a.isWritingOrder());
        awaitTask(m_tillA->tables().selectTable(kit::table(2, QStringLiteral("T2"))));
        atTable(*m_tillA);
        a.addToCart(tea(), DiscountType::percentage, {}, 0);

        const auto atTheTable = [this] {
            QList<Json> found;
            for (const Json& order : awaitTask(m_backoffice.api().fetchOrders()))
                if (text(order["status"]) == QLatin1String("Pending") && order.value("tableId", Json()) == kTable)
                    found.append(order);
            return found;
        };
        const auto names = [&atTheTable] {
            QStringList all;
            for (const Json& order : atTheTable())
                all << productNames(order);
            all.sort();
            return all;
        };
        const QStringList whole{QStringLiteral("Latte"), QStringLiteral("Tea")};
        QTRY_COMPARE_WITH_TIMEOUT(names(), whole, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()) && !a.isWritingOrder(), 30000);
        QVERIFY(!m_tillA->pendingWrites().hasKeptChanges());
        QCOMPARE(names(), whole);
        QCOMPARE(atTheTable().size(), 1);
        // The cart stands on that order and shows both lines: its next push keeps the Latte.
        QCOMPARE(a.activeOrderId(), atTheTable().first()["id"].get<int>());
        QStringList shown;
        for (const CartItem& line : a.items())
            shown << line.productName();
        shown.sort();
        QCOMPARE(shown, whole);
    }

    // Till A's first Latte at a free table makes the order but its answer is lost; the cashier
    // opens the table again and the till sees the order there. Before A reads its create back,
    // till B moves the order to T2. The read-back knows the order A saw as the one its create
    // made: the Latte kept behind the create does not become a second order at T1.
    void aCreateSeenAtItsTableIsKnownAfterItMovedOn()
    {
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(8000);
        atTable(*m_tillA);
        const auto listReads = [this] {
            int n = 0;
            for (const Json& entry : m_backoffice.journal())
                n += entry["method"] == "GET" && entry["path"] == "/api/orders" ? 1 : 0;
            return n;
        };
        const int readsBefore = listReads();
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/orders"}, {"delayMs", 600000}, {"times", 1}}));
        QVERIFY(m_backoffice.script(
            saleRecords::faultScript(QStringLiteral("POST"), QStringLiteral("/api/orders"), QStringLiteral("lost"))));
        ActiveOrder& a = m_tillA->order();
        a.addToCart(kit::product(1, QStringLiteral("Latte"), 2.5), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!a.isWritingOrder());
        awaitTask(m_tillA->tables().selectTable(kit::table(kTable, QStringLiteral("T1"))));
        QVERIFY(a.activeOrderId());
        const int id = *a.activeOrderId();
        QTRY_VERIFY_WITH_TIMEOUT(listReads() > readsBefore, 20000); // A's read-back, held

        m_secondDir = std::make_unique<QTemporaryDir>();
        m_tillB = openTill(m_secondDir->path(), QStringLiteral("E002"));
        atTable(*m_tillB);
        QCOMPARE(m_tillB->order().activeOrderId(), std::optional<int>(id));
        QVERIFY(awaitTask(m_tillB->tables().moveTable(m_tillB->tables().wholeOrderLines(), true,
                                                      kit::table(2, QStringLiteral("T2")))));
        QCOMPARE(orderAtBackOffice(id).value("tableId", Json()), Json(2));
        QVERIFY(m_backoffice.releaseDelayed());

        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()), 30000);
        QVERIFY(!m_tillA->pendingWrites().hasKeptChanges());
        QStringList open;
        for (const Json& order : awaitTask(m_backoffice.api().fetchOrders()))
            if (text(order["status"]) == QLatin1String("Pending"))
                open << QStringLiteral("#%1 %2").arg(order["id"].get<int>()).arg(productNames(order).join(u','));
        QCOMPARE(open, QStringList{QStringLiteral("#%1 Latte").arg(id)});
    }

    // Till A's Water lands but its answer is lost; A's cashier leaves the table and the till is
    // closed before the write is read back. Till B then adds a Tea, which puts its own reference
    // on the order. Started again, A reads its write back: it is known by the Water it added, not
    // its reference, and the Water kept behind it is not added a second time.
    void aLostChangeWrittenOverElsewhereIsKnownAfterARestart()
    {
        const int id = bothTillsAtTheOrder();
        QVERIFY(id != 0);
        QVERIFY(m_backoffice.script(saleRecords::faultScript(
            QStringLiteral("PUT"), QStringLiteral("/api/orders/%1").arg(id), QStringLiteral("lost"))));
        ActiveOrder& a = m_tillA->order();
        a.addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!a.isWritingOrder());
        awaitTask(m_tillA->tables().selectTable(kit::table(2, QStringLiteral("T2"))));
        QVERIFY(m_tillA->pendingWrites().hasKeptChanges());
        m_tillA.reset();

        ActiveOrder& b = m_tillB->order();
        atTable(*m_tillB);
        b.addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!b.isWritingOrder() && !b.cartWrite());
        const auto sorted = [this, id] { // each line with its quantity: a Water added twice is one line of 2
            QStringList lines;
            const Json order = orderAtBackOffice(id);
            for (const Json& row : order["orderItems"])
                lines << QStringLiteral("%1 x%2").arg(text(row["productName"])).arg(row["quantity"].get<double>());
            lines.sort();
            return lines;
        };
        const QStringList whole{QStringLiteral("Latte x1"), QStringLiteral("Tea x1"), QStringLiteral("Water x1")};
        QCOMPARE(sorted(), whole);

        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(2000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()), 30000);
        QVERIFY(!m_tillA->pendingWrites().hasKeptChanges());
        QCOMPARE(sorted(), whole);
    }

    // The back office refuses every write of the order; the Water kept when the cashier left is
    // given up after its tries, and the cashier reads where it was rung and why, in words.
    void aKeptChangeRefusedEachTimeIsGivenUpAndSaid()
    {
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(2000);
        atTable(*m_tillA);
        QVERIFY(saleRecords::pushCart(*m_tillA, {latte()}));
        const int id = *m_tillA->order().activeOrderId();
        QVERIFY(m_backoffice.script({{"method", "PUT"},
                                     {"path", QStringLiteral("/api/orders/%1").arg(id).toStdString()},
                                     {"status", 400},
                                     {"body", R"({"message":"Order locked"})"},
                                     {"times", -1}}));
        m_tillA->order().addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!m_tillA->order().isWritingOrder());
        awaitTask(m_tillA->tables().selectTable(kit::table(2, QStringLiteral("T2"))));
        QTRY_VERIFY_WITH_TIMEOUT(!m_tillA->pendingWrites().hasKeptChanges(), 60000);

        const QString sentence = ::tr(QStringLiteral("kept_change_given_up"));
        const QString opening = sentence.left(sentence.indexOf(QStringLiteral("{place}")));
        QVERIFY(!opening.isEmpty());
        QStringList said;
        for (const QString& toast : toastTexts())
            if (toast.startsWith(opening))
                said << toast;
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("T1")) && said.first().endsWith(QStringLiteral("Order locked")),
                 qPrintable(said.first()));
        QCOMPARE(productNames(orderAtBackOffice(id)), QStringList{QStringLiteral("Latte")});
    }

    // The bill's save holds the order's lane when the cashier adds a Water; the save's answer
    // never comes, so the push behind it is refused while the save may still land. The Water
    // waits in the lane and goes once the save is known, with no further tap.
    void aChangeRefusedBehindAWriteInDoubtGoesOnceItIsKnown()
    {
        m_tillA = saleRecords::makeTill(
            m_backoffice, {.dataDir = m_env.storeDir(), .cashier = QStringLiteral("E001"), .requestMs = 10000});
        m_tillA->order().presetServiceType(ServiceType::dineIn);
        m_tillA->settings().enableTax = false;
        m_tillA->pendingWrites().setWindow(20000);
        atTable(*m_tillA);
        QVERIFY(saleRecords::pushCart(*m_tillA, {latte()}));
        const int id = *m_tillA->order().activeOrderId();
        // The bill's read before its save is held until the Water's push waits behind it; the
        // save itself is held past the till's limit, and applied once the push was refused.
        const int readsBefore = arrivals("GET", id);
        const int writesBefore = arrivals("PUT", id);
        QVERIFY(holdNext("GET", id));
        QVERIFY(holdNext("PUT", id));
        ActiveOrder& a = m_tillA->order();
        QCoro::Task<ActiveOrder::BillPrint> bill = a.printBill();
        QTRY_COMPARE_WITH_TIMEOUT(arrivals("GET", id), readsBefore + 1, 10000);
        a.addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        QVERIFY(a.isWritingOrder());
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_COMPARE_WITH_TIMEOUT(arrivals("PUT", id), writesBefore + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bill.isReady() && !a.isWritingOrder(), 30000);
        QVERIFY(m_backoffice.releaseDelayed());

        const auto names = [this, id] {
            QStringList all = productNames(orderAtBackOffice(id));
            all.sort();
            return all;
        };
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{QStringLiteral("Latte"), QStringLiteral("Water")}), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()), 30000);
        QCOMPARE(text(orderAtBackOffice(id)["status"]), QStringLiteral("Billing"));
        QVERIFY(!a.hasUnansweredChanges());
    }

    // Both tills tap more Lattes onto one line: B two, then A one whose push is held at the back
    // office while A taps another. The push comes back with B's Lattes merged in; A's cart takes
    // that and adds its second tap once, not its whole line again: five Lattes, on one line.
    void tapsOnOneLineAtTwoTillsAddUp()
    {
        const int id = bothTillsAtTheOrder();
        QVERIFY(id != 0);
        const Product latteProduct = kit::product(1, QStringLiteral("Latte"), 2.5);
        ActiveOrder& b = m_tillB->order();
        b.addToCart(latteProduct, DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!b.isWritingOrder() && !b.cartWrite());
        b.addToCart(latteProduct, DiscountType::percentage, {}, 0);
        QTRY_VERIFY(!b.isWritingOrder() && !b.cartWrite());

        const int before = arrivals("PUT", id);
        QVERIFY(holdNext("PUT", id));
        ActiveOrder& a = m_tillA->order();
        a.addToCart(latteProduct, DiscountType::percentage, {}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals("PUT", id), before + 1, 10000);
        a.addToCart(latteProduct, DiscountType::percentage, {}, 0);
        QVERIFY(m_backoffice.releaseDelayed());
        QTRY_VERIFY_WITH_TIMEOUT(!a.isWritingOrder() && !a.cartWrite() && !a.hasUnansweredChanges(), 20000);

        const Json order = orderAtBackOffice(id);
        QCOMPARE(productNames(order), QStringList{QStringLiteral("Latte")});
        QCOMPARE(order["orderItems"][0]["quantity"].get<double>(), 5.0);
        QCOMPARE(a.items().size(), 1);
        QCOMPARE(a.items().first().quantity, 5.0);
    }

    // The till stops while its Tea is at the back office, not yet applied; started again, it
    // reads the order without the Tea and the cashier adds a Water. When the Tea lands and is
    // read back, the Water stays in the cart and goes on the order as it stands: all three are
    // on it, once.
    void aLateWriteOfAnEarlierRunKeepsTheChangeMadeSince()
    {
        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        atTable(*m_tillA);
        QVERIFY(saleRecords::pushCart(*m_tillA, {latte()}));
        const int id = *m_tillA->order().activeOrderId();
        const int before = arrivals("PUT", id);
        QVERIFY(holdNext("PUT", id));
        m_tillA->order().addToCart(tea(), DiscountType::percentage, {}, 0);
        QTRY_COMPARE_WITH_TIMEOUT(arrivals("PUT", id), before + 1, 10000);
        m_tillA.reset();

        m_tillA = openTill(m_env.storeDir(), QStringLiteral("E001"));
        m_tillA->pendingWrites().setWindow(30000);
        atTable(*m_tillA);
        ActiveOrder& a = m_tillA->order();
        QCOMPARE(a.items().size(), 1);
        a.addToCart(kit::product(22, QStringLiteral("Water"), 1.0), DiscountType::percentage, {}, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!a.isWritingOrder() && a.cartWrite(), 10000); // waits behind the Tea
        QVERIFY(m_backoffice.releaseDelayed());

        const QStringList whole{QStringLiteral("Latte"), QStringLiteral("Tea"), QStringLiteral("Water")};
        const auto names = [this, id] {
            QStringList all = productNames(orderAtBackOffice(id));
            all.sort();
            return all;
        };
        QTRY_COMPARE_WITH_TIMEOUT(names(), whole, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(awaitTask(m_tillA->pendingWrites().settled()) && !a.isWritingOrder(), 30000);
        QCOMPARE(names(), whole);
        QStringList shown;
        for (const CartItem& line : a.items())
            shown << line.product.name;
        shown.sort();
        QCOMPARE(shown, whole);
    }
};

KIRRALO_TEST_MAIN(TestStaleOrderWrites)
} // namespace test_stale_order_writes
#include "test_stale_order_writes.moc"
