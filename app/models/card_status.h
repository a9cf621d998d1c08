#pragma once

#include "models/domain_word.h"

// The state of a membership card or an employee's card in the back office: only an active card
// pays, tops up or clocks in. The card editor offers the first three; employees are also
// "Inactive". Any other stored word is kept as it came (StoredWord).
enum class CardStatus { active, blocked, expired, inactive };

template <>
struct DomainWord<CardStatus> {
    static constexpr std::array<std::pair<CardStatus, std::string_view>, 4> texts{{
        {CardStatus::active, "Active"},
        {CardStatus::blocked, "Blocked"},
        {CardStatus::expired, "Expired"},
        {CardStatus::inactive, "Inactive"},
    }};
};
