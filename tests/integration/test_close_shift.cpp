/*
 * Runs the close of a shift from the request to the printed paper, against a scripted back office
 * and a virtual network printer. Small builders make orders, order lines, ledger rows and a fixed
 * shift, which the tests either serve through the back office or feed straight into the figure and
 * layout code. Tests of the whole path compare the bytes that reached the printer with bytes
 * rebuilt from the same inputs, so clock, orders and movements must match on both sides. The tests
 * share one environment but get a new store each, and each takes the job count, and where needed a
 * cleared journal, before the step it measures.
 */
#include "builders.h"
#include "checkout_seed.h"
#include "integration_fixture.h"
#include "models/membership_transaction.h"
#include "order_seed.h"
#include "printing/close_shift_report_figures.h"
#include "printing/close_shift_report_layout.h"
#include "printing/raw_tcp_sender.h"
#include "sale_records.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/log_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "tables_seed.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

namespace test_close_shift {

// Closing a shift against the stand-in back office and the close-shift report on a virtual
// network printer: the close comes first and the report follows only an accepted close; the
// report's figures, pages and bytes.
namespace {
using Json = nlohmann::ordered_json;
using Figures = CloseShiftFigures;

// Throws when the value is not a JSON string, so a journal or ledger field of the wrong type fails
// the test instead of turning into empty text.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// The shift id is passed as JSON and not as an int, so that a test can make an order with a
// numeric id, with an id held as text, or with none at all.
Json order(int id, const char* status, const Json& shiftId, const char* payment, double total,
           const Json& items = Json::array(), double subTotal = 0, double discount = 0)
{
    Json o{{"id", id},
           {"orderNumber", "INV-" + std::to_string(id)},
           {"status", status},
           {"paymentMethod", payment},
           {"totalAmount", total},
           {"subTotal", subTotal},
           {"discountAmount", discount},
           {"orderItems", items}};
    // A null shift id leaves the key out entirely. Readers therefore have to ask whether the key
    // exists before they compare it, as ordersOf does.
    if (!shiftId.is_null())
        o["shiftId"] = shiftId;
    return o;
}

// The unit price is derived from the line's subtotal: 2 pieces for 5 give 2.5. A quantity of zero
// or less gives a unit price of 0, which avoids the division.
Json line(int productId, const char* name, double qty, double subTotal, double discount = 0)
{
    return Json{{"productId", productId}, {"productName", name},
                {"quantity", qty},        {"unitPrice", qty > 0 ? subTotal / qty : 0},
                {"subTotal", subTotal},   {"discountAmount", discount}};
}

// Builds a ledger row with no cashier named; tests that need one set operationBy afterwards.
// Without a time the row belongs to no window, which tenderTallies uses to check that it is left
// out of the totals.
MembershipTransaction movement(int id, const QString& type, double amount, const QString& tender,
                               std::optional<QDateTime> at)
{
    MembershipTransaction t;
    t.id = id;
    // The conversion lets tests write the type in different spellings, such as "Top-Up", "TOPUP"
    // or "registration_fee", and get the same type for each spelling of it.
    t.transactionType = storedMembershipTransactionType(type); // as the ledger is read
    t.amount = amount;
    t.paymentMethod = tender;
    t.createdAt = at;
    return t;
}

// Compares only the start of a message, because a failure line carries its reason after the fixed
// words. init() empties the log, so a match comes from the running test.
bool logged(const QString& start)
{
    for (const LogEntry& entry : LogService::logs()) {
        if (entry.message.startsWith(start))
            return true;
    }
    return false;
}

// Shift 7 of 5 January 2026, 08:00 to 16:00 business time, float $20 and 40.000 riel.
Shift dayShift(bool closed)
{
    // The times are marked UTC but hold business wall-clock time. endTimeOfTheReport relies on
    // this: a clock at 11:00 real UTC equals an end time written here as 18:00.
    Shift s;
    s.id = 7;
    s.startTime = QDateTime(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    // A shift counts as open as long as it has no end time; the report and the membership window
    // then use the current time instead.
    if (closed)
        s.endTime = QDateTime(QDate(2026, 1, 5), QTime(16, 0), Qt::UTC);
    s.openingBalance = 20;
    s.openingBalanceKhr = 40000;
    return s;
}

// Supplies all that Figures::compute needs without a store or a back office. At the rate of 4000
// the float of 40.000 riel is worth $10, so the opening total is $30.
Figures::Input input(const QList<Json>& orders, const QList<MembershipTransaction>& movements = {})
{
    Figures::Input in;
    in.shift = dayShift(true);
    in.orders = orders;
    in.transactions = movements;
    in.exchangeRate = 4000;
    // One hour after the closed shift's end, so a test can tell whether a window was measured from
    // the end of the shift or from now.
    in.now = QDateTime(QDate(2026, 1, 5), QTime(17, 0), Qt::UTC);
    in.uncategorisedLabel = QStringLiteral("Uncategorized");
    // Products 1 and 2 share a category and 3 has its own. Any other id has no category, and its
    // lines are gathered under the label set above.
    in.categoryOf = [](int id, const QString&, double) -> std::optional<QString> {
        if (id == 1 || id == 2)
            return QStringLiteral("Coffee");
        if (id == 3)
            return QStringLiteral("Bakery");
        return std::nullopt;
    };
    return in;
}

// The raster commands of a job, in order: for each image its header's width byte and height.
struct Raster {
    int centreCommands = 0;
    int kanjiCancels = 0;
    QList<int> widthsInBytes;
    QList<int> heights;
    bool endsWithCut = false;
};
// Walks the job from picture to picture by the sizes in the headers, so the result tells how many
// pictures the printer would draw and whether each header agrees with its data.
Raster readRaster(const QByteArray& bytes)
{
    Raster r;
    r.centreCommands = bytes.count(QByteArray("\x1B\x61\x31", 3));
    int at = 0;
    // The length of 6 is given explicitly because the pattern ends in a zero byte, which would
    // otherwise be taken as the end of the string. The match covers FS . and the start of the
    // raster command together, so a picture without its FS . is not counted.
    while ((at = bytes.indexOf(QByteArray("\x1C\x2E\x1D\x76\x30\x00", 6), at)) >= 0) {
        ++r.kanjiCancels;
        // Width and height are stored low byte first. The casts to quint8 keep bytes of 0x80 and
        // above from turning negative where char is signed.
        const int widthBytes = quint8(bytes[at + 6]) | (quint8(bytes[at + 7]) << 8);
        const int height = quint8(bytes[at + 8]) | (quint8(bytes[at + 9]) << 8);
        r.widthsInBytes << widthBytes;
        r.heights << height;
        // Jumps over the 10 header bytes and the picture itself, so that picture data that happens
        // to look like a command is not counted. A picture 48 bytes wide and 100 dots high moves
        // the position on by 4810.
        at += 10 + widthBytes * height;
    }
    // The job must end with exactly this tail, five line feeds and then the cut; a single byte
    // after the cut makes this false.
    r.endsWithCut = bytes.endsWith(QByteArray("\x0A\x0A\x0A\x0A\x0A\x1D\x56\x30", 8));
    return r;
}
} // namespace

// Each test gets a new PosState, while the environment with its back office and printer lives as
// long as the class. Records of earlier tests can therefore still be there, so tests compare job
// counts with a starting value, and some use cashiers of their own.
class TestCloseShift : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.printers = 1}};
    // This and the printer reference point into m_env, so m_env has to stay declared above them:
    // members are initialised in the order of declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();
    VirtualPrinterFixture& m_printer = m_env.printer();
    // Held by pointer so that cleanup() can end it before the final check, and so that a test can
    // restart the till in mid-run on the same data folder.
    std::unique_ptr<PosState> m_state;
    // The space and the slash are deliberate test material: they have to be percent-encoded when
    // the id becomes part of a request path.
    const QString m_cashier = QStringLiteral("Sok Dara/2");

    // Returns all requests since the last journal reset, in order, as "METHOD path". A test that
    // compares the full list must reset the journal just before the action.
    QStringList requests()
    {
        QStringList out;
        for (const Json& entry : m_backoffice.settledJournal())
            out << text(entry["method"]) + QLatin1Char(' ') + text(entry["path"]);
        return out;
    }

    // Opens with the same float as dayShift(), $20 and 40.000 riel. If no shift became active a
    // default Shift comes back, which is why several callers check the id before going on.
    Shift openShift()
    {
        awaitTask(m_state->shifts().openShift(20, 40000));
        return m_state->shifts().activeShift.value_or(Shift{});
    }

    // Replaces the answer to the order list with exactly these orders. This way a test can serve
    // records of a kind the till itself would not create, such as a shift id or a total held as
    // text.
    void scriptOrders(const Json& orders)
    {
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 200}, {"body", orders.dump()}, {"times", -1}}));
    }

    // Sets the expected selection: the id must be present and be a number. JSON text "7" is not
    // equal to the number 7, so an order holding its shift id as text is left out.
    QList<Json> ordersOf(const Json& orders, int shiftId)
    {
        QList<Json> out;
        for (const Json& o : orders) {
            // The key is checked first because reading a missing key of a const JSON object is not
            // allowed.
            if (o.contains("shiftId") && o["shiftId"] == shiftId)
                out << o;
        }
        return out;
    }

