#pragma once

#include <QList>
#include <QScrollArea>

class CheckoutEntry;
class PosState;
class QPushButton;

// The cash pane's quick-cash chips: round amounts near the total in the currency of the active
// cash field, the one the field holds marked. A tap puts the amount in that field. A row longer
// than the pane scrolls sideways, with a fade and a chevron at each side that hides chips.
class CheckoutQuickCash : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutQuickCash)
public:
    CheckoutQuickCash(PosState& state, CheckoutEntry& entry, QWidget* parent);

    // New chips when the currency or the total changed, else only the mark moves.
    void refresh();

signals:
    void edited();

private:
    PosState& m_state;
    CheckoutEntry& m_entry;
    QWidget* m_box = nullptr;
    QList<QPushButton*> m_chips;
    QList<double> m_values;
    int m_currency = -1;
    double m_total = -1;
};
