/*
 * Drives a PrinterChannelHandler end to end: a method call is encoded, sent through a
 * LocalMessenger on the printer channel, and the reply is decoded and compared. Below the handler
 * sits a scripted backend that records its writes as text, so a test can check both the reply and
 * what reached the printer layer. The backend, the window flag and the minimize counter are shared
 * by the tests and reset before each one. A test sets the script first, then calls, then reads the
 * record.
 */
#include "channel_names.h"
#include "messenger.h"
#include "printer_backend.h"
#include "printer_channel_handler.h"
#include "standard_codec.h"
#include "test_registry.h"

#include <QtTest>

namespace test_printer_channel {

namespace {
// The OS layer as a script: what it lists and how each write ends, and a record of every call.
class FakeBackend : public PrinterBackend {
public:
    std::vector<std::string> printers;
    std::vector<std::string> ports;
    std::string defaultPrinter;
    SpoolResult spoolResult = SpoolResult::printed;
    SerialResult serialResult = SerialResult::written;
    QStringList calls; // "spool NAME HEX" / "serial PORT HEX"

    std::vector<std::string> printerNames() override { return printers; }
    std::vector<std::string> serialPorts() override { return ports; }
    std::string defaultPrinterName() override { return defaultPrinter; }
    // Matches the prefix at position 0 only and is case sensitive, so "COM3" and "COMPANY" both
    // count as ports while "com3" does not. The routing rows in prints_data depend on this exact
    // rule.
    bool isSerialPortName(const std::string& port) const override { return port.rfind("COM", 0) == 0; }
    SpoolResult printRaw(const std::string& name, const std::string& data) override
    {
        // Recorded before the scripted result is returned, so a write that is told to fail still
        // appears in the list.
        calls << QStringLiteral("spool %1 %2").arg(QString::fromStdString(name), hex(data));
        return spoolResult;
    }
    SerialResult writeSerial(const std::string& port, const std::string& data) override
    {
        calls << QStringLiteral("serial %1 %2").arg(QString::fromStdString(port), hex(data));
        return serialResult;
    }

private:
    static QString hex(const std::string& data)
    {
        // The size is passed explicitly, so a zero byte inside a job would not cut the recorded
        // text short.
        return QString::fromLatin1(QByteArray(data.data(), qsizetype(data.size())).toHex());
    }
};

// Three bytes, recorded by the backend as "1b400a"; a default printer job therefore reads "spool
// POS-58 1b400a".
const QByteArray kJob("\x1b\x40\x0a", 3);
} // namespace

// The host's printer channel against a scripted OS layer, through the messenger the app uses.
class TestPrinterChannel : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    // Read by the minimize callback each time it runs, so a test can take the window away after
    // the handler has been built.
    bool m_hasWindow = true;
    int m_minimized = 0;
    LocalMessenger m_messenger;
    // Declared after the backend and the messenger, so it is destroyed before both of them.
    std::unique_ptr<PrinterChannelHandler> m_handler;

    // Returns the raw reply bytes. The count is checked as soon as send returns, so the handler
    // has to answer synchronously and exactly once; a late reply would also write into locals that
    // no longer exist.
    QByteArray send(const QByteArray& message)
    {
        QByteArray answer;
        int replies = 0;
        m_messenger.send(QString::fromLatin1(ChannelNames::printer), message, [&](const QByteArray& reply) {
            answer = reply;
            ++replies;
        });
        // Stops the whole test program instead of failing one test. QVERIFY is no help here,
        // because by default it leaves with a bare return and this function must return a value.
        if (replies != 1)
            qFatal("expected exactly one reply, got %d", replies);
        return answer;
    }

    // Takes the path a real call takes: encode, send, decode the envelope. Leaving out the
    // arguments sends an invalid QVariant, which is the null argument.
    MethodReply call(const QString& method, const QVariant& arguments = {})
    {
        return StandardCodec::decodeEnvelope(send(StandardCodec::encodeMethodCall({method, arguments})));
    }

