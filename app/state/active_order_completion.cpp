/*
 * Takes a paid cart through up to three remote steps (create the order, save it as an invoice,
 * charge a membership card) and picks up an unfinished sale later. finalizePayment stores an entry
 * in the outbox and hands its key to settleHeldSale; resendHeldSales does the same for entries
 * left behind, driven by a timer. The entry records the progress, so a pass resumes where the last
 * one ended. m_resending and m_savingKey keep both paths off the same entry, and heldSalesResent
 * wakes whoever waits. The object may die during a wait, so a QPointer is tested before members
 * are used again.
 */
#include "state/active_order.h"

#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "printing/print_router.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/catalogue.h"
#include "state/checkout.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/sale_outbox.h"
#include "state/session.h"
#include "state/shifts.h"
#include "state/tables.h"
#include "state/terminal_settings.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <QUuid>

// Completing a sale. The invoice is the one write that must not be lost or doubled: it goes to
// the outbox before it is sent and leaves it only when the back office has taken it, and it
// only ever updates one known order, so sending it again cannot make a second invoice.

namespace {
using Json = nlohmann::ordered_json;

// Compared with the checkout's tender and with an order's paymentMethod, so both must carry
// exactly this spelling.
const QString kMembershipTender = QStringLiteral("MembershipCard");

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString money2(double value) { return QString::number(value, 'f', 2); }

// A step whose answer did not come: the back office may have applied it.
class UnknownOutcome : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// Only the key is translated. The detail is appended as it stands, without a separator, and is
// dropped when there is no key.
QString ActiveOrder::SaleCompletion::message() const
{
    return errorKey.isEmpty() ? QString() : ::tr(errorKey) + errorDetail;
}

SaleOutbox& ActiveOrder::saleOutbox()
{
    if (!m_outbox)
        m_outbox = std::make_shared<SaleOutbox>(m_state.preferences().folder());
    return *m_outbox;
}

// An existing timer takes the new interval at once; if it is running, Qt starts its wait again
// with that interval.
void ActiveOrder::setHeldSaleRetryInterval(int milliseconds)
{
    m_retryIntervalMs = milliseconds;
    if (m_retryTimer)
        m_retryTimer->setInterval(milliseconds);
}

void ActiveOrder::scheduleHeldSaleRetry()
{
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, [this] { resendHeldSales(); });
    }
    // Starting a running timer restarts it, so several calls in a row still lead to one resend.
    m_retryTimer->start(m_retryIntervalMs);
}

// Accepts a card only when its number or chip equals the trimmed code, ignoring case, so code 123
// does not pay with card 1234. The direct lookup is asked when the search gave no exact hit, and
// its answer has to pass the same test.
QCoro::Task<std::optional<MembershipCard>> ActiveOrder::findPaymentCard(QString code)
{
    const QString wanted = code.trimmed().toLower();
    if (wanted.isEmpty())
        co_return std::nullopt;
    const auto exact = [&wanted](const MembershipCard& card) {
        return card.cardNumber.toLower() == wanted || (card.cardChip && card.cardChip->toLower() == wanted);
    };
    const QList<MembershipCard> found = co_await m_state.api().fetchMembershipCards(code.trimmed());
    for (const MembershipCard& card : found) {
        if (exact(card))
            co_return card;
    }
    std::optional<MembershipCard> direct = co_await m_state.api().lookupMembershipCard(code.trimmed());
    if (direct && exact(*direct))
        co_return direct;
    co_return std::nullopt;
}

// Returns the first reason that applies as a translation key and a detail. A balance equal to the
// total is enough; with 12.5 on the card and 20 to pay, the detail reads " ($12.50 available,
// $20.00 required)".
std::optional<std::pair<QString, QString>> ActiveOrder::paymentCardRefusal(const MembershipCard& card, double total)
{
    if (card.isExpired())
        return std::pair{QStringLiteral("card_expired_error"), QString()};
    if (card.status != QLatin1String("Active"))
        return std::pair{QStringLiteral("card_status_inactive_error"), QStringLiteral(": ") + card.status};
    if (!card.isCustomerActive)
        return std::pair{QStringLiteral("customer_inactive_error"), QString()};
    if (card.balance < total)
        return std::pair{QStringLiteral("amount_exceeds_balance"),
                         QStringLiteral(" ($%1 available, $%2 required)").arg(money2(card.balance), money2(total))};
    return std::nullopt;
}

