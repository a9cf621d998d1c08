#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

// The one rule for the cart's writes to its order (the push's create and updates, void, clear,
// delete): one at a time, and an answer that was lost is read back before anything else goes,
// for a request that timed out here may still be applied there. Until the read-back tells, the
// cart's changes stay local and nothing is shown as done.

namespace {
using Json = nlohmann::ordered_json;
using Kind = ActiveOrder::OrderWrite::Kind;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Paid or voided: an order nothing may be written over.
std::optional<OrderStatus> endedStatusOf(const Json& order)
{
    const auto status = StoredWord<OrderStatus>::fromStored(OrderJson::textOf(order, "status"));
    if (status && (*status == OrderStatus::invoice || *status == OrderStatus::voided))
        return status->value();
    return std::nullopt;
}
} // namespace

QString ActiveOrder::takeOrderReference()
{
    // A create of another place still awaited owns its reference: found again by it, it must
    // not find this cart's order instead.
    if (const OrderWrite* held = m_state.pendingWrites().unsettledWrite(m_orderReference);
        held && (held->tableId != selectedTableId() || held->serviceType != m_serviceType))
        m_orderReference.clear();
    if (m_orderReference.isEmpty())
        m_orderReference = PendingWrites::newReference();
    return m_orderReference;
}

void ActiveOrder::awaitCartWriteSettled() { m_cartWriteAwaited = true; }

void ActiveOrder::noteCartChange()
{
    ++m_changeSeq;
    m_changePlace = ChangePlace{selectedTableId(), m_serviceType, serviceTypeLabel()};
}

void ActiveOrder::forgetCartChanges()
{
    ++m_placeTurn;
    m_changeSeq = m_pushedSeq = m_lastPushSeq = 0;
    m_lastPushReference.clear();
    m_turnWrites.clear();
}

void ActiveOrder::keepUnpushedChanges()
{
    ++m_placeTurn; // a push still on its way no longer answers for this cart
    m_turnWrites.clear();
    const quint64 made = std::exchange(m_changeSeq, 0);
    const quint64 answered = std::exchange(m_pushedSeq, 0);
    const quint64 carried = std::exchange(m_lastPushSeq, 0);
    const QString carrier = std::exchange(m_lastPushReference, QString());
    m_syncRequestedAgain = false; // what the running push would carry next is the change kept here
    m_cartWriteAwaited = false;
    // Nothing owed; or a sale owns the order (its invoice carries the lines); or the order is
    // closed, which no write reopens.
    if (made <= answered || m_isCompletingSale || isSaleHeld() || (m_items.isEmpty() && !m_activeOrderId)
        || m_activeOrderStatus == OrderStatus::voided || m_activeOrderStatus == OrderStatus::invoice)
        return;
    if (m_changePlace.serviceType == ServiceType::dineIn && !m_changePlace.tableId)
        return;
    try {
        OrderJson::requireSale(m_items);
    } catch (const OrderJson::NotASale&) {
        return; // never pushed from here either
    }
    PendingWrites::KeptChange change;
    change.write.kind = m_activeOrderId ? Kind::update : Kind::create;
    change.write.orderId = m_activeOrderId;
    // A create keeps the cart's reference, which an earlier create of these lines may have made
    // its order under; the cart's next place takes a new one.
    if (!m_activeOrderId)
        change.write.reference =
            m_orderReference.isEmpty() ? PendingWrites::newReference() : std::exchange(m_orderReference, QString());
    change.write.tableId = m_changePlace.tableId;
    change.write.serviceType = m_changePlace.serviceType;
    change.write.placeSeen = m_placeSeen;
    if (m_activeOrderId && m_confirmedShape.is_object())
        change.write.base = m_confirmedShape["lines"];
    change.document = buildOrderDocument();
    change.document["tableId"] = m_changePlace.serviceType == ServiceType::dineIn && m_changePlace.tableId
        ? Json(*m_changePlace.tableId)
        : Json();
    change.document["serviceType"] = m_changePlace.label.toStdString();
    change.carriedBy = carried == made ? carrier : QString();
    m_state.pendingWrites().keepCartChange(std::move(change));
}

