#pragma once

#include "printing/document_render_context.h"
#include "printing/receipt_data.h"

class RasterCanvas;
struct DocumentRenderState;

// The kitchen ticket: the lines one station must prepare or cancel, steered by a kitchen layout
// record. Its header follows the record's switches alone.
class KitchenTicketLayout {
public:
    // Draws (or measures) the ticket from y = 0 and returns its height.
    static double layout(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                         const KitchenOrderTemplateConfig& record, const DocumentRenderContext& context);

    // The text in the first parentheses of the service type, trimmed; else the whole service type
    // when it names dine-in or an order pass; else empty ("Takeaway").
    static QString tableText(const QString& serviceType);
};
