/*
 * Tests the sales-history report from order JSON to the call that reaches the printer channel.
 * Figures::compute adds the orders up, SalesHistoryReportLayout draws sections as images and packs
 * them into a job of raster commands, and the shifts store picks the printer and sends the bytes.
 * A LocalMessenger stands in for the host: its handler records each printer call in m_calls and
 * answers with success or, when m_failChannel is set, with an error. The messenger and a fixed
 * clock are installed before the first test and taken out after the last, and init empties the
 * records between tests.
 */
#include "channel_names.h"
#include "messenger.h"
#include "printing/sales_history_report_layout.h"
#include "shell/date_helper.h"
#include "shell/host_link.h"
#include "shell/log_service.h"
#include "standard_codec.h"
#include "state/catalogue/catalogue.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QtTest>

namespace test_sales_history_report {

namespace {
using Json = nlohmann::ordered_json;
using Figures = SalesHistoryFigures;
using Config = SalesHistoryReportTemplateConfig;

// One raster block of a job: where its command starts and the picture's size.
struct Block {
    qsizetype at = 0;
    int widthBytes = 0;
    int height = 0;
};

// The GS v 0 blocks of a report job, read the way a printer reads them (the rows are skipped).
QList<Block> blocksOf(const QByteArray& job)
{
    QList<Block> blocks;
    qsizetype pos = 0;
    // The length 4 is spelled out because the pattern ends in a zero byte, which would be dropped
    // if the literal were measured as a C string.
    while ((pos = job.indexOf(QByteArray("\x1D\x76\x30\x00", 4), pos)) >= 0) {
        Block b;
        b.at = pos;
        // Sizes are two bytes, low byte first: 30 00 is 48 bytes, or 384 dots at eight to a byte.
        // The uchar casts matter, since a plain char of 0x80 or more can be negative and would
        // spoil the sum.
        b.widthBytes = uchar(job[pos + 4]) | (uchar(job[pos + 5]) << 8);
        b.height = uchar(job[pos + 6]) | (uchar(job[pos + 7]) << 8);
        blocks.append(b);
        // Jumps over the 8 header bytes and all rows. Searching on from the next byte instead
        // could take picture data that happens to hold the same four bytes for another block.
        pos += 8 + qsizetype(b.widthBytes) * b.height;
    }
    return blocks;
}

// Makes an order as the back office sends it, but without lines. A null status leaves the key out
// altogether, which has to count as a normal sale.
Json order(const char* number, const char* status, double total, const char* method, const char* service)
{
    Json o{{"orderNumber", number},
           {"totalAmount", total},
           {"paymentMethod", method},
           {"serviceType", service},
           {"orderDate", "2026-01-05T02:30:00Z"}};
    if (status)
        o["status"] = status;
    return o;
}

// The base for tests of single switches: a test turns on what it wants to see, and the end gap is
// the one section left when nothing is on. Designated initialisers must follow the order in which
// the fields are declared, so a new switch has to go in at its place.
Config allOff()
{
    return Config::defaultPreset().copyWith({.showCashier = false,
                                             .showCategorySubtotals = false,
                                             .showHeader = false,
                                             .showInvoiceList = false,
                                             .showPaymentMethods = false,
                                             .showSalesByItems = false,
                                             .showServiceTypes = false,
                                             .showSummary = false,
                                             .showVoidedInvoices = false});
}

// Fixed heading data, so that two renders in one test differ only by the switches under test. The
// store name mixes Khmer and Latin letters.
SalesHistoryReportContext context()
{
    SalesHistoryReportContext c;
    c.storeName = QStringLiteral("កាហ្វេ មេគង្គ Mekong Café");
    c.storeAddress = QStringLiteral("St. 51, Phnom Penh");
    c.storePhone = QStringLiteral("012 345 678");
    c.cashierName = QStringLiteral("Dara");
    c.printedAt = QDateTime(QDate(2025, 3, 5), QTime(21, 7, 2), Qt::UTC);
    return c;
}

// n lines of different items, all in one category.
Json orderWithItems(int n)
{
    // The names must differ: lines with the same name in one category are added into one row, and
    // n equal lines would not fill a page.
    Json lines = Json::array();
    for (int i = 0; i < n; ++i)
        lines.push_back(
            {{"productName", "Item " + std::to_string(i)}, {"quantity", 1}, {"subTotal", 1.0}, {"category", "Drinks"}});
    Json o = order("INV-1", "Invoice", double(n), "Cash", "Dine-in");
    o["orderItems"] = lines;
    return o;
}
} // namespace

// The sales-history report: its figures from the back office's order maps, its sections and the
// printer bytes, and where the store sends it.
class TestSalesHistoryReport : public QObject {
    Q_OBJECT

