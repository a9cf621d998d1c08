#pragma once

#include "models/cart_item.h"
#include "ui/layer_stack.h"

#include <QList>
#include <qcorotask.h>

class ChosenQuantityList;
class PosState;
class QLabel;
class QPushButton;

// Chooses quantities of the cart's lines to check out on an order of their own. It ends with
// true when "Split Bill" was pressed; the lines to split off and those that stay are then ready.
class SplitOrderDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitOrderDialog)
public:
    explicit SplitOrderDialog(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {500, 550}; }

    ChosenQuantityList* list() const { return m_list; }
    double splitTotal() const;
    const QList<CartItem>& splitItems() const { return m_splitItems; }
    const QList<CartItem>& remainingItems() const { return m_remainingItems; }

    // "$" and two decimals, whatever the base currency.
    static QString totalText(double total);

    // The sale screen's split tool: the refusal notice while the kitchen lacks changes, else the
    // dialog, the split, its notice and then the choice among the table's open orders.
    static QCoro::Task<void> open(QWidget* anchor, PosState* state);

private:
    void updateTotal();
    void accept();

    QList<CartItem> m_lines; // the cart as it was when the dialog opened
    ChosenQuantityList* m_list = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_split = nullptr;
    QList<CartItem> m_splitItems;
    QList<CartItem> m_remainingItems;
};