namespace {
// Needs an entry with an order id. A failed call throws to the caller, whose entry keeps
// revertOwed, so the next pass tries again; repeating it is harmless, because an order already put
// back is no longer an invoice and the check below returns.
QCoro::Task<void> revertRefusedCardSale(ApiService& api, SaleOutbox::Entry entry)
{
    // Only an invoice that still says it was paid by this card goes back; a later sale of the
    // order, or a void, stays as it is.
    const std::optional<Json> current = co_await api.fetchOrderById(*entry.orderId);
    if (!current || !isText(OrderJson::textOf(*current, "status").value_or(QString()), OrderStatus::invoice)
        || OrderJson::textOf(*current, "paymentMethod") != kMembershipTender)
        co_return;
    Json unpaid = entry.document;
    unpaid["status"] = (entry.priorStatus.isEmpty() ? toText(OrderStatus::pending) : entry.priorStatus).toStdString();
    unpaid["paidAmount"] = 0.0;
    co_await api.updateOrder(*entry.orderId, std::move(unpaid));
}
} // namespace

// Makes one pass over the sale and at most one more. The second pass is told to read first, so it
// looks for the effect of the lost step before it sends anything again.
QCoro::Task<ActiveOrder::HeldSaleOutcome> ActiveOrder::settleHeldSale(QString key, bool readFirst)
{
    QPointer<ActiveOrder> self(this);
    HeldSaleOutcome first = co_await settleHeldSaleOnce(key, readFirst);
    if (!self)
        co_return first;
    // A step whose answer was lost is read back at once: most such steps were applied, and the
    // sale then ends now instead of on the next retry.
    if (first.kind != HeldSaleOutcome::Kind::held || !first.afterSend || !saleOutbox().find(key))
        co_return first;
    HeldSaleOutcome second = co_await settleHeldSaleOnce(key, true);
    co_return second;
}