    LocalMessenger m_host;
    // Printer calls in the order they were sent. init clears the list, so index 0 is the first
    // call of the running test.
    QList<MethodCall> m_calls;
    // Read when a call arrives, not when the handler is installed, so a test can set it at any
    // point before it prints.
    bool m_failChannel = false;

private slots:
    void initTestCase()
    {
        m_host.setHandler(QString::fromLatin1(ChannelNames::printer),
                          [this](const QByteArray& message, const Messenger::Reply& reply) {
                              // The call is recorded before the answer is chosen, so a call that
                              // fails is in the list too.
                              m_calls.append(StandardCodec::decodeMethodCall(message));
                              if (m_failChannel)
                                  reply(StandardCodec::encodeErrorEnvelope(QStringLiteral("PRINT_ERROR"),
                                                                           QStringLiteral("Paper out"), QVariant()));
                              else
                                  reply(StandardCodec::encodeSuccessEnvelope(true));
                          });
        HostLink::setMessenger(&m_host);
        // Time stands still for the whole class, at the same instant as the orderDate that order()
        // writes.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC); });
    }

    void cleanupTestCase()
    {
        // m_host is a member of this object, so the link must let go of it before the object is
        // destroyed. The clock is put back for the same reason: both are set through static calls
        // and would outlast the class.
        HostLink::setMessenger(nullptr);
        DateHelper::resetClock();
    }

    // Qt Test runs this before each test function and before each data row, so neither a failure
    // switch left on nor old log entries carry over.
    void init()
    {
        m_calls.clear();
        m_failChannel = false;
        LogService::clear();
    }

    // Four orders, of which three count. Gross is the subtotal if there is one, otherwise the
    // total plus the discount: A gives 9 + 1 = 10, B its 25, and the empty order 0, together 35.
    // Net adds the totals, 9 + 20 + 0 = 29, and the discounts come to 1 + 5 = 6. The voided order
    // goes only into voidedCount and voidedTotal.
    void summaryFigures()
    {
        Json noSubTotal = order("A", nullptr, 9, "Cash ", "Dine-in");
        noSubTotal["discountAmount"] = 1;
        Json withSubTotal = order("B", "Pending", 20, "QR", "dine-in");
        withSubTotal["subTotal"] = 25;
        withSubTotal["discountAmount"] = 5;
        Json voided = order("C", "VOIDED", 7, "Cash", "Takeaway");
        voided["discountAmount"] = 100;   // a voided order's other figures count nowhere
        const Json bare = Json::object(); // every key missing
        const Figures f = Figures::compute({noSubTotal, withSubTotal, voided, bare}, false, {}, QStringLiteral("U"));

        // "VOIDED" is recognised in capitals, while "Pending" and a missing status count as sales.
        QCOMPARE(f.invoiceCount, 3);
        QCOMPARE(f.grossSales, 10.0 + 25.0 + 0.0);
        QCOMPARE(f.totalDiscount, 6.0);
        QCOMPARE(f.netSales, 29.0);
        QCOMPARE(f.voidedCount, 1);
        QCOMPARE(f.voidedTotal, 7.0);
        // A's "Cash " is trimmed and counted; the voided order was paid in cash too but is left
        // out, so the count is 1.
        QCOMPARE(f.tenders[Figures::cash].count, 1);
        QCOMPARE(f.tenders[Figures::qr].total, 20.0);
        QCOMPARE(f.otherMethods.size(), 1); // the order without a tender
        QCOMPARE(f.otherMethods[0].name, QStringLiteral("Other"));
        // Service types as stored, in the order first met; none at all is "Walk-in".
        QCOMPARE(f.serviceTypes.size(), 3);
        // Service types are grouped by exact spelling, unlike tenders, so "Dine-in" and "dine-in"
        // are two rows. "Takeaway" is missing because only the voided order had it.
        QCOMPARE(f.serviceTypes[0].name, QStringLiteral("Dine-in"));
        QCOMPARE(f.serviceTypes[1].name, QStringLiteral("dine-in"));
        QCOMPARE(f.serviceTypes[2].name, QStringLiteral("Walk-in"));
        QCOMPARE(f.serviceTypes[2].count, 1);
        QVERIFY(f.categories.isEmpty()); // items are read only when asked for
    }

