/*
 * Draws a document in two passes and packs the picture into an ESC/POS job. A job starts at
 * generateReceiptBytes(), which has renderImage() run layoutContent() once without a painter to
 * learn the height and once more to paint, then sends the result in strips. Both passes get the
 * same state, document and context, because the height found by the first sizes the picture of the
 * second. The alignment remembered by the job's builder carries over from strip to strip.
 */
#include "printing/document_renderer.h"

#include "models/quantity_text.h"

#include "models/payment_kind.h"
#include "printing/escpos_builder.h"
#include "printing/kitchen_ticket_layout.h"
#include "printing/membership_receipt_layout.h"
#include "printing/order_pass_ticket_layout.h"
#include "printing/raster_canvas.h"
#include "printing/receipt_layout.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"

#include <QPainter>
#include <cmath>
#include <stdexcept>

namespace {
// Every canvas uses this resolution, so fonts measure the same in the measure and draw passes.
constexpr int kDotsPerMeter = 3780; // 96 dots per inch

QString businessDateText(const ReceiptData& document)
{
    const QString raw = ReceiptDataReader::text(document, "orderDate");
    // An empty date is returned as it is and does not reach the parser.
    if (raw.isEmpty())
        return raw;
    return DateHelper::formatDateTime(DateHelper::parseUtcToTz7(raw));
}
} // namespace

DocumentRenderState DocumentRenderState::fromDocument(const ReceiptData& document, bool is58mm)
{
    DocumentRenderState s;
    s.storeName = ReceiptDataReader::text(document, "storeName", QStringLiteral("KIRRALO"));
    s.orderNumber = ReceiptDataReader::text(document, "orderNumber");
    s.orderDateText = businessDateText(document);
    s.serviceType = ReceiptDataReader::text(document, "serviceType");
    s.paymentMethod = ReceiptDataReader::text(document, "paymentMethod");
    s.cashier = ReceiptDataReader::text(document, "cashierId");
    s.items = ReceiptDataReader::list(document, "receiptItems");
    s.dashLine = QString(is58mm ? 56 : 85, QLatin1Char('-'));
    return s;
}

// Membership and order pass are tested before isReceipt, so such a document keeps its own layout
// even in a kitchen job: an order-pass document with isReceipt false gives orderPassTicket, not
// kitchenTicket.
DocumentRenderer::Layout DocumentRenderer::chooseLayout(const ReceiptData& document, bool isReceipt)
{
    if (ReceiptDataReader::flag(document, "isMembershipActivity"))
        return Layout::membershipReceipt;
    if (isText(ReceiptDataReader::text(document, "paymentMethod"), PaymentKind::orderPass))
        return Layout::orderPassTicket;
    if (!isReceipt)
        return Layout::kitchenTicket;
    return Layout::customerReceipt;
}

ReceiptTemplateConfig DocumentRenderer::receiptTemplateFor(const ReceiptData& document,
                                                           const DocumentRenderContext& context)
{
    // The record is read only after the tests before it hold, so a document that is no object,
    // lacks the key or holds null there falls back to the context's record.
    if (document.is_object() && document.contains("receiptTemplate") && !document["receiptTemplate"].is_null())
        return ReceiptTemplateConfig::fromJson(document["receiptTemplate"]);
    return context.receiptTemplate;
}

// Used for the drawing and again for the feed and cut, so both follow the same record.
KitchenOrderTemplateConfig DocumentRenderer::kitchenTemplateFor(const ReceiptData& document,
                                                                const DocumentRenderContext& context)
{
    if (document.is_object() && document.contains("kitchenTemplate") && !document["kitchenTemplate"].is_null())
        return KitchenOrderTemplateConfig::fromJson(document["kitchenTemplate"]);
    return context.kitchenTemplate;
}

double DocumentRenderer::layoutContent(RasterCanvas& canvas, const DocumentRenderState& state,
                                       const ReceiptData& document, bool isReceipt,
                                       const DocumentRenderContext& context)
{
    // The picture is created with undefined pixels, so this fill has to come before any drawing.
    // The height only has to exceed the picture's, since painting stops at its edge.
    if (canvas.painting())
        canvas.painter()->fillRect(QRectF(0, 0, canvas.width(), 99999), Qt::white);
    switch (chooseLayout(document, isReceipt)) {
    case Layout::kitchenTicket:
        return KitchenTicketLayout::layout(canvas, state, document, kitchenTemplateFor(document, context), context);
    case Layout::membershipReceipt: return MembershipReceiptLayout::layout(canvas, state, document, isReceipt, context);
    case Layout::orderPassTicket: return OrderPassTicketLayout::layout(canvas, state, document, context);
    case Layout::customerReceipt: break;
    }
    return ReceiptLayout::layout(canvas, state, document, receiptTemplateFor(document, context), context);
}

