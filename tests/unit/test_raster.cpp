/*
 * Checks how documents become ESC/POS print jobs and how text and dividers are laid out on the
 * raster canvas. The byte tests build a job with DocumentRenderer or EscPosBuilder, then read it
 * back with the helpers strips and decode, which parse the commands on their own and so do not
 * repeat the code under test. The layout tests often use a RasterCanvas without a painter, which
 * still returns the heights and widths to compare. The clock is fixed for the whole suite, so that
 * two renders of one document can be compared.
 */
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/raster_canvas.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"
#include "test_registry.h"

#include <QPainter>
#include <QtTest>

namespace test_raster {

namespace {
using Json = nlohmann::ordered_json;

// fromHex skips characters that are not hex digits, so expected bytes may be spaced out by
// command.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// One raster command as found in a job. The header takes 8 bytes: three for the command, one for
// the mode, two for the width in bytes and two for the rows; the data starts right after it.
struct Strip {
    int offset = 0; // where its GS v 0 starts in the job
    int widthBytes = 0;
    int rows = 0;
    QByteArray data;
};

// An independent reading of the raster commands of a job (GS v 0 m xL xH yL yH data).
QList<Strip> strips(const QByteArray& job)
{
    // Each search resumes after the data of the strip before, so picture bytes that happen to
    // equal 1D 76 30 are not taken for a new command. The caller must pass a job whose headers are
    // complete.
    QList<Strip> found;
    int at = 0;
    while ((at = job.indexOf(hex("1D7630"), at)) >= 0) {
        Strip s;
        s.offset = at;
        // Both sizes are low byte first: 30 00 is 48 bytes, C8 00 is 200 rows. The uchar casts
        // matter because char may be signed, and C8 would then become a negative number.
        s.widthBytes = uchar(job[at + 4]) | uchar(job[at + 5]) << 8;
        s.rows = uchar(job[at + 6]) | uchar(job[at + 7]) << 8;
        // mid cuts off at the end of the job, so a strip with missing data comes back shorter than
        // widthBytes * rows.
        s.data = job.mid(at + 8, s.widthBytes * s.rows);
        found.append(s);
        at += 8 + s.data.size();
    }
    return found;
}

// Stacks the strips from top to bottom into one black and white picture. The list must not be
// empty, and the strips must share the width of the first one, which sets the width of the image.
QImage decode(const QList<Strip>& list)
{
    int height = 0;
    for (const Strip& s : list)
        height += s.rows;
    QImage image(list.first().widthBytes * 8, height, QImage::Format_RGB32);
    int y = 0;
    for (const Strip& s : list)
        for (int row = 0; row < s.rows; ++row, ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The leftmost dot is the highest bit: x = 9 reads byte 1 of the row with the mask
                // 0x80 >> 1, which is 0x40.
                const bool dot = uchar(s.data[row * s.widthBytes + x / 8]) & (0x80 >> (x % 8));
                image.setPixel(x, y, dot ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
    return image;
}

// A receipt with one line. It carries no kitchen template, and its order date lies half an hour
// before the fixed clock.
Json smallReceipt()
{
    return Json::parse(R"({"storeName":"Test","orderDate":"2026-01-05T02:30:00Z","paymentMethod":"Cash",
        "totalAmount":4.5,"receiptItems":[{"name":"Iced Latte","qty":1,"unitPrice":4.5}]})");
}

// A kitchen ticket that carries its own template record, so that feed and cut can be set in the
// document and not only by the caller's options.
Json kitchenDocument(qint64 blankSpaceLines, bool autoCut)
{
    Json doc = Json::parse(R"({"isTicket":true,"receiptItems":[{"name":"Fried Rice","qty":1}]})");
    KitchenOrderTemplatePatch patch;
    patch.autoCut = autoCut;
    // The patch changes autoCut on a copy of the photo style; the blank lines are then set on that
    // copy. The other fields keep the style's values.
    auto record = KitchenOrderTemplateConfig::photoStyle().copyWith(patch);
    record.blankSpaceLines = blankSpaceLines;
    doc["kitchenTemplate"] = record.toJson();
    return doc;
}
} // namespace

// Several tests render the same document twice, once as a picture and once as a job, and compare
// the two. They rely on rendering being repeatable, which is why the clock is fixed before the
// first test.
class TestRaster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(3, 0), Qt::UTC); });
    }
    // The clock is set through a static function, so the fixed time would outlive this suite if it
    // were not reset here.
    void cleanupTestCase() { DateHelper::resetClock(); }

    void tallPictureGoesOutInStripsOf200Rows()
    {
        // 450 rows make two full strips and a rest of 50; the width of 384 dots is 48 bytes, the
        // 30 00 in the header below.
        QImage picture(384, 450, QImage::Format_RGB32);
        picture.fill(Qt::white);
        EscPosBuilder builder;
        // The same builder goes on to rasterCommands because it remembers the alignment. Its reset
        // bytes have to open the job.
        QByteArray job = builder.reset();
        job += DocumentRenderer::rasterCommands(picture, builder);
        const QList<Strip> list = strips(job);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].rows, 200);
        QCOMPARE(list[1].rows, 200);
        QCOMPARE(list[2].rows, 50);
        QVERIFY(job.startsWith(hex("1B40"
                                   "1B6131"
                                   "1C2E"
                                   "1D7630"
                                   "00"
                                   "3000"
                                   "C800")));
        // The alignment is sent once although there are three strips. The picture is all white, so
        // its data is zero bytes and cannot contain this sequence by chance.
        QCOMPARE(job.count(hex("1B6131")), 1);
        // The two bytes 1C 2E must stand directly before each strip, not only before the first.
        for (const Strip& s : list)
            QCOMPARE(job.mid(s.offset - 2, 2), hex("1C2E"));
    }

    void jobOpeningAndWidthBytes_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<QByteArray>("opening");
        // 30 00 is 48 bytes, or 384 dots a row; 48 00 in the next row is 72 bytes, or 576 dots.
        QTest::newRow("58 mm") << true << hex("1B40 1B6131 1C2E 1D763000 3000");
        QTest::newRow("80 mm") << false << hex("1B40 1B6131 1C2E 1D763000 4800");
    }
    void jobOpeningAndWidthBytes()
    {
        QFETCH(bool, is58mm);
        QFETCH(QByteArray, opening);
        const QByteArray job = DocumentRenderer::generateReceiptBytes(smallReceipt(), is58mm, true, {});
        QVERIFY(job.startsWith(opening));
        const QImage picture = DocumentRenderer::renderImage(smallReceipt(), is58mm, true, {});
        int rows = 0;
        for (const Strip& s : strips(job)) {
            QVERIFY(s.rows <= 200);
            rows += s.rows;
        }
        // The strips together must have as many rows as the separately rendered picture, so none
        // is lost or doubled where the picture is divided.
        QCOMPARE(rows, picture.height());
    }

    void feedAndCutEndTheJob_data()
    {
        // "asked" columns go into the options of the call, "record" columns into the template of a
        // kitchen document. Receipt rows use smallReceipt, so their record values reach no
        // document. The qint64 casts are needed because Qt Test requires the exact type of the
        // column.
        QTest::addColumn<bool>("isReceipt");
        QTest::addColumn<qint64>("askedLines");
        QTest::addColumn<bool>("askedCut");
        QTest::addColumn<qint64>("recordLines");
        QTest::addColumn<bool>("recordCut");
        QTest::addColumn<QByteArray>("ending");
        // A cut is five line feeds followed by the cut command, after any feed that was asked for.
        const QByteArray cut = hex("0A0A0A0A0A 1D5630");
        QTest::newRow("receipt: cut, no feed") << true << qint64(0) << true << qint64(4) << false << cut;
        QTest::newRow("receipt: three lines") << true << qint64(3) << true << qint64(0) << false << hex("1B6403") + cut;
        // The feed command holds its count in one byte. 300 does not fit, so nothing is sent,
        // rather than a wrapped count of 44.
        QTest::newRow("receipt: 300 lines feed nothing")
            << true << qint64(300) << false << qint64(0) << false << QByteArray();
        QTest::newRow("kitchen: record feeds, no cut")
            << false << qint64(0) << true << qint64(4) << false << hex("1B6404");
        // Asked lines other than 0 replace the record's 4, but the asked cut is ignored for a
        // kitchen ticket. In the row above, 0 asked lines leave the record's 4 in force.
        QTest::newRow("kitchen: asked lines win, record decides the cut")
            << false << qint64(2) << true << qint64(4) << false << hex("1B6402");
        QTest::newRow("kitchen: record cuts")
            << false << qint64(0) << false << qint64(1) << true << hex("1B6401") + cut;
    }
    void feedAndCutEndTheJob()
    {
        QFETCH(bool, isReceipt);
        QFETCH(qint64, askedLines);
        QFETCH(bool, askedCut);
        QFETCH(qint64, recordLines);
        QFETCH(bool, recordCut);
        QFETCH(QByteArray, ending);
        const Json doc = isReceipt ? smallReceipt() : kitchenDocument(recordLines, recordCut);
        // Designated initialisers must follow the order in which the options struct declares its
        // members.
        const QByteArray job = DocumentRenderer::generateReceiptBytes(
            doc, true, isReceipt, {}, {.autoCut = askedCut, .blankSpaceLines = askedLines});
        const QList<Strip> list = strips(job);
        const Strip& last = list.last();
        // Compares everything after the last strip's data, so any extra byte at the end of the job
        // fails the row too.
        QCOMPARE(job.mid(last.offset + 8 + last.data.size()), ending);
    }

    void kitchenRecordComesFromTheContextWhenTheDocumentHasNone()
    {
        // The document below has no kitchenTemplate, so the 5 lines can only come from the
        // context. With autoCut off, the feed has to be the very last command.
        DocumentRenderContext context;
        context.kitchenTemplate.blankSpaceLines = 5;
        context.kitchenTemplate.autoCut = false;
        const QByteArray job = DocumentRenderer::generateReceiptBytes(
            Json::parse(R"({"receiptItems":[{"name":"Soup"}]})"), false, false, context);
        QVERIFY(job.endsWith(hex("1B6405")));
    }

    void rasterBytesDecodeBackToThePicture_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::newRow("58 mm") << true;
        QTest::newRow("80 mm") << false;
    }
    void rasterBytesDecodeBackToThePicture()
    {
        QFETCH(bool, is58mm);
        Json doc = smallReceipt();
        for (int i = 0; i < 12; ++i) // tall enough for several strips
            doc["receiptItems"].push_back(
                {{"name", "កាហ្វេ Coffee " + std::to_string(i)}, {"qty", 2}, {"unitPrice", 1.25}});
        // The picture and the job come from two separate renders of one document, so this covers
        // the whole way to the printer bytes, not just the packing.
        const QImage picture = DocumentRenderer::renderImage(doc, is58mm, true, {});
        // A strip has at most 200 rows, so more than 400 guarantees at least three strips and two
        // joins between them.
        QVERIFY(picture.height() > 400);
        const QImage decoded = decode(strips(DocumentRenderer::generateReceiptBytes(doc, is58mm, true, {})));
        // The sizes must agree before the loop, which reads both images at the same coordinates.
        QCOMPARE(decoded.size(), picture.size());
        int dots = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const bool dot = EscPosBuilder::isDot(picture.pixel(x, y));
                dots += dot;
                // Stops at the first difference and names its position; one comparison macro per
                // pixel could not say where it failed.
                if (dot != (decoded.pixel(x, y) == qRgb(0, 0, 0)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        // Two blank pictures would also match, so the page must hold a fair amount of ink for the
        // comparison to mean something.
        QVERIFY(dots > 1000);
    }

    // A dot is a grey below 128, with grey = 0.299 red + 0.587 green + 0.114 blue. Full red gives
    // 76 and full blue 29, so both print.
    void greyUsesTheLumaWeights_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("dot");
        QTest::newRow("grey 128 is paper") << QColor(128, 128, 128) << false;
        QTest::newRow("grey 127 is a dot") << QColor(127, 127, 127) << true;
        QTest::newRow("black") << QColor(0, 0, 0) << true;
        QTest::newRow("white") << QColor(255, 255, 255) << false;
        QTest::newRow("red 76") << QColor(255, 0, 0) << true;
        QTest::newRow("blue 29") << QColor(0, 0, 255) << true;
        // Both of these read the other way through qGray's weights.
        QTest::newRow("green 230 is 135") << QColor(0, 230, 0) << false;
        // 210 * 0.587 + 60 * 0.114 is about 130, which is paper. qGray weighs 11, 16 and 5 out of
        // 32 and gives 114, a dot; for green 230 it gives 115 instead of 135.
        QTest::newRow("green 210, blue 60 is 130") << QColor(0, 210, 60) << false;
        QTest::newRow("payment box grey 238") << QColor(238, 238, 238) << false;
    }
    void greyUsesTheLumaWeights()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, dot);
        QCOMPARE(EscPosBuilder::isDot(colour.rgb()), dot);
    }

    void rowsArePackedMostSignificantBitFirst()
    {
        QImage image(16, 2, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        // Dots 9 and 15 share the second byte of their row: 0x40 and 0x01 make 41. Dot 0 of the
        // first row is the top bit of its first byte, 80.
        image.setPixel(9, 1, qRgb(0, 0, 0));
        image.setPixel(15, 1, qRgb(0, 0, 0));
        QCOMPARE(EscPosBuilder::packRows(image),
                 hex("8000"
                     "0041"));
    }

    void builderCommands()
    {
        // The order of the calls matters, since the builder skips an alignment that is already
        // set. After reset it counts as left, so asking for left gives no bytes, and asking for
        // right twice gives them once.
        EscPosBuilder builder;
        QCOMPARE(builder.reset(), hex("1B40"));
        QCOMPARE(builder.setAlign(EscPosBuilder::Align::left), QByteArray());
        QCOMPARE(builder.setAlign(EscPosBuilder::Align::right), hex("1B6132"));
        QCOMPARE(builder.setAlign(EscPosBuilder::Align::right), QByteArray());
        // 255 is the largest count that fits the command's single byte; 256 and 0 both give no
        // command at all.
        QCOMPARE(builder.feed(255), hex("1B64FF"));
        QCOMPARE(builder.feed(256), QByteArray());
        QCOMPARE(builder.feed(0), QByteArray());
        QCOMPARE(builder.drawerPulse(0, 250, 250), hex("1B7000FAFA"));
        QCOMPARE(builder.realtimeDrawerPulse(1, 8), hex("1014010108"));
        // é becomes the single byte E9, the riel sign has no such byte and becomes a question
        // mark, and a line feed is added. The space after \xE9 also ends the hex escape.
        QCOMPARE(builder.text(QStringLiteral("Café ៛")), QByteArray("Caf\xE9 ?\n"));
    }

    void quantityText_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("three decimals") << 0.125 << "0.125";
        // Trailing zeros may be dropped only behind a decimal point. Cutting them from the whole
        // text would turn 10 and 100 into 1, and 0 into nothing.
        QTest::newRow("ten keeps its zero") << 10.0 << "10";
        QTest::newRow("hundred") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void quantityText()
    {
        QFETCH(double, quantity);
        QFETCH(QString, text);
        QCOMPARE(DocumentRenderer::quantityText(quantity), text);
    }

    void renderStateReadsTheDocument()
    {
        // The document names no store, so the state must supply a name itself. The UTC order time
        // 02:30 comes out seven hours later, as 09:30 AM.
        const auto state =
            DocumentRenderState::fromDocument(Json::parse(R"({"orderDate":"2026-01-05T02:30:00Z"})"), true);
        QCOMPARE(state.storeName, QStringLiteral("KIRRALO"));
        QCOMPARE(state.orderDateText, QStringLiteral("2026-01-05 09:30 AM"));
        QCOMPARE(state.dashLine.size(), 56);
        // Even an empty object must give a usable state. The flag decides the length of the dash
        // line: 56 characters with true, 85 with false.
        QCOMPARE(DocumentRenderState::fromDocument(Json::object(), false).dashLine.size(), 85);
    }

    void layoutChoice_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("isReceipt");
        QTest::addColumn<int>("layout");
        using L = DocumentRenderer::Layout;
        // Both conditions hold here, so the row shows that membership is decided before the
        // payment method. The next row shows that the payment method in turn outranks isReceipt
        // being false.
        QTest::newRow("membership") << R"({"isMembershipActivity":true,"paymentMethod":"ORDER PASS"})" << true
                                    << int(L::membershipReceipt);
        QTest::newRow("order pass even as a ticket")
            << R"({"paymentMethod":"ORDER PASS"})" << false << int(L::orderPassTicket);
        QTest::newRow("kitchen") << R"({"isTicket":true})" << false << int(L::kitchenTicket);
        QTest::newRow("receipt") << R"({"paymentMethod":"Cash"})" << true << int(L::customerReceipt);
        // The flag is the text "true", not a JSON boolean, and must count as not set.
        QTest::newRow("membership flag must be true")
            << R"({"isMembershipActivity":"true"})" << true << int(L::customerReceipt);
    }
    void layoutChoice()
    {
        QFETCH(QString, document);
        QFETCH(bool, isReceipt);
        QFETCH(int, layout);
        QCOMPARE(int(DocumentRenderer::chooseLayout(Json::parse(document.toStdString()), isReceipt)), layout);
    }

    void dividerIsSixteenHighAndUnknownStylesAreDotted()
    {
        // Without a painter the canvas only measures, yet it must return the same height as when
        // it draws.
        RasterCanvas measure(384, nullptr);
        QCOMPARE(measure.drawDividerLine(0, DividerStyle::solid), 16.0);
        // Draws one divider on an image exactly as high as the divider, so that two styles can be
        // compared pixel by pixel.
        auto drawn = [](const QString& word) {
            const DividerStyle style = dividerStyleOf(StoredWord<DividerStyle>::fromStored(word));
            QImage image(384, 16, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            RasterCanvas canvas(384, &painter);
            const double h = canvas.drawDividerLine(0, style);
            // Drawing has to be finished before the image is copied into the returned pair.
            painter.end();
            return std::make_pair(h, image);
        };
        const auto dotted = drawn(QStringLiteral("dotted"));
        QCOMPARE(dotted.first, 16.0);
        QCOMPARE(drawn(QStringLiteral("wavy")).second, dotted.second);
        QCOMPARE(drawn(QStringLiteral("Solid")).second, dotted.second); // words are read exactly
        // Without these two checks the test would also pass if every word came out dotted.
        QVERIFY(drawn(QStringLiteral("solid")).second != dotted.second);
        QVERIFY(drawn(QStringLiteral("dashed")).second != dotted.second);
    }

    void leftRightPutsTheRightTextFlushRight()
    {
        // The bundled fonts are registered first, so that the measured widths and heights do not
        // hang on the fonts of the machine.
        AppFonts::registerBundledFonts();
        QImage image(576, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        RasterCanvas canvas(576, &painter);
        const double shortRow =
            canvas.drawLeftRight(QStringLiteral("Total"), QStringLiteral("$9.65"), {.fontSize = 26});
        const QString longText = QStringLiteral("a long description of a dish that cannot fit on one line at all");
        const double longRow = canvas.drawLeftRight(longText, longText, {.y = 100, .fontSize = 26});
        painter.end();
        // Looks for at least one dot in a rectangle; x1 and y1 are exclusive, so 570 to 576 covers
        // the last six columns of the image.
        auto inkInColumns = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (EscPosBuilder::isDot(image.pixel(x, y)))
                        return true;
            return false;
        };
        QVERIFY(inkInColumns(570, 576, 0, int(shortRow)));  // flush with the right edge
        QVERIFY(!inkInColumns(200, 480, 0, int(shortRow))); // nothing in the middle
        // At 1.8 times the short row's height the long one must take about two lines or more.
        QVERIFY(longRow > 1.8 * shortRow);                  // both texts wrapped
    }

    // On 58 mm paper a quantity heading is wider than its column: it must come out on one line,
    // smaller, rather than wrapped (the second line falls outside the heading bar). The Khmer
    // one, a single word, never wraps.
    void columnHeadingsShrinkToFitTheirColumn()
    {
        AppFonts::registerBundledFonts();
        RasterCanvas canvas(384, nullptr);
        const QString quantity = QStringLiteral("Quantity");
        const QString khmerQuantity = QStringLiteral("បរិមាណ");
        // The height of a row whose texts surely fit serves as the measure of one line for the
        // checks below.
        const double oneLine = canvas.draw3Columns(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                                                   {.isBold = true, .fontSize = 20});
        const double wrapped =
            canvas.draw3Columns(QStringLiteral("A"), quantity, QStringLiteral("B"), {.isBold = true, .fontSize = 20});
        // Guards the fixture: if the font or the columns changed so that the heading fitted, the
        // shrinking below would prove nothing.
        QVERIFY2(wrapped > 1.5 * oneLine, "the fixture no longer overflows its column");
        // The Khmer heading must stay within one line whether or not shrinking is asked for.
        for (const bool shrink : {false, true})
            QVERIFY(canvas.draw3Columns(QStringLiteral("A"), khmerQuantity, QStringLiteral("B"),
                                        {.isBold = true, .fontSize = 20, .shrinkToFit = shrink})
                    <= oneLine);
        const double fitted = canvas.draw3Columns(QStringLiteral("A"), quantity, QStringLiteral("B"),
                                                  {.isBold = true, .fontSize = 20, .shrinkToFit = true});
        QVERIFY(fitted <= oneLine);
        // A heading that fits keeps its size.
        QCOMPARE(canvas.draw3Columns(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                                     {.isBold = true, .fontSize = 20, .shrinkToFit = true}),
                 oneLine);
    }

    // Khmer is written without spaces: its lines break between words, never inside one, and a
    // figure never breaks. A word or an amount wider than its line is set smaller instead.
    void khmerWordsAndAmountsStayWhole_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QStringList>("words"); // the text, word by word: lines break only between them
        QTest::addColumn<double>("share");      // of the paper's width
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("wraps");
        const QStringList longName{"កាហ្វេ", "ទឹកដោះគោ", "ទឹកកក", "ជាមួយ", "ស្ករត្នោត", "និង", "ក្រែម", "ឈីស"};
        // Shares written as 30.0 / paper give a column of 30 dots on both papers, while fixed
        // shares grow with the paper: 0.45 is about 173 dots of 384 and 259 of 576. The decimal
        // point matters, as whole-number division would give 0.
        for (const int paper : {384, 576}) {
            // The sales-history report's quantity column, and its first column at 58 mm.
            QTest::addRow("total head %d", paper) << paper << QStringList{"សរុប"} << 30.0 / paper << 19.0 << false;
            QTest::addRow("gross sales %d", paper)
                << paper << QStringList{"ការ", "លក់", "សរុប"} << 40.0 / paper << 19.0 << true;
            QTest::addRow("long name %d", paper) << paper << longName << 0.45 << 26.0 << true;
            QTest::addRow("name beside its price %d", paper)
                << paper << QStringList{"ការ៉េម", "ក្រែម"} << 55.0 / paper << 26.0 << true;
            // The receipt's price column, a riel amount a few dots wider than it.
            QTest::addRow("riel amount %d", paper) << paper << QStringList{"40,999,959 ៛"} << 0.24 << 30.0 << false;
            QTest::addRow("riel sign first %d", paper) << paper << QStringList{"៛40,999,959"} << 0.24 << 30.0 << false;
            QTest::addRow("report figure %d", paper) << paper << QStringList{"40.999.959R"} << 0.2 << 20.0 << false;
        }
    }
    void khmerWordsAndAmountsStayWhole()
    {
        QFETCH(int, paper);
        QFETCH(QStringList, words);
        QFETCH(double, share);
        QFETCH(double, size);
        QFETCH(bool, wraps);
        AppFonts::registerBundledFonts();
        RasterCanvas canvas(paper, nullptr);
        const double width = share * paper;
        const QString text = words.join(QString());
        // Wider than its line: Qt alone breaks it between any two clusters.
        QVERIFY2(canvas.naturalWidth(text, size, false) > width, "the fixture fits its line");
        // Receives the font size the lines were actually set in, which may be smaller than the one
        // asked for.
        double set = 0;
        const QStringList lines = canvas.lines(text, {.maxWidth = width, .fontSize = size}, &set);
        qsizetype next = 0;
        for (QString line : lines) {
            // Amounts may come back with a no-break space where the fixture has a plain one, so
            // the two are made equal before comparing.
            line.replace(QChar::Nbsp, QLatin1Char(' '));
            QString whole;
            // Adds whole words until the text is as long as the line. If the line ended inside a
            // word, the last word added would overshoot it and the comparison below would fail.
            while (whole.size() < line.size() && next < words.size())
                whole += words.at(next++);
            QVERIFY2(whole == line, qPrintable(lines.join(QLatin1String(" / "))));
            // Measured at the size really used; the half dot allows for rounding.
            QVERIFY2(canvas.naturalWidth(line, set, false) <= width + 0.5, qPrintable(line));
        }
        // All words must be used up, so text dropped at the end is noticed as well.
        QCOMPARE(next, words.size());
        QCOMPARE(lines.size() > 1, wraps);
    }
};

// Registering fonts and drawing text need a QGuiApplication in Qt, so this suite cannot run under
// a core-only application.
KIRRALO_TEST_MAIN(TestRaster)
} // namespace test_raster
#include "test_raster.moc"
