#include "channel_names.h"
#include "messenger.h"
#include "printing/cash_drawer.h"
#include "printing/item_label.h"
#include "printing/print_transport.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/store_profile.h"
#include "shell/log_service.h"
#include "l10n/app_localizations.h"
#include "state/terminal_settings.h"
#include "task_wait.h"

#include <QtTest>

namespace {
using Json = nlohmann::ordered_json;
}

// The store's printing operations hand routing what the store holds.
class TestPosStatePrinting : public QObject {
    Q_OBJECT

    LocalMessenger m_host;
    QList<MethodCall> m_calls;

private slots:
    void initTestCase()
    {
        m_host.setHandler(QString::fromLatin1(ChannelNames::printer),
                          [this](const QByteArray& message, const Messenger::Reply& reply) {
                              m_calls.append(StandardCodec::decodeMethodCall(message));
                              reply(StandardCodec::encodeSuccessEnvelope(true));
                          });
        HostLink::setMessenger(&m_host);
    }

    void cleanupTestCase() { HostLink::setMessenger(nullptr); }

    void init() { m_calls.clear(); }

    void routesWithTheStoresSettings()
    {
        PosState state;
        PrinterLocationConfig label;
        label.locationName = QStringLiteral("Label Printer");
        label.connectionType = QStringLiteral("USB/SERIAL");
        label.usbSerialPort = QStringLiteral("/dev/ttyUSB0");
        state.settings().printerLocationConfigs = {label};
        state.settings().labelPrinterLanguage = QStringLiteral("EPL");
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
        QVERIFY(labelJob.startsWith("\r\nN\r\nGW-8,0,40,240,"));
        QCOMPARE(labelJob,
                 ItemLabel::generateLabelBytes(document["receiptItems"][0], 1, 1, document, PrintContexts::labels(state)));
        QCOMPARE(m_calls[1].method, QStringLiteral("printReceipt"));
        QCOMPARE(m_calls[2].arguments.toMap().value(QStringLiteral("data")).toByteArray(), CashDrawer::pulseSequence());
        QCOMPARE(document["receiptTemplate"], ReceiptTemplateConfig::minimalist().toJson());
    }

    void drawerFollowsTheCashierPrinter()
    {
        PosState state;
        awaitTask(CashDrawer::openCashDrawer(PrintContexts::cashierPrinter(state)));
        QCOMPARE(m_calls.size(), 1); // the default Cashier entry while the kind is "H10"
        state.settings().printerConnectionType = QStringLiteral("Network POS 80mm");
        awaitTask(CashDrawer::openCashDrawer(PrintContexts::cashierPrinter(state)));
        QCOMPARE(m_calls.size(), 1); // no Cashier entry and another kind: nothing is sent
    }

    // The test receipt goes to the transport of the location's kind, laid out as a customer
    // receipt, 58 mm wide only for the 58 mm kinds.
    void testPrintTakesTheKindsTransport_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method"); // empty: nothing is sent
        QTest::addColumn<QString>("target");
        QTest::newRow("built-in 58mm") << "Cashier Printer" << "Built-In POS 58mm" << "printReceipt" << "";
        QTest::newRow("old built-in name") << "Cashier Printer" << "H10" << "printReceipt" << "";
        QTest::newRow("built-in 80mm") << "Kitchen" << "Built-In POS 80mm" << "printUsbSerial" << "COM5";
        QTest::newRow("label on serial") << "Label Printer" << "USB/SERIAL" << "printUsbSerial" << "COM5";
        QTest::newRow("bluetooth 58mm") << "Bar" << "Bluetooth Printer 58mm" << "printBluetooth" << "AA:BB";
        QTest::newRow("bluetooth 80mm") << "Bar" << "Bluetooth Printer 80mm" << "printBluetooth" << "AA:BB";
        QTest::newRow("none") << "Bar" << "None" << "" << "";
        QTest::newRow("unknown kind") << "Bar" << "Thermal 3000" << "" << "";
    }

    void testPrintTakesTheKindsTransport()
    {
        QFETCH(QString, location);
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(QString, target);
        PosState state;
        PrinterLocationConfig config;
        config.locationName = location;
        config.connectionType = kind;
        config.usbSerialPort = QStringLiteral("COM5");
        config.bluetoothMacAddress = QStringLiteral("AA:BB");
        config.chunkSize = 128;
        config.chunkDelay = 0;
        LogService::clear();

        const ActionResult result = awaitTask(state.printTestReceiptForConfig(config));
        QCOMPARE(result.ok, !method.isEmpty());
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
            QCOMPARE(arguments.value(QStringLiteral("chunkSize")).toLongLong(), 128);
        }
    }

    void testReceiptDocument()
    {
        PosState state;
        PrinterLocationConfig config;
        config.locationName = QStringLiteral("Kitchen");
        config.connectionType = QStringLiteral("Network POS 80mm");
        const qint64 now = 1767580200123; // 2026-01-05 02:30:00.123 UTC
        Json document = state.testReceiptDocument(config, now);
        std::vector<std::string> keys;
        for (auto it = document.begin(); it != document.end(); ++it)
            keys.push_back(it.key());
        QVERIFY(keys == (std::vector<std::string>{
                    "storeName", "orderNumber", "orderDate", "paymentMethod", "serviceType", "cashierId", "subTotal",
                    "discountAmount", "taxAmount", "totalAmount", "receiptItems", "currencySymbol", "currencyPosition",
                    "currencyDecimalPlaces", "currencyThousandSeparator", "currencyDecimalSeparator", "isTicket",
                    "waitingNumber", "printOrderWaitingNumber"}));
        QCOMPARE(document["orderNumber"], Json("TEST-200123"));
        QCOMPARE(document["orderDate"], Json("2026-01-05T02:30:00.123Z"));
        QCOMPARE(document["serviceType"], Json("Kitchen"));
        QCOMPARE(document["receiptItems"],
                 Json::array({{{"name", "Test Item 1 (Network POS 80mm)"}, {"qty", 1}, {"unitPrice", 0.0},
                               {"total", 0.0}}}));
        QVERIFY(document["totalAmount"].is_number_float());
        QCOMPARE(document["waitingNumber"], Json("001"));
        QCOMPARE(document["printOrderWaitingNumber"], Json(false));

        state.profile().active.storeName = QString();
        QCOMPARE(state.testReceiptDocument(config, now)["storeName"], Json("KIRRALO SYSTEM"));
        state.profile().active.storeName = QStringLiteral("Mekong Café");
        QCOMPARE(state.testReceiptDocument(config, now)["storeName"], Json("Mekong Café"));
    }
};

QTEST_MAIN(TestPosStatePrinting)
#include "test_pos_state_printing.moc"
