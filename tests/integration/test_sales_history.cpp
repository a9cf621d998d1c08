#include "integration_fixture.h"
#include "models/money_format.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/shifts/history_order.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QtTest>

namespace test_sales_history {

// The sales history and the shift history of the Shifts part: what the filter lets through and in
// which order, and what reading, refreshing and voiding send to the stand-in back office and keep
// when it refuses or fails.
namespace {
using Json = nlohmann::ordered_json;

// Strict, unlike HistoryOrder::text: a value that is no string throws here instead of reading as a
// fallback. It is meant for journal entries, not for orders.
QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// Keeps the order of the list, so one comparison with the result checks both which orders passed
// and how they were sorted.
QStringList numbers(const QList<Json>& orders)
{
    QStringList out;
    for (const Json& order : orders)
        out << HistoryOrder::text(order, "orderNumber");
    return out;
}

// Sets the id and leaves the rest at its defaults. The cases also use it as a placeholder row in
// closedShifts, where the size of the list is what counts.
Shift openShift(int id)
{
    Shift shift;
    shift.id = id;
    return shift;
}

// Business noon on 2026-03-10 (UTC+7): 05:00 UTC.
const QDateTime kNow(QDate(2026, 3, 10), QTime(5, 0), Qt::UTC);

// Midnight UTC is 07:00 business time, so the UTC date and the business date agree: day(10) stands
// for 2026-03-10 in both.
QDateTime day(int d) { return QDateTime(QDate(2026, 3, d), QTime(0, 0), Qt::UTC); }

// Lets a case start a void without waiting for it and see later whether it ended. `done` stays
// false if the void throws. Both references are used after the first suspension, so what they
// refer to must outlive the task.
QCoro::Task<void> voidAndMark(Shifts& shifts, int id, bool& done)
{
    // False means that no supervisor approved, so the cashier's own permission decides.
    co_await shifts.voidHistoryOrder(id, false);
    done = true;
}
} // namespace

class TestSalesHistory : public QObject {
    Q_OBJECT
    IntegrationFixture m_env;
    // Bound from m_env, which therefore has to be declared above it: members are initialised in
    // the order of their declaration.
    BackofficeFixture& m_backoffice = m_env.backoffice();

    // Compares the path by its beginning, so "/api/orders" also finds "/api/orders/41/void". A
    // count of POSTs to it thus covers creates and voids together, which is why cases reset the
    // journal after postOrder.
    QList<Json> requests(const QString& method, const QString& pathStart)
    {
        QList<Json> out;
        for (const Json& entry : m_backoffice.settledJournal())
            if (text(entry["method"]) == method && text(entry["path"]).startsWith(pathStart))
                out << entry;
        return out;
    }

    std::unique_ptr<PosState> store(const QString& cashierId = QStringLiteral("cashier1"))
    {
        auto state = std::make_unique<PosState>();
        m_backoffice.aim(state->api());
        state->session().cashierId = cashierId;
        return state;
    }

    // Posts a paid order of `shiftId` and answers its id.
    int postOrder(int shiftId, double total)
    {
        const Json body{{"serviceType", "Walk-in"},
                        {"status", "Paid"},
                        {"shiftId", shiftId},
                        {"totalAmount", total},
                        {"items", Json::array()}};
        const Json order = awaitTask(m_backoffice.orderWrites().createOrder(body));
        return order["id"].get<int>();
    }

private slots:
    // QtTest runs this before each case and before each data row, so no row sees the clock or the
    // back office as an earlier one left them.
    void init()
    {
        DateHelper::setClock([] { return kNow; });
        QVERIFY(m_env.prepare());
    }
    // Runs after a failed check too. The clock is set through a static call and outlives the case,
    // so it has to be put back here.
    void cleanup()
    {
        DateHelper::resetClock();
        m_env.verifyNothingReopened();
    }

