#pragma once

#include "models/domain_word.h"
#include "models/stored_word.h"

// Where a layout record places a block of text: "left", "center" or "right". Any other text
// places it on the left.
enum class LayoutAlignment { left, center, right };

template <>
struct DomainWord<LayoutAlignment> {
    static constexpr std::array<std::pair<LayoutAlignment, std::string_view>, 3> texts{{
        {LayoutAlignment::left, "left"},
        {LayoutAlignment::center, "center"},
        {LayoutAlignment::right, "right"},
    }};
};

inline LayoutAlignment layoutAlignmentOf(const StoredWord<LayoutAlignment>& word)
{
    return word.value().value_or(LayoutAlignment::left);
}
