#include "state/sale_completion/sale_completion.h"

#include "l10n/app_localizations.h"
#include "models/membership_transaction.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/receipt_document_builder.h"
#include "state/tables/tables.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <qcorotimer.h>

// Held sales: each step a sale still owes is marked in the outbox before it is sent, and a step
// whose answer was lost is read back from the back office (the order by id or by the reference
// written into it, the card's ledger for the order's number) before anything is sent again.

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A step whose answer did not come: the back office may have applied it.
class UnknownOutcome : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At the counter, the settles after the first, and how many request limits the press may have
// taken before another starts: a back office that answers nothing holds the sale soon enough.
constexpr int kCounterSettleTries = 3;
constexpr int kCounterSettleLimits = 2;

// A settle that only reads back has come to a step it would send.
struct WouldSend { };

// The outbox could not be written before a step: nothing was sent.
class OutboxNotWritten : public std::runtime_error {
public:
    OutboxNotWritten() : std::runtime_error("the sale outbox could not be written") { }
};

// The order read back is one no sale can stand on. It tells nothing sure of what the back office
// holds, so the sale paid here stays held and is read again later.
class UnreadableOrder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The order as the back office holds it, read right before a step of the sale. The back office
// refusing the read (a server error, an answer too large to take) refuses nothing of the sale.
QCoro::Task<std::optional<Json>> readOrderBack(ApiService& api, int orderId)
{
    try {
        std::optional<Json> order = co_await api.fetchOrderById(orderId);
        co_return order;
    } catch (const ApiError& refused) {
        throw UnreadableOrder(refused.message().toStdString());
    }
}

// Why `order` cannot be taken as what the back office holds of the sale `entry`: lines no till
// takes as a sale, a status no till knows, or an invoice other than this sale's that records no
// payment. Empty when it can. Stopping the sale on such a read would send the cashier to take
// money already in the drawer a second time.
QString unreadableSale(const SaleOutbox::Entry& entry, const Json& order)
{
    const QString status = OrderJson::textOf(order, "status").value_or(QString());
    const std::optional<OrderStatus> known = fromText<OrderStatus>(status);
    if (!known)
        return QStringLiteral("an order status no till knows: ") + status;
    if (*known == OrderStatus::invoice && !OrderJson::isSaleOf(order, entry.document)) {
        const auto paid = order.find("paidAmount");
        if (paid == order.end() || !paid->is_number() || !(paid->get<double>() > 0))
            return QStringLiteral("an invoice that records no payment");
    }
    try {
        OrderJson::requireSale(order.value("orderItems", Json::array()));
    } catch (const OrderJson::NotASale& refused) {
        return QString::fromUtf8(refused.what());
    }
    return {};
}

QCoro::Task<void> revertRefusedCardSale(ApiService& api, PendingWrites& writes, SaleOutbox::Entry entry)
{
    // Only an invoice that still says it was paid by this card goes back; a later sale of the
    // order, or a void, stays as it is.
    const std::optional<Json> current = co_await api.fetchOrderById(*entry.orderId);
    if (current && !OrderJson::isOrder(*current, entry.orderId))
        throw std::runtime_error("the order's read-back is not an order");
    if (!current || !isText(OrderJson::textOf(*current, "status").value_or(QString()), OrderStatus::invoice)
        || fromText<PaymentKind>(OrderJson::textOf(*current, "paymentMethod").value_or(QString()))
            != PaymentKind::membershipCard)
        co_return;
    Json unpaid = entry.document;
    unpaid["status"] = (entry.priorStatus.isEmpty() ? toText(OrderStatus::pending) : entry.priorStatus).toStdString();
    unpaid["paidAmount"] = 0.0;
    co_await writes.sendHeldSaleStep(entry.key, PendingWrites::OrderWrite::Kind::update, entry.orderId,
                                     std::move(unpaid));
}
} // namespace

void SaleCompletion::setHeldSaleRetryInterval(int milliseconds)
{
    m_retryIntervalMs = milliseconds;
    if (m_retryTimer)
        m_retryTimer->setInterval(milliseconds);
}

