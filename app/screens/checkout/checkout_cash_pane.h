#pragma once

#include "screens/checkout/checkout_field.h"

class CheckoutQuickCash;
class QLabel;

// The checkout's cash pane: what is due, the dollar and riel fields, quick cash, what was
// received and the change, and the number pad.
class CheckoutCashPane : public CheckoutFieldPane {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutCashPane)
public:
    // `narrow`: each amount goes under its caption.
    CheckoutCashPane(PosState& state, CheckoutEntry& entry, bool twoColumns, bool narrow);

    void refresh(const QString& due);
    CheckoutQuickCash* quickCash() const { return m_quick; }

private:
    CheckoutField m_usd;
    CheckoutField m_khr;
    CheckoutQuickCash* m_quick = nullptr;
    QLabel* m_due = nullptr;
    QLabel* m_received = nullptr;
    QLabel* m_change = nullptr;
};
