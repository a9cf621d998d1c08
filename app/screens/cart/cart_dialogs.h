#pragma once

class PosState;
class QWidget;
struct CartItem;

// The cart's editing dialogs, opened over `anchor`'s window; each returns at once and changes
// the cart through the store when the cashier confirms.
class CartDialogs {
public:
    static void showOrderDiscount(QWidget* anchor, PosState& state);
    static void showItemQuantity(QWidget* anchor, PosState& state, const CartItem& line);
    static void showItemDiscount(QWidget* anchor, PosState& state, const CartItem& line);
    static void showItemComment(QWidget* anchor, PosState& state, const CartItem& line);
};