void SaleCompletion::scheduleHeldSaleRetry()
{
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, [this] { resendHeldSales(); });
    }
    m_retryTimer->start(m_retryIntervalMs);
}

bool SaleCompletion::keepHeld(const SaleOutbox::Entry& entry)
{
    return !m_state.pendingWrites().heldSale(entry.key) || m_state.pendingWrites().holdSale(entry);
}

namespace {
SaleCompletion::StepMarks putBackMarks(SaleOutbox::Entry& entry, const SaleCompletion::StepMarks& marks)
{
    entry.createSentAt = marks.create;
    entry.saveSent = marks.save;
    entry.saveSentAt = marks.saveAt;
    if (entry.charge)
        entry.charge->sentAt = marks.charge;
    return marks;
}

SaleCompletion::StepMarks markStepsOf(const SaleOutbox::Entry& entry)
{
    return {entry.createSentAt, entry.saveSent, entry.saveSentAt, entry.charge ? entry.charge->sentAt : std::nullopt};
}
} // namespace

SaleCompletion::StepMarks SaleCompletion::markStepSent(MoneyStep step, SaleOutbox::Entry& entry)
{
    const StepMarks before = markStepsOf(entry);
    const QDateTime now = DateHelper::nowUtc();
    switch (step) {
    case MoneyStep::createOrder: entry.createSentAt = now; break;
    case MoneyStep::saveInvoice:
        entry.saveSent = true;
        entry.saveSentAt = now;
        break;
    case MoneyStep::chargeCard: entry.charge->sentAt = now; break;
    }
    // A step that is not marked on disk as sent is not sent: after a restart nothing would say
    // that it may have landed.
    if (!keepHeld(entry)) {
        putBackMarks(entry, before);
        throw OutboxNotWritten();
    }
    return before;
}

QCoro::Task<SaleCompletion::Json> SaleCompletion::sendMoneyStep(MoneyStep step, SaleOutbox::Entry& entry,
                                                                HeldSaleOutcome& out,
                                                                std::function<QCoro::Task<Json>()> send,
                                                                std::optional<StepMarks> marked)
{
    QPointer<SaleCompletion> self(this);
    // A refusal puts back the marks as they were before this send: an earlier send of the same
    // step whose answer was lost may still land, so it stays to be read back.
    const StepMarks before = marked ? *marked : markStepSent(step, entry);
    try {
        Json reply = co_await send();
        co_return reply;
    } catch (const ApiError&) {
        if (self) {
            putBackMarks(entry, before);
            keepHeld(entry);
        }
        throw;
    } catch (const std::exception& error) {
        out.afterSend = true;
        // A create whose exchange broke off is no longer at work there: a moment after, a
        // read-back that misses it tells it was not made.
        if (step == MoneyStep::createOrder && !mayLandLater(error) && self)
            entry.createSentAt = m_state.pendingWrites().brokenOffAt(DateHelper::nowUtc());
        if (step == MoneyStep::chargeCard)
            out.chargeUnknown = true;
        throw;
    }
}

QCoro::Task<SaleCompletion::HeldSaleOutcome> SaleCompletion::settleHeldSale(QString key, bool readFirst)
{
    QPointer<SaleCompletion> self(this);
    QElapsedTimer pressed;
    pressed.start();
    HeldSaleOutcome outcome = co_await settleHeldSaleOnce(key, readFirst);
    // A step whose answer was lost is read back at once: most such steps were applied, and the
    // sale then ends now instead of on the next retry. At the counter, an exchange that broke off
    // or timed out (that read-back's, or the read before the invoice) is tried again while the
    // press is young: on a lossy link the next one mostly goes through, while a held sale keeps
    // its cart until the retry. A resend pass tries once, so it never keeps a new sale waiting.
    for (int attempt = 0; self && outcome.kind == HeldSaleOutcome::Kind::held; ++attempt) {
        const bool readBack = attempt == 0 && outcome.afterSend;
        const bool again = !readFirst && outcome.brokeOff && attempt < kCounterSettleTries
            && pressed.elapsed() < kCounterSettleLimits * qint64(m_state.api().timeouts().requestMs);
        if ((!readBack && !again) || !m_state.pendingWrites().heldSale(key))
            break;
        // A create that broke off is read back once the back office can no longer be making it.
        PendingWrites& writes = m_state.pendingWrites();
        if (const SaleOutbox::Entry* held = writes.heldSale(key); held && !held->orderId && held->createSentAt) {
            const QDateTime passes = held->createSentAt->addMSecs(writes.window());
            const qint64 left = DateHelper::nowUtc().msecsTo(passes);
            if (left > 0 && left <= writes.brokenOffGrace()) {
                co_await PendingWrites::sleepUntil(passes);
                if (!self || !writes.heldSale(key))
                    break;
            }
        }
        outcome = co_await settleHeldSaleOnce(key, true);
    }
    co_return outcome;
}

