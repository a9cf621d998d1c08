/*
 * Prints sales, labels, reports and test pages through the till's own printing code to virtual
 * printers over TCP, then checks what arrived. A case usually describes the printer locations,
 * awaits a print call, waits for the job to land, and compares its bytes or decoded picture with
 * what the renderers give when called directly. So the cases prove routing, transport and decoding
 * more than the look of a layout. The printers start once and go on counting jobs through the
 * whole run: the first case uses fixed job numbers and has to stay first, while the later ones
 * read a count before they print.
 */
#include "builders.h"
#include "integration_fixture.h"
#include "l10n/app_localizations.h"
#include "printing/cash_drawer.h"
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/item_label.h"
#include "printing/print_router.h"
#include "printing/raw_tcp_sender.h"
#include "printing/sales_history_report_layout.h"
#include "shell/log_service.h"
#include "state/catalogue/catalogue.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QTcpServer>
#include <QtTest>
#include <bit>

namespace test_print_routing {

namespace {
using Json = nlohmann::ordered_json;

// One line for each way a sale line can meet the label printer: a whole quantity of 2, a weighed
// quantity of 0.35 and a cancelled line. The total leaves the cancelled cake out: 2 × 2.5 + 0.35 ×
// 4.0 = 6.4. The label counts in the cases below rest on these three lines.
Json sale()
{
    return Json{{"storeName", "កាហ្វេ មេគង្គ Mekong Café"},
                {"orderNumber", "INV-000124"},
                {"orderDate", "2026-01-05T02:30:00Z"},
                {"serviceType", "Takeaway"},
                {"paymentMethod", "Cash"},
                {"subTotal", 6.4},
                {"totalAmount", 6.4},
                {"receiptItems",
                 {{{"name", "កាហ្វេទឹកដោះគោ Latte"},
                   {"qty", 2},
                   {"unitPrice", 2.5},
                   {"total", 5.0},
                   {"modifiers", {"Less sugar"}}},
                  {{"name", "Rice (kg)"}, {"qty", 0.35}, {"unitPrice", 4.0}, {"total", 1.4}},
                  {{"name", "[CANCEL] Cake"}, {"qty", 1}, {"unitPrice", 2.0}}}}};
}

// Mind the order of the arguments: kind comes before port here, and the other way round in
// kit::networkPrinter. Both texts go through fromLatin1, so a Khmer location name would be
// garbled; pass plain ASCII.
PrinterLocationConfig networkLocation(const char* name, const char* kind, int port)
{
    return kit::networkPrinter(QString::fromLatin1(name), port, QString::fromLatin1(kind));
}

// Short pauses keep the jobs of one printer in order without waiting for real seconds.
PrintTimings routingTimings()
{
    PrintTimings timings;
    timings.afterDocumentWaitMs = 100;
    timings.afterLabelWaitMs = 50;
    return timings;
}

// A shift's orders as the sales history lists them: Khmer names, several tenders and services,
// one voided order and lines with and without a category.
QList<Json> historyOrders()
{
    // A null category leaves the key out of the line altogether instead of storing an empty or
    // null value. That is how Cookie below becomes an uncategorised item.
    auto line = [](const char* name, double qty, double amount, const char* category) {
        Json l{{"productName", name}, {"quantity", qty}, {"subTotal", amount}};
        if (category)
            l["category"] = category;
        return l;
    };
    QList<Json> orders;
    orders.append(
        Json{{"orderNumber", "INV-000121"},
             {"orderDate", "2026-01-05T01:05:00Z"},
             {"status", "Invoice"},
             {"serviceType", "Dine-in"},
             {"paymentMethod", "Cash"},
             {"subTotal", 9.5},
             {"discountAmount", 0.5},
             {"totalAmount", 9.0},
             {"orderItems",
              {line("កាហ្វេទឹកដោះគោ Latte", 2, 5.0, "ភេសជ្ជៈ Drinks"), line("នំប៉័ង Croissant", 1.5, 4.5, "Bakery")}}});
    // This order and the last one carry no status key, so the report also has to cope with orders
    // that lack it.
    orders.append(
        Json{{"orderNumber", "INV-000122"},
             {"orderDate", "2026-01-05T03:40:00Z"},
             {"serviceType", "Takeaway"},
             {"paymentMethod", "QR"},
             {"totalAmount", 12.25},
             {"orderItems", {line("តែបៃតង Green Tea", 3, 7.5, "ភេសជ្ជៈ Drinks"), line("Cookie", 2, 4.75, nullptr)}}});
    orders.append(Json{{"orderNumber", "INV-000123"},
                       {"orderDate", "2026-01-05T06:15:00Z"},
                       {"status", "Voided"},
                       {"serviceType", "Dine-in"},
                       {"paymentMethod", "Card"},
                       {"totalAmount", 4.0},
                       {"orderItems", {line("Latte", 1, 4.0, "ភេសជ្ជៈ Drinks")}}});
    orders.append(Json{{"orderNumber", "INV-000124"},
                       {"orderDate", "2026-01-05T11:59:00Z"},
                       {"serviceType", "Delivery"},
                       {"paymentMethod", "Wing Money"},
                       {"totalAmount", 30.0},
                       {"orderItems", {line("កាហ្វេទឹកដោះគោ Latte", 12, 30.0, "ភេសជ្ជៈ Drinks")}}});
    return orders;
}

// Dots (bits) that differ between two jobs of one length; -1 when their lengths differ.
int differingDots(const QByteArray& a, const QByteArray& b)
{
    // Different lengths cannot be compared byte by byte, so they get a value that no count of dots
    // can take. A caller that allows a few dots has to test for the negative value too, since -1
    // is below any upper limit.
    if (a.size() != b.size())
        return -1;
    int dots = 0;
    // XOR leaves a 1 where the two bytes disagree, and popcount adds those up: 0xF0 against 0xF1
    // gives one dot. The cast is needed because XOR of two chars yields an int, which may be
    // negative, and std::popcount takes unsigned types only.
    for (qsizetype i = 0; i < a.size(); ++i)
        dots += std::popcount(quint8(a[i] ^ b[i]));
    return dots;
}

// The picture a decoded label left on paper, packed back into rows of dots.
QByteArray dotsOf(const QString& png)
{
    // The argument is the path of a picture file, not its contents. The result can be compared
    // directly with ItemLabel::bitmap, which gives a drawn label in the same packed form.
    return EscPosBuilder::packRows(QImage(png).convertToFormat(QImage::Format_ARGB32));
}
} // namespace

// A sale routed to two virtual printers over TCP: its labels on one, its receipt and the cash
// drawer on the other. The virtual printer decodes each label language back into a picture.
class TestPrintRouting : public QObject {
    Q_OBJECT

