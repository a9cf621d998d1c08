/*
 * Works out what the kitchen has not yet been told about a cart and shapes it into one JSON ticket
 * per station. The gap between a line's quantity and its printed quantity drives everything: a
 * positive gap is new work, a negative one is taken back. The collected result feeds the grouping
 * by station and also serves as the record against which the cart is marked as printed. Lines for
 * given stations can be dropped from that record first, which leaves them unmarked and so due
 * again at the next collection.
 */
#include "state/active_order/kitchen_ticket_builder.h"

#include "models/discount_type.h"
#include "printing/printer_location_config.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

#include <algorithm>

namespace {
using Json = KitchenTicketBuilder::Json;

// A missing text becomes JSON null, so the key is still present in the ticket.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

Json modifierTexts(const CartItem& line, const MoneyFormat& money)
{
    // Starts as an explicit array so that a line without modifiers yields [] and not null.
    Json list = Json::array();
    for (const CartItemModifier& modifier : line.selectedModifiers)
        list.push_back(money.modifierText(modifier).toStdString());
    return list;
}

// A number of the order read back, 0 when missing or not a number.
double numberOr0(const Json& element, const char* key)
{
    const auto it = element.find(key);
    return it != element.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Quantity, comment and discount are left out on purpose of the comparison: a line still counts as
// the same after the cashier changes those.
bool sameLine(const CartItem& a, const CartItem& b)
{
    return a.product.id == b.product.id && a.product.name == b.product.name
        && a.selectedModifiers == b.selectedModifiers;
}
} // namespace

// Only the unprinted part goes out as the quantity: 5 in the cart with 3 printed gives 2.
Json KitchenTicketBuilder::newQuantityLine(const CartItem& line, const MoneyFormat& money)
{
    Json out;
    out["name"] = line.product.name.toStdString();
    out["qty"] = line.quantity - line.printedQuantity;
    out["unitPrice"] = line.product.price;
    out["total"] = line.total(money.decimals());
    out["modifiers"] = modifierTexts(line, money);
    out["printerLocation"] = textOrNull(line.product.printerLocation);
    out["comment"] = textOrNull(line.comment);
    out["discountType"] = textOrNull(line.discountTypeText());
    out["discountValue"] = line.discountValue;
    out["itemDeductUnit"] = line.product.trackingUnit.toStdString();
    return out;
}

// The quantity is written as a positive number and isCancelled carries the direction: 3 printed
// with 1 left in the cart gives 2 cancelled.
Json KitchenTicketBuilder::takenBackLine(const CartItem& line, const MoneyFormat& money)
{
    Json out;
    out["name"] = line.product.name.toStdString();
    out["isCancelled"] = true;
    out["qty"] = line.printedQuantity - line.quantity;
    out["unitPrice"] = line.product.price;
    out["total"] = 0;
    out["modifiers"] = modifierTexts(line, money);
    out["printerLocation"] = textOrNull(line.product.printerLocation);
    out["comment"] = textOrNull(line.comment);
    out["itemDeductUnit"] = line.product.trackingUnit.toStdString();
    return out;
}

// Lines whose quantity equals the printed quantity are skipped. Each ticket line has exactly one
// partner, either in cartLines or in cancellations, and without() depends on that pairing.
KitchenTicketBuilder::Collection
KitchenTicketBuilder::collect(const QList<CartItem>& items, const QList<Json>& cancellations, const MoneyFormat& money)
{
    Collection collection;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const CartItem& line = items.at(i);
        const double d = line.quantity - line.printedQuantity;
        if (d > 0)
            collection.ticketLines.append(newQuantityLine(line, money));
        else if (d < 0)
            collection.ticketLines.append(takenBackLine(line, money));
        else
            continue;
        // The index finds the line again in markPrinted(), and the line itself lets that method
        // check that the same item still stands there.
        collection.cartLines.append({i, line});
    }
    // These must follow the cart lines, because without() tells the two kinds apart by position
    // alone.
    for (const Json& record : cancellations) {
        collection.ticketLines.append(record);
        collection.cancellations.append(record);
    }
    return collection;
}

