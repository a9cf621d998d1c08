#pragma once

#include "printing/document_render_context.h"
#include "printing/receipt_data.h"

#include <QString>

class RasterCanvas;
struct DocumentRenderState;

// The ticket handed to a guest who orders on their own: a QR code of the web-order address of
// their order pass and the pass code. Without a pass code it draws nothing.
class OrderPassTicketLayout {
public:
    static constexpr int qrSide = 250;

    // Draws (or measures) the ticket from y = 0 and returns its height (0 without a pass code).
    static double layout(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                         const DocumentRenderContext& context);

    // The address the guest's phone opens: the trimmed base address, "/", and the standard
    // Base64 of the code's UTF-8 bytes (padding kept): "ABC" gives ".../QUJD".
    static QString orderPassLink(const QString& baseUrl, const QString& passCode);
};
