/*
 * Keeps the cash received as a dollar part, a riel part and their sum in the base currency, and
 * derives from that sum and the order's total the change, the shortfall and whether the sale may
 * proceed. The total is read from the order on each call, while the sum is stored, so the setters
 * here end in updateTotalCashReceived, which recomputes it and notifies. The exchange rate counts
 * as riel per dollar: dollars are multiplied by it and riel divided.
 */
#include "state/checkout/checkout.h"

#include "models/money_format.h"
#include "models/money_rounding.h"
#include "models/payment_kind.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"

#include <algorithm>
#include <cmath>

namespace {
// The notes a customer hands over in riel, smallest first.
constexpr double rielNotes[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 20000, 30000, 50000, 100000, 200000};
// Steps to round up to, not notes to compare with: a due of 12 gives 15, 20, 20, 50 and 100, and
// the second 20 is dropped later.
constexpr double dollarSteps[] = {5, 10, 20, 50, 100};
} // namespace

void Checkout::setCashReceivedUSD(double amount)
{
    // Replaces the dollar part and leaves the riel part, so the two add up in whichever order they
    // are typed.
    m_cashReceivedUsd = amount;
    updateTotalCashReceived();
}

void Checkout::setCashReceivedKHR(double amount)
{
    m_cashReceivedKhr = amount;
    updateTotalCashReceived();
}

void Checkout::updateTotalCashReceived()
{
    const double rate = exchangeRate();
    // At 4000 riel to the dollar, 5 dollars and 10000 riel make 7.5 with a dollar base and 30000
    // with a riel base. A rate of zero or less leaves the riel part out of a dollar sum instead of
    // dividing by it.
    if (baseCurrency() == CurrencyCode::usd)
        m_cashReceived = m_cashReceivedUsd + (rate > 0 ? m_cashReceivedKhr / rate : 0);
    else
        m_cashReceived = m_cashReceivedUsd * rate + m_cashReceivedKhr;
    notify();
}

void Checkout::setSelectedQrCurrency(CurrencyCode currency)
{
    m_selectedQrCurrency = currency;
    notify();
}

double Checkout::toSecondary(double baseAmount) const
{
    // The sign is kept, so a negative change converts to a negative amount, and nothing is rounded
    // here.
    const double rate = exchangeRate();
    if (baseCurrency() == CurrencyCode::usd)
        return baseAmount * rate;
    return rate > 0 ? baseAmount / rate : 0;
}

double Checkout::totalInCurrency(CurrencyCode currency) const
{
    const double total = m_state.order().total();
    if (baseCurrency() == currency)
        return total;
    // From here the currency asked for is not the base, so it also tells the direction: riel asked
    // means a dollar total to multiply.
    const double rate = exchangeRate();
    switch (currency) {
    case CurrencyCode::khr: return total * rate;
    case CurrencyCode::usd: return rate > 0 ? total / rate : 0;
    }
    return 0;
}

Checkout::DualAmount Checkout::amountDue() const
{
    const double total = m_state.order().total();
    return {total, toSecondary(total)};
}

Checkout::DualAmount Checkout::cashReceivedAmount() const { return {m_cashReceived, toSecondary(m_cashReceived)}; }

// Unrounded, so an exact payment in two currencies can differ from zero by a tiny fraction;
// tenderBlock rounds before it compares.
double Checkout::changeReturn() const { return m_cashReceived - m_state.order().total(); }

Checkout::DualAmount Checkout::change() const
{
    const double c = changeReturn();
    return {c, toSecondary(c)};
}

Checkout::DualAmount Checkout::remaining() const
{
    // 8 received of 10 leaves 2 missing; 12 received gives a change of 2, and the floor keeps the
    // rest at 0 instead of -2.
    const double missing = std::max(0.0, -changeReturn());
    return {missing, toSecondary(missing)};
}