// Null, a non-string, an empty name and the cashier's printer all count as no station. The type is
// checked first because get_ref needs a string.
bool KitchenTicketBuilder::isStation(const Json& printerLocation)
{
    if (!printerLocation.is_string())
        return false;
    const std::string& name = printerLocation.get_ref<const std::string&>();
    return !name.empty() && name != PrinterLocationConfig::cashierPrinterName;
}

QList<std::pair<QString, QList<Json>>> KitchenTicketBuilder::groupByLocation(const QList<Json>& ticketLines)
{
    QList<std::pair<QString, QList<Json>>> groups;
    for (const Json& line : ticketLines) {
        const auto location = line.is_object() ? line.find("printerLocation") : line.end();
        if (location == line.end() || !isStation(*location))
            continue;
        const QString name = QString::fromStdString(location->get<std::string>());
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
        if (group == groups.end())
            groups.append({name, {line}});
        else
            group->second.append(line);
    }
    return groups;
}

// Builds the fields that the station tickets share; receiptItems stays empty until stationTicket()
// fills it.
Json KitchenTicketBuilder::commonTicket(const PosState& state, const std::optional<QString>& waitingNumber,
                                        const QDateTime& now)
{
    Json ticket;
    // An order with id 42 reads "#42"; one without an id reads "DRAFT".
    ticket["orderNumber"] = state.order().activeOrderId()
        ? QStringLiteral("#%1").arg(*state.order().activeOrderId()).toStdString()
        : std::string("DRAFT");
    ticket["waitingNumber"] = textOrNull(waitingNumber);
    ticket["printOrderWaitingNumber"] = state.settings().printOrderWaitingNumber;
    ticket["orderDate"] = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
    ticket["paymentMethod"] = "";
    ticket["serviceType"] = state.order().serviceTypeLabel().toStdString();
    ticket["cashierId"] = state.session().cashierId.toStdString();
    ticket["storeName"] = state.profile().active.storeName.toStdString();
    ticket["storeAddress"] = state.profile().active.storeAddress.toStdString();
    ticket["storePhone"] = state.profile().active.storePhone.toStdString();
    ticket["receiptFooter"] = state.profile().active.receiptFooter.toStdString();
    ticket["subTotal"] = state.order().subtotal();
    ticket["discountAmount"] = 0;
    ticket["discountType"] = state.order().discountType().toStdString();
    // The value follows the discount kind: the percentage itself for a percentage discount,
    // otherwise the fixed amount.
    ticket["discountValue"] = state.order().discountKind() == DiscountType::percentage
        ? state.order().discountPercentage()
        : state.order().fixedDiscountAmount();
    ticket["taxAmount"] = 0;
    ticket["totalAmount"] = 0;
    ticket["receiptItems"] = Json::array();
    return ticket;
}

// Works on a copy of the common ticket, so the same one can serve station after station.
Json KitchenTicketBuilder::stationTicket(const Json& common, const QString& location, const QList<Json>& lines,
                                         const PosState& state)
{
    Json ticket = common;
    Json receiptItems = Json::array();
    for (const Json& line : lines)
        receiptItems.push_back(line);
    ticket["receiptItems"] = std::move(receiptItems);
    // Puts the station above the store name, as in "Grill Ticket", a line break, then the store.
    // It reads the profile again, not the common ticket's storeName.
    ticket["storeName"] = (location + QStringLiteral(" Ticket\n") + state.profile().active.storeName).toStdString();
    ticket["discountAmount"] = 0;
    ticket["taxAmount"] = 0;
    ticket["totalAmount"] = 0;
    ticket["isTicket"] = true;
    ticket["orderTicketPrintLogo"] = state.settings().orderTicketPrintLogo;
    ticket["orderTicketPrintLocationStoreName"] = state.settings().orderTicketPrintLocationStoreName;
    ticket["orderTicketPrintTitle"] = state.settings().orderTicketPrintTitle;
    ticket["kitchenTemplate"] = state.settings().kitchenOrderTemplate.toJson();
    return ticket;
}

