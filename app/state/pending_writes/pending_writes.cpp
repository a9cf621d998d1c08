#include "state/pending_writes/pending_writes.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/order_write_client.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <qcorotimer.h>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;
using Kind = SaleOutbox::OrderWrite::Kind;

// How far the back office's clock may stand from the till's, for an order's making moment.
constexpr int kClockDifferenceS = 120;

// How often a write missing from the read-back is sent again before it waits for its window.
constexpr int kMostRepeats = 3;

// Whether an order read back shows this very write, not one that merely looks like it and may
// still be on its way.
bool showsWrite(const SaleOutbox::OrderWrite& write, const Json& current)
{
    switch (write.kind) {
    case Kind::update: return OrderJson::textOf(current, "transactionNumber") == write.reference;
    case Kind::voidOrder: return isText(OrderJson::textOf(current, "status").value_or(QString()), OrderStatus::voided);
    case Kind::clear: return current.at("orderItems").empty();
    case Kind::remove:
    case Kind::create: return false;
    }
    return false;
}
} // namespace

bool PendingWrites::isClosedOrder(const Json& order)
{
    const QString status = OrderJson::textOf(order, "status").value_or(QString());
    return isText(status, OrderStatus::invoice) || isText(status, OrderStatus::voided);
}

PendingWrites::PendingWrites(PosState& state) : QObject(&state), m_state(state) { }

PendingWrites::~PendingWrites()
{
    if (m_outbox)
        m_outbox->flush();
}

SaleOutbox& PendingWrites::outbox()
{
    if (!m_outbox) {
        m_outbox = std::make_unique<SaleOutbox>(m_state.preferences().folder());
        for (KeptChange change : m_outbox->keptChanges()) {
            change.serial = ++m_keptSerial;
            m_kept.insert(change.key, change);
        }
        // Writes a restart found unsettled are read back before the window can pass unseen, and
        // the changes kept behind them go.
        if (!m_outbox->orderWrites().isEmpty() || !m_kept.isEmpty()
            || std::any_of(m_outbox->operations().begin(), m_outbox->operations().end(),
                           [](const OrderOperation& o) { return o.kind != OrderOperation::Kind::orderPass; }))
            scheduleSettle();
    }
    return *m_outbox;
}

bool PendingWrites::windowPassed(const std::optional<QDateTime>& sentAt) const
{
    return !sentAt || !sentAt->isValid() || sentAt->msecsTo(DateHelper::nowUtc()) >= m_windowMs;
}

QDateTime PendingWrites::brokenOffAt(const QDateTime& failedAt) const
{
    return failedAt.addMSecs(qint64(m_brokenOffGraceMs) - m_windowMs);
}

bool PendingWrites::mayStillLand(const OrderWrite& write) const
{
    const auto by = m_landsBy.constFind(write.reference);
    if (by != m_landsBy.constEnd())
        return DateHelper::nowUtc() < *by;
    return !windowPassed(write.sentAt);
}

QString PendingWrites::takeSetAside() { return outbox().takeSetAside(); }
QString PendingWrites::takeUnreadable() { return outbox().takeUnreadable(); }
const QList<PendingWrites::HeldSale>& PendingWrites::heldSales() { return outbox().entries(); }
const PendingWrites::HeldSale* PendingWrites::heldSale(const QString& key) { return outbox().find(key); }
const PendingWrites::HeldSale* PendingWrites::heldSaleOfOrder(std::optional<int> orderId, const QString& reference)
{
    return outbox().findOrder(orderId, reference);
}
bool PendingWrites::holdSale(const HeldSale& sale) { return outbox().put(sale); }
bool PendingWrites::dropHeldSale(const QString& key) { return outbox().remove(key); }
const QList<PendingWrites::HeldMovement>& PendingWrites::heldMovements() { return outbox().movements(); }
const PendingWrites::HeldMovement* PendingWrites::heldMovement(const QString& cardNumber)
{
    return outbox().findMovement(cardNumber);
}
bool PendingWrites::holdMovement(const HeldMovement& movement) { return outbox().putMovement(movement); }
bool PendingWrites::dropHeldMovement(const QString& cardNumber) { return outbox().removeMovement(cardNumber); }
const QList<PendingWrites::OrderWrite>& PendingWrites::unsettledWrites() { return outbox().orderWrites(); }
const PendingWrites::OrderWrite* PendingWrites::unsettledWrite(const QString& reference)
{
    return outbox().findOrderWrite(reference);
}

int PendingWrites::settleInterval() const { return std::clamp(m_windowMs / 4, 500, 15000); }

QCoro::Task<void> PendingWrites::sleepUntil(QDateTime moment)
{
    qint64 left = DateHelper::nowUtc().msecsTo(moment);
    while (left >= 0) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(left + 20));
        const qint64 before = std::exchange(left, DateHelper::nowUtc().msecsTo(moment));
        if (left >= before)
            break; // a clock held still (a test's) never gets there
    }
}

QString PendingWrites::newReference() { return QStringLiteral("POS-") + QUuid::createUuid().toString(QUuid::Id128); }

QCoro::Task<bool> PendingWrites::holdOrderWrite(QFuture<bool> written, QString reference)
{
    const bool kept = co_await written;
    if (!kept)
        qCWarning(lcState).noquote() << QStringLiteral("An order write that may still land is kept in memory only: ")
                + reference;
    co_return kept;
}

