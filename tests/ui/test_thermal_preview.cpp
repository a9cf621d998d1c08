/*
 * Checks the on-screen imitations of thermal receipts and kitchen tickets that the designers show.
 * Most tests call the static layOut() with a template record and a set of store facts, then look
 * up blocks in the returned layout by text or kind and compare their geometry. Others go through
 * the widgets to cover what setConfig() reads from PosState, the size hint and the painting. The
 * last test writes pictures of each preset beside the paper rendered from the same record, and
 * runs only when a folder is given in the environment.
 */
#include "printing/document_render_context.h"
#include "printing/document_renderer.h"
#include "screens/designers/kitchen_thermal_preview.h"
#include "screens/designers/receipt_thermal_preview.h"
#include "screens/designers/thermal_paper.h"
#include "shell/app_fonts.h"
#include "state/pos_state.h"
#include "state/session.h"
#include "state/store_profile.h"
#include "test_registry.h"
#include "widget_taps.h"

#include <QPainter>
#include <QtTest>
#include <functional>

// Lets the enum travel through a QTest data column. The macro specialises a Qt template and so has
// to stand at global scope, before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(TornEdgeTrace)

namespace test_thermal_preview {

// The designers' thermal previews: the strip's geometry, what the store and the record put on
// it, the fields that leave it alone, the torn edges, and pictures beside the printed paper.
namespace {
using Kind = ThermalBlock::Kind;
using ReceiptEdit = std::function<void(ReceiptTemplateConfig&)>;
using KitchenEdit = std::function<void(KitchenOrderTemplateConfig&)>;

// The fixed input for layOut(): a full store, no logo, a signed-in cashier and a set time. Day 30
// cannot be taken for a month, so the date checks also pin the order of day and month. Tests
// change single fields of the returned copy.
ThermalFacts facts(const QString& storeName = QStringLiteral("Mekong Café"))
{
    return {.storeName = storeName,
            .storeAddress = QStringLiteral("St. 240, Phnom Penh"),
            .storePhone = QStringLiteral("012 345 678"),
            .hasLogo = false,
            .cashierId = QStringLiteral("dara"),
            .time = QDateTime(QDate(2026, 10, 30), QTime(9, 18))};
}

// Matches the whole text exactly and returns the first hit. The pointer leads into layout.blocks,
// so the layout has to outlive it. Calls on a temporary layout are fine only when the result is
// used up in the same statement.
const ThermalBlock* find(const ThermalLayout& layout, const QString& text)
{
    for (const ThermalBlock& block : layout.blocks)
        if (block.kind == Kind::text && block.text == text)
            return &block;
    return nullptr;
}

// Counts blocks of one kind, which shows that something is missing or doubled without depending on
// its position.
qsizetype count(const ThermalLayout& layout, Kind kind)
{
    return std::count_if(layout.blocks.cbegin(), layout.blocks.cend(),
                         [kind](const ThermalBlock& b) { return b.kind == kind; });
}

// Collects the texts in the order of the blocks, so comparing two lists catches a moved line as
// well as an added or lost one.
QStringList texts(const ThermalLayout& layout)
{
    QStringList all;
    for (const ThermalBlock& block : layout.blocks)
        if (block.kind == Kind::text)
            all << block.text;
    return all;
}

// Starts from the photo style preset and applies the caller's edit, so that a test names only the
// fields it depends on.
ReceiptTemplateConfig receipt(const ReceiptEdit& edit = {})
{
    ReceiptTemplateConfig config = ReceiptTemplateConfig::photoStyle();
    // The default edit is an empty std::function, and calling that would throw
    // std::bad_function_call. Without an edit the preset is returned as it is.
    if (edit)
        edit(config);
    return config;
}

// The ticket counterpart of receipt(): the photo style ticket preset with an optional edit on top.
KitchenOrderTemplateConfig kitchen(const KitchenEdit& edit = {})
{
    KitchenOrderTemplateConfig config = KitchenOrderTemplateConfig::photoStyle();
    if (edit)
        edit(config);
    return config;
}

// The sample documents the designers' test prints send, so the paper can be put beside the
// preview.
ReceiptData receiptDocument(const ReceiptTemplateConfig& record, const ThermalFacts& f)
{
    // The row total is passed in and not computed, so it has to agree with quantity and price.
    // Here 2 x 1,000 + 2 x 15,000 + 1 x 15,000 gives the 47,000 used as subtotal and total below.
    auto item = [](const char* name, double qty, double unit, double total) {
        return ReceiptData{
            {"name", name}, {"qty", qty}, {"unitPrice", unit}, {"total", total}, {"modifiers", ReceiptData::array()},
            {"comment", ""}};
    };
    // An empty method becomes "QR PAY", the same text the preview shows in that case (see
    // receiptPaymentBox()). The fallbacks for store name and cashier below follow the preview in
    // the same way.
    const QString method = record.paymentBoxMethod.isEmpty() ? QStringLiteral("QR PAY") : record.paymentBoxMethod;
    return ReceiptData{
        {"storeName", (f.storeName.isEmpty() ? QStringLiteral("KIRRALO CAFE") : f.storeName).toStdString()},
        {"storeAddress", f.storeAddress.toStdString()},
        {"storePhone", f.storePhone.toStdString()},
        {"orderNumber", "#101"},
        {"orderDate", f.time.toUTC().toString(Qt::ISODate).toStdString()},
        {"paymentMethod", method.toStdString()},
        {"serviceType", "Dine-in (Table 19)"},
        {"tableName", "19"},
        {"cashierId", (f.cashierId.isEmpty() ? ReceiptThermalPreview::sampleCashier() : f.cashierId).toStdString()},
        {"isBill", false},
        {"receiptTemplate", record.toJson()},
        {"receiptItems",
         ReceiptData::array({item("តែទឹកកក", 2.0, 1000.0, 2000.0), item("ខគោនំប៉័ង", 2.0, 15000.0, 30000.0),
                             item("ខគោនំប៉័ង + ខ្នប់", 1.0, 15000.0, 15000.0)})},
        {"subTotal", 47000.0},
        {"totalAmount", 47000.0},
        {"taxAmount", 0.0},
        {"discountAmount", 0.0},
    };
}

// The ticket has prices per item but no totals. The store name goes in as it is, even when empty,
// while an empty cashier becomes "CASHIER" as on the preview.
ReceiptData kitchenDocument(const KitchenOrderTemplateConfig& record, const ThermalFacts& f)
{
    auto item = [](const char* name, double unit) {
        return ReceiptData{
            {"name", name}, {"qty", 1.0}, {"unitPrice", unit}, {"modifiers", ReceiptData::array()}, {"comment", ""}};
    };
    return ReceiptData{
        {"storeName", f.storeName.toStdString()},
        {"orderNumber", "#101"},
        {"waitingNumber", "19"},
        {"printOrderWaitingNumber", true},
        {"orderDate", f.time.toUTC().toString(Qt::ISODate).toStdString()},
        {"paymentMethod", ""},
        {"serviceType", "Dine-in (Floor 1 - Table 5)"},
        {"cashierId", (f.cashierId.isEmpty() ? QStringLiteral("CASHIER") : f.cashierId).toStdString()},
        {"receiptItems", ReceiptData::array({item("បាយ សាច់ជ្រូកអាំង", 2.5), item("បាយ ភ្លៅមាន់ចៀន", 3.0)})},
        {"isTicket", true},
        {"kitchenTemplate", record.toJson()},
    };
}

// The preview over the designer's dark ground on the left, the printed picture scaled to the
// strip's width on the right.
void saveBeside(QWidget& preview, const QImage& paper, const QString& name)
{
    // Read without a check because the only caller, look(), skips itself when the variable is
    // empty.
    const QString folder = qEnvironmentVariable("KIRRALO_SCREENSHOTS");
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x3A, 0x3F, 0x47));
    ground.setPalette(palette);
    // The ground becomes the preview's parent only for the pictures. The caller's preview lives on
    // the stack, so it must be detached again before the ground is destroyed, or the ground would
    // delete it.
    preview.setParent(&ground);
    preview.move(16, 32);
    preview.resize(preview.sizeHint());
    // The widget is wider than its strip by the shadow room on both sides. For 80 mm paper that is
    // 376 - 2 x 8 = 360, and the printed picture is scaled to the same 360.
    const int stripWidth = preview.width() - 2 * int(ThermalPaper::shadowRoom);
    const QImage printed = paper.isNull() ? QImage() : paper.scaledToWidth(stripWidth, Qt::SmoothTransformation);
    // The 56 px are 16 to the left of the preview, 24 between the two pictures and 16 at the
    // right. The printed picture starts 8 px lower than the preview, at 40, so 16 more are added
    // to its height before the larger one is taken.
    ground.resize(preview.width() + stripWidth + 56, std::max(preview.height(), printed.height() + 16) + 40);
    // Taken before any painting on it, so it holds only the ground and the preview. The captions
    // and the printed picture are drawn onto this copy later.
    QImage canvas = ground.grab().toImage();
    // Twice as sharp, to see the Khmer shaping.
    QImage sharp(ground.size() * 2, QImage::Format_RGB32);
    // With a ratio of 2 the image counts as large as the ground in logical pixels, so render()
    // fills it with twice the detail and does not leave three quarters empty.
    sharp.setDevicePixelRatio(2);
    ground.render(&sharp);
    // copy() works in real pixels, hence the factor 2. The cut ends at the right edge of the
    // preview, since the printed picture is never drawn on this image.
    QVERIFY(sharp.copy(0, 0, (preview.x() + preview.width()) * 2, sharp.height())
                .save(folder + QLatin1Char('/') + name + QStringLiteral("-2x.png")));
    // Gives the preview back to its caller. If this were left out, the ground would delete an
    // object on the stack when the function ends.
    preview.setParent(nullptr);
    QPainter p(&canvas);
    p.setPen(Qt::white);
    p.drawText(QPointF(16, 22), QStringLiteral("preview"));
    p.drawText(QPointF(preview.width() + 40, 22), QStringLiteral("printer (scaled to the strip)"));
    if (!printed.isNull())
        p.drawImage(QPointF(preview.width() + 40, 40), printed);
    p.end();
    QVERIFY(canvas.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    // The paper is also kept at its own resolution, before scaling to the strip. A null image is
    // skipped here and above, because saving one fails.
    if (!paper.isNull())
        QVERIFY(paper.save(folder + QLatin1Char('/') + name + QStringLiteral("-paper.png")));
}
} // namespace

} // namespace test_thermal_preview
// These types exist only once the namespace has defined them, while the macro needs global scope.
// That is why the namespace is closed just above and opened again below.
Q_DECLARE_METATYPE(test_thermal_preview::ReceiptEdit)
Q_DECLARE_METATYPE(test_thermal_preview::KitchenEdit)
namespace test_thermal_preview {

// The slots named with _data fill the table for the slot of the same name, which then runs once
// per row. Apart from the fonts the tests share nothing, as each one builds its own records, facts
// and states.
class TestThermalPreview : public QObject {
    Q_OBJECT

private slots:
    // Comes before all tests because the heights and widths of text blocks depend on the font they
    // are measured with.
    void initTestCase() { AppFonts::registerBundledFonts(); }