// One settle of a held sale: its entry as this attempt changes it, and what the attempt ends in.
struct SaleCompletion::HeldSettle {
    QString key;
    SaleOutbox::Entry entry;
    HeldSaleOutcome out;
    ApiService* api = nullptr;
    bool readFirst = false;
    bool resolveOnly = false;
    const PendingWrites* writes = nullptr;
    bool createdNow = false; // the order was made by this attempt

    // A step sent without an answer counts as not applied only once the back office has had
    // time to apply a late one; until then a miss in the read-back is still unknown.
    bool settledSince(const std::optional<QDateTime>& sentAt) const { return writes->windowPassed(sentAt); }
    // A first attempt tells the cashier the till's own words; a resend, those of a held sale.
    const char* elsewhere(const char* held) const { return readFirst ? held : "order_changed_elsewhere"; }
};

void SaleCompletion::stopHeldSale(HeldSettle& at, const char* why)
{
    at.out.kind = HeldSaleOutcome::Kind::stopped;
    at.out.errorKey = QString::fromLatin1(why);
    unwatchPayment(at.entry.orderId);
    m_state.pendingWrites().dropHeldSale(at.key);
    qCWarning(lcState).noquote() << QStringLiteral("Held sale %1 stopped: %2").arg(at.key, at.out.errorKey);
}

void SaleCompletion::endChargeRefused(HeldSettle& at)
{
    unwatchPayment(at.entry.orderId); // the invoice is put back unpaid
    m_state.pendingWrites().dropHeldSale(at.key);
    at.out.kind = HeldSaleOutcome::Kind::chargeRefused;
    at.out.errorKey = QStringLiteral("membership_payment_error");
    at.out.errorDetail = shownError(at.entry.lastError);
}

