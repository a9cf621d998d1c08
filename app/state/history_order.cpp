/*
 * Reads order records kept as loose JSON and derives what a history view shows or allows: labels,
 * totals, and whether an order may be voided. The typed readers text, number and whole absorb
 * missing or mistyped fields by returning a fallback, and the other functions build on them
 * instead of touching the JSON directly, apart from one presence check in canVoid. Nothing here
 * keeps state or changes an order.
 */
#include "state/history_order.h"

#include "models/discount_type.h"
#include "models/money_format.h"
#include "models/payment_kind.h"
#include "shell/date_helper.h"

#include <cmath>

namespace HistoryOrder {

QString text(const Json& order, const char* key, const QString& fallback)
{
    if (!order.is_object())
        return fallback;
    const auto it = order.find(key);
    if (it == order.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Integers are tested before general numbers so that an id such as 1234567 prints in full; the
    // double branch would shorten it to 1.23457e+06. Booleans, arrays and objects end at the
    // fallback.
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return fallback;
}

// A number stored as a string is not converted and yields the fallback, as does a non-finite
// value, which would otherwise spread through every sum.
double number(const Json& order, const char* key, double fallback)
{
    if (!order.is_object())
        return fallback;
    const auto it = order.find(key);
    if (it == order.end() || !it->is_number())
        return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : fallback;
}

int whole(const Json& order, const char* key, int fallback)
{
    const double value = number(order, key, fallback);
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined. Inside the range the fraction is cut off, so 2.9 becomes 2.
    if (value < -2147483648.0 || value > 2147483647.0)
        return fallback;
    return int(value);
}

bool isVoided(const Json& order)
{
    return text(order, "status", QStringLiteral("Invoice")).toLower() == QLatin1String("voided");
}

QString paymentLabel(const Json& order)
{
    const QString method = text(order, "paymentMethod", toText(PaymentKind::cash));
    return isText(method, PaymentKind::qr) ? QStringLiteral("ABA KHQR") : method;
}

QString serviceType(const Json& order) { return text(order, "serviceType", QStringLiteral("Walk-in")); }

QDateTime businessTime(const Json& order) { return DateHelper::parseUtcToTz7(text(order, "orderDate")); }

bool canVoid(const Json& order, const std::optional<Shift>& activeShift)
{
    if (isVoided(order) || !activeShift)
        return false;
    // Both dates are taken in UTC+7, so an order at 18:00 UTC on 4 November belongs to 5 November.
    if (businessTime(order).date() != DateHelper::getNowInTz7().date())
        return false;
    // The field must be present and numeric, so the -1 fallback cannot stand in for a missing
    // shift id.
    const auto it = order.is_object() ? order.find("shiftId") : order.end();
    return it != order.end() && it->is_number() && whole(order, "shiftId", -1) == activeShift->id;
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
    // discountAmount decides whether a chip appears, while discountValue is what it shows: an
    // amount of 3 from a value of 10 percent reads Disc: 10%.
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
    if (base <= 0)
        return QStringLiteral("Tax");
    // A total that differs from the discounted subtotal means tax was added on top: base 100, tax
    // 10, total 110 gives 10%. The 0.01 margin absorbs rounding noise.
    if (std::abs(number(order, "totalAmount") - base) >= 0.01)
        return QStringLiteral("Tax (%1%)").arg(qRound64(tax / base * 100));
    // Here the total equals the base, so the tax lies inside it and the rate is taken on the net
    // part: base 110 with tax 10 gives 10 / 100, or 10% Incl.
    if (base - tax > 0)
        return QStringLiteral("Tax (%1% Incl)").arg(qRound64(tax / (base - tax) * 100));
    return QStringLiteral("Tax");
}

// The discount without its loyalty part: 5 with 2 from points leaves 3, never below zero.
double orderDiscount(const Json& order)
{
    return std::max(0.0, number(order, "discountAmount") - number(order, "loyaltyPointsDiscountAmount"));
}

} // namespace HistoryOrder