    // A failing QCOMPARE returns from this helper only, so the caller carries on with its next
    // line even though the test is already marked as failed.
    static void verifyError(const MethodReply& reply, const QString& code, const QString& message)
    {
        QCOMPARE(reply.kind, MethodReply::Kind::error);
        QCOMPARE(reply.errorCode, code);
        QCOMPARE(reply.errorMessage, QVariant(message));
        QVERIFY(!reply.errorDetails.isValid());
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so the call
    // record starts empty for every row.
    void init()
    {
        // Assigns into the existing object, so its address stays the same. The handler works on
        // this same object, which is why tests may change the script after this point.
        m_backend = FakeBackend();
        m_backend.defaultPrinter = "POS-58";
        m_hasWindow = true;
        m_minimized = 0;
        // The previous test's handler is destroyed by this assignment, before the new one
        // registers on the messenger, which itself lives on across tests. The callback's return
        // value says whether there was a window to minimize.
        m_handler = std::make_unique<PrinterChannelHandler>(m_backend, [this] {
            if (!m_hasWindow)
                return false;
            ++m_minimized;
            return true;
        });
        m_handler->registerOn(m_messenger);
    }

    void listsPrintersThenSerialPorts()
    {
        // The second name is UTF-8 for U+1780 followed by " Bar". The space matters: it ends the
        // hex escape, which would otherwise swallow the letters B and a as further digits.
        m_backend.printers = {"Kitchen", "\xe1\x9e\x80 Bar"};
        m_backend.ports = {"COM1", "COM12"};
        const MethodReply reply = call(QStringLiteral("getUsbSerialPorts"), QStringLiteral("ignored"));
        QVERIFY(reply.isSuccess());
        const QVariantList list = reply.result.toList();
        QCOMPARE(list.size(), 4);
        // Joins label and value, so one comparison checks both: the label carries the [Printer] or
        // [Serial] prefix, the value is the bare name to print to.
        auto entry = [&](int i) {
            const QVariantMap m = list[i].toMap();
            return m.value(QStringLiteral("name")).toString() + QLatin1Char('|')
                + m.value(QStringLiteral("value")).toString();
        };
        QCOMPARE(entry(0), QStringLiteral("[Printer] Kitchen|Kitchen"));
        QCOMPARE(entry(1), QStringLiteral("[Printer] \u1780 Bar|\u1780 Bar"));
        QCOMPARE(entry(2), QStringLiteral("[Serial] COM1|COM1"));
        QCOMPARE(entry(3), QStringLiteral("[Serial] COM12|COM12"));
    }

    void listsNothingAsAnEmptyList()
    {
        const MethodReply reply = call(QStringLiteral("getUsbSerialPorts"));
        QVERIFY(reply.isSuccess());
        // The type is checked first because toList() on a null result is empty as well, and only
        // this line tells an empty list from no result.
        QCOMPARE(reply.result.metaType().id(), QMetaType::QVariantList);
        QVERIFY(reply.result.toList().isEmpty());
        // Its argument is ignored, whatever kind of value it is.
        QVERIFY(call(QStringLiteral("getUsbSerialPorts"), QVariant::fromValue(QList<float>{1})).isSuccess());
    }

    void prints_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("expectedCall");
        const QString job = QString::fromLatin1(kJob.toHex());
        // Both method names must behave alike, so the nine rows below are added once for each,
        // eighteen in all.
        for (const char* method : {"printUsbSerial", "printReceipt"}) {
            const QString m = QString::fromLatin1(method);
            // The return type is spelled out because a lambda would otherwise deduce a value, and
            // the columns must be streamed into the row that Qt Test holds.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(m + QLatin1Char(' ') + QLatin1String(name)));
            };
            row("data only: default printer") << m << QVariantMap{{"data", kJob}} << "spool POS-58 " + job;
            row("bytes only: default printer") << m << QVariantMap{{"bytes", kJob}} << "spool POS-58 " + job;
            row("bytes wins over data") << m << QVariantMap{{"bytes", kJob}, {"data", QByteArray("zz")}}
                                        << "spool POS-58 " + job;
            row("empty port: default printer")
                << m << QVariantMap{{"port", ""}, {"bytes", kJob}} << "spool POS-58 " + job;
            // The number 3 is not turned into the text "3"; the job goes to the default printer as
            // if no port had been given.
            row("port not a text is ignored")
                << m << QVariantMap{{"port", 3}, {"bytes", kJob}} << "spool POS-58 " + job;
            row("printer by name") << m << QVariantMap{{"port", "Kitchen 80"}, {"bytes", kJob}}
                                   << "spool Kitchen 80 " + job;
            row("COM3 is a serial port") << m << QVariantMap{{"port", "COM3"}, {"bytes", kJob}} << "serial COM3 " + job;
            row("com3 is a printer name") << m << QVariantMap{{"port", "com3"}, {"bytes", kJob}} << "spool com3 " + job;
            // Routing looks at the name alone. "COMPANY" starts with COM, so even a printer called
            // that is written to as a serial port.
            row("COM-named printer is a port")
                << m << QVariantMap{{"port", "COMPANY"}, {"bytes", kJob}} << "serial COMPANY " + job;
        }
    }

    void prints()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, expectedCall);
        const MethodReply reply = call(method, arguments);
        QVERIFY(reply.isSuccess());
        // toBool() would also turn a number such as 1 into true, so the type has to be checked
        // separately.
        QCOMPARE(reply.result.metaType().id(), QMetaType::Bool);
        QCOMPARE(reply.result.toBool(), true);
        // Compares the whole record, so a second write, or one to the other kind of device, fails
        // the row too.
        QCOMPARE(m_backend.calls, QStringList{expectedCall});
    }

    void refusesArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("message");
        const QString notMap = QStringLiteral("Arguments must be a map");
        const QString empty = QStringLiteral("Print bytes data is empty");
        QVariantList numbers{27, 64};
        for (const char* method : {"printUsbSerial", "printReceipt"}) {
            const QString m = QString::fromLatin1(method);
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(m + QLatin1Char(' ') + QLatin1String(name)));
            };
            // The arguments column holds QVariant, so the values are wrapped explicitly; Qt Test
            // rejects a streamed value whose type differs from its column.
            row("null") << m << QVariant() << notMap;
            row("list") << m << QVariant(QVariantList{kJob}) << notMap;
            row("bytes alone") << m << QVariant(kJob) << notMap;
            row("no payload") << m << QVariant(QVariantMap{{"port", "COM3"}}) << empty;
            row("empty bytes") << m << QVariant(QVariantMap{{"bytes", QByteArray()}}) << empty;
            row("list of numbers") << m << QVariant(QVariantMap{{"data", numbers}}) << empty;
            // Once the "bytes" key is present it decides. A wrong type or a null there is refused,
            // with no fallback to "data", though "data" holds a good job.
            row("bytes of wrong type, data fine")
                << m << QVariant(QVariantMap{{"bytes", "text"}, {"data", kJob}}) << empty;
            row("null bytes") << m << QVariant(QVariantMap{{"bytes", QVariant()}, {"data", kJob}}) << empty;
            // Values our app never sends but the encoding carries: refused, not left unanswered.
            row("int32 list as bytes") << m
                                       << QVariant(QVariantMap{{"bytes", QVariant::fromValue(QList<qint32>{27, 64})}})
                                       << empty;
            row("float64 list as data") << m << QVariant(QVariantMap{{"data", QVariant::fromValue(QList<double>{27})}})
                                        << empty;
            row("int64 list as the argument") << m << QVariant::fromValue(QList<qint64>{27, 64}) << notMap;
            // One key that is not text disqualifies the whole map, even though a valid "data"
            // entry stands beside it.
            row("map with a number key") << m
                                         << QVariant::fromValue(StandardCodec::KeyedValues{{1, kJob}, {"data", kJob}})
                                         << notMap;
            row("number-keyed map as bytes")
                << m << QVariant(QVariantMap{{"bytes", QVariant::fromValue(StandardCodec::KeyedValues{{0, 27}})}})
                << empty;
        }
    }

    void refusesArguments()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, message);
        verifyError(call(method, arguments), QStringLiteral("INVALID_ARGUMENTS"), message);
        // A refusal must come before any output: neither the spooler nor a port may have been
        // touched.
        QVERIFY(m_backend.calls.isEmpty());
    }

    // The scripted results travel as int columns and are cast back to their enums in
    // reportsFailures. Each row makes at most one side fail and leaves the other at its success
    // value.
    void reportsFailures_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("defaultPrinter");
        QTest::addColumn<int>("spool");
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        using S = PrinterBackend::SpoolResult;
        using C = PrinterBackend::SerialResult;
        const int ok = int(S::printed), written = int(C::written);
        QTest::newRow("no default printer") << ""
                                            << "" << ok << written << "NO_PRINTER"
                                            << "No Windows printer specified or found";
        QTest::newRow("printer does not open") << "Bar"
                                               << "POS-58" << int(S::openFailed) << written << "OPEN_PRINTER_FAILED"
                                               << "Could not open Windows printer: Bar";
        // The message repeats the port as the caller gave it, not the printer it resolved to, so
        // with an empty port it ends after the colon and space and does not mention POS-58.
        QTest::newRow("default printer does not open")
            << ""
            << "POS-58" << int(S::openFailed) << written << "OPEN_PRINTER_FAILED"
            << "Could not open Windows printer: ";
        QTest::newRow("job refused") << "Bar"
                                     << "" << int(S::startDocFailed) << written << "START_DOC_FAILED"
                                     << "StartDocPrinter failed";
        QTest::newRow("spooler write fails") << "Bar"
                                             << "" << int(S::writeFailed) << written << "WRITE_PRINTER_FAILED"
                                             << "WritePrinter failed";
        QTest::newRow("port does not open") << "COM7"
                                            << "" << ok << int(C::openFailed) << "PORT_OPEN_FAILED"
                                            << "Could not open serial port COM7";
        QTest::newRow("port write fails") << "COM7"
                                          << "" << ok << int(C::writeFailed) << "PRINT_FAILED"
                                          << "Failed writing to serial port COM7";
    }

    void reportsFailures()
    {
        QFETCH(QString, port);
        QFETCH(QString, defaultPrinter);
        QFETCH(int, spool);
        QFETCH(int, serial);
        QFETCH(QString, code);
        QFETCH(QString, message);
        m_backend.defaultPrinter = defaultPrinter.toStdString();
        m_backend.spoolResult = PrinterBackend::SpoolResult(spool);
        m_backend.serialResult = PrinterBackend::SerialResult(serial);
        // Both methods run inside one row, against the same handler and script, and must give the
        // same code and message.
        for (const char* method : {"printUsbSerial", "printReceipt"})
            verifyError(call(QString::fromLatin1(method), QVariantMap{{"port", port}, {"bytes", kJob}}), code, message);
    }

    void minimizesTheWindow()
    {
        const MethodReply reply = call(QStringLiteral("minimizeApp"), QStringLiteral("ignored"));
        QVERIFY(reply.isSuccess());
        QCOMPARE(reply.result, QVariant(true));
        QCOMPARE(m_minimized, 1);

        // No new handler is needed, since the callback reads the flag when called. Its false
        // return becomes the NO_WINDOW error.
        m_hasWindow = false;
        verifyError(call(QStringLiteral("minimizeApp")), QStringLiteral("NO_WINDOW"), QStringLiteral("HWND is null"));
    }

    void answersOtherMethodsAsNotImplemented_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("bluetooth devices") << "getBluetoothDevices";
        QTest::newRow("bluetooth print") << "printBluetooth";
        QTest::newRow("letter case differs") << "PrintReceipt";
        QTest::newRow("unknown") << "openDrawer";
    }

    void answersOtherMethodsAsNotImplemented()
    {
        QFETCH(QString, method);
        // The arguments include a valid job, so a method name matched too loosely, for example by
        // ignoring case, would show up as a recorded call.
        const MethodReply reply = call(method, QVariantMap{{"address", "00:11"}, {"bytes", kJob}});
        QCOMPARE(reply.kind, MethodReply::Kind::notImplemented);
        QVERIFY(m_backend.calls.isEmpty());
    }

    // Uses send() and not call(), because the expected reply is empty and holds no envelope to
    // decode. One reply is still required for each message, or send() aborts the run.
    void answersGarbageWithoutCrashing()
    {
        QVERIFY(send(QByteArray()).isEmpty());
        QVERIFY(send(QByteArray::fromHex("07ff")).isEmpty());
        QVERIFY(send(QByteArray::fromHex("0301000000")).isEmpty());
        QVERIFY(m_backend.calls.isEmpty());
    }
};

KIRRALO_TEST_GUILESS_MAIN(TestPrinterChannel)
} // namespace test_printer_channel
#include "test_printer_channel.moc"
