/*
 * Prepares what a cart row writes, wrapped and measured. The order in of() matters: the total's
 * width sets the room for the name, and the name's last line decides where the serial chip goes.
 * height() then adds up the lines, so it has to agree with the places CartLineGeometry::of() gives
 * them.
 */
#include "screens/cart/cart_line_text.h"

#include "models/cart_item.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "screens/cart/cart_line_metrics.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/word_wrap_label.h"

#include <QFontMetrics>

namespace {
using M = CartLineMetrics;

QString modifierText(const CartItemModifier& modifier, const MoneyFormat& money)
{
    QString text = QStringLiteral(" └ ") + modifier.name;
    if (modifier.price > 0)
        text += QStringLiteral(" (+") + money.formatPrice(modifier.price) + QLatin1Char(')');
    return text;
}

// The discount a line's chip shows ("-10%", "-$1.50"), or nothing.
QString discountChipOf(const CartItem& line, const MoneyFormat& money)
{
    if (line.discountValue <= 0)
        return {};
    return line.discountKind() == DiscountType::percentage
        ? QStringLiteral("-%1%").arg(QString::number(line.discountValue, 'f', 0))
        : QStringLiteral("-") + money.formatPrice(line.discountValue);
}
} // namespace

bool CartLineText::hasComment(const CartItem& line) { return line.comment && !line.comment->isEmpty(); }

int CartLineText::subLines() const
{
    int lines = comment ? 1 : 0;
    for (const QStringList& modifier : modifiers)
        lines += int(modifier.size());
    return lines;
}

int CartLineText::height() const
{
    // One name line, a modifier of two lines and a price line make 22 + 36 + 22 = 80, to which the
    // tool row and both paddings are added.
    return M::padY + nameLines() * M::nameHeight + subLines() * M::subHeight + (priceLine ? M::nameHeight : 0)
        + M::toolHeight + M::padY;
}

CartLineText CartLineText::of(const CartItem& line, const AppTheme& theme, const MoneyFormat& money, int contentWidth)
{
    using T = AppTheme;
    CartLineText t;
    const QFont bold = M::font(theme, T::Type::body, true);
    const QFontMetrics boldMetrics(bold);
    t.total = money.formatPrice(line.total(money.decimals()));
    // At least as wide as the stepper inside the padding, so the total's box begins no further
    // right than the minus button below it.
    t.totalWidth = qMax(M::stepperInk, boldMetrics.horizontalAdvance(t.total));
    t.nameRoom = qMax(1, contentWidth - t.totalWidth - T::Space::md);
    // Wrapped as the kit's wrapping label wraps: Khmer between its words, not inside them.
    t.name = WordWrapLabel::lines(line.productName(), bold, t.nameRoom, contentWidth);
    const QString serial = line.serialNumber.value_or(QString());
    if (!serial.isEmpty()) {
        t.chip = QStringLiteral("SN: ") + serial;
        const int room = t.name.size() == 1 ? t.nameRoom : contentWidth;
        t.chipWidth = qMin(QFontMetrics(M::serialFont(theme)).horizontalAdvance(t.chip) + 2 * T::Space::sm,
                           qMax(1, contentWidth / 2));
        // With 200 of room, a last name line of 120 and a chip of 90 don't fit, so the chip goes
        // below. constLast() needs at least one name line.
        t.chipBelow = boldMetrics.horizontalAdvance(t.name.constLast()) + T::Space::sm + t.chipWidth > room;
    }
    const QFont small = M::font(theme, T::Type::small);
    for (const CartItemModifier& modifier : line.selectedModifiers)
        t.modifiers.append(WordWrapLabel::lines(modifierText(modifier, money), small, contentWidth, contentWidth));
    t.comment = hasComment(line);
    t.unit = money.formatPrice(line.product.price);
    t.unitWidth = QFontMetrics(small).horizontalAdvance(t.unit);
    t.discount = discountChipOf(line, money);
    if (!t.discount.isEmpty())
        t.discountWidth =
            QFontMetrics(M::font(theme, T::Type::caption, true)).horizontalAdvance(t.discount) + 2 * T::Space::sm;
    // Left of the five buttons, as CartLineGeometry places them; there the chip may go under the price.
    const int besideButtons = contentWidth + M::padX - 5 * M::zone - T::Space::xs;
    // The wider of the two is compared, not their sum, since they can be stacked: 60 and 50 fit in
    // 80, but a price of 90 gets its own line. A negative besideButtons leads there as well.
    t.priceLine = qMax(t.unitWidth, t.discountWidth) > besideButtons;
    return t;
}
