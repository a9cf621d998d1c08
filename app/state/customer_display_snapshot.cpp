/*
 * Gathers the settings, store profile, order, checkout and KHQR state into the one JSON object the
 * customer display receives. While a sale counts as paid, its amount, tender and QR currency take
 * the place of the live ones. The lines, subtotal, tax and change still come from the current
 * order and checkout.
 */
#include "state/customer_display_snapshot.h"

#include "models/money_format.h"
#include "models/payment_kind.h"
#include "services/api_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
using Json = nlohmann::ordered_json;

Json text(const QString& value) { return value.toStdString(); }
// A missing value becomes JSON null, so the member is present either way.
Json optionalText(const std::optional<QString>& value) { return value ? text(*value) : Json(); }

// The five members of one currency's format, keys prefixed as the display expects.
void writeFormat(Json& out, const std::string& prefix, const CurrencyFormat& format)
{
    out[prefix + "Symbol"] = text(format.symbol);
    out[prefix + "Position"] = text(format.position.text());
    out[prefix + "DecimalPlaces"] = format.decimalPlaces;
    out[prefix + "ThousandSeparator"] = text(format.thousandSeparator);
    out[prefix + "DecimalSeparator"] = text(format.decimalSeparator);
}

Json lineObject(const CartItem& line, const MoneyFormat& money)
{
    Json modifiers = Json::array();
    // A free modifier shows its name alone; a priced one has its formatted price added in
    // brackets.
    for (const CartItemModifier& modifier : line.selectedModifiers)
        modifiers.push_back(text(modifier.price == 0 ? modifier.name
                                                     : modifier.name + QStringLiteral(" (+")
                                         + money.formatPrice(modifier.price) + QLatin1Char(')')));
    Json item = Json::object();
    item["name"] = text(line.productName());
    item["qty"] = line.quantity;
    // The unit price leaves modifiers out: two items at 3.00 with a 0.50 modifier each send a
    // price of 3.00 and a total of 6.00.
    item["price"] = line.product.price;
    // The customer sees quantity × unit price; surcharges are listed under the line instead.
    item["total"] = line.quantity * line.product.price;
    item["modifiers"] = std::move(modifiers);
    item["comment"] = text(line.comment.value_or(QString()));
    item["itemDeductUnit"] = text(line.product.trackingUnit);
    return item;
}
} // namespace

nlohmann::ordered_json CustomerDisplaySnapshot::build(const PosState& state, const PaidSale& paid)
{
    const TerminalSettings& settings = state.settings();
    const StoreProfile& profile = state.profile();
    const ActiveOrder& order = state.order();
    const Checkout& checkout = state.checkout();
    const KhqrPayment& khqr = state.khqr();
    const MoneyFormat money = state.money();
    // The format's own code comes first; the base currency's text stands in when that code is
    // empty.
    const QString currencyCode = money.base.code.isEmpty() ? toText(money.baseCurrency) : money.base.code;

    const StoredWord<PaymentKind>& paymentMethod =
        paid.isPaymentSuccess ? paid.paidPaymentMethod : checkout.paymentMethod();
    // A paid sale's QR currency comes first, then the one selected in an active QR checkout, and
    // otherwise the base currency. A currency picked for QR is therefore not sent while the
    // customer is paying in cash.
    QString qrCurrency = currencyCode;
    if (paid.isPaymentSuccess)
        qrCurrency = toText(paid.paidQrCurrency);
    else if (checkout.isCheckoutActive() && checkout.paymentMethod() == PaymentKind::qr)
        qrCurrency = toText(checkout.selectedQrCurrency());

    Json items = Json::array();
    double subTotal = 0;
    const int decimals = money.decimals();
    for (const CartItem& line : order.items()) {
        items.push_back(lineObject(line, money));
        // The subtotal adds up line.total(), not the "total" member written by lineObject(), so
        // the line totals on the display need not sum to it.
        subTotal += line.total(decimals);
    }
    const ActiveOrder::Amounts amounts = order.amounts();

    // ordered_json writes members in the order they are first assigned, so moving one of the
    // statements below changes the order the display reads.
    Json out = Json::object();
    out["isDarkMode"] = settings.isDarkMode;
    out["selectedLanguage"] = text(settings.selectedLanguage);
    out["storeName"] = text(profile.active.storeName);
    out["storeAddress"] = text(profile.active.storeAddress);
    out["storePhone"] = text(profile.active.storePhone);
    // Without a logo the member is an empty text, and no address is resolved.
    out["storeLogo"] = text(profile.storeLogo.isEmpty() ? QString() : state.api().resolveImageUrl(profile.storeLogo));
    writeFormat(out, "currency", money.base);
    writeFormat(out, "khrCurrency", money.khr);
    writeFormat(out, "usdCurrency", money.usd);
    out["exchangeRate"] = money.exchangeRate;
    out["baseCurrency"] = text(toText(money.baseCurrency));
    out["items"] = std::move(items);
    out["subTotal"] = subTotal;
    out["discountAmount"] = order.orderDiscountAmount();
    out["loyaltyPointsDiscountAmount"] = order.loyaltyDiscountAmount();
    out["loyaltyPointsRedeemed"] = order.loyaltyPointsRedeemed();
    out["taxAmount"] = amounts.tax;
    out["enableTax"] = settings.enableTax;
    out["taxPercentage"] = settings.taxPercentage;
    out["taxType"] = text(settings.taxType.text());
    // The cart may already be empty when the thank-you shows, so the amount paid is sent instead
    // of the order's total. After a sale of 12.50 the display keeps 12.50.
    out["totalAmount"] = paid.isPaymentSuccess ? paid.paidAmount : amounts.total;
    out["isCheckoutActive"] = checkout.isCheckoutActive();
    out["isPaymentSuccess"] = paid.isPaymentSuccess;
    out["paymentMethod"] = text(paymentMethod.text());
    out["currencyCode"] = text(currencyCode);
    out["selectedQrCurrency"] = text(qrCurrency);
    out["khqrMerchantName"] = text(settings.khqrMerchantName);
    out["khqrMerchantId"] = text(settings.khqrMerchantId);
    // Null while the order has no id.
    out["activeOrderId"] = order.activeOrderId() ? Json(*order.activeOrderId()) : Json();
    out["abaQrString"] = optionalText(khqr.abaQrString);
    out["abaQrImage"] = optionalText(khqr.abaQrImage);
    out["isLoadingAbaQr"] = khqr.isLoadingAbaQr;
    out["cashReceived"] = checkout.cashReceived();
    // Negative until enough cash is entered: 5 received for a total of 8 gives -3. It is measured
    // against the live order total, even while a paid sale's amount is sent as "totalAmount".
    out["changeReturn"] = checkout.cashReceived() - amounts.total;
    return out;
}
