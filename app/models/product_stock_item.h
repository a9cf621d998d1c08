#pragma once

#include "models/record_error.h"
#include "shell/date_helper.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One tracked unit or lot of a product in a branch.
struct ProductStockItem {
    int id = 0;
    int branchId = 0;
    int productId = 0;
    std::optional<QString> serialNumber;
    std::optional<QString> lotBatchNumber;
    double quantity = 1;
    std::optional<QDateTime> expirationDate;
    std::optional<QDateTime> manufacturingDate;
    double costPrice = 0;
    int status = 0; // 0 available, 1 reserved, 2 sold, 3 expired, 4 damaged, 5 transferred, 6 returned
    std::optional<int> purchaseOrderId;
    std::optional<int> orderItemId;
    QDateTime createdAt = DateHelper::nowUtc();
    std::optional<QString> createdBy;

    // Dates must be texts; one that does not parse takes its default (createdAt: now).
    static ProductStockItem fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ProductStockItem&) const = default;
};
