/*
 * Exercises receipt, label, kitchen ticket and cash drawer printing end to end, with a scripted
 * messenger standing in for the host and a local TCP server for a network printer. A typical test
 * builds printer locations and a sale document, waits for the routing or dispatch task, then
 * compares the recorded channel calls or the received TCP jobs with the bytes the renderer or the
 * drawer sequence gives. Many failures show up only as a false result and a log line, so the log
 * is checked too. The log and the print timings are shared by the whole process, so they are reset
 * around each test; Qt Test does this for every data row as well.
 */
#include "builders.h"
#include "channel_names.h"
#include "messenger.h"
#include "printing/cash_drawer.h"
#include "printing/document_renderer.h"
#include "printing/print_router.h"
#include "printing/print_transport.h"
#include "printing/printer_channel.h"
#include "printing/printer_dispatch.h"
#include "shell/log_service.h"
#include "standard_codec.h"
#include "task_wait.h"
#include "test_registry.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace test_print_router {

namespace {
using Json = nlohmann::ordered_json;

// The host as the app sees it: records every call on the printer channel and answers true,
// or what a test scripts per method. Methods it does not serve get the empty reply.
class FakeHost {
public:
    // Arguments that are not a map are recorded as an empty map. QVariantMap sorts its keys, so
    // tests that compare keys() must list the names alphabetically.
    struct Call {
        QString method;
        QVariantMap arguments;
        // Serial and Bluetooth calls carry the print data under "bytes", the built-in printer
        // under "data". A call with neither key gives an empty array.
        QByteArray payload() const
        {
            return arguments
                .value(arguments.contains(QStringLiteral("bytes")) ? QStringLiteral("bytes") : QStringLiteral("data"))
                .toByteArray();
        }
    };
    // The handler set in the constructor captures this, so a FakeHost must stay at one address for
    // as long as the messenger can call it; the test class holds it by unique_ptr.
    LocalMessenger messenger;
    QList<Call> calls;
    // printBluetooth is not in the list, so Bluetooth calls get the empty reply until a test adds
    // the method here.
    QStringList served{QStringLiteral("printReceipt"), QStringLiteral("printUsbSerial"),
                       QStringLiteral("getUsbSerialPorts"), QStringLiteral("minimizeApp")};
    // An entry is sent back as it stands, so it can be a success envelope, an error envelope or
    // malformed bytes. It has an effect only for methods listed in served.
    QHash<QString, QByteArray> answers; // method -> encoded reply

    FakeHost()
    {
        messenger.setHandler(QString::fromLatin1(ChannelNames::printer),
                             [this](const QByteArray& message, const Messenger::Reply& reply) {
                                 const MethodCall call = StandardCodec::decodeMethodCall(message);
                                 // Recorded before the served check, so a call the host does not
                                 // implement still counts in calls and methods().
                                 calls.append({call.method, call.arguments.toMap()});
                                 if (!served.contains(call.method))
                                     reply({});
                                 else
                                     reply(answers.value(call.method, StandardCodec::encodeSuccessEnvelope(true)));
                             });
    }
    // Names in order of arrival with repeats kept, so one comparison checks the sequence and the
    // number of calls together.
    QStringList methods() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.method;
        return out;
    }
};

// A network printer in the test's own event loop: each connection is one job.
class TcpPrinter : public QObject {
public:
    QTcpServer server;
    // A job is added only when its connection closes, which can be after the sending task has
    // finished. Tests therefore wait for the size with QTRY_COMPARE before reading an entry.
    QList<QByteArray> jobs;

    TcpPrinter()
    {
        // Port 0 lets the system choose a free port, which port() then reports, so no fixed number
        // can clash with another process.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Several connections may be waiting when the signal is handled, so the loop takes
            // them until none is left.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // Both handlers below need the buffer after this lambda has returned, so it lives
                // on the heap and the disconnected handler deletes it.
                auto* buffer = new QByteArray;
                connect(s, &QTcpSocket::readyRead, s, [s, buffer] { buffer->append(s->readAll()); });
                connect(s, &QTcpSocket::disconnected, s, [this, s, buffer] {
                    // Picks up bytes still unread when the connection closes; without this the end
                    // of a job could be lost.
                    buffer->append(s->readAll());
                    jobs.append(*buffer);
                    delete buffer;
                    // The socket is still emitting its signal here, so it is deleted later from
                    // the event loop and not at once.
                    s->deleteLater();
                });
            }
        });
    }
    int port() const { return server.serverPort(); }
};

