#include "l10n/app_localizations.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order.h"
#include "state/order_json.h"
#include "state/pos_state.h"
#include "state/sale_completion.h"
#include "state/tables.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <QUuid>

// The one rule for the cart's writes to its order (the push's create and updates, void, clear,
// delete): one at a time, and an answer that was lost is read back before anything else goes,
// for a request that timed out here may still be applied there. Until the read-back tells, the
// cart's changes stay local and nothing is shown as done.

namespace {
using Json = nlohmann::ordered_json;
using Kind = ActiveOrder::UnknownWrite::Kind;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// What the back office holds of a write whose reply was lost.
struct ReadBack {
    std::optional<Json> landed; // the order as that write left it (an empty object for a delete)
    bool gone = false;          // the order is no longer there
};

// Whether an order read back shows this very write, not one that merely looks like it and may
// still be on its way.
bool showsWrite(const ActiveOrder::UnknownWrite& write, const Json& current)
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

// Throws when the back office cannot be read or answers with another order.
QCoro::Task<ReadBack> readBack(ApiService& api, ActiveOrder::UnknownWrite write)
{
    ReadBack found;
    if (write.kind == Kind::create) {
        const QList<Json> orders = co_await api.fetchOrders();
        for (const Json& order : orders) {
            if (OrderJson::isOrder(order) && OrderJson::textOf(order, "transactionNumber") == write.reference) {
                found.landed = order;
                break;
            }
        }
        co_return found;
    }
    const std::optional<Json> current = co_await api.fetchOrderById(*write.orderId);
    if (!current) {
        found.gone = true;
        if (write.kind == Kind::remove)
            found.landed = Json::object();
    } else if (!OrderJson::isOrder(*current, write.orderId)) {
        throw std::runtime_error("the read-back is not the order");
    } else if (showsWrite(write, *current)) {
        found.landed = *current;
    }
    co_return found;
}
} // namespace

QString ActiveOrder::newWriteReference() { return QStringLiteral("POS-") + QUuid::createUuid().toString(QUuid::Id128); }

QString ActiveOrder::takeOrderReference()
{
    if (orderReference.isEmpty())
        orderReference = newWriteReference();
    return orderReference;
}

void ActiveOrder::scheduleWriteCheck()
{
    if (!m_writeCheck) {
        m_writeCheck = new QTimer(this);
        m_writeCheck->setSingleShot(true);
        m_writeCheck->setTimerType(Qt::PreciseTimer);
        connect(m_writeCheck, &QTimer::timeout, this, [this] {
            // A cart being paid, or whose sale is held, is not pushed: its sale owns the order.
            const bool pushed =
                unknownWrite && (unknownWrite->kind == Kind::create || unknownWrite->kind == Kind::update);
            if (pushed && !m_isCompletingSale && !m_state.saleCompletion().saleIsHeld())
                startOrderPush();
        });
    }
    // Soon enough to pick up a late answer, never faster than the window it waits out.
    m_writeCheck->start(std::clamp(m_state.saleCompletion().unknownOutcomeWait() / 4, 500, 15000));
}

QCoro::Task<bool> ActiveOrder::settleOrderWrites()
{
    QPointer<ActiveOrder> self(this);
    while (m_isSyncingOrder) {
        co_await qCoro(this, &ActiveOrder::orderPushFinished);
        if (!self)
            co_return false;
    }
    if (!unknownWrite)
        co_return true;
    co_await resolveUnknownWrite();
    co_return self && !unknownWrite;
}

QCoro::Task<std::optional<bool>> ActiveOrder::resolveUnknownWrite()
{
    QPointer<ActiveOrder> self(this);
    if (!unknownWrite)
        co_return false;
    const UnknownWrite write = *unknownWrite;
    // A write of an order the cart has left is that order's; the cart's own writes go on.
    if (write.tableId != selectedTableId() || write.serviceType != serviceType
        || (write.orderId && write.orderId != activeOrderId)) {
        unknownWrite.reset();
        if (write.kind == Kind::create)
            orderReference.clear();
        co_return false;
    }
    const bool windowPassed =
        write.sentAt.msecsTo(DateHelper::nowUtc()) >= m_state.saleCompletion().unknownOutcomeWait();
    ReadBack found;
    try {
        found = co_await readBack(m_state.api(), write);
        if (!self)
            co_return std::nullopt;
    } catch (const std::exception& error) {
        if (self)
            qCWarning(lcState).noquote() << QStringLiteral("The order's last write could not be read back: ")
                    + errorText(error);
        co_return std::nullopt;
    }
    const std::optional<Json>& landed = found.landed;
    if (!landed) {
        if (!windowPassed && !found.gone)
            co_return std::nullopt;
        unknownWrite.reset(); // not applied, and past the time a late one could still land
        co_return false;
    }
    unknownWrite.reset();
    const Json& order = *landed;
    switch (write.kind) {
    case Kind::create:
        activeOrderId = OrderJson::wholeOf(order, "id");
        orderReference.clear();
        [[fallthrough]];
    case Kind::update:
        activeOrderStatus = StoredWord<OrderStatus>::fromStored(OrderJson::textOf(order, "status"));
        passCode = OrderJson::textOf(order, "passCode");
        m_confirmedShape = OrderJson::shapeOf(order);
        break;
    case Kind::voidOrder: activeOrderStatus = OrderStatus::voided; break;
    case Kind::clear:
    case Kind::remove: break;
    }
    notify();
    co_return true;
}

QCoro::Task<bool> ActiveOrder::beginOrderAction()
{
    QPointer<ActiveOrder> self(this);
    // What the cart's earlier writes left unknown is read back first: a lost create may have
    // made the order, a late update may still land.
    if (!co_await settleOrderWrites()) {
        if (self)
            ToastService::error(::tr(QStringLiteral("order_write_unknown")));
        co_return false;
    }
    if (!self)
        co_return false;
    // A held sale of the order lets go of it only once the action is applied, so that its
    // resend cannot turn a void into an invoice, and a refused void leaves the sale held.
    const bool mayGoOn = co_await m_state.saleCompletion().beginCancelHeldSale();
    co_return mayGoOn;
}

QCoro::Task<bool> ActiveOrder::sendOrderAction(UnknownWrite::Kind kind, int orderId)
{
    QPointer<ActiveOrder> self(this);
    const QDateTime sentAt = DateHelper::nowUtc();
    const QString refusedKey =
        kind == Kind::voidOrder ? QStringLiteral("order_void_refused") : QStringLiteral("order_write_refused");
    try {
        if (kind == Kind::voidOrder)
            co_await m_state.api().voidOrder(orderId);
        else if (kind == Kind::clear)
            co_await m_state.api().clearOrderItems(orderId);
        else
            co_await m_state.api().deleteOrder(orderId);
        co_return true;
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        if (nothingApplied(error)) {
            const auto* refusal = dynamic_cast<const ApiError*>(&error);
            ToastService::error(::tr(refusedKey) + QStringLiteral(" ")
                                + (refusal ? refusal->message() : errorText(error)));
            co_return false;
        }
        qCWarning(lcState).noquote()
            << QStringLiteral("The back office did not answer a write of order %1: ").arg(orderId) + errorText(error);
        UnknownWrite write;
        write.kind = kind;
        write.sentAt = sentAt;
        write.orderId = orderId;
        write.tableId = selectedTableId();
        write.serviceType = serviceType;
        unknownWrite = write;
    }
    const std::optional<bool> landed = co_await resolveUnknownWrite();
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
