/*
 * Draws one label per unit of an order line and wraps the picture in the command language of the
 * label printer. generateLabelBytes() has drawLabel() paint the picture, then hands it to the
 * converter that the settings name. The TSPL, ZPL and EPL converters take their pixel rows from
 * bitmap(), while the ESC/POS one goes through EscPosBuilder. Drawing and conversion must use the
 * same LabelSettings, since both derive the label's size in dots from them. A label without width
 * or height gives empty bytes at each stage.
 */
#include "printing/item_label.h"

#include "l10n/word_breaks.h"
#include "printing/escpos_builder.h"
#include "shell/app_fonts.h"

#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// Blank dots kept at the left and right edges; a label 320 dots wide leaves 296 for text.
constexpr int kMargin = 12;

// Millimetres to dots, truncated towards zero.
int dots(double mm) { return int(std::trunc(mm * 8.0)); }

// Millimetres written without decimals, a half rounded upwards.
QByteArray wholeMm(double mm) { return QByteArray::number(qint64(std::floor(mm + 0.5))); }

// The size is given in pixels and converted through the device's resolution: 28 pixels at 96 dots
// per inch become 21 points. Both lower limits guard the arithmetic, as a font size must be
// positive and the resolution is a divisor.
QFont labelFont(double pixels, int weight, const QPaintDevice& device)
{
    QFont font;
    font.setFamilies({QStringLiteral("NotoSansKhmer"), QStringLiteral("NotoSansKhmer"), QStringLiteral("Arial"),
                      QStringLiteral("monospace")});
    // Point size for the device's resolution, so that fractional pixel sizes stay fractional.
    font.setPointSizeF(std::max(pixels, 1.0) * 72.0 / std::max(device.logicalDpiY(), 1));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text set in lines no wider than width (one unlimited line when width is negative), drawn with
// its top-left at (x, y) and aligned within the width. Returns the height used and the widest
// line through naturalWidth.
double drawText(QPainter& painter, const QString& text, const QFont& font, double x, double y, double width,
                Qt::Alignment align, double* naturalWidth = nullptr)
{
    QTextLayout layout(WordBreaks::marked(text), font, painter.device());
    QTextOption option(align);
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A negative width means no wrapping, so the line gets a width that no label text reaches.
        // A width from 0 up is held to at least 1 so that the layout can still make progress.
        line.setLineWidth(width < 0 ? 1e6 : std::max(width, 1.0));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    if (naturalWidth)
        *naturalWidth = widest;
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(x, y));
    return height;
}

// Measures without painting, so that text for the right edge can be placed before it is drawn. It
// needs the same font and device as the drawing, or the text would miss the margin.
double naturalWidth(const QString& text, const QFont& font, const QPaintDevice& device)
{
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(&device));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e6);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

QString money(const LabelContext& context, double amount) { return context.money.formatPrice(amount); }
} // namespace

int LabelSettings::widthDots() const { return dots(widthMm); }

int LabelSettings::heightDots() const { return dots(heightMm); }

int LabelSettings::shiftDots() const { return dots(shiftXMm); }

// Rounded up to whole bytes: 320 dots take 40 bytes and 323 take 41. A negative width gives 0.
int LabelSettings::bytesPerRow() const { return std::max(0, (widthDots() + 7) / 8); }

// A part of a unit gets a label of its own: 2 gives 2, 2.5 gives 3 and 0.5 gives 1. Zero, negative
// and non-finite quantities give none.
int ItemLabel::labelCount(const ReceiptData& item)
{
    const double quantity = ReceiptDataReader::number(item, "qty", 0.0);
    if (!std::isfinite(quantity) || quantity <= 0)
        return 0;
    // A hair below a whole number (3 × 0.1 sums) counts as that number, not one more.
    return std::max(1, int(std::ceil(quantity - 1e-9)));
}

