#include "state/sale_completion/sale_completion.h"

#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/membership_card.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "models/stored_word.h"
#include "printing/print_router.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/checkout/checkout.h"
#include "state/devices/devices.h"
#include "state/membership/membership.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

// Completing a sale. The invoice is the one write that must not be lost or doubled: it goes to
// the outbox before it is sent and leaves it only when the back office has taken it, and it
// only ever updates one known order, so sending it again cannot make a second invoice.

namespace {

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString money2(double value) { return QString::number(value, 'f', 2); }

// Why a sale that this terminal could not keep was stopped, by what had already moved: "nothing
// was paid" only when nothing was. The code and the card terminal take the money before Proceed;
// only the membership card is charged after the invoice.
QString notKeptKey(const StoredWord<PaymentKind>& tender, bool invoiceSaved)
{
    if (invoiceSaved)
        return QStringLiteral("sale_saved_card_not_charged");
    const std::optional<PaymentKind> kind = tender.value();
    if (!kind)
        return QStringLiteral("sale_not_kept_maybe_paid"); // a tender of the store's own
    switch (*kind) {
    case PaymentKind::qr: return QStringLiteral("sale_not_kept_khqr_paid");
    case PaymentKind::card: return QStringLiteral("sale_not_kept_card_paid");
    case PaymentKind::cash:
    case PaymentKind::membershipCard: return QStringLiteral("sale_outbox_write_failed");
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: break;
    }
    return QStringLiteral("sale_not_kept_maybe_paid");
}

// A step after the invoice failed: the sale stays paid, the cashier is told which step.
void sayPaidSaleStepFailed(const char* key, const QString& why)
{
    qCWarning(lcState).noquote() << QStringLiteral("Paid sale, %1: %2").arg(QLatin1String(key), why);
    ToastService::warning(::tr(QLatin1String(key)));
}

// The orders of the latest sales paid here; an order is paid at most once in a session.
constexpr qsizetype keptPaidOrders = 64;
} // namespace

SaleCompletion::SaleCompletion(PosState& state) : QObject(&state), m_state(state) { }

SaleCompletion::~SaleCompletion() = default;

QString SaleCompletion::Result::message() const
{
    if (errorKey.isEmpty())
        return {};
    QString text = ShownText::withDetail(::tr(errorKey), errorDetail);
    if (!errorSubject.isEmpty())
        text = errorSubject + QLatin1Char(' ') + text;
    if (!errorNote.isEmpty())
        text += QLatin1Char(' ') + errorNote;
    return text;
}

std::optional<SaleCompletion::Result> SaleCompletion::paymentCardRefusal(const MembershipCard& card, double total)
{
    if (card.canPay(total))
        return std::nullopt;
    Result refusal;
    if (card.isExpired()) {
        refusal.errorKey = QStringLiteral("card_expired_error");
    } else if (card.status != CardStatus::active) {
        refusal.errorKey = QStringLiteral("card_status_inactive_error");
        refusal.errorSubject =
            ::tr(QStringLiteral("membership_card")) + QStringLiteral(" (") + card.cardNumber + QLatin1Char(')');
        refusal.errorDetail = shownCardStatus(card.status);
    } else if (!card.isCustomerActive) {
        refusal.errorKey = QStringLiteral("customer_inactive_error");
    } else {
        refusal.errorKey = QStringLiteral("amount_exceeds_balance");
        refusal.errorNote = QStringLiteral("($%1 available, $%2 required)").arg(money2(card.balance), money2(total));
    }
    return refusal;
}

QString SaleCompletion::shownCardStatus(const QString& status)
{
    // The status stays the back office's word in the card's record; only what is shown changes.
    const std::optional<CardStatus> known = fromText<CardStatus>(status.trimmed(), Qt::CaseInsensitive);
    if (!known)
        return status;
    switch (*known) {
    case CardStatus::active: return ::tr(QStringLiteral("card_status_active"));
    case CardStatus::blocked: return ::tr(QStringLiteral("card_status_blocked"));
    case CardStatus::expired: return ::tr(QStringLiteral("card_status_expired"));
    case CardStatus::inactive: return status;
    }
    return status;
}

QString SaleCompletion::inactiveCardText(const MembershipCard& card)
{
    return ::tr(QStringLiteral("membership_card")) + QStringLiteral(" (") + card.cardNumber + QStringLiteral(") ")
        + ShownText::withDetail(::tr(QStringLiteral("card_status_inactive_error")), shownCardStatus(card.status));
}

QString SaleCompletion::shownError(const QString& text)
{
    QString reason = text;
    reason.remove(QStringLiteral("Exception: "));
    return ShownText::message(reason.trimmed());
}

