/*
 * Runs the keypad dialog for the discount of one cart line, entered as a percentage or as an
 * amount. The constructor copies the line, opens the tab of its stored discount and fills the
 * entry before the widgets are built. On a refresh the base class calls the overrides here: the
 * entry is limited first, then shown and previewed on the copy. Applying waits for approval and
 * then hands kind and value to the active order.
 */
#include "screens/cart/item_discount_dialog.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "screens/common/supervisor_approval.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"

#include <QPointer>

// A line without a discount opens on the percentage tab. The entry is set before build(), because
// build() ends in a refresh that already reads it.
ItemDiscountDialog::ItemDiscountDialog(PosState& state, const CartItem& line, QWidget* parent)
    : KeypadDialog(state, 2, tabFor(line.discountType.value_or(DiscountType::percentage)), parent), m_address(&line),
      m_seen(line), m_price(line.product.price), m_quantity(line.quantity)
{
    setObjectName(QStringLiteral("itemDiscountDialog"));
    editableEntry().set(KeypadEntry::startText(line.discountValue));
    const QString subtitle = ::tr(QStringLiteral("original_price_colon")) + QLatin1Char(' ')
        + state.money().formatPrice(m_price) + QStringLiteral(" x ") + quantityText(m_quantity);
    build({AppIcons::Kind::tag, line.product.name, subtitle}, ::tr(QStringLiteral("discount_value")),
          {{::tr(QStringLiteral("original_subtotal"))},
           {::tr(QStringLiteral("total_discount")), Tone::discount},
           {::tr(QStringLiteral("new_price")), Tone::total, true}},
          1.0);
}

// The base calls this first in a refresh, so marks and preview see the limited value: 130 percent
// becomes 100, and at a price of 4.50 an amount of 6 becomes 4.50.
void ItemDiscountDialog::limitEntry()
{
    if (percentageChosen()) {
        if (value() > 100)
            editableEntry().rewrite(QStringLiteral("100"));
    } else if (value() > m_price) {
        editableEntry().rewrite(QString::number(m_price, 'f', 2));
    }
}

QList<KeypadDialog::QuickValue> ItemDiscountDialog::quickValues() const
{
    QList<QuickValue> values;
    if (percentageChosen()) {
        for (int n : {5, 10, 15, 20, 25, 50})
            values.append({QString::number(n) + QLatin1Char('%'), QString::number(n), double(n)});
        return values;
    }
    // Amounts above the price are left out, as limitEntry() would cut them down: a price of 8
    // offers 1, 2 and 5.
    for (int n : {1, 2, 5, 10, 20}) {
        if (n <= m_price)
            values.append({withUnit(QString::number(n)), QString::number(n), double(n)});
    }
    return values;
}

QStringList ItemDiscountDialog::previewValues() const
{
    // The line as the cart will charge it once applied, options included: the cart's own
    // arithmetic on a copy, so the preview cannot read the entry differently from the cart.
    const MoneyFormat money = m_state.money();
    CartItem after = m_seen;
    after.discountType = StoredWord<DiscountType>(kind().value_or(DiscountType::percentage));
    after.discountValue = value();
    // Same order as the rows given to build(), which are filled by index.
    return {money.formatPrice(after.gross()),
            QStringLiteral("-") + money.formatPrice(after.discountAmount(money.decimals())),
            money.formatPrice(after.total(money.decimals()))};
}

QCoro::Task<void> ItemDiscountDialog::apply()
{
    // The dialog can be destroyed while the approval is awaited, so self is tested before a member
    // is read again.
    QPointer<ItemDiscountDialog> self(this);
    PosState& state = m_state;
    const bool allowed = co_await SupervisorApproval::request(this, state, QStringLiteral("apply_discounts"));
    if (!self || !allowed)
        co_return;
    ActiveOrder& order = state.order();
    const CartItem* line = order.lineStillInCart(m_address, m_seen);
    order.updateItemDiscount(line ? *line : m_seen, kind().value_or(DiscountType::percentage), value());
    done(true);
}
