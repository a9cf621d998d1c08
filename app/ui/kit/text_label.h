#pragma once

#include "ui/kit/app_style.h"

#include <QLabel>

// A label of one type size, ink and weight from the style source.
inline QLabel* textLabel(const QString& text, int pixelSize, const QColor& ink, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(AppStyle::text(pixelSize, ink, weight));
    return label;
}
