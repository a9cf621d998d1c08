/*
 * Checks the order pass ticket and the membership receipt at three levels: the link and QR modules
 * as data, the receipt's text elements before drawing, and the finished picture. Two sample
 * documents feed all cases, and single tests change, add or remove fields in a copy. Pictures are
 * judged by where ink lies, through helpers that find rows, bands and the QR square, so that most
 * checks don't hang on exact glyph shapes. The clock is fixed for the whole run and reset at the
 * end.
 */
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/membership_receipt_layout.h"
#include "printing/order_pass_ticket_layout.h"
#include "shell/date_helper.h"
#include "shell/qr_code.h"
#include "test_registry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace test_pass_membership_layouts {

namespace {
using Json = nlohmann::ordered_json;

const QString kBase = QStringLiteral("https://order.example.test/dine-in");

// Uses EscPosBuilder's own test for a dot, so ink here means what that class counts as a dot, not
// merely a pixel that isn't white.
bool dot(const QImage& image, int x, int y) { return EscPosBuilder::isDot(image.pixel(x, y)); }

bool inkIn(const QImage& image, QRect area)
{
    // Clipping keeps the pixel reads inside the image. An area wholly outside becomes empty and
    // yields false, so a check for blank space should use an area known to lie on the paper.
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dot(image, x, y))
                return true;
    return false;
}

int lastInkRow(const QImage& image)
{
    // Searches upward from the bottom and stops at the first row with ink. An image without ink
    // gives -1.
    for (int y = image.height() - 1; y >= 0; --y)
        if (inkIn(image, QRect(0, y, image.width(), 1)))
            return y;
    return -1;
}

// The longest vertical run of dots in column x.
int verticalRun(const QImage& image, int x)
{
    // A blank dot sets the run back to 0, while best keeps the longest seen; a column without ink
    // gives 0.
    int best = 0;
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        run = dot(image, x, y) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

DocumentRenderContext context()
{
    DocumentRenderContext c;
    c.language = QStringLiteral("en");
    // The blank and line break at the end are deliberate: every picture made with this context
    // also shows that the address is trimmed before the pass code is added.
    c.webOrderBaseUrl = kBase + QStringLiteral(" \n");
    return c;
}

QImage render(const Json& doc, bool is58mm, const DocumentRenderContext& c = context())
{
    // The third argument is isReceipt. Tests that need it false call renderImage themselves.
    return DocumentRenderer::renderImage(doc, is58mm, true, c);
}

Json passDocument()
{
    // The code K7Q2XM is SzdRMlhN in base64, the ending that the QR tests expect in the link.
    return {{"storeName", "Mekong Café"}, {"paymentMethod", "ORDER PASS"}, {"serviceType", "Order Pass"},
            {"passCode", "K7Q2XM"},       {"orderNumber", "#57"},          {"orderDate", "2026-01-05T02:30:00Z"}};
}

Json membershipDocument()
{
    // The numbers agree with each other: 5 before plus 10 topped up is 15 after. The reference,
    // notes and footer are empty or absent, so a test that sets one can tell its line from the
    // default.
    return {{"storeName", "Mekong Café"},
            {"storeAddress", "12 Riverside"},
            {"storePhone", "012 345 678"},
            {"isMembershipActivity", true},
            {"membershipActivityType", "TopUp"},
            {"cardNumber", "MC-9"},
            {"customerName", "Sokha"},
            {"customerPhone", "012345678"},
            {"amount", 10.0},
            {"paymentMethod", "Cash"},
            {"balanceBefore", 5.0},
            {"balanceAfter", 15.0},
            {"referenceNo", ""},
            {"notes", ""},
            {"cashierId", "EMP-7"},
            {"orderDate", "2026-01-05T02:30:00Z"}};
}

// What the membership receipt says, one entry per text or row: "text" or "label | value".
QStringList said(const Json& doc, bool isReceipt = true)
{
    // Asks the layout for its elements without drawing them. Elements of other kinds are left out,
    // so gaps and pictures can't be checked here; dash lines are texts and do appear.
    const auto state = DocumentRenderState::fromDocument(doc, true);
    QStringList lines;
    for (const auto& e : MembershipReceiptLayout::elements(state, doc, isReceipt, context())) {
        if (e.kind == MembershipReceiptLayout::Element::Kind::text)
            lines << e.text;
        else if (e.kind == MembershipReceiptLayout::Element::Kind::row)
            lines << e.text + QStringLiteral(" | ") + e.value;
    }
    return lines;
}

// Gives the first element with exactly this text, or null. The pointer leads into the caller's
// list, so that list must outlive it; don't pass a temporary.
const MembershipReceiptLayout::Element* findText(const QList<MembershipReceiptLayout::Element>& elements,
                                                 const QString& text)
{
    for (const auto& e : elements)
        if (e.text == text)
            return &e;
    return nullptr;
}

// Bands of rows holding ink, separated by blank rows, each with the box of its ink.
QList<QRect> inkBands(const QImage& image)
{
    QList<QRect> bands;
    QRect band;
    for (int y = 0; y < image.height(); ++y) {
        // -1 means that no dot was seen in this row. The scan goes from left to right, so the
        // first dot sets left and the last one overwrites right.
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (dot(image, x, y)) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left >= 0)
            band =
                band.isNull() ? QRect(left, y, right - left + 1, 1) : band.united(QRect(left, y, right - left + 1, 1));
        else if (!band.isNull()) {
            // The first blank row ends the band, and the null rectangle marks that none is open.
            // Further blank rows then add nothing.
            bands << band;
            band = QRect();
        }
    }
    // A band that reaches the image's last row has no blank row after it to end it, so it is added
    // here.
    if (!band.isNull())
        bands << band;
    return bands;
}

