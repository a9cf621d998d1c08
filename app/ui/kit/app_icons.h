#pragma once

#include <QColor>
#include <QPixmap>

// The line icons of the sign-in pages and their dialogs, drawn with the painter so they take any
// colour and stay sharp at any density.
class AppIcons {
public:
    enum class Kind { key, storefront, power, backspace, lock, settings, error, chevronDown, check };

    static QPixmap pixmap(Kind kind, int size, const QColor& color, qreal devicePixelRatio = 2.0);
};
