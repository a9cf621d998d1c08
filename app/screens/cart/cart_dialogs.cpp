/*
 * Builds an editing dialog for the order or one of its lines and hands it to the layer stack of
 * the anchor's window. The show functions drop the returned task: a QCoro task starts at once and
 * runs on by itself, so they return as soon as it suspends.
 */
#include "screens/cart/cart_dialogs.h"

#include "screens/cart/item_comment_dialog.h"
#include "screens/cart/item_discount_dialog.h"
#include "screens/cart/item_quantity_dialog.h"
#include "screens/cart/order_discount_dialog.h"
#include "ui/layer_stack.h"

namespace {
// Opens the dialog over the anchor's window without waiting for it; a tap outside is Cancel.
QCoro::Task<void> open(QWidget* anchor, ModalDialog* dialog)
{
    LayerStack* stack = LayerStack::of(anchor);
    // Without a stack the dialog was built with a null parent, so nothing else would free it.
    if (!stack) {
        delete dialog;
        co_return;
    }
    co_await stack->openModal(dialog, true);
}
} // namespace

void CartDialogs::showOrderDiscount(QWidget* anchor, PosState& state)
{
    open(anchor, new OrderDiscountDialog(state, LayerStack::of(anchor)));
}

void CartDialogs::showItemQuantity(QWidget* anchor, PosState& state, const CartItem& line)
{
    open(anchor, new ItemQuantityDialog(state, line, LayerStack::of(anchor)));
}

void CartDialogs::showItemDiscount(QWidget* anchor, PosState& state, const CartItem& line)
{
    open(anchor, new ItemDiscountDialog(state, line, LayerStack::of(anchor)));
}

void CartDialogs::showItemComment(QWidget* anchor, PosState& state, const CartItem& line)
{
    open(anchor, new ItemCommentDialog(state, line, LayerStack::of(anchor)));
}
