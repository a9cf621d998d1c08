#pragma once

#include <QString>
#include <optional>

// A weighing scale's label: 12 characters once every blank is gone, the item code in the first
// six, the weight in grams in the next five; the twelfth (a check digit) is not read.
struct ScaleLabel {
    QString itemCode;
    double weightKg = 0;

    // Nothing when the text is not such a label: the gram field must be five decimal digits
    // (no sign) and weigh more than nothing.
    static std::optional<ScaleLabel> parse(const QString& text);
};
