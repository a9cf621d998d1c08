/*
 * Reads a happy hour promotion from JSON, accepting keys in camel case or with a capital first
 * letter, and writes it back in camel case. Times pass through normalizeTime on the way in, so the
 * record holds padded hour and minute texts. lineDiscountType then settles which discount type a
 * cart line takes.
 */
#include "models/happy_hour_promotion.h"

#include "models/json_read.h"
#include "models/json_write.h"

// Splits at the colons and pads the first two parts to two digits: "9:5" becomes "09:05" and
// "17:30:00" becomes "17:30". A missing value gives "00:00", and a text without a colon, such as
// "9", is returned as it came. A normalized time passes through unchanged, which keeps a written
// promotion equal when read again.
QString HappyHourPromotion::normalizeTime(const nlohmann::ordered_json* value)
{
    if (!value)
        return QStringLiteral("00:00");
    const QString text = JsonRead::textForm(*value);
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return text;
    // Seconds are dropped: the promotion window is kept to the minute.
    return parts[0].rightJustified(2, QLatin1Char('0')) + QLatin1Char(':')
        + parts[1].rightJustified(2, QLatin1Char('0'));
}

HappyHourPromotion HappyHourPromotion::fromJson(const nlohmann::ordered_json& j)
{
    JsonRead::requireObject(j, "HappyHourPromotion");
    HappyHourPromotion h;
    h.id = JsonRead::text(j, {"id", "Id"}).value_or(QString());
    h.name = JsonRead::text(j, {"name", "Name"}).value_or(QString());
    h.isActive = JsonRead::flag(j, {"isActive", "IsActive"}).value_or(true);
    h.startDate = JsonRead::isoDate(j, {"startDate", "StartDate"}, false);
    h.endDate = JsonRead::isoDate(j, {"endDate", "EndDate"}, false);
    h.startTime = normalizeTime(JsonRead::find(j, {"startTime", "StartTime"}));
    h.endTime = normalizeTime(JsonRead::find(j, {"endTime", "EndTime"}));
    h.daysOfWeek = JsonRead::strictWholeList(j, {"daysOfWeek", "DaysOfWeek"});
    h.categoryIds = JsonRead::strictWholeList(j, {"categoryIds", "CategoryIds"});
    h.productIds = JsonRead::strictWholeList(j, {"productIds", "ProductIds"});
    // The fallback goes through toText so that it has the exact spelling fromText compares with,
    // "Percentage".
    h.discountType = StoredWord<DiscountType>::fromStored(
        JsonRead::text(j, {"discountType", "DiscountType"}).value_or(toText(DiscountType::percentage)));
    h.discountValue = JsonRead::real(j, {"discountValue", "DiscountValue"}).value_or(0);
    return h;
}

nlohmann::ordered_json HappyHourPromotion::toJson() const
{
    nlohmann::ordered_json j;
    j["id"] = JsonWrite::text(id);
    j["name"] = JsonWrite::text(name);
    j["isActive"] = isActive;
    j["startDate"] = JsonWrite::isoDate(startDate);
    j["endDate"] = JsonWrite::isoDate(endDate);
    j["startTime"] = JsonWrite::text(startTime);
    j["endTime"] = JsonWrite::text(endTime);
    j["daysOfWeek"] = JsonWrite::wholeList(daysOfWeek);
    j["categoryIds"] = JsonWrite::wholeList(categoryIds);
    j["productIds"] = JsonWrite::wholeList(productIds);
    j["discountType"] = JsonWrite::text(discountType.text());
    j["discountValue"] = discountValue;
    return j;
}

// Only a type with neither a known value nor any text becomes percentage. An unknown text such as
// "percentage" in lower case is handed on unchanged, so the line gets no discount instead of a
// wrong one.
StoredWord<DiscountType> HappyHourPromotion::lineDiscountType() const
{
    if (!discountType.value() && discountType.text().isEmpty())
        return DiscountType::percentage;
    return discountType;
}