    // Only "58mm" is narrow; the strip, its margins and the widget's hint follow.
    void stripWidth_data()
    {
        // The comparison is exact and is not trimmed or freed of case: "58 mm" and "58MM" get the
        // wide strip of 360 px, just like "auto" and an empty value.
        QTest::addColumn<QString>("paper");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("margin");
        QTest::newRow("58mm") << QStringLiteral("58mm") << 290 << 12.0;
        QTest::newRow("80mm") << QStringLiteral("80mm") << 360 << 18.0;
        QTest::newRow("auto") << QStringLiteral("auto") << 360 << 18.0;
        QTest::newRow("58 mm") << QStringLiteral("58 mm") << 360 << 18.0;
        QTest::newRow("58MM") << QStringLiteral("58MM") << 360 << 18.0;
        QTest::newRow("empty") << QString() << 360 << 18.0;
    }
    void stripWidth()
    {
        QFETCH(QString, paper);
        QFETCH(int, width);
        QFETCH(double, margin);
        QCOMPARE(ReceiptThermalPreview::stripWidth(paper), width);
        QCOMPARE(KitchenThermalPreview::stripWidth(paper), width);

        // Both previews are built on this one state, so it is declared before them and outlives
        // them.
        PosState state;
        ReceiptThermalPreview receiptPreview(state);
        receiptPreview.setConfig(receipt([&](auto& r) { r.paperWidth = paper; }));
        KitchenThermalPreview kitchenPreview(state);
        kitchenPreview.setConfig(kitchen([&](auto& k) { k.paperWidth = paper; }));
        // The receipt ends with 4 px after its footer, the ticket with 4 + 10 px after its last divider.
        for (const auto& [layout, tail] :
             {std::pair{&receiptPreview.layout(), 4.0}, std::pair{&kitchenPreview.layout(), 14.0}}) {
            QCOMPARE(layout->width, width);
            // Every line keeps to the inner margins; the torn edges take 6 px at both ends.
            double lowest = 0;
            // Goes over every block, whatever its kind, and on the way finds the lowest bottom
            // edge, from which the strip's height is derived. The 0.01 px leave room for rounding
            // in floating point.
            for (const ThermalBlock& block : layout->blocks) {
                QVERIFY2(block.rect.left() >= margin - 0.01, qPrintable(block.text));
                QVERIFY2(block.rect.right() <= width - margin + 0.01, qPrintable(block.text));
                lowest = std::max(lowest, block.rect.bottom());
            }
            // Below the last block come the tail, 14 px of padding and 6 px of torn edge. That
            // makes 4 + 20 = 24 px on a receipt and 14 + 20 = 34 px on a ticket.
            QCOMPARE(layout->height, lowest + tail + 14 + 6);
        }
        // The widget adds 8 px of shadow room on each side of the strip, so 290 becomes 306 and
        // 360 becomes 376. The height is rounded up first, so that a fraction of a pixel is not
        // cut off.
        QCOMPARE(receiptPreview.sizeHint().width(), width + 16);
        QCOMPARE(receiptPreview.sizeHint().height(), int(std::ceil(receiptPreview.layout().height)) + 16);
    }