QCoro::Task<PendingWrites::Json> PendingWrites::send(OrderWrite write, Json body)
{
    QPointer<PendingWrites> self(this);
    const auto stillOpen = [&self] {
        if (!self)
            throw std::runtime_error("the terminal closed before the order's write went");
    };
    // The door asks as well as the callers: nothing goes under an operation cut short, whoever
    // forgot to ask first.
    if (const QString owner = ownerOf(write); !owner.isEmpty())
        throw ApiError(::tr(owner));
    if (write.reference.isEmpty())
        write.reference = newReference();
    const std::unique_ptr<LaneClaim> lane = co_await claimLane(laneOf(write));
    stillOpen();
    // One lane per order: what an earlier write of it may still have done is known first.
    if (const QString why = co_await clearLane(write); !why.isEmpty()) {
        stillOpen();
        throw ApiError(::tr(why));
    }
    stillOpen();
    // Another create of this till made the order at this table while the writer thought it free
    // (a change kept from before, or the cart's own, both waiting on the same doubt): these lines
    // go on that order, not on a second one.
    std::unique_ptr<LaneClaim> ontoLane;
    if (const std::optional<int> onto = orderMadeUnseen(write)) {
        const OrderWrite create = write;
        write.kind = Kind::update;
        write.orderId = onto;
        write.base = Json::array();
        ontoLane = co_await claimLane(laneOf(write));
        stillOpen();
        if (const QString why = co_await clearLane(write); !why.isEmpty()) {
            stillOpen();
            throw ApiError(::tr(why));
        }
        stillOpen();
        qCInfo(lcState).noquote() << QStringLiteral("A create at table %1 goes onto order %2, made there meanwhile")
                                         .arg(create.tableId.value_or(-1))
                                         .arg(*onto);
        try {
            co_await standOnTheOrder(write, body);
        } catch (const ApiError&) {
            stillOpen();
            if (!closedStatus(*onto))
                throw;
            write = create; // paid or voided meanwhile: the table is free again
        }
    } else {
        co_await standOnTheOrder(write, body);
    }
    stillOpen();
    const Json answer = co_await exchange(write, std::move(body));
    co_return answer;
}

std::optional<int> PendingWrites::orderMadeUnseen(const OrderWrite& write) const
{
    if (write.orderId || !write.ofCart || write.kind != Kind::create || !write.tableId)
        return std::nullopt;
    const auto made = m_madeAt.constFind(laneOf(write));
    if (made == m_madeAt.constEnd() || made->first <= write.placeSeen || closedStatus(made->second))
        return std::nullopt;
    return made->second;
}

QCoro::Task<PendingWrites::Json> PendingWrites::exchange(OrderWrite write, Json body)
{
    QPointer<PendingWrites> self(this);
    const QString reference = write.reference;
    write.sentAt = DateHelper::nowUtc();
    write.sentThisRun = true;
    const bool writesOrder = write.kind == Kind::create || write.kind == Kind::update;
    if (writesOrder) {
        body["transactionNumber"] = reference.toStdString();
        write.shape = OrderJson::shapeOf(body);
    }
    // On disk before it goes: should the terminal stop before the answer, what it may have done
    // there is read back at the next start, never written over or made a second time. A disk
    // that refuses leaves it in memory: this run still waits for it. Held at once, so whoever
    // asks the door meanwhile sees it; the file is written off this thread, so the tap that
    // pushed goes on while the disk is busy.
    const QFuture<bool> written = outbox().putOrderWrite(write);
    m_inFlight.insert(reference);
    co_await holdOrderWrite(written, reference);
    if (!self)
        throw std::runtime_error("the terminal closed before the order's write went");
    outbox().setOrderWriteSent(reference, DateHelper::nowUtc());
    Json answer = Json::object();
    std::exception_ptr failed;
    try {
        answer = co_await sendSaleStep(write.kind, write.orderId, std::move(body));
        if (writesOrder && !OrderJson::isOrder(answer, write.orderId))
            throw std::runtime_error("the back office answered the order's write with something that is not it");
    } catch (const std::exception& error) {
        failed = std::current_exception();
        if (self)
            noteUnanswered(reference, error);
    }
    if (!self) {
        if (failed)
            std::rethrow_exception(failed);
        co_return answer;
    }
    m_inFlight.remove(reference);
    if (!failed)
        dropAnsweredWrite(reference);
    if (!failed && writesOrder && write.ofCart)
        hearCartWriteLanded(write, answer);
    emit writeEnded(reference);
    if (failed)
        std::rethrow_exception(failed);
    co_return answer;
}

void PendingWrites::noteUnanswered(const QString& reference, const std::exception& error)
{
    if (nothingApplied(error)) {
        dropAnsweredWrite(reference); // refused: nothing of it is there
        return;
    }
    qCWarning(lcState).noquote() << QStringLiteral("An order write is not confirmed: ")
            + QString::fromUtf8(error.what());
    // Only a request still at work there when this end stopped waiting may land late.
    if (!mayLandLater(error))
        m_landsBy.insert(reference, DateHelper::nowUtc().addMSecs(m_brokenOffGraceMs));
    scheduleSettle(); // the back office may have applied it: read back before anything goes
}

QCoro::Task<void> PendingWrites::standOnTheOrder(OrderWrite& write, Json& body)
{
    QPointer<PendingWrites> self(this);
    // Never backwards: an update or a clear would take a paid or voided order back to open. The
    // order is read first, whatever this till last heard of it: another till may have paid it a
    // moment ago, and the read costs the cashier nothing (no tap waits for a push).
    if (!write.orderId || (write.kind != Kind::update && write.kind != Kind::clear))
        co_return;
    if (outbox().findOrder(*write.orderId) && write.ofCart && write.kind == Kind::update)
        throw ApiError(::tr(QStringLiteral("sale_held_notice"))); // its held sale writes it
    std::optional<Json> current;
    const std::optional<OrderStatus> closed = co_await closedBeforeWrite(*write.orderId, &current);
    if (!self)
        co_return;
    if (closed) {
        qCWarning(lcState).noquote()
            << QStringLiteral("A write of order %1 was withheld: it is %2").arg(*write.orderId).arg(toText(*closed));
        emit writeWithheld(*write.orderId, *closed);
        throw ApiError(::tr(*closed == OrderStatus::voided ? QStringLiteral("order_voided_elsewhere")
                                                           : QStringLiteral("order_paid_elsewhere")));
    }
    // Another till wrote the order since the writer (the cart, or an operation) read it: the
    // writer's changes are made on the order as it stands, not its whole document over the
    // other till's lines.
    if (write.kind == Kind::update && write.base.is_array() && current
        && OrderJson::shapeOf(*current)["lines"] != write.base) {
        body["items"] = OrderJson::rebaseLines(current->value("orderItems", Json::array()), write.base,
                                               body.value("items", Json::array()));
        qCDebug(lcState).noquote()
            << QStringLiteral("Order %1 changed elsewhere: the write's changes are made on it").arg(*write.orderId);
    }
}

