#include "builders.h"
#include "integration_fixture.h"
#include "order_seed.h"
#include "printing/cash_drawer.h"
#include "services/api_service.h"
#include "shell/installation_settings.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace test_order_passes {

// Order passes against the stand-in back office, with the cashier's printer a virtual one:
// issuing a pass, its ticket, loading a pass into the cart and the list of unpaid passes.
namespace {
using Json = nlohmann::ordered_json;

// The value must be a JSON string: get throws a type error on null or a number, which fails the
// running test.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

using kit::table;

// A line as a pass's cart holds it before any quantity is read.
CartItem line(int id, const char* name, double price) { return kit::cartLine(id, QString::fromUtf8(name), price, 0); }

// The id 77 is what loadingAPassFillsTheCart looks for to see that this customer stayed attached.
CustomerModel walkIn()
{
    CustomerModel c;
    c.id = 77;
    c.name = QStringLiteral("Sophea");
    return c;
}
} // namespace

// Qt Test runs all the slots on one object, so whatever a test changes in a member would reach the
// next one; init and cleanup therefore rebuild and drop the till around each test and each data
// row.
class TestOrderPasses : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    // Both references point into m_env, so it has to be declared before them.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_cashier = m_env.printer();
    std::unique_ptr<PosState> m_state;
    // The 250 milliseconds are there to be seen: a ticket's date must come out as
    // 2026-03-09T14:05:30.250Z. Tests put this time in force with a FixedClock for their own
    // scope.
    const QDateTime m_now{QDate(2026, 3, 9), QTime(14, 5, 30, 250), Qt::UTC};

    // Method and path of every order request since the last reset.
    QStringList orderRequests()
    {
        // The prefix also takes in single orders, such as /api/orders/12, so a read or write of
        // one order shows up beside those of the whole list. Entries keep the journal's order,
        // which lets tests compare sequences and not just counts.
        QStringList out;
        for (const Json& entry : m_backoffice.journal()) {
            const QString path = text(entry["path"]);
            if (path.startsWith(QLatin1String("/api/orders")))
                out << text(entry["method"]) + QLatin1Char(' ') + path;
        }
        return out;
    }
    // The journal holds bodies as text, so the match is parsed here; the ordered JSON type keeps
    // the keys as they were sent. When several requests match, the earliest wins, and when none
    // does the result is a null value.
    Json firstBody(const QString& method, const QString& path)
    {
        for (const Json& entry : m_backoffice.journal()) {
            if (text(entry["method"]) == method && text(entry["path"]) == path)
                return Json::parse(entry["body"].get<std::string>());
        }
        return {};
    }
    // Writes straight to the back office, past the till under test, so m_state learns of the order
    // only by asking for it. The answer is the stored order, with the id and pass code given
    // there.
    Json createOrder(const Json& document) { return awaitTask(m_backoffice.orderWrites().createOrder(document)); }

    // A cart that belongs to another order, so that a test sees what issuing or loading changes.
    void fillCartOfAnotherOrder()
    {
        // Each value differs from what a pass brings: dine-in, table T3, one latte, 10 percent off
        // and a customer. A test can thus tell a field that was cleared or replaced from one that
        // was never touched.
        m_state->order().presetServiceType(ServiceType::dineIn);
        kit::seed(m_state->tables()).selectedTable = table(3, QStringLiteral("T3"));
        kit::seed(m_state->order()).activeOrderId = 4242;
        kit::seed(m_state->order()).activeOrderStatus = OrderStatus::billing;
        // No code is held at first, so one found after issuing can only come from the new pass.
        kit::seed(m_state->order()).passCode.reset();
        kit::seed(m_state->order()).items = {line(1, "Latte", 2.5)};
        kit::seed(m_state->order()).discountPercentage = 10;
        kit::seed(m_state->order()).selectedCustomer = walkIn();
        kit::seed(m_state->order()).waitingNumber = QStringLiteral("007"); // its bill was printed with this number
    }

