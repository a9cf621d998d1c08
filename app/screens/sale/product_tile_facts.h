#pragma once

#include "models/happy_hour_promotion.h"
#include "models/product.h"

#include <QString>
#include <optional>

class PosState;

// What a product tile shows, worked out at the moment it is painted, so a promotion starts and
// ends on the tiles at the next repaint. Texts are ready to draw; an empty text draws nothing.
struct ProductTileFacts {
    bool hasSizes = false;
    bool outOfStock = false;
    std::optional<HappyHourPromotion> promotion;
    QString priceText;          // the price; empty for a product with sizes
    QString promotionPriceText; // the price after the promotion; empty without one or with sizes
    QString gridStatus;         // "Sizes", "Qty: n" or empty
    QString listStatus;         // "Sizes available", "OUT OF STOCK", "Qty: n" or empty

    static ProductTileFacts of(const PosState& state, const Product& product);
    // A percentage takes its share off; any other type takes the value off, with no floor.
    static double promotionPrice(double price, const HappyHourPromotion& promotion);
};
