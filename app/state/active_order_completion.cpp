#include "state/active_order.h"

#include "l10n/app_localizations.h"
#include "models/membership_card.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "printing/print_router.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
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

const QString kMembershipTender = QStringLiteral("MembershipCard");

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QString money2(double value) { return QString::number(value, 'f', 2); }

} // namespace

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
    m_retryTimer->start(m_retryIntervalMs);
}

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

QCoro::Task<ActiveOrder::Json> ActiveOrder::saveInvoice(QString key)
{
    QPointer<ActiveOrder> self(this);
    SaleOutbox::Entry entry = *saleOutbox().find(key);
    try {
        if (!entry.orderId) {
            Json pending = entry.document;
            pending["status"] = toText(OrderStatus::pending).toStdString();
            pending["paidAmount"] = 0.0;
            const Json made = co_await m_state.api().createOrder(std::move(pending));
            if (!self)
                co_return Json();
            entry.orderId = OrderJson::wholeOf(made, "id");
            if (!entry.orderId)
                throw std::runtime_error("the back office answered the new order without an id");
            saleOutbox().put(entry);
        }
        Json document = entry.document;
        Json saved = co_await m_state.api().updateOrder(*entry.orderId, std::move(document));
        if (!self)
            co_return Json();
        saleOutbox().remove(key);
        co_return saved;
    } catch (const std::exception& error) {
        if (self) {
            entry.lastError = errorText(error);
            saleOutbox().put(entry);
        }
        throw;
    }
}

