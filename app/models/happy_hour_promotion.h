#pragma once

#include "models/discount_type.h"
#include "models/record_error.h"
#include "models/stored_word.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A discount that applies in a window of dates, weekdays and times of day, to the listed products
// and to the products of the listed categories.
struct HappyHourPromotion {
    QString id;
    QString name;
    bool isActive = true;
    std::optional<QDateTime> startDate; // UTC when the text had a zone, else the machine's zone
    std::optional<QDateTime> endDate;
    QString startTime = QStringLiteral("00:00"); // "HH:mm"
    QString endTime = QStringLiteral("00:00");
    QList<int> daysOfWeek; // 0 Sunday .. 6 Saturday; empty means every day
    QList<int> categoryIds;
    QList<int> productIds;
    // As read: a type this terminal does not know keeps its text (and gives a line no discount).
    StoredWord<DiscountType> discountType = DiscountType::percentage;
    double discountValue = 0;

    // A date that does not parse, or an id sent as a number, fails the reading.
    static HappyHourPromotion fromJson(const nlohmann::ordered_json& json);
    // Every field under its camel-case key; reads back to an equal promotion.
    nlohmann::ordered_json toJson() const;
    // The discount type a line added under this promotion takes: its own, or percentage when the
    // promotion has none (an empty text counts as none).
    StoredWord<DiscountType> lineDiscountType() const;

    bool operator==(const HappyHourPromotion&) const = default;

private:
    static QString normalizeTime(const nlohmann::ordered_json* value);
};
