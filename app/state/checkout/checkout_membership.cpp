/*
 * Makes a recognised membership card the tender of the sale and tests whether it can pay the
 * order's total.
 */
#include "state/checkout/checkout.h"

#include "state/active_order/active_order.h"
#include "state/pos_state.h"

QString Checkout::holderNameOf(const MembershipCard& card)
{
    if (card.customerName && !card.customerName->isEmpty())
        return *card.customerName;
    return QStringLiteral("Customer #") + QString::number(card.customerId);
}

void Checkout::acceptMembershipCard(const MembershipCard& card, const QString& holderName)
{
    m_paymentMethod = PaymentKind::membershipCard;
    m_scannedMembershipCard = card;
    m_cardName = holderName;
    // Bank-card fields carry a suffix only: a whole card number never goes out as one.
    m_cardSuffix = card.cardNumber.right(4);
    notify();
}

bool Checkout::membershipCardCannotPay() const
{
    // False while no card has been read. The total is read at each call, so items added after the
    // scan can still turn the answer true.
    return m_scannedMembershipCard && !m_scannedMembershipCard->canPay(m_state.order().total());
}
