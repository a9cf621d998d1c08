#pragma once

#include "state/checkout/checkout_entry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

struct AppTheme;
class PosState;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One field of a checkout pane: a box reading its caption over what was typed, with a clear
// button at its end. A tap on the box makes it the field the keys type into.
struct CheckoutField {
    CheckoutEntry::Field field = CheckoutEntry::Field::none;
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

// A tender's pane of fields typed on its number pad (cash, card, another tender's reference): one
// column of fields and keys, the field the keys type into ringed.
class CheckoutFieldPane : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutFieldPane)
public:
    void dressFields() const;

signals:
    // A field was typed into, cleared or chosen.
    void edited();

protected:
    // The pane is named `name`; its column's rows stand `spacing` apart.
    CheckoutFieldPane(PosState& state, CheckoutEntry& entry, const QString& name, int spacing);

    const AppTheme& theme() const;
    QVBoxLayout* column() const { return m_column; }
    // A field typing into `which`, for the pane to place.
    CheckoutField makeField(CheckoutEntry::Field which, const QString& caption, const QString& name);
    // The number pad typing into the active field, for the pane to place.
    QWidget* makeKeypad();
    // The active field's ring when not the accent.
    virtual QColor ring() const { return {}; }

    PosState& m_state;
    CheckoutEntry& m_entry;

private:
    QVBoxLayout* m_column = nullptr;
    QList<CheckoutField> m_fields;
};

// Sets a label's text only when it changed, so an unchanged refresh lays nothing out again.
void showCheckoutText(QLabel* label, const QString& text);