// A port on which nothing listens.
int closedPort()
{
    // Listening makes the system pick a free port, and the server's destructor releases it on
    // return, so a later connection to that number finds no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The kind is the stored wording, such as "H10". Routing tests name their locations "Label
// Printer" and "Cashier Printer"; the dispatch tests use other names, as the kind alone decides
// there.
PrinterLocationConfig location(const char* name, const char* kind)
{
    return kit::printerLocation(QString::fromLatin1(name), QString::fromLatin1(kind));
}

// Each line stands for one label-count case: a whole quantity, a fraction, the cancelled flag, the
// cancel mark in front, the mark at the end, and no quantity. The labels add up to 2 + 1 + 0 + 0 +
// 1 + 0 = 4, a total several tests rely on, so a changed line means changed counts there.
Json sale()
{
    return Json{{"storeName", "Mekong Café"},
                {"orderNumber", "INV-000123"},
                {"orderDate", "2026-01-05T02:30:00Z"},
                {"serviceType", "Takeaway"},
                {"paymentMethod", "Cash"},
                {"totalAmount", 9.5},
                {"receiptItems",
                 {{{"name", "Latte"}, {"qty", 2}, {"unitPrice", 2.5}, {"total", 5.0}},
                  {{"name", "Rice (kg)"}, {"qty", 0.35}, {"unitPrice", 4.0}, {"total", 1.4}},
                  {{"name", "Muffin"}, {"qty", 1}, {"isCancelled", true}, {"unitPrice", 2.0}},
                  {{"name", "[CANCEL] Cake"}, {"qty", 1}, {"unitPrice", 2.0}},
                  {{"name", "Tea [CANCEL]"}, {"qty", 1}, {"unitPrice", 2.0}},
                  {{"name", "Water"}, {"unitPrice", 0.5}}}}};
}

// Matches the whole message. The log is emptied before each test, so a hit comes from the running
// test.
bool logged(const QString& text)
{
    for (const LogEntry& e : LogService::logs())
        if (e.message == text)
            return true;
    return false;
}

// For messages whose ending is not fixed by the test, such as the text of a socket error.
bool loggedStartingWith(const QString& text)
{
    for (const LogEntry& e : LogService::logs())
        if (e.message.startsWith(text))
            return true;
    return false;
}
} // namespace

// Routing, the four transports and the drawer against a scripted host and in-process printers.
class TestPrintRouter : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> m_host;

    // The messenger pointer is borrowed from m_host, so the result must not be used after the host
    // is replaced. The remaining fields keep their defaults, which tests with an empty location
    // list depend on.
    PrintRouteSettings settings(QList<PrinterLocationConfig> locations)
    {
        PrintRouteSettings s;
        s.printerLocationConfigs = std::move(locations);
        s.messenger = &m_host->messenger;
        return s;
    }

    // The expected bytes come from the same renderer the router uses, so a match proves which
    // document, paper width and layout were sent, not that the drawing itself is right.
    QByteArray receiptBytes(const Json& document, bool is58mm)
    {
        return DocumentRenderer::generateReceiptBytes(document, is58mm, true, DocumentRenderContext());
    }

