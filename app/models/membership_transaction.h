#pragma once

#include "models/membership_transaction_type.h"
#include "models/record_error.h"
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One entry of a card's ledger. Numbers may come as text; createdAt is a business-clock reading.
struct MembershipTransaction {
    int id = 0;
    // Read loosely ("Top-Up" is a top-up, written back as "TopUp"); an unknown word is kept.
    StoredWord<MembershipTransactionType> transactionType =
        StoredWord<MembershipTransactionType>::fromStored(QString());
    double amount = 0;
    double balanceBefore = 0;
    double balanceAfter = 0;
    QString paymentMethod = QStringLiteral("Cash");
    std::optional<QString> referenceNo;
    std::optional<QString> notes;
    // Who made it, as the request named them (a top-up's or withdrawal's signed-in cashier);
    // none where the back office names no one, as for a registration.
    std::optional<QString> operationBy;
    std::optional<QDateTime> createdAt;

    static MembershipTransaction fromJson(const nlohmann::ordered_json& json);
    // Every field; createdAt as the UTC instant it was read from.
    nlohmann::ordered_json toJson() const;

    bool operator==(const MembershipTransaction&) const = default;
};
