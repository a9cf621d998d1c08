#pragma once

#include "models/record_error.h"
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// A canned note the cashier can add to a line for the kitchen.
struct NotePreset {
    int id = 0;
    QString text;
    QString category = QStringLiteral("General");
    int displayOrder = 0;
    bool isActive = true;

    // Numbers may come as text; isActive is true only for JSON true (or when absent).
    static NotePreset fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The 16 built-in presets that stand in when the back office has none; every call gives the
    // same list.
    static const QList<NotePreset>& builtInPresets();

    bool operator==(const NotePreset&) const = default;
};
