/*
 * Works out an order-wide discount, percentage or amount, and shows its effect before anything is
 * stored. The constructor takes the subtotal once, loads the order's present discount into the
 * entry and then calls build(). After each change the base dialog has limitEntry() cap the entry
 * and previewValues() recompute the rows from that same subtotal. The order itself is written only
 * in apply(), once permission is granted.
 */
#include "screens/cart/order_discount_dialog.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "screens/common/supervisor_approval.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>

namespace {

// Whole rates lose their decimals and others keep them: 10.0 gives "10", 7.5 gives "7.5".
QString rateText(double rate)
{
    return rate == std::floor(rate) ? QString::number(qint64(rate)) : QString::number(rate);
}
} // namespace

OrderDiscountDialog::OrderDiscountDialog(PosState& state, QWidget* parent)
    : KeypadDialog(state, 2, tabFor(state.order().discountType()), parent), m_subtotal(state.order().subtotal())
{
    setObjectName(QStringLiteral("orderDiscountDialog"));
    const ActiveOrder& order = state.order();
    editableEntry().set(
        KeypadEntry::startText(percentageChosen() ? order.discountPercentage() : order.fixedDiscountAmount()));

    const TerminalSettings& settings = state.settings();
    QList<PreviewRow> rows{{::tr(QStringLiteral("subtotal_colon"))},
                           {::tr(QStringLiteral("discount_applied")), Tone::discount}};
    // The tax row exists only with tax enabled; previewValues() must test the same flag and keep
    // this row order, or texts land beside the wrong captions.
    if (settings.enableTax) {
        const bool inclusive = settings.taxType == TaxType::inclusive;
        rows.append({::tr(QStringLiteral("tax")) + QStringLiteral(" (") + rateText(settings.taxPercentage)
                     + (inclusive ? QStringLiteral("% Incl):") : QStringLiteral("%):"))});
    }
    rows.append({::tr(QStringLiteral("estimated_total")), Tone::total, true});
    // Comes last because the overrides read m_subtotal and the entry, which must be set by now.
    build({AppIcons::Kind::receipt, ::tr(QStringLiteral("apply_invoice_discount")),
           ::tr(QStringLiteral("current_subtotal_colon")) + QLatin1Char(' ') + state.money().formatPrice(m_subtotal)},
          ::tr(QStringLiteral("discount_value")), rows, 0.9);
}

void OrderDiscountDialog::limitEntry()
{
    if (percentageChosen()) {
        if (value() > 100)
            editableEntry().rewrite(QStringLiteral("100"));
    } else if (value() > m_subtotal) {
        // Two decimals, matching the 2 given to the base constructor: with a subtotal of 12.5, an
        // entry of 15 becomes "12.50".
        editableEntry().rewrite(QString::number(m_subtotal, 'f', 2));
    }
}

QList<KeypadDialog::QuickValue> OrderDiscountDialog::quickValues() const
{
    QList<QuickValue> values;
    if (percentageChosen()) {
        for (int n : {5, 10, 15, 20, 25, 50})
            values.append({QString::number(n) + QLatin1Char('%'), QString::number(n), double(n)});
        return values;
    }
    for (int n : {5, 10, 20, 50, 100}) {
        // Amounts above the subtotal are left out, since limitEntry() would cut them: a subtotal
        // of 30 offers 5, 10 and 20.
        if (n <= m_subtotal)
            values.append({withUnit(QString::number(n)), QString::number(n), double(n)});
    }
    return values;
}

QStringList OrderDiscountDialog::previewValues() const
{
    const MoneyFormat money = m_state.money();
    const TerminalSettings& settings = m_state.settings();
    const double discount = percentageChosen() ? m_subtotal * value() / 100 : value();
    const double base = m_subtotal - discount;
    double tax = 0;
    double total = base;
    if (settings.enableTax) {
        if (settings.taxType == TaxType::inclusive) {
            // Inclusive tax is already inside the price, so it is extracted and the total stays:
            // at 10%, a base of 110 holds 10 of tax. Exclusive tax is added: a base of 100 gives
            // 110.
            tax = base - base / (settings.taxPercentage / 100 + 1);
        } else {
            tax = base * settings.taxPercentage / 100;
            total = base + tax;
        }
    }
    QStringList texts{money.formatPrice(m_subtotal), QStringLiteral("-") + money.formatPrice(discount)};
    if (settings.enableTax)
        texts.append(money.formatPrice(tax));
    texts.append(money.formatPrice(qMax(0.0, total)));
    return texts;
}

QCoro::Task<void> OrderDiscountDialog::apply()
{
    // The dialog can be destroyed while the approval is awaited, so no member may be touched
    // afterwards until this guard is checked.
    QPointer<OrderDiscountDialog> self(this);
    PosState& state = m_state;
    const bool allowed = co_await SupervisorApproval::request(this, state, QStringLiteral("apply_discounts"));
    if (!self || !allowed)
        co_return;
    if (percentageChosen())
        state.order().applyDiscountPercent(value());
    else
        state.order().applyDiscountDollar(value());
    done(true);
}
