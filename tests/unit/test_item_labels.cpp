/*
 * Follows an item and its sale from JSON to the bytes of a label printer job. Small helpers supply
 * the same item, sale and context to the tests, which then look at three stages: the drawn
 * picture, its packing into one bit per dot, and the job text wrapped around those bits. What a
 * picture shows is judged by comparing two drawings with each other, so no reference image is
 * kept. Jobs are checked by their exact start, end and length.
 */
#include "printing/item_label.h"
#include "test_registry.h"

#include <QtTest>

namespace test_item_labels {

namespace {
using Json = nlohmann::ordered_json;

// The defaults describe a 50 by 30 mm label without a shift. The language goes through fromStored
// as text, so a test can also pass a word that names no known language.
LabelContext contextFor(const QString& language, double width = 50, double height = 30, double shift = 0)
{
    LabelContext c;
    c.settings.language = StoredWord<LabelLanguage>::fromStored(language); // as stored
    c.settings.widthMm = width;
    c.settings.heightMm = height;
    c.settings.shiftXMm = shift;
    return c;
}

Json tea()
{
    // The name mixes Khmer and Latin script, so a drawing of this item needs both. The inner
    // braces around the one modifier make a list with a single element.
    return Json{{"name", "តែបៃតង Green Tea"},
                {"qty", 2},
                {"unitPrice", 3.0},
                {"modifiers", {"Less ice"}},
                {"comment", "no straw"}};
}

Json sale() { return Json{{"storeName", "Mekong Café"}, {"orderNumber", "INV-000123"}, {"serviceType", "Takeaway"}}; }

// Where the job's bitmap starts and how long its header is, for the raw-bitmap languages.
QByteArray bitmapOf(const QByteArray& job, const QByteArray& header, int size)
{
    // A missing header gives an empty result, and a job that ends early gives a short one, so the
    // caller compares the size before it indexes into the rows.
    const qsizetype at = job.indexOf(header);
    return at < 0 ? QByteArray() : job.mid(at + header.size(), size);
}

// Rows [top, bottom) of the picture, as a whole, for comparing regions of two labels.
QImage band(const QImage& image, int left, int top, int right, int bottom)
{
    return image.copy(left, top, right - left, bottom - top);
}

bool hasInk(const QImage& image)
{
    // Uses the same limit as the packing test below: a grey of 127 is ink, 128 is paper.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}
} // namespace

// Labels: their size in dots, the four job languages byte by byte, and what the picture shows.
class TestItemLabels : public QObject {
    Q_OBJECT

private slots:
    void derivesDots_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("shift");
        QTest::addColumn<QList<int>>("wHBs"); // W, H, B, S
        QTest::addColumn<double>("fontScale");
        // There are 8 dots to the millimetre: 50 mm is 400 dots, which fill 50 bytes, and 30 mm is
        // 240 rows.
        QTest::newRow("defaults") << 50.0 << 30.0 << 0.0 << QList<int>{400, 240, 50, 0} << 1.0;
        // 404 dots would fill 50.5 bytes, so a row takes 51.
        QTest::newRow("50.5 mm wide") << 50.5 << 30.0 << 0.0 << QList<int>{404, 240, 51, 0} << 1.0;
        // The font scale follows the height against 30 mm, here 40 / 30; the width stays the same.
        QTest::newRow("40 mm high") << 50.0 << 40.0 << 0.0 << QList<int>{400, 320, 50, 0} << 4.0 / 3.0;
        QTest::newRow("shift -1 mm") << 50.0 << 30.0 << -1.0 << QList<int>{400, 240, 50, -8} << 1.0;
        // A shift is cut towards zero: 0.1 mm is 0.8 dots and gives 0, where rounding would give
        // 1. The next row expects the same of -0.8.
        QTest::newRow("shift 0.1 mm") << 50.0 << 30.0 << 0.1 << QList<int>{400, 240, 50, 0} << 1.0;
        QTest::newRow("shift -0.1 mm") << 50.0 << 30.0 << -0.1 << QList<int>{400, 240, 50, 0} << 1.0;
    }

