/*
 * Holds the light and dark palettes, the brand swatch and the registration of the packaged fonts.
 * Each palette is filled once, on the first call, and then shared as a constant for the rest of
 * the process, so references to it stay valid. Both themes use the same brand colour as primary
 * and secondary; what differs is mainly the surfaces and the colours drawn on them.
 */
#include "shell/app_theme.h"

#include <QFont>
#include <QFontDatabase>
#include <cmath>

QMap<int, QColor> AppColors::createMaterialColor()
{
    const QColor base = brand();
    const int channels[3] = {base.red(), base.green(), base.blue()};
    QMap<int, QColor> swatch;
    const double strengths[10] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (double s : strengths) {
        // Rounded rather than cut, so that a product a hair below a whole number still gives the
        // exact key callers look up.
        const int key = static_cast<int>(std::round(s * 1000));
        const double d = 0.5 - s;
        int out[3];
        for (int i = 0; i < 3; ++i) {
            const int c = channels[i];
            // The room left to move: up to 255 for strengths through 0.5, down to 0 beyond. Green
            // 49 at 0.2 gains 206 * 0.3, rounded to 62, giving 111; at 0.8 it loses 49 * 0.3,
            // rounded to 15, giving 34.
            const double e = d >= 0 ? 255 - c : c;
            out[i] = c + static_cast<int>(std::round(e * d)); // std::round: halves away from zero
        }
        swatch.insert(key, QColor(out[0], out[1], out[2]));
    }
    return swatch;
}

const AppTheme& AppTheme::light()
{
    static const AppTheme theme = [] {
        AppTheme t;
        t.dark = false;
        t.pageBackground = QColor::fromRgba(0xFFF1F5F9);
        t.primary = AppColors::brand();
        t.onPrimary = Qt::white;
        t.secondary = AppColors::brand();
        t.onSecondary = Qt::black;
        t.error = QColor::fromRgba(0xFFB00020);
        t.onError = Qt::white;
        t.surface = Qt::white;
        t.onSurface = Qt::black;
        t.background = QColor::fromRgba(0xFFF1F5F9);
        t.onBackground = Qt::black;
        t.card = Qt::white;
        t.divider = QColor::fromRgba(0xFFE2E8F0);
        t.bodyLarge = QColor::fromRgba(0xFF334155);
        t.bodyMedium = QColor::fromRgba(0xFF64748B);
        t.titleBarBackground = Qt::white;
        t.titleBarForeground = QColor::fromRgba(0xFF0F172A);
        t.inputFill = QColor::fromRgba(0xFFF8FAFC);
        t.inputOutline = QColor::fromRgba(0xFFE2E8F0);
        return t;
    }();
    return theme;
}

const AppTheme& AppTheme::darkTheme()
{
    static const AppTheme theme = [] {
        AppTheme t;
        t.dark = true;
        t.pageBackground = QColor::fromRgba(0xFF0F172A);
        t.primary = AppColors::brand();
        t.onPrimary = Qt::black;
        t.secondary = AppColors::brand();
        t.onSecondary = Qt::black;
        t.error = QColor::fromRgba(0xFFCF6679);
        t.onError = Qt::black;
        t.surface = QColor::fromRgba(0xFF1E293B);
        t.onSurface = Qt::white;
        t.background = QColor::fromRgba(0xFF0F172A);
        t.onBackground = Qt::white;
        t.card = QColor::fromRgba(0xFF1E293B);
        // The leading byte is opacity, which fromRgba() keeps: 0x1F is about 12% white, so the
        // line takes its tone from the surface beneath. The two body texts work alike at about 70%
        // and 60%.
        t.divider = QColor::fromRgba(0x1FFFFFFF);
        t.bodyLarge = QColor::fromRgba(0xB3FFFFFF);
        t.bodyMedium = QColor::fromRgba(0x99FFFFFF);
        t.titleBarBackground = QColor::fromRgba(0xFF1E293B);
        t.titleBarForeground = Qt::white;
        t.inputFill = QColor::fromRgba(0xFF0F172A);
        t.inputOutline = QColor::fromRgba(0x61FFFFFF); // the toolkit's default outline on dark
        return t;
    }();
    return theme;
}

void AppFonts::registerBundledFonts()
{
    static bool done = false;
    if (done)
        return;
    // Set before loading, so a face that fails to load is not tried again by a later call.
    done = true;
    for (const char* face : {":/fonts/NotoSansKhmer-Regular.ttf", ":/fonts/NotoSansKhmer-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    // Qt tries the substitutes in this order when the family itself is not found, so Khmer comes
    // ahead of Latin and Chinese.
    QFont::insertSubstitutions(QString::fromLatin1(family),
                               {QStringLiteral("Noto Sans Khmer"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
}