void ActiveOrder::hearWriteSettled(int landed)
{
    // The door has told what the cart's write in doubt did: the changes that waited behind it go
    // now. A cart being paid, or whose sale is held, is not pushed: its sale owns the order. Nor
    // is one whose order a table operation is writing: pushed over the split's or move's update,
    // the cart's old lines would come back beside the ones it took away.
    if (landed < 0 || !m_cartWriteAwaited || cartWrite())
        return;
    m_cartWriteAwaited = false;
    if (m_isCompletingSale || isSaleHeld())
        return;
    if (m_isSyncingOrder)
        m_syncRequestedAgain = true; // the running push takes them in its next pass: never left waiting
    else
        startOrderPush();
}

ActiveOrder::Json ActiveOrder::lineKey(const CartItem& line) const
{
    return OrderJson::groupKey(buildItemsList({line}, m_state.money().decimals()));
}

void ActiveOrder::rebaseOnAnswer(const Json& answer, const QList<CartItem>& sent)
{
    QList<CartItem> lines;
    try {
        readOrderLines(answer.value("orderItems", Json::array()), &lines);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("The order's answer was not taken: ") + errorText(error);
        return;
    }
    // What the cashier did since the push went, line by line and by quantity, is done again on
    // the order as it came back: the answer may hold another till's change of the same line, so
    // a line is known by what it is, not by how many of it there were.
    struct Moved {
        Json identity;
        double by = 0;
        CartItem line;
    };
    QList<Moved> moved;
    const auto note = [&](const CartItem& line, double by) {
        const Json identity = OrderJson::lineIdentity(lineKey(line));
        const auto it =
            std::find_if(moved.begin(), moved.end(), [&](const Moved& m) { return m.identity == identity; });
        if (it == moved.end()) {
            moved.append(Moved{identity, by, line});
        } else {
            it->by += by;
            if (by > 0)
                it->line = line; // a line added since is added as the cart now has it
        }
    };
    for (const CartItem& line : sent)
        note(line, -line.quantity);
    for (const CartItem& line : m_items)
        note(line, line.quantity);
    for (const Moved& change : moved) {
        double left = change.by;
        for (auto it = lines.begin(); it != lines.end() && std::abs(left) > 1e-9;) {
            if (OrderJson::lineIdentity(lineKey(*it)) != change.identity) {
                ++it;
            } else if (left > 0) {
                it->quantity += left;
                left = 0;
            } else {
                const double taken = std::min(it->quantity, -left);
                it->quantity -= taken;
                left += taken;
                it = it->quantity > 1e-9 ? std::next(it) : lines.erase(it);
            }
        }
        if (left > 1e-9) { // added since, or more of a line the order no longer holds
            CartItem added = change.line;
            added.quantity = left;
            lines.append(added);
        }
    }
    m_items = lines;
    notify();
}

QCoro::Task<bool> ActiveOrder::settleOrderWrites()
{
    QPointer<ActiveOrder> self(this);
    while (m_isSyncingOrder) {
        co_await SignalWait(this, &ActiveOrder::orderPushFinished);
        if (!self)
            co_return false;
    }
    if (!cartWrite())
        co_return true;
    co_await resolveUnknownWrite();
    co_return self && !cartWrite();
}

std::optional<ActiveOrder::OrderWrite> ActiveOrder::cartWrite() const
{
    return m_state.pendingWrites().orderWriteFor(m_activeOrderId, selectedTableId(), m_serviceType);
}

QCoro::Task<std::optional<bool>> ActiveOrder::resolveUnknownWrite()
{
    const std::optional<OrderWrite> write = cartWrite();
    if (!write)
        co_return false;
    // The cart takes what landed through adoptLandedWrite, whoever read it back.
    const std::optional<bool> landed = co_await m_state.pendingWrites().settleOrderWrite(write->reference);
    co_return landed;
}