private slots:
    void init()
    {
        QVERIFY(m_env.prepare());
        QVERIFY(m_backoffice.resetJournal());
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->session().cashierId = m_cashier;
        m_state->session().loggedInUserFullName = QStringLiteral("Sok Dara");
        m_state->profile().active.storeName = QStringLiteral("Mekong Café");
        // Gives the report its destination. Tests about stores that print no report overwrite this
        // entry.
        m_state->settings().printerLocationConfigs = {
            kit::networkPrinter(QStringLiteral("Cashier Printer"), m_printer.port())};
        // Done last, so that messages written while the store was being set up cannot satisfy a
        // later logged() check.
        LogService::clear();
    }

    void cleanup()
    {
        // The back office outlives the test, so a shift left open there would still be open for
        // the same cashier in the next one. The close goes straight through the API, which ends
        // the shift without starting a report.
        if (m_state && m_state->shifts().activeShift)
            awaitTask(m_state->api().closeShift(m_state->shifts().activeShift->id, std::nullopt, 0, 0));
        // The store has to be gone before the environment makes its final check.
        m_state.reset();
        m_env.verifyNothingReopened();
    }

    // The close goes out first; the report of the shift as the cashier saw it follows, once.
    void acceptedCloseThenOneReport()
    {
        // The shift passed in has no end time, so its report shows the current time. With the
        // clock fixed, the paper printed during the close and the one rebuilt below carry the same
        // time.
        const FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC));
        const Shift shown = openShift();
        QVERIFY(shown.id > 0);
        const Json orders = Json::array(
            {order(1, "Invoice", shown.id, "Cash", 5, Json::array({line(9, "Latte", 2, 5)}), 5),
             order(2, "Invoice", shown.id + 100, "Card", 9), order(3, "Invoice", std::to_string(shown.id), "Card", 9)});
        scriptOrders(orders);
        // The empty ledger matches the empty movement list given to the rebuilt report below; rows
        // left by other tests would make the two differ.
        QVERIFY(m_backoffice.script(
            Json{{"method", "GET"}, {"path", "/api/membership-cards/transactions"}, {"status", 200}, {"body", "[]"}}));
        // Drops the requests for opening the shift, so that the first entry of the journal is the
        // close itself.
        QVERIFY(m_backoffice.resetJournal());
        const int jobs = m_printer.jobCount();

        // The note has spaces at both ends on purpose; the request body checked below must carry
        // it untrimmed.
        const bool closed = awaitTask(m_state->shifts().closeShiftAndPrintReport(
            shown, QStringLiteral("English"), QStringLiteral(" short 1$ "), 24.5, 8000));

        QVERIFY(closed);
        QVERIFY(!m_state->shifts().activeShift);
        QCOMPARE(m_state->shifts().closedShifts.size(), 1);
        QCOMPARE(m_state->shifts().closedShifts.first(), shown);
        const QStringList sent = requests();
        QCOMPARE(sent.value(0), QStringLiteral("POST /api/shifts/%1/close").arg(shown.id));
        // Only the two requests directly after the close are compared, so the test allows further
        // requests after them.
        QCOMPARE(
            sent.mid(1, 2),
            (QStringList{QStringLiteral("GET /api/orders"), QStringLiteral("GET /api/membership-cards/transactions")}));
        const Json body = Json::parse(m_backoffice.settledJournal()[0]["body"].get<std::string>());
        // Numbers compare by value, so 8000 and 8000.0 are equal. The order of the keys counts as
        // well, because ordered_json keeps its members as a sequence.
        QCOMPARE(body, (Json{{"closingBalance", 24.5}, {"closingBalanceKhr", 8000.0}, {"notes", " short 1$ "}}));

        // Waiting for the first job and then comparing the settled count are both needed: the
        // first shows that a report came, the second that no other followed it.
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        QCOMPARE(m_printer.settledJobCount(), jobs + 1);
        // Only the order carrying this shift's id as a number counts.
        const QByteArray expected = m_state->shifts().generateCloseShiftReportBytes(
            shown, ordersOf(orders, shown.id), QStringLiteral("English"), false, {}, 24.5, 8000);
        QVERIFY2(m_printer.bytes(jobs + 1) == expected, "the report printed is not the one expected");
        QVERIFY(logged(QStringLiteral("Close Shift Report printed to network printer.")));
    }

    // A refused close prints nothing and leaves the shift open; the retry prints one report.
    void refusedClosePrintsNothingAndRetryPrintsOnce()
    {
        const Shift shown = openShift();
        scriptOrders(Json::array());
        // The refusal is scripted for one request only, so the second attempt below gets the back
        // office's normal answer.
        QVERIFY(m_backoffice.script(Json{{"method", "POST"},
                                         {"path", QStringLiteral("/api/shifts/%1/close").arg(shown.id).toStdString()},
                                         {"status", 409},
                                         {"body", "Cash count pending"},
                                         {"times", 1}}));
        QVERIFY(m_backoffice.resetJournal());
        const int jobs = m_printer.jobCount();

        // Stays empty if the close does not throw, so the comparison after the catch also fails
        // when the refusal is silently swallowed.
        QString failure;
        try {
            awaitTask(m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("Khmer"), QString(), 10, 0));
        } catch (const ApiError& error) {
            failure = error.message();
        }
        QCOMPARE(failure, QStringLiteral("Failed to close shift: Cash count pending (HTTP 409)"));
        // The shift must still be the active one, unchanged, since the retry depends on it.
        QCOMPARE(m_state->shifts().activeShift, std::optional<Shift>(shown));
        QVERIFY(m_state->shifts().closedShifts.isEmpty());
        // The close is the only request: orders and ledger are not read until the back office has
        // accepted it.
        QCOMPARE(requests(), QStringList{QStringLiteral("POST /api/shifts/%1/close").arg(shown.id)});
        QCOMPARE(m_printer.settledJobCount(), jobs);

        // Nothing has to be reset after the refusal; the same call with the same arguments
        // succeeds.
        QVERIFY(
            awaitTask(m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("Khmer"), QString(), 10, 0)));
        QVERIFY(m_printer.waitForJobs(jobs + 1));
        QCOMPARE(m_printer.settledJobCount(), jobs + 1);

        // With the shift gone a further attempt sends and prints nothing.
        QVERIFY(
            !awaitTask(m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("Khmer"), QString(), 10, 0)));
        QCOMPARE(m_printer.settledJobCount(), jobs + 1);
    }

    // A Cashier Printer set to "None", or none configured while the built-in printer is off: the
    // store prints no report and the back office is not asked for one.
    void storeWithoutReportPrintingGetsNone_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("set to None") << true;
        QTest::newRow("no entry, built-in printer off") << false;
    }
    void storeWithoutReportPrintingGetsNone()
    {
        QFETCH(bool, listed);
        if (listed)
            m_state->settings().printerLocationConfigs = {
                // Here an entry exists and says "None", whereas the other row has no entry at all.
                // Both must lead to the same result.
                kit::printerLocation(QStringLiteral("Cashier Printer"), QStringLiteral("None"))};
        else
            m_state->settings().printerLocationConfigs.clear();
        // This is what switches the built-in printer off. It matters for the row without an entry,
        // where no Cashier Printer setting decides the matter.
        m_state->settings().printerConnectionType = PrinterKind::network80mm;
        const Shift shown = openShift();
        QVERIFY(m_backoffice.resetJournal());
        const int jobs = m_printer.jobCount();

        QVERIFY(
            awaitTask(m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("English"), QString(), 0, 0)));

        // A full comparison of the list, so reading orders or ledger for a report that nobody
        // prints would fail here.
        QCOMPARE(requests(), QStringList{QStringLiteral("POST /api/shifts/%1/close").arg(shown.id)});
        QCOMPARE(m_printer.settledJobCount(), jobs);
    }

    // An order holding a number as text stops the report, not the close; no partial report goes out.
    void damagedOrderPrintsNoReport()
    {
        const Shift shown = openShift();
        Json bad = order(1, "Invoice", shown.id, "Cash", 5);
        // Replaces the number with text of the same look. The figures refuse it and throw instead
        // of converting it, see wrongTypesFail.
        bad["totalAmount"] = "5.00";
        scriptOrders(Json::array({bad}));
        const int jobs = m_printer.jobCount();
        // Still true, because the close was already accepted when the report failed. The failure
        // shows only in the log.
        QVERIFY(
            awaitTask(m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("English"), QString(), 0, 0)));
        QVERIFY(logged(QStringLiteral("Failed to print Close Shift Report: ")));
        QCOMPARE(m_printer.settledJobCount(), jobs);
    }

    // The call gives false instead of throwing, and no request leaves the till.
    void closeWithoutShiftSendsNothing()
    {
        QVERIFY(m_backoffice.resetJournal());
        QSignalSpy notified(&m_state->shifts(), &Shifts::changed);
        QVERIFY(!awaitTask(m_state->shifts().closeShift(QString(), 1, 1)));
        // Listeners are told exactly twice during the attempt, although it sends nothing.
        QCOMPARE(notified.size(), 2);
        QVERIFY(requests().isEmpty());
    }

    // The re-read of the open shift goes to the cashier's own path; orders that still wait for
    // payment are those of this shift, or without a shift of this cashier.
    void unclearedOrdersOfTheShift()
    {
        const Shift shown = openShift();
        const Json orders = Json::array({
            order(1, "Pending", shown.id, "Cash", 1),
            order(2, "Billing", nullptr, "Cash", 1),      // no shift, this cashier (below)
            order(3, "Billing", nullptr, "Cash", 1),      // no shift, another cashier
            order(4, "Pending", shown.id + 1, "Cash", 1), // another shift
            order(5, "Invoice", shown.id, "Cash", 1), order(6, "Editing", shown.id, "Cash", 1),
            order(7, "pending", shown.id, "Cash", 1), // the words are exact
        });
        // order() sets no cashier, so the two orders without a shift get theirs here. That name
        // alone decides between them: order 2 belongs to this cashier, order 3 does not.
        Json scripted = orders;
        scripted[1]["cashierId"] = m_cashier.toStdString();
        scripted[2]["cashierId"] = "someone else";
        scriptOrders(scripted);
        QVERIFY(m_backoffice.resetJournal());

        const QList<Json> found = awaitTask(m_state->shifts().findUnclearedOrders());

        QList<int> ids;
        for (const Json& o : found)
            ids << o["id"].get<int>();
        // Pending, Billing and Editing count as waiting. Order 4 falls out by its shift, order 5
        // because it is already invoiced and order 7 because "pending" in small letters is not the
        // status word.
        QCOMPARE(ids, (QList<int>{1, 2, 6}));
        // The space becomes %20 and the slash %2F. An unencoded slash would split the id into two
        // path segments and ask for something else.
        QCOMPARE(requests().value(0), QStringLiteral("GET /api/shifts/active/Sok%20Dara%2F2"));
    }

    // A check that cannot run never blocks the close.
    void failedOrderReadBlocksNothing()
    {
        openShift();
        QVERIFY(m_backoffice.script(Json{{"method", "GET"}, {"path", "/api/orders"}, {"status", 500}, {"times", -1}}));
        // awaitTask passes on an error thrown by the task, so this line also proves that the
        // failed read ends as an empty list and not as an exception.
        QVERIFY(awaitTask(m_state->shifts().findUnclearedOrders()).isEmpty());
        QVERIFY(m_state->shifts().activeShift.has_value());
    }

    // A manager tops a card up twice at another till while this shift is open: that cash went
    // into the other drawer. The close form and the paper both expect this drawer's float, its
    // cash sale and this cashier's own top-up and withdrawal, and agree to the cent.
    void anotherTillsTopUpsStayOffThisShift()
    {
        const Shift opened = openShift();
        QVERIFY(opened.id > 0);
        m_state->profile().active.baseCurrency = CurrencyCode::usd;
        m_state->profile().active.exchangeRate = 4000;
        m_state->order().presetServiceType(ServiceType::takeaway);
        // Without tax the sale is exactly the item's price of 3.3, the figure that the drawer
        // amounts below are built on.
        m_state->settings().enableTax = false;
        kit::seed(m_state->order()).items = {kit::addedLine(1, QStringLiteral("Iced Tea"), 3.3, 1)};
        // $5 is handed over for a sale of 3.3. Only the 3.3 may show up in the cash sales, not the
        // amount received.
        kit::seed(m_state->checkout()).cashReceived = 5;
        QVERIFY(awaitTask(m_state->saleCompletion().finalizePayment()).completed);

        const QString manager = QStringLiteral("Manager/9");
        // Declared before the till that uses it, so the folder is removed only after that till has
        // been destroyed.
        QTemporaryDir otherFolder;
        const auto otherTill = saleRecords::makeTill(m_backoffice, {.dataDir = otherFolder.path(), .cashier = manager});
        // Hides the ledger row builder of the same name in this test; this one makes the request
        // for a card movement and not a stored row.
        auto movement = [](double amount) {
            CardMovement m;
            m.cardNumber = QStringLiteral("MB-0001");
            m.amount = amount;
            m.paymentMethod = QStringLiteral("Cash");
            return m;
        };
        // The manager's two top-ups put $20 into the other drawer. This cashier's 5 in and 2 out
        // leave a net 3 in this one, so any mix-up shows in the amounts.
        awaitTask(otherTill->membership().topUp(movement(10)));
        awaitTask(otherTill->membership().topUp(movement(10)));
        awaitTask(m_state->membership().topUp(movement(5)));
        awaitTask(m_state->membership().withdraw(movement(2)));
        // The back office holds all four, each with who made it.
        QMap<QString, QStringList> ledger;
        const Json stored = m_backoffice.data();
        // Rows that name no one are skipped, since they cannot be assigned to a cashier here.
        for (const Json& row : stored["membershipTransactions"]) {
            if (row["operationBy"].is_string())
                ledger[text(row["operationBy"])]
                    << text(row["transactionType"]) + QLatin1Char(' ') + QString::number(row["amount"].get<double>());
        }
        QCOMPARE(ledger.value(manager), (QStringList{QStringLiteral("TopUp 10"), QStringLiteral("TopUp 10")}));
        QCOMPARE(ledger.value(m_cashier), (QStringList{QStringLiteral("TopUp 5"), QStringLiteral("Withdraw 2")}));

        // What the close form shows: the shift read again, and the cash of its own card movements.
        QVERIFY(awaitTask(m_state->shifts().findUnclearedOrders()).isEmpty());
        // Taken after the check for uncleared orders, because that check reads the shift again.
        // The copy from opening time would not yet know the cash sale.
        const Shift shown = m_state->shifts().activeShift.value_or(Shift{});
        QCOMPARE(shown.cashSales, 3.3);
        const double cardCash = awaitTask(m_state->shifts().readMembershipCash(shown));
        // Top-up 5 less withdrawal 2; the manager's 20 are not in it.
        QCOMPARE(cardCash, 3.0);
        // 20 + 40000 / 4000 + 3.3 + 3 = 36.3. The same amount is then handed in as the counted
        // cash, so the paper has to show no difference.
        const double formExpected = shown.openingBalance + shown.openingBalanceKhr / 4000 + shown.cashSales + cardCash;

        // Fixed only now, at the real time, so that the movements just made lie before it and the
        // printed and rebuilt papers show the same time.
        const FixedClock clock(QDateTime::currentDateTimeUtc());
        const int jobs = m_printer.jobCount();
        QVERIFY(awaitTask(
            m_state->shifts().closeShiftAndPrintReport(shown, QStringLiteral("English"), QString(), formExpected, 0)));
        QVERIFY(m_printer.waitForJobs(jobs + 1));

        QList<Json> orders;
        for (const Json& o : awaitTask(m_state->api().fetchOrders())) {
            if (o["shiftId"] == shown.id)
                orders << o;
        }
        QCOMPARE(orders.size(), 1);
        // Read with the same selection the report uses; the count of 2 confirms that the manager's
        // rows are left out.
        const QList<MembershipTransaction> own = awaitTask(m_state->shifts().readShiftMovements(shown));
        QCOMPARE(own.size(), 2);
        const Figures paper = m_state->shifts().closeShiftFigures(shown, orders, own, formExpected, 0);
        QCOMPARE(paper.topUp.count, 1);
        QCOMPARE(paper.topUp.amount, 5.0);
        QCOMPARE(paper.withdrawal.amount, 2.0);
        // The sale of 3.3 plus the net card cash of 3.0; the withdrawal lowers the cash tender.
        QCOMPARE(paper.cash.amount, 3.3 + 3.0);
        QCOMPARE(paper.expectedCash, formExpected);
        // Compared with half a cent because the difference should be zero, and the relative
        // comparison that QCOMPARE makes for doubles is of no use near zero.
        QVERIFY2(std::abs(paper.difference) < 0.005, qPrintable(QString::number(paper.difference)));
        const QByteArray printed = m_state->shifts().generateCloseShiftReportBytes(
            shown, orders, QStringLiteral("English"), false, own, formExpected, 0);
        QVERIFY2(m_printer.bytes(jobs + 1) == printed, "the report printed is not the one of this shift's movements");
    }

    // An order opened on one till's shift and paid in cash on another till: the sale is booked
    // to the drawer that took the money. Each till's drawer figure, sales history and close paper
    // then match the cash it holds, as the back office records them.
    void cashIsCountedInTheDrawerThatTookIt()
    {
        const TableModel tableThree = kit::table(3, QStringLiteral("T3"));
        // Both tills need the same currency, rate, table and tax setting, so that they see the
        // same order and its total stays at 2.75.
        const auto prepareTill = [&](PosState& till) {
            till.profile().active.baseCurrency = CurrencyCode::usd;
            till.profile().active.exchangeRate = 4000;
            till.order().presetServiceType(ServiceType::dineIn);
            kit::seed(till.tables()).selectedTable = tableThree;
            till.settings().enableTax = false;
        };
        // Till 2: this fixture's store, its cashier opens the order on table 3. Cashiers of this
        // case's own: the ledger's movements of other cases stay out of both drawers.
        PosState& opener = *m_state;
        const QString openerCashier = QStringLiteral("Dara/2");
        // Set before the shift is opened, because the shift belongs to the cashier who is logged
        // in at that moment.
        opener.session().cashierId = openerCashier;
        prepareTill(opener);
        const Shift openerShift = openShift();
        QVERIFY(openerShift.id > 0);
        QVERIFY(saleRecords::pushCart(opener, {kit::addedLine(7, QStringLiteral("Mocha"), 2.75, 1)}));
        // The id that must stay the same to the end: the other till has to pay this very order and
        // not create a second one.
        const int orderId = *opener.order().activeOrderId();

        // Till 1: another cashier with a shift of their own takes the table's order and the cash.
        QTemporaryDir payerFolder;
        const QString payerCashier = QStringLiteral("Sokha/1");
        // Both tills print to the same virtual printer, so one job count covers the papers of both
        // drawers.
        const auto payerTill = saleRecords::makeTill(
            m_backoffice,
            {.dataDir = payerFolder.path(), .cashier = payerCashier, .cashierPrinterPort = m_printer.port()});
        PosState& payer = *payerTill;
        prepareTill(payer);
        // The float differs from the opener's, $30 and no riel, so a paper made from the wrong
        // shift would not balance.
        awaitTask(payer.shifts().openShift(30, 0));
        const Shift payerShift = payer.shifts().activeShift.value_or(Shift{});
        QVERIFY(payerShift.id > 0 && payerShift.id != openerShift.id);
        // Picks the open order up by its table, the way the second till finds an order it did not
        // open itself.
        awaitTask(payer.order().loadTableOrder(tableThree, std::nullopt));
        QCOMPARE(payer.order().activeOrderId(), std::optional<int>(orderId));
        saleRecords::chooseTender(payer.checkout(), QStringLiteral("Cash"));
        const SaleCompletion::Result paid = awaitTask(payer.saleCompletion().finalizePayment());
        QVERIFY2(paid.completed, qPrintable(paid.message()));

        // The back office holds one invoice, of the cashier who took the money, in their shift.
        const Json stored = awaitTask(m_state->api().fetchOrderById(orderId)).value_or(Json::object());
        QCOMPARE(text(stored["status"]), QStringLiteral("Invoice"));
        QCOMPARE(text(stored["cashierId"]), payerCashier);
        // The order was opened in the other shift, so this shows that payment moved it to the
        // shift of the till that took the cash.
        QCOMPARE(stored["shiftId"].get<int>(), payerShift.id);
        QCOMPARE(stored["totalAmount"].get<double>(), 2.75);
        // The drawer figure the paying till shows, and each shift as the back office reports it.
        QCOMPARE(payer.shifts().activeShift.value_or(Shift{}).cashSales, 2.75);
        // Asks the back office directly instead of reading a till's own copy, so a figure that is
        // right only on the till would be noticed.
        const auto shiftOf = [this](const QString& cashier) {
            return awaitTask(m_state->api().fetchActiveShift(cashier)).value_or(Shift{});
        };
        QCOMPARE(shiftOf(payerCashier).cashSales, 2.75);
        QCOMPARE(shiftOf(openerCashier).cashSales, 0.0);
        // The sale is in the paying till's current-shift history, and not in the opener's.
        for (PosState* till : {&payer, &opener}) {
            // The filter is set before the fetch, so that the list checked below is the one for
            // the current shift.
            till->shifts().historyFilter = Shifts::HistoryFilter::currentShift;
            awaitTask(till->shifts().fetchHistoryOrders());
        }
        QCOMPARE(payer.shifts().filteredHistoryOrders.size(), 1);
        QCOMPARE(payer.shifts().filteredHistoryOrders.first()["id"].get<int>(), orderId);
        QVERIFY(opener.shifts().filteredHistoryOrders.isEmpty());

        // Each drawer counted as it stands, the paying one with the $2.75 in it: each paper
        // printed from the back office's records shows no difference.
        struct Drawer {
            PosState* till;
            double countedUsd;
            double countedKhr;
            int cashCount;
        };
        const FixedClock clock(QDateTime::currentDateTimeUtc()); // the paper's end time, printed and rebuilt
        // The paying till holds its float of 30 plus 2.75, in dollars only. The opener still holds
        // its untouched float, $20 and 40.000 riel, worth $30, and has no cash sale to count.
        for (const Drawer& drawer : {Drawer{&payer, 32.75, 0, 1}, Drawer{&opener, 20, 40000, 0}}) {
            PosState& till = *drawer.till;
            // The paid order no longer waits for anything in either shift. The call also refreshes
            // the shift, so the copy taken next has the current cash sales.
            QVERIFY(awaitTask(till.shifts().findUnclearedOrders()).isEmpty());
            const Shift shown = till.shifts().activeShift.value_or(Shift{});
            const double cardCash = awaitTask(till.shifts().readMembershipCash(shown));
            // The sale's drawer kick may still be on its way to the printer: it is not the paper.
            const int jobs = m_printer.settledJobCount();
            QVERIFY(awaitTask(till.shifts().closeShiftAndPrintReport(shown, QStringLiteral("English"), QString(),
                                                                     drawer.countedUsd, drawer.countedKhr)));
            QVERIFY(m_printer.waitForJobs(jobs + 1));
            // Taken from the back office's stored data and not from either till, so the rebuilt
            // paper depends on the shift id recorded there.
            const QList<Json> orders = ordersOf(m_backoffice.data()["orders"], shown.id);
            QCOMPARE(orders.size(), drawer.cashCount);
            const QList<MembershipTransaction> own = awaitTask(till.shifts().readShiftMovements(shown));
            const Figures paper =
                till.shifts().closeShiftFigures(shown, orders, own, drawer.countedUsd, drawer.countedKhr);
            QCOMPARE(paper.cash.count, drawer.cashCount);
            // Gives 30 + 2.75 = 32.75 for the paying till and 20 + 10 = 30 for the opener, the
            // amounts counted above.
            QCOMPARE(paper.expectedCash,
                     shown.openingBalance + shown.openingBalanceKhr / 4000 + shown.cashSales + cardCash);
            QVERIFY2(std::abs(paper.difference) < 0.005, qPrintable(QString::number(paper.difference)));
            const QByteArray printed = till.shifts().generateCloseShiftReportBytes(
                shown, orders, QStringLiteral("English"), false, own, drawer.countedUsd, drawer.countedKhr);
            QVERIFY2(m_printer.bytes(jobs + 1) == printed, "the report printed is not the one of this drawer");
        }
    }

    // Which ledger rows are the shift's: made by its cashier, or, where the back office names no
    // one, noted by this terminal in this shift (type, amount and tender; one row per note).
    void shiftMovements_data()
    {
        QTest::addColumn<QString>("by"); // empty: the row names no one
        QTest::addColumn<QString>("rowType");
        QTest::addColumn<QString>("rowTender");
        QTest::addColumn<int>("rows");          // identical rows in the ledger
        QTest::addColumn<QString>("notedType"); // empty: nothing noted
        QTest::addColumn<double>("notedAmount");
        QTest::addColumn<QString>("notedTender");
        // dayShift() has the id 7, so a note with 7 belongs to the shift under test and one with 6
        // to another.
        QTest::addColumn<int>("notedShift");
        QTest::addColumn<int>("kept");
        const QString none;
        const QString topUp = QStringLiteral("TopUp");
        const QString cash = QStringLiteral("Cash");
        const QString me = QStringLiteral("Sok Dara/2");
        QTest::newRow("this cashier's") << me << topUp << cash << 2 << none << 0.0 << none << 0 << 2;
        // The name differs in letter case and also has spaces around it; neither stops the match.
        QTest::newRow("this cashier in other letter case")
            << QStringLiteral(" sok dara/2 ") << topUp << cash << 1 << none << 0.0 << none << 0 << 1;
        // A name on the row outweighs the note: even a note that fits in type, amount, tender and
        // shift does not claim another cashier's row.
        QTest::newRow("another cashier's, though noted here")
            << QStringLiteral("Manager/9") << topUp << cash << 1 << topUp << 10.0 << cash << 7 << 0;
        QTest::newRow("no one named, not noted") << none << topUp << cash << 1 << none << 0.0 << none << 0 << 0;
        QTest::newRow("no one named, noted here") << none << topUp << cash << 1 << topUp << 10.0 << cash << 7 << 1;
        // One note vouches for one row only. If it could be used again, the equal top-up of
        // another till would be counted here too.
        QTest::newRow("no one named, one note for two rows")
            << none << topUp << cash << 2 << topUp << 10.0 << cash << 7 << 1;
        QTest::newRow("noted in another shift") << none << topUp << cash << 1 << topUp << 10.0 << cash << 6 << 0;
        // The ledger rows of this test are all for 10, so a note of 10.5 fits none of them.
        QTest::newRow("noted with another amount") << none << topUp << cash << 1 << topUp << 10.5 << cash << 7 << 0;
        QTest::newRow("noted with another tender")
            << none << topUp << cash << 1 << topUp << 10.0 << QStringLiteral("QR") << 7 << 0;
        // The row says "Withdrawal" and "cash", the note "Withdraw" and "Cash". The type is
        // matched by meaning and the tender without regard to letter case.
        QTest::newRow("a withdrawal by either name") << none << QStringLiteral("Withdrawal") << QStringLiteral("cash")
                                                     << 1 << QStringLiteral("Withdraw") << 10.0 << cash << 7 << 1;
        QTest::newRow("a registration noted here")
            << none << QStringLiteral("Registration") << QStringLiteral("ABA KHQR") << 1
            << QStringLiteral("Registration") << 10.0 << QStringLiteral("ABA KHQR") << 7 << 1;
    }
    void shiftMovements()
    {
        QFETCH(QString, by);
        QFETCH(QString, rowType);
        QFETCH(QString, rowTender);
        QFETCH(int, rows);
        QFETCH(QString, notedType);
        QFETCH(double, notedAmount);
        QFETCH(QString, notedTender);
        QFETCH(int, notedShift);
        QFETCH(int, kept);
        const QDateTime inShift(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
        QList<MembershipTransaction> ledger;
        for (int i = 1; i <= rows; ++i) {
            MembershipTransaction row = movement(i, rowType, 10, rowTender, inShift);
            // An empty name leaves the field unset, which is how a row that names no one looks,
            // and not a row with an empty name.
            if (!by.isEmpty())
                row.operationBy = by;
            ledger << row;
        }
        // This cashier's own row, but from before the shift: never the shift's.
        MembershipTransaction early =
            movement(99, QStringLiteral("TopUp"), 10, QStringLiteral("Cash"), inShift.addDays(-1));
        // Carries the right cashier so that only its time can rule it out. If the time were
        // ignored, each data row would keep one movement more than expected.
        early.operationBy = m_cashier;
        ledger << early;
        QList<Shifts::NotedMovement> noted;
        // The text is turned into a type without a check, so the noted types in the table above
        // must be names that fromText knows.
        if (!notedType.isEmpty())
            noted << Shifts::NotedMovement{notedShift, *fromText<MembershipTransactionType>(notedType), notedAmount,
                                           notedTender, QDateTime::currentDateTimeUtc()};
        const QList<MembershipTransaction> own =
            Shifts::shiftMovements(ledger, dayShift(true), inShift, m_cashier, noted);
        QCOMPARE(own.size(), kept);
    }

    // A row naming this cashier is the movement its note stands for, wherever the ledger lists
    // it: an anonymous twin (another till's top-up of the same amount) is not counted with it.
    void namedRowUsesUpItsNote_data()
    {
        QTest::addColumn<QStringList>("rows"); // who made each $6 cash top-up, in ledger order; "-": no one named
        QTest::addColumn<int>("notes");        // $6 cash top-ups noted here in the shift
        QTest::addColumn<QStringList>("kept");
        const QString me = QStringLiteral("me");
        const QString anonymous = QStringLiteral("-");
        QTest::newRow("twin listed after") << QStringList{me, anonymous} << 1 << QStringList{me};
        // The hard case: if rows took notes simply in ledger order, the anonymous row would use up
        // the only note, and the named row would still be kept for its name, giving two instead of
        // one.
        QTest::newRow("twin listed first") << QStringList{anonymous, me} << 1 << QStringList{me};
        // The named row takes one of the two notes, which leaves the other for the anonymous row,
        // so both are kept.
        QTest::newRow("two made here, one named") << QStringList{anonymous, me} << 2 << QStringList{anonymous, me};
        // Named rows need no note to count, so both stay. Together they use up the single note,
        // and nothing is left for the anonymous row between them.
        QTest::newRow("named twice, noted once") << QStringList{me, anonymous, me} << 1 << QStringList{me, me};
    }
    void namedRowUsesUpItsNote()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, notes);
        QFETCH(QStringList, kept);
        const QDateTime inShift(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
        QList<MembershipTransaction> ledger;
        for (const QString& by : rows) {
            // Each row comes one second after the one before, so time order and ledger order agree
            // and ids stay distinct.
            MembershipTransaction row = movement(ledger.size() + 1, QStringLiteral("TopUp"), 6, QStringLiteral("Cash"),
                                                 inShift.addSecs(ledger.size()));
            if (by != QLatin1String("-"))
                row.operationBy = m_cashier;
            ledger << row;
        }
        // As many equal notes as the data row asks for. Since they do not differ, only their
        // number can decide how many anonymous rows are kept.
        const QList<Shifts::NotedMovement> noted(
            notes, Shifts::NotedMovement{7, MembershipTransactionType::topUp, 6, QStringLiteral("Cash"), inShift});
        QStringList who;
        // Turns the kept rows back into the words of the table, so the comparison checks which
        // rows were kept and in what order, not just how many.
        for (const MembershipTransaction& row :
             Shifts::shiftMovements(ledger, dayShift(true), inShift, m_cashier, noted))
            who << (row.operationBy ? QStringLiteral("me") : QStringLiteral("-"));
        QCOMPARE(who, kept);
    }

    // A registration names no cashier on the back office: the one this terminal made counts,
    // also after a restart, and the one another till made does not.
    void ownRegistrationCountsAfterARestart()
    {
        // A cashier of its own: the window reaches back before the shift, over other cases' rows.
        const QString cashier = QStringLiteral("Chan Sreyneang/3");
        // Has to be set before the shift is opened, and again after the restart, as the new store
        // is not given it by any other step of this test.
        m_state->session().cashierId = cashier;
        const Shift shown = openShift();
        QTemporaryDir otherFolder;
        const auto otherTill = saleRecords::makeTill(
            m_backoffice, {.dataDir = otherFolder.path(), .cashier = QStringLiteral("Manager/9")});
        auto registration = [](int customerId, double amount) {
            CardRegistration r;
            r.customerId = customerId;
            r.initialBalance = amount;
            r.paymentMethod = QStringLiteral("Cash");
            return r;
        };
        // The two registrations differ in amount, 7 and 4, so the check on the amount below tells
        // which of them was counted.
        awaitTask(otherTill->membership().registerCard(registration(2, 7)));
        awaitTask(m_state->membership().registerCard(registration(3, 4)));
        // As the membership part notes each movement once the back office confirmed it.
        m_state->shifts().noteCardMovement(MembershipTransactionType::registration, 4, QStringLiteral("Cash"));

        // The old store must be destroyed first. Assigning the new one directly would build it
        // while the old one still had the same data folder in use.
        m_state.reset();
        m_state = std::make_unique<PosState>(PosState::Options::quiet(m_env.storeDir()));
        m_backoffice.aim(m_state->api());
        m_state->session().cashierId = cashier;
        // The new store learns of the open shift from the back office; the id check makes sure it
        // is the same shift the note was made in.
        awaitTask(m_state->shifts().refreshActiveShift());
        QCOMPARE(m_state->shifts().activeShift.value_or(Shift{}).id, shown.id);

        const QList<MembershipTransaction> own = awaitTask(m_state->shifts().readShiftMovements(shown));
        // The ledger row names no cashier, so the only thing that can claim it is the note, which
        // must have been kept in the store's folder across the restart.
        QCOMPARE(own.size(), 1);
        QVERIFY(own.first().transactionType == MembershipTransactionType::registration);
        QCOMPARE(own.first().amount, 4.0);
        QCOMPARE(awaitTask(m_state->shifts().readMembershipCash(shown)), 4.0);

        // Without an open shift nothing is noted.
        awaitTask(m_state->shifts().closeShift(QString(), 0, 0));
        // A copy taken after the close, so the comparison shows that the later top-up added
        // nothing and removed nothing.
        const QList<Shifts::NotedMovement> before = m_state->shifts().notedMovements();
        m_state->shifts().noteCardMovement(MembershipTransactionType::topUp, 1, QStringLiteral("Cash"));
        QCOMPARE(m_state->shifts().notedMovements(), before);
    }

    // Tenders of invoiced orders and of membership movements.
    void tenderTallies()
    {
        const QDateTime inShift(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
        // Status and tender are read loosely: "INVOICE" counts as an invoice and " card " as Card.
        // The voided and the pending order are for 100 each, so counting either by mistake would
        // stand out in the cash amount.
        const QList<Json> orders{
            order(1, "Invoice", 7, "Cash", 10, Json::array(), 0, 1.5),
            order(2, "INVOICE", 7, " card ", 4),
            order(3, "Invoice", 7, "ABA KHQR", 3),
            order(4, "Invoice", 7, "Member Card", 2),
            order(5, "Invoice", 7, "Order Pass", 0),
            order(6, "Invoice", 7, "Voucher", 6),
            order(7, "Invoice", 7, "voucher", 1),
            order(8, "Invoice", 7, "", 2),
            order(9, "Voided", 7, "Cash", 100),
            order(10, "Pending", 7, "Cash", 100),
        };
        // The last two rows must not count: a payment is neither top-up, withdrawal nor
        // registration, and a row without a time cannot be placed in the shift. Each is for 50,
        // enough to show up at once.
        const QList<MembershipTransaction> movements{
            movement(1, QStringLiteral("Top-Up"), 10, QStringLiteral("Cash"), inShift),
            movement(2, QStringLiteral("Withdraw"), 4, QStringLiteral("cash"), inShift),
            movement(3, QStringLiteral("registration_fee"), 5, QStringLiteral("ABA Bank"), inShift),
            movement(4, QStringLiteral("TOPUP"), 7, QStringLiteral("Member card"), inShift),
            movement(5, QStringLiteral("topup"), 8, QStringLiteral("Visa Card"), inShift),
            movement(6, QStringLiteral("topup"), 9, QStringLiteral("cheque"), inShift),
            movement(7, QStringLiteral("Payment"), 50, QStringLiteral("Cash"), inShift),
            movement(8, QStringLiteral("topup"), 50, QStringLiteral("Cash"), std::nullopt),
        };
        Figures::Input in = input(orders, movements);
        // The expected cash takes the sales from this field of the shift and not from the orders,
        // so the test has to set it to match order 1.
        in.shift.cashSales = 10; // as the back office books the cash order to the shift
        const Figures f = Figures::compute(in);
        // Cash: order 10, top-up 10, withdrawal -4, top-up by cheque 9.
        QCOMPARE(f.cash.count, 4);
        QCOMPARE(f.cash.amount, 25.0);
        QCOMPARE(f.card.count, 2);
        // Order 2 with 4 and the top-up by "Visa Card" with 8.
        QCOMPARE(f.card.amount, 12.0);
        QCOMPARE(f.qr.count, 2);
        // The order by "ABA KHQR" with 3 and the registration by "ABA Bank" with 5; both tenders
        // count as QR.
        QCOMPARE(f.qr.amount, 8.0);
        QCOMPARE(f.membershipCard.count, 2);
        QCOMPARE(f.membershipCard.amount, 9.0);
        // The order is for 0, yet it is counted: order passes are tallied by use and not only by
        // money.
        QCOMPARE(f.orderPass.count, 1);
        // Tenders without a line of their own keep their exact spelling, so "Voucher" and
        // "voucher" stay apart, while an empty tender becomes "Other".
        QCOMPARE(f.otherTenders.size(), 3);
        QCOMPARE(f.otherTenders[0].first, QStringLiteral("Voucher"));
        QCOMPARE(f.otherTenders[1].first, QStringLiteral("voucher"));
        QCOMPARE(f.otherTenders[2].first, QStringLiteral("Other"));
        QCOMPARE(f.invoiceDiscount.count, 1);
        QCOMPARE(f.invoiceDiscount.amount, 1.5);
        // Rows 1, 4, 5 and 6, whatever they were paid with.
        QCOMPARE(f.topUp.count, 4);
        QCOMPARE(f.withdrawal.amount, 4.0);
        QCOMPARE(f.registration.count, 1);
        // 4 cash, 2 card, 2 QR, 2 membership card, 1 order pass and 3 others.
        QCOMPARE(f.allTenders().count, 14);
        // Dollar base: opening $20 + 40.000 riel at 4.000 = $30; expected $55.
        QCOMPARE(f.openingTotal, 30.0);
        // Opening 30, cash sales 10 and card cash 10 - 4 + 9 = 15.
        QCOMPARE(f.expectedCash, 55.0);
    }

    // The window reaches 300 s beyond both ends: the shift's own end, or now while it is open.
    void membershipWindow_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("counts");
        const QDateTime start(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
        const QDateTime end(QDate(2026, 1, 5), QTime(16, 0), Qt::UTC);
        // Must be the same moment that input() sets as now, since the rows for the open shift are
        // measured from it.
        const QDateTime now(QDate(2026, 1, 5), QTime(17, 0), Qt::UTC);
        QTest::newRow("299 s before the start") << true << start.addSecs(-299) << true;
        QTest::newRow("301 s before the start") << true << start.addSecs(-301) << false;
        // The limit itself still belongs to the window: 300 s counts, 301 s does not.
        QTest::newRow("300 s after the end") << true << end.addSecs(300) << true;
        // Now is 17:00, well after this row's time. It is dropped all the same, because a closed
        // shift is measured by its own end.
        QTest::newRow("after a closed shift") << true << end.addSecs(301) << false;
        QTest::newRow("open shift, up to now") << false << now.addSecs(299) << true;
        QTest::newRow("open shift, later") << false << now.addSecs(301) << false;
    }
    void membershipWindow()
    {
        QFETCH(bool, closed);
        QFETCH(QDateTime, at);
        QFETCH(bool, counts);
        Figures::Input in = input({}, {movement(1, QStringLiteral("TopUp"), 10, QStringLiteral("Cash"), at)});
        in.shift = dayShift(closed);
        QCOMPARE(Figures::compute(in).topUp.count, counts ? 1 : 0);
    }

    // Lines by category and name, scaled by the order's total over its subtotal, sorted.
    void itemsByCategory()
    {
        // Order 1 is scaled by 9 / 10 = 0.9. Order 2 has a subtotal of 0, which cannot be divided
        // by, so its lines count as they are. The voided order would add five croissants if it
        // were not left out.
        const QList<Json> orders{
            order(1, "Invoice", 7, "Cash", 9, Json::array({line(1, "Latte", 1, 5, 1), line(2, "Mocha", 3, 5)}), 10),
            order(2, "Invoice", 7, "Cash", 4,
                  Json::array({line(1, "Latte", 1, 4), line(0, "Bag", 1, 0), line(99, "Ghost", 1, 0)}), 0),
            order(3, "Invoice", 7, "Cash", 2, Json::array({line(3, "Croissant", 1, 2)}), 2),
            order(4, "Voided", 7, "Cash", 2, Json::array({line(3, "Croissant", 5, 10)}), 10),
        };
        const Figures f = Figures::compute(input(orders));
        QCOMPARE(f.groups.size(), 3);
        QCOMPARE(f.groups[0].categoryName, QStringLiteral("Bakery"));
        QCOMPARE(f.groups[1].categoryName, QStringLiteral("Coffee"));
        QCOMPARE(f.groups[2].categoryName, QStringLiteral("Uncategorized"));
        const Figures::Group& coffee = f.groups[1];
        // Mocha with 3 sold comes before Latte with 2, although Latte earned more and would be
        // first by name.
        QCOMPARE(coffee.products[0].name, QStringLiteral("Mocha"));
        QCOMPARE(coffee.products[0].total, 4.5);
        QCOMPARE(coffee.products[1].name, QStringLiteral("Latte"));
        QCOMPARE(coffee.products[1].qty, 2.0);
        QCOMPARE(coffee.products[1].total, 4.5 + 4.0); // 5 × 0.9, then 4 unscaled
        // The line's discount of 1 is scaled by the same 0.9 as its total.
        QCOMPARE(coffee.products[1].discount, 0.9);
        QCOMPARE(coffee.totalQty, 5.0);
        // Bag has the id 0 and Ghost an id without a category. Both are listed even though they
        // cost nothing.
        QCOMPARE(f.groups[2].products.size(), 2);
        // Each group takes a header row, its product rows and one closing row: Bakery 3, Coffee 4
        // and Uncategorized 4.
        QCOMPARE(f.rows.size(), 3 + 4 + 4);
        QCOMPARE(f.rows.first().kind, Figures::Row::Kind::categoryHeader);
        QCOMPARE(f.grandQty, 1 + 5 + 2.0);
    }

    void wrongTypesFail_data()
    {
        QTest::addColumn<QString>("key");
        // Holds JSON source text that is parsed in the test, so each row picks the type of the
        // value as well as the value. The inner quotes of "5" make it a string.
        QTest::addColumn<QString>("value");
        QTest::newRow("total as text") << "totalAmount"
                                       << R"("5")";
        QTest::newRow("lines not a list") << "orderItems"
                                          << R"({"a":1})";
        QTest::newRow("status a number") << "status"
                                         << "3";
    }
    void wrongTypesFail()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // Starts from a valid order and spoils one field, so the exception can only come from that
        // field.
        Json o = order(1, "Invoice", 7, "Cash", 5);
        o[key.toStdString()] = Json::parse(value.toStdString());
        QVERIFY_THROWS_EXCEPTION(std::exception, Figures::compute(input({o})));
    }

    void formats_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("usd");
        QTest::addColumn<QString>("khr");
        // Dollar amounts get two decimals and no grouping, riel amounts no decimals and dots
        // between the thousands.
        QTest::newRow("whole") << 1234567.0 << "1234567.00"
                               << "1.234.567";
        // A half is rounded away from zero, so -1.5 becomes -2 riel.
        QTest::newRow("shortage") << -1.5 << "-1.50"
                                  << "-2";
        QTest::newRow("riel shortage") << -4000.0 << "-4000.00"
                                       << "-4.000";
        QTest::newRow("small") << 999.0 << "999.00"
                               << "999";
        // 2.125 can be stored exactly in binary, so this is a true tie. Rounding ties to the even
        // digit would give 2.12 instead.
        QTest::newRow("half cent") << 2.125 << "2.13"
                                   << "2";
        // The sign is kept even when all the digits shown are zero.
        QTest::newRow("tiny negative") << -0.001 << "-0.00"
                                       << "-0";
    }
    void formats()
    {
        QFETCH(double, amount);
        QFETCH(QString, usd);
        QFETCH(QString, khr);
        QCOMPARE(CloseShiftReportLayout::fmtUsd(amount), usd);
        QCOMPARE(CloseShiftReportLayout::fmtKhr(amount), khr);
    }

    void dateTimeText()
    {
        // The clock has 12 hours without a leading zero, and midnight is written as 12. The digits
        // are those of the value passed in, not shifted to the time zone of the machine.
        QCOMPARE(CloseShiftReportLayout::formatDateTimeLocal(QDateTime(QDate(2026, 3, 5), QTime(21, 7, 3), Qt::UTC)),
                 QStringLiteral("05-03-2026 9:07:03 PM"));
        QCOMPARE(CloseShiftReportLayout::formatDateTimeLocal(QDateTime(QDate(2026, 3, 5), QTime(0, 5, 0), Qt::UTC)),
                 QStringLiteral("05-03-2026 12:05:00 AM"));
    }

    // 25 rows make one page, 26 two; nothing sold makes the empty items section. Every section
    // is one picture of the paper's width and one raster command after FS ., centred once, and a cut.
    void pagesAndBytes_data()
    {
        QTest::addColumn<int>("products");
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<int>("pictures");
        // Two pictures surround the items, and the items take one picture per page, at least one.
        // That gives 3 pictures up to 25 rows and 4 from row 26 on.
        QTest::newRow("nothing sold") << 0 << true << 3;
        // All products share one category, so a header row and a closing row are added: 23 + 2 =
        // 25.
        QTest::newRow("23 products: 25 rows") << 23 << false << 3;
        QTest::newRow("24 products: 26 rows") << 24 << true << 4;
    }
    void pagesAndBytes()
    {
        QFETCH(int, products);
        QFETCH(bool, is58mm);
        QFETCH(int, pictures);
        Json items = Json::array();
        // The names differ so that each product keeps a row of its own; equal names would be
        // merged into one and the page would never fill.
        for (int i = 0; i < products; ++i)
            items.push_back(line(1, ("Item " + std::to_string(i)).c_str(), 1, 1));
        const Figures f = Figures::compute(input({order(1, "Invoice", 7, "Cash", products, items, products)}));
        CloseShiftReportLayout::Context context;
        context.is58mm = is58mm;
        const QList<QImage> images = CloseShiftReportLayout::renderSections(f, context);
        QCOMPARE(images.size(), pictures);
        for (const QImage& image : images)
            QCOMPARE(image.width(), is58mm ? 384 : 576);

        const QByteArray bytes = CloseShiftReportLayout::render(f, context);
        // The job must not begin with ESC @, the printer reset; it starts directly with the
        // centring command.
        QVERIFY(!bytes.startsWith("\x1B\x40"));
        QVERIFY(bytes.startsWith("\x1B\x61\x31\x1C\x2E\x1D\x76\x30\x00"));
        const Raster raster = readRaster(bytes);
        QCOMPARE(raster.centreCommands, 1);
        QCOMPARE(raster.kanjiCancels, pictures);
        // value() gives 0 for a missing entry, so too few pictures in the bytes lead to a failed
        // comparison and not to an access out of range.
        for (int i = 0; i < images.size(); ++i)
            QCOMPARE(raster.heights.value(i), images[i].height());
        // Eight dots make one byte: 384 / 8 = 48 and 576 / 8 = 72.
        for (int width : raster.widthsInBytes)
            QCOMPARE(width, is58mm ? 48 : 72);
        QVERIFY(raster.endsWithCut);
    }

    // A reprint of a closed shift tells its own end; an open shift's report tells now.
    void endTimeOfTheReport()
    {
        const FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(11, 0), Qt::UTC)); // 18:00 business time
        const QByteArray closed = m_state->shifts().generateCloseShiftReportBytes(
            dayShift(true), {}, QStringLiteral("English"), false, {}, 0, 0);
        Shift reopened = dayShift(false);
        const QByteArray open =
            m_state->shifts().generateCloseShiftReportBytes(reopened, {}, QStringLiteral("English"), false, {}, 0, 0);
        // The end is written as the business time that the fixed clock stands for, so both reports
        // must come out the same to the byte.
        reopened.endTime = QDateTime(QDate(2026, 1, 5), QTime(18, 0), Qt::UTC);
        const QByteArray endingNow =
            m_state->shifts().generateCloseShiftReportBytes(reopened, {}, QStringLiteral("English"), false, {}, 0, 0);
        // The two shifts differ only in the end time, 16:00 against the current 18:00, so
        // different bytes show that a closed shift does not use the clock.
        QVERIFY(closed != open);
        QCOMPARE(open, endingNow);
    }

    // Writes the printed reports (Khmer and English, 58 and 80 mm) as the virtual printer drew
    // them into KIRRALO_SCREENSHOTS.
    void look()
    {
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        // The pictures are meant for viewing by eye, so an ordinary run without the folder skips
        // this test.
        if (folder.isEmpty())
            QSKIP("KIRRALO_SCREENSHOTS is not set");
        QDir().mkpath(folder);
        const FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(11, 0), Qt::UTC));
        m_state->profile().active.baseCurrency = CurrencyCode::usd;
        m_state->profile().active.exchangeRate = 4100;
        // The long name mixes Khmer and Latin script to show how such a line is drawn at both
        // widths. Order 1 adds up: 7 + 6 = 13, less 0.5 discount, is 12.5.
        const QList<Json> orders{
            order(1, "Invoice", 7, "Cash", 12.5,
                  Json::array(
                      {line(9, "ឡាតេ Iced Latte with extra oat milk and caramel", 2, 7), line(8, "Croissant", 3, 6)}),
                  13, 0.5),
            order(2, "Invoice", 7, "Card", 4,
                  Json::array({line(9, "ឡាតេ Iced Latte with extra oat milk and caramel", 1, 4)}), 4),
            order(3, "Invoice", 7, "QR", 8, Json::array({line(0, "Gift bag", 2, 8)}), 8),
        };
        const QList<MembershipTransaction> movements{movement(1, QStringLiteral("TopUp"), 20, QStringLiteral("Cash"),
                                                              QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC))};
        for (const QString& language : {QStringLiteral("Khmer"), QStringLiteral("English")}) {
            for (const bool is58mm : {true, false}) {
                // The shift is still open, so the fixed clock supplies the end time. The counted
                // cash is 23.25 plus 41000 / 4100 = 10, together $33.25.
                const QByteArray bytes = m_state->shifts().generateCloseShiftReportBytes(
                    dayShift(false), orders, language, is58mm, movements, 23.25, 41000);
                const int jobs = m_printer.jobCount();
                awaitTask(RawTcpSender::send(QStringLiteral("127.0.0.1"), m_printer.port(), bytes, 5000));
                QVERIFY(m_printer.waitForJobs(jobs + 1));
                const QString name =
                    QStringLiteral("%1/close_shift_report_%2_%3.png")
                        .arg(folder, language.toLower(), is58mm ? QStringLiteral("58") : QStringLiteral("80"));
                // QFile::copy does not overwrite an existing file, so a picture from an earlier
                // run has to be removed first.
                QFile::remove(name);
                QVERIFY(QFile::copy(m_printer.picturePath(jobs + 1), name));
            }
        }
    }
};

KIRRALO_TEST_MAIN(TestCloseShift)
} // namespace test_close_shift
#include "test_close_shift.moc"