QCoro::Task<std::optional<SaleCompletion::Result>> SaleCompletion::waitUntilPayable()
{
    QPointer<SaleCompletion> self(this);
    // The order is made before this part and goes after it: while this part lives, so does it.
    ActiveOrder& order = m_state.order();
    Result result;
    order.notify();
    // A push still creating this order, or a resend of this very sale, would race the invoice
    // into a second order.
    while (order.isSyncingOrder() || m_resending) {
        if (order.isSyncingOrder())
            co_await SignalWait(&order, &ActiveOrder::orderPushFinished);
        else
            co_await SignalWait(this, &SaleCompletion::heldSalesResent);
        if (!self)
            co_return result;
    }
    // A held sale is paid already: it ends through its resend, never through a second payment.
    if (saleIsHeld()) {
        result.held = true;
        result.errorKey = QStringLiteral("sale_held_notice");
        co_return result;
    }
    // Nor is a sale paid here taken again, whatever put the cart back on its order.
    if (order.activeOrderId() && m_paidHere.contains(*order.activeOrderId())) {
        result.errorKey = QStringLiteral("sale_already_paid_here");
        co_return result;
    }
    // Nothing to pay: a cart emptied by a sale that ended meanwhile is never saved as an invoice.
    if (order.items().isEmpty()) {
        result.errorKey = QStringLiteral("cart_is_empty");
        co_return result;
    }
    // A cart write whose answer was lost is read back first: a lost create may have made the
    // order, and a late update landing after the invoice would reopen it.
    const QString why = co_await order.whyNotWithCart({}, PendingWrites::Purpose::pay);
    if (!self)
        co_return result;
    if (!why.isEmpty()) {
        result.errorKey = why;
        co_return result;
    }
    co_return std::nullopt;
}

QCoro::Task<SaleCompletion::PayingCard> SaleCompletion::readPayingCard(double total)
{
    QPointer<SaleCompletion> self(this);
    Checkout& checkout = m_state.checkout();
    PayingCard paying;
    if (checkout.scannedMembershipCard()) {
        const QString number = checkout.scannedMembershipCard()->cardNumber;
        try {
            const Membership::CardLookup found = co_await m_state.membership().findCard(number);
            if (found.exact)
                paying.card = found.card;
        } catch (const std::exception& error) {
            Result failed;
            if (self) {
                failed.errorKey = QStringLiteral("membership_payment_error");
                failed.errorDetail = shownError(errorText(error));
            }
            paying.refusal = failed;
            co_return paying;
        }
        if (!self) {
            paying.refusal = Result{};
            co_return paying;
        }
    }
    if (!paying.card) {
        Result missing;
        missing.errorKey = QStringLiteral("select_membership_card_payment");
        paying.refusal = missing;
        co_return paying;
    }
    paying.refusal = paymentCardRefusal(*paying.card, total);
    if (!paying.refusal)
        checkout.setMembershipCardPayment(paying.card->cardNumber, paying.card->balance - total, paying.card->balance,
                                          total);
    co_return paying;
}

std::optional<SaleCompletion::Result> SaleCompletion::holdSale(SaleOutbox::Entry& entry,
                                                               const std::optional<MembershipCard>& card, double total,
                                                               bool opensDrawer)
{
    ActiveOrder& order = m_state.order();
    // The sale is held before anything is sent and leaves the outbox only when every step has
    // ended, so that no answer lost on the way can double it or let it vanish.
    const QString key = order.activeOrderId() ? QStringLiteral("order-%1").arg(*order.activeOrderId())
                                              : QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.key = key;
    entry.orderId = order.activeOrderId();
    entry.document = ReceiptDocumentBuilder::saleOrderDocument(m_state, opensDrawer);
    // The same reference as the cart push's create: an order made by either is found again.
    entry.reference = order.activeOrderId() ? PendingWrites::newReference() : order.takeOrderReference();
    entry.baseline = order.activeOrderId() ? order.confirmedShape() : Json();
    entry.priorStatus = order.activeOrderStatus() ? order.activeOrderStatus()->text() : QString();
    if (card) {
        SaleOutbox::CardCharge charge;
        charge.cardNumber = card->cardNumber;
        charge.cardId = card->id;
        charge.amount = total;
        charge.balanceBefore = card->balance;
        charge.operatorId = m_state.session().cashierId;
        entry.charge = charge;
    }
    // A sale that is not on disk could vanish with a restart: it is not sent at all.
    if (!m_state.pendingWrites().holdSale(entry)) {
        m_state.pendingWrites().dropHeldSale(key);
        if (card)
            m_state.checkout().clearMembershipCardPayment();
        Result result;
        result.errorKey = notKeptKey(m_state.checkout().paymentMethod(), false);
        return result;
    }
    order.markSaleHeld(key);
    return std::nullopt;
}