void ActiveOrder::adoptLandedWrite(const OrderWrite& write, const Json& order)
{
    // Only the cart's own order, or a create made where the cart stands without one: its own, one
    // made at its table, or one of an earlier run at the counter, which a cart of new lines there
    // does not take over (the counter is no one order's place).
    const bool ofCart = write.orderId
        ? write.orderId == m_activeOrderId
        : !m_activeOrderId && write.kind == Kind::create && write.tableId == selectedTableId()
            && write.serviceType == m_serviceType && (write.sentThisRun || write.tableId || m_items.isEmpty());
    if (!ofCart)
        return;
    switch (write.kind) {
    case Kind::create:
    case Kind::update:
        if (write.kind == Kind::create && m_orderReference == write.reference)
            m_orderReference.clear();
        // Paid or voided since it landed: taken as the cart's status, the next push would reopen it.
        if (leaveEndedOrder(order))
            return;
        if (takesLandedLines(write, order)) {
            try {
                adoptOrder(order);       // the order as it now stands there, lines included
                applyOrderHeader(order); // not awaited: its customer's look-up may follow
                break;
            } catch (const OrderJson::NotASale& error) {
                // The cart was left on no order: nothing of it may be pushed back over that one.
                ToastService::error(QString::fromUtf8(error.what()));
                notify();
                return;
            } catch (const std::exception& error) {
                // Lines that cannot be read are not taken; the cart reads its order again.
                qCWarning(lcState).noquote()
                    << QStringLiteral("A landed write's lines cannot be read: ") + errorText(error);
                reloadCurrentOrder();
            }
        }
        if (write.kind == Kind::create) {
            m_activeOrderId = OrderJson::wholeOf(order, "id");
            m_placeSeen = m_state.pendingWrites().createsMade();
        }
        m_activeOrderStatus = StoredWord<OrderStatus>::fromStored(OrderJson::textOf(order, "status"));
        m_passCode = OrderJson::textOf(order, "passCode");
        // The cart's changes are made on what it last confirmed: the lines of its own write that
        // landed, not the order as it now stands, which may hold another till's lines the cart
        // does not show (its next push keeps them, as it makes its changes on the order). A write
        // not made from the lines the cart shows (an earlier visit's, an earlier run's) says
        // nothing of them: the cart keeps its base.
        if (const auto made = m_turnWrites.constFind(write.reference);
            OrderJson::shapeOf(buildOrderDocument()) == OrderJson::shapeOf(order)) {
            confirmOrder(order); // the cart shows the order as it stands
        } else if (made != m_turnWrites.constEnd()) {
            confirmOrder(order);
            m_confirmedShape["lines"] = *made;
        } else if (write.kind == Kind::create) {
            confirmOrder(order);
        }
        break;
    case Kind::voidOrder: m_activeOrderStatus = OrderStatus::voided; break;
    case Kind::clear:
    case Kind::remove: break;
    }
    notify();
}

void ActiveOrder::confirmOrder(const Json& order) { m_confirmedShape = OrderJson::shapeOf(order); }

QCoro::Task<ActiveOrder::PassEnd> ActiveOrder::readBeforeUpdate()
{
    QPointer<ActiveOrder> self(this);
    const int orderId = *m_activeOrderId;
    std::optional<Json> found;
    try {
        found = co_await m_state.api().fetchOrderById(orderId);
    } catch (const std::exception& error) {
        if (!self)
            co_return PassEnd::gone;
        // Not known: nothing goes over it now; the next change pushes the whole cart again.
        qCDebug(lcState).noquote() << QStringLiteral("Order %1 not read before its update: ").arg(orderId)
                + errorText(error);
        co_return PassEnd::stop;
    }
    if (!self)
        co_return PassEnd::gone;
    // An order no longer there refuses the update by itself; a cart standing on another order
    // now has just read it.
    if (!found || m_activeOrderId != orderId)
        co_return PassEnd::next;
    if (!OrderJson::isOrder(*found, orderId)) {
        qCWarning(lcState).noquote()
            << QStringLiteral("Order %1 read before its update is not that order").arg(orderId);
        co_return PassEnd::stop;
    }
    co_return leaveEndedOrder(*found) ? PassEnd::stop : PassEnd::next;
}

