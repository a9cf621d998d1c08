#pragma once

#include "ui/kit/app_theme.h"

#include <QFont>

// The measures and faces a cart line is drawn with, shared by its text, its geometry and its
// painting.
struct CartLineMetrics {
    using T = AppTheme;
    static constexpr int padX = T::Space::xl;
    static constexpr int padY = T::Space::md;
    static constexpr int nameHeight = 22;
    static constexpr int subHeight = 18;                   // a line of a modifier, or the comment
    static constexpr int zone = T::Size::touch;            // each button's touch area, square; its face is smaller
    static constexpr int toolHeight = zone;                // the price row and the stepper
    static constexpr int stepperWidth = 3 * zone;          // minus, quantity, plus
    static constexpr int stepperInk = stepperWidth - padX; // the stepper's width inside the row's padding

    static QFont font(const AppTheme& theme, int pixelSize, bool bold = false)
    {
        QFont f(theme.fontFamily);
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        return f;
    }
    static QFont serialFont(const AppTheme& theme)
    {
        QFont mono = font(theme, T::Type::caption);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        return mono;
    }
};
