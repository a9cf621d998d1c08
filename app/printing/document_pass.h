#pragma once

#include "models/divider_style.h"
#include "printing/raster_canvas.h"
#include "printing/receipt_data.h"

#include <QLatin1String>
#include <QString>

struct DocumentRenderContext;
struct DocumentRenderState;

// What the document layouts share as they draw: a pen going down the canvas from y = 0, each
// primitive drawn at the pen and moving it below what it drew, and the reading of a line's
// cancel mark. A layout is a class of its own on top, one step a part of its paper.
class DocumentPass {
protected:
    DocumentPass(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                 const DocumentRenderContext& context)
        : c(canvas), s(state), doc(document), ctx(context)
    { }

    void rule(DividerStyle style) { y += c.drawDividerLine(y, style); }
    void line(const QString& text, RasterCanvas::Text o)
    {
        o.y = y;
        y += c.drawText(text, o);
    }
    void row(const QString& left, const QString& right, RasterCanvas::Row o)
    {
        o.y = y;
        y += c.drawLeftRight(left, right, o);
    }

    // A line's name without its "[CANCEL]" mark, and whether the line is cancelled (flagged so,
    // or marked).
    struct ItemName {
        QString name;
        bool cancelled = false;
    };
    static ItemName itemName(const ReceiptData& item)
    {
        QString name = ReceiptDataReader::text(item, "name");
        const bool cancelled =
            ReceiptDataReader::flag(item, "isCancelled") || name.startsWith(QLatin1String("[CANCEL]"));
        if (name.startsWith(QLatin1String("[CANCEL] ")))
            name.remove(0, 9);
        else if (name.startsWith(QLatin1String("[CANCEL]")))
            name.remove(0, 8);
        return {name, cancelled};
    }

    RasterCanvas& c;
    const DocumentRenderState& s;
    const ReceiptData& doc;
    const DocumentRenderContext& ctx;
    double y = 0;
};