    IntegrationFixture m_env{{.backoffice = false, .printers = 2, .timings = routingTimings()}};
    // Both references are taken from m_env, so it has to stay declared above them: members are
    // initialised in the order of their declaration.
    VirtualPrinterFixture& m_labels = m_env.printer(0);
    VirtualPrinterFixture& m_receipts = m_env.printer(1);

private slots:
    // Qt Test calls this once, before the first case, and runs none of the cases if it fails.
    // Nothing resets the printers between cases, so job numbers carry on from one case to the
    // next.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_env.start(&error), qPrintable(error));
    }

    // Jobs are addressed here by fixed numbers, 1 to 3 on the label printer and 1 to 2 on the
    // receipt printer. That holds only while no other case has printed before, so keep this slot
    // first: Qt Test runs slots in the order they are declared.
    void saleGoesToBothPrintersInOrder()
    {
        PrintRouteSettings settings;
        settings.printerLocationConfigs = {networkLocation("Label Printer", "NETWORK", m_labels.port()),
                                           networkLocation("Cashier Printer", "Network POS 80mm", m_receipts.port())};
        Json document = sale();
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, settings)));

        // Three labels: the latte twice, the weighed rice once; each a TSPL job of 50 × 30 mm.
        QVERIFY(m_labels.waitForJobs(3));
        const Json latte = document["receiptItems"][0];
        const Json rice = document["receiptItems"][1];
        // The two numbers are the copy and the count of copies: the latte gives 1 of 2 and 2 of 2,
        // and the 0.35 kg of rice counts as a single label, 1 of 1. The cancelled cake has no
        // entry.
        const QList<QByteArray> expected{ItemLabel::generateLabelBytes(latte, 1, 2, document, settings.labels),
                                         ItemLabel::generateLabelBytes(latte, 2, 2, document, settings.labels),
                                         ItemLabel::generateLabelBytes(rice, 1, 1, document, settings.labels)};
        for (int job = 1; job <= 3; ++job) {
            // Jobs are counted from 1 and the list from 0, so job 1 is held against expected[0].
            // Matching each in turn also proves that the labels came out in the order of the
            // sale's lines.
            QCOMPARE(m_labels.bytes(job), expected[job - 1]);
            const Json summary = m_labels.summary(job);
            QCOMPARE(summary["language"].get<std::string>(), std::string("TSPL"));
            // At 8 dots per millimetre, 50 × 30 mm is 400 × 240 dots. The whole array is compared,
            // so a second image in the job would fail as well.
            QCOMPARE(summary["images"], Json::array({{{"width", 400}, {"height", 240}}}));
            QCOMPARE(summary["truncated"].get<bool>(), false);
        }
        // The byte check above cannot tell whether a printer would understand the job. This one
        // goes the long way round: the picture decoded from the job has to equal the label as it
        // was drawn, dot for dot.
        const QImage first = ItemLabel::drawLabel(latte, 1, 2, document, settings.labels);
        QCOMPARE(dotsOf(m_labels.picturePath(1)), ItemLabel::bitmap(first, settings.labels.settings));

        // The receipt, then the drawer pulse, on the cashier's printer.
        QVERIFY(m_receipts.waitForJobs(2));
        // The first flag asks for narrow paper and the second for a customer receipt instead of a
        // kitchen ticket; layoutTestPrintsAtTheVirtualPrinter fills the same two from its width
        // and its kitchen column.
        QCOMPARE(m_receipts.bytes(1), DocumentRenderer::generateReceiptBytes(document, false, true, settings.render));
        QCOMPARE(m_receipts.summary(1)["cuts"].get<int>(), 1);
        QCOMPARE(m_receipts.summary(1)["drawerPulses"].get<int>(), 0);
        QCOMPARE(m_receipts.bytes(2), CashDrawer::pulseSequence());
        // The drawer sequence travels as one job of its own, in which the printer counts six
        // pulses. The receipt before it has to show none, or the drawer would be opened by the
        // wrong job.
        QCOMPARE(m_receipts.summary(2)["drawerPulses"].get<int>(), 6);
        QCOMPARE(m_receipts.settledJobCount(), 2);
    }

    void receiptPrinterDown()
    {
        // Listening on port 0 lets the system pick a free port. Once the server is closed nothing
        // in this test listens there, so the connection fails without a made-up port number that
        // might be in use.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        const int downPort = gone.serverPort();
        gone.close();

        const int labelsBefore = m_labels.jobCount();
        const int receiptsBefore = m_receipts.jobCount();
        PrintRouteSettings settings;
        settings.printerLocationConfigs = {networkLocation("Label Printer", "NETWORK", m_labels.port()),
                                           networkLocation("Cashier Printer", "Network POS 80mm", downPort)};
        Json document = sale();
        // One failed printer makes the whole answer false, even though the labels went out. The
        // caller learns that something failed, not that nothing was printed.
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(document, settings)));
        // The labels still print; no receipt and no drawer pulse reach any printer.
        QVERIFY(m_labels.waitForJobs(labelsBefore + 3));
        // An exact count, unlike the wait above: a fourth label, for instance one for the
        // cancelled cake, would fail here.
        QCOMPARE(m_labels.settledJobCount(), labelsBefore + 3);
        QCOMPARE(m_receipts.settledJobCount(), receiptsBefore);
    }

    void labelLanguagesDecodeToTheSamePicture_data()
    {
        // The two columns hold equal words but mean different things: the first is the word stored
        // in the settings, the second the name the printer reports after recognising the job by
        // its bytes.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("decodedAs");
        QTest::newRow("TSPL") << "TSPL"
                              << "TSPL";
        QTest::newRow("ZPL") << "ZPL"
                             << "ZPL";
        QTest::newRow("EPL") << "EPL"
                             << "EPL";
        QTest::newRow("ESC/POS") << "ESC/POS"
                                 << "ESC/POS";
    }

    void labelLanguagesDecodeToTheSamePicture()
    {
        QFETCH(QString, language);
        QFETCH(QString, decodedAs);
        LabelContext context;
        context.settings.language = StoredWord<LabelLanguage>::fromStored(language);
        // A size other than the 50 × 30 mm of the routed sale, so the setting has to reach the
        // drawing: 40 × 25 mm at 8 dots per millimetre gives the 320 × 200 dots expected below.
        context.settings.widthMm = 40;
        context.settings.heightMm = 25;
        const Json document = sale();
        const Json item = document["receiptItems"][0];
        const QByteArray job = ItemLabel::generateLabelBytes(item, 1, 2, document, context);

        // Read before sending, because the job about to arrive takes the next number. The job goes
        // straight to the sender, past the router, so only the language differs between the rows.
        const int number = m_labels.jobCount() + 1;
        awaitTask(RawTcpSender::send(QStringLiteral("127.0.0.1"), m_labels.port(), job, 5000));
        QVERIFY(m_labels.waitForJobs(number));
        const Json summary = m_labels.summary(number);
        QCOMPARE(QString::fromStdString(summary["language"].get<std::string>()), decodedAs);
        QCOMPARE(summary["images"], Json::array({{{"width", 320}, {"height", 200}}}));
        const QImage png(m_labels.picturePath(number));
        // The comparison covers the label's own 320 × 200 dots from the top left corner, so any
        // paper the decoder shows beyond them does not count.
        const QImage label = png.copy(0, 0, 320, 200).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(EscPosBuilder::packRows(label),
                 ItemLabel::bitmap(ItemLabel::drawLabel(item, 1, 2, document, context), context.settings));
    }

    void salesHistoryReportOnTheNetworkPrinter_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("paperWidth");
        QTest::addColumn<int>("width");
        // The location is an 80 mm kind in every row, so the 58mm rows prove that the report's own
        // paper width wins: 384 dots, not 576.
        QTest::newRow("Khmer, 58 mm") << "Khmer"
                                      << "58mm" << 384;
        // The word auto names no width itself; on the 80 mm location the report is expected at 576
        // dots, the same as with 80mm written out.
        QTest::newRow("Khmer, 80 mm") << "Khmer"
                                      << "auto" << 576;
        QTest::newRow("English, 58 mm") << "English"
                                        << "58mm" << 384;
        QTest::newRow("English, 80 mm") << "English"
                                        << "80mm" << 576;
    }

    void salesHistoryReportOnTheNetworkPrinter()
    {
        QFETCH(QString, language);
        QFETCH(QString, paperWidth);
        QFETCH(int, width);
        PosState state;
        state.settings().printerLocationConfigs = {
            networkLocation("Cashier Printer", "Network POS 80mm", m_receipts.port())};
        state.profile().active.storeName = QStringLiteral("កាហ្វេ មេគង្គ Mekong Café");
        state.profile().active.storeAddress = QStringLiteral("ផ្លូវ 51, ភ្នំពេញ");
        state.profile().active.storePhone = QStringLiteral("012 345 678");
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4100;
        state.session().loggedInUserFullName = QStringLiteral("សុខ ដារ៉ា");
        const SalesHistoryReportTemplateConfig config = SalesHistoryReportTemplateConfig::full().copyWith(
            {.paperWidth = StoredWord<PaperWidth>::fromStored(paperWidth)});
        const QList<Json> orders = historyOrders();

        const int number = m_receipts.settledJobCount() + 1;
        awaitTask(state.shifts().printSalesHistoryReport(language, orders, QStringLiteral("2026-01-01 to 2026-01-05"),
                                                         config));
        QVERIFY(m_receipts.waitForJobs(number));

        // Heading, payments, services, items head, two category pages and the uncategorised one,
        // items total, one invoice page, the gap: each one picture of the paper's width; one cut.
        const Json summary = m_receipts.summary(number);
        const Json images = summary["images"];
        // Four pictures come before the categories, three for Drinks, Bakery and the uncategorised
        // Cookie, and three after them: 4 + 3 + 3 = 10. A new category in historyOrders changes
        // this number.
        QCOMPARE(int(images.size()), 10);
        for (const Json& image : images)
            QCOMPARE(image["width"].get<int>(), width);
        QCOMPARE(summary["cuts"].get<int>(), 1);
        QCOMPARE(summary["truncated"].get<bool>(), false);
        // Only the number of sections is compared, so it does not matter that the context here is
        // a default one without the shop's name or the cashier.
        const QList<QImage> sections =
            SalesHistoryReportLayout::sections(orders, {}, language, width == 384, config, SalesHistoryReportContext());
        QCOMPARE(qsizetype(images.size()), sections.size());
        const QImage paper(m_receipts.picturePath(number));
        QCOMPARE(paper.width(), width);

        // Pictures are kept only when this variable names a folder, for example as
        // sales_history_report_Khmer_384.png. QFile::copy does not replace an existing file, so
        // clear the folder to get fresh ones; a failed copy does not fail the case.
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (!folder.isEmpty())
            QFile::copy(m_receipts.picturePath(number),
                        folder + QStringLiteral("/sales_history_report_%1_%2.png").arg(language).arg(width));
    }

    // The routing screen's test print goes out on the edited location, as a wide customer
    // receipt even on the Label Printer's network kind.
    void testPrintReachesTheLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("kind");
        QTest::newRow("kitchen station") << "Kitchen"
                                         << "Network POS 80mm";
        QTest::newRow("label printer") << "Label Printer"
                                       << "NETWORK";
    }

    void testPrintReachesTheLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, kind);
        PosState state;
        // The location is handed over directly and never put into the state's settings, so the
        // test print has to use the one it is given.
        const PrinterLocationConfig config = kit::networkPrinter(location, m_receipts.port(), kind);
        const int before = m_receipts.jobCount();

        const ActionResult result = awaitTask(state.devices().printTestReceiptForConfig(config));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(m_receipts.waitForJobs(before + 1));
        const Json summary = m_receipts.summary(before + 1);
        QCOMPARE(summary["language"].get<std::string>(), std::string("ESC/POS"));
        // Without this check a job with no images would pass the loop below, which would then have
        // nothing to compare.
        QVERIFY(!summary["images"].empty());
        for (const Json& band : summary["images"])
            QCOMPARE(band["width"].get<int>(), 576);
        QCOMPARE(summary["cuts"].get<int>(), 1);
        QCOMPARE(summary["drawerPulses"].get<int>(), 0);
        QCOMPARE(m_receipts.settledJobCount(), before + 1);
    }

    void testPrintWithoutAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }

    void testPrintWithoutAddressSendsNothing()
    {
        QFETCH(QString, address);
        PosState state;
        // The port is that of a running printer and only the address is spoiled, so the refusal
        // can come from nothing but the address.
        PrinterLocationConfig config = kit::networkPrinter(QStringLiteral("Kitchen"), m_receipts.port());
        config.ipAddress = address;
        const int before = m_receipts.settledJobCount();
        // The log is shared by the whole process. Emptying it first makes the check at the end
        // speak for this call alone.
        LogService::clear();

        const ActionResult result = awaitTask(state.devices().printTestReceiptForConfig(config));
        QVERIFY(!result.ok);
        // The leading colons choose the application's own tr; inside a QObject class a bare tr
        // would mean QObject::tr.
        QCOMPARE(result.error, ::tr(QStringLiteral("ip_address_required")));
        QCOMPARE(m_receipts.settledJobCount(), before);
        QVERIFY(LogService::logs().isEmpty()); // refused before any transport was asked
    }

    // The layout designers' test prints over TCP: the sample laid out by the record under test,
    // decoded by the printer at the width the record and the location call for.
    void layoutTestPrintsAtTheVirtualPrinter_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QString>("preset");
        // Receipt and ticket treat the record's paper differently. With compact_58mm on the same
        // 80 mm location the receipt shrinks to 384 dots, while the ticket keeps the location's
        // 576 and shows the preset only by leaving out the cut.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("cuts");
        QTest::newRow("receipt, 58mm record on an 80mm kind") << false << "compact_58mm" << 384 << 1;
        QTest::newRow("receipt, 80mm record") << false << "photo_style" << 576 << 1;
        QTest::newRow("ticket, cut after it") << true << "standard" << 576 << 1;
        QTest::newRow("ticket, 58mm record without a cut") << true << "compact_58mm" << 576 << 0;
    }
    void layoutTestPrintsAtTheVirtualPrinter()
    {
        QFETCH(bool, kitchen);
        QFETCH(QString, preset);
        QFETCH(int, width);
        QFETCH(int, cuts);
        // The sample is made twice, once by the test print and once below for the comparison. With
        // the clock held still, a time printed on it cannot change between the two.
        FixedClock clock(QDateTime(QDate(2026, 10, 30), QTime(2, 18), Qt::UTC));
        PosState state;
        state.profile().active.storeName = QStringLiteral("កាហ្វេ មេគង្គ Mekong Café");
        state.session().cashierId = QStringLiteral("sokha");
        // The receipt's Cashier Printer prints nowhere, so both go to the kitchen station.
        PrinterLocationConfig cashier;
        cashier.locationName = QStringLiteral("Cashier Printer");
        state.settings().printerLocationConfigs = {cashier,
                                                   networkLocation("Kitchen", "Network POS 80mm", m_receipts.port())};

        const int number = m_receipts.settledJobCount() + 1;
        Json document;
        if (kitchen) {
            // The lookup by name is dereferenced at once, so each preset in the data rows has to
            // exist for its kind of record; compact_58mm is used with both kinds.
            const auto record = KitchenOrderTemplateConfig::preset(preset);
            QVERIFY(awaitTask(state.devices().testPrintKitchenTemplate(*record)));
            document = state.devices().layoutSampleKitchenTicket(*record);
        } else {
            const auto record = ReceiptTemplateConfig::preset(preset);
            QVERIFY(awaitTask(state.devices().testPrintReceiptTemplate(*record)));
            document = state.devices().layoutSampleReceipt(*record);
        }
        QVERIFY(m_receipts.waitForJobs(number));
        // The job as the sample renders with this record. A large font's first drawing in a
        // process may shade a few edge dots differently, so a handful of dots may differ.
        const QByteArray expected =
            DocumentRenderer::generateReceiptBytes(document, width == 384, !kitchen, PrintContexts::render(state));
        // The count runs over the whole job, printer commands included, not just the picture. The
        // lower bound in the next check turns away -1, the answer for jobs of different length: 3
        // differing bits pass, 17 do not.
        const int differing = differingDots(m_receipts.bytes(number), expected);
        QVERIFY2(differing >= 0 && differing <= 16, qPrintable(QStringLiteral("%1 dots differ").arg(differing)));
        const Json summary = m_receipts.summary(number);
        QCOMPARE(summary["language"].get<std::string>(), std::string("ESC/POS"));
        for (const Json& band : summary["images"])
            QCOMPARE(band["width"].get<int>(), width);
        QCOMPARE(summary["cuts"].get<int>(), cuts);
        QCOMPARE(summary["drawerPulses"].get<int>(), 0);
        QCOMPARE(QImage(m_receipts.picturePath(number)).width(), width);

        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (!folder.isEmpty())
            QFile::copy(
                m_receipts.picturePath(number),
                folder + QStringLiteral("/layout_test_print_%1_%2.png").arg(kitchen ? "kitchen" : "receipt", preset));
    }

    // The ticket's test print takes the first location other than the Cashier Printer, the
    // Label Printer included; a label kind prints no ticket, so nothing reaches any printer.
    void kitchenTestPrintOnTheLabelPrinterSendsNothing()
    {
        PosState state;
        // The order matters: the Label Printer comes first and is therefore the one chosen. The
        // Kitchen location behind it could print a ticket, so its unchanged count proves that the
        // test print does not move on to the next location.
        state.settings().printerLocationConfigs = {networkLocation("Label Printer", "NETWORK", m_labels.port()),
                                                   networkLocation("Kitchen", "Network POS 80mm", m_receipts.port())};
        const int labels = m_labels.settledJobCount();
        const int receipts = m_receipts.settledJobCount();
        QVERIFY(!awaitTask(state.devices().testPrintKitchenTemplate(KitchenOrderTemplateConfig::standard())));
        QCOMPARE(m_labels.settledJobCount(), labels);
        QCOMPARE(m_receipts.settledJobCount(), receipts);
    }

    void salesHistoryTestPrintAtTheVirtualPrinter()
    {
        PosState state;
        state.settings().printerLocationConfigs = {
            networkLocation("Cashier Printer", "Network POS 80mm", m_receipts.port())};
        const int number = m_receipts.settledJobCount() + 1;
        // Only the field set in the patch replaces the one in the full record. The 384 dots
        // checked below show that this width is used on an 80 mm location.
        SalesHistoryReportTemplatePatch narrow;
        narrow.paperWidth = PaperWidth::mm58;
        const SalesHistoryReportTemplateConfig config = SalesHistoryReportTemplateConfig::full().copyWith(narrow);
        QVERIFY(awaitTask(state.devices().testPrintSalesHistoryTemplate(config)));
        QVERIFY(m_receipts.waitForJobs(number));
        const Json summary = m_receipts.summary(number);
        QVERIFY(!summary["images"].empty());
        for (const Json& band : summary["images"])
            QCOMPARE(band["width"].get<int>(), 384);
        QCOMPARE(summary["cuts"].get<int>(), 1);
        const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
        if (!folder.isEmpty())
            QFile::copy(m_receipts.picturePath(number),
                        folder + QStringLiteral("/layout_test_print_sales_history.png"));

        // A printer that does not answer: the report raises, the test print answers false.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        const int downPort = gone.serverPort();
        gone.close();
        // The same state and record as in the print that succeeded; only the port changes, so the
        // false answer comes from the connection.
        state.settings().printerLocationConfigs = {networkLocation("Cashier Printer", "Network POS 80mm", downPort)};
        QVERIFY(!awaitTask(state.devices().testPrintSalesHistoryTemplate(config)));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included in
// this same source, after the class.
KIRRALO_TEST_MAIN(TestPrintRouting)
} // namespace test_print_routing
#include "test_print_routing.moc"