    void derivesDots()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, shift);
        QFETCH(QList<int>, wHBs);
        QFETCH(double, fontScale);
        const LabelSettings s = contextFor(QStringLiteral("TSPL"), width, height, shift).settings;
        QCOMPARE((QList<int>{s.widthDots(), s.heightDots(), s.bytesPerRow(), s.shiftDots()}), wHBs);
        QCOMPARE(s.fontScale(), fontScale);
    }

    void writesTspl()
    {
        const QByteArray job = ItemLabel::generateLabelBytes(tea(), 1, 2, sale(), contextFor(QStringLiteral("TSPL")));
        const QByteArray header = "SIZE 50 mm, 30 mm\r\nGAP 2 mm, 0\r\nDIRECTION 1\r\nCLS\r\nBITMAP 0,0,50,240,0,";
        QVERIFY(job.startsWith(header));
        QVERIFY(job.endsWith("\r\nPRINT 1,1\r\n"));
        // The picture is 50 bytes times 240 rows, 12000 in all, and the closing PRINT line with
        // its two line ends is 13 bytes.
        QCOMPARE(job.size(), header.size() + 12000 + 13);
        QVERIFY(!job.contains("REFERENCE"));
    }

    void writesTsplShiftAndRoundedSize()
    {
        const QByteArray job =
            ItemLabel::generateLabelBytes(tea(), 1, 1, sale(), contextFor(QStringLiteral("TSPL"), 50.5, 30.4, -1));
        // SIZE is written in whole millimetres, 50.5 as 51 and 30.4 as 30, while the bitmap keeps
        // its own measure: 30.4 mm is 243.2 dots, so 243 rows. The shift of -1 mm adds a REFERENCE
        // line of -8 dots before CLS.
        QVERIFY(job.startsWith("SIZE 51 mm, 30 mm\r\nGAP 2 mm, 0\r\nDIRECTION 1\r\nREFERENCE -8,0\r\nCLS\r\n"
                               "BITMAP 0,0,51,243,0,"));
        const QByteArray rows = bitmapOf(job, "BITMAP 0,0,51,243,0,", 51 * 243);
        QCOMPARE(rows.size(), 51 * 243);
        // The first 50 bytes hold 400 of the 404 dots, so byte 50 has the last four dots in its
        // upper half and must have zeros in its lower half.
        for (int row = 0; row < 243; ++row)
            QCOMPARE(uchar(rows[row * 51 + 50]) & 0x0F, 0); // the last 4 dots of each row are padding
        const QByteArray small =
            ItemLabel::generateLabelBytes(tea(), 1, 1, sale(), contextFor(QStringLiteral("TSPL"), 50, 30, 0.1));
        // The decision rests on the shift in dots, not in millimetres: 0.1 mm comes to 0 dots, so
        // no REFERENCE line is written.
        QVERIFY(!small.contains("REFERENCE"));
    }

    void writesZpl()
    {
        const QByteArray job = ItemLabel::generateLabelBytes(tea(), 2, 2, sale(), contextFor(QStringLiteral("ZPL")));
        const QByteArray header = "^XA\r\n^LH0,0\r\n^FO0,0^GFA,12000,12000,50,";
        QVERIFY(job.startsWith(header));
        QVERIFY(job.endsWith("^FS\r\n^PQ1\r\n^XZ\r\n"));
        // Splitting at LF leaves the CR at the end of a piece, which is why the pattern below ends
        // in one. The last LF also leaves an empty piece, the extra 1 in the count.
        const QList<QByteArray> lines = job.mid(header.size()).split('\n');
        // 240 rows of 100 upper-case hex digits, each ended by CR LF, then the three closing lines.
        QCOMPARE(lines.size(), 240 + 3 + 1);
        static const QRegularExpression hexRow(QStringLiteral("^[0-9A-F]{100}\r$"));
        for (int i = 0; i < 240; ++i)
            QVERIFY2(hexRow.match(QString::fromLatin1(lines[i])).hasMatch(), lines[i].constData());
        const QByteArray shifted =
            ItemLabel::generateLabelBytes(tea(), 1, 1, sale(), contextFor(QStringLiteral("ZPL"), 50, 30, -1));
        QVERIFY(shifted.startsWith("^XA\r\n^LH-8,0\r\n"));
        const QByteArray tiny =
            ItemLabel::generateLabelBytes(tea(), 1, 1, sale(), contextFor(QStringLiteral("ZPL"), 50, 30, 0.1));
        // Unlike REFERENCE in TSPL, the ^LH line is also written when the shift comes to 0 dots.
        QVERIFY(tiny.startsWith("^XA\r\n^LH0,0\r\n"));
    }

    void writesEpl()
    {
        const QByteArray job =
            ItemLabel::generateLabelBytes(tea(), 1, 2, sale(), contextFor(QStringLiteral("EPL"), 50, 30, -1));
        // EPL has no separate line for the shift here; it is the x position of the GW command, so
        // -1 mm shows up as -8.
        const QByteArray header = "\r\nN\r\nGW-8,0,50,240,";
        QVERIFY(job.startsWith(header));
        QVERIFY(job.endsWith("\r\nP1\r\n"));
        // The 6 bytes after the picture are P1 with a line end before and after it.
        QCOMPARE(job.size(), header.size() + 12000 + 6);
    }

    void writesEscPos_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("width");
        QTest::addColumn<QByteArray>("rasterHeader");
        // The raster header carries the size with the low byte first: 32 00 is 50 bytes per row
        // and f0 00 is 240 rows. At 50.5 mm the first becomes 33, for 51. fromHex skips the
        // blanks, which only group the digits.
        QTest::newRow("ESC/POS") << "ESC/POS" << 50.0 << QByteArray::fromHex("1d76300032 00 f000");
        // A language that is not recognised gets the same ESC/POS job, not an empty one.
        QTest::newRow("any other value") << "Star" << 50.0 << QByteArray::fromHex("1d76300032 00 f000");
        QTest::newRow("50.5 mm") << "ESC/POS" << 50.5 << QByteArray::fromHex("1d76300033 00 f000");
    }

    void writesEscPos()
    {
        QFETCH(QString, language);
        QFETCH(double, width);
        QFETCH(QByteArray, rasterHeader);
        const LabelContext c = contextFor(language, width, 30, -1); // the shift does not apply
        const QByteArray job = ItemLabel::generateLabelBytes(tea(), 1, 1, sale(), c);
        const QByteArray head = QByteArray::fromHex("1b40 1b6131 1c2e") + rasterHeader;
        QVERIFY(job.startsWith(head));
        const int rows = c.settings.bytesPerRow() * 240;
        // The 8 bytes after the picture are five line feeds and a three-byte command.
        QCOMPARE(job.size(), head.size() + rows + 8);
        QVERIFY(job.endsWith(QByteArray::fromHex("0a0a0a0a0a1d5630")));
    }

    void packsDotsByLuminance()
    {
        // 12 × 2 dots: B = 2, the last 4 bits of each row are padding however dark the picture.
        LabelSettings s;
        s.widthMm = 1.5;
        s.heightMm = 0.25;
        QImage image(12, 2, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it has to be filled before single dots are set.
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        image.setPixel(1, 0, qRgb(127, 127, 127)); // grey 127 prints
        image.setPixel(2, 0, qRgb(128, 128, 128)); // grey 128 is paper
        image.setPixel(3, 0, qRgb(255, 0, 0));     // red: luminance 76 prints
        image.setPixel(4, 0, qRgb(0, 0, 255));     // blue: 29 prints
        image.setPixel(5, 0, qRgb(0, 255, 0));     // green: 150 is paper
        image.setPixel(11, 0, qRgb(0, 0, 0));
        for (int x = 0; x < 12; ++x)
            image.setPixel(x, 1, qRgb(0, 0, 0));
        // Dots 0, 1, 3 and 4 give 1101 1000, which is d8, with the leftmost dot in the highest
        // bit. Dot 11 is the fourth bit of the second byte, which is 10. The black second row
        // gives ff and then f0, with its padding left at 0.
        QCOMPARE(ItemLabel::bitmap(image, s).toHex(' '), QByteArray("d8 10 ff f0"));
        // The TSPL job carries exactly those bytes.
        QVERIFY(ItemLabel::convertImageToTSPLBitmap(image, s).contains(
            QByteArray("BITMAP 0,0,2,2,0,") + QByteArray::fromHex("d810fff0") + "\r\nPRINT"));
        QVERIFY(ItemLabel::convertImageToZPLGraphics(image, s).contains("^GFA,4,4,2,D810\r\nFFF0\r\n^FS"));
    }

    void labelIsExactlyItsSize()
    {
        Json item = tea();
        Json many = Json::array();
        for (int i = 0; i < 30; ++i)
            many.push_back("Extra topping " + std::to_string(i));
        item["modifiers"] = many;
        // Thirty modifiers need far more room than 240 rows; the picture must keep its size and
        // not grow with them.
        const QImage image = ItemLabel::drawLabel(item, 1, 1, sale(), contextFor(QStringLiteral("TSPL")));
        QCOMPARE(image.size(), QSize(400, 240));
        // A label without width gives an empty job, not one with a bitmap of no size.
        QVERIFY(ItemLabel::generateLabelBytes(item, 1, 1, sale(), contextFor(QStringLiteral("TSPL"), 0, 30)).isEmpty());
    }

    void readsTheDocumentAndItem()
    {
        const LabelContext c = contextFor(QStringLiteral("TSPL"));
        // Both drawings in a comparison share the context and the unit number, so a difference can
        // come only from the item or the document.
        auto draw = [&](const Json& item, const Json& document) {
            return ItemLabel::drawLabel(item, 1, 2, document, c);
        };

        // A sale without a store name is drawn as if the name were KIRRALO.
        Json noStore = sale();
        noStore.erase("storeName");
        Json kirralo = sale();
        kirralo["storeName"] = "KIRRALO";
        QCOMPARE(draw(tea(), noStore), draw(tea(), kirralo));

        // The waiting number shows only when asked for and present; the document's switch wins
        // over the terminal's.
        Json waiting = sale();
        waiting["waitingNumber"] = " 007 ";
        Json askedFor = waiting;
        askedFor["printOrderWaitingNumber"] = true;
        Json refused = waiting;
        refused["printOrderWaitingNumber"] = false;
        QVERIFY(draw(tea(), askedFor) != draw(tea(), sale()));
        QCOMPARE(draw(tea(), refused), draw(tea(), sale()));
        // A number made of blanks counts as absent, even when the document asks for it.
        Json blank = sale();
        blank["waitingNumber"] = "  ";
        blank["printOrderWaitingNumber"] = true;
        QCOMPARE(draw(tea(), blank), draw(tea(), sale()));
        // This document has a number but no switch of its own, so the terminal's setting decides.
        LabelContext terminalSays = c;
        terminalSays.printOrderWaitingNumber = true;
        QCOMPARE(ItemLabel::drawLabel(tea(), 1, 2, waiting, terminalSays), draw(tea(), askedFor));

        // A discount with no type is a percentage; another type writes money.
        Json percent = tea();
        percent["discountValue"] = 10;
        Json typed = percent;
        typed["discountType"] = "Percentage";
        Json amount = percent;
        amount["discountType"] = "Amount";
        // The first check shows the default type. The other two keep it from passing for nothing:
        // the type changes the picture, and so does having a discount at all.
        QCOMPARE(draw(percent, sale()), draw(typed, sale()));
        QVERIFY(draw(amount, sale()) != draw(percent, sale()));
        QVERIFY(draw(percent, sale()) != draw(tea(), sale()));
    }

    void longNameWrapsBesideTheUnitCount()
    {
        const LabelContext c = contextFor(QStringLiteral("TSPL"));
        Json shortName = tea();
        shortName["name"] = "Tea";
        Json longName = tea();
        // On a label 400 dots wide the name may use 256 dots, and the strip compared below starts
        // at dot 300, clear of it.
        longName["name"] = "Iced brown sugar oat milk shaken espresso with extra foam";
        const QImage a = ItemLabel::drawLabel(shortName, 1, 2, sale(), c);
        const QImage b = ItemLabel::drawLabel(longName, 1, 2, sale(), c);
        // The name wraps within W - 144 dots, so the right strip holds only the header and the
        // unit count, which stays where it was.
        QCOMPARE(band(a, 300, 0, 400, 240), band(b, 300, 0, 400, 240));
        // Two blank strips would be equal as well, so the strip must also hold something.
        QVERIFY(hasInk(band(a, 300, 0, 400, 240)));
        // The wrapped name pushes the rows below it down.
        int lastInkA = 0, lastInkB = 0;
        // Later rows overwrite earlier finds, so both variables end at the lowest row with ink.
        // The long name has to move it by more than 20 dots, or 2.5 mm.
        for (int y = 0; y < 240; ++y) {
            if (hasInk(band(a, 0, y, 400, y + 1)))
                lastInkA = y;
            if (hasInk(band(b, 0, y, 400, y + 1)))
                lastInkB = y;
        }
        QVERIFY2(lastInkB > lastInkA + 20, qPrintable(QStringLiteral("%1 vs %2").arg(lastInkB).arg(lastInkA)));
    }

    void countsLabelsPerLine_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<int>("labels");
        QTest::newRow("whole") << QByteArray(R"({"qty": 2})") << 2;
        QTest::newRow("whole as real") << QByteArray(R"({"qty": 3.0})") << 3;
        // A part of a unit still gets a label of its own, so 2.7 needs 3 and a weighed 0.35 needs
        // 1.
        QTest::newRow("2.7 rounds up") << QByteArray(R"({"qty": 2.7})") << 3;
        QTest::newRow("1.5 rounds up") << QByteArray(R"({"qty": 1.5})") << 2;
        QTest::newRow("weighed 0.35") << QByteArray(R"({"qty": 0.35})") << 1;
        // This parses to the next double above 3, as a sum of fractions can produce. Plain
        // rounding up would give 4 labels, so a tiny excess has to be ignored.
        QTest::newRow("sum a hair above 3") << QByteArray(R"({"qty": 3.0000000000000004})") << 3;
        QTest::newRow("zero") << QByteArray(R"({"qty": 0})") << 0;
        QTest::newRow("negative") << QByteArray(R"({"qty": -1})") << 0;
        // A quantity that is missing or is text gives no labels, and it must not throw.
        QTest::newRow("missing") << QByteArray(R"({})") << 0;
        QTest::newRow("text") << QByteArray(R"({"qty": "2"})") << 0;
    }

    void countsLabelsPerLine()
    {
        QFETCH(QByteArray, item);
        QFETCH(int, labels);
        QCOMPARE(ItemLabel::labelCount(Json::parse(item.toStdString())), labels);
    }
};

KIRRALO_TEST_MAIN(TestItemLabels)
} // namespace test_item_labels
#include "test_item_labels.moc"
