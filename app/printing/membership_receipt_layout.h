#pragma once

#include "printing/document_render_context.h"
#include "printing/raster_canvas.h"
#include "printing/receipt_data.h"

#include <QList>
#include <QString>

struct DocumentRenderState;

// The receipt printed when a membership card is registered, topped up or drawn from, and when
// one of its transactions is printed again. Every field has a default, so a document without
// card data still prints.
class MembershipReceiptLayout {
public:
    // One thing the receipt puts on paper, top to bottom. The receipt is worked out as this
    // list first and then drawn, so what it says can be checked without reading pixels.
    struct Element {
        enum class Kind { text, row, gap, logo };
        Kind kind = Kind::text;
        QString text;  // the text, or the row's label
        QString value; // the row's value
        RasterCanvas::Text textOptions;
        RasterCanvas::Row rowOptions;
        double gap = 0;
    };

    // isReceipt false leaves the store's address and phone out.
    static QList<Element> elements(const DocumentRenderState& state, const ReceiptData& document, bool isReceipt,
                                   const DocumentRenderContext& context);

    // Draws (or measures) the receipt from y = 0 and returns its height.
    static double layout(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                         bool isReceipt, const DocumentRenderContext& context);
};
