#include "screens/cart/cart_dialogs.h"

// The dialogs are being built; until then the entries open nothing.
void CartDialogs::showOrderDiscount(QWidget*, PosState&) {}
void CartDialogs::showItemQuantity(QWidget*, PosState&, const CartItem&) {}
void CartDialogs::showItemDiscount(QWidget*, PosState&, const CartItem&) {}
void CartDialogs::showItemComment(QWidget*, PosState&, const CartItem&) {}
