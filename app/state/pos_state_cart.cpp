#include "state/pos_state.h"

#include "state/state_console.h"

QCoro::Task<void> PosState::clearCart()
{
    items.clear();
    pendingCancellations.clear();
    discountPercentage = 0;
    fixedDiscountAmount = 0;
    cashReceived = 0;
    cashReceivedUsd = 0;
    cashReceivedKhr = 0;
    cardName.clear();
    cardSuffix.clear();
    transactionRef.clear();
    approvalCode.clear();
    qrRef.clear();
    selectedCustomer.reset();
    loyaltyPointsRedeemed = 0;
    loyaltyDiscountAmount = 0;
    membershipCardNumber.reset();
    membershipOldBalance.reset();
    membershipPaidAmount.reset();
    membershipBalance.reset();
    if (!activeOrderId)
        waitingNumber.reset();
    notify();
    co_return;
}

// Hook: the open order of a service type is read back into the cart by the active-order
// operations; until they exist the cart starts empty.
QCoro::Task<void> PosState::loadPendingOrderForServiceType(QString serviceType)
{
    Q_UNUSED(serviceType);
    co_return;
}