QImage DocumentRenderer::renderImage(const ReceiptData& document, bool is58mm, bool isReceipt,
                                     const DocumentRenderContext& context, CanvasTranscript* transcript)
{
    AppFonts::registerBundledFonts();
    const int width = is58mm ? 384 : 576;
    const DocumentRenderState state = DocumentRenderState::fromDocument(document, is58mm);

    RasterCanvas measure(width, nullptr);
    // The fraction is dropped: a layout of 812.7 gives 812 rows, and one of 0.6 gives 0 and ends
    // in the null image.
    const int height = int(layoutContent(measure, state, document, isReceipt, context));
    if (height < 1)
        return {};

    QImage picture(width, height, QImage::Format_RGB32);
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
    // No fill here: every layout starts on the paper layoutContent() paints white.
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    RasterCanvas canvas(width, &painter);
    // The draw pass takes over layouts from the measure pass, so measure has to have run by now.
    canvas.reuseLayoutsOf(measure);
    // Attached to this canvas alone, so the measure pass adds nothing to the transcript.
    canvas.recordInto(transcript);
    layoutContent(canvas, state, document, isReceipt, context);
    painter.end();
    return picture;
}

QByteArray DocumentRenderer::rasterCommands(const QImage& source, EscPosBuilder& builder)
{
    const bool direct = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32;
    // Converted once here, since packRows() would otherwise copy and convert every strip on its
    // own.
    const QImage picture = direct ? source : source.convertToFormat(QImage::Format_ARGB32);
    const int widthBytes = (picture.width() + 7) / 8;
    QByteArray bytes;
    // Sixteen spare bytes a strip cover the commands: 3 for the alignment, 2 for FS . and 8 for
    // the raster header. A picture of 450 rows gets room for three strips, of 200, 200 and 50
    // rows.
    bytes.reserve(qsizetype(widthBytes) * picture.height() + 16 * (picture.height() / stripRows + 1));
    for (int top = 0; top < picture.height(); top += stripRows) {
        const int rows = std::min(stripRows, picture.height() - top);
        bytes.append(builder.imageRaster(picture, top, rows));
    }
    return bytes;
}

QByteArray DocumentRenderer::generateReceiptBytes(const ReceiptData& document, bool is58mm, bool isReceipt,
                                                  const DocumentRenderContext& context, DocumentJobOptions options)
{
    EscPosBuilder builder(EscPosProfile::defaultProfile());
    // The reset puts printer and builder on left alignment together, so the first strip sends the
    // centring command.
    QByteArray bytes = builder.reset();

    const QImage picture = renderImage(document, is58mm, isReceipt, context);
    if (picture.isNull())
        throw std::runtime_error("the document has no height to print");
    bytes.append(rasterCommands(picture, builder));

    // The test is on isReceipt, not on the chosen layout. With a record of 3 lines, a request for
    // 0 feeds 3 and a request for 5 feeds 5, while the caller's autoCut is replaced either way.
    if (!isReceipt) {
        const KitchenOrderTemplateConfig kitchen = kitchenTemplateFor(document, context);
        if (options.blankSpaceLines < 1)
            options.blankSpaceLines = kitchen.blankSpaceLines;
        options.autoCut = kitchen.autoCut;
    }
    if (options.blankSpaceLines > 0)
        bytes.append(builder.feed(options.blankSpaceLines));
    if (options.autoCut)
        bytes.append(builder.cut());
    return bytes;
}

// The leading :: is needed: without it the name would find this member, which would call itself
// without end.
QString DocumentRenderer::quantityText(double quantity) { return ::quantityText(quantity); }

QString DocumentRenderer::noDecimals(double value)
{
    // llround() has no defined result for NaN or infinity, so these keep the text QString gives
    // them.
    if (!std::isfinite(value))
        return QString::number(value);
    return QString::number(std::llround(value));
}
