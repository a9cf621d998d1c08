#include "channel_names.h"
#include "messenger.h"
#include "printing/cash_drawer.h"
#include "printing/item_label.h"
#include "printing/print_transport.h"
#include "shell/host_link.h"
#include "standard_codec.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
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
};

QTEST_MAIN(TestPosStatePrinting)
#include "test_pos_state_printing.moc"
