#pragma once

#include "screens/cart/keypad_dialog.h"

// The order discount: a percentage (at most 100) or an amount (at most the subtotal at opening),
// with its effect on the total. Applying 0 takes the discount off. Needs `apply_discounts` or a
// supervisor's approval.
class OrderDiscountDialog : public KeypadDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderDiscountDialog)
public:
    explicit OrderDiscountDialog(PosState& state, QWidget* parent = nullptr);

protected:
    void limitEntry() override;
    QList<QuickValue> quickValues() const override;
    QString shownEntry() const override { return withUnit(entry().text()); }
    QStringList previewValues() const override;
    QCoro::Task<void> apply() override;

private:
    double m_subtotal;
};