// Paints from top to bottom, with y as the top of the next block; each block adds the height it
// used, so wrapped text pushes down what follows. unit and quantity are only printed, as in "2/3";
// the caller makes one call per label.
QImage ItemLabel::drawLabel(const ReceiptData& item, int unit, int quantity, const ReceiptData& document,
                            const LabelContext& context)
{
    const int W = context.settings.widthDots();
    const int H = context.settings.heightDots();
    if (W <= 0 || H <= 0)
        return {};
    AppFonts::registerBundledFonts();
    // The image has to exist before the first font is made, because labelFont() reads its
    // resolution.
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const double F = context.settings.fontScale();
    const double usable = W - 2 * kMargin;
    auto font = [&](double nominal, int weight) { return labelFont(nominal * F, weight, image); };

    const QString storeName = ReceiptDataReader::text(document, "storeName", QStringLiteral("KIRRALO"));
    const QString orderNumber = ReceiptDataReader::text(document, "orderNumber");
    const QString serviceType = ReceiptDataReader::text(document, "serviceType");
    // Trimmed so that a number made of spaces counts as none and the line below shows the service
    // type instead.
    const QString waitingNumber = ReceiptDataReader::text(document, "waitingNumber").trimmed();
    // The context's setting is passed as the fallback for a document without its own flag.
    const bool printWaiting =
        ReceiptDataReader::flag(document, "printOrderWaitingNumber", context.printOrderWaitingNumber);

    double y = 13; // top 8 plus 5
    y += drawText(painter, storeName, font(22, 900), kMargin, y, usable, Qt::AlignHCenter);

    if (printWaiting && !waitingNumber.isEmpty())
        y += drawText(painter, QStringLiteral("Waiting: ") + waitingNumber + QStringLiteral(" | Order: ") + orderNumber,
                      font(18, 900), kMargin, y, usable, Qt::AlignHCenter);
    else
        y += drawText(painter, QStringLiteral("Order: ") + orderNumber + QStringLiteral(" | ") + serviceType,
                      font(18, 400), kMargin, y, usable, Qt::AlignHCenter);
    y += 10;

    // Item row: the name wraps on the left, the unit count stays on one line at the right edge.
    {
        const QFont rowFont = font(28, 700);
        // On the second of three labels this reads "2/3".
        const QString count = QString::number(unit) + QLatin1Char('/') + QString::number(quantity);
        const double countWidth = naturalWidth(count, rowFont, image);
        // On a label 320 dots wide the name wraps at 176 and so ends at dot 188 at the latest. The
        // count is right-aligned to dot 308, which leaves it 120 dots before the two would touch.
        const double left =
            drawText(painter, ReceiptDataReader::text(item, "name"), rowFont, kMargin, y, W - 144, Qt::AlignLeft);
        const double right = drawText(painter, count, rowFont, W - kMargin - countWidth, y, -1, Qt::AlignLeft);
        // The taller side sets the row's height, so a name of several lines pushes the price down.
        y += std::max(left, right) + 5;
    }

    // Price row: the price on the left, the discount (when there is one) on the right.
    {
        const QFont rowFont = font(22, 400);
        const double discount = ReceiptDataReader::number(item, "discountValue", 0.0);
        QString discountText;
        if (discount > 0) {
            // A percentage is rounded to a whole number, 12.5 giving "Disc: 13%"; other discounts
            // are printed as money.
            if (ReceiptDataReader::discountType(item) == DiscountType::percentage)
                discountText = QStringLiteral("Disc: ") + QString::number(std::llround(discount)) + QLatin1Char('%');
            else
                discountText = QStringLiteral("Disc: ") + money(context, discount);
        }
        const double rightWidth = discountText.isEmpty() ? 0 : naturalWidth(discountText, rowFont, image);
        // The price gets what the discount leaves, less a gap of 8: with 296 usable dots and a
        // discount 90 wide, that is 198. The lower limit of 1 matters because drawText() reads a
        // negative width as no wrapping at all.
        const double leftWidth = std::max(1.0, usable - rightWidth - (rightWidth > 0 ? 8 : 0));
        const double left =
            drawText(painter, QStringLiteral("Price: ") + money(context, ReceiptDataReader::number(item, "unitPrice")),
                     rowFont, kMargin, y, leftWidth, Qt::AlignLeft);
        const double right = discountText.isEmpty()
            ? 0
            : drawText(painter, discountText, rowFont, W - kMargin - rightWidth, y, -1, Qt::AlignLeft);
        y += std::max(left, right);
    }

    for (const QString& modifier : ReceiptDataReader::textList(item, "modifiers"))
        y += drawText(painter, QStringLiteral(" + ") + modifier, font(20, 400), kMargin, y, usable, Qt::AlignLeft);

    const QString comment = ReceiptDataReader::text(item, "comment");
    // The note comes last, so its height is not added to y. A block placed after it would have to
    // add it first.
    if (!comment.isEmpty())
        drawText(painter, QStringLiteral(" Note: ") + comment, font(20, 900), kMargin, y, usable, Qt::AlignLeft);

    painter.end();
    return image; // whatever ran past H is cut off by the image's own edge
}

QByteArray ItemLabel::bitmap(const QImage& image, const LabelSettings& settings)
{
    const int W = settings.widthDots();
    const int H = settings.heightDots();
    if (W <= 0 || H <= 0)
        return {};
    // A fresh sheet of exactly the label's size makes the packed rows match the byte and row
    // counts that the converters announce, whatever the size of the image. A larger image is
    // cropped, a smaller one is padded with white, and a null one gives a blank label.
    QImage paper(W, H, QImage::Format_ARGB32);
    paper.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
    }
    return EscPosBuilder::packRows(paper);
}

