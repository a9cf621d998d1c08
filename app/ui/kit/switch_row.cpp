/*
 * Builds one settings row as a plain widget that owns its labels, layouts and ToggleSwitch, so
 * deleting the row frees them all and ends the callback's connection.
 */
#include "ui/kit/switch_row.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using T = AppTheme;

QWidget* switchRow(const QString& name, const QString& title, const QString& description, bool on,
                   std::function<void(bool)> toggled, QWidget* parent, const AppTheme& theme, bool enabled)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, T::Space::xs, 0, T::Space::xs);
    layout->setSpacing(T::Space::xl);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    auto label = [&](const QString& text, int size, Look::Ink ink, int weight) {
        auto* l = new QLabel(text, row);
        l->setWordWrap(true);
        // A disabled row keeps each text's size and weight and changes only its ink.
        Look::text(l, theme, size, enabled ? ink : &AppTheme::textMuted, weight);
        texts->addWidget(l);
    };
    label(title, T::Type::body, &AppTheme::title, T::Weight::semiBold);
    if (!description.isEmpty())
        label(description, T::Type::small, &AppTheme::prose, T::Weight::regular);
    // Stretch 1 gives the texts the spare width; the switch, at stretch 0, keeps its own size.
    layout->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(theme.accent, theme.outline, theme.onBrand, row);
    toggle->setObjectName(name);
    // Set before the connection is made, so a row that starts on does not call `toggled` while it
    // is built.
    toggle->setChecked(on);
    toggle->setEnabled(enabled);
    QObject::connect(toggle, &ToggleSwitch::toggled, row, std::move(toggled));
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}
