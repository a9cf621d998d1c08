/*
 * Runs the keypad dialog for the quantity of one cart line. It works on a copy of the line taken
 * at opening, which feeds the preview and the checks on stock and on what was already printed.
 * Applying goes from the cheap refusals, which leave the dialog open with a toast, to a possible
 * approval, and then to the update of the active order.
 */
#include "screens/cart/item_quantity_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/quantity_text.h"
#include "screens/common/supervisor_approval.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/session/session.h"

#include <QPointer>

// No discount kind is passed, so the base builds no tabs. A product at 10.00 with modifiers of
// 1.50 shows a unit price of 11.50.
ItemQuantityDialog::ItemQuantityDialog(PosState& state, const CartItem& line, QWidget* parent)
    : KeypadDialog(state, 3, std::nullopt, parent), m_address(&line), m_seen(line),
      m_unitPrice(line.product.price + line.modifiersSum())
{
    setObjectName(QStringLiteral("itemQuantityDialog"));
    editableEntry().set(quantityText(line.quantity));
    // These three texts read the same in every language.
    build({AppIcons::Kind::basket, line.product.name,
           QStringLiteral("Unit Price: ") + state.money().formatPrice(m_unitPrice)},
          QStringLiteral("Quantity"),
          {{::tr(QStringLiteral("price_per_item"))},
           {::tr(QStringLiteral("quantity_colon"))},
           {::tr(QStringLiteral("item_total")), Tone::total, true}},
          1.0);
}

QList<KeypadDialog::QuickValue> ItemQuantityDialog::quickValues() const
{
    QList<QuickValue> values;
    for (double n : {0.25, 0.5, 1.0, 2.0, 5.0, 10.0})
        values.append({quantityText(n), quantityText(n), n});
    return values;
}

QStringList ItemQuantityDialog::previewValues() const
{
    const MoneyFormat money = m_state.money();
    // Only the quantity changes on the copy, so the total is worked out with everything else the
    // line had at opening.
    CartItem at = m_seen;
    at.quantity = value();
    return {money.formatPrice(m_unitPrice), quantityText(value()), money.formatPrice(at.total(money.decimals()))};
}

QCoro::Task<void> ItemQuantityDialog::apply()
{
    // Read once before any wait, so the number that passes the checks is the number applied.
    const double v = value();
    // Written as a negation so that NaN is refused along with 0.
    if (!(v > 0)) {
        ToastService::error(::tr(QStringLiteral("qty_must_be_gt_0")));
        co_return;
    }
    PosState& state = m_state;
    const Product& product = m_seen.product;
    // Equal to the stock is allowed: with 3 in stock, 3 passes and 3.5 is refused.
    if (state.order().stockGuardApplies(product) && v > product.stockQuantity) {
        ToastService::error(::tr(QStringLiteral("cannot_exceed_available_stock")) + QStringLiteral(" (")
                            + quantityText(product.stockQuantity) + QStringLiteral(")!"));
        co_return;
    }
    QString permission;
    // The bill is tested first and wins when both cases hold. Without a bill, a line of 5 with 3
    // printed may go down to 4 freely, while 2 needs the permission.
    if (state.order().activeOrderStatus() == OrderStatus::billing && v < m_seen.quantity)
        permission = QStringLiteral("void_items_after_printed_bill");
    else if (m_seen.printedQuantity > 0 && v < m_seen.printedQuantity)
        permission = QStringLiteral("void_items_after_printed_order");
    if (!permission.isEmpty()) {
        QPointer<ItemQuantityDialog> self(this);
        const bool allowed = co_await SupervisorApproval::request(this, state, permission);
        if (!self || !allowed)
            co_return;
    }
    ActiveOrder& order = state.order();
    // The copy stands in when the original line is no longer found in the cart.
    const CartItem* line = order.lineStillInCart(m_address, m_seen);
    order.updateItemQuantity(line ? *line : m_seen, v);
    done(true);
}
