/*
 * Renders documents to images and checks the paper: where there is ink, how tall the print gets
 * and whether two variants come out the same. Most documents are JSON fixtures, changed in memory
 * and passed through render() to DocumentRenderer; small helpers then read dots, runs and bands
 * from the QImage. No reference pictures are stored, so the checks rest on proportions and on
 * comparing prints with each other. The last test builds a bill from a PosState instead and adds
 * up the rows ReceiptLayout lists. initTestCase fixes the clock for the whole run and
 * cleanupTestCase restores it.
 */
#include "builders.h"
#include "models/tax_type.h"
#include "order_seed.h"
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/kitchen_ticket_layout.h"
#include "printing/receipt_layout.h"
#include "shell/date_helper.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/receipt_document_builder.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"
#include "test_registry.h"

#include <QFile>
#include <QtTest>
#include <cmath>
#include <utility>

namespace test_receipt_render {

namespace {
using Json = nlohmann::ordered_json;

// A file that cannot be opened gives an empty object, which still renders as a frame without
// items, so a wrong path would not show by itself. For the receipt fixture initTestCase catches
// this by looking for receiptItems; if that fails, QtTest runs none of the tests. Malformed JSON
// throws from parse().
Json fixture(const char* name)
{
    QFile file(QStringLiteral(KIRRALO_TEST_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    return Json::parse(file.readAll().toStdString());
}

// EscPosBuilder decides what counts as a dot, so the tests hold no threshold of their own.
bool dot(const QImage& image, int x, int y) { return EscPosBuilder::isDot(image.pixel(x, y)); }

// The area is clipped first because pixel() needs coordinates inside the image. An area wholly
// outside holds no ink, so a check for blank paper says something only if its area lies on the
// paper. QRect's bottom() and right() are the last row and column inside, hence the <=.
bool inkIn(const QImage& image, QRect area)
{
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dot(image, x, y))
                return true;
    return false;
}

// The first row at or below `from` in which at least `share` of the pixels are dots.
int firstSolidRow(const QImage& image, int from, double share)
{
    // With a share of 0.9 a row needs 346 of 384 dots or 519 of 576, far more than a line of text
    // leaves but easily reached by a black band. -1 means that there is no such row.
    for (int y = from; y < image.height(); ++y) {
        int dots = 0;
        for (int x = 0; x < image.width(); ++x)
            dots += dot(image, x, y);
        if (dots >= share * image.width())
            return y;
    }
    return -1;
}

// The longest vertical run of dots in column x between rows y0 and y1.
int verticalRun(const QImage& image, int x, int y0, int y1)
{
    // A gap resets the count: dots 1 1 0 1 give 2. y0 may be negative and y1 past the end, as both
    // are clamped, but x has to lie inside the image. Row y1 itself is not counted.
    int best = 0;
    int run = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        run = dot(image, x, y) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Searches upwards from the bottom and gives -1 for blank paper.
int lastInkRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y)
        if (inkIn(image, QRect(0, y, image.width(), 1)))
            return y;
    return -1;
}

// Without further arguments this renders a receipt with an untouched context; kitchen tickets pass
// isReceipt as false. Here isReceipt comes after the context, while renderImage takes it right
// after is58mm.
QImage render(const Json& doc, bool is58mm, const DocumentRenderContext& context = {}, bool isReceipt = true)
{
    return DocumentRenderer::renderImage(doc, is58mm, isReceipt, context);
}

// Sets the receipt template alone; money, language and kitchen template keep the defaults of
// DocumentRenderContext.
DocumentRenderContext withReceipt(const ReceiptTemplateConfig& record)
{
    DocumentRenderContext context;
    context.receiptTemplate = record;
    return context;
}
// A money text as printed, in hundredths of its currency: "-$0.67" gives -67, "26,800 ៛" 2680000.
qint64 hundredths(const QString& text)
{
    QString digits;
    for (const QChar ch : text)
        if (ch.isDigit() || ch == QLatin1Char('.'))
            digits += ch;
    // Currency signs and grouping commas are gone by now, and a text without digits gives 0.
    // Rounding is needed because a product such as 0.55 * 100 can miss the whole number by a tiny
    // amount.
    const qint64 value = qRound64(digits.toDouble() * 100);
    // The sign counts only at the start of the text: "-$0.67" is negative, while a minus behind
    // the currency sign would be dropped.
    return text.trimmed().startsWith(QLatin1Char('-')) ? -value : value;
}

} // namespace

class TestReceiptRender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A time taken from DateHelper while rendering is now the same throughout, so images
        // rendered one after the other can be compared dot by dot.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(3, 0), Qt::UTC); });
        QVERIFY(fixture("receipt_cafe.json").contains("receiptItems"));
    }
    // Undoes setClock, so code that runs later in the same process is not left with the fixed
    // time.
    void cleanupTestCase() { DateHelper::resetClock(); }

    // Shared rows for the tests that run on both papers. Their own _data slots just call this one,
    // because QtTest looks for rows under the test's name plus _data. The widths are in dots.
    void paper_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << true << 384;
        QTest::newRow("80 mm") << false << 576;
    }

    void photoStyleReceiptHasInkWhereItsPartsAre_data() { paper_data(); }
    // The fractions and heights below have to agree with the receipt layout; a change to a column,
    // the bar or the payment box there needs the same change here.
    void photoStyleReceiptHasInkWhereItsPartsAre()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        const QImage image = render(fixture("receipt_cafe.json"), is58mm);
        QCOMPARE(image.width(), width);

        // Header row: the date on the left, the cashier flush right, at the very top.
        QVERIFY(inkIn(image, QRect(0, 0, width / 4, 40)));
        // The strip is 12 dots wide, so text that merely comes near the right edge does not pass
        // as flush right.
        QVERIFY(inkIn(image, QRect(width - 12, 0, 12, 40)));
        // The inverted column bar is a black band across the paper, under the two header rows.
        const int bar = firstSolidRow(image, 0, 0.9);
        // The lower bound also rejects -1, the result when no bar is found.
        QVERIFY2(bar > 40 && bar < 140, qPrintable(QString::number(bar)));
        // The first item: its name at the left and its riel price flush right, below the bar.
        const int itemTop = bar + (is58mm ? 30 : 36) + 8;
        QVERIFY(inkIn(image, QRect(0, itemTop, width / 5, 30)));
        QVERIFY(inkIn(image, QRect(width - 12, itemTop, 12, 30)));
        // The quantity sits in the middle of its column, with blank paper before the price.
        const int qtyCentre = int(is58mm ? 0.66 * width : 0.695 * width);
        QVERIFY(inkIn(image, QRect(qtyCentre - 8, itemTop, 16, 30)));
        // The strip from 12 to 31 dots right of the centre must be blank, so a quantity that runs
        // on towards the price fails.
        QVERIFY(!inkIn(image, QRect(qtyCentre + 12, itemTop, 20, 30)));

        // The payment box: its right and left sides as vertical strokes near the bottom.
        const double boxWidth = is58mm ? 0.72 * width : 0.58 * width;
        const int boxHeight = is58mm ? 36 : 42;
        const int bottom = image.height();
        QVERIFY(verticalRun(image, width - 1, bottom - 400, bottom) >= boxHeight - 8);
        // The left side falls between two dots, at 241.92 on wide paper and 107.52 on narrow. The
        // stroke may be drawn in either neighbouring column, so both are tried.
        const int boxLeft = int(width - boxWidth);
        QVERIFY(std::max(verticalRun(image, boxLeft, bottom - 400, bottom),
                         verticalRun(image, boxLeft + 1, bottom - 400, bottom))
                >= boxHeight - 8);
        // The end mark is the last ink, after the blank gap of 120.
        const int last = lastInkRow(image);
        QVERIFY(last > bottom - 20);
        // The strip covers the rows from 125 to 16 above the last ink, which leaves the final 16
        // rows to the end mark.
        QVERIFY(!inkIn(image, QRect(0, last - 125, width, 110)));
    }

    void heightGrowsWithTheLines_data() { paper_data(); }
    void heightGrowsWithTheLines()
    {
        QFETCH(bool, is58mm);
        Json doc = fixture("receipt_cafe.json");
        const int before = render(doc, is58mm).height();
        // The braces hold three key-value pairs, which the JSON library turns into one object and
        // appends as a single item. The new items state no total of their own.
        for (int i = 0; i < 3; ++i)
            doc["receiptItems"].push_back({{"name", "Water"}, {"qty", 1}, {"unitPrice", 0.5}});
        const int after = render(doc, is58mm).height();
        // Three items must add at least 24 rows each, 72 together.
        QVERIFY2(after >= before + 3 * 24, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void detailedTotalsPrintBothCurrencies_data() { paper_data(); }
    void detailedTotalsPrintBothCurrencies()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        const Json doc = fixture("receipt_cafe.json");
        const QImage usd = render(doc, is58mm, withReceipt(ReceiptTemplateConfig::standard()));
        QCOMPARE(usd.width(), width);
        DocumentRenderContext rielBase = withReceipt(ReceiptTemplateConfig::standard());
        rielBase.money = MoneyFormat::standard(CurrencyCode::khr, 4000);
        const QImage riel = render(doc, is58mm, rielBase);
        // On a riel base only the riel line follows "TOTAL:".
        QVERIFY(riel.height() < usd.height());
        // The line that a riel base leaves out has to account for at least 24 rows, about one line
        // of text.
        QVERIFY(usd.height() - riel.height() >= 24);
    }

    void summaryStyleDecidesTheTotals()
    {
        const Json doc = fixture("receipt_cafe.json");
        // photo_summary prints no detailed lines, whatever their switches say.
        ReceiptTemplatePatch on;
        // The preset name is kept and just the switches are turned on, so equal images mean that
        // the switches had no effect.
        on.showSubtotal = on.showTax = on.showDiscount = true;
        const auto photo = ReceiptTemplateConfig::photoStyle();
        QCOMPARE(render(doc, false, withReceipt(photo.copyWith(photo.presetName, on))),
                 render(doc, false, withReceipt(photo)));
        ReceiptTemplatePatch both;
        // With the style set to both, detailed lines join the photo summary, seen here by the
        // greater height.
        both.summaryStyle = SummaryStyle::both;
        QVERIFY(render(doc, false, withReceipt(photo.copyWith(photo.presetName, both))).height()
                > render(doc, false, withReceipt(photo)).height());
    }

    void cashLinesOnlyForCash()
    {
        Json cash = fixture("receipt_cafe.json");
        Json card = cash;
        card["paymentMethod"] = "Card";
        Json cashWithoutAmounts = cash;
        // The card document still holds the cash amounts. Its height must match a cash receipt
        // without them, which shows that the tender decides and not the mere presence of the
        // amounts. Heights are compared because the two documents differ in paymentMethod and need
        // not match dot for dot.
        cashWithoutAmounts.erase("cashReceived");
        cashWithoutAmounts.erase("cashChange");
        const auto context = withReceipt(ReceiptTemplateConfig::standard());
        const int cashHeight = render(cash, false, context).height();
        QCOMPARE(render(card, false, context).height(), render(cashWithoutAmounts, false, context).height());
        QVERIFY(cashHeight > render(card, false, context).height());
    }

    // The built-in layouts name the sale's tender in the payment box; a stored record keeps the
    // text it was saved with.
    void paymentBoxNamesTheTender_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("tender");
        QTest::addColumn<QString>("label");
        // Two presets times four tenders make eight rows. Each names the label the layout must
        // derive from the document's paymentMethod: QR turns into QR PAY, while UNPAID BILL stays
        // as it is.
        for (const char* preset : {"photo_style", "compact_58mm"}) {
            QTest::addRow("%s cash", preset) << preset << "Cash"
                                             << "CASH";
            QTest::addRow("%s card", preset) << preset << "Card"
                                             << "CARD";
            QTest::addRow("%s QR", preset) << preset << "QR"
                                           << "QR PAY";
            QTest::addRow("%s bill", preset) << preset << "UNPAID BILL"
                                             << "UNPAID BILL";
        }
    }
    void paymentBoxNamesTheTender()
    {
        QFETCH(QString, preset);
        QFETCH(QString, tender);
        QFETCH(QString, label);
        Json doc = fixture("receipt_cafe.json");
        doc["paymentMethod"] = tender.toStdString();
        const ReceiptTemplateConfig builtIn = *ReceiptTemplateConfig::preset(preset);
        // Without a payment box the two images below would match whatever the label, and the
        // comparison would prove nothing.
        QVERIFY(builtIn.showPaymentBox);
        ReceiptTemplateConfig named = builtIn;
        // One record has the label written out, the other leaves it to the layout. Equal images
        // mean that the layout arrives at the same label.
        named.paymentBoxMethod = label;
        const bool is58mm = preset == QLatin1String("compact_58mm");
        QCOMPARE(render(doc, is58mm, withReceipt(builtIn)), render(doc, is58mm, withReceipt(named)));

        Json saved = builtIn.toJson();
        // The saved record goes to JSON text and back and must keep its own label, also in the
        // rows whose tender is Cash or Card.
        saved["paymentBoxMethod"] = "QR PAY";
        const auto stored = ReceiptTemplateConfig::fromJsonString(QString::fromStdString(saved.dump()));
        QVERIFY(stored);
        QCOMPARE(stored->paymentBoxMethod, QStringLiteral("QR PAY"));
    }

    // A tender name too long for its half of the payment box wraps; the box grows with it, so
    // no line of it lands on the border or on the block below (the footer here).
    void paymentBoxHoldsAWrappedLabel_data() { paper_data(); }
    void paymentBoxHoldsAWrappedLabel()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        ReceiptTemplateConfig record = ReceiptTemplateConfig::photoStyle();
        record.showPaymentBox = true;
        // An empty method lets the label come from the document's tender, so the loop below can
        // switch between a short and a long one.
        record.paymentBoxMethod.clear();
        record.paymentBoxAlignment = PaymentBoxAlignment::center;
        record.showCustomerInfo = false;
        record.showFooterText = true;
        record.footerText = QStringLiteral("Thank you!");
        const double boxWidth = is58mm ? 0.72 * width : 0.58 * width;
        // A centred box starts at 120.96 on wide paper and at 53.76 on narrow; rounding up gives
        // columns 121 and 54, the first whole ones inside its edge.
        const int edge = int(std::ceil((width - boxWidth) / 2)); // a column of the box's left border
        // The box's left border: the longest run of dots in its column, as [top, bottom].
        const auto boxRows = [edge](const QImage& image) {
            // Letters in the same column give shorter runs than the border, so the longest run is
            // the box. On equal runs the upper one is kept. A blank column returns [0, -1], which
            // the height check below rejects.
            int best = 0, bestEnd = -1, run = 0;
            for (int y = 0; y < image.height(); ++y) {
                run = dot(image, edge, y) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    bestEnd = y;
                }
            }
            return std::pair(bestEnd - best + 1, bestEnd);
        };
        QList<int> heights;
        // Cash gives heights[0] and the longer MembershipCard, which has to wrap, gives
        // heights[1]; the comparison after the loop relies on this order.
        for (const char* tender : {"Cash", "MembershipCard"}) {
            Json doc = fixture("receipt_cafe.json");
            doc["paymentMethod"] = tender;
            const QImage image = render(doc, is58mm, withReceipt(record));
            QCOMPARE(image.width(), width);
            // Pictures are written only when the variable names a folder. The result of save() is
            // ignored, so a failed write does not affect the test.
            if (!qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
                image.save(qEnvironmentVariable("KIRRALO_SCREENSHOTS")
                           + QStringLiteral("/receipt-payment-box-%1-%2.png").arg(is58mm ? "58" : "80", tender));
            const auto [top, bottom] = boxRows(image);
            // A run this short would be a letter or a rule and not the border, and the areas
            // worked out from top and bottom would mean nothing.
            QVERIFY2(bottom - top > 30, tender);
            heights << bottom - top;
            // Inside the box there is ink (the label); the rows between its bottom border and
            // the footer are blank over the box's width.
            QVERIFY2(inkIn(image, QRect(edge + 4, top + 4, int(boxWidth * 0.5), bottom - top - 8)), tender);
            // The strip is six rows high and starts two rows below the border, so the border's own
            // dots stay out of it. It is slightly wider than the box, to notice text that sticks
            // out at a side.
            QVERIFY2(!inkIn(image, QRect(edge - 2, bottom + 2, int(boxWidth) + 4, 6)), tender);
        }
        // The wrapped label made its box taller by at least one more line.
        QVERIFY2(heights[1] >= heights[0] + (is58mm ? 20 : 24),
                 qPrintable(QStringLiteral("%1 against %2").arg(heights[1]).arg(heights[0])));
    }

    void documentRecordWinsOverTheCurrentOne()
    {
        Json doc = fixture("receipt_cafe.json");
        const QImage current = render(doc, false, withReceipt(ReceiptTemplateConfig::photoStyle()));
        doc["receiptTemplate"] = ReceiptTemplateConfig::standard().toJson();
        QCOMPARE(render(doc, false, withReceipt(ReceiptTemplateConfig::photoStyle())),
                 render(fixture("receipt_cafe.json"), false, withReceipt(ReceiptTemplateConfig::standard())));
        // The two presets must differ in height, or the comparison above would pass whichever
        // record was used.
        QVERIFY(render(doc, false).height() != current.height());
    }

    void emptyItemListStillPrintsTheFrame()
    {
        // The document has no keys at all, so the layout has to get by without a single value and
        // still draw its frame.
        const QImage image = render(Json::object(), true);
        QCOMPARE(image.width(), 384);
        QVERIFY(firstSolidRow(image, 0, 0.9) >= 0); // the column bar
        QVERIFY(image.height() > 200);
    }

    // Both layouts take a table text from the service type, by different rules. The receipt cuts a
    // numbered table down to its number and otherwise falls back to the service type's words; the
    // ticket keeps the floor and leaves out Walk-in and Takeaway. On the receipt the document's
    // tableName comes first, then its table, then the service type. The ticket function is not
    // given the document, so those keys cannot change its text.
    void tableText_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("serviceType");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("kitchen");
        QTest::newRow("numbered table") << "{}"
                                        << "Dine-in (Ground - Table 5)"
                                        << "5"
                                        << "Ground - Table 5";
        QTest::newRow("named table") << "{}"
                                     << "Dine-in (Terrace - VIP)"
                                     << "Terrace - VIP"
                                     << "Terrace - VIP";
        QTest::newRow("walk-in") << "{}"
                                 << "Walk-in"
                                 << "Walk-in"
                                 << "";
        // Order Pass, unlike Walk-in and Takeaway, is expected on the ticket as well.
        QTest::newRow("order pass") << "{}"
                                    << "Order Pass"
                                    << "Order Pass"
                                    << "Order Pass";
        QTest::newRow("takeaway") << "{}"
                                  << "Takeaway"
                                  << "Takeaway"
                                  << "";
        // The number is also found behind the Khmer word, so the shortening is not tied to the
        // English "Table".
        QTest::newRow("Khmer table word") << "{}"
                                          << "Dine-in (ជាន់ផ្ទាល់ដី - តុ 7)"
                                          << "7"
                                          << "ជាន់ផ្ទាល់ដី - តុ 7";
        QTest::newRow("tableName wins") << R"({"tableName":"A1","table":"B2"})"
                                        << "Dine-in (X - Table 5)"
                                        << "A1"
                                        << "X - Table 5";
        QTest::newRow("table next") << R"({"table":"B2"})"
                                    << "Walk-in"
                                    << "B2"
                                    << "";
        QTest::newRow("nothing") << "{}"
                                 << ""
                                 << ""
                                 << "";
    }
    void tableText()
    {
        QFETCH(QString, document);
        QFETCH(QString, serviceType);
        QFETCH(QString, receipt);
        QFETCH(QString, kitchen);
        QCOMPARE(ReceiptLayout::tableText(Json::parse(document.toStdString()), serviceType), receipt);
        QCOMPARE(KitchenTicketLayout::tableText(serviceType), kitchen);
    }

    void kitchenTicketHasInkWhereItsPartsAre_data() { paper_data(); }
    void kitchenTicketHasInkWhereItsPartsAre()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        const Json doc = fixture("kitchen_ticket.json");
        const QImage image = render(doc, is58mm, {}, false);
        QCOMPARE(image.width(), width);
        // The queue number is big, bold and centred at the top.
        QVERIFY(inkIn(image, QRect(width / 2 - 20, 0, 40, 60)));
        // Blank paper in the left sixth shows that the number does not start at the margin.
        QVERIFY(!inkIn(image, QRect(0, 0, width / 6, 60)));
        // A waiting number of blanks prints no queue number and no rule under it.
        Json blank = doc;
        blank["waitingNumber"] = "   ";
        // The ticket has to lose more than 50 rows, so it is not enough that the digits vanish
        // while their space stays.
        QVERIFY(render(blank, is58mm, {}, false).height() < image.height() - 50);
    }

    void kitchenTicketWithoutHeaderStartsWithItsFirstItem()
    {
        DocumentRenderContext context;
        KitchenOrderTemplatePatch off;
        // With the header parts switched off one by one, the first item must leave ink within the
        // top 20 rows; no gap may remain where the header was.
        off.showQueueNumber = off.showStoreName = off.showTicketTitle = off.showTableInfo = false;
        off.showOrderTime = off.showOrderBy = off.showOrderNumber = off.showServiceType = off.showCustomerInfo = false;
        context.kitchenTemplate = KitchenOrderTemplateConfig::standard().copyWith(off);
        const QImage image = render(fixture("kitchen_ticket.json"), false, context, false);
        QVERIFY(inkIn(image, QRect(0, 0, 200, 20)));
    }

    // A style word this terminal does not know prints as the renderer's own fallback does; the
    // rows name a word other than the fallback, so that the word is seen to matter.
    void unknownStyleWordsPrintAsTheirFallback_data()
    {
        // In each row, fallback is the word an unknown one must print like, and other is a known
        // word that must print differently. A key that had no effect on the paper would fail the
        // last check.
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("other");
        QTest::newRow("header layout") << false << "headerLayout"
                                       << "stacked"
                                       << "photo_compact";
        QTest::newRow("header bar") << false << "headerBarStyle"
                                    << "none"
                                    << "bordered";
        QTest::newRow("payment box style") << false << "paymentBoxStyle"
                                           << "bordered"
                                           << "shaded";
        QTest::newRow("payment box alignment") << false << "paymentBoxAlignment"
                                               << "right"
                                               << "full_width";
        QTest::newRow("footer alignment") << false << "footerAlignment"
                                          << "left"
                                          << "center";
        QTest::newRow("divider") << false << "dividerStyle"
                                 << "dotted"
                                 << "solid";
        QTest::newRow("item divider") << false << "itemDividerStyle"
                                      << "dotted"
                                      << "dashed";
        QTest::newRow("item format") << true << "itemFormat"
                                     << "name_first"
                                     << "qty_first";
        QTest::newRow("queue alignment") << true << "queueNumberAlignment"
                                         << "left"
                                         << "center";
        QTest::newRow("ticket divider") << true << "dividerStyle"
                                        << "dotted"
                                        << "solid";
    }
    void unknownStyleWordsPrintAsTheirFallback()
    {
        QFETCH(bool, kitchen);
        QFETCH(QString, key);
        QFETCH(QString, fallback);
        QFETCH(QString, other);
        // Puts one word into the standard template's JSON and reads it back with fromJson, so
        // unknown words enter the same way as in a saved record.
        const auto printed = [&](const QString& word) {
            DocumentRenderContext context;
            if (kitchen) {
                Json json = KitchenOrderTemplateConfig::standard().toJson();
                json[key.toStdString()] = word.toStdString();
                context.kitchenTemplate = KitchenOrderTemplateConfig::fromJson(json);
                return render(fixture("kitchen_ticket.json"), false, context, false);
            }
            ReceiptTemplatePatch on;
            // Item divider and payment box are switched on because their style words would
            // otherwise change nothing on the paper.
            on.showItemDivider = on.showPaymentBox = true;
            Json json = ReceiptTemplateConfig::standard().copyWith(QStringLiteral("custom"), on).toJson();
            json[key.toStdString()] = word.toStdString();
            context.receiptTemplate = ReceiptTemplateConfig::fromJson(json);
            return render(fixture("receipt_cafe.json"), false, context);
        };
        // Warm-up: the first drawing of a text at a new size can differ by a few edge pixels.
        printed(fallback);
        const QImage unknown = printed(QStringLiteral("Wavy"));
        QCOMPARE(unknown, printed(fallback));
        QVERIFY(unknown != printed(other));
    }

    void queueNumberShrinksOnNarrowPaper()
    {
        // The digits' ink is the first band of the ticket; 0.8 of the size on 58 mm paper.
        auto firstBand = [](const QImage& image) {
            // Skips the blank rows at the top, then counts rows until the next blank one. The
            // result is a double so that the ratio below is not an integer division.
            int top = 0;
            while (top < image.height() && !inkIn(image, QRect(0, top, image.width(), 1)))
                ++top;
            int bottom = top;
            while (bottom < image.height() && inkIn(image, QRect(0, bottom, image.width(), 1)))
                ++bottom;
            return double(bottom - top);
        };
        const Json doc = fixture("kitchen_ticket.json");
        const double wide = firstBand(render(doc, false, {}, false));
        const double narrow = firstBand(render(doc, true, {}, false));
        // The ratio may stray 0.08 to either side of 0.8, which leaves room for sizes that do not
        // fall on whole dots. The bound on wide is tested first and so also keeps a blank ticket
        // from dividing by zero.
        QVERIFY2(wide > 40 && narrow / wide > 0.72 && narrow / wide < 0.88,
                 qPrintable(QStringLiteral("%1 / %2").arg(narrow).arg(wide)));
    }

    // What the paper says must add up: the item prices, then every row that changes the sum
    // (discount, redeemed points, added tax; tax already in the prices is only said), make the
    // last total printed, whatever the preset. The cart of a 10 % discount and 50 points worth
    // 0.50 at 10 % tax: 6.70 - 0.67 - 0.50 + 0.55 = 6.08 with the tax added.
    void everyPresetsPaperAddsUp_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("discount");
        QTest::addColumn<bool>("points");
        QTest::addColumn<QString>("tax"); // empty: no tax
        struct Case {
            const char* name;
            bool discount;
            bool points;
            const char* tax;
        };
        // Each reduction and each kind of tax runs alone, then everything together once per tax
        // kind. The combined cases also catch steps taken in the wrong order, such as tax worked
        // out before the discount.
        const Case cases[] = {{"discount", true, false, ""},
                              {"points", false, true, ""},
                              {"exclusive tax", false, false, "Exclusive"},
                              {"inclusive tax", false, false, "Inclusive"},
                              {"all, exclusive tax", true, true, "Exclusive"},
                              {"all, inclusive tax", true, true, "Inclusive"}};
        for (const ReceiptTemplateConfig& record : ReceiptTemplateConfig::presets())
            for (const Case& c : cases)
                QTest::addRow("%s, %s", qPrintable(record.presetName), c.name)
                    << record.presetName << c.discount << c.points << QString::fromLatin1(c.tax);
    }
    void everyPresetsPaperAddsUp()
    {
        QFETCH(QString, preset);
        QFETCH(bool, discount);
        QFETCH(bool, points);
        QFETCH(QString, tax);
        PosState state;
        state.profile().webadmin.baseCurrency = CurrencyCode::usd;
        state.profile().webadmin.exchangeRate = 4000;
        state.profile().activate();
        state.session().cashierId = QStringLiteral("EMP-7");
        CartItem latte;
        latte.product = kit::product(5, QStringLiteral("Latte"), 3.0);
        latte.quantity = 2;
        // (3.00 + 0.35) x 2 = 6.70. The uneven amount makes rounding matter: after the discount of
        // 0.67 and the points, 5.53 is left, whose 10 % tax of 0.553 has to round to 0.55.
        latte.selectedModifiers = {{31, QStringLiteral("Milk - Oat"), 0.35}};
        kit::seed(state.order()).items = {latte};
        if (discount)
            kit::seed(state.order()).discountPercentage = 10;
        if (points) {
            kit::seed(state.order()).loyaltyPointsRedeemed = 50;
            kit::seed(state.order()).loyaltyDiscountAmount = 0.5;
        }
        state.settings().enableTax = !tax.isEmpty();
        state.settings().taxPercentage = 10;
        state.settings().taxType = taxTypeOf(tax);
        const Json document =
            ReceiptDocumentBuilder::billDocument(state, ReceiptDocumentBuilder::billReceiptItems(state), std::nullopt,
                                                 QDateTime(QDate(2026, 1, 5), QTime(2, 30), Qt::UTC));
        // Pins one absolute figure. The sums below compare the paper with itself, so an amount
        // that is wrong in the rows and the total alike would get past them.
        if (discount && points && tax == QLatin1String("Exclusive"))
            QCOMPARE(document["totalAmount"].get<double>(), 6.08);

        const ReceiptTemplateConfig record = *ReceiptTemplateConfig::preset(preset);
        DocumentRenderContext context;
        // English is set because the check on redeemed points at the end looks for an English
        // text.
        context.language = QStringLiteral("en");
        context.money = state.money();
        context.receiptTemplate = record;
        using Kind = ReceiptLayout::RowKind;
        // Gives the rows as texts without drawing them, at the paper width the preset is made for.
        const QList<ReceiptLayout::PrintedRow> rows =
            ReceiptLayout::printedRows(document, record, context, record.paperWidth == PaperWidth::mm58);
        // Whole hundredths keep the additions exact. items holds the item prices alone, for the
        // subtotal check, while sum also takes in the adjustments.
        qint64 items = 0;
        qint64 sum = 0;
        QString total; // the last total printed: the count row's, or the first under "TOTAL:"
        QStringList printed;
        bool underTotal = false;
        for (const ReceiptLayout::PrintedRow& row : rows) {
            printed << row.texts.join(QLatin1Char(' '));
            // The amount is expected as the last text of a row, whatever stands before it.
            const QString amount = row.texts.last();
            switch (row.kind) {
            case Kind::item:
                items += hundredths(amount);
                sum += hundredths(amount);
                break;
            // Compared at the moment the row is met, so a subtotal printed above the items would
            // fail.
            case Kind::subtotal: QCOMPARE(hundredths(amount), items); break;
            // The sign comes from the paper: a discount printed as -$0.67 lowers the sum, added
            // tax raises it.
            case Kind::adjustment: sum += hundredths(amount); break;
            // Tax that is already in the item prices must not be added again. Such a row may
            // appear only in the inclusive cases.
            case Kind::includedTax: QCOMPARE(tax, QStringLiteral("Inclusive")); break;
            case Kind::countRow: total = amount; break;
            case Kind::total:
                // The first row under the heading is the one to compare with the dollar prices. A
                // later row in the other currency is on another scale, 4000 to 1, and must not
                // replace it.
                if (!underTotal)
                    total = amount;
                underTotal = true;
                break;
            }
        }
        // On failure the message lists the rows of the paper, separated by bars, so the missing or
        // wrong amount can be read off.
        QVERIFY2(!total.isEmpty(), qPrintable(printed.join(QLatin1String(" | "))));
        QVERIFY2(sum == hundredths(total), qPrintable(printed.join(QLatin1String(" | "))));
        // The points are named on the paper, in the reader's words.
        QCOMPARE(printed.filter(QStringLiteral("Redeem (50 pts):")).size(), points ? 1 : 0);
    }
};

KIRRALO_TEST_MAIN(TestReceiptRender)
} // namespace test_receipt_render
#include "test_receipt_render.moc"