QCoro::Task<SaleCompletion::HeldSaleOutcome> SaleCompletion::settleHeldSaleOnce(QString key, bool readFirst,
                                                                                bool resolveOnly)
{
    QPointer<SaleCompletion> self(this);
    HeldSettle at;
    const SaleOutbox::Entry* found = m_state.pendingWrites().heldSale(key);
    if (!found) {
        at.out.kind = HeldSaleOutcome::Kind::stopped;
        at.out.errorKey = QStringLiteral("held_sale_cancelled");
        co_return at.out;
    }
    at.key = key;
    at.entry = *found;
    at.api = &m_state.api();
    at.writes = &m_state.pendingWrites();
    at.readFirst = readFirst;
    at.resolveOnly = resolveOnly;
    try {
        if (at.entry.revertOwed) {
            co_await revertOwedCardSale(at);
            co_return at.out;
        }
        // Each step runs while the one before went on; a step that ends the settle (or finds this
        // part gone) leaves the outcome as it stands.
        bool goOn = true;
        if (!at.entry.orderId && at.entry.createSentAt)
            goOn = co_await findLostOrder(at);
        if (goOn && !at.entry.orderId)
            goOn = co_await createHeldOrder(at);
        // Only reading back, the order is read here; else right before the invoice goes.
        if (goOn && !at.entry.saved && !at.createdNow && at.resolveOnly)
            goOn = co_await checkOrderBeforeInvoice(at, markStepsOf(at.entry));
        if (goOn && !at.entry.saved)
            goOn = co_await saveHeldInvoice(at);
        if (!goOn)
            co_return at.out;
        at.out.invoiceSaved = true;
        if (at.entry.orderId)
            paymentLanded(*at.entry.orderId);
        if (at.entry.charge && !at.entry.charge->done && at.entry.charge->sentAt)
            goOn = co_await findLostCharge(at);
        if (goOn && at.entry.charge && !at.entry.charge->done)
            goOn = co_await chargeHeldCard(at);
        if (!goOn)
            co_return at.out;
    } catch (const WouldSend&) {
        at.out.kind = HeldSaleOutcome::Kind::held;
        at.out.orderId = at.entry.orderId;
        at.out.invoiceSaved = at.entry.saved;
        co_return at.out;
    } catch (const std::exception& error) {
        if (!self)
            co_return at.out;
        at.entry.lastError = errorText(error);
        keepHeld(at.entry);
        at.out.kind = HeldSaleOutcome::Kind::held;
        at.out.orderId = at.entry.orderId;
        const bool notWritten = dynamic_cast<const OutboxNotWritten*>(&error) != nullptr;
        const bool unreadable = dynamic_cast<const UnreadableOrder*>(&error) != nullptr;
        at.out.unknown = !notWritten && dynamic_cast<const ApiError*>(&error) == nullptr;
        at.out.brokeOff = dynamic_cast<const NetworkError*>(&error) != nullptr;
        at.out.errorKey = notWritten ? QStringLiteral("sale_outbox_write_failed")
            : unreadable             ? QStringLiteral("held_sale_paid_not_recorded")
            : at.out.unknown         ? QStringLiteral("sale_outcome_unknown")
                                     : QStringLiteral("sale_not_saved_error");
        // The back office's reason is worth telling; a failed exchange is said by the sentence
        // itself, and its technical text goes to the log only.
        qCWarning(lcState).noquote() << QStringLiteral("Held sale %1 not settled: %2").arg(key, at.entry.lastError);
        if (!at.out.unknown)
            at.out.errorDetail = shownError(at.entry.lastError);
        co_return at.out;
    }
    oweReceipt(at.entry, true);
    at.out.kind = HeldSaleOutcome::Kind::done;
    at.out.key = key;
    at.out.orderId = at.entry.orderId;
    at.out.invoiceSaved = true;
    at.out.saved = at.entry.savedOrder;
    if (at.entry.charge)
        at.out.newBalance = at.entry.charge->newBalance;
    m_lineWatch.invoiceSaved(at.entry.orderId.value_or(0), at.entry.savedOrder);
    co_return at.out;
}

QCoro::Task<void> SaleCompletion::revertOwedCardSale(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    if (at.resolveOnly)
        throw WouldSend{};
    co_await revertRefusedCardSale(*at.api, m_state.pendingWrites(), at.entry);
    if (!self)
        co_return;
    endChargeRefused(at);
}

// 1. The order. A POST whose answer was lost may have made it: look for its reference.
QCoro::Task<bool> SaleCompletion::findLostOrder(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    SaleOutbox::Entry& entry = at.entry;
    const std::optional<Json> order = co_await m_state.pendingWrites().findOrderByReference(entry.reference);
    if (!self)
        co_return false;
    if (order) {
        entry.orderId = OrderJson::wholeOf(*order, "id");
        entry.baseline = OrderJson::shapeOf(*order);
    }
    if (!entry.orderId && !at.settledSince(entry.createSentAt))
        throw UnknownOutcome("the new order is not shown by the back office yet");
    entry.createSentAt.reset();
    at.readFirst = at.readFirst || entry.orderId.has_value();
    keepHeld(entry);
    co_return true;
}

