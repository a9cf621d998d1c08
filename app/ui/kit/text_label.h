#pragma once

#include "ui/kit/look.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <optional>
#include <utility>

// A label of one type size, weight and ink of the theme (Look::text): the kit's one way to make one.
inline QLabel* textLabel(const QString& text, int pixelSize, const AppTheme& theme, Look::Ink ink, int weight,
                         QWidget* parent, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    Look::text(label, theme, pixelSize, ink, weight);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A named push button with an optional 18 px icon, for a look (Look) to dress.
inline QPushButton* styledButton(const QString& text, const QString& name, QWidget* parent,
                                 std::optional<QPixmap> icon = std::nullopt)
{
    auto* button = new QPushButton(Look::buttonLabel(text), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (icon) {
        button->setIcon(*icon);
        button->setIconSize(QSize(18, 18));
    }
    return button;
}

// The same dressed as one of the kit's buttons (Look::button).
inline QPushButton* styledButton(const QString& text, const QString& name, const AppTheme& theme, Look::Button kind,
                                 int height, int fontPixelSize, QWidget* parent,
                                 std::optional<QPixmap> icon = std::nullopt)
{
    QPushButton* button = styledButton(text, name, parent, std::move(icon));
    Look::button(button, theme, kind, height, fontPixelSize);
    return button;
}

// The same dressed as a filled button of a theme's face and ink (Look::solidButton).
inline QPushButton* styledButton(const QString& text, const QString& name, const AppTheme& theme, Look::Ink face,
                                 Look::Ink ink, int height, int fontPixelSize, QWidget* parent,
                                 std::optional<QPixmap> icon = std::nullopt)
{
    QPushButton* button = styledButton(text, name, parent, std::move(icon));
    Look::solidButton(button, theme, face, ink, height, fontPixelSize);
    return button;
}