    // The store's texts: the name falls back to "KIRRALO CAFE"; an empty address or phone hides
    // its line although its switch is on.
    void storeTexts()
    {
        // Turns on all three store lines, so that what is missing further down is missing because
        // of the empty facts and not because of a switch.
        const ReceiptTemplateConfig all =
            receipt([](auto& r) { r.showStoreName = r.showStoreAddress = r.showStorePhone = true; });
        const ThermalLayout named = ReceiptThermalPreview::layOut(all, facts());
        QVERIFY(find(named, QStringLiteral("Mekong Café")));
        QCOMPARE(find(named, QStringLiteral("Mekong Café"))->fontSize, 18.0);
        QCOMPARE(find(named, QStringLiteral("Mekong Café"))->weight, int(QFont::Black));
        QVERIFY(find(named, QStringLiteral("St. 240, Phnom Penh")));
        QVERIFY(find(named, QStringLiteral("Tel: 012 345 678")));

        // An empty store name, address and phone, with the same record as before. The name is
        // replaced by the fallback, while the other two have none.
        ThermalFacts bare = facts(QString());
        bare.storeAddress.clear();
        bare.storePhone.clear();
        const ThermalLayout unnamed = ReceiptThermalPreview::layOut(all, bare);
        QVERIFY(find(unnamed, QStringLiteral("KIRRALO CAFE")));
        // Goes by tone and not by text, so a grey line left behind with an empty text would fail
        // as well.
        QVERIFY(std::none_of(unnamed.blocks.cbegin(), unnamed.blocks.cend(),
                             [](const ThermalBlock& b) { return b.tone == ThermalBlock::Tone::grey; }));
        // The two hidden lines leave no space behind: the details start below the name's gap.
        const ThermalBlock* name = find(unnamed, QStringLiteral("KIRRALO CAFE"));
        const ThermalBlock* date = find(unnamed, QStringLiteral("កាលបរិច្ឆេទ : 30-10-26 09:18AM"));
        QVERIFY(date);
        // The date must start between 4 and 7 px below the name. The lower limit is the gap after
        // the name, the upper one leaves a little room for the row's own alignment but not for a
        // hidden line.
        QVERIFY(date->rect.top() >= name->rect.bottom() + 4 - 0.01);
        QVERIFY(date->rect.top() < name->rect.bottom() + 4 + 3);

        // The ticket has the same fallback for the store name when its switch is on.
        const ThermalLayout ticket =
            KitchenThermalPreview::layOut(kitchen([](auto& k) { k.showStoreName = true; }), facts(QString()));
        QVERIFY(find(ticket, QStringLiteral("KIRRALO CAFE")));
    }

    // The cashier: a sample name on the receipt and "CASHIER" on the ticket when the id is
    // empty; any id as it stands, in capitals on the ticket. The time is the record's own format.
    void cashierAndTime()
    {
        ThermalFacts f = facts();
        f.cashierId.clear();
        // The standard preset uses the stacked header, with one labelled line per fact. find()
        // compares whole texts, so the two spaces in "Date  : " are part of what is checked.
        const ThermalLayout stacked = ReceiptThermalPreview::layOut(ReceiptTemplateConfig::standard(), f);
        QVERIFY(find(stacked, QStringLiteral("Cashier: ") + ReceiptThermalPreview::sampleCashier()));
        QVERIFY(find(stacked, QStringLiteral("Date  : 2026-10-30 09:18")));
        QVERIFY(find(stacked, QStringLiteral("Table: 19")));
        // The photo style uses the compact header, where the cashier stands without the "Cashier:
        // " label and the table has a Khmer one.
        const ThermalLayout compact = ReceiptThermalPreview::layOut(receipt(), f);
        QVERIFY(find(compact, ReceiptThermalPreview::sampleCashier()));
        QVERIFY(find(compact, QStringLiteral("លេខ តុ   : 19")));
        // The photo style leaves the order number off. receiptHeadingBar() switches it on and then
        // does find this text.
        QVERIFY(!find(compact, QStringLiteral("#101")));
        // A temporary layout is enough here, because the pointer from find() is tested before the
        // statement ends.
        QVERIFY(find(KitchenThermalPreview::layOut(kitchen(), f), QStringLiteral("Order by : CASHIER")));
        QVERIFY(find(KitchenThermalPreview::layOut(kitchen(), f), QStringLiteral("Order Time : 30-10-2026 09:18AM")));

        // An id that is not a name goes through the same path: unchanged on the receipt, in
        // capitals on the ticket.
        f.cashierId = QStringLiteral("emp-7");
        QVERIFY(find(ReceiptThermalPreview::layOut(receipt(), f), QStringLiteral("emp-7")));
        QVERIFY(find(KitchenThermalPreview::layOut(kitchen(), f), QStringLiteral("Order by : EMP-7")));

        // The widget reads the store's cashier and profile at setConfig.
        PosState state;
        // Session and profile are filled before setConfig(), because that call is when the widget
        // takes its facts. The two checks below therefore cover the way from the state to the
        // strip.
        state.session().cashierId = QStringLiteral("sreymom");
        state.profile().active.storeName = QStringLiteral("Riverside");
        KitchenThermalPreview preview(state);
        preview.setConfig(kitchen([](auto& k) { k.showStoreName = true; }));
        QVERIFY(find(preview.layout(), QStringLiteral("Order by : SREYMOM")));
        QVERIFY(find(preview.layout(), QStringLiteral("Riverside")));
    }

