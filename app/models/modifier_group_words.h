#pragma once

#include "models/domain_word.h"

// What a modifier group asks of the cashier: a free choice, a choice that must be made, or an
// instruction for the kitchen that carries no price.
enum class ModifierGroupType { optional, required, instructional };

template <>
struct DomainWord<ModifierGroupType> {
    static constexpr std::array<std::pair<ModifierGroupType, std::string_view>, 3> texts{{
        {ModifierGroupType::optional, "Optional"},
        {ModifierGroupType::required, "Required"},
        {ModifierGroupType::instructional, "Instructional"},
    }};
};

// Which products a shared modifier group is offered with: all of them, those of its target
// categories, or its target products.
enum class ModifierGroupScope { global, category, product };

template <>
struct DomainWord<ModifierGroupScope> {
    static constexpr std::array<std::pair<ModifierGroupScope, std::string_view>, 3> texts{{
        {ModifierGroupScope::global, "Global"},
        {ModifierGroupScope::category, "Category"},
        {ModifierGroupScope::product, "Product"},
    }};
};