    void tenderClasses_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("tender");
        QTest::newRow("cash, trailing blank") << "Cash " << int(Figures::cash);
        QTest::newRow("QR") << "QR" << int(Figures::qr);
        QTest::newRow("KHQR") << "KHQR" << int(Figures::qr);
        QTest::newRow("ABA KHQR") << "ABA KHQR" << int(Figures::qr);
        QTest::newRow("card") << "card" << int(Figures::card);
        // "MembershipCard" and "Member Card" both contain "card", so the test for a member card
        // has to come before the one for a plain card.
        QTest::newRow("MembershipCard") << "MembershipCard" << int(Figures::memberCard);
        QTest::newRow("Member Card") << "Member Card" << int(Figures::memberCard);
        QTest::newRow("order pass") << "ORDER PASS" << int(Figures::orderPass);
        // Figures::tenderClasses is the answer for a method that fits no class. Such orders go to
        // otherMethods under their own name, so the value must not be used to pick an entry of
        // tenders.
        QTest::newRow("other") << "Wing" << int(Figures::tenderClasses);
        QTest::newRow("empty") << "" << int(Figures::tenderClasses);
    }

    void tenderClasses()
    {
        QFETCH(QString, method);
        QFETCH(int, tender);
        QCOMPARE(int(Figures::tenderOf(method)), tender);
    }

    // Names are trimmed before they are grouped: " Wing " and "Wing" make one entry with count 2
    // and total 1 + 4 = 5. The entries keep the order in which they were first met, so Bank comes
    // second.
    void otherMethodsKeepTheirNames()
    {
        const Figures f = Figures::compute({order("A", nullptr, 1, " Wing ", "x"), order("B", nullptr, 2, "Bank", "x"),
                                            order("C", nullptr, 4, "Wing", "x")},
                                           false, {}, {});
        QCOMPARE(f.otherMethods.size(), 2);
        QCOMPARE(f.otherMethods[0].name, QStringLiteral("Wing"));
        QCOMPARE(f.otherMethods[0].count, 2);
        QCOMPARE(f.otherMethods[0].total, 5.0);
        QCOMPARE(f.otherMethods[1].name, QStringLiteral("Bank"));
    }