private slots:
    void init()
    {
        // Replacing the host drops the recorded calls, the served methods and the scripted answers
        // of the previous test in one step.
        m_host = std::make_unique<FakeHost>();
        LogService::clear();
        PrintTimings fast;
        // With the waits after a document and after a label at zero, a run of four labels and a
        // receipt does not pause between jobs. The connect timeouts stay long enough for a local
        // connection but bound the tests that find no listener.
        fast.afterDocumentWaitMs = 0;
        fast.afterLabelWaitMs = 0;
        fast.documentConnectTimeoutMs = fast.labelConnectTimeoutMs = fast.drawerConnectTimeoutMs = 2000;
        PrintTransport::setTimingsForTesting(fast);
    }

    // Runs after a failed test too, so the short timings do not leak into other tests in the same
    // process.
    void cleanup() { PrintTransport::resetTimings(); }

    // The bytes are spelled out in this test alone. The other drawer tests compare with
    // pulseSequence() itself and would follow a change to it without failing.
    void drawerSequenceIsFixed()
    {
        QCOMPARE(
            CashDrawer::pulseSequence().toHex(' '),
            QByteArray("1b 70 00 fa fa 1b 70 01 fa fa 1b 70 00 fa fa 1b 70 01 fa fa 10 14 01 00 08 10 14 01 01 08"));
    }

    // An empty method means that no call is expected at all. The keys stand in alphabetical order
    // because they are compared with the sorted keys of a QVariantMap.
    void drawerGoesByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("H10") << "H10"
                             << "printReceipt" << QStringList{"data"};
        QTest::newRow("built-in 58") << "Built-In POS 58mm"
                                     << "printReceipt" << QStringList{"data"};
        QTest::newRow("built-in 80") << "Built-In POS 80mm"
                                     << "printUsbSerial" << QStringList{"bytes", "port"};
        QTest::newRow("bluetooth 58") << "Bluetooth Printer 58mm"
                                      << "printBluetooth" << QStringList{"address", "bytes", "chunkDelay", "chunkSize"};
        QTest::newRow("bluetooth 80") << "Bluetooth Printer 80mm"
                                      << "printBluetooth" << QStringList{"address", "bytes", "chunkDelay", "chunkSize"};
        QTest::newRow("none") << "None"
                              << "" << QStringList();
        // This kind can print labels, but it has no way to reach a drawer, so nothing is sent even
        // though a serial port is set.
        QTest::newRow("label kind") << "USB/SERIAL"
                                    << "" << QStringList();
    }

    void drawerGoesByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(QStringList, keys);
        PrinterLocationConfig cashier = location("Cashier Printer", "None");
        cashier.connectionType = StoredWord<PrinterKind>::fromStored(kind);
        // The port and the Bluetooth address are set for every row, so only the kind can explain
        // which method is called.
        cashier.usbSerialPort = QStringLiteral("COM4");
        cashier.bluetoothMacAddress = QStringLiteral("00:11:22:33:44:55");
        // The Bluetooth rows get the empty reply here, yet the wait still ends normally: a drawer
        // that cannot be opened does not throw.
        awaitTask(CashDrawer::openCashDrawer(cashier, &m_host->messenger));
        if (method.isEmpty()) {
            QVERIFY(m_host->calls.isEmpty());
            return;
        }
        QCOMPARE(m_host->methods(), QStringList{method});
        const auto& call = m_host->calls.first();
        QCOMPARE(call.arguments.keys(), keys);
        QCOMPARE(call.payload(), CashDrawer::pulseSequence());
        if (method == QLatin1String("printUsbSerial"))
            QCOMPARE(call.arguments.value("port").toString(), QStringLiteral("COM4"));
        if (method == QLatin1String("printBluetooth")) {
            // The test sets no chunk values, so these are the ones a drawer call carries by
            // default; the Bluetooth receipt test sets 512 and 20 to show that they can be
            // changed.
            QCOMPARE(call.arguments.value("chunkSize"), QVariant(256));
            QCOMPARE(call.arguments.value("chunkDelay"), QVariant(12));
        }
    }

    void drawerOverTheNetwork()
    {
        TcpPrinter printer;
        PrinterLocationConfig cashier = location("Cashier Printer", "Network POS 80mm");
        cashier.ipAddress = QStringLiteral("127.0.0.1");
        cashier.port = printer.port();
        awaitTask(CashDrawer::openCashDrawer(cashier, &m_host->messenger));
        // The sending task can end before the server has seen the connection close, so the job is
        // polled for.
        QTRY_COMPARE(printer.jobs.size(), 1);
        QCOMPARE(printer.jobs.first(), CashDrawer::pulseSequence());

        // A printer that is not there, or a host that refuses, only makes a console line.
        cashier.port = closedPort();
        // Nothing is compared after this call or the next one. The check is that awaitTask
        // returns, since an exception from the task would come out of it and fail the test.
        awaitTask(CashDrawer::openCashDrawer(cashier, &m_host->messenger));
        cashier.connectionType = PrinterKind::builtIn80mm;
        m_host->answers.insert(
            QStringLiteral("printUsbSerial"),
            StandardCodec::encodeErrorEnvelope(QStringLiteral("PORT_OPEN_FAILED"), QStringLiteral("x")));
        awaitTask(CashDrawer::openCashDrawer(cashier, &m_host->messenger));
    }

    void routesLabelsThenReceiptThenDrawer()
    {
        PrinterLocationConfig label = location("Label Printer", "USB/SERIAL");
        label.usbSerialPort = QStringLiteral("/dev/ttyUSB0");
        // Routing writes missing layout records into this very object, so the expected receipt
        // further down must be rendered after routing, from the changed document.
        Json document = sale();
        PrintRouteSettings s = settings({label, location("Cashier Printer", "H10")});
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, s)));

        // Latte 2, rice 0.35 kg 1, "Tea [CANCEL]" 1; the cancelled lines and the line without a
        // quantity print none. Then the receipt, then the drawer.
        QCOMPARE(m_host->methods(),
                 (QStringList{"printUsbSerial", "printUsbSerial", "printUsbSerial", "printUsbSerial", "printReceipt",
                              "printReceipt"}));
        // Calls 0 to 3 are the labels, 4 is the receipt and 5 the drawer. Only the start of each
        // label job is compared; the log lines below tell which item each one was for.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(m_host->calls[i].arguments.value("port").toString(), QStringLiteral("/dev/ttyUSB0"));
            QVERIFY(m_host->calls[i].payload().startsWith("SIZE 50 mm, 30 mm\r\n"));
        }
        QVERIFY(logged(QStringLiteral("Label Printer route detected: USB/SERIAL")));
        // The counter is per item and not per document: Latte with quantity 2 gives (1/2) and
        // (2/2), and the rice starts again at (1/1).
        QVERIFY(logged(QStringLiteral("Generating label bytes for 'Latte' (1/2) with connection: USB/SERIAL")));
        QVERIFY(logged(QStringLiteral("Generating label bytes for 'Latte' (2/2) with connection: USB/SERIAL")));
        QVERIFY(logged(QStringLiteral("Generating label bytes for 'Rice (kg)' (1/1) with connection: USB/SERIAL")));
        QVERIFY(logged(QStringLiteral("Generating label bytes for 'Tea [CANCEL]' (1/1) with connection: USB/SERIAL")));
        QVERIFY(logged(QStringLiteral("USB/Serial print call returned: true")));

        // The receipt is drawn 384 dots wide with the layout records routing added.
        QVERIFY(document.contains("receiptTemplate") && document.contains("kitchenTemplate"));
        QCOMPARE(m_host->calls[4].arguments.keys(), QStringList{"data"});
        QCOMPARE(m_host->calls[4].payload(), receiptBytes(document, true));
        QCOMPARE(m_host->calls[5].payload(), CashDrawer::pulseSequence());
    }

    void keepsLayoutRecordsTheDocumentCarries()
    {
        Json document = sale();
        document["receiptTemplate"] = ReceiptTemplateConfig::minimalist().toJson();
        // A null record counts as missing and is replaced by the default, while the minimalist
        // record set above must come through unchanged.
        document["kitchenTemplate"] = nullptr;
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, settings({}))));
        QCOMPARE(document["receiptTemplate"], ReceiptTemplateConfig::minimalist().toJson());
        QCOMPARE(document["kitchenTemplate"], DocumentRenderContext().kitchenTemplate.toJson());
        // No Cashier entry and the H10 default: the built-in printer, then the drawer.
        QCOMPARE(m_host->methods(), (QStringList{"printReceipt", "printReceipt"}));
    }

    // Two calls mean the bill and the drawer, one call the bill alone. The two flags are opposite
    // in each row, so code that read the receipt flag for a bill would fail both rows.
    void billOpensTheDrawerOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("onBill");
        QTest::addColumn<bool>("onReceipt");
        QTest::addColumn<int>("calls");
        QTest::newRow("bill flag on") << true << false << 2;
        QTest::newRow("bill flag off") << false << true << 1;
    }

    void billOpensTheDrawerOnlyWhenAsked()
    {
        QFETCH(bool, onBill);
        QFETCH(bool, onReceipt);
        QFETCH(int, calls);
        PrinterLocationConfig cashier = location("Cashier Printer", "Built-In POS 58mm");
        cashier.openCashOnPrintBill = onBill;
        cashier.openCashOnPrintReceipt = onReceipt;
        Json bill = sale();
        // This payment method is the only difference from an ordinary sale, and it is what makes
        // routing treat the document as a bill.
        bill["paymentMethod"] = "UNPAID BILL";
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(bill, settings({cashier}), true)));
        QCOMPARE(m_host->calls.size(), calls);
        // Without isManual a bill is not printed at all.
        m_host->calls.clear();
        // The result is still true: a bill that is not due to be printed is skipped, and skipping
        // is not a failure.
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(bill, settings({cashier}), false)));
        QVERIFY(m_host->calls.isEmpty());
    }

    void noAutomaticPrintStillPrintsLabels()
    {
        PrinterLocationConfig cashier = location("Cashier Printer", "H10");
        // The flag holds back the automatic receipt and the drawer with it, but not the labels.
        cashier.autoPrintAfterClickPaid = false;
        Json document = sale();
        QVERIFY(
            awaitTask(PrintRouter::routePrintJobs(document, settings({location("Label Printer", "H10"), cashier}))));
        // A label location of kind H10 sends labels through printReceipt as well, so these four
        // calls are the four labels; a receipt or a drawer pulse would make the list longer.
        QCOMPARE(m_host->methods(), QStringList(4, QStringLiteral("printReceipt")));
        QVERIFY(logged(QStringLiteral("Built-in printer channel invoked for label")));
        // Asked for by hand, it prints.
        m_host->calls.clear();
        // There is no label location this time, so the two calls are the receipt and the drawer.
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}), true)));
        QCOMPARE(m_host->calls.size(), 2);
    }

    // Dispatch gives Bluetooth no transport for labels. The route is still logged and routing
    // still answers true, because a job without a transport is passed over and does not count as
    // failed.
    void bluetoothLabelPrinterPrintsNoLabels()
    {
        Json document = sale();
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(
            document,
            settings({location("Label Printer", "Bluetooth Printer 58mm"), location("Cashier Printer", "None")}))));
        QVERIFY(m_host->calls.isEmpty());
        QVERIFY(logged(QStringLiteral("Label Printer route detected: Bluetooth Printer 58mm")));
    }

    void failedLabelUnitIsCountedAndTheRestGoOn()
    {
        PrinterLocationConfig label = location("Label Printer", "NETWORK");
        label.ipAddress = QStringLiteral("127.0.0.1");
        label.port = closedPort();
        Json document = sale();
        // The result covers the labels too: one that fails makes it false even though the receipt
        // is printed afterwards.
        QVERIFY(
            !awaitTask(PrintRouter::routePrintJobs(document, settings({label, location("Cashier Printer", "H10")}))));
        QVERIFY(logged(QStringLiteral("Failed to print label for 'Latte' (1/2)")));
        QVERIFY(logged(QStringLiteral("Failed to print label for 'Latte' (2/2)")));
        QVERIFY(logged(QStringLiteral("Failed to print label for 'Tea [CANCEL]' (1/1)")));
        // The receipt and the drawer still go out.
        QCOMPARE(m_host->methods(), (QStringList{"printReceipt", "printReceipt"}));
    }

    void unconfirmedSerialLabelIsAFailure()
    {
        // The reply is a valid success envelope whose value is false, so the host did answer; a
        // label counts as printed only when that value is true.
        m_host->answers.insert(QStringLiteral("printUsbSerial"), StandardCodec::encodeSuccessEnvelope(false));
        Json document = sale();
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(
            document, settings({location("Label Printer", "USB/SERIAL"), location("Cashier Printer", "None")}))));
        QVERIFY(logged(QStringLiteral("USB/Serial print call returned: false")));
        QVERIFY(logged(QStringLiteral(
            "USB/Serial print returned non-true value. USB device might lack permission or be disconnected.")));
        QCOMPARE(m_host->calls.size(), 4); // every unit was still tried
    }

    void labelsOverTheNetwork()
    {
        TcpPrinter printer;
        PrinterLocationConfig label = location("Label Printer", "NETWORK");
        label.ipAddress = QStringLiteral("127.0.0.1");
        label.port = printer.port();
        Json document = sale();
        PrintRouteSettings s = settings({label, location("Cashier Printer", "None")});
        // Switches the label language, so the jobs begin with the ZPL start command and not with
        // the SIZE line seen in the serial label test.
        s.labels.settings.language = LabelLanguage::zpl;
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, s)));
        // Each label goes out over its own connection, so four units arrive as four jobs and not
        // as one long one.
        QTRY_COMPARE(printer.jobs.size(), 4);
        for (const QByteArray& job : printer.jobs)
            QVERIFY(job.startsWith("^XA\r\n"));
        QVERIFY(logged(QStringLiteral("Network label printer socket connected. Sending bytes...")));
        QVERIFY(logged(QStringLiteral("Network label print bytes sent successfully")));
    }

    // Only the boolean true confirms a print. Null and the text "true" are well-formed replies,
    // but they must be treated like false.
    void serialReceiptNeedsATrueReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("printed");
        QTest::newRow("true") << StandardCodec::encodeSuccessEnvelope(true) << true;
        QTest::newRow("false") << StandardCodec::encodeSuccessEnvelope(false) << false;
        QTest::newRow("null") << StandardCodec::encodeSuccessEnvelope(QVariant()) << false;
        QTest::newRow("text true") << StandardCodec::encodeSuccessEnvelope(QStringLiteral("true")) << false;
        QTest::newRow("error") << StandardCodec::encodeErrorEnvelope(QStringLiteral("PORT_OPEN_FAILED"),
                                                                     QStringLiteral("Could not open serial port COM9"))
                               << false;
    }

    void serialReceiptNeedsATrueReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, printed);
        m_host->answers.insert(QStringLiteral("printUsbSerial"), reply);
        PrinterLocationConfig cashier = location("Cashier Printer", "Built-In POS 80mm");
        cashier.usbSerialPort = QStringLiteral("COM9");
        Json document = sale();
        QCOMPARE(awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))), printed);
        // The receipt at 576 dots, then the drawer only when it printed.
        QCOMPARE(m_host->calls.first().payload(), receiptBytes(document, false));
        // A confirmed receipt is followed by the drawer call, which makes two; an unconfirmed one
        // stops after the first, so no drawer opens for a receipt that was not printed.
        QCOMPARE(m_host->calls.size(), printed ? 2 : 1);
        // An error envelope begins with byte 1 and a success envelope with byte 0, so this check
        // runs for the "error" row alone. The log line joins the code and the message with a
        // colon.
        if (reply.startsWith('\x01'))
            QVERIFY(
                logged(QStringLiteral("Error usb serial printing: PORT_OPEN_FAILED: Could not open serial port COM9")));
    }

    void hostErrorFailsTheBuiltInReceipt()
    {
        m_host->answers.insert(
            QStringLiteral("printReceipt"),
            StandardCodec::encodeErrorEnvelope(QStringLiteral("NO_PRINTER"),
                                               QStringLiteral("No Windows printer specified or found")));
        Json document = sale();
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(document, settings({location("Cashier Printer", "H10")}))));
        // The single call is the refused receipt; the drawer is not tried after it.
        QCOMPARE(m_host->calls.size(), 1);
        QVERIFY(logged(QStringLiteral(
            "Error calling H10 native printer channel: NO_PRINTER: No Windows printer specified or found")));
    }

    void bluetoothReceiptIsNotServedHere()
    {
        PrinterLocationConfig cashier = location("Cashier Printer", "Bluetooth Printer 58mm");
        cashier.bluetoothMacAddress = QStringLiteral("00:11:22:33:44:55");
        Json document = sale();
        // The call does reach the host, but the empty reply means the method is not implemented
        // there, and that fails the receipt.
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))));
        QCOMPARE(m_host->methods(), QStringList{"printBluetooth"});
        QVERIFY(loggedStartingWith(QStringLiteral("Error bluetooth printing: No implementation found for method "
                                                  "printBluetooth")));

        // An address made only of spaces counts as empty, and the print stops before any channel
        // call is made.
        cashier.bluetoothMacAddress = QStringLiteral("  ");
        m_host->calls.clear();
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))));
        QVERIFY(m_host->calls.isEmpty());
        QVERIFY(logged(QStringLiteral("Bluetooth print skipped: MAC address is empty.")));
    }

    void bluetoothReceiptCarriesTheLocationsSettings()
    {
        // Once served, the method gets the default true reply, so the receipt succeeds and the
        // drawer follows.
        m_host->served << QStringLiteral("printBluetooth");
        PrinterLocationConfig cashier = location("Cashier Printer", "Bluetooth Printer 80mm");
        // The leading space must reach the host unchanged: the address is tested for being blank
        // but is sent as stored.
        cashier.bluetoothMacAddress = QStringLiteral(" 00:11:22:33:44:55");
        cashier.chunkSize = 512;
        cashier.chunkDelay = 20;
        cashier.blankSpaceSize = 3;
        cashier.autoCut = true;
        Json document = sale();
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))));
        const auto& call = m_host->calls.first();
        QCOMPARE(call.arguments.value("address").toString(), QStringLiteral(" 00:11:22:33:44:55"));
        QCOMPARE(call.arguments.value("chunkSize"), QVariant(512));
        QCOMPARE(call.arguments.value("chunkDelay"), QVariant(20));
        // The location's blankSpaceSize of 3 becomes blankSpaceLines, and autoCut is passed on.
        // Both change the rendered bytes, so the expected receipt needs the same options and
        // receiptBytes() would not do.
        DocumentJobOptions options;
        options.blankSpaceLines = 3;
        options.autoCut = true;
        QCOMPARE(call.payload(),
                 DocumentRenderer::generateReceiptBytes(document, false, true, DocumentRenderContext(), options));
        QCOMPARE(m_host->calls.size(), 2); // and the drawer
    }

    void networkReceipt()
    {
        TcpPrinter printer;
        PrinterLocationConfig cashier = location("Cashier Printer", "Network POS 80mm");
        // Unlike the Bluetooth address, this one is trimmed before use: the log line checked below
        // shows it without the spaces.
        cashier.ipAddress = QStringLiteral(" 127.0.0.1 ");
        cashier.port = printer.port();
        Json document = sale();
        QVERIFY(awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))));
        // The receipt and the drawer pulse use separate connections, so they arrive as two jobs,
        // the receipt first.
        QTRY_COMPARE(printer.jobs.size(), 2);
        QCOMPARE(printer.jobs[0], receiptBytes(document, false));
        QCOMPARE(printer.jobs[1], CashDrawer::pulseSequence());
        QVERIFY(
            logged(QStringLiteral("Network receipt print job sent successfully to 127.0.0.1:%1").arg(printer.port())));
    }

    // The first row expects its complete message. The second gives only a prefix, because the rest
    // is the socket's own error text.
    void networkReceiptFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("log");
        QTest::newRow("empty address") << "  "
                                       << "Network print skipped: IP address is empty.";
        QTest::newRow("nobody listening") << "127.0.0.1"
                                          << "Error network printing: ";
    }

    void networkReceiptFailures()
    {
        QFETCH(QString, address);
        QFETCH(QString, log);
        PrinterLocationConfig cashier = location("Cashier Printer", "Network POS 80mm");
        cashier.ipAddress = address;
        // The closed port matters for the second row only; with a blank address no connection is
        // tried.
        cashier.port = closedPort();
        Json document = sale();
        // A network receipt that did not go out fails the routing and opens no drawer.
        QVERIFY(!awaitTask(PrintRouter::routePrintJobs(document, settings({cashier}))));
        QVERIFY(loggedStartingWith(log));
    }

    // Each kind against every job: which transport, if any, the one dispatch picks.
    void dispatchPicksTheTransportPerJob_data()
    {
        using T = PrinterTransport;
        QTest::addColumn<QString>("kind");
        // The six entries follow the order of the jobs list in the test function, and the two must
        // be changed together.
        QTest::addColumn<QList<T>>("byJob"); // receipt, kitchen, label, drawer, membership, test print
        const T none = T::none, builtIn = T::builtIn, serial = T::usbSerial, network = T::network, bt = T::bluetooth;
        QTest::newRow("None") << "None" << QList<T>{none, none, none, none, none, none};
        QTest::newRow("H10") << "H10" << QList<T>{builtIn, builtIn, builtIn, builtIn, builtIn, builtIn};
        QTest::newRow("built-in 58") << "Built-In POS 58mm"
                                     << QList<T>{builtIn, builtIn, builtIn, builtIn, builtIn, builtIn};
        QTest::newRow("built-in 80") << "Built-In POS 80mm" << QList<T>{serial, serial, serial, serial, serial, serial};
        QTest::newRow("network 80") << "Network POS 80mm"
                                    << QList<T>{network, network, network, network, network, network};
        // Bluetooth takes receipts and kitchen tickets but not membership receipts or labels.
        QTest::newRow("bluetooth 58") << "Bluetooth Printer 58mm" << QList<T>{bt, bt, none, bt, none, bt};
        QTest::newRow("bluetooth 80") << "Bluetooth Printer 80mm" << QList<T>{bt, bt, none, bt, none, bt};
        // The two label kinds serve labels and test prints only, so a receipt sent to such a
        // location has nowhere to go.
        QTest::newRow("label serial") << "USB/SERIAL" << QList<T>{none, none, serial, none, none, serial};
        QTest::newRow("label network") << "NETWORK" << QList<T>{none, none, network, none, none, network};
        // Kinds are matched exactly, so "h10" is treated like an unknown word and gets no
        // transport for any job.
        QTest::newRow("letter case counts") << "h10" << QList<T>{none, none, none, none, none, none};
        QTest::newRow("unknown kind") << "Laser 110mm" << QList<T>{none, none, none, none, none, none};
    }
    void dispatchPicksTheTransportPerJob()
    {
        QFETCH(QString, kind);
        QFETCH(QList<PrinterTransport>, byJob);
        const QList<PrintJob> jobs{PrintJob::receipt,    PrintJob::kitchenTicket,     PrintJob::label,
                                   PrintJob::cashDrawer, PrintJob::membershipReceipt, PrintJob::testPrint};
        // The message gives the position in the list, so "job 4" is the membership receipt.
        for (qsizetype i = 0; i < jobs.size(); ++i)
            QVERIFY2(PrinterDispatch::transportFor(location("Any", qPrintable(kind)), jobs[i]) == byJob[i],
                     qPrintable(QStringLiteral("job %1").arg(i)));
    }

    // A document reaches the transport its kind picks, laid out for the job and the paper.
    void dispatchedDocumentGoesByKind_data()
    {
        QTest::addColumn<QString>("kind");
        // The job is stored as its integer value and cast back to PrintJob in the test.
        QTest::addColumn<int>("job");
        QTest::addColumn<QString>("method"); // "" for the network printer, "-" for nowhere
        QTest::addColumn<bool>("is58mm");
        QTest::newRow("kitchen on H10") << "H10" << int(PrintJob::kitchenTicket) << "printReceipt" << true;
        QTest::newRow("kitchen on serial 80")
            << "Built-In POS 80mm" << int(PrintJob::kitchenTicket) << "printUsbSerial" << false;
        QTest::newRow("kitchen on bluetooth 58")
            << "Bluetooth Printer 58mm" << int(PrintJob::kitchenTicket) << "printBluetooth" << true;
        QTest::newRow("kitchen on network 80") << "Network POS 80mm" << int(PrintJob::kitchenTicket) << "" << false;
        QTest::newRow("membership on built-in 58")
            << "Built-In POS 58mm" << int(PrintJob::membershipReceipt) << "printReceipt" << true;
        QTest::newRow("membership not on bluetooth")
            << "Bluetooth Printer 80mm" << int(PrintJob::membershipReceipt) << "-" << false;
        // A test print goes to the label printer's serial port, but it is laid out as a receipt
        // for the wide paper and not as a label.
        QTest::newRow("test print on the label's serial")
            << "USB/SERIAL" << int(PrintJob::testPrint) << "printUsbSerial" << false;
        QTest::newRow("no receipt on the label's network") << "NETWORK" << int(PrintJob::receipt) << "-" << false;
        QTest::newRow("none") << "None" << int(PrintJob::receipt) << "-" << false;
    }
    void dispatchedDocumentGoesByKind()
    {
        QFETCH(QString, kind);
        QFETCH(int, job);
        QFETCH(QString, method);
        QFETCH(bool, is58mm);
        m_host->served << QStringLiteral("printBluetooth");
        TcpPrinter printer;
        // The location has every address filled in, so a document that goes to the wrong transport
        // would show up there and not be skipped for want of an address.
        PrinterLocationConfig where = location("Bar", qPrintable(kind));
        where.usbSerialPort = QStringLiteral("COM7");
        where.bluetoothMacAddress = QStringLiteral("00:11:22:33:44:55");
        where.ipAddress = QStringLiteral("127.0.0.1");
        where.port = printer.port();
        // The kitchen ticket is the one job with its own layout; membership receipts and test
        // prints are drawn as receipts.
        const bool isReceipt = PrintJob(job) != PrintJob::kitchenTicket;
        Json document = sale();
        if (!isReceipt)
            document["isTicket"] = true; // as kitchen tickets are built: the built-in printer reads it
        // The result is an optional: empty when the kind has no transport for the job, otherwise
        // whether the print succeeded.
        const auto printed = awaitTask(PrinterDispatch::printDocument(
            PrintTransport(DocumentRenderContext(), &m_host->messenger), document, where, PrintJob(job)));
        const QByteArray expected =
            DocumentRenderer::generateReceiptBytes(document, is58mm, isReceipt, DocumentRenderContext());
        if (method == QLatin1String("-")) {
            // This tests that the optional is empty. A print that was tried and failed would hold
            // false, and this check would not accept it.
            QVERIFY(!printed);
            QVERIFY(m_host->calls.isEmpty());
            QVERIFY(printer.jobs.isEmpty());
        } else if (method.isEmpty()) {
            QCOMPARE(printed, std::optional<bool>(true));
            // As with the other network jobs, the document is complete only once the printer's
            // side has seen the connection close.
            QTRY_COMPARE(printer.jobs.size(), 1);
            QCOMPARE(printer.jobs.first(), expected);
        } else {
            QCOMPARE(printed, std::optional<bool>(true));
            QCOMPARE(m_host->methods(), QStringList{method});
            QCOMPARE(m_host->calls.first().payload(), expected);
        }
    }

    // printH10Receipt is given no job, so the isTicket mark in the document is what selects the
    // kitchen layout. The paper is the narrow one, as for a receipt on this printer.
    void kitchenTicketOnTheBuiltInPrinter()
    {
        const PrintTransport transport(DocumentRenderContext(), &m_host->messenger);
        Json ticket = sale();
        ticket["isTicket"] = true;
        QVERIFY(awaitTask(transport.printH10Receipt(ticket)));
        QCOMPARE(m_host->calls.first().payload(),
                 DocumentRenderer::generateReceiptBytes(ticket, true, false, DocumentRenderContext()));
    }

    void channelCallsOfTheApp()
    {
        // The host answers with a list of maps, each holding a display name and the value that
        // identifies the port. Entries keep their order, so the serial port stays at index 1.
        m_host->answers.insert(QStringLiteral("getUsbSerialPorts"),
                               StandardCodec::encodeSuccessEnvelope(QVariantList{
                                   QVariantMap{{"name", "[Printer] Bar"}, {"value", "Bar"}},
                                   QVariantMap{{"name", "[Serial] /dev/ttyS0"}, {"value", "/dev/ttyS0"}}}));
        const QList<PrinterPortEntry> ports = awaitTask(PrinterChannel::getUsbSerialPorts(&m_host->messenger));
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports[1].name, QStringLiteral("[Serial] /dev/ttyS0"));
        QCOMPARE(ports[1].value, QStringLiteral("/dev/ttyS0"));

        // Uses the default true reply, so the call only has to finish without throwing before the
        // error case is scripted.
        awaitTask(PrinterChannel::minimizeApp(&m_host->messenger));
        m_host->answers.insert(
            QStringLiteral("minimizeApp"),
            StandardCodec::encodeErrorEnvelope(QStringLiteral("NO_WINDOW"), QStringLiteral("HWND is null")));
        // Unlike routing, which logs host errors and returns false, a direct channel call throws,
        // and the code and the message stay separate fields.
        try {
            awaitTask(PrinterChannel::minimizeApp(&m_host->messenger));
            QFAIL("expected an error reply");
        } catch (const PrinterChannelError& e) {
            QCOMPARE(e.kind(), PrinterChannelError::Kind::platform);
            QCOMPARE(e.code(), QStringLiteral("NO_WINDOW"));
            QCOMPARE(e.message(), QStringLiteral("HWND is null"));
        }
        // A lone zero byte opens a success envelope but has no value after it. Such a broken reply
        // must end in the same exception type as an error from the host.
        m_host->answers.insert(QStringLiteral("minimizeApp"), QByteArray::fromHex("00"));
        QVERIFY_THROWS_EXCEPTION(PrinterChannelError, awaitTask(PrinterChannel::minimizeApp(&m_host->messenger)));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included at the end,
// after the class is complete.
KIRRALO_TEST_MAIN(TestPrintRouter)
} // namespace test_print_router
#include "test_print_router.moc"
