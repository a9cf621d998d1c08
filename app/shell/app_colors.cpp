/*
 * Derives the brand colour's swatch by moving each channel toward white for the light steps and
 * toward black for the dark ones.
 */
#include "shell/app_colors.h"

#include <cmath>

QMap<int, QColor> AppColors::createMaterialColor()
{
    const QColor base = brand();
    const int channels[3] = {base.red(), base.green(), base.blue()};
    QMap<int, QColor> swatch;
    const double strengths[10] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (double s : strengths) {
        const int key = static_cast<int>(std::round(s * 1000));
        const double d = 0.5 - s;
        int out[3];
        for (int i = 0; i < 3; ++i) {
            const int c = channels[i];
            // Red 46 at strength 0.05 gains 209 * 0.45, rounded to 94, giving 140; at 0.9 it loses
            // 46 * 0.4, rounded to 18, giving 28.
            const double e = d >= 0 ? 255 - c : c;
            out[i] = c + static_cast<int>(std::round(e * d)); // std::round: halves away from zero
        }
        swatch.insert(key, QColor(out[0], out[1], out[2]));
    }
    return swatch;
}
