#include "state/pending_writes/pending_writes.h"

#include "l10n/app_localizations.h"
#include "models/order_status.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/preference_store/preference_store.h"
#include "state/sale_completion/sale_completion.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;
using Kind = SaleOutbox::OrderWrite::Kind;

// What the back office holds of a write whose reply was lost.
struct ReadBack {
    std::optional<Json> landed; // the order as that write left it (an empty object for a delete)
    bool gone = false;          // the order is no longer there
};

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

PendingWrites::PendingWrites(PosState& state) : QObject(&state), m_state(state) { }

PendingWrites::~PendingWrites() = default;

SaleOutbox& PendingWrites::outbox()
{
    if (!m_outbox) {
        m_outbox = std::make_unique<SaleOutbox>(m_state.preferences().folder());
        // Writes a restart found unsettled are read back before the window can pass unseen.
        if (!m_outbox->orderWrites().isEmpty())
            scheduleSettle();
    }
    return *m_outbox;
}

bool PendingWrites::windowPassed(const std::optional<QDateTime>& sentAt) const
{
    return !sentAt || !sentAt->isValid() || sentAt->msecsTo(DateHelper::nowUtc()) >= m_windowMs;
}

bool PendingWrites::holdOrderWrite(const OrderWrite& write)
{
    const bool kept = outbox().putOrderWrite(write);
    if (!kept)
        qCWarning(lcState).noquote() << QStringLiteral("An order write that may still land is kept in memory only: ")
                + write.reference;
    return kept;
}

void PendingWrites::dropOrderWrite(const QString& reference) { outbox().removeOrderWrite(reference); }

std::optional<PendingWrites::OrderWrite>
PendingWrites::orderWriteFor(std::optional<int> orderId, std::optional<int> tableId, ServiceType serviceType) const
{
    if (!m_outbox)
        return std::nullopt;
    for (const OrderWrite& write : m_outbox->orderWrites()) {
        const bool ofOrder = orderId && write.orderId == orderId;
        const bool createHere =
            !orderId && write.kind == Kind::create && write.tableId == tableId && write.serviceType == serviceType;
        if (ofOrder || createHere)
            return write;
    }
    return std::nullopt;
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

QCoro::Task<std::optional<bool>> PendingWrites::settleOrderWrite(QString reference)
{
    QPointer<PendingWrites> self(this);
    const OrderWrite* held = outbox().findOrderWrite(reference);
    if (!held)
        co_return false;
    const OrderWrite write = *held;
    ReadBack found;
    try {
        if (write.kind == Kind::create) {
            found.landed = co_await findOrderByReference(write.reference);
        } else {
            const std::optional<Json> current = co_await m_state.api().fetchOrderById(*write.orderId);
            if (!current) {
                found.gone = true;
                if (write.kind == Kind::remove)
                    found.landed = Json::object();
            } else if (!OrderJson::isOrder(*current, write.orderId)) {
                throw std::runtime_error("the read-back is not the order");
            } else if (showsWrite(write, *current)) {
                found.landed = *current;
            }
        }
    } catch (const std::exception& error) {
        if (self)
            qCWarning(lcState).noquote() << QStringLiteral("The order's last write could not be read back: ")
                    + QString::fromUtf8(error.what());
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!outbox().findOrderWrite(reference))
        co_return false; // settled meanwhile by another read-back, which told its outcome
    if (!found.landed) {
        if (!windowPassed(write.sentAt) && !found.gone)
            co_return std::nullopt;
        dropOrderWrite(reference); // not applied, and past the time a late one could still land
        co_return false;
    }
    dropOrderWrite(reference);
    emit orderWriteLanded(write, *found.landed);
    co_return true;
}

QCoro::Task<void> PendingWrites::settleOrderWrites()
{
    QPointer<PendingWrites> self(this);
    if (m_settling)
        co_return;
    m_settling = true;
    const QList<OrderWrite> writes = outbox().orderWrites();
    for (const OrderWrite& write : writes) {
        co_await settleOrderWrite(write.reference);
        if (!self)
            co_return;
    }
    m_settling = false;
    if (!outbox().orderWrites().isEmpty())
        scheduleSettle();
}

void PendingWrites::scheduleSettle()
{
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        m_settleTimer->setTimerType(Qt::PreciseTimer);
        connect(m_settleTimer, &QTimer::timeout, this, [this] { settleOrderWrites(); });
    }
    // Soon enough to pick up a late answer, never faster than the window it waits out.
    m_settleTimer->start(std::clamp(m_windowMs / 4, 500, 15000));
}

QCoro::Task<bool> PendingWrites::askBeforeChanging(QList<int> orderIds, bool cartsOrder)
{
    QPointer<PendingWrites> self(this);
    const QString why = co_await whyNotChange(orderIds, cartsOrder);
    if (!self)
        co_return false;
    if (!why.isEmpty())
        ToastService::error(::tr(why));
    co_return why.isEmpty();
}

QCoro::Task<QString> PendingWrites::whyNotChange(QList<int> orderIds, bool cartsOrder)
{
    QPointer<PendingWrites> self(this);
    const QString unknown = QStringLiteral("order_write_unknown");
    ActiveOrder& order = m_state.order();
    if (cartsOrder) {
        // The cart's push in flight and its write whose answer was lost come first: the
        // operation writes the cart's lines, which must not be overtaken by a late one.
        const bool settled = co_await order.settleOrderWrites();
        if (!self)
            co_return unknown;
        if (!settled)
            co_return unknown;
        if (order.activeOrderId && !orderIds.contains(*order.activeOrderId))
            orderIds.append(*order.activeOrderId);
    }
    // A held sale owns its order until it ends: its lines are paid, or about to be.
    const bool held = (cartsOrder && m_state.saleCompletion().saleIsHeld())
        || std::any_of(orderIds.begin(), orderIds.end(), [this](int id) { return outbox().findOrder(id) != nullptr; });
    if (held)
        co_return QStringLiteral("sale_held_notice");
    for (int id : orderIds) {
        for (;;) {
            const std::optional<OrderWrite> write = orderWriteFor(id, std::nullopt, ServiceType::dineIn);
            if (!write)
                break;
            const std::optional<bool> landed = co_await settleOrderWrite(write->reference);
            if (!self || !landed)
                co_return unknown;
        }
    }
    co_return QString();
}