QCoro::Task<PendingWrites::Json> PendingWrites::send(OrderWrite::Kind kind, std::optional<int> orderId, Json body,
                                                     std::optional<int> tableId)
{
    OrderWrite write;
    write.kind = kind;
    write.orderId = orderId;
    write.tableId = tableId;
    write.ofCart = false;
    co_return co_await send(write, std::move(body));
}

QCoro::Task<PendingWrites::Json> PendingWrites::sendHeldSaleStep(QString heldSaleKey, OrderWrite::Kind kind,
                                                                 std::optional<int> orderId, Json body)
{
    // No write leaves without a record: a held sale's step is recorded by its sale's entry.
    if (!outbox().find(heldSaleKey))
        throw std::logic_error("a held sale's step sent without the sale held");
    QPointer<PendingWrites> self(this);
    // Behind a write of the order still on its way: the invoice never races a push.
    OrderWrite step;
    step.kind = kind;
    step.orderId = orderId;
    step.ofCart = false;
    const std::unique_ptr<LaneClaim> lane = co_await claimLane(laneOf(step));
    if (!self)
        throw std::runtime_error("the terminal closed before the sale's write went");
    // Nor behind one whose answer never came (a change kept from the cart's earlier visit may go
    // between the sale's read and its invoice): landing late, it would take the paid order back
    // to open. Known absent, the sale goes on; landed, the order changed since the sale read it,
    // which the next attempt reads again. Nothing is sent meanwhile.
    if (orderId) {
        const QList<OrderWrite> writes = outbox().orderWrites(); // a copy: settling changes the list
        for (const OrderWrite& before : writes) {
            if (before.orderId != orderId)
                continue;
            const std::optional<bool> landed = co_await settleOrderWrite(before.reference);
            if (!self)
                throw std::runtime_error("the terminal closed before the sale's write went");
            if (landed != false)
                throw ApiError(::tr(QStringLiteral("order_write_unknown")));
        }
    }
    co_return co_await sendSaleStep(kind, orderId, std::move(body));
}

QCoro::Task<PendingWrites::Json> PendingWrites::sendSaleStep(OrderWrite::Kind kind, std::optional<int> orderId,
                                                             Json body)
{
    QPointer<PendingWrites> self(this);
    const OrderWriteClient writes(m_state.api());
    Json answer = Json::object();
    switch (kind) {
    case Kind::create: answer = co_await writes.createOrder(std::move(body)); break;
    case Kind::update: answer = co_await writes.updateOrder(*orderId, std::move(body)); break;
    case Kind::voidOrder: co_await writes.voidOrder(*orderId); break;
    case Kind::clear: co_await writes.clearOrderItems(*orderId); break;
    case Kind::remove: co_await writes.deleteOrder(*orderId); break;
    }
    if (self) {
        OrderWrite sent;
        sent.kind = kind;
        sent.orderId = orderId;
        learnAnswer(sent, answer);
    }
    // Which order a write touched is told here, so nobody reads it back out of the request.
    std::optional<int> written = orderId;
    if (kind == Kind::create)
        written = OrderJson::wholeOf(answer, "id");
    if (self && written)
        emit orderWriteAnswered(*written);
    co_return answer;
}

std::optional<OrderStatus> PendingWrites::closedStatus(int orderId) const
{
    const auto found = m_closed.constFind(orderId);
    if (found == m_closed.constEnd())
        return std::nullopt;
    return *found;
}

void PendingWrites::learnOrder(const Json& order)
{
    const std::optional<int> id = OrderJson::wholeOf(order, "id");
    const auto status = StoredWord<OrderStatus>::fromStored(OrderJson::textOf(order, "status"));
    if (id && status && (*status == OrderStatus::invoice || *status == OrderStatus::voided))
        m_closed.insert(*id, *status->value());
    // A cart's create in doubt is known by what it made while that is still at its table: seen
    // there now, the order is remembered, so that a read-back after another till moved it on
    // still knows it (and the cart's change kept behind the create is not made a second order).
    if (!id || !m_outbox)
        return;
    for (const OrderWrite& write : m_outbox->orderWrites()) {
        if (write.kind != Kind::create || !write.ofCart || m_seenMade.contains(write.reference))
            continue;
        WriteLook look;
        look.write = write;
        if (madeBy(look, order))
            m_seenMade.insert(write.reference, *id);
    }
}

void PendingWrites::learnAnswer(const OrderWrite& write, const Json& answer)
{
    switch (write.kind) {
    case Kind::create:
    case Kind::update: learnOrder(answer); break;
    case Kind::voidOrder:
        if (write.orderId)
            m_closed.insert(*write.orderId, OrderStatus::voided);
        break;
    case Kind::clear:
    case Kind::remove: break;
    }
}

QCoro::Task<std::optional<OrderStatus>> PendingWrites::closedBeforeWrite(int orderId, std::optional<Json>* read)
{
    QPointer<PendingWrites> self(this);
    if (const std::optional<OrderStatus> known = closedStatus(orderId))
        co_return known;
    std::optional<Json> current;
    try {
        current = co_await m_state.api().fetchOrderById(orderId);
    } catch (const NetworkError& error) {
        // Nothing was written: the write is refused as one that never left.
        throw NetworkError(
            error.kind(), QStringLiteral("the order was not read before its write: ") + QString::fromUtf8(error.what()),
            true);
    }
    if (!self || !current)
        co_return std::nullopt; // an order no longer there refuses the write by itself
    if (!OrderJson::isOrder(*current, orderId))
        throw ApiError(::tr(QStringLiteral("order_write_unknown")));
    learnOrder(*current);
    if (read)
        *read = *current;
    co_return closedStatus(orderId);
}