bool ActiveOrder::leaveEndedOrder(const Json& order)
{
    const std::optional<OrderStatus> ended = endedStatusOf(order);
    if (!ended)
        return false;
    // The cart's own sale paid it, or is paying it: that sale closes the cart itself.
    if (m_isCompletingSale || !m_heldSaleKey.isEmpty())
        return true;
    const bool voided = *ended == OrderStatus::voided;
    qCWarning(lcState).noquote() << QStringLiteral("Order %1 was %2 at another terminal; the cart leaves it unwritten")
                                        .arg(OrderJson::wholeOf(order, "id").value_or(-1))
                                        .arg(toText(*ended));
    // Its lines stay with the order they were on: none is pushed anywhere else.
    clearActiveOrder(); // notifies
    emit orderEndedElsewhere();
    ToastService::warning(
        ::tr(voided ? QStringLiteral("order_voided_elsewhere") : QStringLiteral("order_paid_elsewhere")));
    if (m_serviceType == ServiceType::dineIn && place().cartTable())
        place().refreshCartFloors(true); // not awaited: the floor plan shows the table as it now is
    return true;
}

bool ActiveOrder::takesLandedLines(const OrderWrite& write, const Json& order) const
{
    // A cart with no changes of its own takes what landed whole: read before it landed, it
    // shows less than the order now holds. One with changes keeps them: made on the lines of a
    // write of its own they are newer and go in its next push; made on an order read before
    // another write landed (an earlier visit's, a bill's, an earlier run's update), that push
    // makes them on the order as it stands, not the cart's older lines over what landed.
    const Json shown = OrderJson::shapeOf(buildOrderDocument());
    if (shown == OrderJson::shapeOf(order))
        return false; // the cart shows what landed already, with its own prices
    // Nothing of the cashier's is lost by taking the order whole: the cart holds no change since
    // what it last confirmed, or since the write that landed.
    const auto made = m_turnWrites.constFind(write.reference);
    if (shown == m_confirmedShape || (made != m_turnWrites.constEnd() && shown.value("lines", Json()) == *made))
        return true;
    // The cart holds changes of its own: only a create of an earlier run, which this cart's lines
    // were not made on, is taken whole. Any other write leaves them, to go on the order as it stands.
    return !write.sentThisRun && write.kind == Kind::create;
}

// The one difference from mayChangeWithCart: a void, clear or delete of the cart's order may end
// the cart's held sale instead of being refused by it. What the cart's earlier writes left unknown
// is read back first (a lost create may have made the order, a late update may still land); the
// sale is then settled as far as it can be without sending, lets go of the order only once the
// void is applied (orderActionEnded), and tells the cashier itself when it will not.
QCoro::Task<bool> ActiveOrder::beginOrderAction()
{
    QPointer<ActiveOrder> self(this);
    const bool settledCart = co_await settleOrderWrites();
    if (!self)
        co_return false;
    if (!settledCart) {
        ToastService::error(::tr(QStringLiteral("order_write_unknown")));
        co_return false;
    }
    if (!m_letHeldSaleGo)
        co_return true;
    const bool mayGoOn = co_await m_letHeldSaleGo();
    co_return self&& mayGoOn;
}

QCoro::Task<bool> ActiveOrder::mayChangeWithCart(QList<int> orderIds, PendingWrites::Purpose purpose)
{
    QPointer<ActiveOrder> self(this);
    const QString why = co_await whyNotWithCart(std::move(orderIds), purpose);
    if (!self)
        co_return false;
    if (!why.isEmpty())
        ToastService::error(::tr(why));
    co_return why.isEmpty();
}

