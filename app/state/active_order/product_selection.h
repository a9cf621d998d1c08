#pragma once

#include "models/discount_type.h"
#include "models/product.h"
#include "models/stored_word.h"

#include <QString>

class PosState;

// The rules of a tap on a product in the sale screen, asked by the screen, which only shows the
// answer: a dine-in sale needs its table first; a product whose stock is tracked is refused at
// none left unless the store sells into negative stock (a product with sizes carries its stock
// on the sizes, so it is never refused here); a product with sizes or options is customised
// first; a product sold by serial number goes to the serial picker in place of the cart. The
// promotion running at the moment of the add gives the new line its discount and label.
class ProductSelection {
public:
    enum class Step {
        needsTable,  // refused: choose the table first
        outOfStock,  // refused: nothing left to sell
        customise,   // the customisation dialog first, then addStep
        pickSerials, // the serial picker chooses the units; each becomes a line
        add,         // straight into the cart
    };
    struct Answer {
        Step step = Step::add;
        // For customise: the sizes are not known yet and must be fetched before the dialog.
        bool fetchSizes = false;
    };
    // The discount, label and value a line added now takes from the running promotion; a
    // percentage of 0 without one.
    struct Promotion {
        StoredWord<DiscountType> discountType = DiscountType::percentage;
        QString label;
        double value = 0;
    };

    explicit ProductSelection(const PosState& state) : m_state(state) { }

    // The first step of a tap on the product.
    Answer onTap(const Product& product) const;
    // How a product that needs no more choosing reaches the cart: pickSerials or add.
    static Step addStep(const Product& product);
    Promotion promotionNow(const Product& product) const;

private:
    const PosState& m_state;
};
