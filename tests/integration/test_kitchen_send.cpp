/*
 * Drives the order's kitchen send and its void, then checks three results: the jobs that reached
 * paper, the printed quantity left on the cart lines, and what the back office stores. A test
 * seeds the cart, notes the printers' job counts, awaits the send and compares counts relative to
 * those notes, so jobs left by earlier tests do not matter. The fixtures live as long as the test
 * object, while the application state is built anew before each test and dropped after it.
 * Expected tickets are built from that same state, so they have to be made after the settings are
 * in place and the send has finished.
 */
#include "builders.h"
#include "channel_names.h"
#include "integration_fixture.h"
#include "messenger.h"
#include "order_seed.h"
#include "printing/document_renderer.h"
#include "printing/print_transport.h"
#include "sale_records.h"
#include "services/api_service.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "state/active_order/active_order.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/sale_completion/sale_completion.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace test_kitchen_send {

namespace {
using Json = nlohmann::ordered_json;

// The location comes before the quantities here but last in the builder, so mind the order when
// adding arguments. An empty location makes a line that belongs to no station; printed is the
// quantity the kitchen already has, so the difference to quantity is what a send puts on paper.
CartItem line(int id, const char* name, double price, const std::optional<QString>& location, double quantity,
              double printed)
{
    return kit::cartLine(id, QString::fromUtf8(name), price, quantity, printed, location);
}

PrinterLocationConfig networkLocation(const char* name, int port)
{
    return kit::networkPrinter(QString::fromLatin1(name), port);
}

// Printed quantities in cart order, so one comparison checks the lines by position. It reads the
// live state: call it after the send has been awaited.
QList<double> printed(const PosState& state)
{
    QList<double> list;
    for (const CartItem& item : state.order().items())
        list.append(item.printedQuantity);
    return list;
}

// Listening on port 0 lets the system pick a free port, and the server's destructor releases it on
// return. The result is 0 when no port could be had, which a caller can tell from a real one.
int downPort()
{
    QTcpServer gone;
    if (!gone.listen(QHostAddress::LocalHost, 0))
        return 0;
    return gone.serverPort(); // closed again when it goes: nobody listens there
}
} // namespace

