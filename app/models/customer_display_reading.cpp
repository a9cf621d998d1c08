/*
 * Reads the state of a sale from JSON into a record for the customer's screen and writes its
 * amounts as text. fromJson takes each field through small helpers that read leniently and supply
 * a fallback, so one absent field does not cost the others. The currency formats and the exchange
 * rate are stored in the record too, and the price methods work from those alone.
 */
#include "models/customer_display_reading.h"

#include "models/json_read.h"
#include "models/quantity_text.h"

namespace {
using Json = nlohmann::ordered_json;

constexpr JsonRead::Mode kLenient = JsonRead::Mode::lenient;

QString text(const Json& object, std::string_view key, const QString& fallback)
{
    return JsonRead::text(object, {key}, kLenient).value_or(fallback);
}

std::optional<QString> optionalText(const Json& object, std::string_view key)
{
    return JsonRead::text(object, {key}, kLenient);
}

double real(const Json& object, std::string_view key, double fallback)
{
    return JsonRead::real(object, {key}, kLenient).value_or(fallback);
}

int whole(const Json& object, std::string_view key, int fallback)
{
    return JsonRead::cutWhole(object, {key}, kLenient).value_or(fallback);
}

bool truth(const Json& object, std::string_view key, bool fallback)
{
    return JsonRead::flag(object, {key}, kLenient).value_or(fallback);
}

// A JSON list under the key, else nullptr.
const Json* list(const Json& object, std::string_view key)
{
    const Json* value = JsonRead::find(object, {key});
    return value && value->is_array() ? value : nullptr;
}

// The prefix selects a group of keys, so one reader serves three currencies: "khrCurrency" reads
// "khrCurrencySymbol", "khrCurrencyPosition" and so on. The code field is not read here and keeps
// its default.
CurrencyFormat format(const Json& object, const std::string& prefix, const QString& symbol, CurrencyPosition position,
                      int decimals)
{
    CurrencyFormat f;
    f.symbol = text(object, prefix + "Symbol", symbol);
    // The default position is turned into its word first, so a sent word and the default take the
    // same path.
    f.position = storedCurrencyPosition(text(object, prefix + "Position", toText(position)));
    f.decimalPlaces = whole(object, prefix + "DecimalPlaces", decimals);
    f.thousandSeparator = text(object, prefix + "ThousandSeparator", QStringLiteral(","));
    f.decimalSeparator = text(object, prefix + "DecimalSeparator", QStringLiteral("."));
    return f;
}
} // namespace

