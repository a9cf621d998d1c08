#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct MoneyFormat;
struct AppTheme;
struct CartItem;

// What a cart line's row writes, wrapped to the row's width so that the name (with its size) and
// every option stay whole; only the comment gives way at its end. The amounts are never cut: a
// unit price or discount with no room left of the buttons goes on a line of its own above them.
struct CartLineText {
    QString total;
    int totalWidth = 0;
    QString unit;          // the unit price
    int unitWidth = 0;     // as written
    QString discount;      // the discount chip's text, or empty
    int discountWidth = 0; // the chip with its padding
    bool priceLine = false;
    int nameRoom = 0; // the name's first line, left of the total
    QStringList name; // further lines run under the total
    QString chip;     // "SN: " and the serial number, or empty
    int chipWidth = 0;
    bool chipBelow = false; // on a line of its own under the name
    QList<QStringList> modifiers;
    bool comment = false;

    static CartLineText of(const CartItem& line, const AppTheme& theme, const MoneyFormat& money, int contentWidth);
    static bool hasComment(const CartItem& line);

    int nameLines() const { return int(name.size()) + (chipBelow ? 1 : 0); }
    int subLines() const;
    int height() const;
};
