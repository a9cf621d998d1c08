/*
 * Builds the order pass ticket as one downward pass in which a running y is both the place of the
 * next item and, at the end, the height returned. Measuring and painting take the same path, so
 * both give the same height, and painting alone adds the QR code. The code's modules come from the
 * link made of the web-order base address and the pass code.
 */
#include "printing/order_pass_ticket_layout.h"

#include "printing/document_renderer.h"
#include "printing/raster_canvas.h"
#include "shell/qr_code.h"

#include <QPainter>
#include <cmath>

using RD = ReceiptDataReader;

QString OrderPassTicketLayout::orderPassLink(const QString& baseUrl, const QString& passCode)
{
    return baseUrl.trimmed() + QLatin1Char('/') + QString::fromLatin1(passCode.toUtf8().toBase64());
}

namespace {
// Square black modules filling a side × side square. Module edges fall on whole pixels so the
// symbol has no grey seams that the printer's threshold could turn into white lines.
void paintQr(QPainter& painter, const QVector<QVector<bool>>& modules, double left, double top, int side)
{
    // An empty matrix leaves nothing to paint, and edge() below divides by n.
    const int n = modules.size();
    if (n == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int x0 = int(std::lround(left));
    const int y0 = int(std::lround(top));
    // Edges are rounded from the whole side instead of adding up a rounded module size, so
    // neighbours share an edge and the last one lands exactly on side. With side 250 and n 29,
    // edges 0, 1 and 2 are 0, 9 and 17: modules 9 and 8 pixels wide.
    auto edge = [&](int i) { return int(std::lround(double(i) * side / n)); };
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col)
            if (modules[row][col])
                painter.drawRect(
                    QRect(x0 + edge(col), y0 + edge(row), edge(col + 1) - edge(col), edge(row + 1) - edge(row)));
    painter.restore();
}
} // namespace

double OrderPassTicketLayout::layout(RasterCanvas& c, const DocumentRenderState& s, const ReceiptData& doc,
                                     const DocumentRenderContext& ctx)
{
    const QString passCode = RD::text(doc, "passCode");
    if (passCode.isEmpty())
        return 0;

    double y = 0;
    // Each text is placed at the current y, overriding a y in the options, and moves y on by the
    // height drawn.
    auto line = [&](const QString& text, RasterCanvas::Text o) {
        o.y = y;
        y += c.drawText(text, o);
    };
    auto dashLine = [&]() { line(s.dashLine, {.fontSize = 20}); };

    line(s.storeName, {.isCenter = true, .isBold = true, .fontSize = 48});
    y += 10;
    dashLine();
    y += 10;
    line(ctx.translate(QStringLiteral("order_pass_caps")), {.isCenter = true, .isBold = true, .fontSize = 32});
    y += 10;
    line(ctx.translate(QStringLiteral("scan_qr_self_order")), {.isCenter = true, .fontSize = 24});
    y += 10;

    if (c.painting())
        paintQr(*c.painter(), QrCode::modules(orderPassLink(ctx.webOrderBaseUrl, passCode)), (c.width() - qrSide) / 2,
                y, qrSide);
    // Stands outside the painting check, so a measuring pass reserves the same 260 for the code.
    y += qrSide + 10;

    line(QStringLiteral("Code: ") + passCode, {.isCenter = true, .isBold = true, .fontSize = 28});
    if (!s.orderNumber.isEmpty())
        line(QStringLiteral("Inv: ") + s.orderNumber, {.isCenter = true, .fontSize = 22});
    y += 10;
    dashLine();
    y += 40;
    return y;
}
