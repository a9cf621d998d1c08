#pragma once

#include "models/cart_item.h"
#include "screens/cart/keypad_dialog.h"

// A line's discount: a percentage (at most 100) or an amount for the whole line (at most the
// product's own price P), previewed as the cart charges the line as it was at opening, options
// included. Needs `apply_discounts` or a supervisor's approval.
class ItemDiscountDialog : public KeypadDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDiscountDialog)
public:
    ItemDiscountDialog(PosState& state, const CartItem& line, QWidget* parent = nullptr);

protected:
    void limitEntry() override;
    QList<QuickValue> quickValues() const override;
    QString shownEntry() const override { return withUnit(entry().text()); }
    QStringList previewValues() const override;
    QCoro::Task<void> apply() override;

private:
    const CartItem* m_address; // compared only: the line may have left the cart
    CartItem m_seen;
    double m_price;
    double m_quantity;
};
