#pragma once

#include <QColor>
#include <QMap>
#include <QString>

class AppColors {
public:
    static constexpr QRgb brandArgb = 0xFF2E3192;
    static QColor brand() { return QColor::fromRgba(brandArgb); }
    // Ten steps keyed 50, 100, ... 900; step 500 is the brand colour itself.
    static QMap<int, QColor> createMaterialColor();
};

// The colours of one theme. Screens take their colours from here rather than hard-coding them,
// so the dark theme follows everywhere.
struct AppTheme {
    bool dark = false;
    QColor pageBackground;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    QColor card;
    QColor divider;
    QColor bodyLarge, bodyMedium;
    QColor titleBarBackground, titleBarForeground;
    QColor inputFill, inputOutline;
    int inputRadius = 8;
    QString fontFamily = QStringLiteral("NotoSansKhmer");

    static const AppTheme& light();
    static const AppTheme& darkTheme();
    static const AppTheme& forMode(bool isDarkMode) { return isDarkMode ? darkTheme() : light(); }
};

class AppFonts {
public:
    static constexpr const char* family = "NotoSansKhmer";
    // Registers the packaged Khmer faces under the family name the layouts use, with Chinese
    // and Latin fallbacks. Safe to call more than once.
    static void registerBundledFonts();
};