QList<double> Checkout::quickCashFor(CashCurrency currency, double due)
{
    // The due amount itself is listed first, so paying exactly is on offer in either currency.
    QList<double> amounts{due};
    if (currency == CashCurrency::khr) {
        int taken = 0;
        // Takes the five smallest notes that cover the due: 12000 gives 15000, 20000, 30000, 50000
        // and 100000.
        for (double note : rielNotes)
            if (note >= due && taken < 5) {
                amounts.append(note);
                ++taken;
            }
        // Above the largest note the next three multiples of a step are offered: 230000 gives
        // 250000, 300000 and 350000, and 620000 gives 700000, 800000 and 900000.
        if (taken == 0) {
            const double step = due >= 500000 ? 100000 : 50000;
            const double n = std::ceil(due / step);
            amounts << n * step << (n + 1) * step << (n + 2) * step;
        }
    } else {
        // The test against the due keeps out a product that binary rounding left just below it,
        // which would not cover the sale.
        for (double step : dollarSteps)
            if (const double up = std::ceil(due / step) * step; up >= due)
                amounts.append(up);
    }
    // std::unique drops equal neighbours only, so the sort has to come first.
    std::sort(amounts.begin(), amounts.end());
    amounts.erase(std::unique(amounts.begin(), amounts.end()), amounts.end());
    return amounts;
}

QList<double> Checkout::quickCashAmounts(CashCurrency currency) const
{
    if (currency == CashCurrency::khr) {
        // Whole riel: the product of a dollar total and the rate carries binary noise that would
        // list the due amount and the note equal to it twice.
        return quickCashFor(currency, roundMoney(totalInCurrency(CurrencyCode::khr), 0));
    }
    return quickCashFor(currency, totalInCurrency(CurrencyCode::usd));
}

void Checkout::applyQuickCash(CashCurrency currency, double amount)
{
    // Both parts are written before the one recompute, so listeners never see the new amount added
    // to the old other part.
    if (currency == CashCurrency::khr) {
        m_cashReceivedKhr = amount;
        m_cashReceivedUsd = 0;
    } else {
        m_cashReceivedUsd = amount;
        m_cashReceivedKhr = 0;
    }
    updateTotalCashReceived();
}

// What the selected tender itself asks before the sale can proceed.
Checkout::ProceedBlock Checkout::tenderBlock() const
{
    // A tender without a built-in kind has no rule of its own here; a required reference is tested
    // in proceedCheck.
    if (!m_paymentMethod.value())
        return ProceedBlock::none;
    switch (*m_paymentMethod.value()) {
    case PaymentKind::cash:
        // Two currencies summed carry binary noise: compare at the base currency's decimals.
        return m_state.roundToBaseCurrency(m_cashReceived) < m_state.order().total() ? ProceedBlock::cashShort
                                                                                     : ProceedBlock::none;
    case PaymentKind::membershipCard:
        return membershipCardCannotPay() ? ProceedBlock::membershipCardCannotPay : ProceedBlock::none;
    case PaymentKind::qr:
    case PaymentKind::card:
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return ProceedBlock::none;
    }
    return ProceedBlock::none;
}

Checkout::ProceedCheck Checkout::proceedCheck() const
{
    ProceedCheck check;
    check.labelKey = QStringLiteral("proceed_to_paid");
    const std::optional<PaymentMethod> tender = activePaymentMethod();
    // The reference is tested first, so a tender that lacks it and is also short of cash reports
    // the reference. Blanks alone count as missing.
    if (tender && tender->requireReference && m_transactionRef.trimmed().isEmpty()) {
        check.allowed = false;
        check.block = ProceedBlock::referenceMissing;
        check.labelKey = QStringLiteral("enter_reference");
    } else if (const ProceedBlock block = tenderBlock(); block != ProceedBlock::none) {
        check.allowed = false;
        check.block = block;
    }
    // Set last because it depends on the outcome above: a blocked QR sale does not ask for
    // confirmation.
    check.needsGatewayConfirmation = check.allowed && m_paymentMethod == PaymentKind::qr;
    return check;
}

void Checkout::clearPaymentEntry()
{
    // The sum and its parts are zeroed together by hand, since updateTotalCashReceived would
    // notify.
    m_cashReceived = 0;
    m_cashReceivedUsd = 0;
    m_cashReceivedKhr = 0;
    m_cardName.clear();
    m_cardSuffix.clear();
    m_transactionRef.clear();
    m_approvalCode.clear();
    m_qrRef.clear();
}