// A row without a text productName counts as an item row, so it takes up a cart position in
// takeOverPrintedQuantities().
bool KitchenTicketBuilder::isModifierRow(const Json& element)
{
    const auto name = element.find("productName");
    if (name == element.end() || !name->is_string())
        return false;
    return OrderJson::isModifierRow(QString::fromStdString(name->get<std::string>()));
}

// Pairs the order's item rows with the cart lines by position, passing over modifier rows. With
// rows Burger (2 printed), a modifier and Cola (1 printed), a Burger line at 0 rises to 2 and a
// Cola line at 3 stays at 3.
void KitchenTicketBuilder::takeOverPrintedQuantities(QList<CartItem>& items, const Json& orderItems)
{
    if (!orderItems.is_array())
        return;
    qsizetype position = 0;
    for (const Json& element : orderItems) {
        if (!element.is_object() || isModifierRow(element))
            continue;
        if (position >= items.size())
            break;
        // The position moves on before the product is checked, so one mismatched pair does not
        // shift the pairs after it.
        CartItem& line = items[position++];
        const auto productId = element.find("productId");
        if (productId == element.end() || !productId->is_number() || productId->get<double>() != line.product.id)
            continue;
        const double held = numberOr0(element, "printedQuantity");
        // Only ever raises the count; lowering it would make collect() send quantities again that
        // are already marked as printed.
        if (held > line.printedQuantity)
            line.printedQuantity = held;
    }
}

// Uses the collected quantity, not the current one: a line collected at 3 and since raised to 5 is
// marked 3, so the next collect() yields the remaining 2.
void KitchenTicketBuilder::markPrinted(QList<CartItem>& items, QList<Json>& pendingCancellations,
                                       const Collection& collection)
{
    for (const CollectedLine& collected : collection.cartLines) {
        // The cart may have become shorter since the collection.
        if (collected.index >= items.size())
            continue;
        CartItem& line = items[collected.index];
        // The same line, not yet marked by anyone else: what the kitchen now holds of it is what
        // was collected, whatever the cashier changed since.
        if (!sameLine(line, collected.line) || !(line.printedQuantity == collected.line.printedQuantity))
            continue;
        line.printedQuantity = collected.line.quantity;
    }
    for (const Json& record : collection.cancellations) {
        // Records are matched by value and one is removed per collected record, so an equal record
        // added later stays pending. One that is already gone is passed over.
        const qsizetype at = pendingCancellations.indexOf(record);
        if (at >= 0)
            pendingCancellations.removeAt(at);
    }
}

// Dropped lines leave both the ticket lines and their partner list, so the result keeps the same
// pairing and can go to markPrinted() or through here again.
KitchenTicketBuilder::Collection KitchenTicketBuilder::without(const Collection& collection,
                                                               const QStringList& locations)
{
    // A line without a text location matches no station and is therefore kept.
    const auto boundFor = [&locations](const Json& ticketLine) {
        const auto location = ticketLine.is_object() ? ticketLine.find("printerLocation") : ticketLine.end();
        return location != ticketLine.end() && location->is_string()
            && locations.contains(QString::fromStdString(location->get<std::string>()));
    };
    Collection kept;
    // The ticket lines hold the cart lines first, then the cancellation records, in step.
    const qsizetype cartCount = collection.cartLines.size();
    for (qsizetype i = 0; i < collection.ticketLines.size(); ++i) {
        const Json& ticketLine = collection.ticketLines.at(i);
        if (boundFor(ticketLine))
            continue;
        kept.ticketLines.append(ticketLine);
        if (i < cartCount)
            kept.cartLines.append(collection.cartLines.at(i));
        else
            kept.cancellations.append(collection.cancellations.at(i - cartCount));
    }
    return kept;
}
