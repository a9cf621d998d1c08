#pragma once

#include "models/record_error.h"
#include "models/stored_word.h"
#include "models/table_shape.h"

#include <QString>
#include <nlohmann/json.hpp>

// Where the floor plan draws one table. The back office knows no positions, so the terminal
// keeps them itself; x and y are percentages of the canvas, so a layout fits any window size.
struct TableLayoutInfo {
    int tableId = 0;
    double x = 0;
    double y = 0;
    double width = 100;
    double height = 100;
    StoredWord<TableShape> shape = TableShape::square; // an unknown shape is kept as it came
    int seats = 4;
    QString imageUrl;

    // Camel-case members, else PascalCase; numbers of any kind for the four sizes, whole numbers
    // for tableId and seats, texts for shape and imageUrl (else RecordError).
    static TableLayoutInfo fromJson(const nlohmann::ordered_json& json);
    // Exactly the eight camel-case members; the sizes always as reals.
    nlohmann::ordered_json toJson() const;

    bool operator==(const TableLayoutInfo&) const = default;
};
