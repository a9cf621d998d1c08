#include "channel_names.h"
#include "l10n/app_localizations.h"
#include "messenger.h"
#include "printing/cash_drawer.h"
#include "printing/document_renderer.h"
#include "printing/item_label.h"
#include "printing/print_transport.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_template_config.h"
#include "shell/host_link.h"
#include "shell/log_service.h"
#include "standard_codec.h"
#include "state/devices/devices.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "task_wait.h"
#include "test_registry.h"
#include "test_support.h"

#include <QtTest>

namespace test_pos_state_printing {

namespace {
using Json = nlohmann::ordered_json;

// ordered_json walks its members in the order they were inserted, so comparing this list with an
// expected one checks the order of the fields as well as their presence.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Locations written "name|kind" or "name|kind|address": each one's serial port is "COM-" and
// its device address "BT-" followed by its name, unless an address is given.
QList<PrinterLocationConfig> locationsOf(const QStringList& specs)
{
    QList<PrinterLocationConfig> out;
    for (const QString& spec : specs) {
        // Empty parts are kept by split(), so "Cashier Printer|Bluetooth Printer 80mm|" yields
        // three parts and an empty address, while the same text without the last bar gets the
        // "BT-" address. Each spec needs at least one bar, since the second part is read without a
        // check.
        const QStringList parts = spec.split(QLatin1Char('|'));
        PrinterLocationConfig location;
        location.locationName = parts[0];
        location.connectionType = StoredWord<PrinterKind>::fromStored(parts[1]);
        location.usbSerialPort = QStringLiteral("COM-") + parts[0];
        location.bluetoothMacAddress = parts.size() > 2 ? parts[2] : QStringLiteral("BT-") + parts[0];
        location.ipAddress = QStringLiteral("127.0.0.1");
        location.port = 1; // nothing listens: a network print fails at once
        // The layout test expects this same number as the blank lines of a Bluetooth job, so the
        // two must change together.
        location.blankSpaceSize = 3;
        out.append(location);
    }
    return out;
}

// A printed money text ("$1,234.56", "47,000 ៛") in hundredths of its unit.
qint64 hundredths(const QString& printed)
{
    // Keeps digits, point and minus, and drops currency signs, blanks and commas: "$1,234.56"
    // becomes "1234.56" and then 123456, "46,986 ៛" becomes 4698600. This works because the comma
    // groups thousands in the texts tested here; a decimal comma would be lost.
    QString digits;
    for (const QChar c : printed)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))
            digits += c;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // Rounding matters, since a value such as 11.46 has no exact binary form and plain truncation
    // could lose a hundredth. A text without a readable number gives -1.
    return ok ? qRound64(value * 100) : -1;
}
} // namespace

// The store's printing operations hand routing what the store holds.
class TestPosStatePrinting : public QObject {
    Q_OBJECT

    LocalMessenger m_host;
    // Calls in the order the host received them. Tests rely on both the count and the index.
    QList<MethodCall> m_calls;
    // Makes the host answer with an error envelope. The call is recorded either way, so a refused
    // job still counts as sent.
    bool m_hostFails = false;

private slots:
    void initTestCase()
    {
        // The handler replies at once, inside the send, so no real printer or platform code is
        // involved. It captures this test object, whose members therefore have to outlive the
        // messenger's use.
        m_host.setHandler(QString::fromLatin1(ChannelNames::printer),
                          [this](const QByteArray& message, const Messenger::Reply& reply) {
                              m_calls.append(StandardCodec::decodeMethodCall(message));
                              reply(m_hostFails ? StandardCodec::encodeErrorEnvelope(QStringLiteral("PRINT_ERROR"),
                                                                                     QStringLiteral("Out of paper"))
                                                : StandardCodec::encodeSuccessEnvelope(true));
                          });
        // The link is shared by the whole process and keeps a pointer to a member of this object,
        // which is why cleanupTestCase() takes it back before the object goes away.
        HostLink::setMessenger(&m_host);
    }

    void cleanupTestCase() { HostLink::setMessenger(nullptr); }

    void init()
    {
        // Qt Test runs init() before every test function and every data row, so call counts start
        // from zero in each row, but add up within one.
        m_calls.clear();
        m_hostFails = false;
    }

