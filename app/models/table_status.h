#pragma once

#include "models/domain_word.h"

// What a table shows, derived from its open orders. The texts are compared ignoring letter case
// (the back office writes them in either).
enum class TableStatus { available, occupied, billing };

template <>
struct DomainWord<TableStatus> {
    static constexpr std::array<std::pair<TableStatus, std::string_view>, 3> texts{{
        {TableStatus::available, "Available"},
        {TableStatus::occupied, "Occupied"},
        {TableStatus::billing, "Billing"},
    }};
};

// The status a table's text names, any letter case; std::nullopt for any other text.
inline std::optional<TableStatus> tableStatusOf(QStringView text)
{
    return fromText<TableStatus>(text, Qt::CaseInsensitive);
}
