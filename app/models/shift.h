#pragma once

#include "models/record_error.h"
#include "shell/date_helper.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A cashier's cash shift; open while it has no endTime. Times are business-clock readings.
struct Shift {
    int id = 0;
    QDateTime startTime = DateHelper::getNowInTz7();
    std::optional<QDateTime> endTime;
    std::optional<QString> notes;
    double openingBalance = 0;
    double openingBalanceKhr = 0; // riel
    double cashSales = 0;
    double cashSalesKhr = 0;
    double cardSales = 0;
    double qrSales = 0;
    double totalSales = 0;
    std::optional<double> closingBalance;
    std::optional<double> closingBalanceKhr;

    static Shift fromJson(const nlohmann::ordered_json& json);
    // Every field; times as the UTC instants they were read from.
    nlohmann::ordered_json toJson() const;

    bool isOpen() const { return !endTime.has_value(); }

    bool operator==(const Shift&) const = default;
};