PendingWrites::LaneClaim::~LaneClaim()
{
    if (m_door && !m_lane.isEmpty()) {
        m_door->m_lanes.remove(m_lane);
        emit m_door->laneFreed(m_lane);
    }
}

QString PendingWrites::laneOf(const OrderWrite& write)
{
    if (write.orderId)
        return QStringLiteral("order %1").arg(*write.orderId);
    if (write.ofCart && write.kind == Kind::create)
        return QStringLiteral("create at %1 %2").arg(write.tableId.value_or(-1)).arg(toText(write.serviceType));
    return {}; // an operation's create: its operation is its lane
}

QCoro::Task<std::unique_ptr<PendingWrites::LaneClaim>> PendingWrites::claimLane(QString lane)
{
    QPointer<PendingWrites> self(this);
    while (!lane.isEmpty() && m_lanes.contains(lane)) {
        co_await SignalWait(this, &PendingWrites::laneFreed);
        if (!self)
            co_return std::unique_ptr<LaneClaim>();
    }
    if (!lane.isEmpty())
        m_lanes.insert(lane);
    co_return std::make_unique<LaneClaim>(this, lane);
}

QCoro::Task<QString> PendingWrites::clearLane(OrderWrite write)
{
    QPointer<PendingWrites> self(this);
    const auto earlier = [this, &write]() -> std::optional<OrderWrite> {
        for (const OrderWrite& held : outbox().orderWrites()) {
            if (held.reference == write.reference)
                continue;
            const bool sameOrder = write.orderId && held.orderId == write.orderId;
            const bool samePlace = !write.orderId && write.ofCart && write.kind == Kind::create && held.ofCart
                && held.kind == Kind::create && held.tableId == write.tableId && held.serviceType == write.serviceType
                && held.sentThisRun;
            if (sameOrder || samePlace)
                return held;
        }
        return std::nullopt;
    };
    // One at a time: a write still on its way is waited for, one whose answer was lost is read
    // back, and one that may still land holds the order until it can no longer.
    while (const std::optional<OrderWrite> before = earlier()) {
        const std::optional<bool> landed = co_await settleOrderWrite(before->reference);
        if (!self || !landed)
            co_return QStringLiteral("order_write_unknown");
        // A create that landed made the order this one would make a second time.
        if (*landed && !write.orderId)
            co_return QStringLiteral("order_write_landed_look");
    }
    co_return QString();
}

void PendingWrites::dropOrderWrite(const QString& reference)
{
    m_landsBy.remove(reference);
    m_repeats.remove(reference);
    m_seenMade.remove(reference);
    outbox().removeOrderWrite(reference);
}

void PendingWrites::dropAnsweredWrite(const QString& reference)
{
    m_landsBy.remove(reference);
    m_repeats.remove(reference);
    m_seenMade.remove(reference);
    // Out of the file at once, off this thread: a till killed a moment later must not read back a
    // write that another till may have written over since, and wait out its window. The writer
    // folds this text into the next push's record when that comes before the disk took it.
    outbox().removeOrderWrite(reference, SaleOutbox::Drop::later);
    outbox().flushLater();
}

std::optional<PendingWrites::OrderWrite>
PendingWrites::orderWriteFor(std::optional<int> orderId, std::optional<int> tableId, ServiceType serviceType) const
{
    if (!m_outbox)
        return std::nullopt;
    for (const OrderWrite& write : m_outbox->orderWrites()) {
        const bool ofOrder = orderId && write.orderId == orderId;
        // A create of an earlier run at the counter is no new cart's: no place there is one order's
        // alone, and should it land late, it is an open order of its own. At a table it would be a
        // second order there.
        const bool createHere = !orderId && write.ofCart && write.kind == Kind::create && write.tableId == tableId
            && write.serviceType == serviceType && (write.sentThisRun || write.tableId);
        if (ofOrder || createHere)
            return write;
    }
    return std::nullopt;
}

QList<PendingWrites::OrderWrite> PendingWrites::cartCreatesAt(std::optional<int> tableId, ServiceType serviceType)
{
    QList<OrderWrite> found;
    for (const OrderWrite& write : outbox().orderWrites()) {
        if (write.ofCart && write.kind == Kind::create && write.tableId == tableId && write.serviceType == serviceType)
            found.append(write);
    }
    return found;
}

