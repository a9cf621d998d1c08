#pragma once

#include "models/domain_word.h"

// The two currencies the terminal trades in, by their codes. A base currency is "KHR" (riel) or
// anything else, which counts as dollars.
enum class CurrencyCode { usd, khr };

template <>
struct DomainWord<CurrencyCode> {
    static constexpr std::array<std::pair<CurrencyCode, std::string_view>, 2> texts{{
        {CurrencyCode::usd, "USD"},
        {CurrencyCode::khr, "KHR"},
    }};
};

inline bool isRiel(QStringView code) { return isText(code, CurrencyCode::khr); }

// The base currency a stored or sent code names: riel for "KHR", dollars for any other text.
inline CurrencyCode baseCurrencyOf(QStringView code) { return isRiel(code) ? CurrencyCode::khr : CurrencyCode::usd; }
