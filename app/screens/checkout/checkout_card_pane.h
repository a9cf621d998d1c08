#pragma once

#include "screens/checkout/checkout_field.h"

#include <QWidget>

class CheckoutEntry;
class PosState;

// The checkout's card pane: the cardholder's name on the letter keyboard, the card's last four
// digits and the approval code on the number pad.
class CheckoutCardPane : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutCardPane)
public:
    CheckoutCardPane(PosState& state, CheckoutEntry& entry);

    void refresh();
    void dressFields();

signals:
    void edited();

private:
    PosState& m_state;
    CheckoutEntry& m_entry;
    CheckoutField m_name;
    CheckoutField m_suffix;
    CheckoutField m_approval;
    QWidget* m_letters = nullptr;
    QWidget* m_keypad = nullptr;
};
