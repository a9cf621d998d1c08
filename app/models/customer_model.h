#pragma once

#include "models/customer_group_model.h"
#include "models/membership_card.h"
#include "models/record_error.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A customer of the store. Numbers and truth values may come as text; reading never fails on a
// value's kind.
struct CustomerModel {
    int id = 0;
    QString code;
    QString name;
    QString phone;
    QString email;
    QString address;
    QString gender = QStringLiteral("Other");
    std::optional<int> customerGroupId;
    std::optional<CustomerGroupModel> customerGroup;
    int loyaltyPoints = 0;
    double totalSpent = 0;
    int totalOrders = 0;
    QString notes;
    bool isActive = true; // a customer without the flag is active
    // Read with the customer's isActive in place of the card's own isCustomerActive.
    std::optional<MembershipCard> membershipCard;

    static CustomerModel fromJson(const nlohmann::ordered_json& json);
    // The membership card is not written.
    nlohmann::ordered_json toJson() const;

    bool operator==(const CustomerModel&) const = default;
};