    void itemFigures()
    {
        SalesHistoryCatalog catalog;
        // A category is found in two hops when a line has only a productId: product 10 leads to
        // category 2, and category 2 to "Bakery".
        catalog.categoryNames = {{1, QStringLiteral("Coffee")}, {2, QStringLiteral("Bakery")}};
        catalog.productCategoryIds = {{10, 2}};
        // Each line takes another route to its figures. A line's own total is used if there is
        // one, else price times quantity, as in 2.5 × 3 = 7.5; a missing quantity is 1. The
        // category comes from the line's own text, from the product it holds, or from the catalog
        // by id. The line with a blank name and the entry that is not an object are skipped, so
        // the 99 shows up nowhere.
        Json lines = Json::array({
            {{"productName", " Latte "}, {"quantity", 2}, {"subTotal", 5.0}, {"category", "Coffee"}},
            {{"name", "Latte"}, {"qty", 1}, {"total", 2.5}, {"categoryName", "Coffee"}}, // adds up with the first
            {{"productName", "Croissant"}, {"unitPrice", 2.5}, {"quantity", 3}, {"productId", 10}}, // 7.5, by product
            {{"productName", "Tea"}, {"price", 1.5}, {"product", {{"categoryId", 1}}}},             // quantity 1
            {{"productName", "Cake"}, {"subTotal", 3}, {"product", {{"category", {{"name", "Bakery"}}}}}},
            {{"productName", "Latte"}, {"subTotal", 4}, {"category", {{"name", "Bakery"}}}}, // map: not read here
            {{"productName", "└ Extra shot"}, {"subTotal", 0.5}, {"category", "Coffee"}},
            {{"productName", "   "}, {"subTotal", 99}},
            "not a line",
        });
        Json sale = order("A", "Invoice", 0, "Cash", "Dine-in");
        sale["orderItems"] = lines;
        // If the voided order were counted, its 50 would land on the Coffee Latte, which is
        // expected to stay at 7.5.
        Json voided = order("B", "voided", 0, "Cash", "Dine-in");
        voided["items"] = Json::array({{{"productName", "Latte"}, {"subTotal", 50}, {"category", "Coffee"}}});
        const Figures f = Figures::compute({sale, voided}, true, catalog, QStringLiteral("Uncategorized"));

        QCOMPARE(f.categories.size(), 3);
        const CategorySalesGroup& coffee = f.categories[0];
        QCOMPARE(coffee.name, QStringLiteral("Coffee"));
        QCOMPARE(coffee.items.size(), 3); // Latte, Tea, the modifier line
        QCOMPARE(coffee.items[0].name, QStringLiteral("Latte"));
        // The first two lines merged: quantity 2 + 1 and total 5.0 + 2.5, although they use
        // different keys and one name has blanks around it.
        QCOMPARE(coffee.items[0].quantity, 3.0);
        QCOMPARE(coffee.items[0].total, 7.5);
        QCOMPARE(coffee.items[1].name, QStringLiteral("Tea"));
        QCOMPARE(coffee.items[1].total, 1.5);
        QCOMPARE(coffee.items[2].name, QStringLiteral("└ Extra shot"));
        const CategorySalesGroup& bakery = f.categories[1];
        QCOMPARE(bakery.name, QStringLiteral("Bakery"));
        QCOMPARE(bakery.items[0].total, 7.5);
        // Croissant 7.5 and Cake 3.
        QCOMPARE(bakery.total, 10.5);
        QCOMPARE(f.categories[2].name, QStringLiteral("Uncategorized"));
        // Items are added up by name within a category, not across the report, so this Latte is a
        // separate row from the one under Coffee.
        QCOMPARE(f.categories[2].items[0].name, QStringLiteral("Latte")); // same name, another group
        // Quantities of Latte, Croissant, Tea, Cake, the uncategorized Latte and the modifier
        // line, 10 in all. The totals below add up to 24 the same way, modifier included.
        QCOMPARE(f.itemsQuantity, 3.0 + 3 + 1 + 1 + 1 + 1);
        QCOMPARE(f.itemsTotal, 7.5 + 7.5 + 1.5 + 3 + 4 + 0.5);
    }

    // A wrong kind of value inside an order or line ends the whole report, so that it cannot print
    // sums with an amount left out. This is stricter than a stray entry in the list of lines,
    // which itemFigures shows being skipped.
    void malformedOrdersStopTheReport_data()
    {
        QTest::addColumn<QByteArray>("orderJson");
        QTest::newRow("total as text") << QByteArray(R"({"totalAmount": "5"})");
        QTest::newRow("lines not a list") << QByteArray(R"({"orderItems": {"a": 1}})");
        QTest::newRow("quantity as text") << QByteArray(R"({"orderItems": [{"productName": "x", "quantity": "2"}]})");
        QTest::newRow("category id as text")
            << QByteArray(R"({"orderItems": [{"productName": "x", "product": {"categoryId": "3"}}]})");
    }

