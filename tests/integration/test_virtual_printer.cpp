/*
 * Runs the virtual printer as a child process and checks, job by job, the summary and picture it
 * writes for ESC/POS, TSPL, ZPL and EPL bytes. initTestCase starts it on a free port and reads
 * that port from its first output line; print() then sends bytes over a fresh connection, waits
 * for the job's line and returns the path to which ".json" or ".png" is added. The tests share one
 * process, one output buffer and one job counter, so a job sent around print() would put the
 * counter out of step with the printer.
 */
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "shell/date_helper.h"
#include "test_registry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace test_virtual_printer {

namespace {
using Json = nlohmann::ordered_json;

// A file that cannot be opened gives null and broken JSON gives nlohmann's discarded value, both
// without an exception. is_object() is false for either, so the tests check that before they read
// a field.
Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// Whether any text of the summary's commands holds `text`.
bool mentions(const Json& value, const std::string& text)
{
    if (value.is_string())
        return value.get<std::string>().find(text) != std::string::npos;
    // Iterating an object visits its values, so key names are not searched; numbers, booleans and
    // null do not match.
    if (value.is_structured())
        for (const Json& member : value)
            if (mentions(member, text))
                return true;
    return false;
}
} // namespace

// Sends real jobs over TCP to the virtual printer and reads back what it wrote.
class TestVirtualPrinter : public QObject {
    Q_OBJECT

    // Only a guard against a printer that hangs: a big label takes seconds on a busy machine, and
    // the waits end on what the printer says, not on this.
    static constexpr int kHungMs = 120000;

    // Declared before m_printer and so destroyed after it: the folder outlives the process that
    // writes there.
    QTemporaryDir m_dir;
    QProcess m_printer;
    QByteArray m_output; // what the printer said so far
    quint16 m_port = 0;
    int m_jobs = 0;

    // Reads the printer's output until it holds `told`; false when the printer ended or hung.
    bool waitForOutput(const QByteArray& told)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(told)) {
            if (m_printer.state() != QProcess::Running || timer.elapsed() > kHungMs)
                return false;
            // Waits in slices of one second, so a printer that ended or went past kHungMs is
            // noticed even if it says nothing.
            m_printer.waitForReadyRead(1000);
            m_output += m_printer.readAllStandardOutput();
        }
        return true;
    }

    // Sends one job on its own connection and waits until the printer tells it is written (it
    // says "job N:" once the job's files are on the disk); returns the file base.
    QString print(const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        // The empty path leaves the caller with just ".json" to read, so its is_object() check is
        // where a failed connection shows.
        if (!socket.waitForConnected(kHungMs))
            return {};
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kHungMs)) { }
        socket.disconnectFromHost();
        // The socket may already be closed by now, and waitForDisconnected() would then only warn
        // and return false.
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kHungMs);
        const int number = ++m_jobs;
        // The colon and space end the number: without them, waiting for job 1 would be content
        // with "job 10".
        waitForOutput("job " + QByteArray::number(number) + ": ");
        return m_dir.filePath(QStringLiteral("job-%1").arg(number, 4, 10, QLatin1Char('0')));
    }