    // A stored logo shows as the grey placeholder, 50 px and centred; without one nothing is
    // drawn even with the switch on.
    void logoPlaceholder()
    {
        // Three cases follow: logo and switch both on, the switch on without a logo, and a logo
        // with the switch off. Only the first may draw the block.
        ThermalFacts withLogo = facts();
        withLogo.hasLogo = true;
        const auto receiptOn = receipt([](auto& r) { r.showStoreLogo = true; });
        const auto kitchenOn = kitchen([](auto& k) { k.showStoreLogo = true; });
        for (const ThermalLayout& layout :
             {ReceiptThermalPreview::layOut(receiptOn, withLogo), KitchenThermalPreview::layOut(kitchenOn, withLogo)}) {
            QCOMPARE(count(layout, Kind::logo), 1);
            const auto logo = std::find_if(layout.blocks.cbegin(), layout.blocks.cend(),
                                           [](const ThermalBlock& b) { return b.kind == Kind::logo; });
            QCOMPARE(logo->rect.size(), QSizeF(50, 50));
            // The centre is compared with half the strip width, so the check does not depend on
            // the paper size.
            QCOMPARE(logo->rect.center().x(), layout.width / 2.0);
        }
        QCOMPARE(count(ReceiptThermalPreview::layOut(receiptOn, facts()), Kind::logo), 0);
        QCOMPARE(count(KitchenThermalPreview::layOut(kitchenOn, facts()), Kind::logo), 0);
        // The unedited photo style has the logo switch off, so a stored logo alone draws nothing.
        QCOMPARE(count(ReceiptThermalPreview::layOut(receipt(), withLogo), Kind::logo), 0);

        PosState state;
        // The pixels are left unset on purpose of no consequence: the layout only needs to know
        // that an image exists, and the test never paints it.
        state.profile().storeLogoImage = QImage(8, 8, QImage::Format_RGB32);
        ReceiptThermalPreview preview(state);
        preview.setConfig(receiptOn);
        QCOMPARE(count(preview.layout(), Kind::logo), 1);
    }

    // Kitchen item sizes are 0.52 × the record's, kept between 11 and 18 px.
    void kitchenItemSize_data()
    {
        QTest::addColumn<double>("recordSize");
        QTest::addColumn<double>("shown");
        // 40 x 0.52 = 20.8 is cut to 18, and 20 x 0.52 = 10.4 is raised to 11. The last row, 28 x
        // 0.52 = 14.56, lies between the limits and stays as it is.
        QTest::newRow("40 is capped") << 40.0 << 18.0;
        QTest::newRow("20 is raised") << 20.0 << 11.0;
        QTest::newRow("28 as it is") << 28.0 << 28.0 * 0.52;
    }
    void kitchenItemSize()
    {
        QFETCH(double, recordSize);
        QFETCH(double, shown);
        // Both item formats must give the same sizes; they differ in where and how the quantity is
        // written.
        for (const QString& format : {QStringLiteral("qty_first"), QStringLiteral("name_first")}) {
            const ThermalLayout layout = KitchenThermalPreview::layOut(kitchen([&](auto& k) {
                                                                           k.itemFontSize = recordSize;
                                                                           k.itemFormat = format;
                                                                       }),
                                                                       facts());
            const ThermalBlock* name = find(layout, QStringLiteral("បាយ ភ្លៅមាន់ចៀន"));
            QVERIFY(name);
            QCOMPARE(name->fontSize, shown);
            // The modifier line takes 0.85 of the size after the limits were applied: 18 gives
            // 15.3. For 11 it gives 9.35, so the lower limit of 11 does not hold for this line.
            QCOMPARE(find(layout, QStringLiteral("+ បាយថែម (Extra Rice)"))->fontSize, shown * 0.85);
            QCOMPARE(find(layout, QStringLiteral("Note: មិនដាក់ខ្ទឹមបារាំង (No onion)"))->italic, true);
            // With the quantity first it is a bare number, otherwise it is written with an "x" and
            // a space. Either way it has the size of the item name.
            const QString quantity = format == QLatin1String("qty_first") ? QStringLiteral("1") : QStringLiteral("x 1");
            QCOMPARE(find(layout, quantity)->fontSize, shown);
        }
    }

