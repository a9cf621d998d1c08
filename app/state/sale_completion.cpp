#include "state/sale_completion.h"

#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "printing/print_router.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/checkout.h"
#include "state/devices.h"
#include "state/membership.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/session.h"
#include "state/shifts.h"
#include "state/tables.h"
#include "state/terminal_settings.h"
#include "ui/kit/shown_text.h"

#include <QCoroSignal>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUuid>

// Completing a sale. The invoice is the one write that must not be lost or doubled: it goes to
// the outbox before it is sent and leaves it only when the back office has taken it, and it
// only ever updates one known order, so sending it again cannot make a second invoice.

namespace {
const QString kMembershipTender = QStringLiteral("MembershipCard");

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString money2(double value) { return QString::number(value, 'f', 2); }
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
    Result refusal;
    if (card.isExpired()) {
        refusal.errorKey = QStringLiteral("card_expired_error");
    } else if (card.status != QLatin1String("Active")) {
        refusal.errorKey = QStringLiteral("card_status_inactive_error");
        refusal.errorSubject =
            ::tr(QStringLiteral("membership_card")) + QStringLiteral(" (") + card.cardNumber + QLatin1Char(')');
        refusal.errorDetail = shownCardStatus(card.status);
    } else if (!card.isCustomerActive) {
        refusal.errorKey = QStringLiteral("customer_inactive_error");
    } else if (card.balance < total) {
        refusal.errorKey = QStringLiteral("amount_exceeds_balance");
        refusal.errorNote = QStringLiteral("($%1 available, $%2 required)").arg(money2(card.balance), money2(total));
    } else {
        return std::nullopt;
    }
    return refusal;
}

QString SaleCompletion::shownCardStatus(const QString& status)
{
    // The status stays the back office's word in the card's record; only what is shown changes.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("active"), QStringLiteral("card_status_active")},
        {QStringLiteral("blocked"), QStringLiteral("card_status_blocked")},
        {QStringLiteral("expired"), QStringLiteral("card_status_expired")},
    };
    const auto it = keys.constFind(status.trimmed().toLower());
    return it != keys.constEnd() ? ::tr(*it) : status;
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