private slots:
    void initTestCase()
    {
        const QString program = qEnvironmentVariable("KIRRALO_VIRTUAL_PRINTER");
        QVERIFY2(QFile::exists(program), "virtual-printer not built");
        m_printer.start(program,
                        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--out"), m_dir.path()});
        QVERIFY(m_printer.waitForStarted(5000));
        // The pattern ends in the line break, so a port number that was read only in part cannot
        // match.
        static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)\n"));
        waitForOutput("\n");
        const auto m = listening.match(QString::fromUtf8(m_output));
        QVERIFY2(m.hasMatch(), m_output.constData());
        m_port = quint16(m.captured(1).toUInt());
        QVERIFY(m_port > 0);
        // The receipt is rendered twice, to bytes and to a picture; a fixed clock keeps any time
        // taken from DateHelper the same in both.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(3, 0), Qt::UTC); });
    }

    void cleanupTestCase()
    {
        DateHelper::resetClock();
        m_printer.kill();
        m_printer.waitForFinished(5000);
    }

    void receiptJobBecomesPictureAndSummary()
    {
        QFile data(QStringLiteral(KIRRALO_TEST_FIXTURES "/receipt_cafe.json"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        const Json doc = Json::parse(data.readAll().toStdString());
        const DocumentRenderContext context;
        const QByteArray bytes = DocumentRenderer::generateReceiptBytes(doc, true, true, context);
        const QImage picture = DocumentRenderer::renderImage(doc, true, true, context);

        const QString base = print(bytes);
        const Json summary = readJson(base + QStringLiteral(".json"));
        QVERIFY2(summary.is_object(), qPrintable(base));
        QCOMPARE(summary["bytes"].get<qint64>(), qint64(bytes.size()));
        QCOMPARE(summary["language"].get<std::string>(), std::string("ESC/POS"));
        QCOMPARE(summary["commands"][0]["command"].get<std::string>(), std::string("ESC @"));
        QCOMPARE(summary["cuts"].get<int>(), 1);
        QCOMPARE(summary["drawerPulses"].get<int>(), 0);
        QCOMPARE(summary["truncated"].get<bool>(), false);
        int rows = 0;
        // The receipt comes as strips of at most 200 rows, so 450 rows could arrive as 200, 200
        // and 50. Their sum is held against the picture's height, which shows a lost or doubled
        // strip.
        for (const auto& image : summary["images"]) {
            QCOMPARE(image["width"].get<int>(), 384);
            QVERIFY(image["height"].get<int>() <= 200);
            rows += image["height"].get<int>();
        }
        QCOMPARE(rows, picture.height());

        // The stacked strips are the rendered picture, dot for dot.
        const QImage png(base + QStringLiteral(".png"));
        QCOMPARE(png.width(), 384);
        QVERIFY(png.height() >= picture.height());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (EscPosBuilder::isDot(picture.pixel(x, y)) != (qGray(png.pixel(x, y)) < 128))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    }

    void oneRasterCommandOfAnyHeight()
    {
        // 700 rows go out in one raster command, well over the 200 that the receipt's strips keep
        // to. Black lines lie at rows 0, 50 and so on up to 650.
        QImage tall(576, 700, QImage::Format_RGB32);
        tall.fill(Qt::white);
        for (int y = 0; y < 700; y += 50)
            for (int x = 0; x < 576; ++x)
                tall.setPixel(x, y, qRgb(0, 0, 0));
        EscPosBuilder builder;
        const QByteArray bytes = builder.reset() + builder.imageRaster(tall) + builder.feed(2) + builder.cut();

        const QString base = print(bytes);
        const Json summary = readJson(base + QStringLiteral(".json"));
        QVERIFY(summary.is_object());
        QCOMPARE(summary["images"].size(), std::size_t(1));
        QCOMPARE(summary["images"][0]["height"].get<int>(), 700);
        QCOMPARE(summary["cuts"].get<int>(), 1);
        const QImage png(base + QStringLiteral(".png"));
        QCOMPARE(png.width(), 576);
        // Row 650 is the last black line and row 651 is white again, so a picture shifted by a
        // single row fails here.
        QCOMPARE(qGray(png.pixel(100, 650)), 0);
        QCOMPARE(qGray(png.pixel(100, 651)), 255);
        // The feed of two lines and the five line feeds before the cut are blank paper.
        QVERIFY(png.height() > 700 + 7 * 20);
    }

    // Counts and sizes beyond what a label printer accepts are clamped and noted in the summary;
    // copies are drawn once.
    void labelLimits_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<Json>("firstImage");
        QTest::addColumn<int>("images");
        QTest::addColumn<Json>("limits");
        // At 8 dots per millimetre, 50 mm by 30 mm is 400 by 240 dots. The clamped count of 999
        // stands in the entry of the one image drawn.
        QTest::newRow("TSPL copies")
            << QByteArray("SIZE 50 mm,30 mm\r\nCLS\r\nPRINT 100000\r\n")
            << Json{{"width", 400}, {"height", 240}, {"copies", 999}} << 1
            << Json::array({{{"command", "PRINT"}, {"field", "copies"}, {"asked", 100000}, {"used", 999}}});
        // 5000 mm asks for 40000 dots and 9000 mm for 72000; each side is clamped and noted by
        // itself. With a single copy the image has no "copies" field.
        QTest::newRow("TSPL size")
            << QByteArray("SIZE 5000 mm,9000 mm\r\nCLS\r\nPRINT 1\r\n") << Json{{"width", 1344}, {"height", 8000}} << 1
            << Json::array({{{"command", "SIZE"}, {"field", "width"}, {"asked", 40000}, {"used", 1344}},
                            {{"command", "SIZE"}, {"field", "length"}, {"asked", 72000}, {"used", 8000}}});
        // 150 separate PRINT commands instead of one with a count: 100 images come out, and the
        // excess is told in a single note with the total asked.
        QByteArray many = "SIZE 10 mm,10 mm\r\nCLS\r\n";
        for (int i = 0; i < 150; ++i)
            many += "PRINT 1\r\n";
        QTest::newRow("TSPL labels")
            << many << Json{{"width", 80}, {"height", 80}} << 100
            << Json::array({{{"command", "PRINT"}, {"field", "labels"}, {"asked", 150}, {"used", 100}}});
        QTest::newRow("ZPL copies") << QByteArray("^XA^FO0,0^GFA,2,2,1,FFFF^FS^PQ5000^XZ")
                                    << Json{{"width", 8}, {"height", 2}, {"copies", 999}} << 1
                                    << Json::array(
                                           {{{"command", "^PQ"}, {"field", "copies"}, {"asked", 5000}, {"used", 999}}});
        // Claims 200000 bytes per row but carries only the byte FF. The width is held to 1344
        // dots, the height comes to one row, and no limit is noted.
        QTest::newRow("ZPL graphic claims") << QByteArray("^XA^FO0,0^GFA,999999999,999999999,200000,FF^FS^XZ")
                                            << Json{{"width", 1344}, {"height", 1}} << 1 << Json::array();
        // The count does not fit into 32 bits and is written as a double here; nlohmann compares
        // numbers by value across its number types, so an integer in the summary matches too.
        QTest::newRow("EPL copies")
            << QByteArray("N\r\nGW0,0,1,1,\xff\r\nP99999999999\r\n")
            << Json{{"width", 8}, {"height", 1}, {"copies", 999}} << 1
            << Json::array({{{"command", "P"}, {"field", "copies"}, {"asked", 99999999999.0}, {"used", 999}}});
    }
    void labelLimits()
    {
        QFETCH(QByteArray, job);
        QFETCH(Json, firstImage);
        QFETCH(int, images);
        QFETCH(Json, limits);
        const Json summary = readJson(print(job) + QStringLiteral(".json"));
        QVERIFY(summary.is_object());
        QCOMPARE(summary["images"].size(), std::size_t(images));
        // Compares the whole object, so one field too many fails as well, and with ordered_json
        // the order of the keys counts too.
        QCOMPARE(summary["images"][0], firstImage);
        QCOMPARE(summary["limits"], limits);
    }

    // What a printer survives, the virtual printer survives: text in another code page is written
    // escaped, a raster without dots draws nothing, and the next job is served as usual.
    void oddBytesKeepThePrinterServing_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mentioned");
        QTest::addColumn<int>("images");
        // A lone 0xE9 is not valid UTF-8, so the summary has to show it as the four characters
        // \xE9.
        QTest::newRow("TSPL Latin-1 text")
            << QByteArray("SIZE 50 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"Caf\xe9\"\r\nPRINT 1\r\n") << "TSPL"
            << "Caf\\xE9" << 1;
        QTest::newRow("ZPL Latin-1 text") << QByteArray("^XA^FO10,10^A0N,30,30^FDCaf\xe9^FS^XZ") << "ZPL"
                                          << "Caf\\xE9" << 1;
        QTest::newRow("EPL Latin-1 text") << QByteArray("N\r\nA10,10,0,3,1,1,N,\"Caf\xe9\"\r\nP1\r\n") << "EPL"
                                          << "Caf\\xE9" << 1;
        // The literal is split after \x03 and \xff because C++ would read the A and the B behind
        // them as further hex digits. The 3 is the length of the data: A, 0xFF, B.
        QTest::newRow("ESC/POS barcode with 0xFF") << QByteArray("\x1b@\x1dk\x49\x03"
                                                                 "A\xff"
                                                                 "B")
                                                   << "ESC/POS"
                                                   << "A\\xFFB" << 0;
        // The length is given because the bytes contain zeros, where a QByteArray made from a
        // plain C string would end. Here the width is 0 and the height 5; the next row has 2 bytes
        // per row and no rows.
        QTest::newRow("GS v 0 without width") << QByteArray("\x1b@\x1dv0\x00\x00\x00\x05\x00", 10) << "ESC/POS"
                                              << "GS v 0" << 0;
        QTest::newRow("GS v 0 without height") << QByteArray("\x1b@\x1dv0\x00\x02\x00\x00\x00", 10) << "ESC/POS"
                                               << "GS v 0" << 0;
    }
    void oddBytesKeepThePrinterServing()
    {
        QFETCH(QByteArray, job);
        QFETCH(QString, language);
        QFETCH(QString, mentioned);
        QFETCH(int, images);
        const Json summary = readJson(print(job) + QStringLiteral(".json"));
        QVERIFY(summary.is_object());
        QCOMPARE(QString::fromStdString(summary["language"].get<std::string>()), language);
        QVERIFY2(mentions(summary["commands"], mentioned.toStdString()), summary["commands"].dump().c_str());
        QCOMPARE(int(summary["images"].size()), images);
        QCOMPARE(m_printer.state(), QProcess::Running);
        // Goes out on a new connection, and its text has to be exactly NEXT, so nothing of the odd
        // job may spill over into it.
        const Json next = readJson(print(EscPosBuilder().text(QStringLiteral("NEXT"))) + QStringLiteral(".json"));
        QVERIFY(next.is_object());
        QCOMPARE(next["text"], Json::array({"NEXT"}));
    }

    void drawerPulseAndTextJob()
    {
        EscPosBuilder builder;
        QByteArray bytes;
        for (int pin : {0, 1, 0, 1})
            bytes += builder.drawerPulse(pin, 250, 250);
        bytes += builder.realtimeDrawerPulse(0, 8) + builder.realtimeDrawerPulse(1, 8);
        // Six pulses of five bytes each: four ESC p commands and two real-time ones, all of which
        // the summary counts as drawer pulses.
        QCOMPARE(bytes.size(), 30);
        bytes += builder.reset() + builder.setAlign(EscPosBuilder::Align::center)
            + builder.text(QStringLiteral("TEST PRINT"));

        const QString base = print(bytes);
        const Json summary = readJson(base + QStringLiteral(".json"));
        QVERIFY(summary.is_object());
        QCOMPARE(summary["drawerPulses"].get<int>(), 6);
        QCOMPARE(summary["cuts"].get<int>(), 0);
        QCOMPARE(summary["text"], Json::array({"TEST PRINT"}));
        // The pulses were put before the reset, so ESC p comes first here, while the receipt opens
        // with ESC @.
        QCOMPARE(summary["commands"][0]["command"].get<std::string>(), std::string("ESC p"));
        // The builder's pin 0 is reported as 2, the connector pin that ESC p drives for it.
        QCOMPARE(summary["commands"][0]["pin"].get<int>(), 2);
        QVERIFY(QFile::exists(base + QStringLiteral(".png")));
    }
};

KIRRALO_TEST_MAIN(TestVirtualPrinter)
} // namespace test_virtual_printer
#include "test_virtual_printer.moc"
