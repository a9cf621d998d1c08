/*
 * Checks how a printer location is read from JSON, written back, patched and looked up by name.
 * Reading is lenient about missing or null keys, which take defaults, but throws on a value of the
 * wrong type. The connection type is kept as stored text along with its known kind, so an
 * unfamiliar one survives a round trip. The last tests cover what is derived from that data: the
 * paper width from the kind, and which entry serves as cashier or label printer, including the
 * fallback when none matches.
 */
#include "builders.h"
#include "printing/printer_location_config.h"
#include "test_registry.h"

#include <QtTest>

namespace test_printer_location_config {

namespace {
using Json = nlohmann::ordered_json;

// Takes the kind as text, so a test can pass a spelling that matches no known kind.
PrinterLocationConfig named(const QString& name, const QString& kind) { return kit::printerLocation(name, kind); }
} // namespace

class TestPrinterLocationConfig : public QObject {
    Q_OBJECT
private slots:
    void missingAndNullKeysTakeDefaults()
    {
        // Port is null and the other keys but the name are absent; both cases must end in the same
        // defaults, here 9100 for the port.
        const auto p = PrinterLocationConfig::fromJson(Json::parse(R"({"port":null,"locationName":"Bar"})"));
        QCOMPARE(p.port, 9100);
        QVERIFY(p.connectionType == PrinterKind::none);
        QCOMPARE(p.locationName, QStringLiteral("Bar"));
        QCOMPARE(p.openCashOnPrintBill, false);
        QCOMPARE(p.openCashOnPrintReceipt, true);
        QCOMPARE(p.chunkSize, 256);
        QCOMPARE(p.chunkDelay, 12);
        QCOMPARE(p.blankSpaceSize, 0);
        QCOMPARE(p.autoCut, false);
    }

    void toJsonWritesAllSixteenKeysInOrder()
    {
        const Json json = PrinterLocationConfig::fromJson(Json::object()).toJson();
        // Compares the dumped text, so key order counts as well as the values. This works because
        // ordered_json keeps insertion order, where the plain json type would sort the keys.
        QCOMPARE(QString::fromStdString(json.dump()),
                 QStringLiteral(R"({"locationName":"","connectionType":"None","ipAddress":"","port":9100,)"
                                R"("usbSerialPort":"","bluetoothMacAddress":"","openCashOnPrintBill":false,)"
                                R"("openCashOnPrintReceipt":true,"autoPrintAfterClickPaid":true,)"
                                R"("openSuccessfulPaymentDialogAfterDone":true,"autoPrintOrderItemsOnPrintBill":true,)"
                                R"("autoPrintOrderItemsOnPrintReceipt":true,"chunkSize":256,"chunkDelay":12,)"
                                R"("blankSpaceSize":0,"autoCut":false})"));
        const auto full = named(QStringLiteral("Cashier Printer"), QStringLiteral("Network POS 80mm"));
        QVERIFY(PrinterLocationConfig::fromJson(full.toJson()) == full);
        // A kind this terminal does not know goes back as it came, and prints nowhere.
        const auto unknown = PrinterLocationConfig::fromJson(Json::parse(R"({"connectionType":"Star TSP 58mm"})"));
        // An unknown text has no kind but is not an error; the next line shows that the original
        // text is what gets written back.
        QCOMPARE(unknown.kind(), std::nullopt);
        QCOMPARE(unknown.toJson()["connectionType"], Json("Star TSP 58mm"));
    }

    void wrongValueTypesAreRejected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("port as text") << R"({"port":"9100"})";
        // A real number is refused even when it has no fraction; 9100.0 is not taken as 9100.
        QTest::newRow("port as real") << R"({"port":9100.0})";
        // This is 2^64 - 1, which still parses as an unsigned number but exceeds the signed 64-bit
        // range. The chunk size in the next row is 2^63, just one past the largest signed value.
        QTest::newRow("port beyond 64 bits") << R"({"port":18446744073709551615})";
        QTest::newRow("chunk size beyond 64 bits") << R"({"chunkSize":9223372036854775808})";
        QTest::newRow("flag as number") << R"({"autoCut":1})";
        QTest::newRow("name as number") << R"({"locationName":3})";
        QTest::newRow("not an object") << R"(["Cashier Printer"])";
    }
    void wrongValueTypesAreRejected()
    {
        QFETCH(QString, text);
        // Parsing happens inside the macro, so a syntax error would satisfy it as well. Row texts
        // must be valid JSON for the rejection to come from fromJson.
        QVERIFY_THROWS_EXCEPTION(std::exception, PrinterLocationConfig::fromJson(Json::parse(text.toStdString())));
    }

    // An object in place of the array throws, and so does an array with a single bad entry: the
    // caller gets the complete list or nothing.
    void storedListReadsInOrderOrFailsWhole()
    {
        const auto list = PrinterLocationConfig::listFromJson(
            Json::parse(R"([{"locationName":"Kitchen"},{"locationName":"Cashier Printer","port":9101}])"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).port, 9101);
        QCOMPARE(PrinterLocationConfig::listFromJson(PrinterLocationConfig::listToJson(list)), list);
        QVERIFY_THROWS_EXCEPTION(std::exception, PrinterLocationConfig::listFromJson(Json::object()));
        QVERIFY_THROWS_EXCEPTION(std::exception, PrinterLocationConfig::listFromJson(Json::parse(R"([{"port":"1"}])")));
    }