SaleCompletion::Result SaleCompletion::unsettledSale(const HeldSaleOutcome& outcome, const SaleOutbox::Entry& entry,
                                                     bool byMembershipCard)
{
    ActiveOrder& order = m_state.order();
    qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + outcome.errorKey;
    Result result;
    result.saved = outcome.invoiceSaved;
    result.held = outcome.kind == HeldSaleOutcome::Kind::held;
    result.cardChargeUnknown = outcome.chargeUnknown;
    result.errorKey = outcome.errorKey;
    if (outcome.errorKey == QLatin1String("sale_outbox_write_failed")) {
        result.held = !dropUnkeptSale(entry.key, outcome.invoiceSaved);
        result.errorKey = result.held && !outcome.invoiceSaved
            ? QStringLiteral("sale_kept_sent_later")
            : notKeptKey(m_state.checkout().paymentMethod(), outcome.invoiceSaved);
    }
    result.errorDetail = outcome.errorDetail;
    if (byMembershipCard)
        m_state.checkout().clearMembershipCardPayment();
    // The cart stands on the order the back office made, so that paying it later updates
    // that order and never makes a second one.
    if (outcome.orderId)
        order.standOnOrder(*outcome.orderId);
    if (result.held) {
        // The result tells the cashier now; a resend that meets the same read only logs it.
        if (result.errorKey == QLatin1String("held_sale_paid_not_recorded"))
            m_saidNotRecorded.insert(entry.key);
        scheduleHeldSaleRetry();
    } else {
        order.releaseHeldSale();
        if (outcome.kind == HeldSaleOutcome::Kind::chargeRefused)
            order.revertStatusAfterRefusedCharge(entry.priorStatus);
    }
    order.notify();
    return result;
}

bool SaleCompletion::dropUnkeptSale(const QString& key, bool invoiceSaved)
{
    PendingWrites& pending = m_state.pendingWrites();
    const SaleOutbox::Entry* held = pending.heldSale(key);
    if (!held)
        return true;
    // The outbox refused a step's mark, so that step did not go; but the sale itself went to
    // disk before it, and the next start would send it. It is said as not kept only once it is
    // off the disk again and nothing of it may have landed; otherwise it stays held, this run
    // sends it as the next start would, and the cashier is told so.
    const SaleOutbox::Entry kept = *held;
    if (invoiceSaved || kept.createSentAt || kept.saveSent || kept.saved || !pending.dropHeldSale(key)) {
        pending.holdSale(kept); // in memory at least: the write may be refused again
        return false;
    }
    return true;
}

QCoro::Task<void> SaleCompletion::refreshAfterSale()
{
    QPointer<SaleCompletion> self(this);
    try {
        co_await m_state.shifts().refreshActiveShift();
        if (!self)
            co_return;
        co_await m_state.tables().refreshTables();
        if (!self)
            co_return;
        // The sale has taken stock: stock-tracked tiles and the stock guard read it afresh.
        QList<Product> products = co_await m_state.api().fetchMenuProducts();
        if (!self)
            co_return;
        m_state.catalogue().products = std::move(products);
        m_state.catalogue().notify();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + errorText(error);
    }
}

