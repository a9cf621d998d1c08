#pragma once

#include <QList>
#include <QScrollArea>

class CheckoutEntry;
class PosState;
class QPushButton;

// The cash pane's quick-cash chips: round amounts near the total in the currency of the active
// cash field, the one the field holds marked. A tap puts the amount in that field. A row longer
// than the pane scrolls sideways, with a fade and a chevron at each side that hides chips. Taps
// leave the keys with the pane; the keyboard reaches the row as one stop of Tab, moves along it
// by the arrows and puts an amount in by Enter or Space.
class CheckoutQuickCash : public QScrollArea {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutQuickCash)
public:
    CheckoutQuickCash(PosState& state, CheckoutEntry& entry, QWidget* parent);

    // New chips when the currency or the total changed, else only the mark moves.
    void refresh();
    // Whether the row has chips for the keyboard to reach.
    bool hasChips() const { return !m_chips.isEmpty(); }
    // The marked chip, else the first, takes the keyboard.
    void takeKeys();

signals:
    void edited();
    // The keys leave the row for the pane: Tab or Backtab on, or an amount was put in.
    void keysLeave(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool chipKey(QPushButton* chip, int key);

    PosState& m_state;
    CheckoutEntry& m_entry;
    QWidget* m_box = nullptr;
    QList<QPushButton*> m_chips;
    QList<double> m_values;
    int m_currency = -1;
    double m_total = -1;
};
