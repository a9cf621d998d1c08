#pragma once

#include "printing/document_render_context.h"
#include "printing/raster_canvas.h"
#include "printing/receipt_data.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class EscPosBuilder;

// What one render reads of the document before laying it out, shared by the layouts.
struct DocumentRenderState {
    QString storeName;     // "storeName", else "KIRRALO"
    QString orderNumber;   // "orderNumber"
    QString orderDateText; // "orderDate" rewritten as business time ("2026-01-05 09:30 AM")
    QString serviceType;
    QString paymentMethod;
    QString cashier;                          // "cashierId"
    ReceiptData items = ReceiptData::array(); // "receiptItems"
    QString dashLine;                         // 56 hyphens on 58 mm paper, 85 on 80 mm

    static DocumentRenderState fromDocument(const ReceiptData& document, bool is58mm);
};

// Options of one print job beyond the document itself.
struct DocumentJobOptions {
    bool autoCut = true;
    qint64 blankSpaceLines = 0;
};

// Turns a document into a picture at the paper's width and the picture into an ESC/POS raster
// job. Customer receipts, bills, reprints and kitchen tickets are drawn rather than sent as
// text so that Khmer prints whatever fonts the printer holds.
class DocumentRenderer {
public:
    enum class Layout { membershipReceipt, orderPassTicket, kitchenTicket, customerReceipt };

    static constexpr int stripRows = 200;

    // The complete byte stream of one job: ESC @, the picture in strips of at most 200 rows,
    // then the feed and the cut. For a kitchen ticket (isReceipt false) the kitchen layout
    // record decides the cut, and the feed when fewer than one line was asked for. Throws
    // std::runtime_error when the document lays out to less than one pixel, or when the
    // document carries a layout record of the wrong shape.
    static QByteArray generateReceiptBytes(const ReceiptData& document, bool is58mm, bool isReceipt,
                                           const DocumentRenderContext& context, DocumentJobOptions options = {});

    // The picture alone: 384 or 576 pixels wide, exactly as tall as the layout. A null image
    // when the layout has no height. The texts it paints go to `transcript` when one is given.
    static QImage renderImage(const ReceiptData& document, bool is58mm, bool isReceipt,
                              const DocumentRenderContext& context, CanvasTranscript* transcript = nullptr);

    // The raster part of a job for an already drawn picture: one GS v 0 per strip of at most
    // 200 rows, preceded by ESC a 1 once and FS . each (the reports use this too).
    static QByteArray rasterCommands(const QImage& picture, EscPosBuilder& builder);

    // Which layout draws the document; the first test that holds wins.
    static Layout chooseLayout(const ReceiptData& document, bool isReceipt);
    // Runs the chosen layout from y = 0 and returns the height it used; paints when the
    // canvas has a painter.
    static double layoutContent(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                                bool isReceipt, const DocumentRenderContext& context);

    // Quantity with up to three decimals and no trailing zeros: 2, 1.5, 0.125, 10.
    static QString quantityText(double quantity);
    // Rounded to a whole number (halves away from zero), no decimal point: 12.5 gives 13.
    static QString noDecimals(double value);

    // The layout records a document carries, else the context's current ones.
    static ReceiptTemplateConfig receiptTemplateFor(const ReceiptData& document, const DocumentRenderContext& context);
    static KitchenOrderTemplateConfig kitchenTemplateFor(const ReceiptData& document,
                                                         const DocumentRenderContext& context);
};
