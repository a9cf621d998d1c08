#include "l10n/app_localizations.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/tables/tables.h"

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
using Kind = ActiveOrder::OrderWrite::Kind;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
} // namespace

QString ActiveOrder::newWriteReference() { return QStringLiteral("POS-") + QUuid::createUuid().toString(QUuid::Id128); }

QString ActiveOrder::takeOrderReference()
{
    // A create of another place still awaited owns its reference: found again by it, it must
    // not find this cart's order instead.
    if (const OrderWrite* held = m_state.pendingWrites().outbox().findOrderWrite(orderReference);
        held && (held->tableId != selectedTableId() || held->serviceType != serviceType))
        orderReference.clear();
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
            const std::optional<OrderWrite> write = cartWrite();
            const bool pushed = write && (write->kind == Kind::create || write->kind == Kind::update);
            if (pushed && !m_isCompletingSale && !m_state.saleCompletion().saleIsHeld())
                startOrderPush();
        });
    }
    // Soon enough to pick up a late answer, never faster than the window it waits out.
    m_writeCheck->start(std::clamp(m_state.pendingWrites().window() / 4, 500, 15000));
}

QCoro::Task<bool> ActiveOrder::settleOrderWrites()
{
    QPointer<ActiveOrder> self(this);
    while (m_isSyncingOrder) {
        co_await qCoro(this, &ActiveOrder::orderPushFinished);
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
    return m_state.pendingWrites().orderWriteFor(activeOrderId, selectedTableId(), serviceType);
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
    // Only the cart's own order, or a create made where the cart stands without one.
    const bool ofCart = write.orderId ? write.orderId == activeOrderId
                                      : !activeOrderId && write.kind == Kind::create
            && write.tableId == selectedTableId() && write.serviceType == serviceType;
    if (!ofCart)
        return;
    switch (write.kind) {
    case Kind::create:
        activeOrderId = OrderJson::wholeOf(order, "id");
        if (orderReference == write.reference)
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

QCoro::Task<bool> ActiveOrder::sendOrderAction(OrderWrite::Kind kind, int orderId)
{
    QPointer<ActiveOrder> self(this);
    const QDateTime sentAt = DateHelper::nowUtc();
    QString reference;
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
            // The cashier reads the back office's reason in the interface language; the raw
            // answer goes to the log.
            const auto* refusal = dynamic_cast<const ApiError*>(&error);
            const QString raw = refusal ? refusal->message() : errorText(error);
            qCWarning(lcState).noquote() << QStringLiteral("A write of order %1 was refused: ").arg(orderId) + raw;
            const QString why = ShownText::reason(raw);
            ToastService::error(ShownText::withDetail(::tr(refusedKey), why.isEmpty() ? ShownText::message(raw) : why));
            co_return false;
        }
        qCWarning(lcState).noquote()
            << QStringLiteral("The back office did not answer a write of order %1: ").arg(orderId) + errorText(error);
        OrderWrite write;
        write.kind = kind;
        write.sentAt = sentAt;
        write.reference = newWriteReference();
        write.orderId = orderId;
        write.tableId = selectedTableId();
        write.serviceType = serviceType;
        m_state.pendingWrites().holdOrderWrite(write);
        reference = write.reference;
    }
    const std::optional<bool> landed = co_await m_state.pendingWrites().settleOrderWrite(reference);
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