    // --- Filtering, without the network ---

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("shiftOpen");
        QTest::addColumn<bool>("rangeStored");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("listed");
        // A: shift 7, 2026-03-09 23:30 business; B: shift 7, 2026-03-10 00:00:00 business;
        // C: shift 8, 2026-03-10 16:59:59Z = 03-10 23:59:59 business; D: no date, shift 7;
        // E: empty date (reads as now), shift 7; F: shift 7 given as text.
        const QStringList none;
        // With no shift open the list is empty; it does not fall back to all orders.
        QTest::newRow("current shift, none open") << "CurrentShift" << false << true << "" << none;
        // B (17:00Z) is newer than a (16:30Z). D and E have no date to sort by and follow in the
        // order they were read. F is left out because its "7" is text, not the number 7.
        QTest::newRow("current shift") << "CurrentShift" << true << true << ""
                                       << QStringList{"B-7", "a-7", "D-7", "E-7"};
        // Business day 03-10 runs from 03-09 17:00:00Z up to 03-10 16:59:59Z: B is its first
        // second and C its last, while a, at 16:30Z, still belongs to 03-09. E passes the range as
        // now, yet sorts behind the dated orders.
        QTest::newRow("one day: midnight and last second, no dateless")
            << "DateRange" << true << true << "" << QStringList{"C-8", "B-7", "E-7"};
        // Today comes from the pinned clock, 03-10, so the result equals that of the row above.
        QTest::newRow("no range stored is today")
            << "DateRange" << true << false << "" << QStringList{"C-8", "B-7", "E-7"};
        // The blanks around the query are dropped before it is compared; kept, they would match
        // nothing.
        QTest::newRow("search ignores case") << "DateRange" << true << true << "  b-7 " << QStringList{"B-7"};
        // A part of the cashier's id is enough: "SOK" finds "sok.dara".
        QTest::newRow("search by cashier") << "CurrentShift" << true << true << "SOK" << QStringList{"a-7"};
        // A query of blanks alone counts as no search and hides nothing.
        QTest::newRow("blank search") << "CurrentShift" << true << true << "   "
                                      << QStringList{"B-7", "a-7", "D-7", "E-7"};
    }
    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, shiftOpen);
        QFETCH(bool, rangeStored);
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        PosState state;
        Shifts& shifts = state.shifts();
        // Listed out of date order on purpose, so a filter that forgot to sort would fail. The
        // dates also differ in form: with Z, with milliseconds, and with a space and no zone.
        shifts.historyOrders = {
            Json{{"orderNumber", "a-7"},
                 {"shiftId", 7},
                 {"cashierId", "sok.dara"},
                 {"orderDate", "2026-03-09T16:30:00Z"}},
            Json{{"orderNumber", "D-7"}, {"shiftId", 7}},
            Json{{"orderNumber", "B-7"}, {"shiftId", 7}, {"orderDate", "2026-03-09T17:00:00.000Z"}},
            Json{{"orderNumber", "C-8"}, {"shiftId", 8}, {"orderDate", "2026-03-10 16:59:59"}},
            Json{{"orderNumber", "E-7"}, {"shiftId", 7}, {"orderDate", ""}},
            Json{{"orderNumber", "F-7"}, {"shiftId", "7"}, {"orderDate", "2026-03-01T00:00:00Z"}},
        };
        if (shiftOpen)
            shifts.activeShift = openShift(7);
        shifts.historyFilter = filter == QLatin1String("DateRange") ? Shifts::HistoryFilter::dateRange
                                                                    : Shifts::HistoryFilter::currentShift;
        // The end is 01:00Z on the same date. If the time of day counted, C at 16:59:59Z would
        // drop out of the one-day rows.
        if (rangeStored)
            shifts.historyDateRange = std::pair(day(10), day(10).addSecs(3600));
        shifts.historySearchQuery = search;
        // Watches from after the fields are filled, so the one signal expected below is that of
        // applyHistoryFilters, which has to be called once they are set.
        QSignalSpy changed(&shifts, &Shifts::changed);
        shifts.applyHistoryFilters();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(numbers(shifts.filteredHistoryOrders), listed);
        QCOMPARE(shifts.historyOrders.size(), 6); // the read list is never touched
    }

    void rangeCountsWholeDays()
    {
        PosState state;
        Shifts& shifts = state.shifts();
        // In business time these are 03-08 23:59:59, 03-07 00:00:00, 03-06 23:59:59 and 03-09
        // 00:00:00: the last and first second of the range 03-07 to 03-08, and the seconds just
        // outside it.
        shifts.historyOrders = {Json{{"orderNumber", "late"}, {"orderDate", "2026-03-08T16:59:59Z"}},
                                Json{{"orderNumber", "early"}, {"orderDate", "2026-03-06T17:00:00Z"}},
                                Json{{"orderNumber", "before"}, {"orderDate", "2026-03-06T16:59:59Z"}},
                                Json{{"orderNumber", "after"}, {"orderDate", "2026-03-08T17:00:00Z"}}};
        shifts.historyFilter = Shifts::HistoryFilter::dateRange;
        // Late in the day on both ends: only the dates count.
        shifts.historyDateRange = std::pair(day(7).addSecs(23 * 3600), day(8).addSecs(60));
        // The start, 03-07 23:00Z, would be 03-08 06:00 in business time. That "early" is still
        // listed shows that the ends are taken by their own date and not shifted.
        shifts.applyHistoryFilters();
        QCOMPARE(numbers(shifts.filteredHistoryOrders), (QStringList{"late", "early"}));
    }

    // Covers four ways of having no usable date: absent, unreadable, empty and null. They must
    // compare as equal and the sort must be stable, or u1 to u4 would change places.
    void undatedOrdersSortLastInTheirOrder()
    {
        PosState state;
        Shifts& shifts = state.shifts();
        shifts.activeShift = openShift(1);
        // The undated orders stand between the dated ones, so they have to move past them. "new"
        // carries an offset: 03-02 01:00+07:00 is 03-01 18:00Z, later than "mid" at 10:00.
        shifts.historyOrders = {
            Json{{"orderNumber", "u1"}, {"shiftId", 1}},
            Json{{"orderNumber", "old"}, {"shiftId", 1}, {"orderDate", "2026-03-01T01:00:00Z"}},
            Json{{"orderNumber", "u2"}, {"shiftId", 1}, {"orderDate", "not a date"}},
            Json{{"orderNumber", "new"}, {"shiftId", 1}, {"orderDate", "2026-03-02T01:00:00+07:00"}},
            Json{{"orderNumber", "u3"}, {"shiftId", 1}, {"orderDate", ""}},
            Json{{"orderNumber", "mid"}, {"shiftId", 1}, {"orderDate", "2026-03-01 10:00:00"}},
            Json{{"orderNumber", "u4"}, {"shiftId", 1}, {"orderDate", nullptr}}};
        shifts.applyHistoryFilters();
        QCOMPARE(numbers(shifts.filteredHistoryOrders), (QStringList{"new", "mid", "old", "u1", "u2", "u3", "u4"}));
    }

    void orderReadings()
    {
        const MoneyFormat money = MoneyFormat::standard(CurrencyCode::usd, 4100);
        const Json bare = Json::object();
        // An order without the field reads as paid in cash.
        QCOMPARE(HistoryOrder::paymentLabel(bare), QStringLiteral("Cash"));
        QCOMPARE(HistoryOrder::paymentLabel(Json{{"paymentMethod", "QR"}}), QStringLiteral("ABA KHQR"));
        QCOMPARE(HistoryOrder::serviceType(bare), QStringLiteral("Walk-in"));
        // The status is compared without regard to case.
        QVERIFY(HistoryOrder::isVoided(Json{{"status", "VOIDED"}}));
        QVERIFY(!HistoryOrder::isVoided(bare));
        // Without a discountType the value is a percentage; the row below gives "Fixed", and the
        // chip shows money instead.
        QCOMPARE(HistoryOrder::discountChip(Json{{"discountAmount", 1}, {"discountValue", 10}}, money),
                 QStringLiteral("Disc: 10%"));
        QCOMPARE(HistoryOrder::discountChip(
                     Json{{"discountAmount", 2}, {"discountValue", 2}, {"discountType", "Fixed"}}, money),
                 QStringLiteral("Disc: -") + money.formatPrice(2));
        // The amount decides whether there is a chip at all: a discountValue alone, with no
        // discountAmount, gives an empty text.
        QCOMPARE(HistoryOrder::discountChip(Json{{"discountValue", 10}}, money), QString());
        // Every listed order but a voided one counts, an open (Pending) one too: the sum is of
        // what was rung up, not of what was paid.
        QCOMPARE(HistoryOrder::listedTotal({Json{{"totalAmount", 5}}, Json{{"totalAmount", 7}, {"status", "Voided"}},
                                            Json{{"totalAmount", "x"}}, Json{{"totalAmount", 1.5}},
                                            Json{{"totalAmount", 4}, {"status", "Pending"}}}),
                 10.5);
        // The points' share is taken off the whole discount: 5 - 2 = 3. In the line below 1 - 2
        // would be negative and is held at 0.
        QCOMPARE(HistoryOrder::orderDiscount(Json{{"discountAmount", 5}, {"loyaltyPointsDiscountAmount", 2}}), 3.0);
        QCOMPARE(HistoryOrder::orderDiscount(Json{{"discountAmount", 1}, {"loyaltyPointsDiscountAmount", 2}}), 0.0);
    }

    // A field of another kind than its reader's reads as the fallback, never as a guess: a
    // number sent as text is no number, a truth value or a list is no text; a number read as
    // text is its decimal form, and a whole number is cut toward zero within int's range.
    void wrongKindsReadAsTheFallback_data()
    {
        QTest::addColumn<QString>("member"); // the field's JSON; empty: absent
        QTest::addColumn<QString>("asText");
        QTest::addColumn<double>("asNumber");
        QTest::addColumn<int>("asWhole");
        // The fallbacks "-" and -1 are values that no row's own field gives, so a fallback cannot
        // be mistaken for a reading.
        QTest::newRow("absent") << ""
                                << "-" << -1.0 << -1;
        QTest::newRow("null") << "null"
                              << "-" << -1.0 << -1;
        QTest::newRow("text") << R"("A-7")"
                              << "A-7" << -1.0 << -1;
        QTest::newRow("number sent as text") << R"("12.5")"
                                             << "12.5" << -1.0 << -1;
        QTest::newRow("whole number") << "1001"
                                      << "1001" << 1001.0 << 1001;
        QTest::newRow("real") << "12.75"
                              << "12.75" << 12.75 << 12;
        QTest::newRow("negative real") << "-7.9"
                                       << "-7.9" << -7.9 << -7;
        // 1e10 is above int's largest value, 2147483647, so the whole reading falls back while the
        // real one holds. The JSON parser keeps it as a floating-point number, hence the ".0" in
        // its text.
        QTest::newRow("beyond int") << "1e10"
                                    << "10000000000.0" << 1e10 << -1;
        QTest::newRow("truth value") << "true"
                                     << "-" << -1.0 << -1;
        QTest::newRow("list") << "[1]"
                              << "-" << -1.0 << -1;
        QTest::newRow("object") << R"({"v":1})"
                                << "-" << -1.0 << -1;
    }
    void wrongKindsReadAsTheFallback()
    {
        QFETCH(QString, member);
        QFETCH(double, asNumber);
        Json order{{"orderNumber", "N-1"}};
        // An empty column leaves the member out altogether, which is a different case from a
        // member that is null.
        if (!member.isEmpty())
            order["v"] = Json::parse(member.toStdString());
        // QTEST looks up the expected value by the column's name, so asText and asWhole need no
        // QFETCH.
        QTEST(HistoryOrder::text(order, "v", QStringLiteral("-")), "asText");
        QCOMPARE(HistoryOrder::number(order, "v", -1), asNumber);
        QTEST(HistoryOrder::whole(order, "v", -1), "asWhole");
        // The other fields of the same order read as they are.
        QCOMPARE(HistoryOrder::text(order, "orderNumber"), QStringLiteral("N-1"));
        // An order that is no object reads as fallbacks too.
        QCOMPARE(HistoryOrder::text(Json::array({order}), "v", QStringLiteral("-")), QStringLiteral("-"));
    }

    // The rows turn on whether the subtotal less the discount already reaches the total, in which
    // case the tax is inside it, or reaches it once the tax is added. The rate is the tax over the
    // base without tax.
    void taxLabel_data()
    {
        QTest::addColumn<double>("subTotal");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("label");
        // 110 - 0 equals the total, so the tax is inside: the base is 110 - 10 = 100, and 10 of
        // 100 is 10%.
        QTest::newRow("included") << 110.0 << 0.0 << 10.0 << 110.0 << "Tax (10% Incl)";
        // 100 + 10 makes the total, so the tax came on top of a base of 100.
        QTest::newRow("added on top") << 100.0 << 0.0 << 10.0 << 110.0 << "Tax (10%)";
        // A base of 0 gives no rate, and the label stays plain instead of dividing by zero.
        QTest::newRow("no base") << 0.0 << 0.0 << 1.0 << 1.0 << "Tax";
        // 120 - 20 = 100 is the base; taken before the discount, the rate would be 10 of 120.
        QTest::newRow("base after discount") << 120.0 << 20.0 << 10.0 << 110.0 << "Tax (10%)";
        // The tax is included, and 10 - 10 leaves a base of 0, so again no rate is shown.
        QTest::newRow("tax is the whole base") << 10.0 << 0.0 << 10.0 << 10.0 << "Tax";
    }
    void taxLabel()
    {
        QFETCH(double, subTotal);
        QFETCH(double, discount);
        QFETCH(double, tax);
        QFETCH(double, total);
        QFETCH(QString, label);
        const Json order{
            {"subTotal", subTotal}, {"discountAmount", discount}, {"taxAmount", tax}, {"totalAmount", total}};
        QCOMPARE(HistoryOrder::taxLabel(order), label);
    }

    void canVoidOnlyTodaysOrdersOfTheOpenShift()
    {
        // The first second of today's business date, with no status, which counts as not voided.
        // The cases below change one thing at a time from here.
        const Json today{{"shiftId", 7}, {"orderDate", "2026-03-09T17:00:00Z"}}; // 03-10 00:00 business
        QVERIFY(HistoryOrder::canVoid(today, openShift(7)));
        QVERIFY(!HistoryOrder::canVoid(today, openShift(8)));
        QVERIFY(!HistoryOrder::canVoid(today, std::nullopt));
        Json voided = today;
        voided["status"] = "voided";
        QVERIFY(!HistoryOrder::canVoid(voided, openShift(7)));
        // A shift sent as text is no shift.
        Json textShift = today;
        textShift["shiftId"] = "7";
        QVERIFY(!HistoryOrder::canVoid(textShift, openShift(7)));
        // The business date turns at 17:00 UTC.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(17, 0), Qt::UTC); });
        // The clock now reads 03-11 00:00 business time, so the order is yesterday's and is
        // refused although its shift is still open.
        QVERIFY(!HistoryOrder::canVoid(today, openShift(7)));
    }

    // --- Against the stand-in ---

    void fetchReadsTheListAndKeepsItOnFailure()
    {
        auto state = store();
        Shifts& shifts = state->shifts();
        // The scripted orders carry no shiftId, so the current-shift filter would hide them.
        shifts.historyFilter = Shifts::HistoryFilter::dateRange;
        shifts.historyDateRange = std::pair(day(10), day(10));
        QVERIFY(m_backoffice.script({{"method", "GET"},
                                     {"path", "/api/orders"},
                                     {"status", 200},
                                     {"body", R"([{"id":1,"orderNumber":"N1","orderDate":"2026-03-10T01:00:00Z"},
                                                  {"id":2,"orderNumber":"N2","orderDate":"2026-03-10T02:00:00Z"}])"}}));
        // Records the flag at each change signal: the first must already show loading and the last
        // must show it over, so a view bound to the signal never stays on loading.
        QList<bool> loading;
        connect(&shifts, &Shifts::changed, this, [&] { loading << shifts.isLoadingHistory; });
        awaitTask(shifts.fetchHistoryOrders());
        QCOMPARE(numbers(shifts.filteredHistoryOrders), (QStringList{"N2", "N1"}));
        QCOMPARE(loading.first(), true);
        QCOMPARE(loading.last(), false);
        QVERIFY(!shifts.isLoadingHistory);

        // A failed read must leave both the read list and the filtered one as the first fetch made
        // them, and still end the loading.
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/orders"}, {"status", 500}, {"body", "boom"}}));
        awaitTask(shifts.fetchHistoryOrders());
        QCOMPARE(shifts.historyOrders.size(), 2);
        QCOMPARE(numbers(shifts.filteredHistoryOrders), (QStringList{"N2", "N1"}));
        QVERIFY(!shifts.isLoadingHistory);
    }

    void shiftHistoryAsksForTheEncodedCashier()
    {
        // Left unencoded, "&x=1" would become a query parameter of its own. "é" goes out as its
        // two UTF-8 bytes, %C3%A9.
        auto state = store(QStringLiteral("a b/é&x=1"));
        Shifts& shifts = state->shifts();
        // A row to lose: an empty list afterwards shows that the answer replaced it.
        shifts.closedShifts = {openShift(3)};
        awaitTask(shifts.refreshShiftHistory());
        const QList<Json> asked = requests(QStringLiteral("GET"), QStringLiteral("/api/shifts"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(text(asked[0]["query"]), QStringLiteral("status=Closed&cashierId=a%20b%2F%C3%A9%26x%3D1"));
        QVERIFY(shifts.closedShifts.isEmpty()); // the stand-in knows no closed shift of this cashier

        // A refusal empties the list; a failure keeps it.
        shifts.closedShifts = {openShift(3)};
        // Status 200 with a body that cannot be parsed counts as a failure, not as an empty list.
        QVERIFY(
            m_backoffice.script({{"method", "GET"}, {"path", "/api/shifts"}, {"status", 200}, {"body", "not json"}}));
        awaitTask(shifts.refreshShiftHistory());
        QCOMPARE(shifts.closedShifts.size(), 1);
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/shifts"}, {"status", 403}, {"body", "[]"}}));
        awaitTask(shifts.refreshShiftHistory());
        QVERIFY(shifts.closedShifts.isEmpty());

        // An answer that comes after the cashier changed is not shown to the next cashier.
        shifts.closedShifts = {openShift(3)};
        QVERIFY(m_backoffice.script({{"method", "GET"}, {"path", "/api/shifts"}, {"delayMs", 300}}));
        // The task starts at once and is awaited after the change of cashier, so the request is
        // made for the old one.
        QCoro::Task<void> late = shifts.refreshShiftHistory();
        state->session().cashierId = QStringLiteral("next-cashier");
        awaitTask(std::move(late));
        QCOMPARE(shifts.closedShifts.size(), 1);
    }

    void voidWithoutRightSendsNothing()
    {
        auto state = store();
        // A real order, so that the refusal can come from the missing right alone.
        const int id = postOrder(7, 3);
        // Drops the POST that created the order, which the check for no POST would otherwise find.
        QVERIFY(m_backoffice.resetJournal());
        try {
            awaitTask(state->shifts().voidHistoryOrder(id, false));
            QFAIL("a void without the right went through");
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Unauthorized: void_invoice permission or admin authorization required."));
        }
        QVERIFY(requests(QStringLiteral("POST"), QStringLiteral("/api/orders")).isEmpty());
        QVERIFY(!state->shifts().isVoidingOrder());
    }

    void refusedVoidRaisesTheBackOfficesText()
    {
        auto state = store();
        state->session().permissions = QStringList{QStringLiteral("void_invoice")};
        // Gives the check below something to lose: reading the shift again could clear it.
        state->shifts().activeShift = openShift(7);
        QVERIFY(m_backoffice.script(
            {{"method", "POST"}, {"path", "/api/orders/41/void"}, {"status", 409}, {"body", "Order is locked"}}));
        // Stays empty if nothing is thrown, and the comparison then fails.
        QString failure;
        try {
            awaitTask(state->shifts().voidHistoryOrder(41, false));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, QStringLiteral("Exception: Failed to void order: Order is locked (HTTP 409)"));
        QVERIFY(state->shifts().activeShift.has_value()); // nothing read again
        // No GET at all: a refused void changed nothing, so neither the list nor the shift is read
        // again.
        QVERIFY(requests(QStringLiteral("GET"), QStringLiteral("/api/")).isEmpty());
        QVERIFY(!state->shifts().isVoidingOrder());
    }

    void voidThatWentThroughIsDoneEvenWhenTheShiftCannotBeRead()
    {
        auto state = store(QStringLiteral("cash/ier 9"));
        Shifts& shifts = state->shifts();
        shifts.activeShift = openShift(7);
        const int id = postOrder(7, 4.5);
        QVERIFY(m_backoffice.resetJournal());
        // The slash and the blank in the cashier's id have to be encoded, or the id would split
        // into two path segments. The reset is repeated for every try, so the shift cannot be read
        // at all.
        QVERIFY(m_backoffice.script(
            {{"method", "GET"}, {"path", "/api/shifts/active/cash%2Fier%209"}, {"fault", "reset"}, {"times", -1}}));
        // A supervisor approved: the cashier's own rights do not matter.
        awaitTask(shifts.voidHistoryOrder(id, true));
        QVERIFY(shifts.activeShift.has_value()); // the failed read keeps the shift
        QVERIFY(!shifts.isVoidingOrder());
        // One POST: the failed read of the shift must not make the void go out again.
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/orders")).size(), 1);
        // The shift was asked for, so it was kept because the read failed and not because the read
        // was left out.
        QVERIFY(!requests(QStringLiteral("GET"), QStringLiteral("/api/shifts/active/cash%2Fier%209")).isEmpty());
        // The list was read again and shows the order voided.
        bool seen = false;
        // Searches the read list rather than the filtered one, which might hide the order. `seen`
        // also stays false when the order is missing.
        for (const Json& order : shifts.historyOrders)
            if (HistoryOrder::whole(order, "id") == id)
                seen = HistoryOrder::isVoided(order);
        QVERIFY(seen);
    }

    void secondVoidIsNotSentWhileOneRuns()
    {
        auto state = store();
        state->session().permissions = QStringList{QStringLiteral("void_invoice")};
        const int id = postOrder(7, 2);
        QVERIFY(m_backoffice.resetJournal());
        QVERIFY(m_backoffice.script({{"method", "POST"},
                                     {"path", QStringLiteral("/api/orders/%1/void").arg(id).toStdString()},
                                     {"delayMs", 300}}));
        bool firstDone = false;
        auto running = voidAndMark(state->shifts(), id, firstDone);
        // No event loop has run since the call: the flag is set before the void first waits, which
        // is what stops a quick second tap.
        QVERIFY(state->shifts().isVoidingOrder());
        // Returns without sending and without throwing.
        awaitTask(state->shifts().voidHistoryOrder(id, false));
        // The second call came back while the first was still open, so it did not queue behind it.
        QVERIFY(!firstDone);
        QTRY_VERIFY(firstDone);
        QCOMPARE(requests(QStringLiteral("POST"), QStringLiteral("/api/orders")).size(), 1);
        QVERIFY(!state->shifts().activeShift.has_value()); // the stand-in has no open shift for this cashier
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestSalesHistory)
} // namespace test_sales_history
#include "test_sales_history.moc"
