#pragma once

#include "state/checkout/checkout_entry.h"

#include <QColor>
#include <QString>
#include <functional>

struct AppTheme;
class QLabel;
class QPushButton;
class QWidget;

// One field of a checkout pane: a box reading its caption over what was typed, with a clear
// button at its end. A tap on the box makes it the field the keys type into.
struct CheckoutField {
    QPushButton* box = nullptr;
    QLabel* caption = nullptr;
    QLabel* value = nullptr;
    QPushButton* clear = nullptr;

    // Objects named `name` + "Field", "Caption", "Value", "Clear"; `edited` runs after each
    // change to the entry.
    static CheckoutField make(CheckoutEntry& entry, CheckoutEntry::Field field, const QString& caption,
                              const QString& name, const AppTheme& theme, QWidget* parent,
                              const std::function<void()>& edited);
    // The active field wears the accent ring, or `ring` when given (a tender's own colour).
    void dress(bool active, const AppTheme& theme, const QColor& ring = QColor()) const;
};

// The number pad of a checkout pane, typing into the entry's active field.
QWidget* checkoutKeypad(CheckoutEntry& entry, const AppTheme& theme, QWidget* parent,
                        const std::function<void()>& edited);

// Sets a label's text only when it changed, so an unchanged refresh lays nothing out again.
void showCheckoutText(QLabel* label, const QString& text);
