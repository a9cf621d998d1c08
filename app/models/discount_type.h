#pragma once

#include "models/domain_word.h"

// How a line or order discount is given. The texts are compared exactly, letter case included:
// "percentage" is no discount type, and a line with an unknown type has no discount.
enum class DiscountType { percentage, fixedAmount };

template <>
struct DomainWord<DiscountType> {
    static constexpr std::array<std::pair<DiscountType, std::string_view>, 2> texts{{
        {DiscountType::percentage, "Percentage"},
        {DiscountType::fixedAmount, "FixedAmount"},
    }};
};