    void copyWithKeepsTheNameAndChangesOnlyWhatItNames()
    {
        const auto source = named(QStringLiteral("Cashier Printer"), QStringLiteral("H10"));
        // An empty patch changes nothing; only the fields set in a patch replace those of the
        // source.
        QVERIFY(source.copyWith() == source);
        PrinterLocationPatch patch;
        patch.connectionType = PrinterKind::network;
        auto expected = source;
        expected.connectionType = PrinterKind::network;
        QVERIFY(source.copyWith(patch) == expected);
        PrinterLocationPatch all;
        all.port = 1;
        all.chunkDelay = 5;
        all.autoCut = true;
        const auto copy = source.copyWith(all);
        QCOMPARE(copy.locationName, source.locationName);
        QCOMPARE(copy.port, 1);
        QCOMPARE(copy.chunkDelay, 5);
        // The patch sets chunkDelay but not chunkSize, so this neighbouring field must keep the
        // source's 256.
        QCOMPARE(copy.chunkSize, 256);
        QCOMPARE(copy.autoCut, true);
    }

    void paperWidthFollowsTheKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("dots");
        QTest::newRow("H10") << "H10" << 384;
        QTest::newRow("built-in 58") << "Built-In POS 58mm" << 384;
        QTest::newRow("bluetooth 58") << "Bluetooth Printer 58mm" << 384;
        QTest::newRow("built-in 80") << "Built-In POS 80mm" << 576;
        QTest::newRow("network 80") << "Network POS 80mm" << 576;
        QTest::newRow("bluetooth 80") << "Bluetooth Printer 80mm" << 576;
        // "h10" is not the stored spelling "H10", so it counts as unknown and gets the wide 576
        // dots, as "None" does.
        QTest::newRow("case matters") << "h10" << 576;
        QTest::newRow("None") << "None" << 576;
        // With no known kind to go by, the width comes from the text itself: this one contains
        // 58mm and gives 384.
        QTest::newRow("unknown, by its name") << "Star TSP 58mm" << 384;
    }
    void paperWidthFollowsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(int, dots);
        QCOMPARE(PrinterLocationConfig::paperWidthDots(StoredWord<PrinterKind>::fromStored(kind)), dots);
        // is58mm() has to agree with the static width function: true for 384 dots, false for 576.
        QCOMPARE(named(QStringLiteral("x"), kind).is58mm(), dots == 384);
    }

    void cashierPrinterResolution()
    {
        // Only the exact name counts; the first of two wins.
        const QList<PrinterLocationConfig> list{
            named(QStringLiteral("cashier printer"), QStringLiteral("Network POS 80mm")),
            named(QStringLiteral(" Cashier Printer"), QStringLiteral("Network POS 80mm")),
            named(QStringLiteral("Cashier Printer"), QStringLiteral("Built-In POS 80mm")),
            named(QStringLiteral("Cashier Printer"), QStringLiteral("Bluetooth Printer 58mm")),
        };
        // The first two entries miss by letter case and by a leading space. The third is the first
        // exact match, so its 80mm kind wins over the fourth entry and over the h10 passed in.
        QVERIFY(PrinterLocationConfig::resolveCashierPrinter(list, PrinterKind::h10).connectionType
                == PrinterKind::builtIn80mm);

        // With no entry to find, one is made up from the second argument: h10 gives a built-in
        // 58mm printer under the expected name, with the usual defaults.
        const auto h10 = PrinterLocationConfig::resolveCashierPrinter({}, PrinterKind::h10);
        QCOMPARE(h10.locationName, QStringLiteral("Cashier Printer"));
        QVERIFY(h10.connectionType == PrinterKind::builtIn58mm);
        QCOMPARE(h10.port, 9100);
        QCOMPARE(h10.autoPrintAfterClickPaid, true);
        const auto usb = StoredWord<PrinterKind>::fromStored(QStringLiteral("USB"));
        // mid(0, 2) keeps only the two near misses, so the fallback applies again; for "USB" it
        // yields a printer of kind none.
        QVERIFY(PrinterLocationConfig::resolveCashierPrinter(list.mid(0, 2), usb).connectionType == PrinterKind::none);
    }

    // Unlike the cashier lookup this takes no device kind, so an empty list gives a named entry of
    // kind none. A stored entry is used as it is, and its text "NETWORK" reads as the network
    // kind.
    void labelPrinterResolution()
    {
        QVERIFY(PrinterLocationConfig::resolveLabelPrinter({}).connectionType == PrinterKind::none);
        QCOMPARE(PrinterLocationConfig::resolveLabelPrinter({}).locationName, QStringLiteral("Label Printer"));
        const QList<PrinterLocationConfig> list{named(QStringLiteral("Label Printer"), QStringLiteral("NETWORK"))};
        QVERIFY(PrinterLocationConfig::resolveLabelPrinter(list).connectionType == PrinterKind::network);
    }
};

KIRRALO_TEST_MAIN(TestPrinterLocationConfig)
} // namespace test_printer_location_config
#include "test_printer_location_config.moc"