QCoro::Task<QString> ActiveOrder::whyNotWithCart(QList<int> orderIds, PendingWrites::Purpose purpose)
{
    QPointer<ActiveOrder> self(this);
    const QString unknown = QStringLiteral("order_write_unknown");
    if (purpose == PendingWrites::Purpose::pay && !OrderJson::isSale(m_items))
        co_return QStringLiteral("cart_not_a_sale"); // nothing is paid for a line no sale can have
    // The change acts on the cart's order, which a late write must not overtake. A write read
    // back as landed is taken into the cart whole (adoptLandedWrite) before it goes on.
    const Json before = OrderJson::shapeOf(buildOrderDocument());
    const bool settledCart = co_await settleOrderWrites();
    if (!self || !settledCart)
        co_return unknown;
    // A sale at the counter makes its order itself: the counter's open order is read first, as
    // before the cart's own create, and the cart's lines go on it.
    if (purpose == PendingWrites::Purpose::pay && counterUnread()) {
        const PassEnd read = co_await findCounterOrder();
        if (!self || read != PassEnd::next)
            co_return unknown;
        if (m_activeOrderId)
            startOrderPush();
    }
    // The cashier took payment for the cart as it was shown, or chose the lines a split or move
    // writes from it: a change that has landed since is looked at before any money is, and
    // never written over by lines chosen without it.
    const bool choseFromCart = purpose == PendingWrites::Purpose::pay || purpose == PendingWrites::Purpose::split
        || purpose == PendingWrites::Purpose::move;
    if (choseFromCart && OrderJson::shapeOf(buildOrderDocument()) != before) {
        if (purpose == PendingWrites::Purpose::pay)
            co_return QStringLiteral("order_write_landed_check");
        co_return QStringLiteral("order_write_landed_look");
    }
    if (m_activeOrderId && !orderIds.contains(*m_activeOrderId))
        orderIds.append(*m_activeOrderId);
    PendingWrites& door = m_state.pendingWrites();
    const bool settledTable = co_await door.settleCreatesAt(selectedTableId());
    if (!self || !settledTable)
        co_return unknown;
    // A held sale owns its order until it ends: its lines are paid, or about to be.
    if (isSaleHeld())
        co_return QStringLiteral("sale_held_notice");
    co_return co_await door.whyNot(orderIds, purpose);
}

QCoro::Task<bool> ActiveOrder::sendOrderAction(OrderWrite::Kind kind, int orderId)
{
    QPointer<ActiveOrder> self(this);
    const QString refusedKey =
        kind == Kind::voidOrder ? QStringLiteral("order_void_refused") : QStringLiteral("order_write_refused");
    OrderWrite write;
    write.kind = kind;
    write.reference = PendingWrites::newReference();
    write.orderId = orderId;
    write.tableId = selectedTableId();
    write.serviceType = m_serviceType;
    try {
        co_await m_state.pendingWrites().send(write, Json());
        co_return true;
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        if (nothingApplied(error)) {
            // The cashier reads the back office's reason in the interface language; the raw
            // answer goes to the log.
            const auto* refusal = dynamic_cast<const ApiError*>(&error);
            const QString raw = refusal ? refusal->message() : errorText(error);
            qCWarning(lcState).noquote() << QStringLiteral("A write of order %1 was refused: ").arg(orderId) + raw;
            const QString why = ShownText::reason(raw);
            ToastService::error(ShownText::withDetail(::tr(refusedKey), why.isEmpty() ? ShownText::message(raw) : why));
            co_return false;
        }
    }
    // The answer was lost: what the back office holds tells.
    const std::optional<bool> landed = co_await m_state.pendingWrites().settleOrderWrite(write.reference);
    if (!self)
        co_return false;
    if (!landed)
        ToastService::error(::tr(QStringLiteral("order_write_unknown")));
    else if (!*landed)
        ToastService::error(::tr(refusedKey));
    co_return landed.value_or(false);
}

ActiveOrder::SaleInProgress::SaleInProgress(ActiveOrder& order) : m_order(&order) { order.m_isCompletingSale = true; }

ActiveOrder::SaleInProgress::~SaleInProgress()
{
    if (m_order)
        m_order->m_isCompletingSale = false;
}
