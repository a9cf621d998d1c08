/*
 * Turns the loosely typed JSON of a past order into the texts, amounts and decisions that the
 * sales history shows. Three small readers for text, real and whole numbers supply a fallback for
 * odd values, and the other functions build on them. Nothing is kept between calls.
 */
#include "state/shifts/history_order.h"

#include "models/discount_type.h"
#include "models/json_read.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "shell/date_helper.h"

#include <cmath>

namespace HistoryOrder {

namespace {
constexpr JsonRead::Mode kLenient = JsonRead::Mode::lenient;
} // namespace

QString text(const Json& order, const char* key, const QString& fallback)
{
    const JsonKeys keys{key};
    // An order number or a cashier id may come as a JSON number: its decimal form.
    if (const Json* value = JsonRead::find(order, keys); value && value->is_number())
        return JsonRead::textForm(*value);
    return JsonRead::text(order, keys, kLenient).value_or(fallback);
}

double number(const Json& order, const char* key, double fallback)
{
    return JsonRead::real(order, {key}, kLenient).value_or(fallback);
}

int whole(const Json& order, const char* key, int fallback)
{
    return JsonRead::cutWhole(order, {key}, kLenient).value_or(fallback);
}

bool isVoided(const Json& order)
{
    return fromText<OrderStatus>(text(order, "status", QStringLiteral("Invoice")), Qt::CaseInsensitive)
        == OrderStatus::voided;
}

QString paymentLabel(const Json& order)
{
    const QString method = text(order, "paymentMethod", toText(PaymentKind::cash));
    return isText(method, PaymentKind::qr) ? QStringLiteral("ABA KHQR") : method;
}

QString serviceType(const Json& order) { return text(order, "serviceType", QStringLiteral("Walk-in")); }

QDateTime businessTime(const Json& order) { return DateHelper::parseUtcToTz7(text(order, "orderDate")); }

// An order whose date cannot be read counts as placed now and so passes the date check; the shift
// id then decides alone.
bool canVoid(const Json& order, const std::optional<Shift>& activeShift)
{
    if (isVoided(order) || !activeShift)
        return false;
    // Both dates are taken in UTC+7: an order stored as 18:30 UTC on the 1st belongs to 01:30 on
    // the 2nd.
    if (businessTime(order).date() != DateHelper::getNowInTz7().date())
        return false;
    const std::optional<int> shift = JsonRead::cutWhole(order, {"shiftId"}, kLenient);
    // An order without a readable shift id cannot be voided, even when it was placed today.
    return shift && *shift == activeShift->id;
}

double listedTotal(const QList<Json>& orders)
{
    double sum = 0;
    for (const Json& order : orders)
        if (!isVoided(order))
            sum += number(order, "totalAmount");
    return sum;
}

QString discountChip(const Json& order, const MoneyFormat& money)
{
    // The amount decides whether there is a chip, but the chip shows the value: amount 2.00 with
    // value 10 and no type reads "Disc: 10%". Percentages are rounded, so 12.5 shows as 13.
    if (number(order, "discountAmount") <= 0)
        return {};
    const double value = number(order, "discountValue");
    if (isText(text(order, "discountType", toText(DiscountType::percentage)), DiscountType::percentage))
        return QStringLiteral("Disc: %1%").arg(qRound64(value));
    return QStringLiteral("Disc: -") + money.formatPrice(value);
}

QString taxLabel(const Json& order)
{
    const double tax = number(order, "taxAmount");
    const double base = number(order, "subTotal") - number(order, "discountAmount");
    // Nothing is left to take a percentage of, and the divisions below need a positive base.
    if (base <= 0)
        return QStringLiteral("Tax");
    // A total that differs from the base by a cent or more means tax was added on top: base 100,
    // tax 10, total 110 gives 10%.
    if (std::abs(number(order, "totalAmount") - base) >= 0.01)
        return QStringLiteral("Tax (%1%)").arg(qRound64(tax / base * 100));
    // Here the base already contains the tax, so the rate is taken on the net part: base 110, tax
    // 10, total 110 gives 10 / 100, "10% Incl".
    if (base - tax > 0)
        return QStringLiteral("Tax (%1% Incl)").arg(qRound64(tax / (base - tax) * 100));
    return QStringLiteral("Tax");
}

double orderDiscount(const Json& order)
{
    // A discount of 5 with 3 paid in points leaves 2; with 6 in points it is 0, not -1.
    return std::max(0.0, number(order, "discountAmount") - number(order, "loyaltyPointsDiscountAmount"));
}

} // namespace HistoryOrder