    void malformedOrdersStopTheReport()
    {
        QFETCH(QByteArray, orderJson);
        // Items are asked for with true here; with false the lines would not be read, and the
        // three rows about lines would raise nothing.
        QVERIFY_THROWS_EXCEPTION(RecordError, Figures::compute({Json::parse(orderJson.toStdString())}, true, {}, {}));
    }

    void numberTexts()
    {
        using L = SalesHistoryReportLayout;
        QCOMPARE(L::quantityText(2.0), QStringLiteral("2"));
        QCOMPARE(L::quantityText(2.5), QStringLiteral("2.5"));
        // Quantities keep at most one decimal, so 0.333 becomes 0.3, and a whole number loses its
        // decimal part.
        QCOMPARE(L::quantityText(0.333), QStringLiteral("0.3"));
        QCOMPARE(L::usdText(12.5), QStringLiteral("12.50"));
        // Riel amounts are rounded to whole riel first and then grouped with dots. The order
        // matters for 999.5: it rounds to 1000 and needs a dot that 999 would not have.
        QCOMPARE(L::khrText(1234567.6), QStringLiteral("1.234.568"));
        QCOMPARE(L::khrText(10000), QStringLiteral("10.000"));
        QCOMPARE(L::khrText(999.5), QStringLiteral("1.000"));
        QCOMPARE(L::khrText(12), QStringLiteral("12"));
        QCOMPARE(L::dateTimeText(QDateTime(QDate(2025, 3, 5), QTime(21, 7, 2), Qt::UTC)),
                 QStringLiteral("05-03-2025 9:07:02 PM"));
        // The 12-hour clock has no hour 0: five past midnight is 12:05 AM, and half past noon is
        // 12:30 PM.
        QCOMPARE(L::timeText(QDateTime(QDate(2025, 3, 5), QTime(0, 5), Qt::UTC)), QStringLiteral("12:05 AM"));
        QCOMPARE(L::timeText(QDateTime(QDate(2025, 3, 5), QTime(12, 30), Qt::UTC)), QStringLiteral("12:30 PM"));
    }

    void jobFraming()
    {
        const QByteArray job = SalesHistoryReportLayout::generate(
            {order("A", nullptr, 5, "Cash", "Dine-in")}, QStringLiteral("Current Shift"), QStringLiteral("English"),
            true, Config::defaultPreset(), context());
        // The job opens by centring (1B 61 31), leaving the double-byte character mode (1C 2E) and
        // starting a raster block whose width bytes 30 00 mean 48. The explicit length is needed
        // because of the zero bytes.
        QVERIFY(job.startsWith(QByteArray("\x1B\x61\x31\x1C\x2E\x1D\x76\x30\x00\x30\x00", 11)));
        // Five line feeds move the last picture clear of the cutter before 1D 56 30 cuts the
        // paper.
        QVERIFY(job.endsWith(QByteArray("\x0A\x0A\x0A\x0A\x0A\x1D\x56\x30", 8)));
        // 1B 40 resets an ESC/POS printer; the job has to do without it.
        QVERIFY(!job.contains(QByteArray("\x1B\x40", 2)));
        const QList<Block> blocks = blocksOf(job);
        // Heading, payment methods, service types, items head... no lines here, so no items; gap.
        QCOMPARE(blocks.size(), 4);
        QCOMPARE(job.mid(blocks[1].at - 2, 2), QByteArray("\x1C\x2E", 2)); // no second centring command
        for (const Block& b : blocks)
            QCOMPARE(b.widthBytes, 48);
        // The fourth argument picks the paper: true gives 48 bytes a row, false 72. With no orders
        // and every switch off the gap block is still there, so first() has something to return.
        QCOMPARE(
            blocksOf(SalesHistoryReportLayout::generate({}, {}, QStringLiteral("Khmer"), false, allOff(), context()))
                .first()
                .widthBytes,
            72);
    }

