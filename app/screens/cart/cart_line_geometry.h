#pragma once

#include <QFont>
#include <QRect>
#include <QString>

struct CartLineText;

// Where each part of a cart line's row lies in a row at a given rectangle (not slid). The
// buttons' touch areas are finger-sized and reach into the row's right padding; their faces are
// drawn smaller.
struct CartLineGeometry {
    QRect content;  // inside the paddings
    QRect total;    // right of the name's first line
    int subTop = 0; // the first line of the modifiers
    QRect price;    // the unit price and discount chip: left of the buttons, or a line above them
    QRect discount, comment;
    QRect minus, quantity, plus;

    static CartLineGeometry of(const QRect& row, const CartLineText& text);

    // Where the unit price and the discount chip are written, and what of them fits there. Left
    // of the buttons, a chip that finds no room beside the price goes under it.
    struct PriceRow {
        QRect unitBox;
        QString unit;
        QRect chipBox; // with the chip's padding
        QString chip;
    };
    PriceRow priceRow(const CartLineText& text, const QFont& small, const QFont& chipFont) const;
};