    void routesWithTheStoresSettings()
    {
        PosState state;
        PrinterLocationConfig label;
        label.locationName = QStringLiteral("Label Printer");
        label.connectionType = PrinterKind::usbSerial;
        label.usbSerialPort = QStringLiteral("/dev/ttyUSB0");
        // One label printer and no Cashier Printer: the label job has to come from this entry,
        // while the receipt and drawer have to find their way without one.
        state.settings().printerLocationConfigs = {label};
        state.settings().labelPrinterLanguage = LabelLanguage::epl;
        // Values other than plain defaults let the label bytes show that the settings really
        // reached the router.
        state.settings().labelPrinterWidth = 40;
        state.settings().labelPrinterShiftX = -1;
        state.settings().receiptTemplate = ReceiptTemplateConfig::minimalist();

        Json document{{"orderNumber", "INV-1"},
                      {"paymentMethod", "Cash"},
                      {"receiptItems", {{{"name", "Tea"}, {"qty", 1}, {"unitPrice", 1.5}}}}};
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, PrintContexts::route(state))));

        // The label in the store's language and size, then (no Cashier entry, "H10" by default)
        // the receipt on the built-in printer and the drawer.
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls[0].method, QStringLiteral("printUsbSerial"));
        const QByteArray labelJob = m_calls[0].arguments.toMap().value(QStringLiteral("bytes")).toByteArray();
        // The EPL graphic command gives its position in dots and its width in bytes of eight dots.
        // A shift of -1 appears as -8, and a width of 40 as 40 bytes, or 320 dots: eight dots per
        // unit in both cases.
        QVERIFY(labelJob.startsWith("\r\nN\r\nGW-8,0,40,240,"));
        // Generating the label directly with the store's label context must give the same bytes,
        // so routing may add nothing around the job.
        QCOMPARE(
            labelJob,
            ItemLabel::generateLabelBytes(document["receiptItems"][0], 1, 1, document, PrintContexts::labels(state)));
        QCOMPARE(m_calls[1].method, QStringLiteral("printReceipt"));
        QCOMPARE(m_calls[2].arguments.toMap().value(QStringLiteral("data")).toByteArray(), CashDrawer::pulseSequence());
        // The document started without a layout, so this one was written into it by the router,
        // taken from the state's settings. Callers that reuse a document after routing get it back
        // changed.
        QCOMPARE(document["receiptTemplate"], ReceiptTemplateConfig::minimalist().toJson());
    }

    // Both steps share one state and one list of calls, so the second count of 1 means that no
    // further call was made after the first pulse.
    void drawerFollowsTheCashierPrinter()
    {
        PosState state;
        awaitTask(CashDrawer::openCashDrawer(PrintContexts::cashierPrinter(state)));
        QCOMPARE(m_calls.size(), 1); // the default Cashier entry while the kind is "H10"
        // Only the general printer kind changes here; the list of locations is left as the state
        // created it.
        state.settings().printerConnectionType = PrinterKind::network80mm;
        awaitTask(CashDrawer::openCashDrawer(PrintContexts::cashierPrinter(state)));
        QCOMPARE(m_calls.size(), 1); // no Cashier entry and another kind: nothing is sent
    }

    // The test receipt goes to the transport of the location's kind, laid out as a customer
    // receipt, 58 mm wide only for the 58 mm kinds.
    void testPrintTakesTheKindsTransport_data()
    {
        // The rows cover kinds with a transport of their own and two without, "None" and an
        // unknown text. For the built-in 58 mm kinds there is no port to check, hence the empty
        // target.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method"); // empty: nothing is sent
        QTest::addColumn<QString>("target");
        QTest::newRow("built-in 58mm") << "Cashier Printer"
                                       << "Built-In POS 58mm"
                                       << "printReceipt"
                                       << "";
        QTest::newRow("old built-in name") << "Cashier Printer"
                                           << "H10"
                                           << "printReceipt"
                                           << "";
        QTest::newRow("built-in 80mm") << "Kitchen"
                                       << "Built-In POS 80mm"
                                       << "printUsbSerial"
                                       << "COM5";
        QTest::newRow("label on serial") << "Label Printer"
                                         << "USB/SERIAL"
                                         << "printUsbSerial"
                                         << "COM5";
        QTest::newRow("bluetooth 58mm") << "Bar"
                                        << "Bluetooth Printer 58mm"
                                        << "printBluetooth"
                                        << "AA:BB";
        QTest::newRow("bluetooth 80mm") << "Bar"
                                        << "Bluetooth Printer 80mm"
                                        << "printBluetooth"
                                        << "AA:BB";
        QTest::newRow("none") << "Bar"
                              << "None"
                              << ""
                              << "";
        QTest::newRow("unknown kind") << "Bar"
                                      << "Thermal 3000"
                                      << ""
                                      << "";
    }

    // Calls the operation with a configuration that is not stored in the state's settings, so what
    // is sent has to follow the argument.
    void testPrintTakesTheKindsTransport()
    {
        QFETCH(QString, location);
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(QString, target);
        PosState state;
        PrinterLocationConfig config;
        config.locationName = location;
        // An unknown text has to survive this conversion, because the log message checked below
        // quotes the kind exactly as it was written, for example 'Thermal 3000'.
        config.connectionType = StoredWord<PrinterKind>::fromStored(kind);
        config.usbSerialPort = QStringLiteral("COM5");
        config.bluetoothMacAddress = QStringLiteral("AA:BB");
        config.chunkSize = 128;
        config.chunkDelay = 0;
        // With the log emptied, the first entry read below cannot come from an earlier row.
        LogService::clear();

        const ActionResult result = awaitTask(state.devices().printTestReceiptForConfig(config));
        QCOMPARE(result.ok, !method.isEmpty());
        // Both rows without a method use the location "Bar", so its name can stand fixed in the
        // expected error. The user's message names the location; the log entry names the kind.
        if (method.isEmpty()) {
            QVERIFY(m_calls.isEmpty());
            QCOMPARE(result.error, ::tr(QStringLiteral("test_print_failed")) + QStringLiteral(" (Bar)"));
            QCOMPARE(LogService::logs().first().message,
                     QStringLiteral("Test print failed: Unknown connection type '") + kind + QLatin1Char('\''));
            return;
        }
        QCOMPARE(m_calls.size(), 1); // no drawer, no label
        QCOMPARE(m_calls[0].method, method);
        const QVariantMap arguments = m_calls[0].arguments.toMap();
        if (method == QLatin1String("printUsbSerial"))
            QCOMPARE(arguments.value(QStringLiteral("port")).toString(), target);
        if (method == QLatin1String("printBluetooth")) {
            QCOMPARE(arguments.value(QStringLiteral("address")).toString(), target);
            // Chunking is checked for Bluetooth, where the size travels with the call. The value
            // is read as a 64-bit number so that the integer width chosen by the codec does not
            // matter.
            QCOMPARE(arguments.value(QStringLiteral("chunkSize")).toLongLong(), 128);
        }
    }

    // Passes the time in as an argument, so every field that depends on it can be compared
    // exactly.
    void testReceiptDocument()
    {
        PosState state;
        PrinterLocationConfig config;
        config.locationName = QStringLiteral("Kitchen");
        config.connectionType = PrinterKind::network80mm;
        // The order number takes the last six digits of this millisecond count, 200123, and the
        // order date shows the same instant in UTC with its milliseconds.
        const qint64 now = 1767580200123; // 2026-01-05 02:30:00.123 UTC
        Json document = state.devices().testReceiptDocument(config, now);
        std::vector<std::string> keys;
        for (auto it = document.begin(); it != document.end(); ++it)
            keys.push_back(it.key());
        QVERIFY(keys
                == (std::vector<std::string>{
                    "storeName", "orderNumber", "orderDate", "paymentMethod", "serviceType", "cashierId", "subTotal",
                    "discountAmount", "taxAmount", "totalAmount", "receiptItems", "currencySymbol", "currencyPosition",
                    "currencyDecimalPlaces", "currencyThousandSeparator", "currencyDecimalSeparator", "isTicket",
                    "waitingNumber", "printOrderWaitingNumber"}));
        QCOMPARE(document["orderNumber"], Json("TEST-200123"));
        QCOMPARE(document["orderDate"], Json("2026-01-05T02:30:00.123Z"));
        QCOMPARE(document["serviceType"], Json("Kitchen"));
        // The item name carries the readable text of the printer kind and serviceType the
        // location's name, so a printed test slip shows which entry produced it.
        QCOMPARE(document["receiptItems"],
                 Json::array(
                     {{{"name", "Test Item 1 (Network POS 80mm)"}, {"qty", 1}, {"unitPrice", 0.0}, {"total", 0.0}}}));
        // JSON comparison treats 0 and 0.0 as equal, so the number's type needs a check of its
        // own; an integer here would pass an ordinary comparison.
        QVERIFY(document["totalAmount"].is_number_float());
        QCOMPARE(document["waitingNumber"], Json("001"));
        QCOMPARE(document["printOrderWaitingNumber"], Json(false));

        // An empty store name falls back to a built-in heading, while a name that is set is used
        // as it stands, accents included.
        state.profile().active.storeName = QString();
        QCOMPARE(state.devices().testReceiptDocument(config, now)["storeName"], Json("KIRRALO SYSTEM"));
        state.profile().active.storeName = QStringLiteral("Mekong Café");
        QCOMPARE(state.devices().testReceiptDocument(config, now)["storeName"], Json("Mekong Café"));
    }

    // ---- the layout designers' test prints ----

    // Where a layout's test print goes, and how it is sent: the receipt prefers the Cashier
    // Printer, the ticket any other location (the Label Printer too); either falls back to the
    // first location that prints, then to the built-in printer. A kind that prints no receipts
    // or tickets gives false and sends nothing.
    void layoutTestPrintChoosesItsLocation_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QStringList>("locations");
        QTest::addColumn<QString>("paperWidth"); // of the record under test
        QTest::addColumn<QString>("method");     // empty: nothing is sent and the answer is false
        QTest::addColumn<QString>("target");     // the port or device address
        QTest::addColumn<bool>("narrow");        // 384 dots wide

        const QString cashier80 = QStringLiteral("Cashier Printer|Built-In POS 80mm");
        // Fills the columns that are the same for every receipt row and puts "receipt: " before
        // the row name. A paper width that is not given is "auto", which leaves the width to the
        // printer kind.
        auto receipt = [](const char* name, QStringList locations, const char* method, const char* target, bool narrow,
                          const char* paper = "auto") {
            QTest::addRow("receipt: %s", name) << false << locations << paper << method << target << narrow;
        };
        auto ticket = [](const char* name, QStringList locations, const char* method, const char* target, bool narrow,
                         const char* paper = "auto") {
            QTest::addRow("ticket: %s", name) << true << locations << paper << method << target << narrow;
        };
        receipt("no locations", {}, "printReceipt", "", true);
        receipt("all None", {"Kitchen|None", "Cashier Printer|None"}, "printReceipt", "", true);
        // A Cashier Printer set to None counts as absent, so the receipt moves on to the next
        // location that prints.
        receipt("cashier None, station next", {"Cashier Printer|None", "Kitchen|Built-In POS 80mm"}, "printUsbSerial",
                "COM-Kitchen", false);
        // The Cashier Printer is found by name and not by position: it comes second here and still
        // wins over the kitchen.
        receipt("cashier after a station", {"Kitchen|Built-In POS 80mm", "Cashier Printer|Bluetooth Printer 58mm"},
                "printBluetooth", "BT-Cashier Printer", true);
        // For a receipt the record can narrow the paper: an 80 mm printer gets a 384-dot picture
        // when the layout says 58 mm. Tickets differ, as a row below shows.
        receipt("58mm record on an 80mm kind", {cashier80}, "printUsbSerial", "COM-Cashier Printer", true, "58mm");
        receipt("80mm record on a 58mm kind", {"Cashier Printer|Bluetooth Printer 58mm"}, "printBluetooth",
                "BT-Cashier Printer", true, "auto");
        receipt("built-in 58mm", {"Cashier Printer|Built-In POS 58mm"}, "printReceipt", "", true);
        receipt("old built-in name", {"Cashier Printer|H10"}, "printReceipt", "", true);
        // The label printer is the first location not set to None, so it is chosen, and its kind
        // prints no receipts. The choice is final: the working kitchen printer after it is not
        // tried.
        receipt("label kinds print no receipts", {"Label Printer|USB/SERIAL", "Kitchen|Built-In POS 80mm"}, "", "",
                false);
        receipt("unknown kind", {"Cashier Printer|Thermal 3000", "Kitchen|Built-In POS 80mm"}, "", "", false);
        // The closing bar leaves the address empty. The location is still the one chosen, and the
        // print fails instead of falling back to the built-in printer.
        receipt("bluetooth without an address", {"Cashier Printer|Bluetooth Printer 80mm|"}, "", "", false);
        // The location points at port 1 on this machine, where nothing listens, so the print fails
        // without a call to the host.
        receipt("network printer not answering", {"Cashier Printer|Network POS 80mm"}, "", "", false);
        ticket("no locations", {}, "printReceipt", "", true);
        // The ticket passes over the Cashier Printer although it is listed first, and takes the
        // station.
        ticket("station after the cashier", {cashier80, "Kitchen|Bluetooth Printer 80mm"}, "printBluetooth",
               "BT-Kitchen", false);
        // The counterpart of the receipt row with the same widths: here the 58 mm record leaves
        // the ticket at the printer's 576 dots.
        ticket("58mm record stays 80mm wide", {"Kitchen|Built-In POS 80mm"}, "printUsbSerial", "COM-Kitchen", false,
               "58mm");
        ticket("station None, cashier next", {cashier80, "Kitchen|None"}, "printUsbSerial", "COM-Cashier Printer",
               false);
        // The Label Printer counts as a station for tickets. Being first it is chosen, its kind
        // prints no tickets, and the kitchen behind it gets nothing.
        ticket("label printer on the network first", {"Label Printer|NETWORK", "Kitchen|Built-In POS 80mm"}, "", "",
               false);
        ticket("label printer on serial", {"Cashier Printer|None", "Label Printer|USB/SERIAL"}, "", "", false);
        ticket("built-in 58mm station", {"Cashier Printer|None", "Bar|Built-In POS 58mm"}, "printReceipt", "", true);
    }
    void layoutTestPrintChoosesItsLocation()
    {
        QFETCH(bool, kitchen);
        QFETCH(QStringList, locations);
        QFETCH(QString, paperWidth);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(bool, narrow);
        // The sample documents carry a date, and one is built again below for comparison. A
        // standing clock keeps the two identical to the byte.
        FixedClock clock(QDateTime(QDate(2026, 10, 30), QTime(2, 18), Qt::UTC));
        PosState state;
        state.settings().printerLocationConfigs = locationsOf(locations);
        // The state's layouts differ from the records under test, so a print that used the state's
        // own would not match the expected bytes.
        state.settings().receiptTemplate = ReceiptTemplateConfig::minimalist();
        state.settings().kitchenOrderTemplate = KitchenOrderTemplateConfig::photoStyle();
        // The patch sets the paper width alone; everything else stays as in the standard layout.
        ReceiptTemplatePatch width;
        width.paperWidth = StoredWord<PaperWidth>::fromStored(paperWidth);
        const ReceiptTemplateConfig receipt =
            ReceiptTemplateConfig::standard().copyWith(QStringLiteral("custom"), width);
        KitchenOrderTemplatePatch patch;
        patch.paperWidth = StoredWord<PaperWidth>::fromStored(paperWidth);
        const KitchenOrderTemplateConfig ticket = KitchenOrderTemplateConfig::standard().copyWith(patch);

        bool printed = false;
        if (kitchen)
            printed = awaitTask(state.devices().testPrintKitchenTemplate(ticket));
        else
            printed = awaitTask(state.devices().testPrintReceiptTemplate(receipt));
        // The answer must be true exactly when a call is expected, and a false answer must leave
        // the host untouched.
        QCOMPARE(printed, !method.isEmpty());
        if (method.isEmpty()) {
            QVERIFY(m_calls.isEmpty());
            return;
        }
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].method, method);
        const QVariantMap arguments = m_calls[0].arguments.toMap();
        QByteArray sent;
        // Left at its defaults for the built-in and serial methods; the Bluetooth branch is the
        // one that replaces it.
        DocumentJobOptions options;
        if (method == QLatin1String("printReceipt")) {
            sent = arguments.value(QStringLiteral("data")).toByteArray();
        } else {
            sent = arguments.value(QStringLiteral("bytes")).toByteArray();
            const QString key =
                method == QLatin1String("printUsbSerial") ? QStringLiteral("port") : QStringLiteral("address");
            QCOMPARE(arguments.value(key).toString(), target);
            if (method == QLatin1String("printBluetooth"))
                options = {.autoCut = false, .blankSpaceLines = 3}; // the location's feed and cut
        }
        // The sample document, carrying the record under test, laid out as a customer receipt or
        // as a kitchen ticket, at the width the location and the record call for.
        const Json document =
            kitchen ? state.devices().layoutSampleKitchenTicket(ticket) : state.devices().layoutSampleReceipt(receipt);
        // The fourth argument of the row, narrow, and the choice between receipt and ticket are
        // applied here by hand, so the comparison covers the width decision as well as the
        // content.
        QCOMPARE(
            sent,
            DocumentRenderer::generateReceiptBytes(document, narrow, !kitchen, PrintContexts::render(state), options));
        // This is the ESC/POS raster command GS v 0 with mode 0. Its length is given because the
        // last byte is zero and would otherwise end the text.
        const int rasterAt = sent.indexOf(QByteArray("\x1D\x76\x30\x00", 4));
        QVERIFY(rasterAt > 0);
        // The byte after the header is the low half of the width in bytes: 48 x 8 = 384 dots or 72
        // x 8 = 576. Both fit in one byte, so the high half can be ignored.
        QCOMPARE(int(quint8(sent[rasterAt + 4])) * 8, narrow ? 384 : 576);
        // The state's own layouts stay as they were.
        QCOMPARE(state.settings().receiptTemplate, ReceiptTemplateConfig::minimalist());
        QCOMPARE(state.settings().kitchenOrderTemplate, KitchenOrderTemplateConfig::photoStyle());
    }

    // The samples carry the record under test, and the renderer draws with it rather than with
    // the state's current record.
    void layoutSampleDocuments()
    {
        FixedClock clock(QDateTime(QDate(2026, 10, 30), QTime(2, 18, 5), Qt::UTC));
        PosState state;
        // The empty store name and cashier bring out the sample's fallbacks; the address and phone
        // are set to show that the store's own lines are used when there are any.
        state.profile().active.storeName = QString();
        state.profile().active.storeAddress = QStringLiteral("ផ្លូវ 51");
        state.profile().active.storePhone = QStringLiteral("012 345 678");
        state.session().cashierId = QString();

        ReceiptTemplateConfig receipt = ReceiptTemplateConfig::standard();
        Json document = state.devices().layoutSampleReceipt(receipt);
        QVERIFY(keysOf(document)
                == (std::vector<std::string>{"storeName", "storeAddress", "storePhone", "orderNumber", "orderDate",
                                             "paymentMethod", "serviceType", "tableName", "cashierId", "isBill",
                                             "receiptTemplate", "receiptItems", "subTotal", "totalAmount", "taxAmount",
                                             "discountAmount"}));
        QCOMPARE(document["storeName"], Json("KIRRALO CAFE"));
        QCOMPARE(document["storeAddress"], Json("ផ្លូវ 51"));
        // The date comes from the fixed clock, written in UTC with milliseconds.
        QCOMPARE(document["orderDate"], Json("2026-10-30T02:18:05.000Z"));
        QCOMPARE(document["paymentMethod"], Json("QR PAY")); // the standard layout's box text is empty
        QVERIFY(!document["cashierId"].get<std::string>().empty());
        QCOMPARE(document["receiptTemplate"], receipt.toJson());
        QCOMPARE(document["receiptItems"].size(), std::size_t(3));
        // The third item is the one checked for modifiers and a comment, so the sample shows how a
        // layout draws both.
        QVERIFY(keysOf(document["receiptItems"][2])
                == (std::vector<std::string>{"name", "qty", "unitPrice", "total", "modifiers", "comment"}));
        QCOMPARE(document["receiptItems"][2]["name"], Json("ខគោនំប៉័ង + ខ្នប់"));
        QVERIFY(document["receiptItems"][1]["qty"].is_number_float());
        QVERIFY(document["subTotal"].is_number_float());
        // The sample's riel amounts: as they stand in a riel store, in dollars at the store's own
        // rate in a dollar store ($11.75 at 4,000, $9.40 at 5,000; 4,000 when the rate is not
        // positive).
        state.profile().active.baseCurrency = CurrencyCode::khr;
        // The rate is set to show that a riel store ignores it: 47,000 stays 47,000 and is not
        // converted at 4,100.
        state.profile().active.exchangeRate = 4100;
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["totalAmount"], Json(47000.0));
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["receiptItems"][0]["unitPrice"], Json(1000.0));
        state.profile().active.baseCurrency = CurrencyCode::usd;
        state.profile().active.exchangeRate = 4000;
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["totalAmount"], Json(11.75));
        // This line is 30,000 riel: 30,000 / 4,000 = 7.5 here, and 30,000 / 5,000 = 6.0 at the
        // next rate.
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["receiptItems"][1]["total"], Json(7.5));
        state.profile().active.exchangeRate = 5000;
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["totalAmount"], Json(9.4));
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["receiptItems"][1]["total"], Json(6.0));
        // A rate of zero cannot be divided by, so the sample takes 4,000 and the total is back at
        // 11.75.
        state.profile().active.exchangeRate = 0;
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["totalAmount"], Json(11.75));
        state.session().cashierId = QStringLiteral("sokha");
        // With a text in the layout's payment box, that text replaces the built-in payment method
        // seen above.
        receipt.paymentBoxMethod = QStringLiteral("PAID");
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["paymentMethod"], Json("PAID"));
        QCOMPARE(state.devices().layoutSampleReceipt(receipt)["cashierId"], Json("sokha"));

        const KitchenOrderTemplateConfig ticket = KitchenOrderTemplateConfig::compact58mm();
        const Json kitchen = state.devices().layoutSampleKitchenTicket(ticket);
        QVERIFY(keysOf(kitchen)
                == (std::vector<std::string>{"storeName", "orderNumber", "waitingNumber", "printOrderWaitingNumber",
                                             "orderDate", "paymentMethod", "serviceType", "cashierId", "customerName",
                                             "customerPhone", "receiptItems", "isTicket", "kitchenTemplate"}));
        QCOMPARE(kitchen["storeName"], Json("KIRRALO CAFE"));
        QCOMPARE(kitchen["cashierId"], Json("sokha"));
        QCOMPARE(kitchen["serviceType"], Json("Dine-in (Floor 1 - Table 5)"));
        QCOMPARE(kitchen["kitchenTemplate"], ticket.toJson());
        // Ticket items leave out the line total that receipt items carry.
        QVERIFY(keysOf(kitchen["receiptItems"][0])
                == (std::vector<std::string>{"name", "qty", "unitPrice", "modifiers", "comment"}));
        // Without a signed-in cashier the ticket prints a fixed word, so the field is not blank.
        state.session().cashierId = QString();
        QCOMPARE(state.devices().layoutSampleKitchenTicket(ticket)["cashierId"], Json("CASHIER"));

        // Drawn with the document's record: the same picture as with that record current, and
        // another than with the state's record.
        DocumentRenderContext current = PrintContexts::render(state);
        // Two contexts that differ only in their layouts: one holds the state's current records,
        // the other the records under test.
        DocumentRenderContext asRecord = current;
        asRecord.receiptTemplate = receipt;
        asRecord.kitchenTemplate = ticket;
        Json bareReceipt = state.devices().layoutSampleReceipt(receipt);
        // Removing the embedded layout makes the renderer fall back to the one in its context,
        // which allows the same content to be drawn both ways.
        bareReceipt.erase("receiptTemplate");
        Json bareTicket = state.devices().layoutSampleKitchenTicket(ticket);
        bareTicket.erase("kitchenTemplate");
        const QImage drawn =
            DocumentRenderer::renderImage(state.devices().layoutSampleReceipt(receipt), false, true, current);
        QCOMPARE(drawn, DocumentRenderer::renderImage(bareReceipt, false, true, asRecord));
        // Shows that the two layouts really give different pictures. Without it the equality above
        // could hold even if the embedded layout were ignored.
        QVERIFY(drawn != DocumentRenderer::renderImage(bareReceipt, false, true, current));
        const QImage ticketDrawn =
            DocumentRenderer::renderImage(state.devices().layoutSampleKitchenTicket(ticket), false, false, current);
        QCOMPARE(ticketDrawn, DocumentRenderer::renderImage(bareTicket, false, false, asRecord));
        QVERIFY(ticketDrawn != DocumentRenderer::renderImage(bareTicket, false, false, current));

        // The report's sample: a fixed day of invoices in dollars, in the interface's language,
        // headed by the store's lines and the signed-in user.
        state.session().loggedInUserFullName = QStringLiteral("សុខ ដារ៉ា");
        state.settings().selectedLanguage = QStringLiteral("km");
        // The store is switched to riel on purpose: the report sample must still come out in
        // dollars.
        state.profile().active.baseCurrency = CurrencyCode::khr;
        const Devices::HistorySample report = state.devices().layoutSampleHistoryReport();
        QCOMPARE(report.orders.size(), 13);
        QVERIFY(keysOf(report.orders[0])
                == (std::vector<std::string>{"id", "orderNumber", "orderDate", "paymentMethod", "serviceType",
                                             "subTotal", "discountAmount", "totalAmount", "status", "orderItems"}));
        QCOMPARE(report.orders[2]["status"], Json("Voided"));
        // The sample's own day, 4 November, and not the 30 October at which the clock stands in
        // this test.
        QCOMPARE(report.orders[0]["orderDate"], Json("2026-11-04T01:30:00Z"));
        QCOMPARE(report.language, QStringLiteral("km"));
        // The period is compared through a translator built for Khmer, so it has to follow the
        // selected language and not the one the test program started in.
        QCOMPARE(report.period,
                 AppLocalizations(QStringLiteral("km")).translate(QStringLiteral("today_current_shift")));
        QCOMPARE(report.context.cashierName, QStringLiteral("សុខ ដារ៉ា"));
        QCOMPARE(report.context.storeAddress, QStringLiteral("ផ្លូវ 51"));
        QCOMPARE(report.context.baseCurrency, CurrencyCode::usd);
    }

    // The report's test print answers whether a report came out: false when the report print
    // raised, and false when the Cashier Printer is of a label kind the report does not print to.
    // The test receipt adds up on paper in every store: the printed item prices sum to the printed
    // total, whatever the rate does to the riel sample amounts (at 4,100 the unrounded total is a
    // cent short of the rounded lines).
    void sampleReceiptAddsUp_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("printedIn");
        QTest::addColumn<QString>("total");
        QTest::newRow("dollars at 4,000") << "USD" << 4000.0 << "AUTO"
                                          << "$11.75";
        QTest::newRow("dollars at 4,100") << "USD" << 4100.0 << "AUTO"
                                          << "$11.46";
        QTest::newRow("dollars at 4,123") << "USD" << 4123.0 << "USD"
                                          << "$11.40";
        // A rate with a fraction is used as it is: 47,000 / 3,999.5 is about 11.7515, which gives
        // $11.75.
        QTest::newRow("dollars at 3,999.5") << "USD" << 3999.5 << "AUTO"
                                            << "$11.75";
        // Converting the total directly gives 47,000 / 4,150.25 = 11.3246, or $11.32. The expected
        // $11.31 is the sum of amounts that were rounded before being added.
        QTest::newRow("dollars at 4,150.25") << "USD" << 4150.25 << "AUTO"
                                             << "$11.31";
        // A very small rate makes the rounding plain: 47,000 / 7 is 6,714.2857, or $6,714.29, yet
        // the rounded lines add up to $6,714.30.
        QTest::newRow("dollars at 7") << "USD" << 7.0 << "AUTO"
                                      << "$6,714.30";
        QTest::newRow("dollars, no rate") << "USD" << 0.0 << "AUTO"
                                          << "$11.75";
        // The riel total follows the rounded dollars: 11.46 x 4,100 = 46,986, and not the 47,000
        // the sample started from.
        QTest::newRow("dollars at 4,100, riel prices") << "USD" << 4100.0 << "KHR"
                                                       << "46,986 ៛";
        // A riel store needs no conversion, so the total is 47,000 at either rate.
        QTest::newRow("riel at 4,100") << "KHR" << 4100.0 << "AUTO"
                                       << "៛47,000";
        QTest::newRow("riel at 4,123, riel prices") << "KHR" << 4123.0 << "KHR"
                                                    << "៛47,000";
    }
    void sampleReceiptAddsUp()
    {
        QFETCH(QString, base);
        QFETCH(double, rate);
        QFETCH(QString, printedIn);
        QFETCH(QString, total);
        PosState state;
        // The values go into the webadmin settings and reach the sample through activate(), so
        // that call has to follow both assignments.
        state.profile().webadmin.baseCurrency = baseCurrencyOf(base);
        state.profile().webadmin.exchangeRate = rate;
        state.profile().activate();
        ReceiptTemplateConfig record = ReceiptTemplateConfig::standard();
        record.primaryCurrency = StoredWord<ReceiptCurrency>::fromStored(printedIn);
        const Json document = state.devices().layoutSampleReceipt(record);
        // Reads the amounts as the texts the layout prints, using the same document, record and
        // money rules, so the sum can be checked without looking at a picture.
        const ReceiptLayout::AmountTexts printed = ReceiptLayout::amountTexts(document, record, state.money());
        QCOMPARE(printed.items.size(), 3);
        QCOMPARE(printed.total, total);
        // Adding whole hundredths keeps the comparison exact, which a sum of doubles would not.
        qint64 sum = 0;
        for (const QString& line : printed.items)
            sum += hundredths(line);
        QCOMPARE(sum, hundredths(printed.total));
        // The document agrees with itself as well: quantity times price is the line, the lines
        // make the subtotal and the total.
        double lines = 0;
        for (const Json& item : document["receiptItems"]) {
            // Both sides are rounded to whole cents first, because a product of two doubles can
            // miss the stored total by a tiny fraction.
            QCOMPARE(qRound64(item["qty"].get<double>() * item["unitPrice"].get<double>() * 100),
                     qRound64(item["total"].get<double>() * 100));
            lines += item["total"].get<double>();
        }
        QCOMPARE(qRound64(lines * 100), qRound64(document["totalAmount"].get<double>() * 100));
        QCOMPARE(document["subTotal"], document["totalAmount"]);
    }

    // The hostFails column is separate from the method, since a job the host refuses was still
    // sent: that row expects one call and a false answer.
    void salesHistoryTestPrint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hostFails");
        QTest::addColumn<QString>("method"); // empty: nothing is sent
        QTest::addColumn<bool>("printed");
        QTest::newRow("built-in") << "Built-In POS 58mm" << false << "printReceipt" << true;
        // The report treats None as the built-in printer, whereas the test receipt for a single
        // location reports None as a failure.
        QTest::newRow("None prints on the built-in printer") << "None" << false << "printReceipt" << true;
        QTest::newRow("serial") << "Built-In POS 80mm" << false << "printUsbSerial" << true;
        QTest::newRow("host refuses") << "Built-In POS 58mm" << true << "printReceipt" << false;
        // These label kinds and the unknown one stop before anything is sent, so they expect no
        // call at all.
        QTest::newRow("a label kind the report skips") << "USB/SERIAL" << false << "" << false;
        QTest::newRow("the label network kind") << "NETWORK" << false << "" << false;
        QTest::newRow("a kind no printer has") << "Carrier pigeon" << false << "" << false;
    }
    void salesHistoryTestPrint()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hostFails);
        QFETCH(QString, method);
        QFETCH(bool, printed);
        PosState state;
        // A single location named Cashier Printer, so the kind in the row is the one that decides.
        state.settings().printerLocationConfigs = locationsOf({QStringLiteral("Cashier Printer|") + kind});
        m_hostFails = hostFails;
        LogService::clear();
        QCOMPARE(awaitTask(state.devices().testPrintSalesHistoryTemplate(SalesHistoryReportTemplateConfig::summary())),
                 printed);
        QCOMPARE(m_calls.size(), method.isEmpty() ? 0 : 1);
        if (!method.isEmpty())
            QCOMPARE(m_calls[0].method, method);
        bool logged = false;
        // Searches the whole log, so other entries do not disturb the check. The failure must be
        // logged exactly when the answer is false, whether the host refused or the kind was not
        // printable.
        for (const LogEntry& entry : LogService::logs())
            logged = logged || entry.message.startsWith(QStringLiteral("Test print sales history failed: "));
        QCOMPARE(logged, !printed);
        // The summary layout was passed for this one print; the state's own report layout must
        // still be the default afterwards.
        QCOMPARE(state.settings().salesHistoryTemplate, SalesHistoryReportTemplateConfig::defaultPreset());
    }
};

// These tests draw text into images, which in Qt calls for a GUI application, so the guiless form
// used for plain logic tests does not fit here.
KIRRALO_TEST_MAIN(TestPosStatePrinting)
} // namespace test_pos_state_printing
#include "test_pos_state_printing.moc"
