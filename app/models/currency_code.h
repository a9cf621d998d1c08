#pragma once

#include "models/domain_word.h"

// The two currencies the terminal trades in, by their codes. A base currency is "USD" (dollars)
// or anything else, which counts as riel.
enum class CurrencyCode { usd, khr };

template <>
struct DomainWord<CurrencyCode> {
    static constexpr std::array<std::pair<CurrencyCode, std::string_view>, 2> texts{{
        {CurrencyCode::usd, "USD"},
        {CurrencyCode::khr, "KHR"},
    }};
};

inline bool isRiel(QStringView code) { return isText(code, CurrencyCode::khr); }

// The base currency a stored or sent code names: dollars for "USD", riel for any other text, as
// the amounts are then written with the riel sign and no decimals. A code in lower case still
// names dollars: read as riel, every dollar amount would round to a whole number.
inline CurrencyCode baseCurrencyOf(QStringView code)
{
    return isText(code, CurrencyCode::usd, Qt::CaseInsensitive) ? CurrencyCode::usd : CurrencyCode::khr;
}