// The rows the QR square covers in its left column: from the first run of 20 dots (the finder
// pattern's edge; text and rules above are thinner) to the last dot within 300 rows of it.
QPair<int, int> qrRows(const QImage& image)
{
    // On 384 dots the square starts at column (384 - 250) / 2 = 67, on 576 dots at column 163.
    const int left = (image.width() - OrderPassTicketLayout::qrSide) / 2;
    int top = -1;
    for (int y = 0, run = 0; y < image.height() && top < 0; ++y) {
        run = dot(image, left, y) ? run + 1 : 0;
        // The twentieth dot of the run is at row y, so the run began 19 rows higher. Setting top
        // also ends the loop.
        if (run == 20)
            top = y - 19;
    }
    // If no run was found, top is still -1, the loop below does not start and the result is -1 for
    // both rows.
    int bottom = top;
    for (int y = std::max(top, 0); top >= 0 && y < std::min(image.height(), top + 300); ++y)
        if (dot(image, left, y))
            bottom = y;
    return {top, bottom};
}
} // namespace

class TestPassMembershipLayouts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixes the time at 03:00 UTC, half an hour after the orderDate in the sample documents,
        // so nothing that asks DateHelper for the time can vary between runs.
        DateHelper::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(3, 0), Qt::UTC); });
    }
    // The clock is set through a static call and so is shared by the whole process; resetting it
    // keeps the fixed time from reaching code that runs afterwards.
    void cleanupTestCase() { DateHelper::resetClock(); }

    // The two paper widths in dots. Other _data slots call this one to run their test on both; Qt
    // does not run a slot ending in _data as a test by itself.
    void paper_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << true << 384;
        QTest::newRow("80 mm") << false << 576;
    }

    // The link is the trimmed base, a slash and the code's UTF-8 bytes in base64: "ABC" becomes
    // QUJD. The rows cover each length of padding and the two signs a URL-safe alphabet would
    // replace.
    void orderPassLink_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("link");
        QTest::newRow("blank after the base") << kBase + QStringLiteral(" ") << "ABC" << kBase + "/QUJD";
        QTest::newRow("blanks around the base")
            << QStringLiteral("\t ") + kBase + QStringLiteral("\n") << "ABC" << kBase + "/QUJD";
        QTest::newRow("one padding sign") << kBase << "AB" << kBase + "/QUI=";
        QTest::newRow("two padding signs") << kBase << "A" << kBase + "/QQ==";
        // Each Khmer character takes 3 bytes in UTF-8 and the digit 1, so 7 bytes are encoded: two
        // full groups and a third with two padding signs.
        QTest::newRow("UTF-8 bytes") << kBase << "តុ1" << kBase + "/4Z6P4Z67MQ==";
        // The backslash only keeps the compiler from reading a trigraph; the code is two question
        // marks and a greater-than sign. Its base64 ends in a plus sign, which must stay as it is
        // in the link.
        QTest::newRow("plus sign") << kBase << "?\?>" << kBase + "/Pz8+";
        QTest::newRow("slash") << kBase << "?\??" << kBase + "/Pz8/";
    }
    void orderPassLink()
    {
        QFETCH(QString, base);
        QFETCH(QString, code);
        QFETCH(QString, link);
        QCOMPARE(OrderPassTicketLayout::orderPassLink(base, code), link);
    }

    void qrSymbolIsSmallestVersionAtLevelM()
    {
        // 41 characters fit version 3 (29 modules) at level M, not version 2 (32 bytes at most).
        const auto modules = QrCode::modules(kBase + QStringLiteral("/QUJD"));
        QCOMPARE(modules.size(), 29);
        QCOMPARE(modules.first().size(), 29);
        // The finder pattern: a dark top-left corner ringed by light modules.
        QVERIFY(modules[0][0] && modules[6][6] && !modules[1][1] && modules[3][3]);
        // A QR symbol has 17 + 4 × version modules on each side: 21 is version 1, the smallest
        // there is, 29 is version 3 and 33 is version 4.
        QCOMPARE(QrCode::modules(QStringLiteral("A")).size(), 21);
    }

    void passTicketHasInkWhereItsPartsAre_data() { paper_data(); }
    void passTicketHasInkWhereItsPartsAre()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        const QImage image = render(passDocument(), is58mm);
        // The picture must be exactly as wide as the paper; all positions below are worked out
        // from that width.
        QCOMPARE(image.width(), width);

        // The store name is centred at the very top, the edges stay blank.
        QVERIFY(inkIn(image, QRect(width / 2 - 30, 0, 60, 50)));
        QVERIFY(!inkIn(image, QRect(0, 0, 12, 50)));

        // The QR code fills a 250 px square centred across the paper; nothing else shares its rows.
        const int left = (width - 250) / 2;
        // Top and bottom come from the picture itself, as the text above the square has no fixed
        // height that the test could rely on.
        const auto [top, bottom] = qrRows(image);
        // Also fails when no square was found, since top is then -1; the message shows the value.
        QVERIFY2(top > 100, qPrintable(QString::number(top)));
        // Asks for exactly 250 rows. As qrRows looks up to 300 rows from the top, ink in the same
        // column just below the square would fail this too.
        QCOMPARE(bottom - top + 1, 250);
        // The square's left edge is already proven by qrRows; this shows that it reaches its last
        // column, and the next two checks that the margins on both sides are blank.
        QVERIFY(inkIn(image, QRect(left + 249, top, 1, 250)));
        QVERIFY(!inkIn(image, QRect(0, top, left, 250)));
        QVERIFY(!inkIn(image, QRect(left + 250, top, width - left - 250, 250)));
        // Square black modules: the finder patterns' outer columns are solid for 7 modules.
        const int modules = QrCode::modules(kBase + QStringLiteral("/SzdRMlhN")).size();
        QCOMPARE(modules, 33); // 44 characters need version 4 at level M
        // With 33 modules on 250 dots, seven modules are 7 * 250 / 33 = 53 rows in whole numbers.
        // Rounding down leaves room for modules that can't all be equally wide.
        QVERIFY(verticalRun(image, left) >= 7 * 250 / modules);
        QVERIFY(verticalRun(image, left + 249) >= 7 * 250 / modules);
        // Ten blank rows, then the code line.
        QVERIFY(!inkIn(image, QRect(0, top + 250, width, 10)));
        QVERIFY(inkIn(image, QRect(width / 2 - 30, top + 260, 60, 30)));

        // No logo, footer or end mark: the closing dash line is followed by 40 blank rows.
        const int last = lastInkRow(image);
        // Together with the next check this puts the last ink between 41 and 69 rows above the end
        // of the picture's height. The range allows for blank rows that the dash line's own text
        // box leaves below its ink.
        QVERIFY(last < image.height() - 40);
        QVERIFY(last > image.height() - 40 - 30);
        QVERIFY(inkIn(image, QRect(0, last - 4, 20, 5))); // the dash line starts at the left edge
    }

    void passTicketQrOpensThePassAddress_data() { paper_data(); }
    void passTicketQrOpensThePassAddress()
    {
        QFETCH(bool, is58mm);
        // Reads the code back with an outside program, which proves that the symbol can be scanned
        // and not only that it has ink in the right places. Without the program the test is
        // skipped, not failed.
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbarimg.isEmpty())
            QSKIP("zbarimg is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ticket.png"));
        // The temporary directory goes away with its object at the end of the test, so the picture
        // must be read before that.
        QVERIFY(render(passDocument(), is58mm).save(path));
        QProcess zbar;
        // With --raw zbarimg prints only the decoded text, without the name of the symbol type in
        // front, and -q suppresses its summary.
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        // False when the program could not be started or is not done after 30 seconds.
        QVERIFY(zbar.waitForFinished(30000));
        // The output ends in a line break, hence trimmed. The link holds no trace of the blanks
        // that context puts after the base.
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), kBase + QStringLiteral("/SzdRMlhN"));
    }

    void invoiceLineFollowsTheCode_data() { paper_data(); }
    void invoiceLineFollowsTheCode()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        Json without = passDocument();
        // Removing the field is the only difference between the two documents, so any difference
        // in the pictures comes from the invoice line.
        without.erase("orderNumber");
        const QImage withNumber = render(passDocument(), is58mm);
        const QImage withoutNumber = render(without, is58mm);
        // Both tickets have the same parts otherwise, so the difference in height is the height of
        // the one added line. The upper limit of 40 rules out two lines.
        const int lineHeight = withNumber.height() - withoutNumber.height();
        QVERIFY2(lineHeight >= 22 && lineHeight < 40, qPrintable(QString::number(lineHeight)));

        // From the bottom: the closing dash line, then "Inv: " (centred, narrower than the code
        // line), then the code line at the same place as without the number.
        const auto withBands = inkBands(withNumber);
        const auto withoutBands = inkBands(withoutNumber);
        // Exactly one more band: the invoice text is a single row of ink, separated by blank rows
        // from its neighbours.
        QCOMPARE(withBands.size(), withoutBands.size() + 1);
        const QRect dash = withBands.at(withBands.size() - 1);
        const QRect inv = withBands.at(withBands.size() - 2);
        const QRect code = withBands.at(withBands.size() - 3);
        QVERIFY(dash.left() < 10 && dash.top() > inv.bottom());
        // On 384 dots this means between columns 96 and 288. A line starting at the left edge,
        // like the dash line, would fail.
        QVERIFY(inv.left() > width / 4 && inv.right() < width * 3 / 4);
        QVERIFY(std::abs(inv.center().x() - width / 2) < 8);
        QVERIFY(inv.width() < code.width());
        // Without the invoice line the code is the second band from the end, with it the third.
        // Its box must be the same in both, so the added line moves only what is below it.
        QCOMPARE(code, withoutBands.at(withoutBands.size() - 2));
        // Compares every pixel from the top of the ticket to the end of the code line, QR square
        // included.
        QCOMPARE(withNumber.copy(0, 0, width, code.bottom() + 1), withoutNumber.copy(0, 0, width, code.bottom() + 1));
    }

    void passTicketWithoutCodeDrawsNothing_data()
    {
        QTest::addColumn<QString>("passCode");
        // A null QString stands for a document without the field and the empty one below for an
        // empty field. Both must give no ticket.
        QTest::newRow("absent") << QString();
        QTest::newRow("empty") << "";
    }
    void passTicketWithoutCodeDrawsNothing()
    {
        QFETCH(QString, passCode);
        Json doc = passDocument();
        // isNull tells the two rows apart; isEmpty would be true for both and the empty field
        // would never be tried.
        if (passCode.isNull())
            doc.erase("passCode");
        else
            doc["passCode"] = passCode.toStdString();
        QVERIFY(render(doc, true).isNull());
        // An empty picture must not go on to the printer as a blank ticket, so making the bytes
        // throws instead of returning something.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 DocumentRenderer::generateReceiptBytes(doc, true, true, context()));
    }

    void passTicketIgnoresTheDocumentsAddress()
    {
        Json doc = passDocument();
        // The QR link is built from the address in the context alone. An address within the
        // document must not change a single pixel.
        doc["rawUrl"] = "https://elsewhere.example.test/x";
        QCOMPARE(render(doc, true), render(passDocument(), true));
        // The counterpart: another address in the context does change the picture, so the equality
        // above isn't merely due to the address being ignored everywhere.
        DocumentRenderContext other = context();
        other.webOrderBaseUrl = QStringLiteral("https://other.example.test");
        QVERIFY(render(passDocument(), true, other) != render(passDocument(), true));
    }

    void membershipTexts_data()
    {
        // The changes are JSON text merged into the membership document; present and absent list
        // whole entries as said spells them. An absent entry rules out only that exact text.
        QTest::addColumn<QString>("changes");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The order date of 02:30 UTC is printed as 09:30 AM, seven hours ahead. A top-up shows
        // the balance before and after, where a registration shows a single card balance.
        QTest::newRow("top-up") << "{}"
                                << QStringList{"TOPUP",
                                               "Top-Up Amount: | $10.00",
                                               "Pay Method: | Cash",
                                               "Previous Balance: | $5.00",
                                               "Current Balance: | $15.00",
                                               "Date  : 2026-01-05 09:30 AM",
                                               "Card  : MC-9",
                                               "Holder: Sokha",
                                               "Phone : 012345678",
                                               "Cashier: EMP-7",
                                               "Membership Card",
                                               "12 Riverside",
                                               "Tel: 012 345 678",
                                               "Thank you for your business!"}
                                << QStringList{"Card Balance: | $15.00"};
        // A registration leaves out the reference even though the document has one, while the
        // withdrawal below prints the same reference.
        QTest::newRow("registration with a reference")
            << R"({"membershipActivityType":"Registration","referenceNo":"R-1","notes":"first visit"})"
            << QStringList{"REGISTRATION", "Reg Fee Paid: | $10.00", "Pay Method: | Cash", "Notes : first visit",
                           "Card Balance: | $15.00"}
            << QStringList{"Ref No: R-1", "Previous Balance: | $5.00", "Current Balance: | $15.00"};
        QTest::newRow("registration fee")
            << R"({"membershipActivityType":"RegistrationFee"})"
            << QStringList{"REGISTRATIONFEE", "Reg Fee Paid: | $10.00"} << QStringList{"Previous Balance: | $5.00"};
        QTest::newRow("withdraw with a reference")
            << R"({"membershipActivityType":"Withdraw","referenceNo":"R-1"})"
            << QStringList{"WITHDRAW", "Withdraw Amount: | $10.00", "Ref No: R-1"} << QStringList{};
        QTest::newRow("payment") << R"({"membershipActivityType":"Payment"})"
                                 << QStringList{"PAYMENT", "Payment Amount: | $10.00"} << QStringList{};
        // Null in a merge patch removes the key, so this is a document without a type. Heading and
        // amount label then fall back to general words.
        QTest::newRow("no type") << R"({"membershipActivityType":null})" << QStringList{"ACTIVITY", "Amount: | $10.00"}
                                 << QStringList{};
        // The store's own footer takes the place of the thank-you line and is split into one entry
        // per line.
        QTest::newRow("two footer lines")
            << R"({"receiptFooter":"See you soon\nKeep your card"})" << QStringList{"See you soon", "Keep your card"}
            << QStringList{"Thank you for your business!"};
        // One field is empty and the other removed by null; in both cases the whole line goes, not
        // just its value.
        QTest::newRow("no holder") << R"({"customerName":"","customerPhone":null})" << QStringList{}
                                   << QStringList{"Holder: ", "Phone : "};
    }
    void membershipTexts()
    {
        QFETCH(QString, changes);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        Json doc = membershipDocument();
        // Fields named in the patch are replaced or, with null, removed; all others keep the
        // sample's values.
        doc.merge_patch(Json::parse(changes.toStdString()));
        const QStringList lines = said(doc);
        // contains compares whole entries, so a label with a wrong amount counts as missing. The
        // message lists everything that was said.
        for (const QString& line : present)
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing from: ") + lines.join('/')));
        for (const QString& line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line + QStringLiteral(" printed")));
    }

    void membershipTextsInOrder()
    {
        Json doc = membershipDocument();
        doc["receiptFooter"] = "See you soon\nKeep your card";
        // The layout's dash line is a text of 56 signs, not a drawn rule, which is why it shows up
        // among the entries.
        const QString dash(56, QLatin1Char('-'));
        const QStringList expected{"Mekong Café",
                                   "12 Riverside",
                                   "Tel: 012 345 678",
                                   "Membership Card",
                                   "TOPUP",
                                   dash,
                                   "Date  : 2026-01-05 09:30 AM",
                                   "Card  : MC-9",
                                   "Holder: Sokha",
                                   "Phone : 012345678",
                                   "Cashier: EMP-7",
                                   dash,
                                   "Top-Up Amount: | $10.00",
                                   "Pay Method: | Cash",
                                   dash,
                                   "Previous Balance: | $5.00",
                                   "Current Balance: | $15.00",
                                   dash,
                                   "See you soon",
                                   "Keep your card",
                                   "-"};
        // Checks order and completeness at once: an extra, missing or moved text fails, which the
        // lookups in membershipTexts can't notice. The single dash at the end is the end mark.
        QCOMPARE(said(doc), expected);

        // Footer lines are centred; the store's address only prints on a receipt.
        const auto state = DocumentRenderState::fromDocument(doc, true);
        // A list of its own, kept in a variable, because findText returns a pointer into it.
        const auto elements = MembershipReceiptLayout::elements(state, doc, true, context());
        QVERIFY(findText(elements, "Keep your card")->textOptions.isCenter);
        QCOMPARE(findText(elements, "Keep your card")->textOptions.fontSize, 26.0);
        QVERIFY(!said(doc, false).contains("12 Riverside"));
        QVERIFY(!said(doc, false).contains("Tel: 012 345 678"));
    }

    void membershipWithoutCardDataStillPrints()
    {
        // Only the flag that selects this layout is set. Missing amounts print as $0.00, and the
        // card line stays with an empty value, unlike the holder and phone lines, which drop out.
        const Json doc = {{"isMembershipActivity", true}};
        const QStringList lines = said(doc);
        QVERIFY(lines.contains("ACTIVITY"));
        QVERIFY(lines.contains("Card  : "));
        QVERIFY(lines.contains("Amount: | $0.00"));
        QVERIFY(lines.contains("Current Balance: | $0.00"));
        QVERIFY(!render(doc, true).isNull());
    }

    void membershipReceiptHasInkWhereItsPartsAre_data() { paper_data(); }
    void membershipReceiptHasInkWhereItsPartsAre()
    {
        QFETCH(bool, is58mm);
        QFETCH(int, width);
        const QImage image = render(membershipDocument(), is58mm);
        QCOMPARE(image.width(), width);
        // The store name is centred at the top.
        QVERIFY(inkIn(image, QRect(width / 2 - 30, 0, 60, 50)));
        QVERIFY(!inkIn(image, QRect(0, 0, 10, 50)));
        // From the bottom: the end mark, the thank-you line, a dash line, then "Current Balance:"
        // with its label at the left edge and its amount flush right.
        const auto bands = inkBands(image);
        // Makes sure that the lookups from the end below stay within the list.
        QVERIFY(bands.size() > 8);
        const QRect thanks = bands.at(bands.size() - 2);
        QVERIFY(std::abs(thanks.center().x() - width / 2) < 8);
        QVERIFY(bands.at(bands.size() - 3).left() < 10);
        const QRect balance = bands.at(bands.size() - 4);
        // On 384 dots the ink has to begin before column 10 and reach beyond 374. One band spans
        // both ends because label and amount share the same rows.
        QVERIFY2(balance.left() < 10 && balance.right() > width - 10,
                 qPrintable(QStringLiteral("%1..%2").arg(balance.left()).arg(balance.right())));
        // The end mark is the last ink, centred, after a blank gap of 120.
        const int last = lastInkRow(image);
        QVERIFY(last > image.height() - 20);
        // Looks at the 110 rows from last - 125 to last - 16. The 15 rows right above the last ink
        // are left out, as the mark itself has some height.
        QVERIFY(!inkIn(image, QRect(0, last - 125, width, 110)));
        QVERIFY(inkIn(image, QRect(width / 2 - 10, last - 4, 20, 5)));
    }

    void membershipHeightGrowsWithContent_data() { paper_data(); }
    void membershipHeightGrowsWithContent()
    {
        QFETCH(bool, is58mm);
        // Two lines go, holder and phone, so the receipt must shrink by at least 2 * 24 = 48 rows.
        Json shorter = membershipDocument();
        shorter.erase("customerName");
        shorter.erase("customerPhone");
        Json longer = membershipDocument();
        // Three lines come in: the notes, the reference and a second footer line, as the first one
        // only takes the place of the thank-you line. That makes at least 3 * 24 = 72 rows.
        longer["notes"] = "paid at the counter";
        longer["referenceNo"] = "R-1";
        longer["receiptFooter"] = "See you soon\nKeep your card";
        const int base = render(membershipDocument(), is58mm).height();
        QVERIFY(render(shorter, is58mm).height() <= base - 2 * 24);
        QVERIFY(render(longer, is58mm).height() >= base + 3 * 24);
        // Without isReceipt the address and phone lines drop out.
        QVERIFY(DocumentRenderer::renderImage(membershipDocument(), is58mm, false, context()).height()
                <= base - 2 * 24);
    }

    void logoTopsTheMembershipReceipt()
    {
        DocumentRenderContext withLogo = context();
        // Twice as wide as it is high and larger than the box, so it has to be scaled down with
        // its proportions kept. All black, so that any dot within it can be tested.
        withLogo.storeLogo = QImage(200, 100, QImage::Format_RGB32);
        withLogo.storeLogo.fill(Qt::black);
        const QImage plain = render(membershipDocument(), false);
        const QImage image = render(membershipDocument(), false, withLogo);
        // 80 mm box of 180: a 2:1 picture is 180 × 90, centred, then a gap of 10.
        QCOMPARE(image.height(), plain.height() + 100);
        // Column 288 is the middle of 576 and row 45 the middle of the 90 rows. The picture covers
        // columns 198 to 377, so column 193 in the next check lies just outside.
        QVERIFY(dot(image, 288, 45));
        QVERIFY(!dot(image, 288 - 95, 45));
        // The pass ticket has no logo.
        QCOMPARE(render(passDocument(), false, withLogo), render(passDocument(), false));
    }

    void membershipWinsOverThePassTicket()
    {
        Json doc = membershipDocument();
        // The document now has the marks of both kinds: the membership flag and the payment method
        // and code of a pass. It has to stay a membership receipt, with the payment method printed
        // as an ordinary value.
        doc["paymentMethod"] = "ORDER PASS";
        doc["passCode"] = "K7Q2XM";
        const QImage image = render(doc, true);
        // No QR square: the receipt draws no ink in the square's left column for 250 rows.
        QVERIFY(verticalRun(image, (384 - 250) / 2) < 100);
        QVERIFY(said(doc).contains("Pay Method: | ORDER PASS"));
    }
};

// Drawing text into a QImage needs a QGuiApplication, so this test does not use the GUILESS form
// of the macro.
KIRRALO_TEST_MAIN(TestPassMembershipLayouts)
} // namespace test_pass_membership_layouts
#include "test_pass_membership_layouts.moc"
