/*
 * Lays out a customer receipt from top to bottom on a raster canvas, driven by the document's
 * values and the switches of a layout record. One pass object walks the paper with a running
 * position y, and each part draws at y and moves it on. The same pass can note the money rows as
 * texts while it draws, which lets a caller get those rows from a measuring run instead of a
 * print. Amount texts come from shared helpers, so the texts handed out alone and those on paper
 * are made the same way. The order of the parts in run() is their order on paper.
 */
#include "printing/receipt_layout.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/layout_alignment.h"
#include "models/payment_kind.h"
#include "models/tax_type.h"
#include "printing/document_pass.h"
#include "printing/document_renderer.h"
#include "printing/raster_canvas.h"
#include "shell/app_fonts.h"
#include "shell/date_helper.h"

#include <QRegularExpression>
#include <algorithm>

using RD = ReceiptDataReader;

QString ReceiptLayout::tableText(const ReceiptData& document, const QString& serviceType)
{
    // When has() finds "tableName" it is the one read, and "table" is not consulted after it. The
    // service type is searched only if the chosen text is empty.
    QString table = RD::has(document, "tableName") ? RD::text(document, "tableName") : RD::text(document, "table");
    if (!table.isEmpty() || serviceType.isEmpty())
        return table;
    // Tried before the brackets, so "Dine In (Table 5)" gives "5" and not "Table 5". "Dine In (VIP
    // 2)" has no such word and falls to the bracket pattern, giving "VIP 2"; "Takeaway" matches
    // neither and is returned whole. Both patterns are static, so they are built once.
    static const QRegularExpression numbered(QStringLiteral("(?:Table|តុ|#)\\s*([0-9A-Za-z]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bracketed(QStringLiteral("\\((.*?)\\)"));
    if (const auto m = numbered.match(serviceType); m.hasMatch())
        return m.captured(1);
    if (const auto m = bracketed.match(serviceType); m.hasMatch())
        return m.captured(1).trimmed();
    return serviceType;
}

namespace {
// True only when amounts need converting: the record asks for riel and the store counts in
// something else. A store that already counts in riel goes through the plain formatPrice path.
bool pricesInRiel(const ReceiptTemplateConfig& record, const MoneyFormat& money)
{
    return record.primaryCurrency == ReceiptCurrency::khr && money.baseCurrency != CurrencyCode::khr;
}

double itemTotal(const ReceiptData& item)
{
    // A "total" in the item wins over the product. Without one, qty 3 at unitPrice 2.5 gives 7.5,
    // and a missing qty counts as 1.
    const double qty = RD::number(item, "qty", 1);
    return RD::number(item, "total", qty * RD::number(item, "unitPrice"));
}

QString itemPriceText(const ReceiptData& item, bool inRiel, const MoneyFormat& money)
{
    const double total = itemTotal(item);
    // The amount is converted here, before formatting: 2.5 at a rate of 4000 is passed on as
    // 10000.
    return inRiel ? money.formatSecondaryPrice(total * money.exchangeRate) : money.formatPrice(total);
}

QString totalPriceText(const ReceiptData& document, bool inRiel, const MoneyFormat& money)
{
    const double total = RD::number(document, "totalAmount");
    // Unlike the item price, the total is handed over in the base currency with the wanted
    // currency named, so it must not be multiplied by the exchange rate first.
    return inRiel ? money.formatPriceForCurrency(CurrencyCode::khr, total) : money.formatPrice(total);
}
} // namespace

// Gives the item prices and the total as the receipt writes them, without a canvas. It uses the
// helpers that the item lines and the count row use, so a change to the format belongs in those
// helpers to keep both in step.
ReceiptLayout::AmountTexts ReceiptLayout::amountTexts(const ReceiptData& document, const ReceiptTemplateConfig& record,
                                                      const MoneyFormat& money)
{
    const bool inRiel = pricesInRiel(record, money);
    AmountTexts texts;
    const auto items = document.find("receiptItems");
    // A missing or unsuitable "receiptItems" leaves the item texts empty; the total is still
    // filled in.
    if (items != document.end() && items->is_array())
        for (const ReceiptData& item : *items)
            texts.items << itemPriceText(item, inRiel, money);
    texts.total = totalPriceText(document, inRiel, money);
    return texts;
}

namespace {
// One pass down the paper: what the receipt prints, part by part, from y = 0.
class ReceiptPass : DocumentPass {
public:
    // The record and the money settings are held by reference, so both must outlive the pass. A
    // null printed list means that no rows are noted.
    ReceiptPass(RasterCanvas& canvas, const DocumentRenderState& state, const ReceiptData& document,
                const ReceiptTemplateConfig& record, const DocumentRenderContext& context,
                QList<ReceiptLayout::PrintedRow>* printed = nullptr)
        : DocumentPass(canvas, state, document, context), r(record), money(context.money), printed(printed)
    { }

    // Draws the parts in paper order and returns the height used. Parts add to y by hand after
    // direct canvas calls and for gaps, so a new part must leave y below what it drew or the next
    // one will overlap it.
    double run()
    {
        storeHeader();
        if (r.headerLayout == ReceiptHeaderLayout::photoCompact)
            compactOrderDetails();
        else
            listedOrderDetails();
        columnHeadings();
        for (const auto& item : s.items)
            itemLines(item);
        rule(dividerStyleOf(r.dividerStyle));
        y += 4;
        totals();
        if (r.showPaymentBox)
            paymentBox();
        customer();
        footer();
        // The blank tail and the closing dash are both part of the returned height.
        y += 120;
        line(QStringLiteral("-"), {.isCenter = true, .fontSize = 12});
        return y;
    }

private:
    QString dateText() const
    {
        // The document's own date goes first; the state's text is used only when has() finds no
        // "orderDate". The choice is made before the text is parsed.
        const QString dateSource = RD::has(doc, "orderDate") ? RD::text(doc, "orderDate") : s.orderDateText;
        return r.formatDateTime(DateHelper::parseUtcToTz7(dateSource));
    }
    QString table() const { return ReceiptLayout::tableText(doc, s.serviceType); }
    double totalAmount() const { return RD::number(doc, "totalAmount"); }
    void note(ReceiptLayout::RowKind kind, const QStringList& texts)
    {
        // Callers pass the same strings they draw, which is what keeps the noted rows equal to the
        // paper. Rows without a note, such as the item discount and the cash rows, do not appear
        // in the list.
        if (printed)
            printed->append({kind, texts});
    }

    // Logo, store texts and the title ("UNPAID BILL" on a bill).
    void storeHeader()
    {
        // The logo's height is known only after drawing, so y moves by what drawLogo returns plus
        // a gap of 10.
        if (r.showStoreLogo && !ctx.storeLogo.isNull())
            y += c.drawLogo(ctx.storeLogo, y) + 10;
        if (r.showStoreName && !s.storeName.isEmpty())
            line(s.storeName, {.isCenter = true, .isBold = true, .fontSize = c.pick(42, 52)});
        const QString address = RD::text(doc, "storeAddress");
        if (r.showStoreAddress && !address.isEmpty())
            line(address, {.isCenter = true, .fontSize = 24});
        const QString phone = RD::text(doc, "storePhone");
        if (r.showStorePhone && !phone.isEmpty())
            line(QStringLiteral("Tel: ") + phone, {.isCenter = true, .fontSize = 24});
        if (r.showTicketTitle && !r.ticketTitle.isEmpty()) {
            // The tender is searched for the word in upper case, so "Unpaid Bill" counts too. The
            // record's title must be switched on and not empty for either title to print.
            const bool bill = s.paymentMethod.toUpper().contains(QLatin1String("BILL"));
            line(bill ? toText(PaymentKind::unpaidBill) : r.ticketTitle,
                 {.isCenter = true, .isBold = true, .fontSize = 28});
            y += 8;
        }
    }

    // Date and cashier on one row, table and order number on the next.
    void compactOrderDetails()
    {
        // A side that is switched off stays an empty text, so the other side still prints in its
        // place. With both empty, neither the row nor its gap is added.
        const QString dateLeft = r.showDateTime ? r.dateTimeLabel + dateText() : QString();
        const QString cashierRight = r.showCashier ? r.cashierLabel + s.cashier : QString();
        if (!dateLeft.isEmpty() || !cashierRight.isEmpty()) {
            row(dateLeft, cashierRight, {.fontSize = c.pick(22, 26)});
            y += 4;
        }
        const QString tableName = table();
        // Here the value counts as well as the switch: a label is not printed without a table name
        // or an order number behind it.
        const QString tableLeft = r.showTableInfo && !tableName.isEmpty() ? r.tableInfoLabel + tableName : QString();
        const QString orderRight =
            r.showOrderNumber && !s.orderNumber.isEmpty() ? r.orderNumberLabel + s.orderNumber : QString();
        if (!tableLeft.isEmpty() || !orderRight.isEmpty()) {
            row(tableLeft, orderRight, {.fontSize = c.pick(22, 26)});
            y += 6;
        }
    }

    // One detail a line between two dividers.
    void listedOrderDetails()
    {
        rule(dividerStyleOf(r.dividerStyle));
        if (!s.orderNumber.isEmpty() && r.showOrderNumber)
            line(r.orderNumberLabel + s.orderNumber, {.fontSize = 24});
        if (r.showDateTime)
            line(r.dateTimeLabel + dateText(), {.fontSize = 24});
        if (r.showServiceType && !s.serviceType.isEmpty())
            line(r.serviceTypeLabel + s.serviceType, {.fontSize = 24});
        // Looked up once, because table() may have to search the service type.
        const QString tableName = table();
        if (r.showTableInfo && !tableName.isEmpty())
            line(r.tableInfoLabel + tableName, {.isBold = true, .fontSize = 24});
        if (r.showCashier)
            line(r.cashierLabel + s.cashier, {.fontSize = 24});
        rule(dividerStyleOf(r.dividerStyle));
    }

    // The item, quantity and price headings in the record's bar style; none for any other style.
    void columnHeadings()
    {
        const double labelSize = c.pick(20, 24);
        // The record's bar height applies to the wider paper only; 58 mm paper has a fixed bar of
        // 30.
        const double bar = c.is58mm() ? 30 : r.headerBarHeight;
        // A style that cannot be read becomes none, which matches no branch below: no headings are
        // drawn and y stays where it is.
        const HeaderBarStyle style = r.headerBarStyle.value().value_or(HeaderBarStyle::none);
        const bool inverted = style == HeaderBarStyle::invertedBar;
        if (inverted || style == HeaderBarStyle::bordered) {
            // The box goes down before the labels, since a black fill drawn later would cover the
            // white text. The inverted bar is a fill without an outline; the bordered one is an
            // outline of 1.5 without a fill.
            c.drawBox(QRectF(0, y, c.width(), bar), inverted ? QColor(Qt::black) : QColor(), inverted ? 0 : 1.5);
            // The labels are centred by height: a label of 20 in a bar of 30 starts 5 below its
            // top. They shrink to fit, as a wrapped label would run out of the fixed bar.
            c.draw3Columns(r.colItemLabel, r.colQtyLabel, r.colPriceLabel,
                           {.y = y + (bar - labelSize) / 2,
                            .isBold = true,
                            .fontSize = labelSize,
                            .color = inverted ? QColor(Qt::white) : QColor(Qt::black),
                            .shrinkToFit = true});
            // Moves by the bar and not by the text height, so the result of draw3Columns is not
            // used in this branch.
            y += bar + 8;
        } else if (style == HeaderBarStyle::underlined) {
            // Without a bar the text sets the height, so y moves by what draw3Columns returns.
            y += c.draw3Columns(r.colItemLabel, r.colQtyLabel, r.colPriceLabel,
                                {.y = y, .isBold = true, .fontSize = labelSize, .shrinkToFit = true});
            y += 2;
            rule(DividerStyle::solid);
            y += 4;
        } else if (style == HeaderBarStyle::plain) {
            y += c.draw3Columns(r.colItemLabel, r.colQtyLabel, r.colPriceLabel,
                                {.y = y, .isBold = true, .fontSize = labelSize, .shrinkToFit = true});
            y += 6;
        }
    }

    // One item: its columns, then its serial, modifiers, note and discount; struck through when
    // cancelled.
    void itemLines(const ReceiptData& item)
    {
        // The name and the cancelled mark come together from itemName. The mark is passed to every
        // text of this item, so its detail lines are struck through along with the name.
        const auto [name, cancelled] = itemName(item);
        const double qty = RD::number(item, "qty", 1);
        const QString unit = RD::text(item, "itemDeductUnit");
        QString qtyColumn = DocumentRenderer::quantityText(qty);
        // The unit follows the quantity after a space, as in "2 kg", and only when the record asks
        // for it.
        if (r.showItemDeductUnit && !unit.isEmpty())
            qtyColumn += QLatin1Char(' ') + unit;
        const QString price = itemPriceText(item, pricesInRiel(r, money), money);
        // Noted with the very strings drawn next; a change to a column must be made before this
        // point to reach both.
        note(ReceiptLayout::RowKind::item, {name, qtyColumn, price});

        // A long name may take more than one line, so y moves by the returned height. On 58 mm
        // paper the record's font size is reduced: 24 becomes 20.4.
        y += c.draw3Columns(name, qtyColumn, price,
                            {.y = y,
                             .isBold = r.itemFontBold,
                             .isStrikeThrough = cancelled,
                             .fontSize = c.is58mm() ? r.itemFontSize * 0.85 : r.itemFontSize});
        y += 2;
        const RasterCanvas::Text small{.isStrikeThrough = cancelled, .fontSize = c.pick(18, 22)};
        const QString serial = RD::text(item, "serialNumber");
        if (!serial.isEmpty())
            line(QStringLiteral("  SN: ") + serial, small);
        if (r.showItemModifiers)
            for (const QString& modifier : RD::textList(item, "modifiers"))
                line(QStringLiteral("  + ") + modifier, small);
        const QString comment = RD::text(item, "comment");
        if (r.showItemNotes && !comment.isEmpty())
            line(QStringLiteral("  Note: ") + comment, small);
        // Takes the qty read above, with its default of 1, so the percentage is worked out on the
        // same quantity that the column shows.
        itemDiscount(item, qty, cancelled);
        if (r.showItemDivider) {
            y += 2;
            rule(dividerStyleOf(r.itemDividerStyle));
            y += 2;
        }
    }

    void itemDiscount(const ReceiptData& item, double qty, bool cancelled)
    {
        // A missing value reads as 0 and ends the method, as does a negative one.
        const double discountValue = RD::number(item, "discountValue");
        if (!r.showItemDiscount || discountValue <= 0)
            return;
        const RasterCanvas::Row o{.isStrikeThrough = cancelled, .fontSize = c.pick(18, 22)};
        // A percentage is taken of quantity times unit price: 2 at 5.00 with 10 gives 1.00. An
        // item without a type counts as a percentage.
        if (RD::discountType(item) == DiscountType::percentage)
            row(QStringLiteral("  Discount (") + DocumentRenderer::noDecimals(discountValue) + QStringLiteral("%):"),
                QLatin1Char('-') + money.formatPrice(qty * RD::number(item, "unitPrice") * discountValue / 100), o);
        else
            row(QStringLiteral("  Discount:"), QLatin1Char('-') + money.formatPrice(discountValue), o);
    }

    // The count row and the detailed totals, as the summary style asks.
    void totals()
    {
        // The two flags are independent: the photo style sets the first, the detailed style the
        // second, and "both" sets both. With both set, the adjustments print once, among the
        // detailed rows.
        const bool countRow = r.summaryStyle == SummaryStyle::photoSummary || r.summaryStyle == SummaryStyle::both;
        const bool detailed = r.summaryStyle == SummaryStyle::detailed || r.summaryStyle == SummaryStyle::both;
        // Without the detailed rows, the count row's total would not be what its lines make.
        if (countRow && !detailed)
            adjustments(true);
        if (countRow) {
            // Sums the quantities and not the lines, with a missing qty as 1: items of 2, no qty
            // and 0.5 give 3.5.
            double totalQty = 0;
            for (const auto& item : s.items)
                totalQty += RD::number(item, "qty", 1);
            const QString quantity = DocumentRenderer::quantityText(totalQty);
            // Uses the same currency choice as the item prices above it, so the column reads in
            // one currency down to the total.
            const QString total = totalPriceText(doc, pricesInRiel(r, money), money);
            note(ReceiptLayout::RowKind::countRow, {r.totalQtyLabel, quantity, total});
            y += c.draw3Columns(r.totalQtyLabel, quantity, total, {.y = y, .isBold = true, .fontSize = c.pick(22, 26)});
            y += 6;
        }
        if (detailed) {
            if (r.showSubtotal) {
                const QString subtotal = money.formatPrice(RD::number(doc, "subTotal"));
                note(ReceiptLayout::RowKind::subtotal, {QStringLiteral("Subtotal:"), subtotal});
                row(QStringLiteral("Subtotal:"), subtotal, {.fontSize = c.pick(20, 24)});
            }
            // Printed after the subtotal and before the total, so the rows read as a sum.
            adjustments(false);
            if (r.showDualCurrencyTotal)
                totalInBothCurrencies();
            // The cash rows belong to the detailed totals and need the tender to be cash; under
            // the count row alone they do not print.
            if (isText(s.paymentMethod, PaymentKind::cash) && (r.showCashReceived || r.showCashChange))
                cashReceivedAndChange();
        }
    }

    // The rows between the lines' sum and the total: the order discount, the redeemed points and
    // the tax. Under the count row alone, every one that changes the sum prints whatever the
    // switches say, in the count row's currency (tax already in the prices changes nothing);
    // the detailed rows keep their switches, and the points, which have none, print whenever
    // some were redeemed. A customer's paper whose lines do not make its total is wrong.
    void adjustments(bool forCountRow)
    {
        const RasterCanvas::Row plain{.fontSize = c.pick(20, 24)};
        // Only the count row can stand in riel, so the detailed rows stay in the base currency
        // even when the item prices are in riel.
        const bool inRiel = forCountRow && pricesInRiel(r, money);
        // Converts as itemPriceText does, which keeps these rows addable to the item prices: 0.5
        // at a rate of 4000 is passed on as 2000.
        const auto amountText = [&](double amount) {
            return inRiel ? money.formatSecondaryPrice(amount * money.exchangeRate) : money.formatPrice(amount);
        };
        // Notes and draws in one step, so a row added through this helper cannot be on the paper
        // and missing from the list.
        const auto print = [&](ReceiptLayout::RowKind kind, const QString& label, const QString& amount) {
            note(kind, {label, amount});
            row(label, amount, plain);
        };
        const double discountAmount = RD::number(doc, "discountAmount");
        // The amount decides whether the row prints; the value and type only shape its label.
        if ((forCountRow || r.showDiscount) && discountAmount > 0) {
            const double value = RD::number(doc, "discountValue");
            // A document without a type reads as a percentage, so the value is tested too: with 10
            // the label is "Discount (10%):", and with none it is a plain "Discount:" instead of
            // one showing 0%.
            const bool percent = RD::discountType(doc) == DiscountType::percentage && value > 0;
            print(ReceiptLayout::RowKind::adjustment,
                  percent ? QStringLiteral("Discount (") + DocumentRenderer::noDecimals(value) + QStringLiteral("%):")
                          : QStringLiteral("Discount:"),
                  QLatin1Char('-') + amountText(discountAmount));
        }
        const double pointsAmount = RD::number(doc, "loyaltyPointsDiscountAmount");
        if (pointsAmount > 0) {
            QString label = ctx.translate(QStringLiteral("redeem"));
            const double points = RD::number(doc, "loyaltyPointsRedeemed");
            // The number of points is added only from 1 up. The row itself depends on the amount,
            // so it prints without a count when the points are not given.
            if (points >= 1)
                label += QStringLiteral(" (")
                    + AppLocalizations::fill(ctx.translate(QStringLiteral("points_count")),
                                             {{QStringLiteral("count"), DocumentRenderer::noDecimals(points)}})
                    + QLatin1Char(')');
            print(ReceiptLayout::RowKind::adjustment, label + QLatin1Char(':'),
                  QLatin1Char('-') + amountText(pointsAmount));
        }
        const double taxAmount = RD::number(doc, "taxAmount");
        // The tax type decides both whether the row may print under the count row and how it is
        // labelled.
        const bool inclusive = taxTypeOf(RD::text(doc, "taxType")) == TaxType::inclusive;
        // Item lines of 10.00, a discount of 1.00, points worth 0.50 and an added tax of 0.85 make
        // 9.35, so the tax row is needed under the count row. With inclusive tax the same lines
        // make 8.50 without it, and a tax row there would break the sum.
        if (taxAmount > 0 && (forCountRow ? !inclusive : r.showTax)) {
            // The rate is only for the label, with 10 when the document has none. The amount is
            // the document's own and is not worked out from the rate.
            const QString rate = DocumentRenderer::noDecimals(RD::number(doc, "taxPercentage", 10));
            // Tax the prices already hold is said so: a reader adds only what is added.
            if (inclusive)
                print(ReceiptLayout::RowKind::includedTax, QStringLiteral("Incl. Tax (") + rate + QStringLiteral("%):"),
                      amountText(taxAmount));
            else
                print(ReceiptLayout::RowKind::adjustment, QStringLiteral("Tax (") + rate + QStringLiteral("%):"),
                      amountText(taxAmount));
        }
    }

    // "TOTAL:" over the amount in dollars (unless the store counts in riel) and in riel.
    void totalInBothCurrencies()
    {
        const double size = c.pick(24, 28);
        rule(dividerStyleOf(r.dividerStyle));
        y += 4;
        line(QStringLiteral("TOTAL:"), {.isBold = true, .fontSize = size});
        y += 4;
        // A store that counts in riel gets one total row, any other store gets two, and each is
        // noted as a row of its own. A reader of the noted rows must expect either number.
        if (money.baseCurrency != CurrencyCode::khr) {
            const QString dollars = money.formatPriceForCurrency(CurrencyCode::usd, totalAmount());
            note(ReceiptLayout::RowKind::total, {dollars});
            line(dollars, {.isRight = true, .isBold = true, .fontSize = size});
            y += 4;
        }
        // Both calls take the same base-currency total and name the currency wanted, so no
        // conversion is done here.
        const QString riel = money.formatPriceForCurrency(CurrencyCode::khr, totalAmount());
        note(ReceiptLayout::RowKind::total, {riel});
        line(riel, {.isRight = true, .isBold = true, .fontSize = size});
        y += 8;
    }

    void cashReceivedAndChange()
    {
        // Read as an optional so that an amount of 0 still prints, while a missing one leaves the
        // row out.
        const auto received = RD::optionalNumber(doc, "cashReceived");
        if (r.showCashReceived && received)
            row(QStringLiteral("Cash Received:"), money.formatPrice(*received), {.fontSize = 24});
        const auto change = RD::optionalNumber(doc, "cashChange");
        if (r.showCashChange && change)
            row(QStringLiteral("Change:"),
                money.baseCurrency == CurrencyCode::khr ? money.formatPrice(*change) : money.formatDualPrice(*change),
                {.isBold = true, .fontSize = c.pick(22, 26)});
    }

    // The tender and the amount paid in a box.
    void paymentBox()
    {
        y += 6;
        const double w = c.width();
        const double boxHeight = c.pick(36, 42);
        // On a canvas 576 wide the box is 334.08 wide. Centred, it starts at 120.96; for an
        // alignment that is neither centre nor full width, it starts at 241.92 and ends at the
        // right edge.
        const double boxWidth = c.is58mm() ? 0.72 * w : 0.58 * w;
        const double left = r.paymentBoxAlignment == PaymentBoxAlignment::center ? (w - boxWidth) / 2
            : r.paymentBoxAlignment == PaymentBoxAlignment::fullWidth            ? 0
                                                                                 : w - boxWidth;
        QString label = r.paymentBoxMethod;
        // The record's own text wins. Otherwise the tender is written in capitals, and a QR or
        // missing tender becomes "QR PAY".
        if (label.isEmpty())
            label = !s.paymentMethod.isEmpty() && !isText(s.paymentMethod, PaymentKind::qr) ? s.paymentMethod.toUpper()
                                                                                            : QStringLiteral("QR PAY");
        const QString amount = r.paymentBoxShowUsd ? money.formatPriceForCurrency(CurrencyCode::usd, totalAmount())
                                                   : money.formatPrice(totalAmount());
        const double textSize = c.pick(20, 24);
        const double labelWidth = (boxWidth - 16) * 0.55;
        // The amount starts at 0.45 of the box and takes 0.55 of it less 8, so it ends 8 short of
        // the right edge, matching the label's inset on the left.
        const double amountWidth = 0.55 * boxWidth - 8;
        // A label or amount too long for its side wraps ("MEMBERSHIPCARD" on 58 mm): the box
        // grows by the lines beyond the first, so they stay inside it and above what follows.
        const auto measure = [&](const QString& text, double width, bool right) {
            // Measures without drawing. Width, weight and size must stay the same as in the two
            // drawText calls below, or the box will not fit the text it gets.
            return c.drawText(
                text, {.maxWidth = width, .isRight = right, .isBold = true, .fontSize = textSize, .draw = false});
        };
        const double oneLine = measure(QStringLiteral("X"), labelWidth, false);
        const double tallest = std::max(measure(label, labelWidth, false), measure(amount, amountWidth, true));
        // Only the height beyond one line is added: if one line measures 28 and the label 56, a
        // box of 42 becomes 70. The lower bound of 0 keeps the box from shrinking below its normal
        // height.
        const double height = boxHeight + std::max(0.0, tallest - oneLine);
        const QRectF box(left, y, boxWidth, height);
        // The shade goes first, then the outline, then the texts, each on top of the one before.
        if (r.paymentBoxStyle == PaymentBoxStyle::shaded)
            c.drawBox(box, QColor(238, 238, 238), 0);
        c.drawBox(box, QColor(), 1.6);
        // Worked out from the height before growth, so the first line sits where it would in a
        // one-line box and further lines run into the added space. With a box of 42 and text of 24
        // it starts 9 below the top.
        const double textTop = y + (boxHeight - textSize) / 2;
        c.drawText(label, {.y = textTop, .x = left + 8, .maxWidth = labelWidth, .isBold = true, .fontSize = textSize});
        c.drawText(amount,
                   {.y = textTop,
                    .x = left + 0.45 * boxWidth,
                    .maxWidth = amountWidth,
                    .isRight = true,
                    .isBold = true,
                    .fontSize = textSize});
        // Uses the grown height, so whatever follows starts below a wrapped label as well.
        y += height + 8;
    }

    void customer()
    {
        const QString customerName = RD::text(doc, "customerName");
        const QString customerPhone = RD::text(doc, "customerPhone");
        // Leaves before the divider is drawn, so a receipt without customer details has no stray
        // rule or gap. One of the two texts is enough to print the part.
        if (!r.showCustomerInfo || (customerName.isEmpty() && customerPhone.isEmpty()))
            return;
        rule(dividerStyleOf(r.dividerStyle));
        if (!customerName.isEmpty())
            line(QStringLiteral("Customer: ") + customerName, {.fontSize = 24});
        if (!customerPhone.isEmpty())
            line(QStringLiteral("Phone   : ") + customerPhone, {.fontSize = 24});
        y += 6;
    }

    // The store's footer lines and the credit line.
    void footer()
    {
        if (r.showFooterText && !r.footerText.isEmpty()) {
            y += 8;
            const LayoutAlignment alignment = layoutAlignmentOf(r.footerAlignment);
            // When neither flag is set, the footer prints at the left, the default of the line.
            const bool center = alignment == LayoutAlignment::center;
            const bool right = alignment == LayoutAlignment::right;
            const double size = c.is58mm() ? r.footerFontSize * 0.85 : r.footerFontSize;
            // The split keeps empty parts, so an empty line in the record's text is passed on as a
            // line of its own.
            for (const QString& footerLine : r.footerText.split(QLatin1Char('\n')))
                line(footerLine, {.isCenter = center, .isRight = right, .fontSize = size});
        }
        if (r.showPoweredBy) {
            y += 8;
            line(ctx.translate(QStringLiteral("powered_by_kirralo")), {.isCenter = true, .fontSize = 20});
        }
    }

    const ReceiptTemplateConfig& r;
    const MoneyFormat& money;
    // Owned by the caller of the pass; null on a normal print.
    QList<ReceiptLayout::PrintedRow>* printed;
};
} // namespace

double ReceiptLayout::layout(RasterCanvas& c, const DocumentRenderState& s, const ReceiptData& doc,
                             const ReceiptTemplateConfig& r, const DocumentRenderContext& ctx)
{
    // Passes no list, so nothing is noted. The pass lives only for this call, and so the
    // references it holds stay valid throughout.
    return ReceiptPass(c, s, doc, r, ctx).run();
}

// Runs the real layout on a measuring canvas and keeps only what was noted, so the rows follow the
// same switches and formats as the paper. Store header, order details, payment box and footer are
// laid out too but leave no rows.
QList<ReceiptLayout::PrintedRow> ReceiptLayout::printedRows(const ReceiptData& document,
                                                            const ReceiptTemplateConfig& record,
                                                            const DocumentRenderContext& context, bool is58mm)
{
    AppFonts::registerBundledFonts(); // measured in the fonts the paper is set in
    // The widths stand for the two paper sizes, 384 for 58 mm and 576 otherwise. The state below
    // must be given the same paper choice.
    RasterCanvas measure(is58mm ? 384 : 576, nullptr);
    const DocumentRenderState state = DocumentRenderState::fromDocument(document, is58mm);
    QList<PrintedRow> rows;
    // The height that run() returns is dropped here; the rows arrive through the pointer.
    ReceiptPass(measure, state, document, record, context, &rows).run();
    return rows;
}
