#pragma once

#include "models/domain_word.h"

// Whether prices hold the tax. Any text but "Inclusive" (exact) counts as exclusive.
enum class TaxType { exclusive, inclusive };

template <>
struct DomainWord<TaxType> {
    static constexpr std::array<std::pair<TaxType, std::string_view>, 2> texts{{
        {TaxType::exclusive, "Exclusive"},
        {TaxType::inclusive, "Inclusive"},
    }};
};

inline TaxType taxTypeOf(QStringView text) { return fromText<TaxType>(text).value_or(TaxType::exclusive); }