// The kitchen send against the stand-in back office and two virtual network printers, one per
// station. A station's ticket is checked by printing the expected document through the same
// transport onto the same printer and comparing the two jobs.
class TestKitchenSend : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 2}};
    // These references are bound from m_env while the object is built, and members are initialized
    // in the order they are declared, so m_env has to stay above them.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_kitchen = m_env.printer(0);
    VirtualPrinterFixture& m_bar = m_env.printer(1);
    std::unique_ptr<PosState> m_state;
    // The same instant as the orderDate text in ticket(), milliseconds included. Change both
    // together, or the tickets compared byte for byte will differ.
    const QDateTime m_now{QDate(2026, 1, 5), QTime(2, 30, 0, 125), Qt::UTC};

    // The expected ticket of one station, with the store's defaults and this test's clock.
    Json ticket(const char* location, const std::string& orderNumber, const Json& waitingNumber, double subTotal,
                const Json& lines)
    {
        // The store's name, address, phone and footer repeat what init() puts in the profile. The
        // service type, the waiting number switch and the kitchen template are read from the state
        // at the time of the call. The totals stay 0 on a ticket; only subTotal varies, and it
        // covers the whole order rather than the station's own lines.
        return Json{{"orderNumber", orderNumber},
                    {"waitingNumber", waitingNumber},
                    {"printOrderWaitingNumber", m_state->settings().printOrderWaitingNumber},
                    {"orderDate", "2026-01-05T02:30:00.125Z"},
                    {"paymentMethod", ""},
                    {"serviceType", m_state->order().serviceTypeLabel().toStdString()},
                    {"cashierId", "Brisvel_Cashier_1"},
                    {"storeName", std::string(location) + " Ticket\nMekong Café"},
                    {"storeAddress", "12 Riverside"},
                    {"storePhone", "012 345 678"},
                    {"receiptFooter", "Thank you"},
                    {"subTotal", subTotal},
                    {"discountAmount", 0},
                    {"discountType", "Percentage"},
                    {"discountValue", 0.0},
                    {"taxAmount", 0},
                    {"totalAmount", 0},
                    {"receiptItems", lines},
                    {"isTicket", true},
                    {"orderTicketPrintLogo", true},
                    {"orderTicketPrintLocationStoreName", true},
                    {"orderTicketPrintTitle", true},
                    {"kitchenTemplate", m_state->settings().kitchenOrderTemplate.toJson()}};
    }

    // Prints the expected ticket after the printer's last job and checks the two are the same.
    void compareLastJob(VirtualPrinterFixture& printer, const Json& expected)
    {
        // Jobs are counted from 1, so the count is also the number of the last job. With 5 jobs on
        // the printer, job 5 is the ticket under test and the expected one becomes job 6. The
        // ticket must therefore have arrived before this is called, and the printer's count is one
        // higher afterwards.
        const int job = printer.jobCount();
        const PrintTransport transport(PrintContexts::render(*m_state));
        QVERIFY(awaitTask(transport.printNetworkReceipt(expected, QStringLiteral("127.0.0.1"), printer.port(), false)));
        QVERIFY(printer.waitForJobs(job + 1));
        // A failed check returns from this helper only. The test is marked as failed, but the
        // caller goes on with its next statement.
        QVERIFY2(printer.bytes(job) == printer.bytes(job + 1), "the ticket printed is not the one expected");
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so changes a test
    // makes to settings, cart or printers do not reach the next one. The environment is prepared
    // first because the state is opened on its store directory.
    void init()
    {
        QVERIFY(m_env.prepare());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        // Dine-in without a table: the order push has nothing to send, so the back office holds
        // only what a test puts there.
        m_state->order().presetServiceType(ServiceType::dineIn);
        // These four texts appear literally in ticket() and have to match it.
        m_state->profile().active.storeName = QStringLiteral("Mekong Café");
        m_state->profile().active.storeAddress = QStringLiteral("12 Riverside");
        m_state->profile().active.storePhone = QStringLiteral("012 345 678");
        m_state->profile().active.receiptFooter = QStringLiteral("Thank you");
        // Everything the tickets carry goes on paper, so that comparing two jobs compares them.
        m_state->settings().kitchenOrderTemplate.showStoreName = true;
        m_state->settings().kitchenOrderTemplate.showOrderNumber = true;
        m_state->settings().kitchenOrderTemplate.showServiceType = true;
        m_state->settings().kitchenOrderTemplate.showItemDeductUnit = true;
        // The cashier's printer shares the bar's: a line for it must add no job there.
        m_state->settings().printerLocationConfigs = {networkLocation("Kitchen", m_kitchen.port()),
                                                      networkLocation("Bar", m_bar.port()),
                                                      networkLocation("Cashier Printer", m_bar.port())};
    }

    // Runs after each test and data row, also after a failed one. The state goes first, and only
    // then is the environment asked whether anything was reopened. The messenger is put back to
    // null because the host test registers one that is a local variable of that test.
    void cleanup()
    {
        m_state.reset();
        HostLink::setMessenger(nullptr);
        m_env.verifyNothingReopened();
    }

    // One send with each kind of line: Burger rose from 1 to 3 (2 to make), Beer fell from 3 to 1
    // (2 to cancel), Soup is new, Water has no station, Cake belongs to the cashier's printer, and
    // Fries left the cart after 1 was printed. The kitchen and the bar get one job each.
    void eachStationGetsItsOwnTicket()
    {
        // Holds the clock at the instant ticket() prints as orderDate. It has to outlive the send,
        // since the ticket takes its time while the send runs.
        const FixedClock clock(m_now);
        CartItem burger = line(1, "Burger", 4, QStringLiteral("Kitchen"), 3, 1);
        burger.selectedModifiers = {{0, QStringLiteral("Extra - Cheese"), 0.5}};
        kit::seed(m_state->order()).items = {burger, line(2, "Beer", 2.5, QStringLiteral("Bar"), 1, 3),
                                             line(3, "Soup", 3, QStringLiteral("Kitchen"), 1, 0),
                                             line(4, "Water", 1, std::nullopt, 2, 0),
                                             line(5, "Cake", 2, QStringLiteral("Cashier Printer"), 1, 0)};
        m_state->order().recordCancellation(line(7, "Fries", 3, QStringLiteral("Kitchen"), 1, 1), 1);
        // Taken just before the send, as comparing tickets in other tests also adds jobs to these
        // printers.
        const int kitchenJobs = m_kitchen.jobCount();
        const int barJobs = m_bar.jobCount();

        QVERIFY(awaitTask(m_state->order().sendToKitchen()));

        // Waiting proves that the ticket arrived; the settled count below proves that no second
        // job followed it. An extra job for Cake would show up at the bar, whose port it shares.
        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        QVERIFY(m_bar.waitForJobs(barJobs + 1));
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs + 1);
        QCOMPARE(m_bar.settledJobCount(), barJobs + 1);
        // Every line is in step now, also those that print nowhere; the cancellation is gone.
        QCOMPARE(printed(*m_state), QList<double>({3, 1, 1, 2, 1}));
        QVERIFY(m_state->order().pendingCancellations().isEmpty());
        QVERIFY(!m_state->order().hasKitchenChanges());
        QVERIFY(!m_state->order().isSendingToKitchen());

        // Whole cart at full quantity: Burger 3 × (4 + 0.5) = 13.5, Beer 2.5, Soup 3, Water 2 × 1
        // = 2 and Cake 2, together 23. Lines that print nowhere count too, the cancelled Fries do
        // not, and both stations show the same sum.
        const double subTotal = 13.5 + 2.5 + 3 + 2 + 2;
        // A line's qty is only the part being sent, while its total is for the whole line: Burger
        // prints 2 but totals 13.5 for all 3. The unit price leaves the modifier out, which
        // carries its own price in its text. Cancelled lines total 0, and Fries, no longer in the
        // cart, has no deduct unit or discount entries.
        const Json kitchenLines = Json::array({{{"name", "Burger"},
                                                {"qty", 2.0},
                                                {"unitPrice", 4.0},
                                                {"total", 13.5},
                                                {"modifiers", {"Extra - Cheese (+$0.50)"}},
                                                {"printerLocation", "Kitchen"},
                                                {"comment", nullptr},
                                                {"discountType", nullptr},
                                                {"discountValue", 0.0},
                                                {"itemDeductUnit", "pcs"}},
                                               {{"name", "Soup"},
                                                {"qty", 1.0},
                                                {"unitPrice", 3.0},
                                                {"total", 3.0},
                                                {"modifiers", Json::array()},
                                                {"printerLocation", "Kitchen"},
                                                {"comment", nullptr},
                                                {"discountType", nullptr},
                                                {"discountValue", 0.0},
                                                {"itemDeductUnit", "pcs"}},
                                               {{"name", "Fries"},
                                                {"isCancelled", true},
                                                {"qty", 1.0},
                                                {"unitPrice", 3.0},
                                                {"total", 0},
                                                {"modifiers", Json::array()},
                                                {"printerLocation", "Kitchen"},
                                                {"comment", nullptr}}});
        // Beer is still in the cart, but its printed quantity was above its quantity, so the fall
        // of 3 - 1 = 2 goes out as a cancelled line. Unlike Fries it keeps its deduct unit.
        const Json barLines = Json::array({{{"name", "Beer"},
                                            {"isCancelled", true},
                                            {"qty", 2.0},
                                            {"unitPrice", 2.5},
                                            {"total", 0},
                                            {"modifiers", Json::array()},
                                            {"printerLocation", "Bar"},
                                            {"comment", nullptr},
                                            {"itemDeductUnit", "pcs"}}});
        // The cart has no back office order behind it, so the tickets carry DRAFT in place of a
        // number and no waiting number.
        compareLastJob(m_kitchen, ticket("Kitchen", "DRAFT", nullptr, subTotal, kitchenLines));
        compareLastJob(m_bar, ticket("Bar", "DRAFT", nullptr, subTotal, barLines));
    }

    // A station on the terminal's own printer gets its ticket through the host: the built-in
    // kinds on the built-in printer (58 mm), the 80 mm one as a serial write to its port. A
    // label-only kind prints nowhere and fails nothing. The network printers get nothing.
    void hostStationsUseTheirChannelMethod_data()
    {
        // The column hostAnswer is what the host replies to the print call, and sent is what the
        // send must return. The two are separate because a station can also succeed without any
        // call.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method"); // "" for no call
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<bool>("hostAnswer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("H10") << "H10"
                             << "printReceipt" << true << true << true;
        QTest::newRow("built-in 58mm") << "Built-In POS 58mm"
                                       << "printReceipt" << true << true << true;
        QTest::newRow("built-in 80mm") << "Built-In POS 80mm"
                                       << "printUsbSerial" << false << true << true;
        // The host is reached but answers false: the send has to fail and the line has to stay
        // unprinted.
        QTest::newRow("serial write refused") << "Built-In POS 80mm"
                                              << "printUsbSerial" << false << false << false;
        // No call is expected here, so hostAnswer plays no part. The send still succeeds and marks
        // the line as printed.
        QTest::newRow("label-only serial kind") << "USB/SERIAL"
                                                << "" << false << true << true;
    }
    void hostStationsUseTheirChannelMethod()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(bool, is58mm);
        QFETCH(bool, hostAnswer);
        QFETCH(bool, sent);
        LocalMessenger host;
        QList<MethodCall> calls;
        // Records each call on the printer channel and answers at once with the row's result. The
        // handler refers to the local calls list, so sends have to finish inside this test.
        host.setHandler(QString::fromLatin1(ChannelNames::printer),
                        [&calls, hostAnswer](const QByteArray& message, const Messenger::Reply& reply) {
                            calls.append(StandardCodec::decodeMethodCall(message));
                            reply(StandardCodec::encodeSuccessEnvelope(hostAnswer));
                        });
        HostLink::setMessenger(&host);
        const FixedClock clock(m_now);
        PrinterLocationConfig station = kit::printerLocation(QStringLiteral("Kitchen"), kind);
        // The station carries a serial port and the address of the working kitchen printer as
        // well. If the kind were ignored and the ticket went over the network, it would arrive
        // there as a job and the unchanged job count below would catch it.
        station.usbSerialPort = QStringLiteral("COM3");
        station.ipAddress = QStringLiteral("127.0.0.1");
        station.port = m_kitchen.port();
        // Replaces the network Kitchen entry that init() put first in the list; the Bar and the
        // cashier's printer keep theirs.
        m_state->settings().printerLocationConfigs[0] = station;
        kit::seed(m_state->order()).items = {line(3, "Soup", 3, QStringLiteral("Kitchen"), 1, 0)};
        const int kitchenJobs = m_kitchen.jobCount();

        QCOMPARE(awaitTask(m_state->order().sendToKitchen()), sent);

        // The line is marked only when the host accepted the ticket: 1 after success, 0 after a
        // refusal.
        QCOMPARE(printed(*m_state), QList<double>({sent ? 1.0 : 0.0}));
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs);
        if (method.isEmpty()) {
            QVERIFY(calls.isEmpty());
            return;
        }
        // Holds for the refused write too: it is tried once and not repeated.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, method);
        const QVariantMap arguments = calls[0].arguments.toMap();
        if (method == QLatin1String("printUsbSerial"))
            QCOMPARE(arguments.value(QStringLiteral("port")).toString(), QStringLiteral("COM3"));
        const Json lines = Json::array({{{"name", "Soup"},
                                         {"qty", 1.0},
                                         {"unitPrice", 3.0},
                                         {"total", 3.0},
                                         {"modifiers", Json::array()},
                                         {"printerLocation", "Kitchen"},
                                         {"comment", nullptr},
                                         {"discountType", nullptr},
                                         {"discountValue", 0.0},
                                         {"itemDeductUnit", "pcs"}}});
        // The expected bytes are rendered directly, without a printer, at the paper width the row
        // asks for. The refused row is compared as well, since the ticket had been handed over
        // before the host said no.
        const QByteArray expected = DocumentRenderer::generateReceiptBytes(
            ticket("Kitchen", "DRAFT", nullptr, 3.0, lines), is58mm, false, PrintContexts::render(*m_state));
        // The two channel methods name their payload differently, so the key is picked by which
        // one is present.
        const QByteArray payload =
            arguments
                .value(arguments.contains(QStringLiteral("bytes")) ? QStringLiteral("bytes") : QStringLiteral("data"))
                .toByteArray();
        QVERIFY2(payload == expected, "the ticket sent is not the one expected");
    }

    // Marking is all or nothing once a printer fails: Beer did print at the bar, yet stays at 0
    // like the lines that did not, and the Fries cancellation stays pending. The next send will
    // therefore print the bar's part again.
    void oneStationDownMarksNothing()
    {
        const int down = downPort();
        QVERIFY(down > 0);
        m_state->settings().printerLocationConfigs[0] = networkLocation("Kitchen", down);
        kit::seed(m_state->order()).items = {line(1, "Burger", 4, QStringLiteral("Kitchen"), 3, 1),
                                             line(2, "Beer", 2.5, QStringLiteral("Bar"), 2, 0),
                                             line(4, "Water", 1, std::nullopt, 2, 0)};
        m_state->order().recordCancellation(line(7, "Fries", 3, QStringLiteral("Kitchen"), 1, 1), 1);
        const int kitchenJobs = m_kitchen.jobCount();
        const int barJobs = m_bar.jobCount();

        QVERIFY(!awaitTask(m_state->order().sendToKitchen()));

        // The bar's ticket, after the kitchen's failed, still prints.
        QVERIFY(m_bar.waitForJobs(barJobs + 1));
        // The virtual kitchen printer still listens on its own port, but the station now points
        // elsewhere, so it must see nothing.
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs);
        // The quantities from before the send: Burger keeps its 1, and Water, which needs no
        // printer, is not marked either.
        QCOMPARE(printed(*m_state), QList<double>({1, 0, 0}));
        QCOMPARE(m_state->order().pendingCancellations().size(), 1);
        QVERIFY(m_state->order().hasKitchenChanges());
        QVERIFY(!m_state->order().isSendingToKitchen());
    }

    // A station no printer serves (not set up, or set to print nowhere) keeps its lines and its
    // cancellations unsent and is named; the stations that printed are in step.
    void stationWithoutPrinterKeepsItsLines_data()
    {
        // Without an entry the station is unknown to the settings; with one it exists but has the
        // kind None. Both rows expect the same outcome.
        QTest::addColumn<bool>("configured");
        QTest::newRow("not set up") << false;
        QTest::newRow("prints nowhere") << true;
    }
    void stationWithoutPrinterKeepsItsLines()
    {
        QFETCH(bool, configured);
        if (configured)
            m_state->settings().printerLocationConfigs.append(
                kit::printerLocation(QStringLiteral("Patio"), QStringLiteral("None")));
        kit::seed(m_state->order()).items = {line(6, "Salad", 5, QStringLiteral("Patio"), 1, 0),
                                             line(3, "Soup", 3, QStringLiteral("Kitchen"), 1, 0)};
        m_state->order().recordCancellation(line(7, "Fries", 3, QStringLiteral("Patio"), 1, 1), 1);
        const int kitchenJobs = m_kitchen.jobCount();

        // The send reports failure although Soup printed, because Salad reached nobody.
        QVERIFY(!awaitTask(m_state->order().sendToKitchen()));

        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        // Unlike a failed print, a missing printer holds back only its own station: Salad stays at
        // 0 while Soup moves to 1. Fries belongs to Patio, so its cancellation waits too.
        QCOMPARE(printed(*m_state), QList<double>({0, 1}));
        QCOMPARE(m_state->order().pendingCancellations().size(), 1);
        QCOMPARE(m_state->order().lastKitchenSend().stationsWithoutPrinter, QStringList{QStringLiteral("Patio")});
        // Together with the named station this lets a caller tell a missing printer from one that
        // failed.
        QVERIFY(!m_state->order().lastKitchenSend().printFailed);
        QVERIFY(m_state->order().hasKitchenChanges());
    }

    // Burger has 2 of 2 printed, so there is no difference to send. That counts as success, and no
    // waiting number is drawn even though the setting asks for them.
    void nothingToSend()
    {
        m_state->settings().printOrderWaitingNumber = true;
        kit::seed(m_state->order()).items = {line(1, "Burger", 4, QStringLiteral("Kitchen"), 2, 2)};
        const int kitchenJobs = m_kitchen.jobCount();

        QVERIFY(awaitTask(m_state->order().sendToKitchen()));

        QVERIFY(!m_state->order().waitingNumber());
        QVERIFY(!m_state->order().isSendingToKitchen());
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs);
    }

    // Another terminal printed two of the three: this one sends the third only, under the
    // order's number and the waiting number it draws for it.
    void backOfficeHoldsMorePrinted()
    {
        const FixedClock clock(m_now);
        // The back office has 2 of 3 burgers printed while the cart below says 0. The higher count
        // wins, so 3 - 2 = 1 is sent. The modifier has a row of its own with 3 printed, which must
        // not be taken for the burger's count, or nothing would be left to send.
        const Json document{
            {"serviceType", "Dine-in"},
            {"status", "Pending"},
            {"items",
             Json::array(
                 {Json{{"productId", 1}, {"productName", "Burger"}, {"quantity", 3.0}, {"printedQuantity", 2.0}},
                  Json{{"productId", 0},
                       {"productName", "  └ Extra - Cheese"},
                       {"quantity", 3.0},
                       {"printedQuantity", 3.0}},
                  Json{{"productId", 3}, {"productName", "Soup"}, {"quantity", 1.0}, {"printedQuantity", 0.0}}})}};
        const Json created = awaitTask(m_backoffice.orderWrites().createOrder(document));
        const int orderId = created["id"].get<int>();
        // Ties the cart to the stored order, which is what makes the send read the printed
        // quantities back.
        kit::seed(m_state->order()).activeOrderId = orderId;
        m_state->settings().printOrderWaitingNumber = true;
        CartItem burger = line(1, "Burger", 4, QStringLiteral("Kitchen"), 3, 0);
        // A modifier priced 0 prints its name alone, without the price in brackets that the 0.5
        // one gets.
        burger.selectedModifiers = {{0, QStringLiteral("Extra - Cheese"), 0}};
        kit::seed(m_state->order()).items = {burger, line(3, "Soup", 3, QStringLiteral("Kitchen"), 1, 0)};
        const int kitchenJobs = m_kitchen.jobCount();

        QVERIFY(awaitTask(m_state->order().sendToKitchen()));

        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        QCOMPARE(printed(*m_state), QList<double>({3, 1}));
        // The number is drawn during the send, so the test can only check that there is one. It
        // must also be filed under the order's id with the tables.
        QVERIFY(m_state->order().waitingNumber() && !m_state->order().waitingNumber()->isEmpty());
        QCOMPARE(m_state->tables().orderWaitingNumbers().value(orderId), m_state->order().waitingNumber());
        // Burger sends 1 but totals 3 × 4 = 12; with Soup's 3 that makes the subtotal of 15 below.
        const Json lines = Json::array({{{"name", "Burger"},
                                         {"qty", 1.0},
                                         {"unitPrice", 4.0},
                                         {"total", 12.0},
                                         {"modifiers", {"Extra - Cheese"}},
                                         {"printerLocation", "Kitchen"},
                                         {"comment", nullptr},
                                         {"discountType", nullptr},
                                         {"discountValue", 0.0},
                                         {"itemDeductUnit", "pcs"}},
                                        {{"name", "Soup"},
                                         {"qty", 1.0},
                                         {"unitPrice", 3.0},
                                         {"total", 3.0},
                                         {"modifiers", Json::array()},
                                         {"printerLocation", "Kitchen"},
                                         {"comment", nullptr},
                                         {"discountType", nullptr},
                                         {"discountValue", 0.0},
                                         {"itemDeductUnit", "pcs"}}});
        compareLastJob(m_kitchen,
                       ticket("Kitchen", "#" + std::to_string(orderId), m_state->order().waitingNumber()->toStdString(),
                              15.0, lines));
    }

    // The cart panel's send, the swipe tile's or the bill's (finalizing) while one runs: the
    // lines go to the kitchen once, and end in step.
    void aSecondSendWhileOneRunsPrintsNothingTwice_data()
    {
        QTest::addColumn<bool>("finalizing");
        QTest::newRow("cashier again") << false;
        QTest::newRow("bill's send") << true;
    }
    void aSecondSendWhileOneRunsPrintsNothingTwice()
    {
        QFETCH(bool, finalizing);
        kit::seed(m_state->order()).items = {line(3, "Soup", 3, QStringLiteral("Kitchen"), 2, 0)};
        m_state->order().recordCancellation(line(7, "Fries", 3, QStringLiteral("Kitchen"), 1, 1), 1);
        const int kitchenJobs = m_kitchen.jobCount();

        // A QCoro task starts running when it is called, so the first send is already under way,
        // up to its first suspension, when the second begins. Awaiting the first before starting
        // the second would lose the overlap this test is about.
        QCoro::Task<bool> first = m_state->order().sendToKitchen();
        QVERIFY(awaitTask(m_state->order().sendToKitchen(finalizing)));
        QVERIFY(awaitTask(std::move(first)));

        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        // Soup and the Fries cancellation share one ticket, so both sends together add exactly one
        // job.
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs + 1);
        QCOMPARE(printed(*m_state), QList<double>({2}));
        QVERIFY(!m_state->order().hasKitchenChanges());
    }

    // A void that did not land keeps the order open. Cancellations printed for it mean the
    // kitchen holds nothing of the order any more, here and at the back office; cancellations
    // that did not print go with that void. Either way the void that lands cancels nothing twice.
    void aVoidThatDidNotLandCancelsNothingTwice_data()
    {
        // The column fault names how the void request goes wrong, kitchenDown takes the kitchen's
        // printer away for the first void, and voidedAtOnce tells whether that first call still
        // closes the order.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("kitchenDown");
        QTest::addColumn<bool>("voidedAtOnce");
        QTest::newRow("refused") << "500" << false << false;
        QTest::newRow("refused, kitchen printer down") << "500" << true << false;
        // Not applied before its connection broke: read back and sent again at once.
        QTest::newRow("never applied") << "reset" << false << true;
        QTest::newRow("answer lost") << "lost" << false << true;
    }
    void aVoidThatDidNotLandCancelsNothingTwice()
    {
        QFETCH(QString, fault);
        QFETCH(bool, kitchenDown);
        QFETCH(bool, voidedAtOnce);
        ActiveOrder& order = m_state->order();
        m_state->pendingWrites().setWindow(300);
        // Replaces the dine-in type from init(), under which nothing is pushed: this test needs a
        // real order at the back office to void.
        order.presetServiceType(ServiceType::takeaway);
        // Both lines are fully printed, 2 of 2 and 1 of 1, so a void owes each station a
        // cancellation.
        kit::seed(order).items = {line(3, "Soup", 3, QStringLiteral("Kitchen"), 2, 2),
                                  line(2, "Beer", 2.5, QStringLiteral("Bar"), 1, 1)};
        awaitTask(order.syncActiveOrder());
        QVERIFY(order.activeOrderId().has_value());
        const int orderId = *order.activeOrderId();
        const QString path = QStringLiteral("/api/orders/%1").arg(orderId);
        const int kitchenJobs = m_kitchen.jobCount();
        const int barJobs = m_bar.jobCount();
        // Asks the back office anew at each call, so it shows the order as it is stored at that
        // moment. An order that is not found gives a null value.
        const auto stored = [&] {
            const Json data = m_backoffice.data();
            for (const Json& o : data["orders"]) {
                if (o["id"] == orderId)
                    return o;
            }
            return Json();
        };
        // Done only after the sync and before the void, so the order itself is stored normally and
        // just the cancellation tickets fail.
        if (kitchenDown)
            m_state->settings().printerLocationConfigs[0] = networkLocation("Kitchen", downPort());

        QVERIFY(m_backoffice.script(
            saleRecords::faultScript(QStringLiteral("POST"), path + QStringLiteral("/void"), fault)));
        awaitTask(order.voidOrder());
        // The fault is meant for the first void alone; later requests get ordinary answers again.
        QVERIFY(m_backoffice.clearScripts());
        QCOMPARE(order.activeOrderId().has_value(), !voidedAtOnce);
        if (!voidedAtOnce) {
            QCOMPARE(saleRecords::text(stored()["status"]), QStringLiteral("Pending"));
            QVERIFY(m_bar.waitForJobs(barJobs + 1));
            QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs + (kitchenDown ? 0 : 1));
            // With both printers up the cancellations went out, so the kitchen holds 0 of each
            // line. With one down the send failed as a whole and the quantities are back at 2 and
            // 1, although the bar did print. In both cases no cancellation is left pending.
            QCOMPARE(printed(*m_state), kitchenDown ? QList<double>({2, 1}) : QList<double>({0, 0}));
            QVERIFY(order.pendingCancellations().isEmpty());
            if (fault == QLatin1String("500")) {
                // Writes still under way have to finish first, or the rows read next could show
                // the printed quantities from before the void.
                QVERIFY(awaitTask(order.settleOrderWrites()));
                const Json rows = stored()["orderItems"];
                QCOMPARE(rows.size(), size_t(2));
                for (const Json& row : rows)
                    QCOMPARE(row["printedQuantity"].get<double>(), kitchenDown ? row["quantity"].get<double>() : 0.0);
            }
            // Puts the working printer back, so the cancellations still owed can print with the
            // next void. Nothing changes where it was never down.
            m_state->settings().printerLocationConfigs[0] = networkLocation("Kitchen", m_kitchen.port());
            // Once the back office can tell what landed, the cashier's void goes through.
            for (int tries = 0; tries < 100 && order.activeOrderId(); ++tries) {
                awaitTask(order.voidOrder());
                if (order.activeOrderId())
                    QTest::qWait(50);
            }
            QVERIFY(!order.activeOrderId());
        }

        QCOMPARE(saleRecords::text(stored()["status"]), QStringLiteral("Voided"));
        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        // A failed send prints everything again, also at the station that took it the first time.
        QVERIFY(m_bar.waitForJobs(barJobs + (kitchenDown ? 2 : 1)));
        // The kitchen gets its cancellation once in each row, from the first void or, when it was
        // down, from the one that landed. The bar gets 1 job, or 2 in the kitchen-down row, where
        // both voids printed there.
        QCOMPARE(m_kitchen.settledJobCount(), kitchenJobs + 1);
        QCOMPARE(m_bar.settledJobCount(), barJobs + (kitchenDown ? 2 : 1));
        QVERIFY(order.items().isEmpty() && order.pendingCancellations().isEmpty());
    }

    // The back office answers 500 when the order is read back. The send then goes by the cart's
    // own count, 1 - 0 = 1, so the kitchen is not kept waiting by a back office error.
    void failedReadBackStillSends()
    {
        kit::seed(m_state->order()).activeOrderId = 4242;
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders/4242"}, {"status", 500}}));
        kit::seed(m_state->order()).items = {line(1, "Burger", 4, QStringLiteral("Kitchen"), 1, 0)};
        const int kitchenJobs = m_kitchen.jobCount();

        QVERIFY(awaitTask(m_state->order().sendToKitchen()));

        QVERIFY(m_kitchen.waitForJobs(kitchenJobs + 1));
        QCOMPARE(printed(*m_state), QList<double>({1}));
    }
};

// The class with Q_OBJECT is defined in a source file rather than a header, so its generated moc
// code is included at the end, after the class is complete.
KIRRALO_TEST_MAIN(TestKitchenSend)
} // namespace test_kitchen_send
#include "test_kitchen_send.moc"
