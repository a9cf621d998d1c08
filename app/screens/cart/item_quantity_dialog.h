#pragma once

#include "models/cart_item.h"
#include "screens/cart/keypad_dialog.h"

// A line's quantity, up to three decimals. Apply refuses 0 and more than the stock where the
// stock rule holds; taking back what the kitchen or a bill already has needs the void permission
// or a supervisor's approval.
class ItemQuantityDialog : public KeypadDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemQuantityDialog)
public:
    ItemQuantityDialog(PosState& state, const CartItem& line, QWidget* parent = nullptr);

protected:
    QList<QuickValue> quickValues() const override;
    QString shownEntry() const override { return entry().text(); }
    QStringList previewValues() const override;
    QCoro::Task<void> apply() override;

private:
    const CartItem* m_address; // compared only: the line may have left the cart
    CartItem m_seen;
    double m_unitPrice; // with modifiers
};
