/*
 * Drives a till through printing a bill, reprinting a stored order and printing a membership
 * receipt, then checks what came out at the far ends. Requests are read back from the back office
 * journal, and paper is read back from the virtual printer as numbered jobs. Each test notes the
 * job count, runs one action to completion, pins the number of new jobs with expectJobs() and only
 * then calls compareJob(), which itself adds a job to the printer. The till in m_state is rebuilt
 * before each test, and the same state renders both the real job and the expected one, so settings
 * must not change between the two.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "order_seed.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "shell/log_service.h"
#include "state/active_order/active_order.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"
#include "toast_watch.h"

#include <QTemporaryFile>
#include <QtTest>
#include <cmath>
#include <memory>

namespace test_bill_reprint {

// Bills, reprints and membership receipts against the stand-in back office and one virtual
// network printer that serves the Cashier Printer location (and, where a test says so, the
// kitchen and label locations too). A printed document is checked by printing the expected
// document through the same transport and comparing the two jobs.
namespace {
using Json = nlohmann::ordered_json;

// Compared by exact equality in logged(), so this text has to match the logged message character
// for character.
const QString kMembershipWarning = QStringLiteral("Cashier Printer is set to None. Cannot print membership receipt.");

using saleRecords::text;

// The location decides how many jobs a bill produces. With "Kitchen" a ticket can follow the bill,
// while with nullopt the bill comes alone, so the expected counts differ between tests.
CartItem latte(double quantity, const std::optional<QString>& location)
{
    return kit::cartLine(1, QStringLiteral("Latte"), 2.5, quantity, 0, location);
}

// Searches the whole log for an identical message, so a caller has to clear the log before the
// action or an older entry would count.
bool logged(const QString& message)
{
    for (const LogEntry& entry : LogService::logs()) {
        if (entry.message == message)
            return true;
    }
    return false;
}
} // namespace

class TestBillReprint : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    // Both references point into m_env, so m_env must stay declared above them: members are
    // initialised in declaration order.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();
    std::unique_ptr<PosState> m_state;
    // Tests that compare paper give this instant to a FixedClock and to the document builder, so
    // the till's job and the expected job carry the same time.
    const QDateTime m_now{QDate(2026, 1, 5), QTime(2, 30, 0, 125), Qt::UTC};

    // Every location built here shares the virtual printer's port, so bills and kitchen tickets
    // land in one job sequence and are told apart by their order.
    PrinterLocationConfig location(const char* name, const char* kind)
    {
        return kit::networkPrinter(QString::fromLatin1(name), m_printer.port(), QString::fromLatin1(kind));
    }

    // Keeps the writes to orders, in order of arrival, as "METHOD path". "POST /api/orders" stays,
    // while a GET of the same path or a write to another path is dropped, so background reads
    // cannot upset an exact list comparison.
    QStringList orderRequests()
    {
        QStringList out = saleRecords::arrivals(m_backoffice.journal());
        out.removeIf([](const QString& request) {
            return request.startsWith(QLatin1String("GET "))
                || !request.section(QLatin1Char(' '), 1).startsWith(QLatin1String("/api/orders"));
        });
        return out;
    }

    // A store on `dataDir` whose Cashier Printer and Kitchen print on the virtual printer.
    void makeStore(const QString& dataDir)
    {
        // When a test calls this a second time, the new till is built before the assignment
        // destroys the old one. The new till has none of the profile values that init() set.
        m_state = saleRecords::makeTill(m_backoffice, {.dataDir = dataDir});
        // The Cashier Printer has to stay first: tests change it through index 0.
        m_state->settings().printerLocationConfigs = {location("Cashier Printer", "Network POS 80mm"),
                                                      location("Kitchen", "Network POS 80mm")};
    }

    // Each matching write overwrites the one before, so the last one in the journal wins. With no
    // order write at all the result is a null value.
    Json lastOrderBody()
    {
        Json body;
        for (const Json& entry : m_backoffice.journal()) {
            if (text(entry["path"]).startsWith(QLatin1String("/api/orders"))
                && text(entry["method"]) != QLatin1String("GET"))
                body = Json::parse(entry["body"].get<std::string>());
        }
        return body;
    }

    // Prints the expected document after the printer's last job and checks job `job` is the same.
    void compareJob(int job, const Json& expected)
    {
        // Job numbers start at 1, so the count before printing is also the number of the last job,
        // and the expected document arrives as last + 1. With 2 jobs on the printer, the expected
        // one becomes job 3 and is compared with the job asked for.
        const int last = m_printer.jobCount();
        // The render context is taken from the till as it stands now, so printer settings changed
        // since the real job would make equal documents differ.
        const PrintTransport transport(PrintContexts::render(*m_state));
        QVERIFY(
            awaitTask(transport.printNetworkReceipt(expected, QStringLiteral("127.0.0.1"), m_printer.port(), true)));
        QVERIFY(m_printer.waitForJobs(last + 1));
        QVERIFY2(m_printer.bytes(job) == m_printer.bytes(last + 1), "the document printed is not the one expected");
    }

    // No further job arrives.
    void expectJobs(int count)
    {
        // Waiting for the count alone would also accept extra jobs that come later; the settled
        // count is what rules them out. A failed check here returns from this helper only, and the
        // calling test goes on.
        QVERIFY(m_printer.waitForJobs(count));
        QCOMPARE(m_printer.settledJobCount(), count);
    }

    // Takes the tables from the back office and then sets the selection directly in the state. The
    // first floor needs at least three tables, because at(2) takes the third.
    void sitAtTable()
    {
        awaitTask(m_state->tables().refreshTables());
        QVERIFY(!m_state->tables().floors().isEmpty());
        m_state->order().presetServiceType(ServiceType::dineIn);
        kit::seed(m_state->tables()).selectedFloor = m_state->tables().floors().first();
        kit::seed(m_state->tables()).selectedTable = m_state->tables().floors().first().tables.at(2);
    }

private slots:
    // Runs before each test and each data row. The fixture is prepared before the till is built on
    // its store directory, and a failed prepare stops the setup there.
    void init()
    {
        QVERIFY(m_env.prepare());
        makeStore(m_env.storeDir());
        m_state->profile().active.storeName = QStringLiteral("Mekong Café");
        m_state->profile().active.storeAddress = QStringLiteral("12 Riverside");
        m_state->profile().active.receiptFooter = QStringLiteral("Thank you");
    }

    void cleanup()
    {
        // The till is destroyed before the fixture makes its final check, so no till is alive
        // while it runs.
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // A table's first bill creates its order as "Billing", prints it under the new number, and the
    // unsent lines follow to the kitchen.
    void tableBillSavesTheOrderAsBilling()
    {
        const FixedClock clock(m_now);
        sitAtTable();
        const int tableId = m_state->tables().selectedTable()->id;
        kit::seed(m_state->order()).items = {latte(2, QStringLiteral("Kitchen"))};
        // Body and receipt lines are captured before printing, because printing gives the order an
        // id, a new status and printed quantities that the request and the bill were not built
        // from.
        Json expectedBody = ReceiptDocumentBuilder::billOrderDocument(*m_state);
        const Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(*m_state);
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->order().printBill());

        QCOMPARE(orderRequests(), QStringList{QStringLiteral("POST /api/orders")});
        // The write's own reference, which a read-back finds it by.
        const Json sentReference = lastOrderBody().value("transactionNumber", Json());
        // rfind with position 0 only matches at the start, so this is a prefix test.
        QVERIFY(sentReference.is_string() && sentReference.get<std::string>().rfind("POS-", 0) == 0);
        expectedBody["transactionNumber"] = sentReference;
        // The JSON type keeps insertion order, so comparing the dumps checks the order of the keys
        // as well as their values.
        QCOMPARE(QString::fromStdString(lastOrderBody().dump()), QString::fromStdString(expectedBody.dump()));
        QVERIFY(m_state->order().activeOrderId().has_value());
        QVERIFY(m_state->order().activeOrderStatus() == OrderStatus::billing);
        QCOMPARE(m_state->tables().selectedTable()->status, TableStatus::billing);
        QCOMPARE(m_state->tables().tableOrders().value(tableId).size(), 1);
        QVERIFY(!m_state->order().isPrintingBill());

        // The bill, then the kitchen ticket; no drawer for a bill by default.
        expectJobs(jobs + 2);
        // Both lattes count as sent to the kitchen, so the printed quantity equals the line's
        // quantity of 2.
        QCOMPARE(m_state->order().items()[0].printedQuantity, 2.0);
        // The document is built after printing so that it carries the number of the order just
        // created, while its lines are the ones captured before.
        compareJob(jobs + 1, ReceiptDocumentBuilder::billDocument(*m_state, receiptItems, std::nullopt, m_now));
    }

    // The bill waits for a push that is still creating the order, then updates that order.
    void billDuringTheFirstPushMakesNoSecondOrder()
    {
        sitAtTable();
        // The delay holds the create open long enough for the bill to start while it is under way.
        // Without it the push could finish first and the wait would go untested.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"}, {"path", "/api/orders"}, {"delayMs", 400}}));
        m_state->order().addToCart(latte(1, QStringLiteral("Kitchen")).product, DiscountType::percentage, {}, 0);
        // Confirms that the push is still running when the bill is requested; otherwise the
        // request list below would prove nothing about waiting.
        QVERIFY(m_state->order().isSyncingOrder());

        awaitTask(m_state->order().printBill());
        QVERIFY(m_state->order().activeOrderId().has_value());
        // Exactly two writes, with the second naming the id from the first. A second POST would
        // mean a duplicate order for the table.
        QCOMPARE(orderRequests(),
                 (QStringList{QStringLiteral("POST /api/orders"),
                              QStringLiteral("PUT /api/orders/%1").arg(*m_state->order().activeOrderId())}));
        QVERIFY(m_state->order().activeOrderStatus() == OrderStatus::billing);
    }

    // A pass gets its code from the create; a second bill updates the order and keeps the one
    // waiting number the first bill took.
    void passBillsShareOneWaitingNumber()
    {
        const FixedClock clock(m_now);
        m_state->order().presetServiceType(ServiceType::orderPass);
        m_state->settings().printOrderWaitingNumber = true;
        // No location on the line, so each bill is one job and two bills make exactly two.
        kit::seed(m_state->order()).items = {latte(1, std::nullopt)};
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->order().printBill());
        QVERIFY(m_state->order().activeOrderId().has_value());
        const int orderId = *m_state->order().activeOrderId();
        QVERIFY(m_state->order().passCode() && !m_state->order().passCode()->isEmpty());
        QCOMPARE(m_state->order().waitingNumber(), std::optional<QString>(QStringLiteral("001")));
        // The number is also recorded under the order's id, apart from the active order.
        QCOMPARE(m_state->tables().orderWaitingNumbers().value(orderId), std::optional<QString>(QStringLiteral("001")));

        awaitTask(m_state->order().printBill());
        QCOMPARE(orderRequests(),
                 (QStringList{QStringLiteral("POST /api/orders"), QStringLiteral("PUT /api/orders/%1").arg(orderId)}));
        QCOMPARE(lastOrderBody()["status"].get<std::string>(), std::string("Billing"));
        // The sequence stands at 1 after two bills, which shows that the second bill took no new
        // number.
        QCOMPARE(m_state->tables().waitingNumberSeq(), 1);
        expectJobs(jobs + 2);
        // Both jobs are compared with this one document, so the two bills have to be identical
        // byte for byte. That only holds because the clock is fixed and the waiting number is
        // reused.
        const Json expected = ReceiptDocumentBuilder::billDocument(
            *m_state, ReceiptDocumentBuilder::billReceiptItems(*m_state), QStringLiteral("001"), m_now);
        QCOMPARE(expected["passCode"], Json(m_state->order().passCode()->toStdString()));
        compareJob(jobs + 1, expected);
        compareJob(jobs + 2, expected);
    }

    // The back office refusing the save costs the "Billing" mark, not the bill.
    void refusedSaveStillPrintsADraft()
    {
        const FixedClock clock(m_now);
        sitAtTable();
        kit::seed(m_state->order()).items = {latte(1, std::nullopt)};
        // The order's create is answered with a 500, so the till gets no order id and the bill has
        // to print without one.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", "/api/orders"},
                                         {"status", 500},
                                         {"body", R"j({"message":"database busy"})j"}}));
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->order().printBill());

        QVERIFY(!m_state->order().activeOrderId());
        QVERIFY(!m_state->order().isPrintingBill());
        expectJobs(jobs + 1);
        const Json expected = ReceiptDocumentBuilder::billDocument(
            *m_state, ReceiptDocumentBuilder::billReceiptItems(*m_state), std::nullopt, m_now);
        // Checks the expected document itself, since comparing the jobs only shows that both sides
        // agree and not that the bill says DRAFT.
        QCOMPARE(expected["orderNumber"].get<std::string>(), std::string("DRAFT"));
        compareJob(jobs + 1, expected);
    }

    // Counter service saves nothing; the Cashier Printer decides on the bill and the kitchen send.
    void cashierPrinterDecides_data()
    {
        // newJobs counts the bill and the kitchen ticket together, and printed is the line's
        // printed quantity afterwards. With a cashier printer and the kitchen option off, one job
        // arrives and printed stays 0; with the cashier set to None, the one job is the kitchen
        // ticket and printed becomes 1.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kitchenAfterBill");
        QTest::addColumn<int>("newJobs");
        QTest::addColumn<double>("printed");
        QTest::newRow("bill, then kitchen") << "Network POS 80mm" << true << 2 << 1.0;
        QTest::newRow("bill only") << "Network POS 80mm" << false << 1 << 0.0;
        QTest::newRow("no bill, kitchen still") << "None" << true << 1 << 1.0;
    }
    void cashierPrinterDecides()
    {
        QFETCH(QString, kind);
        QFETCH(bool, kitchenAfterBill);
        QFETCH(int, newJobs);
        QFETCH(double, printed);
        const FixedClock clock(m_now);
        m_state->order().presetServiceType(ServiceType::takeaway);
        // Index 0 is the Cashier Printer from makeStore(); the Kitchen entry stays as it was, so
        // its ticket can print in each row that sends one.
        m_state->settings().printerLocationConfigs[0].connectionType = StoredWord<PrinterKind>::fromStored(kind);
        m_state->settings().printerLocationConfigs[0].autoPrintOrderItemsOnPrintBill = kitchenAfterBill;
        kit::seed(m_state->order()).items = {latte(1, QStringLiteral("Kitchen"))};
        const Json expected = ReceiptDocumentBuilder::billDocument(
            *m_state, ReceiptDocumentBuilder::billReceiptItems(*m_state), std::nullopt, m_now);
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->order().printBill());

        QVERIFY(orderRequests().isEmpty());
        expectJobs(jobs + newJobs);
        QCOMPARE(m_state->order().items()[0].printedQuantity, printed);
        // With the cashier set to None the only new job is the kitchen ticket, which the bill
        // document would not match.
        if (kind != QLatin1String("None"))
            compareJob(jobs + 1, expected);
    }

    // A waiting number that cannot be stored is only this terminal's record: the bill prints with
    // it, and the cashier is told that numbers may repeat after a restart.
    void unstorableWaitingNumberIsTold()
    {
        // The store directory is placed beneath a regular file, so it cannot be created and
        // nothing can be saved in it. The file must be opened first, because it has no real name
        // until then.
        QTemporaryFile blocker;
        QVERIFY(blocker.open());
        makeStore(blocker.fileName() + QStringLiteral("/prefs"));
        m_state->order().presetServiceType(ServiceType::takeaway);
        m_state->settings().printOrderWaitingNumber = true;
        kit::seed(m_state->order()).items = {latte(1, QStringLiteral("Kitchen"))};
        const int jobs = m_printer.jobCount();
        // Leaves only the toasts raised by the bill, so the exact list below means one warning and
        // nothing else.
        clearToasts();

        QCOMPARE(awaitTask(m_state->order().printBill()), ActiveOrder::BillPrint::printed);

        QVERIFY(!m_state->order().isPrintingBill());
        QCOMPARE(m_state->order().waitingNumber(), std::optional<QString>(QStringLiteral("001")));
        // The line is also meant for the kitchen, so this waits for the first job without fixing
        // the total.
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        QCOMPARE(toastTexts(), QStringList{::tr(QStringLiteral("waiting_number_not_stored"))});
    }

    // A past sale prints again as a receipt, and a receipt opens the drawer.
    void reprintPrintsTheStoredOrder()
    {
        const FixedClock clock(m_now);
        // The amounts agree with each other: 2 x 2.5 gives 5, plus 0.5 tax is 5.5, and 10 received
        // leaves 4.5 change. The second row is an option stored as a line of its own, with product
        // id 0, an indented name and neither quantity nor subtotal, and the reprint has to accept
        // it like that.
        const Json order = Json::parse(R"j({
            "id": 77, "orderNumber": "ORD-20260105-0077", "orderDate": "2026-01-05T01:00:00Z",
            "paymentMethod": "Cash", "serviceType": "Takeaway", "subTotal": 5, "totalAmount": 5.5,
            "taxAmount": 0.5, "cashReceived": 10, "cashChange": 4.5,
            "orderItems": [{"productId": 1, "productName": "Latte", "unitPrice": 2.5, "quantity": 2, "subTotal": 5},
                           {"productId": 0, "productName": "  └ Milk - Oat", "unitPrice": 0.5}]})j");
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->reprintOrderReceipt(order));

        expectJobs(jobs + 2);
        // The receipt is the first new job and the drawer pulse arrives as a separate second one,
        // which is why two are expected.
        QVERIFY(m_printer.summary(jobs + 2)["drawerPulses"].get<int>() > 0);
        compareJob(jobs + 1, ReceiptDocumentBuilder::reprintDocument(*m_state, order, m_now));
    }

    // A reprint prints what was sold: each line with its options and the amount they came to, so
    // that its lines add up as the first receipt's did, and the same total under them.
    void reprintLinesEqualTheSale()
    {
        const FixedClock clock(m_now);
        m_state->order().presetServiceType(ServiceType::takeaway);
        // Two lines cover different cases: a quantity of 2 with two options, and a single item
        // with a discount and one option.
        CartItem tea = kit::addedLine(8, QStringLiteral("Jasmine Green Tea"), 1.5, 2);
        // Named as the customisation names them: the group's name, " - ", the option's.
        const QString toppings = QStringLiteral("Toppings គ្រឿងបន្ថែម - ");
        tea.selectedModifiers = {{31, toppings + QStringLiteral("Pearl (Boba)"), 0.5},
                                 {32, toppings + QStringLiteral("Grass Jelly"), 0.4}};
        CartItem milkTea = kit::addedLine(9, QStringLiteral("Thai Milk Tea"), 2.0, 1);
        milkTea.discountValue = 10;
        milkTea.selectedModifiers = {{33, toppings + QStringLiteral("Cheese Foam"), 0.75}};
        kit::seed(m_state->order()).items = {tea, milkTea};
        // Lines and total are taken from the cart before it is sent, so they stand for the sale as
        // the customer's bill showed it.
        const Json sold = ReceiptDocumentBuilder::billReceiptItems(*m_state);
        const double total = m_state->order().total();
        awaitTask(m_state->order().syncActiveOrder());
        QVERIFY(m_state->order().activeOrderId().has_value());
        // The order is read back from the back office and not from the cart, so the reprint is
        // built only from what was stored.
        const std::optional<Json> order = awaitTask(m_state->api().fetchOrderById(*m_state->order().activeOrderId()));
        QVERIFY(order.has_value());

        const Json reprint = ReceiptDocumentBuilder::reprintDocument(*m_state, *order, m_now);
        const Json& lines = reprint["receiptItems"];
        // Equal counts show that options did not come back as lines of their own, and they keep
        // sold[i] within bounds in the loop below.
        QCOMPARE(lines.size(), sold.size());
        double sum = 0;
        double soldSum = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            for (const char* key : {"name", "qty", "modifiers"})
                QCOMPARE(QString::fromStdString(lines[i][key].dump()), QString::fromStdString(sold[i][key].dump()));
            QCOMPARE(lines[i]["total"].get<double>(), sold[i]["total"].get<double>());
            sum += lines[i]["total"].get<double>();
            soldSum += sold[i]["total"].get<double>();
        }
        // The sums are doubles, so they are compared to within half a cent. The lines must match
        // both the original sale and the subtotal stored with the order.
        QVERIFY(std::abs(sum - soldSum) < 0.005);
        QVERIFY(std::abs(sum - (*order)["subTotal"].get<double>()) < 0.005);
        QCOMPARE(reprint["totalAmount"].get<double>(), total);

        // And the paper is that document.
        const int jobs = m_printer.jobCount();
        awaitTask(m_state->reprintOrderReceipt(*order));
        // A drawer job may follow the receipt, so only the first new job matters here.
        QVERIFY(m_printer.settledJobCount() > jobs);
        compareJob(jobs + 1, reprint);
    }

    // The product name is a number where text belongs, and the other order fields are absent. The
    // call still has to finish, without sending a job.
    void damagedOrderPrintsNothing()
    {
        const int jobs = m_printer.jobCount();
        awaitTask(m_state->reprintOrderReceipt(Json{{"orderItems", Json::array({Json{{"productName", 5}}})}}));
        expectJobs(jobs);
    }

    // Only the receipt: no label, no drawer, whatever the locations ask for.
    void membershipReceiptGoesStraightToTheCashierPrinter()
    {
        const FixedClock clock(m_now);
        PrinterLocationConfig cashier = location("Cashier Printer", "Network POS 80mm");
        // Both drawer options are switched on so that a drawer job would show up as a second one
        // and break the count of 1 below.
        cashier.openCashOnPrintBill = true;
        cashier.openCashOnPrintReceipt = true;
        m_state->settings().printerLocationConfigs = {cashier, location("Label Printer", "NETWORK")};
        const int jobs = m_printer.jobCount();

        // The amounts run as amount, balance after, balance before: 5 topped up by 20 gives 25.
        // The empty text and the nullopt are matched by fields left at their defaults in the
        // activity below.
        awaitTask(m_state->membership().printMembershipReceipt(MembershipTransactionType::topUp, QStringLiteral("MC-9"),
                                                               QStringLiteral("Sokha"), QString(), std::nullopt, 20, 25,
                                                               5, QStringLiteral("Cash"), QStringLiteral("REF-1")));

        expectJobs(jobs + 1);
        ReceiptDocumentBuilder::MembershipActivity activity;
        activity.activityType = MembershipTransactionType::topUp;
        activity.cardNumber = QStringLiteral("MC-9");
        activity.customerName = QStringLiteral("Sokha");
        activity.amount = 20;
        activity.balanceAfter = 25;
        activity.balanceBefore = 5;
        activity.paymentMethod = QStringLiteral("Cash");
        activity.referenceNo = QStringLiteral("REF-1");
        compareJob(jobs + 1, ReceiptDocumentBuilder::membershipDocument(*m_state, activity, m_now));
    }

    void membershipReceiptThatPrintsNowhere_data()
    {
        QTest::addColumn<QString>("kind"); // empty: no Cashier entry at all
        QTest::addColumn<bool>("warned");
        // The first two rows leave no cashier printer to use and expect the warning. Bluetooth is
        // a printer that is set up, so it gives no network job and no warning either.
        QTest::newRow("cashier set to None") << "None" << true;
        QTest::newRow("no cashier entry, network setup") << "" << true;
        QTest::newRow("bluetooth") << "Bluetooth Printer 58mm" << false;
    }
    void membershipReceiptThatPrintsNowhere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, warned);
        // The general connection type is set to Network for each row, which the row without a
        // cashier entry depends on.
        m_state->settings().printerConnectionType = StoredWord<PrinterKind>::fromStored(QStringLiteral("Network"));
        if (kind.isEmpty())
            m_state->settings().printerLocationConfigs = {location("Kitchen", "Network POS 80mm")};
        else
            m_state->settings().printerLocationConfigs[0].connectionType = StoredWord<PrinterKind>::fromStored(kind);
        // Cleared after the settings are changed, so the size check below counts only what the
        // print call logs.
        LogService::clear();
        const int jobs = m_printer.jobCount();

        awaitTask(m_state->membership().printMembershipReceipt(MembershipTransactionType::withdraw,
                                                               QStringLiteral("MC-9"), QString(), QString(),
                                                               std::nullopt, 5, 0, 5, QStringLiteral("Cash")));

        expectJobs(jobs);
        QCOMPARE(logged(kMembershipWarning), warned);
        // The exact size also rules out a second warning or any other message beside it.
        QCOMPARE(LogService::logs().size(), warned ? 1 : 0);
    }
};

// The generated moc source is included after this because the Q_OBJECT class is defined in a
// source file and not in a header.
KIRRALO_TEST_MAIN(TestBillReprint)
} // namespace test_bill_reprint
#include "test_bill_reprint.moc"