    // A title switch that is on with an empty title draws no title but the divider after the
    // header; all three header switches off draw neither.
    void kitchenEmptyTitle()
    {
        // Builds the ticket with everything else in the header off and an empty title, so the two
        // layouts can differ only through the title switch.
        auto header = [](bool titleOn) {
            return KitchenThermalPreview::layOut(kitchen([&](auto& k) {
                                                     k.showQueueNumber = false;
                                                     k.showStoreName = k.showTableInfo = false;
                                                     k.showTicketTitle = titleOn;
                                                     k.ticketTitle.clear();
                                                 }),
                                                 facts());
        };
        const ThermalLayout on = header(true);
        const ThermalLayout off = header(false);
        // The texts agree, so the empty title adds no text block. The one extra rule counted below
        // is the whole difference.
        QCOMPARE(texts(on), texts(off));
        QCOMPARE(count(on, Kind::ticketRule), count(off, Kind::ticketRule) + 1);
        // It is the first thing on the ticket, with 6 px before the order details.
        QCOMPARE(on.blocks.first().kind, Kind::ticketRule);
        // The first block starts 20 px from the top: 6 px of torn edge and 14 px of padding, the
        // same as at the bottom end.
        QCOMPARE(on.blocks.first().rect.top(), 20.0);
        QCOMPARE(on.blocks.at(1).rect.top(), on.blocks.first().rect.bottom() + 6);
    }

    // "none" draws no column heading bar and takes no space; the 6 px after it remain.
    void receiptHeadingBar_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("labels");
        // Only "none" removes the labels. "plain" and any unknown style keep them but draw no bar
        // block, which is why bars and labels are separate columns.
        QTest::newRow("none") << QStringLiteral("none") << 0 << false;
        QTest::newRow("plain") << QStringLiteral("plain") << 0 << true;
        QTest::newRow("other text") << QStringLiteral("striped") << 0 << true;
        QTest::newRow("inverted_bar") << QStringLiteral("inverted_bar") << 1 << true;
        QTest::newRow("bordered") << QStringLiteral("bordered") << 1 << true;
        QTest::newRow("underlined") << QStringLiteral("underlined") << 1 << true;
    }
    void receiptHeadingBar()
    {
        QFETCH(QString, style);
        QFETCH(int, bars);
        QFETCH(bool, labels);
        // The order number is switched on so that the header's last row has two texts, and the
        // space below has to be measured from the lower one.
        const ThermalLayout layout = ReceiptThermalPreview::layOut(receipt([&](auto& r) {
                                                                       r.headerBarStyle = style;
                                                                       r.showOrderNumber = true;
                                                                   }),
                                                                   facts());
        QCOMPARE(count(layout, Kind::headerBar), bars);
        const ThermalBlock* label = find(layout, QStringLiteral("បរិមាណ"));
        QCOMPARE(label != nullptr, labels);
        // The compact header's last row ends, 8 px follow, then the bar, then 6 px.
        const double headerBottom = std::max(find(layout, QStringLiteral("លេខ តុ   : 19"))->rect.bottom(),
                                             find(layout, QStringLiteral("#101"))->rect.bottom());
        // Name and amount share a row but may differ in height, so the row starts at whichever
        // reaches higher.
        const double itemsTop = std::min(
            {find(layout, QStringLiteral("តែទឹកកក"))->rect.top(), find(layout, QStringLiteral("2,000"))->rect.top()});
        // Stays 0 for "none", so the items then start 8 + 0 + 6 = 14 px below the header.
        // Otherwise it is the label's height plus 8, and 4 more for "underlined".
        double bar = 0;
        if (labels)
            bar = label->rect.height() + 8 + (style == QLatin1String("underlined") ? 4 : 0);
        QVERIFY2(qAbs(itemsTop - (headerBottom + 8 + bar + 6)) < 0.01,
                 qPrintable(QStringLiteral("%1 against %2").arg(itemsTop).arg(headerBottom + 8 + bar + 6)));
        if (bars) {
            const auto box = std::find_if(layout.blocks.cbegin(), layout.blocks.cend(),
                                          [](const ThermalBlock& b) { return b.kind == Kind::headerBar; });
            // The drawn box has to be as high as the space reserved for it, otherwise it would run
            // into the items or leave a gap.
            QCOMPARE(box->rect.height(), bar);
            // On the inverted bar the labels are white, since ink on a dark bar would not be
            // readable.
            QCOMPARE(label->tone,
                     style == QLatin1String("inverted_bar") ? ThermalBlock::Tone::white : ThermalBlock::Tone::ink);
            // The bar is drawn under its labels.
            QVERIFY(box - layout.blocks.cbegin() < label - layout.blocks.constData());
        }
    }

