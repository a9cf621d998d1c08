#pragma once

#include "models/card_status.h"
#include "models/record_error.h"
#include "models/stored_word.h"
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A customer's stored-value card. Numbers may come as text; dates are held as business-clock
// readings (DateHelper::parseUtcToTz7).
struct MembershipCard {
    int id = 0;
    QString cardNumber;
    std::optional<QString> cardChip;
    int customerId = 0;
    std::optional<QString> customerName; // from the nested customer first, then the card
    std::optional<QString> phoneNumber;
    double balance = 0;
    StoredWord<CardStatus> status = CardStatus::active; // "Active" when the back office sends none
    bool isCustomerActive = true;
    std::optional<QDateTime> issuedAt;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> expiresAt;

    static MembershipCard fromJson(const nlohmann::ordered_json& json);
    // The customer's name, phone and active flag are not written. Dates are written as the UTC
    // instants they were read from, so a round trip never moves them.
    nlohmann::ordered_json toJson() const;

    // The expiry has passed, comparing both moments on the same clock.
    bool isExpired() const;
    // Status exactly "Active", an active customer, and not expired.
    bool canTransact() const;
    // It may transact and holds at least `total`.
    bool canPay(double total) const { return canTransact() && balance >= total; }

    bool operator==(const MembershipCard&) const = default;
};
