#pragma once

#include <QString>

// A quantity as the screens and documents show it: three decimals, then trailing zeros and a
// trailing point dropped (2, 1.5, 0.25; 1.0004 reads 1).
inline QString quantityText(double quantity)
{
    QString text = QString::number(quantity, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}
