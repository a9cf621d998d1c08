/*
 * Finds the membership card behind a scanned or typed code through the API, and puts an accepted
 * card into the checkout's fields. The lookup only returns its result and leaves the checkout as
 * it was; accepting is the separate step that stores the card and notifies. The payment check then
 * reads that stored card against the order's current total.
 */
#include "state/checkout.h"

#include "services/api_service.h"
#include "state/active_order.h"
#include "state/pos_state.h"
#include "state/sale_completion.h"

namespace {
bool isOwnCode(const MembershipCard& card, const QString& lowered)
{
    return card.cardNumber.toLower() == lowered || (card.cardChip && card.cardChip->toLower() == lowered);
}
} // namespace

// The code is taken by value because the coroutine reads it again after its first suspension.
QCoro::Task<Checkout::CardLookup> Checkout::lookUpMembershipCard(QString code)
{
    code = code.trimmed();
    CardLookup result;
    if (code.isEmpty())
        co_return result;
    const QString lowered = code.toLower();
    const QList<MembershipCard> found = co_await m_state.api().fetchMembershipCards(code);
    if (!found.isEmpty()) {
        // The card's own number or chip anywhere in the list wins over a phone or a name.
        for (const MembershipCard& card : found) {
            if (isOwnCode(card, lowered)) {
                result.card = card;
                result.exact = true;
                co_return result;
            }
        }
        for (const MembershipCard& card : found) {
            if ((card.phoneNumber && card.phoneNumber->toLower().contains(lowered))
                || (card.customerName && card.customerName->toLower().contains(lowered))) {
                result.card = card;
                co_return result;
            }
        }
        // Nothing matched by number, chip, phone or name: the first card is still returned, but
        // not marked exact.
        result.card = found.first();
        co_return result;
    }
    std::optional<MembershipCard> direct = co_await m_state.api().lookupMembershipCard(code);
    if (direct) {
        result.exact = isOwnCode(*direct, lowered);
        result.card = std::move(direct);
    }
    co_return result;
}

QString Checkout::holderNameOf(const MembershipCard& card)
{
    if (card.customerName && !card.customerName->isEmpty())
        return *card.customerName;
    // An empty name counts as a missing one, so customer 12 becomes "Customer #12".
    return QStringLiteral("Customer #") + QString::number(card.customerId);
}

void Checkout::acceptMembershipCard(const MembershipCard& card, const QString& holderName)
{
    scannedMembershipCard = card;
    cardName = holderName;
    // Bank-card fields carry a suffix only: a whole card number never goes out as one.
    cardSuffix = card.cardNumber.right(4);
    notify();
}

bool Checkout::membershipCardCannotPay() const
{
    // False also when no card is scanned, so false alone does not mean a card is ready.
    return scannedMembershipCard && SaleCompletion::paymentCardRefusal(*scannedMembershipCard, m_state.order().total());
}
