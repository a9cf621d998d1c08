#pragma once

#include "models/record_error.h"
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A tender offered at checkout. Numbers and truth values may come as text; reading never fails
// on a value's kind. Every written value reads back unchanged (the tender cache relies on it).
struct PaymentMethod {
    int id = 0;
    QString name;
    QString code;
    QString type = QStringLiteral("Custom"); // "Cash", "QR", "Card", "MembershipCard" or "Custom"
    std::optional<QString> icon;
    std::optional<QString> colorHex;
    bool openCashDrawer = false;
    bool requireReference = false;
    bool isActive = true;
    int displayOrder = 0;
    bool isSystem = false;
    std::optional<int> branchId;
    std::optional<QString> note;
    std::optional<QString> accountNumber;
    std::optional<QString> accountName;
    std::optional<QString> qrImagePath;

    static PaymentMethod fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The four built-in tenders (Cash, ABA KHQR, Card, Membership Card) that stand in when the
    // back office offers none; every call gives the same list, copy it to change it.
    static const QList<PaymentMethod>& builtInMethods();

    bool operator==(const PaymentMethod&) const = default;
};