QCoro::Task<bool> SaleCompletion::createHeldOrder(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    if (at.resolveOnly)
        throw WouldSend{};
    SaleOutbox::Entry& entry = at.entry;
    Json pending = entry.document;
    pending["status"] = toText(OrderStatus::pending).toStdString();
    pending["paidAmount"] = 0.0;
    pending["transactionNumber"] = entry.reference.toStdString();
    const std::function<QCoro::Task<Json>()> create = [writes = &m_state.pendingWrites(), key = entry.key, pending]() {
        return writes->sendHeldSaleStep(key, PendingWrites::OrderWrite::Kind::create, std::nullopt, pending);
    };
    const Json made = co_await sendMoneyStep(MoneyStep::createOrder, entry, at.out, create);
    if (!self)
        co_return false;
    entry.orderId = OrderJson::wholeOf(made, "id");
    if (!entry.orderId)
        throw UnknownOutcome("the back office answered the new order without an id");
    entry.createSentAt.reset();
    entry.baseline = OrderJson::shapeOf(made);
    keepHeld(entry);
    at.createdNow = true;
    co_return true;
}

// 2. The invoice, read right before it: never over a voided order, another till's sale or a
// change made elsewhere since this terminal last wrote the order.
QCoro::Task<bool> SaleCompletion::checkOrderBeforeInvoice(HeldSettle& at, StepMarks sent)
{
    QPointer<SaleCompletion> self(this);
    SaleOutbox::Entry& entry = at.entry;
    const quint64 watchedRead = m_lineWatch.readSent(*entry.orderId);
    const std::optional<Json> current = co_await readOrderBack(*at.api, *entry.orderId);
    if (!self)
        co_return false;
    // A busy page or an empty object says nothing of the order.
    if (current && !OrderJson::isOrder(*current, entry.orderId))
        throw UnknownOutcome("the back office answered the order's read-back with something that is not it");
    if (current) {
        if (const QString why = unreadableSale(entry, *current); !why.isEmpty())
            throw UnreadableOrder(why.toStdString());
        m_lineWatch.readAnswered(*entry.orderId, watchedRead, *current);
    }
    const QString status = current ? OrderJson::textOf(*current, "status").value_or(QString()) : QString();
    const bool isOwnInvoice =
        current && isText(status, OrderStatus::invoice) && sent.save && OrderJson::isSaleOf(*current, entry.document);
    const char* stop = nullptr;
    if (!current)
        stop = "held_sale_order_gone";
    else if (isText(status, OrderStatus::voided))
        stop = at.elsewhere("held_sale_voided");
    else if (isText(status, OrderStatus::invoice) && !isOwnInvoice)
        stop = at.elsewhere("held_sale_paid_elsewhere");
    else if (!isText(status, OrderStatus::invoice) && !entry.baseline.is_null()
             && !OrderJson::hasShape(*current, entry.baseline)
             && !OrderJson::hasShape(*current, OrderJson::shapeOf(entry.document)))
        stop = at.elsewhere("held_sale_changed");
    // This sale's own invoice may still land over whatever the read shows: until its window has
    // passed the sale is neither stopped nor the cashier told to take payment again, and while
    // only reading back, nothing else may be written over the order.
    const bool mayStillLand = sent.save && !at.settledSince(sent.saveAt);
    if (current && mayStillLand && !isOwnInvoice && (stop || at.resolveOnly))
        throw UnknownOutcome("the invoice is not shown by the back office yet");
    if (stop) {
        stopHeldSale(at, stop);
        co_return false;
    }
    if (isOwnInvoice) {
        entry.saved = true;
        entry.saveSent = false;
        entry.saveSentAt.reset();
        entry.savedOrder = *current;
        keepHeld(entry);
    }
    co_return true;
}

