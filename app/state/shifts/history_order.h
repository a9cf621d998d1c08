#pragma once

#include "models/shift.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

struct MoneyFormat;

// Readings of a past order as the back office sent it, for the sales history, its receipt view
// and its report. Every reader is lenient: a missing key, JSON null or a value of another kind
// gives the fallback, so one odd order never hides the list.
namespace HistoryOrder {
using Json = nlohmann::ordered_json;

// A text, or a JSON number in its decimal form.
QString text(const Json& order, const char* key, const QString& fallback = {});
// A finite JSON number; a number sent as text is of another kind.
double number(const Json& order, const char* key, double fallback = 0);
// A JSON number cut toward zero, within int's range.
int whole(const Json& order, const char* key, int fallback = 0);

// A missing status counts as "Invoice"; "voided" in any case is a voided order.
bool isVoided(const Json& order);
// The tender as shown: "Cash" when missing, "QR" as "ABA KHQR".
QString paymentLabel(const Json& order);
QString serviceType(const Json& order);
// The business time of "orderDate"; now when the text is empty or unreadable.
QDateTime businessTime(const Json& order);
// Not voided, placed on today's business date, and of the open shift.
bool canVoid(const Json& order, const std::optional<Shift>& activeShift);
// The sum of "totalAmount" over the orders that are not voided.
double listedTotal(const QList<Json>& orders);
// The card's discount chip: "Disc: 10%" or "Disc: -$2.00"; empty when there is no discount.
QString discountChip(const Json& order, const MoneyFormat& money);
// The receipt's tax line label: added on top ("Tax (10%)"), included ("Tax (10% Incl)") or "Tax".
QString taxLabel(const Json& order);
// The order discount without the part paid with points, never below 0.
double orderDiscount(const Json& order);
} // namespace HistoryOrder
