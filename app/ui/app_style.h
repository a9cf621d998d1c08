#pragma once

#include "shell/app_theme.h"

#include <QPalette>
#include <QString>

// Turns a theme into what Qt widgets understand: a palette and one style sheet for the frame.
class AppStyle {
public:
    static QPalette palette(const AppTheme& theme);
    static QString styleSheet(const AppTheme& theme);
    static QString rgba(const QColor& c);
};
