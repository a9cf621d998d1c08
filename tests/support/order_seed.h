#pragma once

#include "state/active_order/active_order.h"

// A cart planted as a read-back would leave it, with no back office behind it: a test starts a
// screen or a rule from the lines, discounts, customer and identity it names. The terminal itself
// changes the order only through its operations.
class ActiveOrderSeed {
public:
    explicit ActiveOrderSeed(ActiveOrder& order)
        : items(order.m_items), pendingCancellations(order.m_pendingCancellations), discountType(order.m_discountType),
          discountPercentage(order.m_discountPercentage), fixedDiscountAmount(order.m_fixedDiscountAmount),
          selectedCustomer(order.m_selectedCustomer), loyaltyPointsRedeemed(order.m_loyaltyPointsRedeemed),
          loyaltyDiscountAmount(order.m_loyaltyDiscountAmount), activeOrderId(order.m_activeOrderId),
          activeOrderStatus(order.m_activeOrderStatus), passCode(order.m_passCode),
          waitingNumber(order.m_waitingNumber), heldSaleKey(order.m_heldSaleKey), m_order(order)
    { }

    QList<CartItem>& items;
    QList<ActiveOrder::Json>& pendingCancellations;
    StoredWord<DiscountType>& discountType;
    double& discountPercentage;
    double& fixedDiscountAmount;
    std::optional<CustomerModel>& selectedCustomer;
    int& loyaltyPointsRedeemed;
    double& loyaltyDiscountAmount;
    std::optional<int>& activeOrderId;
    std::optional<StoredWord<OrderStatus>>& activeOrderStatus;
    std::optional<QString>& passCode;
    std::optional<QString>& waitingNumber;
    QString& heldSaleKey;

private:
    ActiveOrder& m_order;
};

namespace kit {
inline ActiveOrderSeed seed(ActiveOrder& order) { return ActiveOrderSeed(order); }
} // namespace kit
