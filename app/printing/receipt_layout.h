#pragma once

#include "printing/document_render_context.h"
#include "printing/receipt_data.h"

#include <QStringList>

class RasterCanvas;
struct DocumentRenderState;

// The customer receipt: the paid receipt, its reprint, the unpaid bill (payment method
// "UNPAID BILL") and the designer's test print, steered by a receipt layout record.
class ReceiptLayout {
public:
    // Draws (or measures) the receipt from y = 0 and returns its height.
    static double layout(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                         const ReceiptTemplateConfig& record, const DocumentRenderContext& context);

    // The money texts the receipt prints for its items (the price column, in "receiptItems"
    // order) and for its total (the count row): in riel when the record asks for riel in a store
    // that does not count in riel, else in the base currency.
    struct AmountTexts {
        QStringList items;
        QString total;
    };
    static AmountTexts amountTexts(const ReceiptData& document, const ReceiptTemplateConfig& record,
                                   const MoneyFormat& money);

    // "tableName", else "table", else worked out from the service type: "Dine-in (Ground -
    // Table 5)" gives 5, "Dine-in (Terrace - VIP)" gives Terrace - VIP, "Walk-in" itself.
    static QString tableText(const ReceiptData& document, const QString& serviceType);
};