    void endGap_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("gap");
        // The rows fit 30 dots for each blank line, held between 60 and 200: 3 lines give 90, none
        // gives the lower bound 60, and 7 would be 210 and is cut to 200, as is 40.
        QTest::newRow("none") << 0 << 60;
        QTest::newRow("default") << 3 << 90;
        QTest::newRow("seven") << 7 << 200;
        QTest::newRow("many") << 40 << 200;
    }

    void endGap()
    {
        QFETCH(int, lines);
        QFETCH(int, gap);
        // Every switch off: the report is the gap with its small "-" and the cut.
        Config config = allOff();
        config.blankSpaceLines = lines;
        const QList<QImage> sections = SalesHistoryReportLayout::sections(
            {order("A", "Invoice", 5, "Cash", "x")}, {}, QStringLiteral("English"), true, config, context());
        QCOMPARE(sections.size(), 1);
        const QImage& image = sections[0];
        // The picture is the gap plus a little room for the dash, less than 30 dots, so the check
        // does not depend on the exact height of the font.
        QVERIFY(image.height() > gap && image.height() < gap + 30);
        // Blank paper down to the gap, the dash below it.
        bool inkAbove = false;
        bool inkBelow = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    (y < gap ? inkAbove : inkBelow) = true;
        QVERIFY(!inkAbove);
        QVERIFY(inkBelow);
    }

    void sectionsFollowTheSwitches_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("orders");
        QTest::addColumn<bool>("subtotals");
        QTest::addColumn<int>("itemSections"); // items head, category pages, items total
        QTest::addColumn<int>("invoicePages");
        // A page holds 15 rows. 15 items fit on one page, giving head, page and total, or 3
        // sections; 16 need a second page. The same holds for invoices: 31 orders make pages of
        // 15, 15 and 1. The subtotal row takes none of the 15 places, since 15 items with a
        // subtotal still fit on one page.
        QTest::newRow("15 items") << 15 << 1 << true << 3 << 1;
        QTest::newRow("16 items") << 16 << 1 << true << 4 << 1;
        QTest::newRow("31 orders") << 1 << 31 << true << 3 << 3;
        QTest::newRow("16 items, no subtotal") << 16 << 15 << false << 4 << 1;
    }

    void sectionsFollowTheSwitches()
    {
        QFETCH(int, items);
        QFETCH(int, orders);
        QFETCH(bool, subtotals);
        QFETCH(int, itemSections);
        QFETCH(int, invoicePages);
        QList<Json> list{orderWithItems(items)};
        // Starts at 1 because the order with the items is already in the list. The orders added
        // here have no lines and so leave the item pages alone.
        for (int i = 1; i < orders; ++i)
            list.append(order("B", "Invoice", 1, "Cash", "Dine-in"));

        auto count = [&](const Config& config) {
            return SalesHistoryReportLayout::sections(list, {}, QStringLiteral("English"), false, config, context());
        };
        const Config itemsOnly = allOff().copyWith({.showCategorySubtotals = subtotals, .showSalesByItems = true});
        // One more than the item sections, for the end gap that is there with every switch off.
        QCOMPARE(count(itemsOnly).size(), itemSections + 1);
        QCOMPARE(count(allOff().copyWith({.showInvoiceList = true})).size(), invoicePages + 1);

        // The last category page carries the subtotal row: taller than the same rows without it.
        const QList<QImage> with = count(itemsOnly.copyWith({.showCategorySubtotals = true}));
        const QList<QImage> without = count(itemsOnly.copyWith({.showCategorySubtotals = false}));
        // Counted from the end: the gap is last, the items total before it, and then the last
        // category page. With 16 items there are 5 sections and the page is at index 2. The index
        // also serves the other list, as the subtotal adds height but no section.
        const qsizetype lastPage = with.size() - 3;
        QVERIFY(with[lastPage].height() > without[lastPage].height());
    }

    // Compares heights of the first section, since the drawn text cannot be read back from the
    // image. The only order is voided so that the voided row has something to show.
    void headingFollowsItsSwitches()
    {
        const QList<Json> list{order("A", "voided", 5, "Cash", "x")};
        auto height = [&](const Config& config) {
            return SalesHistoryReportLayout::sections(list, {}, QStringLiteral("English"), true, config, context())
                .first()
                .height();
        };
        const int cashierOnly = height(allOff().copyWith({.showCashier = true}));
        const int headerOnly = height(allOff().copyWith({.showHeader = true}));
        const int summary = height(allOff().copyWith({.showSummary = true}));
        const int summaryWithVoided = height(allOff().copyWith({.showSummary = true, .showVoidedInvoices = true}));
        QVERIFY(cashierOnly > 100); // title, cashier, period, printed-at and the separator
        QVERIFY(headerOnly > 80);
        QVERIFY(summaryWithVoided > summary);
        // The voided row needs a voided order as well as its switch.
        const QList<Json> noVoided{order("A", "Invoice", 5, "Cash", "x")};
        QCOMPARE(SalesHistoryReportLayout::sections(
                     noVoided, {}, QStringLiteral("English"), true,
                     allOff().copyWith({.showSummary = true, .showVoidedInvoices = true}), context())
                     .first()
                     .height(),
                 summary);
    }

    void storePrintsOnTheCashierPrinter()
    {
        PosState state;
        // The general printer setting is "Other", yet the report below still goes out through
        // printReceipt: with no location entry the report uses the built-in printer.
        state.settings().printerConnectionType = StoredWord<PrinterKind>::fromStored(QStringLiteral("Other"));
        const QList<Json> orders{order("A", "Invoice", 5, "Cash", "Dine-in")};

        // No Cashier entry (so kind "None"): the built-in printer, 58 mm unless the layout says 80.
        awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("Khmer"), orders, QStringLiteral("P"),
                                                         Config::defaultPreset()));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].method, QStringLiteral("printReceipt"));
        QByteArray data = m_calls[0].arguments.toMap().value(QStringLiteral("data")).toByteArray();
        QCOMPARE(blocksOf(data).first().widthBytes, 48);
        awaitTask(
            state.shifts().printSalesHistoryReport(QStringLiteral("Khmer"), orders, QStringLiteral("P"),
                                                   Config::defaultPreset().copyWith({.paperWidth = PaperWidth::mm80})));
        data = m_calls[1].arguments.toMap().value(QStringLiteral("data")).toByteArray();
        QCOMPARE(blocksOf(data).first().widthBytes, 72);

        PrinterLocationConfig usb;
        // With an entry of this name in the list, the report follows that entry's connection type
        // and port instead of the built-in fallback.
        usb.locationName = QStringLiteral("Cashier Printer");
        usb.connectionType = PrinterKind::builtIn80mm;
        usb.usbSerialPort = QStringLiteral("COM3");
        state.settings().printerLocationConfigs = {usb};
        awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("English"), orders, QStringLiteral("P"),
                                                         Config::defaultPreset()));
        QCOMPARE(m_calls[2].method, QStringLiteral("printUsbSerial"));
        const QVariantMap args = m_calls[2].arguments.toMap();
        QCOMPARE(args.value(QStringLiteral("port")).toString(), QStringLiteral("COM3"));
        // Two separate renders are compared byte for byte, so nothing in the report may change
        // between them; the clock is held still by initTestCase. The false asks for 80 mm, which
        // here comes from the printer kind and not from the layout.
        QCOMPARE(args.value(QStringLiteral("bytes")).toByteArray(),
                 state.shifts().generateSalesHistoryReportBytes(orders, QStringLiteral("P"), QStringLiteral("English"),
                                                                false, Config::defaultPreset()));

        // A kind the report does not print to: nothing sent, no error.
        usb.connectionType = PrinterKind::usbSerial;
        state.settings().printerLocationConfigs = {usb};
        awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("English"), orders, QStringLiteral("P"),
                                                         Config::defaultPreset()));
        // Still 3 from the calls before: the task finished without throwing and added none.
        QCOMPARE(m_calls.size(), 3);

        // Bluetooth, with the location's own chunks.
        PrinterLocationConfig bluetooth = usb;
        // The copy keeps the location name, by which the entry is found; only the connection and
        // its Bluetooth values are replaced. The 58 mm kind gives the 48-byte rows checked at the
        // end.
        bluetooth.connectionType = PrinterKind::bluetooth58mm;
        bluetooth.bluetoothMacAddress = QStringLiteral("00:11:22:33:44:55");
        bluetooth.chunkSize = 128;
        bluetooth.chunkDelay = 30;
        state.settings().printerLocationConfigs = {bluetooth};
        awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("English"), orders, QStringLiteral("P"),
                                                         Config::defaultPreset()));
        QCOMPARE(m_calls.size(), 4);
        QCOMPARE(m_calls[3].method, QStringLiteral("printBluetooth"));
        const QVariantMap sent = m_calls[3].arguments.toMap();
        QCOMPARE(sent.value(QStringLiteral("address")).toString(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(sent.value(QStringLiteral("chunkSize")), QVariant(128));
        QCOMPARE(sent.value(QStringLiteral("chunkDelay")), QVariant(30));
        QCOMPARE(blocksOf(sent.value(QStringLiteral("bytes")).toByteArray()).first().widthBytes, 48);
    }

    // A failure has to be seen twice: it is logged and also thrown to the caller, who can then
    // tell the cashier. Log texts join the code and message of the channel's error as
    // "PRINT_ERROR: Paper out".
    void failuresAreLoggedAndRaised()
    {
        PosState state;
        m_failChannel = true;
        const QList<Json> orders{order("A", "Invoice", 5, "Cash", "Dine-in")};
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("English"), orders, {},
                                                                                  Config::defaultPreset())));
        QStringList messages;
        for (const LogEntry& e : LogService::logs())
            messages << e.message;
        // Two entries are expected for one failure, one from writing to the printer and one from
        // the report as a whole.
        QVERIFY(messages.contains(
            QStringLiteral("[SalesHistoryReport] Printer hardware write failed: PRINT_ERROR: Paper out")));
        QVERIFY(messages.contains(QStringLiteral("Failed to print Sales History Report: PRINT_ERROR: Paper out")));

        // A malformed order fails before anything is sent.
        m_calls.clear();
        QVERIFY_THROWS_EXCEPTION(
            RecordError,
            awaitTask(state.shifts().printSalesHistoryReport(QStringLiteral("English"), {Json{{"totalAmount", "5"}}},
                                                             {}, Config::defaultPreset())));
        QVERIFY(m_calls.isEmpty());
    }

    void defaultLayoutIsStoredForTheBranchAndPlain()
    {
        // Declared before both states so that it is destroyed after them; the folder is removed
        // only when nothing uses it any more.
        QTemporaryDir dir;
        PosState state(PosState::Options::quiet(dir.path()));
        // The preferences have to be open before the template is updated, as that is where it is
        // stored.
        state.preferences().open();
        // The spy is set up before the update, since it counts only signals sent after it exists.
        // Two keys are written, but listeners are to be told once.
        QSignalSpy changed(&state, &PosState::changed);
        const Config custom = Config::summary().copyWith({.showInvoiceList = true});
        QVERIFY(awaitTask(state.devices().updateSalesHistoryTemplate(custom)));
        QCOMPARE(state.settings().salesHistoryTemplate, custom);
        QCOMPARE(changed.count(), 1);
        // The same JSON goes under the key ending in _1 and under the plain key, and both have to
        // stay in step.
        QCOMPARE(state.preferences().getText(QStringLiteral("sales_history_template_1")), custom.toJsonString());
        QCOMPARE(state.preferences().getText(QStringLiteral("sales_history_template")), custom.toJsonString());

        // A fresh store reads it back as the default layout.
        PosState again(PosState::Options::quiet(dir.path()));
        again.preferences().open();
        again.settings().load();
        QCOMPARE(again.settings().salesHistoryTemplate, custom);
    }
};

KIRRALO_TEST_MAIN(TestSalesHistoryReport)
} // namespace test_sales_history_report
#include "test_sales_history_report.moc"