QCoro::Task<SaleCompletion::Result> SaleCompletion::finalizePayment()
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
            co_await qCoro(&order, &ActiveOrder::orderPushFinished);
        else
            co_await qCoro(this, &SaleCompletion::heldSalesResent);
        if (!self)
            co_return result;
    }
    // A held sale is paid already: it ends through its resend, never through a second payment.
    if (saleIsHeld()) {
        result.held = true;
        result.errorKey = QStringLiteral("sale_held_notice");
        co_return result;
    }
    // Nothing to pay: a cart emptied by a sale that ended meanwhile is never saved as an invoice.
    if (order.items.isEmpty()) {
        result.errorKey = QStringLiteral("cart_is_empty");
        co_return result;
    }
    // A cart write whose answer was lost is read back first: a lost create may have made the
    // order, and a late update landing after the invoice would reopen it.
    if (!co_await order.settleOrderWrites()) {
        if (self)
            result.errorKey = QStringLiteral("order_write_unknown");
        co_return result;
    }
    if (!self)
        co_return result;
    // Until the sale has ended, the cart is what it pays for.
    const ActiveOrder::SaleInProgress completing(order);
    Checkout& checkout = m_state.checkout();
    const QString tender = checkout.paymentMethod;
    const double total = order.total();

    // A membership card pays only when it is the card itself, read again now.
    std::optional<MembershipCard> card;
    if (tender == kMembershipTender) {
        if (checkout.scannedMembershipCard) {
            try {
                const Membership::CardLookup found =
                    co_await m_state.membership().findCard(checkout.scannedMembershipCard->cardNumber);
                if (found.exact)
                    card = found.card;
            } catch (const std::exception& error) {
                if (!self)
                    co_return result;
                result.errorKey = QStringLiteral("membership_payment_error");
                result.errorDetail = shownError(errorText(error));
                co_return result;
            }
            if (!self)
                co_return result;
        }
        if (!card) {
            result.errorKey = QStringLiteral("select_membership_card_payment");
            co_return result;
        }
        if (std::optional<Result> refusal = paymentCardRefusal(*card, total))
            co_return *refusal;
        checkout.setMembershipCardPayment(card->cardNumber, card->balance - total, card->balance, total);
    }

    const std::optional<PaymentMethod> record = Checkout::resolveTender(m_state.catalogue().paymentMethods, tender);
    const bool opensDrawer = record && record->openCashDrawer;
    const Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
    // The sale is held before anything is sent and leaves the outbox only when every step has
    // ended, so that no answer lost on the way can double it or let it vanish.
    const QString key = order.activeOrderId ? QStringLiteral("order-%1").arg(*order.activeOrderId)
                                            : QUuid::createUuid().toString(QUuid::WithoutBraces);
    SaleOutbox::Entry entry;
    entry.key = key;
    entry.orderId = order.activeOrderId;
    entry.document = ReceiptDocumentBuilder::saleOrderDocument(m_state, opensDrawer);
    // The same reference as the cart push's create: an order made by either is found again.
    entry.reference = order.activeOrderId ? ActiveOrder::newWriteReference() : order.takeOrderReference();
    entry.baseline = order.activeOrderId ? order.confirmedShape() : Json();
    entry.priorStatus = order.activeOrderStatus ? order.activeOrderStatus->text() : QString();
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
    if (!outbox().put(entry)) {
        outbox().remove(key);
        if (card)
            checkout.clearMembershipCardPayment();
        result.errorKey = QStringLiteral("sale_outbox_write_failed");
        co_return result;
    }
    order.heldSaleKey = key;

    m_savingKey = key;
    const HeldSaleOutcome outcome = co_await settleHeldSale(key, false);
    if (!self)
        co_return result;
    m_savingKey.clear();
    emit heldSalesResent(); // a cancel waiting for this save may go on
    if (outcome.kind != HeldSaleOutcome::Kind::done) {
        qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + outcome.errorKey;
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
            order.activeOrderId = outcome.orderId;
        if (result.held) {
            scheduleHeldSaleRetry();
        } else {
            order.heldSaleKey.clear();
            if (outcome.kind == HeldSaleOutcome::Kind::chargeRefused)
                order.activeOrderStatus = entry.priorStatus.isEmpty()
                    ? StoredWord<OrderStatus>(OrderStatus::pending)
                    : StoredWord<OrderStatus>::fromStored(entry.priorStatus);
        }
        order.notify();
        co_return result;
    }
    const Json saved = outcome.saved;
    result.saved = true;
    order.heldSaleKey.clear();
    order.activeOrderId = OrderJson::wholeOf(saved, "id");
    if (card) {
        checkout.membershipBalance = outcome.newBalance;
        result.cardCharged = true;
        checkout.scannedMembershipCard.reset();
    }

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

    std::optional<QString> number = order.waitingNumber;
    if (m_state.settings().printOrderWaitingNumber) {
        number = co_await order.takeWaitingNumber();
        if (!self)
            co_return result;
        if (order.activeOrderId && number && !number->isEmpty())
            co_await m_state.tables().associateOrderWithWaitingNumber(*order.activeOrderId, *number);
        if (!self)
            co_return result;
    }
    Json receipt = ReceiptDocumentBuilder::saleDocument(m_state, saved, receiptItems, number, DateHelper::nowUtc());

    if (PrintContexts::cashierPrinter(m_state).autoPrintOrderItemsOnPrintReceipt) {
        co_await order.sendToKitchen(true);
        if (!self)
            co_return result;
    }

    emit salePaid(total, tender);
    // Only the card's new balance stays for the success screen; the cart's clear below also
    // forgets the cash, card, QR and reference entry.
    const std::optional<double> newBalance = result.cardCharged ? checkout.membershipBalance : std::nullopt;
    checkout.clearMembershipCardPayment();
    checkout.membershipBalance = newBalance;
    order.closePaidSale();

    if (opensDrawer && tender != toText(PaymentKind::cash)) {
        co_await m_state.devices().openCashDrawer(QStringLiteral("payment ") + tender);
        if (!self)
            co_return result;
    }
    co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), false);
    if (!self)
        co_return result;
    result.completed = true;
    result.receipt = std::move(receipt);
    order.notify();
    co_return result;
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
