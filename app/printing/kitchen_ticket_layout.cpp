/*
 * Draws the kitchen ticket in one pass from top to bottom: queue number, header, order details,
 * items, then footer. The parts share the cursor y, and each starts where the one before it
 * stopped, so the order of the calls is the order on paper. The layout record decides which parts
 * appear, while the document and the prepared render state supply their texts. The final y is the
 * ticket's height.
 */
#include "printing/kitchen_ticket_layout.h"

#include "models/layout_alignment.h"
#include "models/service_type.h"
#include "printing/document_pass.h"
#include "printing/document_renderer.h"
#include "printing/raster_canvas.h"
#include "shell/date_helper.h"

#include <QRegularExpression>

using RD = ReceiptDataReader;

// The parentheses are tried first, whatever the service: "Takeaway (A1)" gives "A1" even though
// takeaway alone gives nothing.
QString KitchenTicketLayout::tableText(const QString& serviceType)
{
    // The lazy group ends at the first closing parenthesis, so "(A) (B)" gives "A" and not "A)
    // (B". Empty parentheses also match and return an empty text without trying the service names.
    static const QRegularExpression bracketed(QStringLiteral("\\((.*?)\\)"));
    if (const auto m = bracketed.match(serviceType); m.hasMatch())
        return m.captured(1).trimmed();
    for (const ServiceType onTable : {ServiceType::dineIn, ServiceType::orderPass})
        if (serviceType.contains(toText(onTable), Qt::CaseInsensitive))
            return serviceType;
    return {};
}

namespace {
// One pass down the ticket: what the kitchen reads, part by part, from y = 0.
class TicketPass : DocumentPass {
public:
    TicketPass(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
               const KitchenOrderTemplateConfig& record, const DocumentRenderContext& context)
        : DocumentPass(canvas, state, document, context), k(record)
    { }

    double run()
    {
        queueNumber();
        header();
        orderDetails();
        for (const auto& item : s.items)
            itemLines(item);
        // With dividers between items the last item has already drawn the closing one; without
        // them the list is closed here.
        if (!k.showDividerBetweenItems) {
            y += 4;
            divider();
            y += 4;
        }
        if (!k.customFooterText.isEmpty()) {
            y += 10;
            // Splitting keeps empty parts, so a blank line inside the footer text is passed on as
            // a line of its own.
            for (const QString& footerLine : k.customFooterText.split(QLatin1Char('\n')))
                line(footerLine, {.isCenter = true, .fontSize = 24});
        }
        // The gap and the small dash count towards the returned height, so the ticket reaches
        // below its last text.
        y += 30;
        line(QStringLiteral("-"), {.isCenter = true, .fontSize = 12});
        return y;
    }

private:
    void divider() { rule(dividerStyleOf(k.dividerStyle)); }

    // The waiting number, large, above a divider.
    void queueNumber()
    {
        // Trimmed before the test, so a number made only of spaces prints neither a line nor the
        // divider below it.
        const QString waitingNumber = RD::text(doc, "waitingNumber").trimmed();
        if (!k.showQueueNumber || waitingNumber.isEmpty())
            return;
        // An alignment other than centre or right sets neither flag. On a 58 mm canvas the default
        // size of 84 becomes 67.2.
        line(k.queueNumberPrefix + waitingNumber,
             {.isCenter = layoutAlignmentOf(k.queueNumberAlignment) == LayoutAlignment::center,
              .isRight = layoutAlignmentOf(k.queueNumberAlignment) == LayoutAlignment::right,
              .isBold = true,
              .fontSize = c.is58mm() ? k.queueNumberFontSize * 0.8 : k.queueNumberFontSize});
        y += 4;
        divider();
        y += 4;
    }

    // Logo, store name, title and table: the record's switches decide, not the document's
    // order-ticket flags.
    void header()
    {
        if (k.showStoreLogo && !ctx.storeLogo.isNull())
            y += c.drawLogo(ctx.storeLogo, y) + 6;
        if (k.showStoreName && !s.storeName.isEmpty())
            line(s.storeName, {.isCenter = true, .isBold = true, .fontSize = 44});
        if (k.showTicketTitle && !k.ticketTitle.isEmpty())
            line(k.ticketTitle, {.isCenter = true, .isBold = true, .fontSize = 28});
        const QString table = KitchenTicketLayout::tableText(s.serviceType);
        if (k.showTableInfo && !table.isEmpty()) {
            y += 4;
            line(table, {.isCenter = true, .isBold = true, .fontSize = 40});
            y += 4;
        }
        // Depends on the switches, not on what was printed: with showTableInfo on, an order
        // without a table still gets the divider. A logo alone does not bring one.
        if (k.showStoreName || k.showTicketTitle || k.showTableInfo)
            divider();
    }