    // Summary styles: the count row, the detailed rows, both, or neither.
    void receiptSummary_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("countRow");
        QTest::addColumn<bool>("detailed");
        QTest::newRow("photo_summary") << QStringLiteral("photo_summary") << true << false;
        QTest::newRow("detailed") << QStringLiteral("detailed") << false << true;
        QTest::newRow("both") << QStringLiteral("both") << true << true;
        QTest::newRow("other text") << QStringLiteral("compact") << false << false;
    }
    void receiptSummary()
    {
        QFETCH(QString, style);
        QFETCH(bool, countRow);
        QFETCH(bool, detailed);
        // The custom label "Count" marks the count row, so its presence cannot be confused with
        // another text on the strip.
        const ThermalLayout layout = ReceiptThermalPreview::layOut(receipt([&](auto& r) {
                                                                       r.summaryStyle = style;
                                                                       r.showSubtotal = true;
                                                                       r.totalQtyLabel = QStringLiteral("Count");
                                                                       // With dollars shown, the payment box no longer
                                                                       // holds the bare text "47,000". That leaves the
                                                                       // count row as the only place where the check below
                                                                       // can find it.
                                                                       r.paymentBoxShowUsd = true;
                                                                   }),
                                                                   facts());
        QCOMPARE(find(layout, QStringLiteral("Count")) != nullptr, countRow);
        QCOMPARE(find(layout, QStringLiteral("47,000")) != nullptr, countRow);
        QCOMPARE(find(layout, QStringLiteral("Subtotal:")) != nullptr, detailed);
        QCOMPARE(find(layout, QStringLiteral("47,000 KHR")) != nullptr, detailed);
        QCOMPARE(find(layout, QStringLiteral("TOTAL:")) != nullptr, detailed);
        // The dollar amount comes from the rate of 4,000 riel: 47,000 / 4,000 = 11.75.
        if (detailed)
            QCOMPARE(find(layout, QStringLiteral("$11.75 / 47,000 KHR"))->weight, int(QFont::Bold));
    }

    // "detailed" with both rows off still leaves its 6 px.
    void receiptDetailedGapStays()
    {
        // Uses the payment box as a marker: it follows the summary, so its top moves by exactly
        // the space the summary takes.
        auto boxTop = [](const QString& style) {
            const ThermalLayout layout = ReceiptThermalPreview::layOut(receipt([&](auto& r) {
                                                                           r.summaryStyle = style;
                                                                           r.showSubtotal = r.showDualCurrencyTotal =
                                                                               false;
                                                                       }),
                                                                       facts());
            return std::find_if(layout.blocks.cbegin(), layout.blocks.cend(),
                                [](const ThermalBlock& b) { return b.kind == Kind::paymentBox; })
                ->rect.top();
        };
        // "none" is not a known summary style and leaves nothing, which makes it the zero point.
        // With both detailed rows off, only the 6 px gap separates the two.
        QCOMPARE(boxTop(QStringLiteral("detailed")), boxTop(QStringLiteral("none")) + 6);
    }

    // The payment box: its text, width and place by alignment, corners and fill by style.
    void receiptPaymentBox_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("radius");
        // The box is 210 px wide on the wide strip and ends at the right margin, so it starts at
        // 360 - 18 - 210 = 132.
        QTest::newRow("80 right bordered") << "auto"
                                           << "right"
                                           << "bordered" << 360.0 - 18 - 210 << 210.0 << 2.0;
        // "left" is not a known alignment and is treated like "right": 290 - 12 - 190 = 88. The
        // narrow strip has a box of 190 px, and "rounded" gives the larger corner radius.
        QTest::newRow("58 other text rounded") << "58mm"
                                               << "left"
                                               << "rounded" << 290.0 - 12 - 190 << 190.0 << 6.0;
        // Centred on the strip: (360 - 210) / 2 = 75 px on either side.
        QTest::newRow("80 centre shaded") << "80mm"
                                          << "center"
                                          << "shaded" << (360.0 - 210) / 2 << 210.0 << 2.0;
        // The full width is what the margins leave: 290 - 2 x 12 = 266, starting at the left
        // margin.
        QTest::newRow("58 full width") << "58mm"
                                       << "full_width"
                                       << "bordered" << 12.0 << 266.0 << 2.0;
    }
    void receiptPaymentBox()
    {
        QFETCH(QString, paper);
        QFETCH(QString, alignment);
        QFETCH(QString, style);
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(double, radius);
        const ThermalLayout layout = ReceiptThermalPreview::layOut(receipt([&](auto& r) {
                                                                       r.paperWidth = paper;
                                                                       r.paymentBoxAlignment = alignment;
                                                                       r.paymentBoxStyle = style;
                                                                       // Emptied to bring up the "QR PAY" fallback, which
                                                                       // is looked for below.
                                                                       r.paymentBoxMethod.clear();
                                                                       r.paymentBoxShowUsd = false;
                                                                       // The detailed summary writes its amounts with a
                                                                       // currency and has no count row. The bare "47,000"
                                                                       // looked up below can then only be the amount in the
                                                                       // box.
                                                                       r.summaryStyle = QStringLiteral("detailed");
                                                                   }),
                                                                   facts());
        const auto box = std::find_if(layout.blocks.cbegin(), layout.blocks.cend(),
                                      [](const ThermalBlock& b) { return b.kind == Kind::paymentBox; });
        QVERIFY(box != layout.blocks.cend());
        QCOMPARE(box->rect.left(), left);
        QCOMPARE(box->rect.width(), width);
        QCOMPARE(box->radius, radius);
        QCOMPARE(box->style, style);
        const ThermalBlock* method = find(layout, QStringLiteral("QR PAY"));
        const ThermalBlock* amount = find(layout, QStringLiteral("47,000"));
        QVERIFY(method && amount);
        QCOMPARE(method->letterSpacing, 0.5);
        // Method and amount stand at opposite ends of the box, each 10 px inside it, whatever the
        // alignment of the box itself.
        QCOMPARE(method->rect.left(), left + 10);
        QCOMPARE(amount->rect.right(), left + width - 10);
        QVERIFY(box->rect.contains(method->rect) && box->rect.contains(amount->rect));
        // The two texts may differ in height, so the 5 px of padding are measured to the one that
        // reaches higher.
        QCOMPARE(box->rect.top() + 5, std::min(method->rect.top(), amount->rect.top()));
    }

    // Fields the receipt preview does not show change nothing on the strip.
    void receiptInertFields_data()
    {
        // Chooses the record to start from: the standard preset with the stacked header, or the
        // minimalist one with the compact header.
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<ReceiptEdit>("edit");
        // Taking the edit as a ReceiptEdit turns each lambda into the column's exact type. QTest
        // compares the type of streamed data with the column and would refuse a bare lambda.
        auto row = [](const char* name, ReceiptEdit edit, bool stacked = false) {
            QTest::newRow(name) << stacked << edit;
        };
        // Switches are flipped and not set to a fixed value, so each row changes the record
        // whatever the preset holds. Where a fixed value is used, the test itself makes sure that
        // it differs.
        row("presetName", [](auto& r) { r.presetName = QStringLiteral("custom"); });
        row("showHeader", [](auto& r) { r.showHeader = false; });
        row("orderNumberLabel", [](auto& r) { r.orderNumberLabel = QStringLiteral("No. "); });
        row("showServiceType", [](auto& r) { r.showServiceType = !r.showServiceType; });
        row("serviceTypeLabel", [](auto& r) { r.serviceTypeLabel = QStringLiteral("Kind: "); });
        row("showCustomerInfo", [](auto& r) { r.showCustomerInfo = !r.showCustomerInfo; });
        row("headerBarHeight", [](auto& r) { r.headerBarHeight = 60; });
        row("showItemModifiers", [](auto& r) { r.showItemModifiers = !r.showItemModifiers; });
        row("showItemNotes", [](auto& r) { r.showItemNotes = !r.showItemNotes; });
        row("showItemDeductUnit", [](auto& r) { r.showItemDeductUnit = !r.showItemDeductUnit; });
        row("showItemDiscount", [](auto& r) { r.showItemDiscount = !r.showItemDiscount; });
        row("showItemDivider", [](auto& r) { r.showItemDivider = !r.showItemDivider; });
        row("itemDividerStyle", [](auto& r) { r.itemDividerStyle = QStringLiteral("solid"); });
        row("showTotalQty", [](auto& r) { r.showTotalQty = !r.showTotalQty; });
        row("showDiscount", [](auto& r) { r.showDiscount = !r.showDiscount; });
        row("showTax", [](auto& r) { r.showTax = !r.showTax; });
        row("showCashReceived", [](auto& r) { r.showCashReceived = !r.showCashReceived; });
        row("showCashChange", [](auto& r) { r.showCashChange = !r.showCashChange; });
        row("primaryCurrency", [](auto& r) { r.primaryCurrency = QStringLiteral("USD"); });
        row("paymentBoxShowAmount", [](auto& r) { r.paymentBoxShowAmount = !r.paymentBoxShowAmount; });
        row("blankSpaceLines", [](auto& r) { r.blankSpaceLines = 7; });
        row("autoCut", [](auto& r) { r.autoCut = !r.autoCut; });
        // The last three rows hold for the stacked header only. On the compact one the order
        // number does appear when it is switched on, as receiptHeadingBar() shows.
        row(
            "stacked cashierLabel", [](auto& r) { r.cashierLabel = QStringLiteral("By: "); }, true);
        row(
            "stacked tableInfoLabel", [](auto& r) { r.tableInfoLabel = QStringLiteral("T: "); }, true);
        row(
            "stacked showOrderNumber", [](auto& r) { r.showOrderNumber = !r.showOrderNumber; }, true);
    }
    void receiptInertFields()
    {
        QFETCH(bool, stacked);
        QFETCH(ReceiptEdit, edit);
        // Every block shown, so that a field that leaked into any of them would show.
        ReceiptTemplateConfig base = stacked ? ReceiptTemplateConfig::standard() : ReceiptTemplateConfig::minimalist();
        base.showStoreLogo = base.showStoreName = base.showStoreAddress = base.showStorePhone = true;
        base.showTicketTitle = base.showPaymentBox = base.showPoweredBy = true;
        base.ticketTitle = QStringLiteral("RECEIPT");
        // Brings both the count row and the detailed rows onto the strip, so a field leaking into
        // either of them changes the layout.
        base.summaryStyle = QStringLiteral("both");
        base.showSubtotal = base.showDualCurrencyTotal = true;
        ReceiptTemplateConfig changed = base;
        edit(changed);
        // An edit that happens to set the value already there would make the comparison below pass
        // without testing anything.
        QVERIFY(!(changed == base));
        ThermalFacts f = facts();
        f.hasLogo = true;
        // Compares the complete layouts, so a change in any compared property of a block counts,
        // not only in its text.
        QCOMPARE(ReceiptThermalPreview::layOut(changed, f), ReceiptThermalPreview::layOut(base, f));
    }

    // The streamed values are wrapped in KitchenEdit explicitly, since the column accepts only
    // that type and not a lambda.
    void kitchenInertFields_data()
    {
        QTest::addColumn<KitchenEdit>("edit");
        QTest::newRow("presetName") << KitchenEdit([](auto& k) { k.presetName = QStringLiteral("custom"); });
        QTest::newRow("showItemDeductUnit")
            << KitchenEdit([](auto& k) { k.showItemDeductUnit = !k.showItemDeductUnit; });
        QTest::newRow("blankSpaceLines") << KitchenEdit([](auto& k) { k.blankSpaceLines = 9; });
        QTest::newRow("autoCut") << KitchenEdit([](auto& k) { k.autoCut = !k.autoCut; });
    }
    void kitchenInertFields()
    {
        QFETCH(KitchenEdit, edit);
        // Works like receiptInertFields(), from the standard ticket with logo and customer
        // information switched on, so that those blocks are compared too.
        KitchenOrderTemplateConfig base = KitchenOrderTemplateConfig::standard();
        base.showStoreLogo = base.showCustomerInfo = true;
        KitchenOrderTemplateConfig changed = base;
        edit(changed);
        QVERIFY(!(changed == base));
        ThermalFacts f = facts();
        f.hasLogo = true;
        QCOMPARE(KitchenThermalPreview::layOut(changed, f), KitchenThermalPreview::layOut(base, f));
    }

    // The torn edges, point by point, for a band of 20 px (three teeth, the last cut off).
    void tornEdges_data()
    {
        QTest::addColumn<bool>("top");
        QTest::addColumn<TornEdgeTrace>("trace");
        QTest::addColumn<QPolygonF>("points");
        // Teeth are 8 px apart, with tips at x = 4, 12 and 20. In 20 px that makes two and a half,
        // so the third runs on to x = 24 before the outline returns to 20. Tips reach y = 0, the
        // valleys lie at 4 and the paper starts at 6.
        QTest::newRow("ticket top") << true << TornEdgeTrace::ticket
                                    << QPolygonF({{0, 6}, {4, 0}, {8, 4}, {12, 0}, {16, 4}, {20, 0}, {24, 4}, {20, 6}});
        // The same outline upside down, each y becoming 6 - y: tips at 6, valleys at 2 and the
        // paper side at 0.
        QTest::newRow("ticket bottom") << false << TornEdgeTrace::ticket
                                       << QPolygonF(
                                              {{0, 0}, {4, 6}, {8, 2}, {12, 6}, {16, 2}, {20, 6}, {24, 2}, {20, 0}});
        // The receipt begins in a valley at y = 4, not at the paper side, and closes along y = 6
        // from right to left.
        QTest::newRow("receipt top")
            << true << TornEdgeTrace::receipt
            << QPolygonF({{0, 4}, {4, 0}, {8, 4}, {12, 0}, {16, 4}, {20, 0}, {24, 4}, {20, 6}, {0, 6}});
        // This edge is traced from the right, so it is the left end that overshoots: from x = 20
        // the teeth run down to x = -8. They are 4 px deep and their valleys touch the paper side
        // at y = 0.
        QTest::newRow("receipt bottom")
            << false << TornEdgeTrace::receipt
            << QPolygonF({{0, 0}, {20, 0}, {20, 4}, {16, 0}, {12, 4}, {8, 0}, {4, 4}, {0, 0}, {-4, 4}, {-8, 0}});
    }
    void tornEdges()
    {
        QFETCH(bool, top);
        QFETCH(TornEdgeTrace, trace);
        QFETCH(QPolygonF, points);
        // Compares the order of the points as well as their places, so the same shape traced from
        // another corner would fail.
        QCOMPARE(TornEdgePainter::polygon(top, trace, 20), points);
    }

    // On screen: the widget is transparent round a white strip whose top edge has teeth.
    void paintsStripWithTornEdges()
    {
        PosState state;
        QWidget ground;
        ground.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(40, 40, 40));
        ground.setPalette(palette);
        // Created with the ground as parent, which also deletes it; the pointer must not be
        // wrapped or deleted here.
        auto* preview = new ReceiptThermalPreview(state, &ground);
        preview->setConfig(receipt());
        ground.resize(preview->sizeHint() + QSize(40, 0));
        // The widget gets 40 px more than it asks for, to check that the strip is centred and not
        // stretched or kept at the left.
        preview->setGeometry(QRect(QPoint(0, 0), preview->sizeHint() + QSize(40, 0)));
        const QImage shot = ground.grab().toImage();
        const int left = 20 + 8; // centred in the 40 px wider widget, inside the shadow room
        const int top = 8;
        // Asks for pure white, so the sample points below keep away from the slanted sides of the
        // teeth, where smoothing could mix in the ground.
        auto isWhite = [&](int x, int y) { return shot.pixelColor(x, y) == QColor(Qt::white); };
        // The points follow the receipt's top outline in tornEdges(): a tip at x = 4 and a valley
        // at x = 8, y = 4. So y = 3 is paper under the tip, y = 1 is open above the valley, and y
        // = 5 is paper below it.
        QVERIFY(isWhite(left + 4, top + 3));   // a tooth
        QVERIFY(!isWhite(left + 8, top + 1));  // between two teeth the ground shows
        QVERIFY(isWhite(left + 8, top + 5));   // below the teeth the paper is whole
        QVERIFY(!isWhite(left - 6, top + 40)); // beside the strip
        QVERIFY(isWhite(left + 2, top + 40));  // the margin of the paper
        // Rounded up like the size hint, so the last check below adds up: 8 px above the strip,
        // the rounded height, and 8 px below.
        const int bottom = top + int(std::ceil(preview->layout().height));
        QVERIFY(!isWhite(left + 2, bottom + 4)); // below the strip
        QCOMPARE(preview->sizeHint().height(), bottom + 8);
    }

    // Pictures of both previews for each preset over the designer's dark ground, beside the
    // test print of the same record as the printer renders it.
    void look_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("bareStore");
        // The names are those of the presets, and look() requires a receipt preset for each of
        // them.
        for (const char* name : {"photo_style", "standard", "compact_58mm", "minimalist"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        // No store name and nobody signed in: the fallbacks on the strip and on paper.
        QTest::newRow("standard-bare") << QStringLiteral("standard") << true;
    }
    void look()
    {
        // An ordinary run skips this test. With the variable set it writes pictures for a person
        // to look at; beyond that it checks only that the presets exist and the files could be
        // saved.
        if (qEnvironmentVariableIsEmpty("KIRRALO_SCREENSHOTS"))
            QSKIP("set KIRRALO_SCREENSHOTS to a folder to see the previews");
        QFETCH(QString, preset);
        QFETCH(bool, bareStore);
        PosState state;
        // A café that counts in riel, as the sample amounts do.
        StoreProfile::Details& store = state.profile().webadmin;
        store.storeName = QStringLiteral("ហាងកាហ្វេ Kirralo");
        store.storeAddress = QStringLiteral("ផ្លូវ 240, Phnom Penh");
        store.storePhone = QStringLiteral("012 345 678");
        // With riel as base currency and a rate of 4,000, the sample total of 47,000 comes to
        // 11.75 dollars on paper, the same as the preview shows.
        store.baseCurrency = QStringLiteral("KHR");
        store.exchangeRate = 4000;
        state.profile().overrideStoreProfile = false;
        // Runs after the store details are filled in and before the bare case empties the active
        // name, which is the one the preview reads.
        state.profile().activate();
        QImage logo(96, 96, QImage::Format_RGB32);
        logo.fill(QColor(0x6D, 0x4C, 0x41));
        state.profile().storeLogoImage = logo;
        state.session().cashierId = QStringLiteral("dara");
        if (bareStore) {
            state.profile().active.storeName.clear();
            state.session().cashierId.clear();
        }
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Taken after the bare case has cleared its fields. Both sample documents use these facts,
        // so paper and strip are given the same store, cashier and time.
        const ThermalFacts f = ThermalFacts::of(state);

        DocumentRenderContext context;
        context.language = QStringLiteral("en");
        context.storeLogo = logo;
        // Depends on the currency and rate set above, so it has to be taken after them.
        context.money = state.profile().money();

        const auto receiptRecord = ReceiptTemplateConfig::preset(preset);
        QVERIFY(receiptRecord);
        ReceiptThermalPreview receiptPreview(state);
        receiptPreview.setConfig(*receiptRecord);
        // The narrow paper is chosen by the same exact "58mm" comparison that stripWidth() is
        // tested for, so both pictures of a row agree on the width.
        const QImage receiptPaper = DocumentRenderer::renderImage(
            receiptDocument(*receiptRecord, f), receiptRecord->paperWidth == QLatin1String("58mm"), true, context);
        saveBeside(receiptPreview, receiptPaper, QStringLiteral("thermal-receipt-") + name);

        // A preset name without a ticket version is no failure; only the receipt picture is then
        // written for that row.
        if (const auto kitchenRecord = KitchenOrderTemplateConfig::preset(preset)) {
            KitchenThermalPreview kitchenPreview(state);
            const KitchenOrderTemplateConfig shown = *kitchenRecord;
            kitchenPreview.setConfig(shown);
            const QImage ticketPaper = DocumentRenderer::renderImage(
                kitchenDocument(shown, f), shown.paperWidth == QLatin1String("58mm"), false, context);
            saveBeside(kitchenPreview, ticketPaper, QStringLiteral("thermal-kitchen-") + name);
        }
    }
};

KIRRALO_TEST_MAIN(TestThermalPreview)
} // namespace test_thermal_preview
#include "test_thermal_preview.moc"
