#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// How a printed layout draws its dividing lines. A stored word this terminal does not know draws
// dotted, as the layouts always have.
enum class DividerStyle { dotted, dashed, solid };

template <>
struct DomainWord<DividerStyle> {
    static constexpr std::array<std::pair<DividerStyle, std::string_view>, 3> texts{{
        {DividerStyle::dotted, "dotted"},
        {DividerStyle::dashed, "dashed"},
        {DividerStyle::solid, "solid"},
    }};
};

inline DividerStyle dividerStyleOf(const StoredWord<DividerStyle>& word)
{
    return word.value().value_or(DividerStyle::dotted);
}