    // Time, orderer, number, service type and customer, closed by a divider when any printed.
    void orderDetails()
    {
        bool details = false;
        // Every detail goes through here so that the flag is set with it; a line drawn directly
        // would not call for the closing divider.
        auto detail = [&](const QString& text) {
            line(text, {.fontSize = 24});
            details = true;
        };
        // The prepared date text only tells whether there is a date. The time is parsed again from
        // the raw field so that the record's own pattern applies.
        if (k.showOrderTime && !s.orderDateText.isEmpty())
            detail(k.orderTimeLabel + k.formatDateTime(DateHelper::parseUtcToTz7(RD::text(doc, "orderDate"))));
        // Prints even without a cashier, under the word CASHIER, so this switch alone is enough to
        // bring the closing divider.
        if (k.showOrderBy)
            detail(k.orderByLabel + (s.cashier.isEmpty() ? QStringLiteral("CASHIER") : s.cashier.toUpper()));
        if (k.showOrderNumber && !s.orderNumber.isEmpty())
            detail(k.orderNumberLabel + s.orderNumber);
        if (k.showServiceType && !s.serviceType.isEmpty())
            detail(k.serviceTypeLabel + s.serviceType);
        if (k.showCustomerInfo) {
            const QString name = RD::text(doc, "customerName");
            const QString phone = RD::text(doc, "customerPhone");
            if (!name.isEmpty())
                detail(QStringLiteral("Customer: ") + name);
            if (!phone.isEmpty())
                detail(QStringLiteral("Phone   : ") + phone);
        }
        if (details) {
            y += 4;
            divider();
            y += 4;
        }
    }

    // One item with its quantity, modifiers and note; a cancelled one struck through and marked.
    void itemLines(const ReceiptData& item)
    {
        // The binding holds a copy, so the mark can be put before the name without touching the
        // item.
        auto [name, cancelled] = itemName(item);
        if (cancelled)
            name.prepend(QStringLiteral("[CANCEL] "));
        // A missing quantity counts as 1. The unit is joined on before the format is chosen, so
        // both formats show it.
        QString qty = DocumentRenderer::quantityText(RD::number(item, "qty", 1));
        const QString unit = RD::text(item, "itemDeductUnit");
        if (k.showItemDeductUnit && !unit.isEmpty())
            qty += QLatin1Char(' ') + unit;

        // For a quantity text of "2", quantity first writes "2  Soup" as one line; any other word
        // puts "Soup" on the left and "x 2" on the right.
        if (k.itemFormat == KitchenItemFormat::qtyFirst)
            line(qty + QStringLiteral("  ") + name,
                 {.isBold = k.itemFontBold, .isStrikeThrough = cancelled, .fontSize = k.itemFontSize});
        else
            y += c.drawLeftRight(
                name, QStringLiteral("x ") + qty,
                {.y = y, .isBold = k.itemFontBold, .isStrikeThrough = cancelled, .fontSize = k.itemFontSize});
        if (k.showItemModifiers)
            for (const QString& modifier : RD::textList(item, "modifiers"))
                line(QStringLiteral("  + ") + modifier, {.isStrikeThrough = cancelled, .fontSize = 22});
        const QString comment = RD::text(item, "comment");
        if (k.showItemNotes && !comment.isEmpty())
            line(QStringLiteral("  Note: ") + comment, {.isStrikeThrough = cancelled, .fontSize = 22});
        if (k.showDividerBetweenItems) {
            y += 2;
            divider();
            y += 2;
        }
    }

    // Held by reference, so the record must outlive the pass; layout makes a new pass for each
    // call and drops it once the height is known.
    const KitchenOrderTemplateConfig& k;
};
} // namespace

double KitchenTicketLayout::layout(RasterCanvas& c, const DocumentRenderState& s, const ReceiptData& doc,
                                   const KitchenOrderTemplateConfig& k, const DocumentRenderContext& ctx)
{
    return TicketPass(c, s, doc, k, ctx).run();
}
