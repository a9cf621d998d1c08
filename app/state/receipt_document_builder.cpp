/*
 * Builds the JSON documents of an order, its receipt, a reprint and a membership card activity.
 * The order documents start from ActiveOrder::buildOrderDocument() and add a status; the receipts
 * of the open order start from billDocument(), which saleDocument() refills with the tender's
 * details and the saved order's reply. Both read the order and the checkout as they stand in
 * PosState, so they must be built before either is cleared. A reprint is read from a stored order
 * instead, and raises when a value it checks has the wrong type.
 */
#include "state/receipt_document_builder.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <algorithm>

namespace {
using Json = ReceiptDocumentBuilder::Json;

// What a paid document records beside the amounts, by its tender: cash received and change, the
// card's details, the QR payment's, the membership card's balances. Another tender records its
// reference only.
struct TenderDetails {
    bool cash = false;
    bool card = false;
    bool qr = false;
    bool member = false;
};

// Sets at most one flag. No tender, an unpaid bill and an order pass set none, which leaves the
// fields that depend on a flag null. The switch has no default, so a compiler that warns about
// unhandled enum values points here when a kind is added; the last return covers a value outside
// the enum.
TenderDetails detailsOf(std::optional<PaymentKind> tender)
{
    if (!tender)
        return {};
    switch (*tender) {
    case PaymentKind::cash: return {.cash = true};
    case PaymentKind::card: return {.card = true};
    case PaymentKind::qr: return {.qr = true};
    case PaymentKind::membershipCard: return {.member = true};
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return {};
    }
    return {};
}

// Only an absent text becomes null. One that is present but empty stays an empty text, so the two
// can still be told apart.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// One number with two meanings, told apart by the discountType written beside it: 10 is ten
// percent for a percentage discount, else an amount of 10.00.
double orderDiscountValue(const PosState& state)
{
    return state.order().discountKind() == DiscountType::percentage ? state.order().discountPercentage()
                                                                    : state.order().fixedDiscountAmount();
}

// Stored orders: a key that is absent or null takes the fallback; a value of another type raises.
double realOr(const Json& object, const char* key, double fallback)
{
    return JsonRead::real(object, {key}).value_or(fallback);
}

// Unlike realOr() it puts no number in the place of an absent value, so a balance that was never
// recorded does not read as 0.
Json realOrNull(const Json& object, const char* key) { return JsonWrite::real(JsonRead::real(object, {key})); }

int wholeOr(const Json& object, const char* key, int fallback)
{
    return JsonRead::cutWhole(object, {key}).value_or(fallback);
}

QString textOr(const Json& object, const char* key, const QString& fallback)
{
    return JsonRead::text(object, {key}).value_or(fallback);
}

// A value printed as the back office stored it.
Json stored(const Json& object, const char* key)
{
    // There is no type check here, unlike in the helpers above: text, number or null goes through
    // as found, and an absent key gives null.
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

} // namespace

std::string ReceiptDocumentBuilder::isoUtc(const QDateTime& now)
{
    return now.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

Json ReceiptDocumentBuilder::billOrderDocument(const PosState& state)
{
    Json document = state.order().buildOrderDocument();
    document["status"] = toText(OrderStatus::billing).toStdString();
    document["discountAmount"] = state.order().orderDiscountAmount();
    // Erasing a key that a line does not have does nothing, so the lines need no test first. The
    // loop works on references: the keys go from this document, not from the order.
    for (Json& line : document["items"]) {
        for (const char* key : {"comment", "productStockItemId", "serialNumber", "lotBatchNumber", "expirationDate"})
            line.erase(key);
    }
    return document;
}

Json ReceiptDocumentBuilder::billReceiptItems(const PosState& state)
{
    Json items = Json::array();
    const MoneyFormat money = state.money();
    for (const CartItem& line : state.order().items()) {
        Json modifiers = Json::array();
        for (const CartItemModifier& modifier : line.selectedModifiers)
            modifiers.push_back(money.modifierText(modifier).toStdString());
        // Modifiers are charged per unit, the line's discount once: 2 of a product at 5.00 with
        // 1.50 of modifiers and a discount of 3.00 give 2 * 6.50 - 3.00 = 10.00.
        const double total =
            line.quantity * (line.product.price + line.modifiersSum()) - line.discountAmount(money.decimals());
        Json item;
        item["name"] = line.product.name.toStdString();
        item["qty"] = double(line.quantity);
        // The price without modifiers, while total includes them and the discount. Quantity times
        // unitPrice therefore need not equal total.
        item["unitPrice"] = double(line.product.price);
        // A discount larger than the line gives 0, not a negative line. A total of -0 also comes
        // out as plain 0.
        item["total"] = total > 0 ? total : 0.0;
        item["modifiers"] = std::move(modifiers);
        item["printerLocation"] = textOrNull(line.product.printerLocation);
        item["comment"] = textOrNull(line.comment);
        item["discountType"] = textOrNull(line.discountTypeText());
        item["discountValue"] = double(line.discountValue);
        item["itemDeductUnit"] = line.product.trackingUnit.toStdString();
        item["serialNumber"] = textOrNull(line.serialNumber);
        items.push_back(std::move(item));
    }
    return items;
}

// The caller supplies the lines, but the sums come from the order itself and are not added up from
// receiptItems. A shortened list therefore still shows the totals of the whole order.
Json ReceiptDocumentBuilder::billDocument(const PosState& state, Json receiptItems,
                                          const std::optional<QString>& waitingNumber, const QDateTime& now)
{
    const bool customer = state.order().selectedCustomer().has_value();
    Json document;
    // Order 42 prints as "#42"; an order without an id yet prints as DRAFT. saleDocument()
    // replaces this number with the one in the reply.
    document["orderNumber"] = state.order().activeOrderId()
        ? QStringLiteral("#%1").arg(*state.order().activeOrderId()).toStdString()
        : std::string("DRAFT");
    document["waitingNumber"] = textOrNull(waitingNumber);
    document["printOrderWaitingNumber"] = state.settings().printOrderWaitingNumber;
    document["orderDate"] = isoUtc(now);
    document["paymentMethod"] = "UNPAID BILL";
    document["serviceType"] = state.order().serviceTypeLabel().toStdString();
    document["passCode"] = textOrNull(state.order().passCode());
    document["cashierId"] = state.session().cashierId.toStdString();
    document["storeName"] = state.profile().active.storeName.toStdString();
    document["storeAddress"] = state.profile().active.storeAddress.toStdString();
    document["storePhone"] = state.profile().active.storePhone.toStdString();
    document["receiptFooter"] = state.profile().active.receiptFooter.toStdString();
    // Read once, so that subtotal, discount, tax and total all come from the same calculation.
    const ActiveOrder::Amounts sums = state.order().amounts();
    document["subTotal"] = sums.subtotal;
    // Two discount figures are kept apart: the order's own discount here, and the total from
    // amounts() on the next line. reprintDocument() restores the same pair from a stored order.
    document["discountAmount"] = state.order().orderDiscountAmount();
    document["totalDiscountAmount"] = sums.discount;
    document["discountType"] = state.order().discountType().toStdString();
    document["discountValue"] = orderDiscountValue(state);
    document["taxAmount"] = sums.tax;
    document["taxPercentage"] = state.settings().taxPercentage;
    document["taxType"] = state.settings().taxType.text().toStdString();
    document["totalAmount"] = sums.total;
    // The flag guards the three dereferences of the optional customer; without a customer all
    // three fields are null.
    document["customerId"] = customer ? Json(state.order().selectedCustomer()->id) : Json();
    document["customerName"] = customer ? Json(state.order().selectedCustomer()->name.toStdString()) : Json();
    document["customerPhone"] = customer ? Json(state.order().selectedCustomer()->phone.toStdString()) : Json();
    // An estimate made from the open order, which saleDocument() copies as it is. A reprint shows
    // the figure stored with the order.
    document["loyaltyPointsEarned"] = state.order().estimatedPointsEarned();
    document["loyaltyPointsRedeemed"] = state.order().loyaltyPointsRedeemed();
    document["loyaltyPointsDiscountAmount"] = state.order().loyaltyDiscountAmount();
    document["receiptItems"] = std::move(receiptItems);
    return document;
}

// Builds the order document of a paid sale: the open order with invoice status, plus what the
// checkout knows of the payment. Fields that do not belong to the tender are written as null
// rather than left out, so the cardholder, card number and cash keys are present for every tender.
Json ReceiptDocumentBuilder::saleOrderDocument(const PosState& state, bool tenderOpensDrawer)
{
    const Checkout& checkout = state.checkout();
    const TenderDetails details = detailsOf(checkout.paymentMethod().value());
    const bool card = details.card;
    // The caller's flag makes a tender count as cash even when detailsOf() does not, so received
    // and change are recorded for it as well.
    const bool cash = details.cash || tenderOpensDrawer;
    const double total = state.order().total();
    Json base = state.order().buildOrderDocument();
    // The lines are taken out here and put back as the last step. The erase is needed because
    // moving the value out leaves its key behind.
    Json items = std::move(base["items"]);
    base.erase("items");
    base["status"] = toText(OrderStatus::invoice).toStdString();
    // The amount due, not the cash handed over: for a total of 12.30 paid with 20.00 this is
    // 12.30, cashReceived is 20 and cashChange 7.7.
    base["paidAmount"] = total;
    Json document = std::move(base);
    document["cardholderName"] = card ? Json(checkout.cardName().toStdString()) : Json();
    // Only the digits the cashier typed are known: the rest stays masked.
    document["cardNumber"] =
        card ? Json((QStringLiteral("************") + checkout.cardSuffix()).toStdString()) : Json();
    // A QR payment writes its reference even when that is empty, as an empty text; for another
    // tender an empty reference becomes null.
    if (details.qr)
        document["transactionNumber"] = checkout.qrRef().toStdString();
    else
        document["transactionNumber"] =
            checkout.transactionRef().isEmpty() ? Json() : Json(checkout.transactionRef().toStdString());
    // Two currencies summed in binary leave dust (12.299999999999999): stored in the base
    // currency's decimals; + 0.0 turns a rounded -0 into 0.
    document["cashReceived"] = cash ? Json(state.roundToBaseCurrency(checkout.cashReceived()) + 0.0) : Json();
    // Rounded after the subtraction, which leaves dust of its own: 20 - 12.3 gives
    // 7.699999999999999 in binary and is stored as 7.7 with two decimals.
    document["cashChange"] = cash ? Json(state.roundToBaseCurrency(checkout.cashReceived() - total) + 0.0) : Json();
    document["items"] = std::move(items);
    return document;
}

// Builds the receipt of a paid sale from three sources: the open order through billDocument(), the
// tender's details from the checkout, and the number, date, pass code and transaction number from
// the reply to the saved order.
Json ReceiptDocumentBuilder::saleDocument(const PosState& state, const Json& saved, Json receiptItems,
                                          const std::optional<QString>& waitingNumber, const QDateTime& now)
{
    const Checkout& checkout = state.checkout();
    // The names bind by position, in the order TenderDetails declares its fields. All four are
    // bool, so a field moved there would swap meanings here and in reprintDocument() without a
    // compile error.
    const auto [cash, card, qr, member] = detailsOf(checkout.paymentMethod().value());
    // A reply that is not an object counts as an empty one: the order number is then an empty
    // text, the date falls back on now and the pass code on the order's own.
    const Json reply = saved.is_object() ? saved : Json::object();
    // Needs both the right tender and a known value, so a balance the checkout still holds is not
    // written for another tender.
    const auto realOrNullOf = [](bool holds, const std::optional<double>& value) {
        return holds && value ? Json(*value) : Json();
    };
    const std::optional<QString> orderDate = OrderJson::textOf(reply, "orderDate");
    std::optional<QString> passCode = OrderJson::textOf(reply, "passCode");
    if (!passCode)
        passCode = state.order().passCode();

    Json document = billDocument(state, std::move(receiptItems), waitingNumber, now);
    const Json common = document;
    // Refilled from an empty object. Order number, date, payment method and pass code are worked
    // out anew below; the other shared keys are copied. common is const and cannot gain a key, so
    // each key copied from it must be one that billDocument() sets.
    document = Json::object();
    document["orderNumber"] = OrderJson::textOf(reply, "orderNumber").value_or(QString()).toStdString();
    document["waitingNumber"] = common["waitingNumber"];
    document["printOrderWaitingNumber"] = common["printOrderWaitingNumber"];
    document["orderDate"] = orderDate ? orderDate->toStdString() : isoUtc(now);
    document["paymentMethod"] = checkout.paymentMethod().text().toStdString();
    for (const char* key : {"serviceType"})
        document[key] = common[key];
    document["passCode"] = textOrNull(passCode);
    for (const char* key : {"cashierId", "storeName", "storeAddress", "storePhone", "receiptFooter", "subTotal",
                            "discountAmount", "totalDiscountAmount", "discountType", "discountValue", "taxAmount",
                            "taxPercentage", "taxType", "totalAmount"})
        document[key] = common[key];
    // Rounded as in saleOrderDocument(), so that the receipt and the stored order of a cash sale
    // show the same figures.
    document["cashReceived"] = cash ? Json(state.roundToBaseCurrency(checkout.cashReceived()) + 0.0) : Json();
    document["cashChange"] =
        cash ? Json(state.roundToBaseCurrency(checkout.cashReceived() - state.order().total()) + 0.0) : Json();
    for (const char* key : {"customerId", "customerName", "customerPhone", "loyaltyPointsEarned",
                            "loyaltyPointsRedeemed", "loyaltyPointsDiscountAmount"})
        document[key] = common[key];
    document["cardName"] = card ? Json(checkout.cardName().toStdString()) : Json();
    document["cardSuffix"] = card ? Json(checkout.cardSuffix().toStdString()) : Json();
    document["approvalCode"] = card ? Json(checkout.approvalCode().toStdString()) : Json();
    document["qrRef"] = qr ? Json(checkout.qrRef().toStdString()) : Json();
    document["selectedQrCurrency"] = qr ? Json(toText(checkout.selectedQrCurrency()).toStdString()) : Json();
    const auto number = reply.find("transactionNumber");
    // Only a text is taken from the reply; a number, a null or an absent key gives null. The
    // reference held by the checkout is written separately on the next line.
    document["transactionNumber"] = number != reply.end() && number->is_string() ? *number : Json();
    document["transactionRef"] = checkout.transactionRef().toStdString();
    document["membershipCardNumber"] = member ? textOrNull(checkout.membershipCardNumber()) : Json();
    document["membershipOldBalance"] = realOrNullOf(member, checkout.membershipOldBalance());
    document["membershipPaidAmount"] = realOrNullOf(member, checkout.membershipPaidAmount());
    document["membershipBalance"] = realOrNullOf(member, checkout.membershipBalance());
    document["receiptItems"] = common["receiptItems"];
    return document;
}

// Folds the back office's flat list of rows into receipt lines. An ordinary row opens a line and a
// modifier row joins the line opened last, so the order of the rows matters. Null gives an empty
// list; anything else that is not a list raises, and so does a row that is not an object.
Json ReceiptDocumentBuilder::reprintReceiptItems(const PosState& state, const Json& orderItems)
{
    Json items = Json::array();
    if (orderItems.is_null())
        return items;
    if (!orderItems.is_array())
        JsonRead::fail("orderItems", "a list", orderItems);
    for (const Json& row : orderItems) {
        JsonRead::requireObject(row, "orderItems");
        const QString name = textOr(row, "productName", QString());
        const double unitPrice = realOr(row, "unitPrice", 0);
        // A modifier row with no line before it has nothing to join, so it goes on below and
        // becomes a line of its own.
        if (OrderJson::isModifierRow(name) && !items.empty()) {
            QString text = OrderJson::modifierName(name);
            // A free option prints its name alone; a price of 0.50 is added in brackets after a
            // plus sign, in the store's money format.
            if (unitPrice != 0)
                text += QStringLiteral(" (+") + state.money().formatPrice(unitPrice) + QLatin1Char(')');
            Json& item = items.back();
            item["modifiers"].push_back(text.toStdString());
            // The back office keeps an option's price on its own row: the item's total takes it
            // in, as the paid receipt's did, so that the lines still add up to the order's total.
            const auto rowTotal = row.find("subTotal");
            // The row's own subTotal wins; when the key is there but null it adds 0. Without the
            // key, price times quantity is used, with the line's quantity standing in for a
            // missing one: an option at 0.50 on a line of 2 adds 1.00, so a total of 10.00 becomes
            // 11.00.
            const double added = rowTotal != row.end() ? realOr(row, "subTotal", 0)
                                                       : unitPrice * realOr(row, "quantity", item["qty"].get<double>());
            item["total"] = item["total"].get<double>() + added;
            continue;
        }
        // The catalogue product supplies only the printer location and a fallback for the unit.
        // Name and price are written from the row, so a product renamed or repriced since still
        // prints as it was sold.
        const Product product =
            state.catalogue().resolveProductWithParent(wholeOr(row, "productId", 0), name, unitPrice);
        // The unit the sale deducted, when the back office sent the line's product along.
        std::optional<QString> unit;
        const auto lineProduct = row.find("product");
        if (lineProduct != row.end() && lineProduct->is_object())
            unit = JsonRead::anyText(*lineProduct, {"trackingUnit"});

        Json item;
        item["name"] = name.toStdString();
        item["qty"] = realOr(row, "quantity", 1);
        item["unitPrice"] = unitPrice;
        // Taken as stored, with no recalculation from quantity, price and discount. Modifier rows
        // that follow add to it.
        item["total"] = realOr(row, "subTotal", 0);
        item["modifiers"] = Json::array();
        item["printerLocation"] = textOrNull(product.printerLocation);
        item["discountType"] = textOr(row, "discountType", toText(DiscountType::percentage)).toStdString();
        item["discountValue"] = realOr(row, "discountValue", 0);
        item["itemDeductUnit"] = unit.value_or(product.trackingUnit).toStdString();
        item["serialNumber"] = stored(row, "serialNumber");
        items.push_back(std::move(item));
    }
    return items;
}

// Rebuilds a receipt from a stored order alone, without looking at the open order or the checkout.
// The store's name, address, phone and footer are the current ones, and the current cashier and
// tax settings fill in where the order recorded none.
Json ReceiptDocumentBuilder::reprintDocument(const PosState& state, const Json& order, const QDateTime& now)
{
    JsonRead::requireObject(order, "order");
    // stored() turns an absent list into null, which reprintReceiptItems() takes as no lines.
    const Json receiptItems = reprintReceiptItems(state, stored(order, "orderItems"));
    const QString paymentMethod = textOr(order, "paymentMethod", QStringLiteral("Unknown"));
    // When the stored text names no known tender all flags are false, so the cash, card and QR
    // fields come out null; the text itself is still printed as the payment method.
    const auto [cash, card, qr, member] = detailsOf(fromText<PaymentKind>(paymentMethod));

    Json cardSuffix;
    if (card) {
        // Taking the last four characters drops the mask that saleOrderDocument() puts in front:
        // "************1234" gives "1234". Without a number the suffix stays null.
        if (const std::optional<QString> number = JsonRead::anyText(order, {"cardNumber"}))
            cardSuffix = number->right(4).toStdString();
    }
    const double storedDiscount = realOr(order, "discountAmount", 0);
    const double loyaltyDiscount = realOr(order, "loyaltyPointsDiscountAmount", 0);
    std::optional<QString> waitingNumber = JsonRead::text(order, {"waitingNumber"});
    // The number stored with the order wins. Only without one is the order's id looked up among
    // the waiting numbers this terminal holds.
    if (!waitingNumber) {
        const Json* id = JsonRead::find(order, {"id"});
        // An id of another type raises, as the other checked fields do, and is not passed over as
        // if it were missing.
        if (id && !id->is_number())
            JsonRead::fail("id", "a number", *id);
        // An id beyond int's range names no order of this terminal, so no waiting number either.
        if (const std::optional<int> whole =
                id ? JsonRead::checkedNumber<int>(*id, JsonRead::Whole::cut) : std::nullopt)
            waitingNumber = state.tables().orderWaitingNumbers().value(*whole);
    }

    Json document;
    document["orderNumber"] = textOr(order, "orderNumber", QString()).toStdString();
    document["waitingNumber"] = textOrNull(waitingNumber);
    document["printOrderWaitingNumber"] = state.settings().printOrderWaitingNumber;
    const std::optional<QString> orderDate = JsonRead::text(order, {"orderDate"});
    document["orderDate"] = orderDate ? orderDate->toStdString() : isoUtc(now);
    document["paymentMethod"] = paymentMethod.toStdString();
    document["serviceType"] = textOr(order, "serviceType", QStringLiteral("Walk-in")).toStdString();
    document["cashierId"] = textOr(order, "cashierId", state.session().cashierId).toStdString();
    document["storeName"] = state.profile().active.storeName.toStdString();
    document["storeAddress"] = state.profile().active.storeAddress.toStdString();
    document["storePhone"] = state.profile().active.storePhone.toStdString();
    document["receiptFooter"] = state.profile().active.receiptFooter.toStdString();
    document["subTotal"] = realOr(order, "subTotal", 0);
    // The stored discount includes the loyalty part: 5.00 stored with 2.00 from points leaves 3.00
    // as the order's own discount. The lower bound gives 0 when the loyalty part is the larger.
    document["discountAmount"] = std::max(0.0, storedDiscount - loyaltyDiscount);
    document["totalDiscountAmount"] = storedDiscount;
    document["discountType"] = textOr(order, "discountType", toText(DiscountType::percentage)).toStdString();
    document["discountValue"] = realOr(order, "discountValue", 0);
    document["loyaltyPointsRedeemed"] = wholeOr(order, "loyaltyPointsRedeemed", 0);
    document["loyaltyPointsDiscountAmount"] = loyaltyDiscount;
    document["loyaltyPointsEarned"] = wholeOr(order, "loyaltyPointsEarned", 0);
    // The customer's fields go through unchecked, so an id keeps the type it was stored with and a
    // missing customer gives nulls.
    document["customerId"] = stored(order, "customerId");
    document["customerName"] = stored(order, "customerName");
    document["customerPhone"] = stored(order, "customerPhone");
    document["taxAmount"] = realOr(order, "taxAmount", 0);
    // The rate and type recorded with the order come first, so a later change of the tax settings
    // does not alter the reprint of an order that has them.
    document["taxPercentage"] = realOr(order, "taxPercentage", state.settings().taxPercentage);
    document["taxType"] = textOr(order, "taxType", state.settings().taxType.text()).toStdString();
    document["totalAmount"] = realOr(order, "totalAmount", 0);
    // Read only for a cash order; for another tender the fields are null even when the stored
    // order holds values.
    document["cashReceived"] = cash ? realOrNull(order, "cashReceived") : Json();
    document["cashChange"] = cash ? realOrNull(order, "cashChange") : Json();
    document["cardName"] = card ? stored(order, "cardholderName") : Json();
    document["cardSuffix"] = cardSuffix;
    // The stored order has one transactionNumber for both uses: it is the approval code of a card
    // payment and the reference of a QR payment, so at most one of these two fields is filled.
    document["approvalCode"] = card ? stored(order, "transactionNumber") : Json();
    document["qrRef"] = qr ? stored(order, "transactionNumber") : Json();
    // The membership fields do not depend on the tender here: they show whatever the order
    // carries, and null where it carries nothing.
    document["membershipCardNumber"] = stored(order, "membershipCardNumber");
    document["membershipOldBalance"] = realOrNull(order, "membershipOldBalance");
    document["membershipPaidAmount"] = realOrNull(order, "membershipPaidAmount");
    document["membershipBalance"] = realOrNull(order, "membershipBalance");
    document["receiptItems"] = receiptItems;
    return document;
}

// Builds a receipt for a membership card activity, with no lines, tax or totals. Everything but
// the store's details, the cashier and the time comes from the activity passed in.
Json ReceiptDocumentBuilder::membershipDocument(const PosState& state, const MembershipActivity& activity,
                                                const QDateTime& now)
{
    Json document;
    document["storeName"] = state.profile().active.storeName.toStdString();
    document["storeAddress"] = state.profile().active.storeAddress.toStdString();
    document["storePhone"] = state.profile().active.storePhone.toStdString();
    document["receiptFooter"] = state.profile().active.receiptFooter.toStdString();
    // Set in no other document built here, so it can serve to tell this receipt from an order's.
    document["isMembershipActivity"] = true;
    document["membershipActivityType"] = activity.activityType.toStdString();
    document["cardNumber"] = activity.cardNumber.toStdString();
    document["customerName"] = activity.customerName.toStdString();
    document["customerPhone"] = activity.customerPhone.toStdString();
    document["amount"] = activity.amount;
    document["paymentMethod"] = activity.paymentMethod.toStdString();
    document["balanceBefore"] = activity.balanceBefore;
    document["balanceAfter"] = activity.balanceAfter;
    // An absent reference or note becomes an empty text here, not null as textOrNull() would give.
    document["referenceNo"] = activity.referenceNo.value_or(QString()).toStdString();
    document["notes"] = activity.notes.value_or(QString()).toStdString();
    document["cashierId"] = state.session().cashierId.toStdString();
    // The time passed in by the caller, under the same key that order receipts use for their date.
    document["orderDate"] = isoUtc(now);
    return document;
}
