#pragma once

#include <QColor>
#include <QMap>

// The brand colour and its swatch, the seed of both themes' palettes.
class AppColors {
public:
    static constexpr QRgb brandArgb = 0xFF2E3192;
    static QColor brand() { return QColor::fromRgba(brandArgb); }
    // Ten steps keyed 50, 100, ... 900; step 500 is the brand colour itself.
    static QMap<int, QColor> createMaterialColor();
};
