#pragma once

#include "models/cart_item_modifier.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"

#include <QList>
#include <QString>
#include <optional>

// What the cashier has chosen so far in the customisation dialog: one size and the ticked
// options. Options are told apart by their id wherever they are compared. A "Required" group
// behaves as radio buttons (one option, never none once one is chosen); every other group as
// check boxes.
struct CustomizationChoice {
    QList<ProductSize> sizes;
    QList<ProductModifierGroup> groups;
    std::optional<ProductSize> size;
    QList<ProductModifierOption> options; // in the order they were chosen

    // The first size, and the first option of every Required group that has options.
    static CustomizationChoice start(const QList<ProductSize>& sizes, const QList<ProductModifierGroup>& groups);

    static bool isRequired(const ProductModifierGroup& group);

    // A tap on a size chip; the chosen chip stays chosen.
    void chooseSize(int sizeIndex);
    // A tap on an option row: a radio row of a Required group takes the group's choice, a check
    // row flips.
    void tapOption(int groupIndex, int optionIndex);

    bool isSizeChosen(int sizeIndex) const;
    // Whether the row shows as on: the radio of a Required group is on for the group's first
    // chosen option only.
    bool isOptionOn(int groupIndex, int optionIndex) const;

    // The chosen size's price (else the product's own) plus every chosen option's price.
    double price(double productPrice) const;

    // One per chosen option, "Group - Option", in group then option order whatever the order
    // of choosing.
    QList<CartItemModifier> modifiers() const;

private:
    bool isChosen(const QString& optionId) const;
};