private slots:
    void init()
    {
        // The fixture is made ready first, because the till built next takes its store directory
        // from it.
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->session().cashierId = QStringLiteral("cashier-2");
        m_state->profile().active.storeName = QStringLiteral("Mekong Café");
        m_state->profile().active.storeAddress = QStringLiteral("12 Riverside");
        m_state->profile().active.storePhone = QStringLiteral("012 345 678");
        m_state->profile().active.receiptFooter = QStringLiteral("Thank you");
        // The blanks and the line break are deliberate: the link on the ticket must come out
        // without them.
        kit::seed(m_state->tables()).dineInWebOrderBaseUrl = QStringLiteral(" https://order.example.test/dine-in \n");
        m_state->settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_cashier.port())};
    }

    void cleanup()
    {
        // The till goes before the fixture's closing check, so nothing of it is still alive while
        // that check runs.
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // A link is the trimmed base, a slash, and the Base64 form of the code's UTF-8 bytes. K7M2QX
    // is six bytes, so it becomes the eight characters SzdNMlFY with no padding.
    void passLink_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::newRow("blanks around the base go") << " https://o.test/p "
                                                   << "K7M2QX"
                                                   << "https://o.test/p/SzdNMlFY";
        QTest::newRow("empty base") << ""
                                    << "K7M2QX"
                                    << "/SzdNMlFY";
        // One byte fills only two Base64 characters, so two equals signs follow, and they stay in
        // the link.
        QTest::newRow("padding") << "https://o.test"
                                 << "A"
                                 << "https://o.test/QQ==";
        // These bytes are chosen to reach the last two characters of the alphabet: ~~~ gives fn5+
        // and >>? gives Pj4/. The URL-safe variant would write - and _ in their place.
        QTest::newRow("standard alphabet") << "https://o.test"
                                           << "~~~>>?"
                                           << "https://o.test/fn5+Pj4/";
        // The Khmer letter is three bytes in UTF-8, E1 9E 80, which give 4Z6A; the digit after it
        // gives MQ==.
        QTest::newRow("UTF-8 bytes") << "https://o.test"
                                     << "ក1"
                                     << "https://o.test/4Z6AMQ==";
        // The joining slash is added whatever the base ends with, so this base yields two in a
        // row.
        QTest::newRow("a slash of the base stays") << "https://o.test/"
                                                   << "AB"
                                                   << "https://o.test//QUI=";
    }

    void passLink()
    {
        QFETCH(QString, base);
        QFETCH(QString, code);
        QFETCH(QString, link);
        QCOMPARE(Tables::orderPassLink(base, code), link);
    }

    void ticketWithoutOrderHasNoNumber()
    {
        const FixedClock clock(m_now);
        kit::seed(m_state->order()).activeOrderId.reset();
        const Json ticket = m_state->tables().orderPassTicketDocument(QStringLiteral("K7M2QX"));
        QCOMPARE(ticket["orderNumber"], Json(""));
        QCOMPARE(ticket["orderDate"], Json("2026-03-09T14:05:30.250Z"));
        // The same sixteen keys as the full ticket spelled out in issuingCreatesPrintsAndLists:
        // without an order, no key is dropped.
        QCOMPARE(ticket.size(), size_t(16));
    }

    void issuingCreatesPrintsAndLists()
    {
        const FixedClock clock(m_now);
        fillCartOfAnotherOrder();
        // An earlier pass gives the list two entries, so its order can be checked as well as its
        // size.
        const Json older =
            createOrder({{"serviceType", "Order Pass"}, {"status", "Pending"}, {"items", Json::array()}});
        // Without this, the POST that made the older pass would count as one of the issue's own
        // requests.
        QVERIFY(m_backoffice.resetJournal());
        // Job numbers below are relative to this count. From 0, job 1 is the ticket and job 2 the
        // drawer pulse; routing the document again adds jobs 3 and 4.
        const int jobs = m_cashier.jobCount();

        QVERIFY(awaitTask(m_state->tables().generateAndPrintNewOrderPass()));

        // The back office got the empty pass order, key for key.
        QCOMPARE(orderRequests(), QStringList({"POST /api/orders", "GET /api/orders"}));
        const Json sent = firstBody(QStringLiteral("POST"), QStringLiteral("/api/orders"));
        // The reference differs with each write, so it is copied from the request itself and only
        // its prefix is checked, just below. All the other keys are pinned to fixed values.
        const Json expectedOrder = {{"cashierId", "cashier-2"},
                                    {"paymentMethod", "ORDER PASS"},
                                    {"serviceType", "Order Pass"},
                                    {"tableId", nullptr},
                                    {"status", "Pending"},
                                    {"paidAmount", 0},
                                    {"discountType", "Percentage"},
                                    {"discountValue", 0},
                                    {"discountAmount", 0},
                                    {"taxAmount", 0},
                                    {"subTotal", 0},
                                    {"items", Json::array()},
                                    // the write's own reference, which a read-back finds it by
                                    {"transactionNumber", sent.value("transactionNumber", Json())}};
        QVERIFY(sent.value("transactionNumber", std::string()).rfind("POS-", 0) == 0);
        // Comparing the dumped text is stricter than comparing the values: it also catches a
        // changed key order, or 0 sent as 0.0.
        QCOMPARE(QString::fromStdString(sent.dump()), QString::fromStdString(expectedOrder.dump()));

        // The new order is the active one; the other order's waiting number stays with it.
        const QList<Json> stored = awaitTask(m_backoffice.api().fetchOrders());
        // This fetch adds a GET to the journal, which is harmless only because the requests were
        // compared before it.
        QCOMPARE(stored.size(), 2);
        // Orders come back in the order they were made, so the pass just issued is the last one.
        const Json& created = stored.last();
        const QString code = text(created["passCode"]);
        QVERIFY(!code.isEmpty());
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(created["id"].get<int>()));
        QCOMPARE(m_state->order().passCode(), std::optional<QString>(code));
        QCOMPARE(m_state->order().serviceType(), ServiceType::orderPass);
        QVERIFY(!m_state->tables().selectedTable());
        QVERIFY(m_state->order().items().isEmpty());
        QCOMPARE(m_state->order().discountPercentage(), 0.0);
        QVERIFY(!m_state->order().selectedCustomer());
        // Billing is the status the other cart was seeded with; the pass itself was sent as
        // Pending.
        QVERIFY(m_state->order().activeOrderStatus() == OrderStatus::billing);
        QCOMPARE(m_state->order().waitingNumber(), std::optional<QString>(QStringLiteral("007")));
        QCOMPARE(m_state->tables().activeOrderPassOrders().size(), 2);
        QCOMPARE(m_state->tables().activeOrderPassOrders()[0]["id"], older["id"]);
        QCOMPARE(m_state->tables().activeOrderPassOrders()[1]["id"], created["id"]);

        // The ticket, then the drawer pulse, on the cashier's printer.
        QVERIFY(m_cashier.waitForJobs(jobs + 2));
        // The pulse is checked exactly here, while the ticket's bytes are checked further down
        // against a second print of the expected document.
        QCOMPARE(m_cashier.bytes(jobs + 2), CashDrawer::pulseSequence());
        const Json expectedTicket = {
            {"storeName", "Mekong Café"},
            {"orderNumber", "#" + std::to_string(created["id"].get<int>())},
            {"orderDate", "2026-03-09T14:05:30.250Z"},
            {"paymentMethod", "ORDER PASS"},
            {"serviceType", "Order Pass"},
            {"passCode", code.toStdString()},
            {"rawUrl",
             ("https://order.example.test/dine-in/" + QString::fromLatin1(code.toUtf8().toBase64())).toStdString()},
            {"cashierId", "cashier-2"},
            {"storeAddress", "12 Riverside"},
            {"storePhone", "012 345 678"},
            {"receiptFooter", "Thank you"},
            {"subTotal", 0},
            {"discountAmount", 0},
            {"taxAmount", 0},
            {"totalAmount", 0},
            {"receiptItems", Json::array()}};
        // The fixed clock is still in force, so the document built now carries the same date as
        // the one already printed.
        QCOMPARE(QString::fromStdString(m_state->tables().orderPassTicketDocument(code).dump()),
                 QString::fromStdString(expectedTicket.dump()));
        // The same document routed again prints the same job.
        Json again = expectedTicket;
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(again, PrintContexts::route(*m_state), true)));
        // Waiting for the pulse of the second run makes sure its ticket, job 3 counted from the
        // start, is complete before the two tickets are compared.
        QVERIFY(m_cashier.waitForJobs(jobs + 4));
        QVERIFY2(m_cashier.bytes(jobs + 1) == m_cashier.bytes(jobs + 3), "the ticket printed is not the one expected");
    }

    void refusedIssueChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("server error") << 500 << R"({"message":"database down"})";
        QTest::newRow("bad request") << 400 << R"({"message":"no shift"})";
    }

    // A refusal is final, unlike the unreadable answer in
    // aPassAnsweredWithSomethingElseIsMadeOnce: one POST, no look-up, no second try, and no
    // refresh of the pass list.
    void refusedIssueChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        fillCartOfAnotherOrder();
        kit::seed(m_state->order()).passCode = QStringLiteral("OLD123"); // must not be printed again
        kit::seed(m_state->tables()).activeOrderPassOrders = {Json{{"id", 1}, {"passCode", "OLD123"}}};
        QVERIFY(m_backoffice.script(
            Json{{"method", "POST"}, {"path", "/api/orders"}, {"status", status}, {"body", body.toStdString()}}));
        const int jobs = m_cashier.jobCount();
        // Created after the seeding, so that only notices from the issue itself are counted.
        QSignalSpy changed(m_state.get(), &PosState::changed);

        QVERIFY(!awaitTask(m_state->tables().generateAndPrintNewOrderPass()));

        QCOMPARE(orderRequests(), QStringList{"POST /api/orders"});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_state->order().serviceType(), ServiceType::dineIn);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(4242));
        QCOMPARE(m_state->order().passCode(), std::optional<QString>(QStringLiteral("OLD123")));
        QVERIFY(m_state->tables().selectedTable());
        QCOMPARE(m_state->order().items().size(), 1);
        QVERIFY(m_state->order().selectedCustomer());
        QCOMPARE(m_state->tables().activeOrderPassOrders().size(), 1);
        // Neither a ticket nor a drawer pulse may come out, and a ticket for the old code would
        // raise this count too.
        QCOMPARE(m_cashier.settledJobCount(), jobs);
    }

    // An answer that is not the order may hide one that was made: once the back office is done
    // with the request, the pass is looked for by its reference, and made only when it is not there.
    void aPassAnsweredWithSomethingElseIsMadeOnce()
    {
        fillCartOfAnotherOrder();
        QVERIFY(m_backoffice.script(
            Json{{"method", "POST"}, {"path", "/api/orders"}, {"status", 201}, {"body", "[]"}, {"times", 1}}));

        QVERIFY(awaitTask(m_state->tables().generateAndPrintNewOrderPass()));

        const QStringList sent = orderRequests();
        // First the failed write, then the look-up by reference, which finds nothing, then the
        // write again.
        QCOMPARE(sent.mid(0, 3), (QStringList{"POST /api/orders", "GET /api/orders", "POST /api/orders"}));
        QCOMPARE(sent.filter(QStringLiteral("POST")).size(), 2); // afterwards only the passes are read
        int passes = 0;
        // Kept in a local because the loop walks a reference into it; a temporary would be gone
        // before the first pass of the loop.
        const Json stores = m_backoffice.data();
        for (const Json& stored : stores["orders"])
            passes += text(stored.value("serviceType", Json())).startsWith(QLatin1String("Order Pass")) ? 1 : 0;
        QCOMPARE(passes, 1);
        QVERIFY(m_state->order().passCode());
    }

    void loadingAPassFillsTheCart()
    {
        // Three stored lines make two cart lines. A name starting with └ belongs to the line
        // before it: Extra - Lemon becomes a modifier of Iced Tea, losing its mark and blanks,
        // while Lost comes first, has nothing to join, and stays a line of its own with the mark
        // kept.
        const Json pass = createOrder(
            {{"serviceType", "Order Pass"},
             {"status", "Pending"},
             {"discountType", "Amount"},
             {"discountValue", 1.5},
             {"items",
              Json::array(
                  {{{"productId", 0}, {"productName", "└ Lost"}, {"unitPrice", 1.0}, {"quantity", 1}},
                   {{"productId", 2},
                    {"productName", "Iced Tea"},
                    {"unitPrice", 2.0},
                    {"quantity", 2},
                    {"discountType", "Bundle"},
                    {"discountValue", 1.0}},
                   {{"productId", 9}, {"productName", "  └ Extra - Lemon"}, {"unitPrice", 0.5}, {"quantity", 1}}})}});
        const QString code = text(pass["passCode"]);
        fillCartOfAnotherOrder();

        QVERIFY(awaitTask(m_state->order().loadOrderByPassCode(code)));

        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(pass["id"].get<int>()));
        // The pass's own status replaces the billing status of the other cart.
        QVERIFY(m_state->order().activeOrderStatus() == OrderStatus::pending);
        QCOMPARE(m_state->order().passCode(), std::optional<QString>(code));
        QCOMPARE(m_state->order().serviceType(), ServiceType::orderPass);
        QVERIFY(!m_state->tables().selectedTable());
        QCOMPARE(m_state->order().items().size(), 2);
        QCOMPARE(m_state->order().items()[0].product.name, QStringLiteral("└ Lost")); // no line before it
        QCOMPARE(m_state->order().items()[1].product.name, QStringLiteral("Iced Tea"));
        QCOMPARE(m_state->order().items()[1].quantity, 2.0);
        QCOMPARE(m_state->order().items()[1].selectedModifiers.size(), 1);
        QCOMPARE(m_state->order().items()[1].selectedModifiers[0].name, QStringLiteral("Extra - Lemon"));
        QCOMPARE(m_state->order().items()[1].selectedModifiers[0].price, 0.5);
        QCOMPARE(m_state->order().discountType().text(), QStringLiteral("Amount")); // kept as it came
        QCOMPARE(m_state->order().fixedDiscountAmount(), 1.5);
        // The other cart's 10 percent must go, or it would stand beside the fixed 1.5 of this
        // pass.
        QCOMPARE(m_state->order().discountPercentage(), 0.0);
        // No customer on the pass: the one attached stays, as does the waiting number.
        QVERIFY(m_state->order().selectedCustomer());
        QCOMPARE(m_state->order().selectedCustomer()->id, 77);
        QCOMPARE(m_state->order().waitingNumber(), std::optional<QString>(QStringLiteral("007")));
        QVERIFY(!m_state->order().isLoadingOrder());
        QVERIFY(!m_state->order().orderLoadError());

        // A line's discount type this terminal does not know gives no discount and goes back to
        // the back office as it came, as does the order's.
        QCOMPARE(m_state->order().items()[1].discountTypeText(), std::optional<QString>(QStringLiteral("Bundle")));
        QCOMPARE(m_state->order().items()[1].discountAmount(2), 0.0);
        // Leaves only the sync's own requests to be compared below.
        QVERIFY(m_backoffice.resetJournal());
        awaitTask(m_state->order().syncActiveOrder());
        const QString path = QStringLiteral("/api/orders/%1").arg(pass["id"].get<int>());
        // The order is read right before it is written.
        QCOMPARE(orderRequests(), (QStringList{QStringLiteral("GET ") + path, QStringLiteral("PUT ") + path}));
        const Json sent = firstBody(QStringLiteral("PUT"), path);
        QCOMPARE(text(sent["discountType"]), QStringLiteral("Amount"));
        QStringList lineTypes;
        // A line may go out without a discount type, or with a null one, so the key is looked up
        // with find: on a const object, operator[] may only be used for a key that exists.
        for (const Json& line : sent["items"])
            if (const auto type = line.find("discountType"); type != line.end() && type->is_string())
                lineTypes << text(*type);
        QVERIFY2(lineTypes.contains(QStringLiteral("Bundle")), qPrintable(lineTypes.join(u',')));
    }

    // A code nobody knows is an answer, not a load error: the call returns false, no error is set,
    // and the cart of the other order stays whole.
    void unknownPassLeavesTheCart()
    {
        fillCartOfAnotherOrder();
        QVERIFY(!awaitTask(m_state->order().loadOrderByPassCode(QStringLiteral("NOPE42"))));
        QCOMPARE(m_state->order().serviceType(), ServiceType::dineIn);
        QCOMPARE(m_state->order().activeOrderId(), std::optional<int>(4242));
        QCOMPARE(m_state->order().items().size(), 1);
        QVERIFY(!m_state->order().isLoadingOrder());
        QVERIFY(!m_state->order().orderLoadError());
        QVERIFY(m_state->order().canRetryOrderLoad()); // a retry loads the same code again
    }

    // Two of the six orders made here are listed. A service type that only begins with Order Pass
    // counts, table name and all; left out are the dine-in order, the invoiced and voided passes,
    // and the one whose status is written billing in lower case.
    void onlyUnpaidPassesAreListed()
    {
        const auto make = [this](const char* type, const char* status) {
            // The lambda returns a copy of the id, not a reference into the order, which is gone
            // once the call ends.
            return createOrder({{"serviceType", type}, {"status", status}, {"items", Json::array()}})["id"];
        };
        const Json billing = make("Order Pass (Ground - T1)", "Billing");
        make("Order Pass", "billing");
        make("Order Pass", "Invoice");
        make("Order Pass", "Voided");
        make("Dine-in (Ground - T2)", "Pending");
        const Json pending = make("Order Pass", "Pending");

        awaitTask(m_state->tables().fetchActiveOrderPassOrders());
        QCOMPARE(m_state->tables().activeOrderPassOrders().size(), 2);
        QCOMPARE(m_state->tables().activeOrderPassOrders()[0]["id"], billing);
        QCOMPARE(m_state->tables().activeOrderPassOrders()[1]["id"], pending);

        // A failed fetch keeps the list and says nothing.
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 500}}));
        // Watches the failing fetch alone: the successful one before it may give notice of its
        // own.
        QSignalSpy changed(m_state.get(), &PosState::changed);
        awaitTask(m_state->tables().fetchActiveOrderPassOrders());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_state->tables().activeOrderPassOrders().size(), 2);
    }

    // Until the back office sends its own, the installation names the web-ordering address.
    void webOrderAddressStartsFromTheInstallation()
    {
        // Must be set before the till is built, since that is when it takes its starting address.
        InstallationSettings::setForTesting(
            {{QStringLiteral("dineInWebOrderBaseUrl"), QStringLiteral("https://install.test/o")}});
        const PosState fresh(PosState::Options::scratch());
        // Comes before the checks because a failing QCOMPARE leaves the function at once, and the
        // test address would then reach later tests. It also shows that the till keeps the address
        // it started with.
        InstallationSettings::reload();
        QCOMPARE(fresh.tables().dineInWebOrderBaseUrl(), QStringLiteral("https://install.test/o"));
        QCOMPARE(fresh.tables().orderPassTicketDocument(QStringLiteral("AB"))["rawUrl"],
                 Json("https://install.test/o/QUI="));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its meta-object code comes in through the
// .moc include at the very end, and without that the test would not link.
KIRRALO_TEST_MAIN(TestOrderPasses)
} // namespace test_order_passes
#include "test_order_passes.moc"