QCoro::Task<std::optional<SaleCompletion::Json>> SaleCompletion::paidSaleReceipt(const Json& saved,
                                                                                 const Json& receiptItems)
{
    QPointer<SaleCompletion> self(this);
    ActiveOrder& order = m_state.order();
    std::optional<QString> number = order.waitingNumber();
    if (m_state.settings().printOrderWaitingNumber) {
        // A number that cannot be stored is still drawn and told by the tables part.
        try {
            number = co_await order.takeWaitingNumber();
        } catch (const std::exception& error) {
            if (!self)
                co_return std::nullopt;
            sayPaidSaleStepFailed("paid_sale_number_failed", errorText(error));
        }
        if (!self)
            co_return std::nullopt;
        if (order.activeOrderId() && number && !number->isEmpty())
            co_await m_state.tables().associateOrderWithWaitingNumber(*order.activeOrderId(), *number);
        if (!self)
            co_return std::nullopt;
    }
    Json receipt = ReceiptDocumentBuilder::saleDocument(m_state, saved, receiptItems, number, DateHelper::nowUtc());
    if (PrintContexts::cashierPrinter(m_state).autoPrintOrderItemsOnPrintReceipt) {
        QString failure;
        try {
            // A station without a printer is the store's setup, said at the cashier's own send.
            if (!co_await order.sendToKitchen(true) && order.lastKitchenSend().printFailed)
                failure = QStringLiteral("a ticket did not print");
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (!self)
            co_return std::nullopt;
        if (!failure.isEmpty())
            sayPaidSaleStepFailed("paid_sale_kitchen_failed", failure);
    }
    co_return receipt;
}

QCoro::Task<SaleCompletion::Result> SaleCompletion::finalizePayment()
{
    QPointer<SaleCompletion> self(this);
    ActiveOrder& order = m_state.order();
    // Until the sale has ended, the cart is what it pays for: from the press on, no push of the
    // cart goes (one going after the invoice would reopen it), while its writes in doubt are
    // read back below.
    const ActiveOrder::SaleInProgress completing(order);
    if (std::optional<Result> notNow = co_await waitUntilPayable())
        co_return *notNow;
    Result result;
    Checkout& checkout = m_state.checkout();
    const StoredWord<PaymentKind> tender = checkout.paymentMethod();
    const bool byMembershipCard = tender == PaymentKind::membershipCard;
    const double total = order.total();

    // A membership card pays only when it is the card itself, read again now.
    std::optional<MembershipCard> card;
    if (byMembershipCard) {
        PayingCard paying = co_await readPayingCard(total);
        if (!self || paying.refusal)
            co_return paying.refusal.value_or(result);
        card = std::move(paying.card);
    }

    const std::optional<PaymentMethod> record =
        Checkout::resolveTender(m_state.catalogue().paymentMethods, tender.text());
    const bool opensDrawer = record && record->openCashDrawer;
    const Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
    SaleOutbox::Entry entry;
    if (std::optional<Result> notHeld = holdSale(entry, card, total, opensDrawer))
        co_return *notHeld;

    m_savingKey = entry.key;
    const HeldSaleOutcome outcome = co_await settleHeldSale(entry.key, false);
    if (!self)
        co_return result;
    m_savingKey.clear();
    emit heldSalesResent(); // a cancel waiting for this save may go on
    if (outcome.kind != HeldSaleOutcome::Kind::done)
        co_return unsettledSale(outcome, entry, byMembershipCard);
    const Json saved = outcome.saved;
    result.saved = true;
    // From here on the sale is paid: a step that fails is told and the sale still ends paid, so
    // that nobody takes the money again.
    takeSavedSale(outcome, card.has_value(), result);
    co_await refreshAfterSale();
    if (!self)
        co_return result;
    std::optional<Json> receipt = co_await paidSaleReceipt(saved, receiptItems);
    if (!self || !receipt)
        co_return result;
    closePaidCart(total, tender.text(), result.cardCharged);
    co_await printPaidSale(*receipt, opensDrawer && tender != PaymentKind::cash, tender.text());
    if (!self)
        co_return result;
    receiptPrinted(entry.key);
    result.completed = true;
    result.receipt = std::move(*receipt);
    order.notify();
    sayLinesLeftOut(outcome.orderId);
    co_return result;
}

void SaleCompletion::takeSavedSale(const HeldSaleOutcome& outcome, bool byCard, Result& result)
{
    rememberPaidHere(outcome.orderId);
    m_state.order().adoptSavedSale(OrderJson::wholeOf(outcome.saved, "id"));
    if (byCard) {
        m_state.checkout().takeCardCharge(outcome.newBalance);
        result.cardCharged = true;
    }
}

void SaleCompletion::closePaidCart(double total, const QString& tender, bool cardCharged)
{
    emit salePaid(total, tender);
    // Only the card's new balance stays for the success screen; the cart's clear below also
    // forgets the cash, card, QR and reference entry.
    Checkout& checkout = m_state.checkout();
    checkout.clearMembershipCardPayment(cardCharged ? checkout.membershipBalance() : std::nullopt);
    m_state.order().closePaidSale();
}

QCoro::Task<void> SaleCompletion::printPaidSale(Json& receipt, bool opensDrawer, QString tender)
{
    QPointer<SaleCompletion> self(this);
    if (opensDrawer) {
        try {
            co_await m_state.devices().openCashDrawer(QStringLiteral("payment ") + tender);
        } catch (const std::exception& error) {
            if (self)
                sayPaidSaleStepFailed("paid_sale_drawer_failed", errorText(error));
        }
        if (!self)
            co_return;
    }
    try {
        co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), false);
    } catch (const std::exception& error) {
        if (self)
            sayPaidSaleStepFailed("paid_sale_receipt_failed", errorText(error));
    }
}

void SaleCompletion::rememberPaidHere(std::optional<int> orderId)
{
    if (!orderId || m_paidHere.contains(*orderId))
        return;
    m_paidHere.append(*orderId);
    if (m_paidHere.size() > keptPaidOrders)
        m_paidHere.removeFirst();
}

QCoro::Task<bool> SaleCompletion::reprintSaleReceipt(Json receipt, bool isManual)
{
    bool printed = false;
    try {
        printed = co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), isManual);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error printing receipt: ") + errorText(error);
    }
    co_return printed;
}