QCoro::Task<bool> SaleCompletion::saveHeldInvoice(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    if (at.resolveOnly)
        throw WouldSend{};
    SaleOutbox::Entry& entry = at.entry;
    // Marked on disk before the order is read, so that only the network stands between what the
    // read shows and the invoice: another till's payment landing in that gap goes unseen.
    const StepMarks before = markStepSent(MoneyStep::saveInvoice, entry);
    if (!at.createdNow) {
        bool goOn = false;
        try {
            goOn = co_await checkOrderBeforeInvoice(at, before);
        } catch (const std::exception&) {
            // Nothing went: the marks are put back (a disk that refuses leaves the invoice to be
            // read back, which is only slower).
            if (self && m_state.pendingWrites().heldSale(at.key)) {
                putBackMarks(entry, before);
                keepHeld(entry);
            }
            throw;
        }
        if (!self || !goOn || entry.saved)
            co_return goOn;
    }
    const std::function<QCoro::Task<Json>()> save = [writes = &m_state.pendingWrites(), key = entry.key,
                                                     id = *entry.orderId, document = entry.document]() {
        return writes->sendHeldSaleStep(key, PendingWrites::OrderWrite::Kind::update, id, document);
    };
    watchInvoice(entry);
    watchPayment(entry);
    const Json saved = co_await sendMoneyStep(MoneyStep::saveInvoice, entry, at.out, save, before);
    if (!self)
        co_return false;
    entry.saved = true;
    entry.saveSent = false;
    entry.saveSentAt.reset();
    entry.savedOrder = saved;
    keepHeld(entry);
    co_return true;
}

// 3. The card, for the saved order's number; a lost answer is looked up in its ledger.
QCoro::Task<bool> SaleCompletion::findLostCharge(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    SaleOutbox::CardCharge& charge = *at.entry.charge;
    const QString orderNumber = OrderJson::textOf(at.entry.savedOrder, "orderNumber").value_or(QString());
    const QList<MembershipTransaction> ledger = co_await at.api->fetchMembershipCardTransactions(charge.cardId);
    if (!self)
        co_return false;
    for (const MembershipTransaction& movement : ledger) {
        if (movement.transactionType == MembershipTransactionType::payment && movement.referenceNo == orderNumber
            && std::abs(movement.amount - charge.amount) < 0.005) {
            charge.done = true;
            charge.newBalance = movement.balanceAfter;
            break;
        }
    }
    if (!charge.done && !at.settledSince(charge.sentAt)) {
        at.out.chargeUnknown = true;
        throw UnknownOutcome("the card payment is not in the card's ledger yet");
    }
    charge.sentAt.reset();
    keepHeld(at.entry);
    co_return true;
}