CustomerDisplayReading CustomerDisplayReading::fromJson(const Json& s)
{
    CustomerDisplayReading r;
    // Anything but an object gives a record with the members' own defaults; the fallbacks below
    // are not applied.
    if (!s.is_object())
        return r;
    r.isDarkMode = truth(s, "isDarkMode", false);
    r.selectedLanguage = text(s, "selectedLanguage", QStringLiteral("km"));
    r.storeName = text(s, "storeName", QStringLiteral("KIRRALO"));
    r.storePhone = text(s, "storePhone", QString());
    r.storeLogo = optionalText(s, "storeLogo");
    const QString dollar = QStringLiteral("$");
    r.money.base = format(s, "currency", dollar, CurrencyPosition::prefix, 2);
    r.money.khr = format(s, "khrCurrency", QStringLiteral("៛"), CurrencyPosition::suffix, 0);
    r.money.usd = format(s, "usdCurrency", dollar, CurrencyPosition::prefix, 2);
    // A missing code means dollars, but a code that is present and not "USD" in some letter case
    // means riel.
    r.money.baseCurrency = baseCurrencyOf(text(s, "baseCurrency", toText(CurrencyCode::usd)));
    r.money.exchangeRate = real(s, "exchangeRate", 4000);
    // Without a list the sale simply has no lines. Entries that are not objects are passed over,
    // and the others keep their order.
    if (const Json* items = list(s, "items")) {
        for (const Json& item : *items) {
            if (!item.is_object())
                continue;
            Line line;
            line.name = text(item, "name", QString());
            line.qty = real(item, "qty", 1);
            line.price = real(item, "price", 0);
            // Must follow qty and price, since they supply the fallback: 2 at 1.50 without a sent
            // total gives 3.00. A sent total is kept as it is, even if it differs from that
            // product.
            line.total = real(item, "total", line.qty * line.price);
            // Only strings are taken as modifiers, because get<std::string>() throws on a value of
            // another type.
            if (const Json* modifiers = list(item, "modifiers"))
                for (const Json& m : *modifiers)
                    if (m.is_string())
                        line.modifiers << QString::fromStdString(m.get<std::string>());
            line.comment = text(item, "comment", QString());
            line.itemDeductUnit = text(item, "itemDeductUnit", QString());
            r.items << line;
        }
    }
    r.subTotal = real(s, "subTotal", 0);
    r.discountAmount = real(s, "discountAmount", 0);
    r.loyaltyPointsDiscountAmount = real(s, "loyaltyPointsDiscountAmount", 0);
    r.loyaltyPointsRedeemed = whole(s, "loyaltyPointsRedeemed", 0);
    r.taxAmount = real(s, "taxAmount", 0);
    r.enableTax = truth(s, "enableTax", true);
    r.taxPercentage = real(s, "taxPercentage", 10);
    r.taxType = taxTypeOf(text(s, "taxType", toText(TaxType::exclusive)));
    r.totalAmount = real(s, "totalAmount", 0);
    r.isCheckoutActive = truth(s, "isCheckoutActive", false);
    r.isPaymentSuccess = truth(s, "isPaymentSuccess", false);
    r.paymentMethod = text(s, "paymentMethod", QStringLiteral("Cash"));
    r.selectedQrCurrency = optionalText(s, "selectedQrCurrency");
    // The "currencyCode" key is consulted only when "selectedQrCurrency" gave no text, so the
    // latter wins when both are sent.
    if (!r.selectedQrCurrency)
        r.selectedQrCurrency = optionalText(s, "currencyCode");
    r.abaQrString = optionalText(s, "abaQrString");
    r.isLoadingAbaQr = truth(s, "isLoadingAbaQr", false);
    r.cashReceived = real(s, "cashReceived", 0);
    r.changeReturn = real(s, "changeReturn", 0);
    return r;
}

QString CustomerDisplayReading::formatPrice(double amount) const { return MoneyFormat::write(amount, money.base); }

QString CustomerDisplayReading::formatSecondaryPrice(double amount) const
{
    // The rate is riel per dollar, so the direction depends on the base: at 4000, 2.50 dollars
    // become 10,000 riel, and 12,000 riel become 3.00 dollars.
    if (money.baseCurrency == CurrencyCode::usd)
        return MoneyFormat::write(amount * money.exchangeRate, money.khr);
    // A rate of zero or below, or NaN, writes an amount of 0 instead of dividing by it.
    return MoneyFormat::write(money.exchangeRate > 0 ? amount / money.exchangeRate : 0, money.usd);
}

QString CustomerDisplayReading::formatQty(double quantity) { return quantityText(quantity); }

QString CustomerDisplayReading::taxLabel(const QString& taxWord) const
{
    // The 'g' format drops trailing zeros, so 10.0 gives "10" and 12.5 stays "12.5"; 15 digits
    // keep binary rounding noise out of the label.
    const QString rate = QString::number(taxPercentage, 'g', 15);
    // With the word "VAT" and a rate of 10 this gives "VAT (10%)", or "VAT (10% Incl)" when the
    // prices already contain the tax.
    return taxWord + QStringLiteral(" (") + rate
        + (taxType == TaxType::inclusive ? QStringLiteral("% Incl)") : QStringLiteral("%)"));
}

bool CustomerDisplayReading::qrCurrencyIsRiel() const
{
    // The match is exact, letter case included, and an unset currency does not count as riel.
    return selectedQrCurrency.value_or(QString()) == QLatin1String("KHR");
}
