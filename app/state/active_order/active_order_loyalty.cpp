/*
 * Ties a customer to the order, turns points into a discount and estimates the points a sale
 * earns. customerMayRedeem() decides whether points count at all, and maxRedeemablePoints() how
 * many fit the bill. Applying and revalidating a redemption both go through these two and price
 * the points with effectiveRedemptionRate(), so limit and discount rest on the same rate.
 */
#include "state/active_order/active_order.h"

#include "models/money_rounding.h"
#include "services/api_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

#include <cmath>
#include <limits>

namespace {
// Whole times `part` fits into `amount`, rounded down. The quotient is first read to six decimals
// so that 0.29 ÷ 0.01 (28.999999999999996 in binary) counts as the 29 it stands for.
int wholeTimes(double amount, double part)
{
    const double quotient = std::floor(roundMoney(amount / part, 6));
    // Written as a negation so that NaN, which fails every comparison, ends as 0 too.
    if (!(quotient > 0))
        return 0;
    // Converting a double beyond int's range is undefined, so a huge quotient is capped first.
    if (quotient >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(quotient);
}

int tierMinimum(const CustomerModel& customer)
{
    return customer.customerGroup ? customer.customerGroup->minimumPoints : 0;
}
} // namespace

bool ActiveOrder::customerMayRedeem() const
{
    if (!m_selectedCustomer)
        return false;
    // The second test matters when the minimum is 0: a customer with 0 points meets it but has
    // nothing to redeem.
    return m_selectedCustomer->loyaltyPoints >= tierMinimum(*m_selectedCustomer)
        && m_selectedCustomer->loyaltyPoints > 0;
}

double ActiveOrder::effectiveRedemptionRate() const
{
    // A rate of 0 or below would let points buy nothing (or raise the bill): a point is then
    // worth the default cent, for the maximum and the discount alike.
    return m_state.settings().pointRedemptionRate > 0 ? m_state.settings().pointRedemptionRate : 0.01;
}

void ActiveOrder::attachCustomer(const CustomerModel& customer)
{
    if (refuseWhileHeld())
        return;
    m_selectedCustomer = customer;
    // Points redeemed for an earlier customer must not carry over to this one's balance.
    m_loyaltyPointsRedeemed = 0;
    m_loyaltyDiscountAmount = 0;
    // Without a group, or with a group percentage of 0, the order discount stays as it was.
    if (customer.customerGroup && customer.customerGroup->discountPercentage > 0) {
        m_discountType = DiscountType::percentage;
        m_discountPercentage = customer.customerGroup->discountPercentage;
    }
    notify(); // the customer reaches the back office with the next push
}

QCoro::Task<std::optional<CustomerModel>> ActiveOrder::findCustomerByScan(QString code)
{
    co_return co_await m_state.api().lookupCustomerByScan(code);
}

QCoro::Task<QList<CustomerModel>> ActiveOrder::searchCustomers(std::optional<QString> query)
{
    co_return co_await m_state.api().fetchCustomerList(std::move(query));
}

void ActiveOrder::detachCustomer()
{
    if (refuseWhileHeld())
        return;
    m_selectedCustomer.reset();
    m_loyaltyPointsRedeemed = 0;
    m_loyaltyDiscountAmount = 0;
    m_discountPercentage = 0;
    m_fixedDiscountAmount = 0;
    notify();
}

int ActiveOrder::maxRedeemablePoints() const
{
    if (!customerMayRedeem())
        return 0;
    const double orderDiscount = orderDiscountAmount(); // the loyalty discount itself is not taken off
    const double room = subtotal() - orderDiscount;
    if (!(room > 0))
        return 0;
    // With a subtotal of 20, an order discount of 5 and a rate of 0.01, the room is 15, or 1500
    // points; a customer holding 800 gets 800.
    return std::min(m_selectedCustomer->loyaltyPoints, wholeTimes(room, effectiveRedemptionRate()));
}

int ActiveOrder::remainingLoyaltyPoints() const
{
    const int held = m_selectedCustomer ? m_selectedCustomer->loyaltyPoints : 0;
    const int remaining = held - m_loyaltyPointsRedeemed;
    // Never below 0, even if the order redeems more points than the customer now holds.
    return remaining > 0 ? remaining : 0;
}

int ActiveOrder::estimatedPointsEarned() const
{
    const TerminalSettings& settings = m_state.settings();
    if (!m_selectedCustomer || !settings.enableLoyaltyPoints || !(settings.loyaltySpendThreshold > 0))
        return 0;
    // Only full thresholds earn: a total of 47 with a threshold of 10 and 3 points each gives 4 ×
    // 3 = 12.
    return wholeTimes(total(), settings.loyaltySpendThreshold) * settings.loyaltyPointsEarned;
}

// Applies the same two tests as customerMayRedeem() but words the reason; nullopt means the
// customer may redeem.
std::optional<QString> ActiveOrder::customerRedeemEligibilityError() const
{
    if (!m_selectedCustomer)
        return QStringLiteral("No customer attached");
    const int points = m_selectedCustomer->loyaltyPoints;
    const int minimum = tierMinimum(*m_selectedCustomer);
    if (points >= minimum) {
        if (points > 0)
            return std::nullopt;
        return QStringLiteral("Customer has 0 points.");
    }
    const QString tier =
        m_selectedCustomer->customerGroup ? m_selectedCustomer->customerGroup->name : QStringLiteral("General");
    // The one arg() call fills all three places in a single pass, so a tier name containing "%2"
    // is left as it is.
    return QStringLiteral("Tier (%1) requires at least %2 points to redeem. Customer has %3 points.")
        .arg(tier, QString::number(minimum), QString::number(points));
}

void ActiveOrder::applyRedeemedLoyaltyPoints(int points)
{
    if (refuseWhileHeld())
        return;
    if (!m_selectedCustomer || !customerMayRedeem() || points < 1) {
        m_loyaltyPointsRedeemed = 0;
        m_loyaltyDiscountAmount = 0;
    } else {
        // A request above the maximum is cut, not refused: 2000 asked with 1500 possible redeems
        // 1500, worth 15 at a rate of 0.01.
        m_loyaltyPointsRedeemed = std::min(points, maxRedeemablePoints());
        m_loyaltyDiscountAmount = m_state.roundToBaseCurrency(m_loyaltyPointsRedeemed * effectiveRedemptionRate());
    }
    notify();
    startOrderPush();
}

// Fits an existing redemption to the cart as it stands, so it has to run after the lines or the
// order discount change. It lowers the points but never raises them, and leaves notifying and
// pushing to its caller.
void ActiveOrder::revalidateLoyaltyRedemption()
{
    if (m_loyaltyPointsRedeemed <= 0)
        return;
    const int maximum = maxRedeemablePoints();
    if (customerMayRedeem() && maximum > 0) {
        if (maximum < m_loyaltyPointsRedeemed)
            m_loyaltyPointsRedeemed = maximum;
        // Worked out again even when the points stay the same, so the amount follows the current
        // rate.
        m_loyaltyDiscountAmount = m_state.roundToBaseCurrency(m_loyaltyPointsRedeemed * effectiveRedemptionRate());
        return;
    }
    m_loyaltyPointsRedeemed = 0;
    m_loyaltyDiscountAmount = 0;
}
