#pragma once

#include "screens/checkout/checkout_field.h"

// The checkout's card pane: the cardholder's name on the letter keyboard, the card's last four
// digits and the approval code on the number pad.
class CheckoutCardPane : public CheckoutFieldPane {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutCardPane)
public:
    CheckoutCardPane(PosState& state, CheckoutEntry& entry);

    void refresh();

private:
    CheckoutField m_name;
    CheckoutField m_suffix;
    CheckoutField m_approval;
    QWidget* m_letters = nullptr;
    QWidget* m_keypad = nullptr;
};
