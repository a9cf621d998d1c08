#pragma once

#include <QString>

// One chosen option on a cart line.
struct CartItemModifier {
    int productId = 0; // the catalogue item that stands for the option; 0 when there is none
    QString name;      // from the customisation dialog: group name, " - ", option name
    double price = 0;  // added to the unit price

    bool operator==(const CartItemModifier&) const = default;
};
