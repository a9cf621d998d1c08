#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// Where a currency's symbol stands beside its amount: "$1.50" or "6,000 ៛".
enum class CurrencyPosition { prefix, suffix };

template <>
struct DomainWord<CurrencyPosition> {
    static constexpr std::array<std::pair<CurrencyPosition, std::string_view>, 2> texts{{
        {CurrencyPosition::prefix, "Prefix"},
        {CurrencyPosition::suffix, "Suffix"},
    }};
};

// A stored or sent position as kept: its value in any letter case ("SUFFIX" is a suffix), else
// the word as it came, which writes the symbol first.
inline StoredWord<CurrencyPosition> storedCurrencyPosition(const QString& text)
{
    if (const std::optional<CurrencyPosition> position = fromText<CurrencyPosition>(text, Qt::CaseInsensitive))
        return *position;
    return StoredWord<CurrencyPosition>::fromStored(text);
}