QCoro::Task<std::optional<PendingWrites::Json>> PendingWrites::findOrderByReference(QString reference)
{
    const QList<Json> orders = co_await m_state.api().fetchOrders();
    for (const Json& order : orders) {
        if (OrderJson::isOrder(order) && OrderJson::textOf(order, "transactionNumber") == reference)
            co_return order;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<PendingWrites::Json>> PendingWrites::findCreatedOrder(WriteLook look)
{
    const QList<Json> orders = co_await m_state.api().fetchOrders();
    std::optional<Json> sameLines;
    std::optional<Json> seen;
    int alike = 0;
    const std::optional<int> seenId = m_seenMade.contains(look.write.reference)
        ? std::optional<int>(m_seenMade.value(look.write.reference))
        : std::nullopt;
    for (const Json& order : orders) {
        if (!OrderJson::isOrder(order))
            continue;
        if (OrderJson::textOf(order, "transactionNumber") == look.write.reference)
            co_return order;
        if (madeBy(look, order)) {
            sameLines = order;
            ++alike;
        }
        if (seenId && OrderJson::wholeOf(order, "id") == seenId)
            seen = order;
    }
    if (alike == 1)
        co_return sameLines;
    if (seen)
        co_return seen;     // seen at its table earlier, moved on since
    co_return std::nullopt; // none, or more than one it could be: not told apart
}

bool PendingWrites::madeBy(const WriteLook& look, const Json& order)
{
    // Another till's write over the order since replaced the reference: the order is known by
    // what the create put there, an order made since the create went (give or take the clocks'
    // difference) that begins with exactly its lines. A cart creates only where it found none, so
    // its order is at its table. An operation's create may have moved on since (moved whole to
    // another table, paid there), so any order but the ones the operation writes itself (the
    // source it copied the lines from begins with them too).
    const OrderWrite& write = look.write;
    if (!write.shape.is_object() || !write.sentAt.isValid())
        return false;
    if (write.ofCart ? (!write.tableId || OrderJson::wholeOf(order, "tableId") != write.tableId)
                     : look.notMadeBy.contains(OrderJson::wholeOf(order, "id").value_or(0)))
        return false;
    const std::optional<QDateTime> madeAt =
        JsonRead::parseIsoDateTime(OrderJson::textOf(order, "orderDate").value_or(QString()));
    if (!madeAt || *madeAt < write.sentAt.addSecs(-kClockDifferenceS))
        return false;
    const Json& made = write.shape["lines"];
    const Json lines = OrderJson::shapeOf(order)["lines"];
    return made.is_array() && !made.empty() && lines.size() >= made.size()
        && std::equal(made.begin(), made.end(), lines.begin());
}

QCoro::Task<std::optional<bool>> PendingWrites::settleOrderWrite(QString reference)
{
    QPointer<PendingWrites> self(this);
    // One read-back at a time, its outcome everyone's: a second one finding the write settled
    // could only say it did not land, and a void the timer's pass sent again and saw land would
    // be told to the cashier as refused.
    while (m_readingBack.contains(reference)) {
        const auto heard = co_await SignalWait(this, &PendingWrites::writeSettled);
        if (!self || !heard)
            co_return std::nullopt;
        const auto& [settled, landed] = *heard;
        if (settled == reference)
            co_return landed < 0 ? std::nullopt : std::optional<bool>(landed > 0);
    }
    m_readingBack.insert(reference);
    const std::optional<bool> landed = co_await readBackWrite(reference);
    if (!self)
        co_return std::nullopt;
    m_readingBack.remove(reference);
    emit writeSettled(reference, landed ? int(*landed) : -1);
    co_return landed;
}

QCoro::Task<PendingWrites::WriteFound> PendingWrites::readBack(WriteLook look)
{
    QPointer<PendingWrites> self(this);
    const OrderWrite write = look.write;
    WriteFound found;
    found.unread = true;
    if (const auto by = m_landsBy.constFind(write.reference); by != m_landsBy.constEnd()) {
        if (DateHelper::nowUtc() < *by) {
            co_await sleepUntil(*by);
            if (!self)
                co_return found;
        }
    }
    try {
        if (write.kind == Kind::create)
            found = co_await findMadeOrder(look);
        else
            found = co_await findWrittenOrder(look);
    } catch (const std::exception& error) {
        if (self)
            qCWarning(lcState).noquote() << QStringLiteral("An order's write could not be read back: ")
                    + QString::fromUtf8(error.what());
    }
    if (!self)
        found.unread = true;
    if (found.unread)
        found.fate = WriteFound::Fate::unknown;
    else if (found.fate != WriteFound::Fate::landed)
        // Not there: absent only once it can no longer land, its order gone or not. A request
        // cut by a kill counts as one that timed out.
        found.fate = mayStillLand(write) ? WriteFound::Fate::unknown : WriteFound::Fate::absent;
    co_return found;
}

QCoro::Task<PendingWrites::WriteFound> PendingWrites::findMadeOrder(WriteLook look)
{
    WriteFound found;
    if (const std::optional<Json> made = co_await findCreatedOrder(std::move(look))) {
        found.fate = WriteFound::Fate::landed;
        found.madeOrderId = OrderJson::wholeOf(*made, "id");
        found.order = *made;
    }
    co_return found;
}

QCoro::Task<PendingWrites::WriteFound> PendingWrites::findWrittenOrder(WriteLook look)
{
    QPointer<PendingWrites> self(this);
    const OrderWrite& write = look.write;
    WriteFound found;
    const std::optional<Json> current = co_await m_state.api().fetchOrderById(*write.orderId);
    if (!self)
        co_return found;
    if (!current) {
        // A void or delete of an order that is gone has nothing left to do; an update or clear
        // has nowhere to go.
        found.gone = true;
        if (write.kind == Kind::voidOrder || write.kind == Kind::remove) {
            found.fate = WriteFound::Fate::landed;
            found.order = Json::object();
        } else {
            found.closed = true;
        }
        co_return found;
    }
    if (!OrderJson::isOrder(*current, write.orderId))
        throw std::runtime_error("the read-back is not the order");
    learnOrder(*current);
    found.current = *current;
    if (landedOn(look, *current)) {
        found.fate = WriteFound::Fate::landed;
        found.order = *current;
    } else {
        // Sent over an order paid or voided meanwhile, it would take it back.
        found.closed = isClosedOrder(*current);
    }
    co_return found;
}

bool PendingWrites::landedOn(const WriteLook& look, const Json& current)
{
    const OrderWrite& write = look.write;
    const bool sent = write.sentAt.isValid();
    const Json& wrote = write.shape;
    if (showsWrite(write, current)) {
        // Voided before this void ever went: another till ended it (merged it elsewhere, or
        // voided its lines), so what an operation carried off it must not stand on as well.
        return !(write.kind == Kind::voidOrder && !sent && !look.carriedOff.is_null());
    }
    if (write.kind != Kind::update || !wrote.is_object())
        return false;
    // Paid there since, by another till whose invoice carries its own reference: the order holds
    // exactly what this write made of it, so the write landed before it.
    if (isClosedOrder(current) && OrderJson::shapeOf(current) == wrote)
        return true;
    // Made on the order as it stood, then written over by another till: known by what it did.
    // Made again on the order as it stands, its lines would be there twice.
    return sent && write.base.is_array()
        && OrderJson::holdsChange(current.value("orderItems", Json::array()), write.base, wrote["lines"]);
}

QCoro::Task<std::optional<bool>> PendingWrites::readBackWrite(QString reference)
{
    QPointer<PendingWrites> self(this);
    // A write still on its way is told by its own answer first; only a lost one is read back.
    while (m_inFlight.contains(reference)) {
        co_await SignalWait(this, &PendingWrites::writeEnded);
        if (!self)
            co_return std::nullopt;
    }
    const OrderWrite* held = outbox().findOrderWrite(reference);
    if (!held)
        co_return false;
    const OrderWrite write = *held;
    WriteLook look;
    look.write = write;
    if (!write.sentThisRun)
        knowWhatKeptCarried(look.write);
    const WriteFound found = co_await readBack(look);
    if (!self || found.unread)
        co_return std::nullopt;
    if (!outbox().findOrderWrite(reference))
        co_return false; // settled meanwhile by another read-back, which told its outcome
    if (found.fate == WriteFound::Fate::landed) {
        dropOrderWrite(reference);
        if (write.ofCart)
            hearCartWriteLanded(write, found.order);
        emit orderWriteLanded(write, found.order);
        co_return true;
    }
    // A void or delete is sent again rather than waited for: landing twice changes nothing.
    if (write.kind == Kind::voidOrder || write.kind == Kind::remove) {
        const int repeatsBefore = m_repeats.value(reference);
        std::optional<Json> current;
        if (found.current.is_object())
            current = found.current;
        const std::optional<bool> repeated = co_await repeatWrite(write, std::move(current));
        // Sent again and lost again: that one may have landed too.
        if (repeated || !self || m_repeats.value(reference) != repeatsBefore)
            co_return repeated;
        if (!outbox().findOrderWrite(reference))
            co_return false;
    }
    if (found.fate == WriteFound::Fate::unknown)
        co_return std::nullopt;
    dropOrderWrite(reference); // not applied, and past the time a late one could still land
    co_return false;
}

void PendingWrites::knowWhatKeptCarried(OrderWrite& write) const
{
    // An earlier run's write has lost its lines and base (they are not on disk), but a change
    // kept behind it is the very change it carried: another till's write over the order since
    // replaced its reference, and the order is still known to hold it by what it did. Without
    // this it would count as absent, and the kept change would add its lines a second time.
    for (const KeptChange& kept : std::as_const(m_kept)) {
        if (kept.carriedBy != write.reference || kept.write.kind != write.kind)
            continue;
        if (!write.shape.is_object())
            write.shape = OrderJson::shapeOf(kept.document);
        if (!write.base.is_array())
            write.base = kept.write.base;
        return;
    }
}

QCoro::Task<std::optional<bool>> PendingWrites::repeatWrite(OrderWrite write, std::optional<Json> current)
{
    QPointer<PendingWrites> self(this);
    const QString reference = write.reference;
    // Only a write that ends its order: landing late after its repeat, it finds it ended. An
    // update or a clear landing after whatever is written next would undo that.
    const bool endsOrder = write.kind == Kind::voidOrder || write.kind == Kind::remove;
    if (!endsOrder || !current || isClosedOrder(*current) || m_repeats.value(reference) >= kMostRepeats)
        co_return std::nullopt;
    m_repeats[reference] += 1;
    m_inFlight.insert(reference);
    std::optional<bool> landed;
    try {
        co_await sendSaleStep(write.kind, write.orderId, Json());
        landed = true;
    } catch (const std::exception& error) {
        if (self)
            qCWarning(lcState).noquote() << QStringLiteral("An order write sent again is not confirmed: ")
                    + QString::fromUtf8(error.what());
        // The same write refused now was not applied before either: the order refuses it as it is.
        if (nothingApplied(error))
            landed = false;
    }
    if (!self)
        co_return std::nullopt;
    m_inFlight.remove(reference);
    emit writeEnded(reference);
    if (!landed || !outbox().findOrderWrite(reference))
        co_return landed;
    dropOrderWrite(reference);
    if (*landed)
        emit orderWriteLanded(write, Json::object());
    co_return landed;
}

QCoro::Task<bool> PendingWrites::settled()
{
    QPointer<PendingWrites> self(this);
    if (m_settling) {
        // A second caller waits for the pass that runs: returning at once would let it count
        // orders that a write of that pass may still change.
        co_await SignalWait(this, &PendingWrites::settlePassEnded);
        co_return self&& outbox().orderWrites().isEmpty();
    }
    m_settling = true;
    const QList<OrderWrite> writes = outbox().orderWrites();
    for (const OrderWrite& write : writes) {
        co_await settleOrderWrite(write.reference);
        if (!self)
            co_return false;
    }
    // An operation cut short is finished forward, once what its writes did is known.
    const bool operationsDone = co_await finishOperations();
    if (!self)
        co_return false;
    co_await sendKeptChanges();
    if (!self)
        co_return false;
    m_settling = false;
    const bool none = outbox().orderWrites().isEmpty() && operationsDone && m_kept.isEmpty();
    if (!none)
        scheduleSettle();
    emit settlePassEnded();
    co_return none;
}

void PendingWrites::scheduleSettle()
{
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setTimerType(Qt::PreciseTimer);
        connect(m_settleTimer, &QTimer::timeout, this, [this] { settled(); });
    }
    // A write whose exchange broke off is read back the moment it can no longer land, not at the
    // next round: the order it holds waits for nothing else.
    // (An operation's write is read back by its operation.)
    qint64 wait = settleInterval();
    const QDateTime now = DateHelper::nowUtc();
    for (const OrderWrite& write : outbox().orderWrites()) {
        const auto by = m_landsBy.constFind(write.reference);
        if (write.ofCart && by != m_landsBy.constEnd() && *by > now)
            wait = std::min(wait, now.msecsTo(*by) + 50);
    }
    if (!m_settleTimer->isActive() || m_settleTimer->remainingTime() > wait)
        m_settleTimer->start(int(wait));
}

QCoro::Task<bool> PendingWrites::mayChange(QList<int> orderIds, Purpose purpose)
{
    QPointer<PendingWrites> self(this);
    const QString why = co_await whyNot(orderIds, purpose);
    if (!self)
        co_return false;
    if (!why.isEmpty())
        ToastService::error(::tr(why));
    co_return why.isEmpty();
}

QCoro::Task<QString> PendingWrites::whyNot(QList<int> orderIds, Purpose purpose)
{
    QPointer<PendingWrites> self(this);
    Q_UNUSED(purpose) // every purpose waits alike; the cart's own question tells them apart
    // A held sale owns its order until it ends: its lines are paid, or about to be.
    if (std::any_of(orderIds.begin(), orderIds.end(), [this](int id) { return outbox().findOrder(id) != nullptr; }))
        co_return QStringLiteral("sale_held_notice");
    // A move, split or merge cut short is finished before anything else writes its orders.
    for (int id : orderIds) {
        while (const OrderOperation* owed = owedOperationOn(id)) {
            std::optional<int> table;
            if (!owed->tableIds.isEmpty())
                table = owed->tableIds.first();
            const bool finished = co_await finishOperations(table);
            if (!self)
                co_return QStringLiteral("order_write_unknown");
            if (!finished && owedOperationOn(id))
                co_return QStringLiteral("order_operation_unfinished");
        }
    }
    for (int id : orderIds) {
        for (;;) {
            const std::optional<OrderWrite> write = orderWriteFor(id, std::nullopt, ServiceType::dineIn);
            if (!write)
                break;
            const std::optional<bool> landed = co_await settleOrderWrite(write->reference);
            if (!self || !landed)
                co_return QStringLiteral("order_write_unknown");
        }
    }
    co_return QString();
}

QCoro::Task<bool> PendingWrites::mayReadTables(QList<int> tableIds)
{
    QPointer<PendingWrites> self(this);
    for (int tableId : tableIds) {
        const bool finished = co_await finishOperations(tableId);
        if (!self)
            co_return false;
        if (!finished) {
            ToastService::error(::tr(QStringLiteral("order_operation_unfinished")));
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> PendingWrites::settleCreatesAt(std::optional<int> tableId)
{
    QPointer<PendingWrites> self(this);
    if (!tableId)
        co_return true;
    if (!co_await finishOperations(tableId))
        co_return false;
    if (!self)
        co_return false;
    const QList<OrderWrite> writes = outbox().orderWrites(); // a copy: settling changes the list
    for (const OrderWrite& write : writes) {
        if (write.kind != Kind::create || write.ofCart || write.tableId != tableId)
            continue;
        const std::optional<bool> landed = co_await settleOrderWrite(write.reference);
        if (!self || !landed)
            co_return false;
    }
    co_return true;
}

void PendingWrites::hearCartWriteLanded(const OrderWrite& write, const Json& order)
{
    if (write.kind == Kind::create) {
        if (const std::optional<int> made = OrderJson::wholeOf(order, "id")) {
            m_made.insert(write.reference, *made);
            m_madeLines.insert(write.reference, write.shape.is_object() ? write.shape["lines"] : Json());
            m_madeAt.insert(laneOf(write), {++m_createsMade, *made});
        }
    }
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
        if (kept->carriedBy == write.reference) {
            const QString key = kept.key();
            m_kept.erase(kept);
            keepKeptOnDisk(key);
            break;
        }
    }
    // A later create kept at the same place goes onto the order this one made, as its lines
    // (unless it went itself and may have made one).
    const std::optional<int> made = write.kind == Kind::create ? OrderJson::wholeOf(order, "id") : std::nullopt;
    if (!made)
        return;
    for (KeptChange& kept : m_kept) {
        const bool went = m_inFlight.contains(kept.carriedBy) || outbox().findOrderWrite(kept.carriedBy);
        if (kept.write.kind == Kind::create && !went && kept.write.tableId == write.tableId
            && kept.write.serviceType == write.serviceType) {
            kept.write.kind = Kind::update;
            kept.write.orderId = made;
            kept.write.base = Json::array();
            keepKeptOnDisk(kept.key);
        }
    }
}

void PendingWrites::keepCartChange(KeptChange change)
{
    // A create is kept by its place, an update by its order, each change on its own and going
    // in the order made: the cart that made a later one had read the order again and showed
    // none of an earlier one still kept, so each is a change of its own, made on the order as it
    // stands when it goes.
    const QString place = change.write.orderId ? QStringLiteral("order %1").arg(*change.write.orderId)
                                               : QStringLiteral("create at %1 %2")
                                                     .arg(change.write.tableId.value_or(-1))
                                                     .arg(toText(change.write.serviceType));
    outbox(); // what a restart kept is in m_kept first: this change goes after it
    const QString key = place + QStringLiteral(" #") + newReference();
    change.key = key;
    change.serial = ++m_keptSerial;
    m_kept.insert(key, std::move(change));
    keepKeptOnDisk(key);
    sendKeptChange(key); // not awaited: it goes when its lane lets it
}

QString PendingWrites::placeOfKept(const QString& key) { return key.section(QStringLiteral(" #"), 0, 0); }

std::optional<QString> PendingWrites::firstKeptAt(const QString& place) const
{
    std::optional<QString> first;
    quint64 serial = 0;
    for (auto kept = m_kept.constBegin(); kept != m_kept.constEnd(); ++kept) {
        if (placeOfKept(kept.key()) == place && (!first || kept->serial < serial)) {
            first = kept.key();
            serial = kept->serial;
        }
    }
    return first;
}

QCoro::Task<void> PendingWrites::sendKeptChanges()
{
    QPointer<PendingWrites> self(this);
    QStringList keys = m_kept.keys();
    std::sort(keys.begin(), keys.end(),
              [this](const QString& a, const QString& b) { return m_kept.value(a).serial < m_kept.value(b).serial; });
    for (const QString& key : keys) {
        co_await sendKeptChange(key);
        if (!self)
            co_return;
    }
}

QCoro::Task<void> PendingWrites::sendKeptChange(QString key)
{
    QPointer<PendingWrites> self(this);
    if (m_sendingKept.contains(key))
        co_return;
    m_sendingKept.insert(key);
    const QString place = placeOfKept(key);
    for (;;) {
        const auto found = m_kept.constFind(key);
        if (found == m_kept.constEnd() || firstKeptAt(place) != key)
            break; // sent, given up, or behind an earlier change of its place, which goes first
        const KeptChange change = *found;
        if (const QString before = keptChangeWaitsFor(change); !before.isEmpty()) {
            const std::optional<bool> landed = co_await settleOrderWrite(before);
            if (!self)
                co_return;
            if (!landed)
                break; // still unknown: the next pass asks again
            continue;
        }
        const OrderWrite write = keptWriteToSend(change.write);
        m_kept[key].write = write;
        m_kept[key].carriedBy = write.reference;
        keepKeptOnDisk(key); // queued before the write's own record: a restart finds both
        std::exception_ptr failed;
        Json answer;
        try {
            answer = co_await send(write, change.document);
        } catch (const std::exception&) {
            failed = std::current_exception();
        }
        if (!self)
            co_return;
        const bool same = m_kept.contains(key) && m_kept.value(key).serial == change.serial;
        if (!failed)
            tellKeptChangeLanded(write, answer);
        if (!failed) {
            if (same) {
                m_kept.remove(key); // answered (hearCartWriteLanded has dropped it already)
                keepKeptOnDisk(key);
            }
            continue;
        }
        keptChangeFailed(key, write, same, failed);
        break;
    }
    m_sendingKept.remove(key);
    if (!m_kept.contains(key)) {
        if (const std::optional<QString> next = firstKeptAt(place))
            sendKeptChange(*next); // not awaited: the place's next change goes now
    }
    if (self && !m_kept.isEmpty())
        scheduleSettle();
}

void PendingWrites::tellKeptChangeLanded(OrderWrite write, const Json& order)
{
    // The cart may stand on the order it went onto by now: it takes the kept lines there as it
    // takes any write read back as landed. A create that made its own order is no cart's yet.
    const std::optional<int> onto = OrderJson::wholeOf(order, "id");
    if (!onto || (write.kind == Kind::create && m_made.value(write.reference) == *onto))
        return;
    write.kind = Kind::update;
    write.orderId = onto;
    emit orderWriteLanded(write, order);
}

void PendingWrites::keepKeptOnDisk(const QString& key)
{
    if (const auto kept = m_kept.constFind(key); kept != m_kept.constEnd())
        outbox().putKeptChange(*kept);
    else
        outbox().removeKeptChange(key);
}

QString PendingWrites::keptChangeWaitsFor(const KeptChange& change)
{
    const auto pending = [this](const QString& reference) {
        return !reference.isEmpty() && (m_inFlight.contains(reference) || outbox().findOrderWrite(reference));
    };
    // What went before at this order or place is known first: the write that carried these very
    // lines (landed, nothing is owed), a create of the same reference, or any other.
    if (pending(change.carriedBy))
        return change.carriedBy;
    if (pending(change.write.reference))
        return change.write.reference;
    if (const std::optional<OrderWrite> held =
            orderWriteFor(change.write.orderId, change.write.tableId, change.write.serviceType))
        return held->reference;
    return {};
}

PendingWrites::OrderWrite PendingWrites::keptWriteToSend(OrderWrite write) const
{
    if (write.kind == Kind::create) {
        // Its place's create landed meanwhile: the change goes to the order it made.
        if (const auto made = m_made.constFind(write.reference); made != m_made.constEnd()) {
            write.base = m_madeLines.value(write.reference); // its changes since are made on it
            write.kind = Kind::update;
            write.orderId = *made;
            write.reference = newReference();
        }
    } else {
        write.reference = newReference();
    }
    return write;
}

void PendingWrites::keptChangeFailed(const QString& key, const OrderWrite& write, bool same, std::exception_ptr failed)
{
    // A change refused this many times (never sent, or refused by the back office) is given up.
    constexpr int kMostKeptTries = 8;
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception& error) {
        if (write.orderId && closedStatus(*write.orderId)) {
            // Paid or voided elsewhere: never written over, and the cashier is told its lines are not on it.
            if (same)
                m_kept.remove(key);
            qCWarning(lcState).noquote()
                << QStringLiteral("A cart's change left at order %1 was withheld: it is closed").arg(*write.orderId);
            ToastService::warning(::tr(*closedStatus(*write.orderId) == OrderStatus::voided
                                           ? QStringLiteral("order_voided_elsewhere")
                                           : QStringLiteral("order_paid_elsewhere")));
        } else if (nothingApplied(error) && same && ++m_kept[key].tries >= kMostKeptTries) {
            // The place as the cart named it ("Dine-in (Ground Floor - T1)"): the cashier has left it.
            const QString place = OrderJson::textOf(m_kept.take(key).document, "serviceType").value_or(QString());
            qCWarning(lcState).noquote() << QStringLiteral("A cart's change left behind was given up: ")
                    + QString::fromUtf8(error.what());
            ToastService::error(ShownText::withDetail(
                ::tr(QStringLiteral("kept_change_given_up")).replace(QStringLiteral("{place}"), place),
                ShownText::reason(QString::fromUtf8(error.what()))));
        } else if (nothingApplied(error) && same) {
            m_kept[key].carriedBy.clear(); // it never left: the next pass sends it again
        }
        // One whose answer was lost is read back by the next pass, which sends it again if it did not land.
    }
    keepKeptOnDisk(key);
}
