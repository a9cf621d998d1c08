#pragma once

#include "models/domain_word.h"

// How the floor plan draws a table: a square or a round tile, or a wider one for a long table.
enum class TableShape { square, rectangle, circle };

template <>
struct DomainWord<TableShape> {
    static constexpr std::array<std::pair<TableShape, std::string_view>, 3> texts{{
        {TableShape::square, "Square"},
        {TableShape::rectangle, "Rectangle"},
        {TableShape::circle, "Circle"},
    }};
};