QCoro::Task<bool> ActiveOrder::resendHeldSales()
{
    QPointer<ActiveOrder> self(this);
    if (m_resending)
        co_return false;
    m_resending = true;
    const QList<SaleOutbox::Entry> held = saleOutbox().entries();
    for (const SaleOutbox::Entry& entry : held) {
        if (entry.key == m_savingKey || !saleOutbox().find(entry.key))
            continue;
        try {
            const Json saved = co_await saveInvoice(entry.key);
            if (!self)
                co_return false;
            const std::optional<int> orderId = OrderJson::wholeOf(saved, "id");
            qCInfo(lcState).noquote() << QStringLiteral("Held sale saved as order %1").arg(orderId.value_or(0));
            // The cart still showing this sale now stands on the saved order: paying it again
            // updates that order, never a new one.
            if (entry.key == m_heldSaleKey && orderId)
                activeOrderId = orderId;
            emit heldSaleSaved(orderId.value_or(0));
        } catch (const std::exception& error) {
            if (!self)
                co_return false;
            qCWarning(lcState).noquote() << QStringLiteral("Held sale not saved yet: ") + errorText(error);
        }
    }
    m_resending = false;
    const bool empty = saleOutbox().isEmpty();
    if (!empty)
        scheduleHeldSaleRetry();
    emit heldSalesResent();
    co_return empty;
}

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
    // Until the sale has ended, the cart is what it pays for.
    struct CompletingSale {
        QPointer<ActiveOrder> order;
        ~CompletingSale()
        {
            if (order)
                order->isCompletingSale = false;
        }
    } completing{self};
    isCompletingSale = true;
    Checkout& checkout = m_state.checkout();
    const QString tender = checkout.paymentMethod;
    const double total = this->total();

    // A membership card pays only when it is the card itself, read again now.
    std::optional<MembershipCard> card;
    if (tender == kMembershipTender) {
        if (checkout.scannedMembershipCard) {
            try {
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
    const Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
    // The cart's sale keeps its entry across attempts, so that it is never held twice.
    const SaleOutbox::Entry* held = m_heldSaleKey.isEmpty() ? nullptr : saleOutbox().find(m_heldSaleKey);
    if (!held || (activeOrderId && held->orderId != activeOrderId))
        m_heldSaleKey = activeOrderId ? QStringLiteral("order-%1").arg(*activeOrderId)
                                      : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString key = m_heldSaleKey;
    SaleOutbox::Entry entry{key, activeOrderId, ReceiptDocumentBuilder::saleOrderDocument(m_state, opensDrawer), {}};
    if (const SaleOutbox::Entry* before = saleOutbox().find(key); before && !entry.orderId)
        entry.orderId = before->orderId;
    saleOutbox().put(entry);

    Json saved;
    m_savingKey = key;
    try {
        saved = co_await saveInvoice(key);
    } catch (const std::exception& error) {
        if (!self)
            co_return result;
        m_savingKey.clear();
        qCWarning(lcState).noquote() << QStringLiteral("Error finalizing order: ") + errorText(error);
        if (const SaleOutbox::Entry* held = saleOutbox().find(key); held && held->orderId)
            activeOrderId = held->orderId;
        result.errorKey = QStringLiteral("sale_not_saved_error");
        result.errorDetail = QStringLiteral(" ") + errorText(error);
        if (tender == kMembershipTender)
            checkout.clearMembershipCardPayment();
        scheduleHeldSaleRetry();
        notify();
        co_return result;
    }
    if (!self)
        co_return result;
    m_savingKey.clear();
    result.saved = true;
    m_heldSaleKey.clear();
    activeOrderId = OrderJson::wholeOf(saved, "id");

    // The card is charged for the saved order, before its receipt prints the new balance.
    if (card) {
        const QString orderNumber = OrderJson::textOf(saved, "orderNumber").value_or(QString());
        CardMovement movement;
        movement.cardNumber = card->cardNumber;
        movement.amount = total;
        movement.referenceNo = orderNumber;
        movement.notes = orderNumber.isEmpty() ? QStringLiteral("POS Order Payment")
                                               : QStringLiteral("POS Order Payment (") + orderNumber + QLatin1Char(')');
        movement.operationBy = m_state.session().cashierId;
        try {
            const Json reply = co_await m_state.api().payWithMembershipCard(movement);
            if (!self)
                co_return result;
            const auto balance = reply.find("newBalance");
            checkout.membershipBalance =
                balance != reply.end() && balance->is_number() ? balance->get<double>() : card->balance - total;
            result.cardCharged = true;
            checkout.scannedMembershipCard.reset();
        } catch (const std::exception& error) {
            if (!self)
                co_return result;
            // Saved but not paid by card: the cart stays for another tender, nothing prints.
            result.errorKey = QStringLiteral("membership_payment_error");
            result.errorDetail = errorText(error);
            checkout.clearMembershipCardPayment();
            notify();
            co_return result;
        }
    }

    try {
        co_await m_state.shifts().refreshActiveShift();
        if (!self)
            co_return result;
        co_await m_state.tables().refreshTables();
        if (!self)
            co_return result;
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

    if (PrintContexts::cashierPrinter(m_state).autoPrintOrderItemsOnPrintReceipt) {
        co_await sendToKitchen(true);
        if (!self)
            co_return result;
    }

    emit salePaid(total, tender);
    clearCart(); // also forgets the cash, card, QR and reference entry
    const std::optional<double> newBalance = result.cardCharged ? checkout.membershipBalance : std::nullopt;
    checkout.clearMembershipCardPayment();
    checkout.membershipBalance = newBalance;
    m_state.tables().selectedTable.reset();
    activeOrderId.reset();
    activeOrderStatus.reset();
    passCode.reset();
    waitingNumber.reset();
    notify();

    if (opensDrawer && tender != toText(PaymentKind::cash)) {
        co_await m_state.openCashDrawer(QStringLiteral("payment ") + tender);
        if (!self)
            co_return result;
    }
    co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), false);
    if (!self)
        co_return result;
    result.completed = true;
    result.receipt = std::move(receipt);
    notify();
    co_return result;
}

QCoro::Task<bool> ActiveOrder::reprintSaleReceipt(Json receipt)
{
    bool printed = false;
    try {
        printed = co_await PrintRouter::routePrintJobs(receipt, PrintContexts::route(m_state), true);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error printing receipt: ") + errorText(error);
    }
    co_return printed;
}
