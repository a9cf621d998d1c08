/*
 * Empties the cart together with its discounts, tender, customer, loyalty and membership values,
 * then notifies once; it records no cancellations for the kitchen.
 */
#include "state/pos_state.h"

#include "state/state_console.h"

void PosState::clearCart()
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
    // A cart that belongs to an open order keeps that order's number.
    if (!activeOrderId)
        waitingNumber.reset();
    notify();
}
