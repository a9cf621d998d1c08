#pragma once

#include "models/card_status.h"
#include "models/record_error.h"
#include "models/stored_word.h"
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A member of staff.
struct Employee {
    int id = 0;
    QString firstName;
    QString lastName;
    std::optional<QString> employeeCode;
    std::optional<QString> position;
    std::optional<QString> department;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> hireDate;              // kept as the back office writes it
    std::optional<StoredWord<CardStatus>> status; // none when the back office sends none
    std::optional<QString> rfidSerialNumber;      // the card bound for clocking in
    std::optional<QString> notes;

    static Employee fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // First and last name with one blank between, trimmed.
    QString fullName() const;

    bool operator==(const Employee&) const = default;
};