// One pass through the steps. Before a send, its mark (createSentAt, saveSent or the charge's
// sentAt) is stored; an answer clears it, while a lost answer leaves it set, which makes the next
// pass look the result up first. An entry with an order id and saved set goes straight to the
// card.
QCoro::Task<ActiveOrder::HeldSaleOutcome> ActiveOrder::settleHeldSaleOnce(QString key, bool readFirst)
{
    QPointer<ActiveOrder> self(this);
    HeldSaleOutcome out;
    const SaleOutbox::Entry* found = saleOutbox().find(key);
    if (!found) {
        out.kind = HeldSaleOutcome::Kind::stopped;
        out.errorKey = QStringLiteral("held_sale_cancelled");
        co_return out;
    }
    // The pass works on its own copy across the waits; changes count for a later pass only once
    // keepHeld has written them back.
    SaleOutbox::Entry entry = *found;
    ApiService& api = m_state.api();
    const int waitMs = m_unknownWaitMs;
    // A step sent without an answer counts as not applied only once the back office has had
    // time to apply a late one; until then a miss in the read-back is still unknown.
    const auto settledSince = [waitMs](const std::optional<QDateTime>& sentAt) {
        // No send time means nothing is in doubt. With a wait of 30000 ms, a step sent 10 seconds
        // ago is still open, and one sent 30 seconds ago counts as not applied if it cannot be
        // found.
        return !sentAt || sentAt->msecsTo(DateHelper::nowUtc()) >= waitMs;
    };
    // A sale cancelled while one of its steps ran is not brought back by that step.
    SaleOutbox& outbox = saleOutbox();
    const auto keepHeld = [&outbox](const SaleOutbox::Entry& kept) {
        if (outbox.find(kept.key))
            outbox.put(kept);
    };
    // Ends the sale for good: without its entry no retry will touch it. The key text goes into
    // errorKey, which the callers translate for the cashier.
    const auto stop = [&](const char* why) {
        out.kind = HeldSaleOutcome::Kind::stopped;
        out.errorKey = QString::fromLatin1(why);
        saleOutbox().remove(key);
        qCWarning(lcState).noquote() << QStringLiteral("Held sale %1 stopped: %2").arg(key, out.errorKey);
    };
    try {
        // Has to come before the other steps. A refused charge is neither done nor marked as sent,
        // so falling through to step 3 would charge the card again.
        if (entry.revertOwed) {
            co_await revertRefusedCardSale(api, entry);
            if (!self)
                co_return out;
            saleOutbox().remove(key);
            out.kind = HeldSaleOutcome::Kind::chargeRefused;
            out.errorKey = QStringLiteral("membership_payment_error");
            out.errorDetail = entry.lastError;
            co_return out;
        }

        // 1. The order. A POST whose answer was lost may have made it: look for its reference.
        if (!entry.orderId && entry.createSentAt) {
            const QList<Json> orders = co_await api.fetchOrders();
            if (!self)
                co_return out;
            for (const Json& order : orders) {
                // The reference was sent as the order's transactionNumber, which makes it
                // recognisable although its id never arrived.
                if (OrderJson::textOf(order, "transactionNumber") == entry.reference) {
                    entry.orderId = OrderJson::wholeOf(order, "id");
                    entry.baseline = OrderJson::linesOf(order);
                    break;
                }
            }
            if (!entry.orderId && !settledSince(entry.createSentAt))
                throw UnknownOutcome("the new order is not shown by the back office yet");
            // From here the question is settled: either the order was found and has its id, or the
            // miss is old enough for a new POST. A found order is read again before the invoice is
            // saved.
            entry.createSentAt.reset();
            readFirst = readFirst || entry.orderId.has_value();
            keepHeld(entry);
        }
        if (!entry.orderId) {
            // The order is first made as pending and unpaid, so a lost answer to this call can
            // leave an open order behind but no invoice. The invoice then goes to a known id.
            Json pending = entry.document;
            pending["status"] = toText(OrderStatus::pending).toStdString();
            pending["paidAmount"] = 0.0;
            pending["transactionNumber"] = entry.reference.toStdString();
            entry.createSentAt = DateHelper::nowUtc();
            keepHeld(entry);
            Json made;
            try {
                made = co_await api.createOrder(std::move(pending));
            } catch (const ApiError&) {
                // An ApiError is taken as the back office's answer, so the mark can go. Other
                // exceptions leave open whether the order was made, and createSentAt stays for the
                // search above.
                if (self) {
                    entry.createSentAt.reset(); // refused: nothing was made
                    keepHeld(entry);
                }
                throw;
            } catch (const std::exception&) {
                out.afterSend = true;
                throw;
            }
            if (!self)
                co_return out;
            entry.orderId = OrderJson::wholeOf(made, "id");
            // Thrown before createSentAt is cleared, so the next pass searches for the order by
            // its reference instead of posting it a second time.
            if (!entry.orderId)
                throw UnknownOutcome("the back office answered the new order without an id");
            entry.createSentAt.reset();
            entry.baseline = OrderJson::linesOf(made);
            keepHeld(entry);
            // The answer just received already serves as the baseline, so there is no need to
            // fetch the order again before saving.
            readFirst = false;
        }

        // 2. The invoice, never over a voided order or one changed since this terminal last saw it.
        if (!entry.saved && (readFirst || entry.saveSent)) {
            std::optional<Json> current = co_await api.fetchOrderById(*entry.orderId);
            if (!self)
                co_return out;
            if (!current) {
                stop("held_sale_order_gone");
                co_return out;
            }
            const QString status = OrderJson::textOf(*current, "status").value_or(QString());
            if (isText(status, OrderStatus::voided)) {
                stop("held_sale_voided");
                co_return out;
            }
            if (isText(status, OrderStatus::invoice)) {
                // saveSent decides whose invoice this is. With it set, the invoice is taken as
                // this sale's own and the update is skipped; without it, the order was paid by
                // someone else and the held sale stops.
                if (!entry.saveSent) {
                    stop("held_sale_paid_elsewhere");
                    co_return out;
                }
                entry.saved = true; // the lost answer's invoice
                entry.saveSent = false;
                entry.savedOrder = *current;
                keepHeld(entry);
            } else {
                // A null baseline leaves nothing to compare with. Lines equal to the document's
                // own also pass, since saving would not replace them with different ones.
                const Json lines = OrderJson::linesOf(*current);
                if (!entry.baseline.is_null() && lines != entry.baseline
                    && lines != OrderJson::linesOf(entry.document)) {
                    stop("held_sale_changed");
                    co_return out;
                }
            }
        }
        if (!entry.saved) {
            // Stored before the call, so that a lost answer leads to a read of the order on the
            // next pass. A refusal clears it again, as nothing was saved.
            entry.saveSent = true;
            keepHeld(entry);
            // The copy is moved into the call; the entry keeps its document for a retry, for the
            // comparison of lines above and for putting back a refused card sale.
            Json document = entry.document;
            Json saved;
            try {
                saved = co_await api.updateOrder(*entry.orderId, std::move(document));
            } catch (const ApiError&) {
                if (self) {
                    entry.saveSent = false;
                    keepHeld(entry);
                }
                throw;
            } catch (const std::exception&) {
                out.afterSend = true;
                throw;
            }
            if (!self)
                co_return out;
            entry.saved = true;
            entry.saveSent = false;
            entry.savedOrder = saved;
            keepHeld(entry);
        }
        // Set before the card step, so a charge that fails or stays unknown still reports that the
        // invoice exists. A refusal sets it back to false once the invoice has been taken care of.
        out.invoiceSaved = true;

        // 3. The card, for the saved order's number; a lost answer is looked up in its ledger.
        if (entry.charge && !entry.charge->done) {
            // A reference into the entry, so that keepHeld(entry) stores the changes made through
            // it.
            SaleOutbox::CardCharge& charge = *entry.charge;
            const QString orderNumber = OrderJson::textOf(entry.savedOrder, "orderNumber").value_or(QString());
            if (charge.sentAt) {
                const QList<MembershipTransaction> ledger = co_await api.fetchMembershipCardTransactions(charge.cardId);
                if (!self)
                    co_return out;
                for (const MembershipTransaction& movement : ledger) {
                    // Type, order number and amount must agree. The half-cent margin absorbs
                    // rounding of doubles: 19.999 matches a charge of 20.00, while 20.01 does not.
                    if (movement.transactionType == QLatin1String("Payment") && movement.referenceNo == orderNumber
                        && std::abs(movement.amount - charge.amount) < 0.005) {
                        charge.done = true;
                        charge.newBalance = movement.balanceAfter;
                        break;
                    }
                }
                if (!charge.done && !settledSince(charge.sentAt)) {
                    out.chargeUnknown = true;
                    throw UnknownOutcome("the card payment is not in the card's ledger yet");
                }
                // Either the payment was found and the block below is skipped, or enough time has
                // passed without it and the card is charged anew.
                charge.sentAt.reset();
                keepHeld(entry);
            }
            if (!charge.done) {
                CardMovement movement;
                movement.cardNumber = charge.cardNumber;
                movement.amount = charge.amount;
                movement.referenceNo = orderNumber;
                movement.notes = orderNumber.isEmpty()
                    ? QStringLiteral("POS Order Payment")
                    : QStringLiteral("POS Order Payment (") + orderNumber + QLatin1Char(')');
                movement.operationBy = charge.operatorId;
                charge.sentAt = DateHelper::nowUtc();
                keepHeld(entry);
                Json reply;
                // The refusal is only noted in the handler, because C++ does not allow co_await
                // inside a catch block; the revert that needs it follows below.
                bool refused = false;
                try {
                    reply = co_await api.payWithMembershipCard(movement);
                } catch (const ApiError& error) {
                    refused = true;
                    entry.lastError = error.message();
                } catch (const std::exception&) {
                    out.afterSend = true;
                    out.chargeUnknown = true;
                    throw;
                }
                if (!self)
                    co_return out;
                if (refused) {
                    // The back office said no: nothing moved, so the invoice must not say otherwise.
                    charge.sentAt.reset();
                    // Stored before the revert starts. If the revert fails, the next pass resumes
                    // at the top with it and does not reach the charge again.
                    entry.revertOwed = true;
                    keepHeld(entry);
                    co_await revertRefusedCardSale(api, entry);
                    if (!self)
                        co_return out;
                    saleOutbox().remove(key);
                    out.kind = HeldSaleOutcome::Kind::chargeRefused;
                    out.orderId = entry.orderId;
                    out.invoiceSaved = false;
                    out.errorKey = QStringLiteral("membership_payment_error");
                    out.errorDetail = entry.lastError;
                    co_return out;
                }
                const auto balance = reply.find("newBalance");
                // When the reply has no numeric balance, it is worked out from the one read before
                // the sale: 50 less a charge of 20 gives 30.
                charge.newBalance = balance != reply.end() && balance->is_number()
                    ? balance->get<double>()
                    : charge.balanceBefore - charge.amount;
                charge.done = true;
                charge.sentAt.reset();
                keepHeld(entry);
            }
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return out;
        // Failures of the steps end up here, and the entry stays for the next retry. Whatever is
        // not an ApiError is reported as unknown, including a read that failed before anything was
        // sent.
        entry.lastError = errorText(error);
        keepHeld(entry);
        out.kind = HeldSaleOutcome::Kind::held;
        out.orderId = entry.orderId;
        out.unknown = dynamic_cast<const ApiError*>(&error) == nullptr;
        out.errorKey = out.unknown ? QStringLiteral("sale_outcome_unknown") : QStringLiteral("sale_not_saved_error");
        out.errorDetail = QStringLiteral(" ") + entry.lastError;
        co_return out;
    }
    // Reached when the invoice is saved and the charge, if there is one, is done; nothing is left
    // to repeat, so the entry can go.
    saleOutbox().remove(key);
    out.kind = HeldSaleOutcome::Kind::done;
    out.orderId = entry.orderId;
    out.invoiceSaved = true;
    out.saved = entry.savedOrder;
    if (entry.charge)
        out.newBalance = entry.charge->newBalance;
    co_return out;
}

// A key whose entry has left the outbox no longer counts as held. m_outbox is tested directly
// because this const method cannot create it through saleOutbox().
bool ActiveOrder::saleIsHeld() const { return !m_heldSaleKey.isEmpty() && m_outbox && m_outbox->find(m_heldSaleKey); }

bool ActiveOrder::refuseWhileHeld()
{
    if (!saleIsHeld())
        return false;
    ToastService::warning(::tr(QStringLiteral("sale_held_notice")));
    return true;
}

QCoro::Task<bool> ActiveOrder::cancelHeldSale()
{
    QPointer<ActiveOrder> self(this);
    // Waits out both a resend and a running finalizePayment, and tests again after each signal
    // because the other may still be busy. Both clear their mark before they emit heldSalesResent;
    // emitting first would send this loop back to waiting.
    while (m_resending || !m_savingKey.isEmpty()) {
        co_await qCoro(this, &ActiveOrder::heldSalesResent);
        if (!self)
            co_return false;
    }
    const SaleOutbox::Entry* entry = m_heldSaleKey.isEmpty() ? nullptr : saleOutbox().find(m_heldSaleKey);
    // Nothing held means nothing to cancel, which counts as success. That includes a sale that was
    // settled during the wait above.
    if (!entry)
        co_return true;
    // A card payment that may have gone through is settled first: the card cannot be left paid
    // for a sale that is then voided.
    if (entry->charge && (entry->charge->sentAt || entry->charge->done)) {
        ToastService::warning(::tr(QStringLiteral("held_sale_card_pending")));
        co_return false;
    }
    qCInfo(lcState).noquote() << QStringLiteral("Held sale %1 cancelled").arg(m_heldSaleKey);
    saleOutbox().remove(m_heldSaleKey);
    m_heldSaleKey.clear();
    co_return true;
}

void ActiveOrder::adoptHeldSaleOf(const Json& order)
{
    // Looks by transaction number as well as by id, because an entry whose POST answer was lost
    // has no id yet. A match makes saleIsHeld() true for this cart, and finalizePayment then
    // refuses a second payment.
    const SaleOutbox::Entry* entry = saleOutbox().findOrder(
        OrderJson::wholeOf(order, "id"), OrderJson::textOf(order, "transactionNumber").value_or(QString()));
    if (entry)
        m_heldSaleKey = entry->key;
}

QCoro::Task<void> ActiveOrder::finishHeldSaleInCart(HeldSaleOutcome outcome)
{
    QPointer<ActiveOrder> self(this);
    // The cart still shows the sale that has now ended one way or another.
    if (outcome.kind == HeldSaleOutcome::Kind::done) {
        Json receipt;
        try {
            // Receipt, total and tender are gathered before clearCart(), since the builder reads
            // the state and the fallbacks read the cart and checkout. If building fails, receipt
            // stays null: the cart is still cleared, but nothing is printed.
            receipt = ReceiptDocumentBuilder::reprintDocument(m_state, outcome.saved, DateHelper::nowUtc());
        } catch (const std::exception& error) {
            qCWarning(lcState).noquote() << QStringLiteral("Error printing receipt: ") + errorText(error);
        }
        if (outcome.newBalance && receipt.is_object())
            receipt["membershipBalance"] = *outcome.newBalance;
        const double total = OrderJson::numberOr(outcome.saved, "totalAmount", this->total());
        const QString tender =
            OrderJson::textOf(outcome.saved, "paymentMethod").value_or(m_state.checkout().paymentMethod);
        emit salePaid(total, tender);
        clearCart();
        m_state.tables().selectedTable.reset();
        activeOrderId.reset();
        activeOrderStatus.reset();
        passCode.reset();
        waitingNumber.reset();
        notify();
        ToastService::show(::tr(QStringLiteral("held_sale_saved")), ToastType::success);
        if (receipt.is_object())
            co_await reprintSaleReceipt(std::move(receipt), false);
        co_return;
    }
    // The sale ended without being paid, so the cart is released from it before the reason is
    // shown.
    m_heldSaleKey.clear();
    ToastService::error(::tr(outcome.errorKey) + outcome.errorDetail);
    // What the back office holds now is what the cart shows.
    try {
        co_await reloadCurrentOrder();
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error reloading order: ") + errorText(error);
    }
    if (self)
        notify();
}

QCoro::Task<bool> ActiveOrder::resendHeldSales()
{
    QPointer<ActiveOrder> self(this);
    // A false answer can also mean that another resend is running, not just that sales are left
    // over.
    if (m_resending)
        co_return false;
    m_resending = true;
    // Walks over a copy, as settling removes entries from the outbox. An entry that went away
    // meanwhile is skipped, and so is the one finalizePayment is settling at this moment.
    const QList<SaleOutbox::Entry> held = saleOutbox().entries();
    for (const SaleOutbox::Entry& entry : held) {
        if (entry.key == m_savingKey || !saleOutbox().find(entry.key))
            continue;
        const HeldSaleOutcome outcome = co_await settleHeldSale(entry.key, true);
        if (!self)
            co_return false;
        // Compared after the wait, because the cart may have changed to another sale in the
        // meantime.
        const bool inCart = entry.key == m_heldSaleKey;
        if (outcome.kind == HeldSaleOutcome::Kind::held) {
            qCWarning(lcState).noquote() << QStringLiteral("Held sale not settled yet:") + outcome.errorDetail;
            continue;
        }
        const std::optional<int> orderId = OrderJson::wholeOf(outcome.saved, "id");
        if (outcome.kind == HeldSaleOutcome::Kind::done) {
            qCInfo(lcState).noquote() << QStringLiteral("Held sale saved as order %1").arg(orderId.value_or(0));
            emit heldSaleSaved(orderId.value_or(entry.orderId.value_or(0)));
        } else {
            emit heldSaleStopped(entry.orderId.value_or(0), ::tr(outcome.errorKey) + outcome.errorDetail);
        }
        if (inCart) {
            co_await finishHeldSaleInCart(outcome);
            if (!self)
                co_return false;
        }
    }
    // Cleared before the signal, since the loops waiting on it test this flag. The timer is
    // started only while entries remain, so retries stop by themselves once the outbox is empty.
    m_resending = false;
    const bool empty = saleOutbox().isEmpty();
    if (!empty)
        scheduleHeldSaleRetry();
    emit heldSalesResent();
    co_return empty;
}

// Checks the payment, holds the sale, settles it, then refreshes, prints and empties the cart. A
// refusal before the entry is stored leaves nothing behind; after that, saved and held tell the
// caller how far the sale came.
QCoro::Task<ActiveOrder::SaleCompletion> ActiveOrder::finalizePayment()
{
    QPointer<ActiveOrder> self(this);
    SaleCompletion result;
    notify();
    // A push still creating this order, or a resend of this very sale, would race the invoice
    // into a second order.
    while (isSyncingOrder || m_resending) {
        if (isSyncingOrder)
            co_await qCoro(this, &ActiveOrder::orderPushFinished);
        else
            co_await qCoro(this, &ActiveOrder::heldSalesResent);
        if (!self)
            co_return result;
    }
    // A held sale is paid already: it ends through its resend, never through a second payment.
    if (saleIsHeld()) {
        result.held = true;
        result.errorKey = QStringLiteral("sale_held_notice");
        co_return result;
    }
    // Until the sale has ended, the cart is what it pays for.
    struct CompletingSale {
        QPointer<ActiveOrder> order;
        // Runs on each way out, early returns and exceptions included, so the flag cannot stay
        // set. The QPointer covers an object destroyed during a wait.
        ~CompletingSale()
        {
            if (order)
                order->isCompletingSale = false;
        }
    } completing{self};
    isCompletingSale = true;
    Checkout& checkout = m_state.checkout();
    // Tender and total are read once here, because the salePaid signal, the charge and the drawer
    // need them after waits or after the cart is cleared.
    const QString tender = checkout.paymentMethod;
    const double total = this->total();

    // A membership card pays only when it is the card itself, read again now.
    std::optional<MembershipCard> card;
    if (tender == kMembershipTender) {
        if (checkout.scannedMembershipCard) {
            try {
                // The scanned copy supplies just the number; status and balance are judged on the
                // card fetched now. A failure here ends the payment before anything is held.
                card = co_await findPaymentCard(checkout.scannedMembershipCard->cardNumber);
            } catch (const std::exception& error) {
                if (!self)
                    co_return result;
                result.errorKey = QStringLiteral("membership_payment_error");
                result.errorDetail = errorText(error);
                co_return result;
            }
            if (!self)
                co_return result;
        }
        if (!card) {
            result.errorKey = QStringLiteral("select_membership_card_payment");
            co_return result;
        }
        if (const auto refusal = paymentCardRefusal(*card, total)) {
            result.errorKey = refusal->first;
            result.errorDetail = refusal->second;
            co_return result;
        }
        checkout.setMembershipCardPayment(card->cardNumber, card->balance - total, card->balance, total);
    }

    const std::optional<PaymentMethod> record = Checkout::resolveTender(m_state.catalogue().paymentMethods, tender);
    const bool opensDrawer = record && record->openCashDrawer;
    // Collected before the sale is sent, so the receipt lists the cart as it was paid.
    const Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
    // The sale is held before anything is sent and leaves the outbox only when every step has
    // ended, so that no answer lost on the way can double it or let it vanish.
    const QString key = activeOrderId ? QStringLiteral("order-%1").arg(*activeOrderId)
                                      : QUuid::createUuid().toString(QUuid::WithoutBraces);
    SaleOutbox::Entry entry;
    entry.key = key;
    entry.orderId = activeOrderId;
    entry.document = ReceiptDocumentBuilder::saleOrderDocument(m_state, opensDrawer);
    // "POS-" and 32 hex digits, 36 characters in all. It becomes the transactionNumber of an order
    // this sale creates.
    entry.reference = QStringLiteral("POS-") + QUuid::createUuid().toString(QUuid::Id128);
    entry.baseline = activeOrderId ? m_confirmedLines : Json();
    entry.priorStatus = activeOrderStatus.value_or(QString());
    if (card) {
        SaleOutbox::CardCharge charge;
        charge.cardNumber = card->cardNumber;
        charge.cardId = card->id;
        charge.amount = total;
        charge.balanceBefore = card->balance;
        charge.operatorId = m_state.session().cashierId;
        entry.charge = charge;
    }
    saleOutbox().put(entry);
    m_heldSaleKey = key;

    // Set before the first wait of the settling, so that a resend starting meanwhile passes over
    // this entry.
    m_savingKey = key;
    const HeldSaleOutcome outcome = co_await settleHeldSale(key, false);
    if (!self)
        co_return result;
    m_savingKey.clear();
    emit heldSalesResent(); // a cancel waiting for this save may go on
    if (outcome.kind != HeldSaleOutcome::Kind::done) {
        qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + ::tr(outcome.errorKey)
                + outcome.errorDetail;
        result.saved = outcome.invoiceSaved;
        result.held = outcome.kind == HeldSaleOutcome::Kind::held;
        result.cardChargeUnknown = outcome.chargeUnknown;
        result.errorKey = outcome.errorKey;
        result.errorDetail = outcome.errorDetail;
        if (tender == kMembershipTender)
            checkout.clearMembershipCardPayment();
        // The cart stands on the order the back office made, so that paying it later updates
        // that order and never makes a second one.
        if (outcome.orderId)
            activeOrderId = outcome.orderId;
        // While the sale is held, its key stays and blocks another payment. Otherwise the key is
        // cleared and the cashier may pay again; after a refused charge the local status follows
        // the one the order was put back to.
        if (result.held) {
            scheduleHeldSaleRetry();
        } else {
            m_heldSaleKey.clear();
            if (outcome.kind == HeldSaleOutcome::Kind::chargeRefused)
                activeOrderStatus = entry.priorStatus.isEmpty() ? toText(OrderStatus::pending) : entry.priorStatus;
        }
        notify();
        co_return result;
    }
    const Json saved = outcome.saved;
    result.saved = true;
    m_heldSaleKey.clear();
    activeOrderId = OrderJson::wholeOf(saved, "id");
    if (card) {
        checkout.membershipBalance = outcome.newBalance;
        result.cardCharged = true;
        checkout.scannedMembershipCard.reset();
    }

    // The sale is already saved, so a failure here is only logged. The first one skips the
    // refreshes after it: if the shift fails, tables and products keep their old values.
    try {
        co_await m_state.shifts().refreshActiveShift();
        if (!self)
            co_return result;
        co_await m_state.tables().refreshTables();
        if (!self)
            co_return result;
        // The sale has taken stock: stock-tracked tiles and the stock guard read it afresh.
        QList<Product> products = co_await m_state.api().fetchMenuProducts();
        if (!self)
            co_return result;
        m_state.catalogue().products = std::move(products);
        m_state.catalogue().notify();
    } catch (const std::exception& error) {
        if (!self)
            co_return result;
        qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + errorText(error);
    }

    std::optional<QString> number = waitingNumber;
    if (m_state.settings().printOrderWaitingNumber) {
        number = co_await takeWaitingNumber();
        if (!self)
            co_return result;
        if (activeOrderId && number && !number->isEmpty())
            co_await m_state.tables().associateOrderWithWaitingNumber(*activeOrderId, *number);
        if (!self)
            co_return result;
    }
    Json receipt = ReceiptDocumentBuilder::saleDocument(m_state, saved, receiptItems, number, DateHelper::nowUtc());

    // Has to run before clearCart(), while the lines for the kitchen are still in the cart.
    if (PrintContexts::cashierPrinter(m_state).autoPrintOrderItemsOnPrintReceipt) {
        co_await sendToKitchen(true);
        if (!self)
            co_return result;
    }

    emit salePaid(total, tender);
    clearCart(); // also forgets the cash, card, QR and reference entry
    // Carried across clearMembershipCardPayment() and put back, so the balance left on the card
    // outlasts the sale. Without a charged card it ends empty.
    const std::optional<double> newBalance = result.cardCharged ? checkout.membershipBalance : std::nullopt;
    checkout.clearMembershipCardPayment();
    checkout.membershipBalance = newBalance;
    m_state.tables().selectedTable.reset();
    activeOrderId.reset();
    activeOrderStatus.reset();
    passCode.reset();
    waitingNumber.reset();
    notify();

    // Cash is left out here; other tenders open the drawer when their payment method's record asks
    // for it.
    if (opensDrawer && tender != toText(PaymentKind::cash)) {
        co_await m_state.openCashDrawer(QStringLiteral("payment ") + tender);
        if (!self)
            co_return result;
    }
    co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), false);
    if (!self)
        co_return result;
    // Set after printing has returned, so a result with saved but not completed means the invoice
    // exists although the steps after it did not all finish.
    result.completed = true;
    result.receipt = std::move(receipt);
    notify();
    co_return result;
}

// A printing error is logged and becomes false instead of reaching the caller, which lets
// finishHeldSaleInCart print last without a handler of its own.
QCoro::Task<bool> ActiveOrder::reprintSaleReceipt(Json receipt, bool isManual)
{
    bool printed = false;
    try {
        printed = co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), isManual);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error printing receipt: ") + errorText(error);
    }
    co_return printed;
}
