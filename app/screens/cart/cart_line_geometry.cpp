/*
 * Turns a row's rectangle and its measured texts into the places of its parts. of() lays the
 * buttons out from the right edge and the name and options from the top; priceRow() then splits
 * the price area between the unit price and the discount chip. The text must have been measured
 * for the same row width.
 */
#include "screens/cart/cart_line_geometry.h"

#include "screens/cart/cart_line_metrics.h"
#include "screens/cart/cart_line_text.h"
#include "ui/kit/app_theme.h"

#include <QFontMetrics>

CartLineGeometry CartLineGeometry::of(const QRect& r, const CartLineText& text)
{
    using M = CartLineMetrics;
    CartLineGeometry g;
    g.content = r.adjusted(M::padX, M::padY, -M::padX, -M::padY);
    const int toolsTop = g.content.bottom() - M::toolHeight + 1;
    // The buttons step left from the row's own edge, not from content's. The added 1 is needed
    // because QRect::right() lies inside the rectangle.
    g.plus = QRect(r.right() - M::zone + 1, toolsTop, M::zone, M::toolHeight);
    g.quantity = g.plus.translated(-M::zone, 0);
    g.minus = g.quantity.translated(-M::zone, 0);
    g.comment = g.minus.translated(-M::zone, 0);
    g.discount = g.comment.translated(-M::zone, 0);
    g.total = QRect(g.content.right() - text.totalWidth + 1, g.content.top(), text.totalWidth, M::nameHeight);
    g.subTop = g.content.top() + text.nameLines() * M::nameHeight;
    if (text.priceLine)
        g.price = QRect(g.content.left(), g.subTop + text.subLines() * M::subHeight, g.content.width(), M::nameHeight);
    else
        g.price = QRect(g.content.left(), toolsTop, qMax(0, g.discount.left() - AppTheme::Space::xs - g.content.left()),
                        M::toolHeight);
    return g;
}

CartLineGeometry::PriceRow CartLineGeometry::priceRow(const CartLineText& text, const QFont& small,
                                                      const QFont& chipFont) const
{
    using T = AppTheme;
    PriceRow p;
    const int unitWidth = qMin(text.unitWidth, price.width());
    // On a line of its own the chip is cut short instead of stacked. Beside the buttons, an area
    // 100 wide with a unit price of 50 has no room for a chip of 60, so the chip goes under.
    const bool stacked = !text.priceLine && text.discountWidth > price.width() - unitWidth - T::Space::sm;
    p.unitBox = stacked ? QRect(price.left(), price.top() + 1, unitWidth, 18)
                        : QRect(price.left(), price.top(), unitWidth, price.height());
    p.unit = QFontMetrics(small).elidedText(text.unit, Qt::ElideRight, price.width());
    if (text.discount.isEmpty())
        return p;
    const int x = stacked ? price.left() : price.left() + unitWidth + T::Space::sm;
    const int width = qMax(0, qMin(text.discountWidth, price.right() + 1 - x));
    // In an area 44 high from y 0 the stacked price takes 1 to 18 and the chip 25 to 42.
    p.chipBox = stacked ? QRect(x, price.bottom() - 18, width, 18) : QRect(x, price.center().y() - 9, width, 18);
    p.chip = QFontMetrics(chipFont).elidedText(text.discount, Qt::ElideRight, width - 4);
    return p;
}
