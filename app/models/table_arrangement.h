#pragma once

#include "models/domain_word.h"

// How the floor plan places its tables: "Auto" lays every floor out as a centred grid at each
// refresh; "Dragged" keeps the positions the cashier dragged the tables to.
enum class TableArrangement { automatic, dragged };

template <>
struct DomainWord<TableArrangement> {
    static constexpr std::array<std::pair<TableArrangement, std::string_view>, 2> texts{{
        {TableArrangement::automatic, "Auto"},
        {TableArrangement::dragged, "Dragged"},
    }};
};