// The order is read right before the charge: a card is never charged for an order voided or
// paid again elsewhere since its invoice.
QCoro::Task<bool> SaleCompletion::checkOrderBeforeCharge(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    const SaleOutbox::Entry& entry = at.entry;
    const std::optional<Json> current = co_await readOrderBack(*at.api, *entry.orderId);
    if (!self)
        co_return false;
    if (current && !OrderJson::isOrder(*current, entry.orderId))
        throw UnknownOutcome("the back office answered the order's read-back with something that is not it");
    if (current) {
        if (const QString why = unreadableSale(entry, *current); !why.isEmpty())
            throw UnreadableOrder(why.toStdString());
    }
    const QString status = current ? OrderJson::textOf(*current, "status").value_or(QString()) : QString();
    if (!current || !isText(status, OrderStatus::invoice) || !OrderJson::isSaleOf(*current, entry.document)) {
        stopHeldSale(at,
                     !current                                  ? "held_sale_order_gone"
                         : isText(status, OrderStatus::voided) ? at.elsewhere("held_sale_voided")
                                                               : at.elsewhere("held_sale_paid_elsewhere"));
        at.out.orderId = entry.orderId;
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SaleCompletion::chargeHeldCard(HeldSettle& at)
{
    QPointer<SaleCompletion> self(this);
    if (at.resolveOnly)
        throw WouldSend{};
    const bool orderStands = co_await checkOrderBeforeCharge(at);
    if (!orderStands)
        co_return false;
    SaleOutbox::Entry& entry = at.entry;
    SaleOutbox::CardCharge& charge = *entry.charge;
    const QString orderNumber = OrderJson::textOf(entry.savedOrder, "orderNumber").value_or(QString());
    CardMovement movement;
    movement.cardNumber = charge.cardNumber;
    movement.amount = charge.amount;
    movement.referenceNo = orderNumber;
    movement.notes = orderNumber.isEmpty() ? QStringLiteral("POS Order Payment")
                                           : QStringLiteral("POS Order Payment (") + orderNumber + QLatin1Char(')');
    movement.operationBy = charge.operatorId;
    const std::function<QCoro::Task<Json>()> pay = [client = at.api, movement]() {
        return client->payWithMembershipCard(movement);
    };
    Json reply;
    bool refused = false;
    try {
        reply = co_await sendMoneyStep(MoneyStep::chargeCard, entry, at.out, pay);
    } catch (const ApiError& error) {
        refused = true;
        entry.lastError = error.message();
    }
    if (!self)
        co_return false;
    if (refused) {
        // The back office said no: nothing moved, so the invoice must not say otherwise.
        entry.revertOwed = true;
        keepHeld(entry);
        co_await revertRefusedCardSale(*at.api, m_state.pendingWrites(), entry);
        if (!self)
            co_return false;
        endChargeRefused(at);
        at.out.orderId = entry.orderId;
        at.out.invoiceSaved = false;
        co_return false;
    }
    const auto balance = reply.find("newBalance");
    charge.newBalance =
        balance != reply.end() && balance->is_number() ? balance->get<double>() : charge.balanceBefore - charge.amount;
    charge.done = true;
    charge.sentAt.reset();
    keepHeld(entry);
    co_return true;
}

bool SaleCompletion::saleIsHeld() const { return m_state.order().isSaleHeld(); }

QCoro::Task<bool> SaleCompletion::beginCancelHeldSale()
{
    QPointer<SaleCompletion> self(this);
    while (m_resending || !m_savingKey.isEmpty()) {
        co_await SignalWait(this, &SaleCompletion::heldSalesResent);
        if (!self)
            co_return false;
    }
    ActiveOrder& order = m_state.order();
    const QString key = order.heldSaleKey();
    if (key.isEmpty() || !m_state.pendingWrites().heldSale(key))
        co_return true;
    m_savingKey = key; // no resend of it while this settles and the void or clear runs
    const HeldSaleOutcome outcome = co_await settleHeldSaleOnce(key, true, true);
    if (!self)
        co_return false;
    if (outcome.orderId && !order.activeOrderId())
        order.standOnOrder(*outcome.orderId); // what a lost create made is what the void acts on
    // Held with nothing to tell: it came to a step it would send, and nothing of it is in doubt;
    // it goes if the void or clear is applied.
    if (outcome.kind == HeldSaleOutcome::Kind::held && outcome.errorKey.isEmpty())
        co_return true;
    m_savingKey.clear();
    emit heldSalesResent();
    if (outcome.kind == HeldSaleOutcome::Kind::held) {
        // The back office may still apply a step of it, or could not be read: a void now could
        // be turned into an invoice.
        ToastService::warning(outcome.chargeUnknown
                                  ? ::tr(QStringLiteral("held_sale_card_pending"))
                                  : ShownText::withDetail(::tr(outcome.errorKey), outcome.errorDetail));
        co_return false;
    }
    if (outcome.kind == HeldSaleOutcome::Kind::done) {
        // It was paid after all: the cart ends as a paid sale, and nothing is voided.
        emit heldSaleSaved(outcome.orderId.value_or(0));
        co_await finishHeldSaleInCart(outcome);
        co_return false;
    }
    order.releaseHeldSale(); // stopped: voided or changed elsewhere, or gone; the void goes on
    co_return true;
}

void SaleCompletion::endCancelHeldSale(bool applied)
{
    ActiveOrder& order = m_state.order();
    if (m_savingKey.isEmpty() || m_savingKey != order.heldSaleKey())
        return;
    if (applied) {
        qCInfo(lcState).noquote() << QStringLiteral("Held sale %1 cancelled").arg(order.heldSaleKey());
        m_state.pendingWrites().dropHeldSale(order.heldSaleKey());
        order.releaseHeldSale();
    }
    m_savingKey.clear();
    emit heldSalesResent();
}

QCoro::Task<void> SaleCompletion::finishHeldSaleInCart(HeldSaleOutcome outcome)
{
    QPointer<SaleCompletion> self(this);
    ActiveOrder& order = m_state.order();
    // The cart still shows the sale that has now ended one way or another.
    if (outcome.kind == HeldSaleOutcome::Kind::done) {
        Json receipt = paidOrderReceipt(outcome.saved, outcome.newBalance);
        const double total = OrderJson::numberOr(outcome.saved, "totalAmount", order.total());
        const QString tender =
            OrderJson::textOf(outcome.saved, "paymentMethod").value_or(m_state.checkout().paymentMethod().text());
        emit salePaid(total, tender);
        order.closePaidSale();
        ToastService::show(::tr(QStringLiteral("held_sale_saved")), ToastType::success);
        sayLinesLeftOut(outcome.orderId);
        if (receipt.is_object())
            co_await reprintSaleReceipt(std::move(receipt), false);
        if (self)
            receiptPrinted(outcome.key);
        co_return;
    }
    order.releaseHeldSale();
    ToastService::error(ShownText::withDetail(::tr(outcome.errorKey), outcome.errorDetail));
    // What the back office holds now is what the cart shows.
    try {
        co_await order.reloadCurrentOrder();
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error reloading order: ") + errorText(error);
    }
    if (self)
        order.notify();
}

QCoro::Task<bool> SaleCompletion::resendHeldSales()
{
    QPointer<SaleCompletion> self(this);
    if (m_resending)
        co_return false;
    m_resending = true;
    const QList<SaleOutbox::Entry> held = m_state.pendingWrites().heldSales();
    for (const SaleOutbox::Entry& entry : held) {
        if (entry.key == m_savingKey || !m_state.pendingWrites().heldSale(entry.key))
            continue;
        const HeldSaleOutcome outcome = co_await settleHeldSale(entry.key, true);
        if (!self)
            co_return false;
        const bool inCart = entry.key == m_state.order().heldSaleKey();
        if (outcome.kind == HeldSaleOutcome::Kind::held) {
            qCWarning(lcState).noquote() << QStringLiteral("Held sale not settled yet: ") + outcome.errorKey;
            sayPaidNotRecorded(entry.key, outcome.errorKey);
            continue;
        }
        m_saidNotRecorded.remove(entry.key);
        const std::optional<int> orderId = OrderJson::wholeOf(outcome.saved, "id");
        if (outcome.kind == HeldSaleOutcome::Kind::done) {
            qCInfo(lcState).noquote() << QStringLiteral("Held sale saved as order %1").arg(orderId.value_or(0));
            emit heldSaleSaved(orderId.value_or(entry.orderId.value_or(0)));
            if (!inCart) {
                sayLinesLeftOut(entry.orderId);
                // Paid away from the cart: nothing printed its receipt, and the cashier is told.
                noteUnprinted(entry.key);
                emit unprintedSaleFound();
            }
        } else {
            emit heldSaleStopped(entry.orderId.value_or(0),
                                 ShownText::withDetail(::tr(outcome.errorKey), outcome.errorDetail));
        }
        if (inCart) {
            co_await finishHeldSaleInCart(outcome);
            if (!self)
                co_return false;
        }
    }
    m_resending = false;
    const QList<SaleOutbox::Entry>& left = m_state.pendingWrites().heldSales();
    const bool empty =
        std::all_of(left.begin(), left.end(), [](const SaleOutbox::Entry& entry) { return entry.receiptOwed; });
    if (!empty)
        scheduleHeldSaleRetry();
    emit heldSalesResent();
    co_return empty;
}

void SaleCompletion::sayPaidNotRecorded(const QString& key, const QString& errorKey)
{
    if (errorKey != QLatin1String("held_sale_paid_not_recorded")) {
        m_saidNotRecorded.remove(key);
        return;
    }
    if (m_saidNotRecorded.contains(key))
        return;
    m_saidNotRecorded.insert(key);
    ToastService::warning(::tr(errorKey));
}
