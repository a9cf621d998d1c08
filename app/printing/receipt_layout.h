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

    // A money-bearing row as a reader of the paper sees it, its texts left to right: the item
    // rows (name, quantity, price), the count row (label, quantity, total), the subtotal, the
    // rows that take the lines to the total (discount, redeemed points, added tax; amounts taken
    // off start with "-"), the tax already in the prices, and the amount lines under "TOTAL:".
    enum class RowKind { item, countRow, subtotal, adjustment, includedTax, total };
    struct PrintedRow {
        RowKind kind;
        QStringList texts;
    };
    // Those rows, top to bottom, as the receipt would print them on this paper.
    static QList<PrintedRow> printedRows(const ReceiptData& document, const ReceiptTemplateConfig& record,
                                         const DocumentRenderContext& context, bool is58mm);

    // "tableName", else "table", else worked out from the service type: "Dine-in (Ground -
    // Table 5)" gives 5, "Dine-in (Terrace - VIP)" gives Terrace - VIP, "Walk-in" itself.
    static QString tableText(const ReceiptData& document, const QString& serviceType);
};