QByteArray ItemLabel::convertImageToTSPLBitmap(const QImage& image, const LabelSettings& settings)
{
    const QByteArray rows = bitmap(image, settings);
    if (rows.isEmpty())
        return {};
    // Positive or negative, the shift is sent as the origin of the label; at zero the command is
    // left out.
    const int S = settings.shiftDots();
    QByteArray job;
    job += "SIZE " + wholeMm(settings.widthMm) + " mm, " + wholeMm(settings.heightMm) + " mm\r\n";
    job += "GAP 2 mm, 0\r\n";
    job += "DIRECTION 1\r\n";
    if (S != 0)
        job += "REFERENCE " + QByteArray::number(S) + ",0\r\n";
    // The printer's image buffer has to be cleared before the bitmap is written into it, or an
    // earlier label could show through.
    job += "CLS\r\n";
    // The raw rows follow the last comma directly, and the printer counts them by these two
    // numbers: a label of 40 by 30 mm announces 40 bytes by 240 rows, so exactly 9600 bytes have
    // to follow.
    job += "BITMAP 0,0," + QByteArray::number(settings.bytesPerRow()) + ',' + QByteArray::number(settings.heightDots())
        + ",0,";
    job += rows;
    job += "\r\nPRINT 1,1\r\n";
    return job;
}

QByteArray ItemLabel::convertImageToZPLGraphics(const QImage& image, const LabelSettings& settings)
{
    const QByteArray rows = bitmap(image, settings);
    if (rows.isEmpty())
        return {};
    const int B = settings.bytesPerRow();
    const int H = settings.heightDots();
    // The multiplication is done in 64 bits so that a large label cannot overflow an int.
    const QByteArray total = QByteArray::number(qint64(B) * H);
    QByteArray job;
    job += "^XA\r\n";
    job += "^LH" + QByteArray::number(settings.shiftDots()) + ",0\r\n";
    // The totals count bitmap bytes, not the hex digits that carry them: 40 bytes by 240 rows are
    // announced as 9600, although each row is written as 80 digits. Line ends are not counted
    // either.
    job += "^FO0,0^GFA," + total + ',' + total + ',' + QByteArray::number(B) + ',';
    for (int row = 0; row < H; ++row)
        job += rows.mid(qsizetype(row) * B, B).toHex().toUpper() + "\r\n";
    job += "^FS\r\n^PQ1\r\n^XZ\r\n";
    return job;
}

QByteArray ItemLabel::convertImageToEPLGraphics(const QImage& image, const LabelSettings& settings)
{
    const QByteArray rows = bitmap(image, settings);
    if (rows.isEmpty())
        return {};
    QByteArray job;
    // The leading line break ends any unfinished command line, and N clears the image buffer
    // before the graphic goes in.
    job += "\r\nN\r\n";
    job += "GW" + QByteArray::number(settings.shiftDots()) + ",0," + QByteArray::number(settings.bytesPerRow()) + ','
        + QByteArray::number(settings.heightDots()) + ',';
    job += rows;
    job += "\r\nP1\r\n";
    return job;
}

// Builds its own sheet instead of calling bitmap(), because the builder takes a picture and packs
// the rows itself.
QByteArray ItemLabel::convertImageToEscPos(const QImage& image, const LabelSettings& settings)
{
    const int W = settings.widthDots();
    const int H = settings.heightDots();
    if (W <= 0 || H <= 0)
        return {};
    QImage paper(W, H, QImage::Format_ARGB32);
    paper.fill(Qt::white);
    if (!image.isNull()) {
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
    }
    EscPosBuilder builder;
    // The reset has to lead the job, as the printer would otherwise keep the alignment and modes
    // of an earlier one.
    QByteArray job = builder.reset();
    job += builder.imageRaster(paper); // one command of the label's full height
    job += builder.cut();
    return job;
}

QByteArray ItemLabel::generateLabelBytes(const ReceiptData& item, int unit, int quantity, const ReceiptData& document,
                                         const LabelContext& context)
{
    // Only a label without width or height gives a null image, and then no command is sent at all.
    const QImage image = drawLabel(item, unit, quantity, document, context);
    if (image.isNull())
        return {};
    switch (labelLanguageOf(context.settings.language)) {
    case LabelLanguage::tspl: return convertImageToTSPLBitmap(image, context.settings);
    case LabelLanguage::zpl: return convertImageToZPLGraphics(image, context.settings);
    case LabelLanguage::epl: return convertImageToEPLGraphics(image, context.settings);
    // ESC/POS leaves the switch and shares the return below it, which also serves as the way out
    // for a value outside the enumeration.
    case LabelLanguage::escPos: break;
    }
    return convertImageToEscPos(image, context.settings);
}
