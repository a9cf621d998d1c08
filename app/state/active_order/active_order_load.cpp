#include "state/active_order/active_order.h"

#include "models/json_read.h"
#include "models/money_rounding.h"
#include "models/record_error.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "state/catalogue/catalogue.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>
#include <utility>

// Orders read back from the back office become cart lines again: a modifier row follows its
// line, its name marked with "└". Table, order-pass and service-type loads share this reading.

namespace {
using Json = nlohmann::ordered_json;

QString withoutExceptionPrefix(const std::exception& error)
{
    return QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
}

} // namespace

QList<CartItem> ActiveOrder::readOrderLines(const Json& orderItems, QList<CartItem>* built) const
{
    QList<CartItem> scratch;
    QList<CartItem>& lines = built ? *built : scratch;
    lines.clear();
    if (orderItems.is_null())
        return lines;
    if (!orderItems.is_array())
        JsonRead::fail("orderItems", "a list", orderItems);
    // Before any line is built: an order too long or of a line no sale can have goes no further.
    OrderJson::requireSale(orderItems);
    for (const Json& row : orderItems) {
        if (!row.is_object())
            JsonRead::fail("orderItems", "a list of objects", row);
        const QString name = OrderJson::textOrNone(row, "productName").value_or(QString());
        const int productId = OrderJson::wholeOrNone(row, "productId").value_or(0);
        const double unitPrice = OrderJson::numberOr(row, "unitPrice", 0);
        if (OrderJson::isModifierRow(name) && !lines.isEmpty()) {
            CartItemModifier modifier;
            modifier.productId = productId;
            modifier.name = OrderJson::modifierName(name);
            modifier.price = unitPrice;
            lines.last().selectedModifiers.append(modifier);
            continue;
        }
        CartItem line;
        line.product = m_state.catalogue().resolveProductWithParent(productId, name, unitPrice);
        line.quantity = OrderJson::numberOr(row, "quantity", 1);
        line.printedQuantity = OrderJson::numberOr(row, "printedQuantity", 0);
        line.discountType = StoredWord<DiscountType>::fromStored(
            OrderJson::textOrNone(row, "discountType").value_or(toText(DiscountType::percentage)));
        line.discountValue = OrderJson::numberOr(row, "discountValue", 0);
        line.comment = OrderJson::textOrNone(row, "comment");
        line.productStockItemId = OrderJson::wholeOrNone(row, "productStockItemId");
        line.serialNumber = OrderJson::textOrNone(row, "serialNumber");
        line.lotBatchNumber = OrderJson::textOrNone(row, "lotBatchNumber");
        const auto expiry = row.find("expirationDate");
        if (expiry != row.end() && expiry->is_string())
            line.expirationDate = JsonRead::parseIsoDateTime(QString::fromStdString(expiry->get<std::string>()));
        lines.append(line);
    }
    return lines;
}

void ActiveOrder::adoptOrder(const Json& order)
{
    const auto rows = order.find("orderItems");
    const Json none;
    const Json& items = rows != order.end() ? *rows : none;
    try {
        OrderJson::requireSale(items);
    } catch (const OrderJson::NotASale&) {
        // Neither shown nor paid, nor written over by the cart's next push: the cart stands on
        // no order, empty, and the load that read it says why.
        m_activeOrderId.reset();
        m_activeOrderStatus.reset();
        m_passCode.reset();
        m_confirmedShape = Json();
        emptyCart();
        throw;
    }
    m_activeOrderId = OrderJson::wholeOrNone(order, "id");
    m_activeOrderStatus = StoredWord<OrderStatus>::fromStored(OrderJson::textOrNone(order, "status"));
    forgetCartChanges(); // the cart is the order as read now
    readOrderLines(items, &m_items);
    confirmOrder(order);
    adoptHeldSaleOf(order); // a sale of this order still in the outbox keeps it from edits
}

void ActiveOrder::adoptHeldSaleOf(const Json& order)
{
    const PendingWrites::HeldSale* entry = m_state.pendingWrites().heldSaleOfOrder(
        OrderJson::wholeOf(order, "id"), OrderJson::textOf(order, "transactionNumber").value_or(QString()));
    if (entry)
        m_heldSaleKey = entry->key;
}

// The order discount first (a wrong value fails the load), then the customer and the points
// redeemed, whose look-up may fail without failing the load. What the order does not set keeps
// what the store held.
QCoro::Task<void> ActiveOrder::applyOrderHeader(Json order)
{
    const double value = OrderJson::numberOr(order, "discountValue", 0);
    m_discountType = StoredWord<DiscountType>::fromStored(
        OrderJson::textOrNone(order, "discountType").value_or(toText(DiscountType::percentage)));
    if (discountKind() == DiscountType::percentage) {
        m_discountPercentage = value;
        m_fixedDiscountAmount = 0;
    } else {
        m_fixedDiscountAmount = value;
        m_discountPercentage = 0;
    }

    QPointer<ActiveOrder> self(this);
    const quint64 turn = m_cartTurn;
    try {
        const std::optional<int> customerId = OrderJson::wholeOrNone(order, "customerId");
        if (!customerId || *customerId <= 0)
            co_return;
        const std::optional<CustomerModel> customer = co_await m_state.api().fetchCustomerModelById(*customerId);
        if (!self || !customer || turn != m_cartTurn)
            co_return;
        m_selectedCustomer = customer;
        const int points = int(OrderJson::numberOr(order, "loyaltyPointsRedeemed", 0));
        if (points >= 1) {
            m_loyaltyPointsRedeemed = points;
            const auto amount = order.find("loyaltyPointsDiscountAmount");
            m_loyaltyDiscountAmount = amount != order.end() && amount->is_number()
                ? amount->get<double>()
                : roundMoney(points * m_state.settings().pointRedemptionRate,
                             m_state.profile().baseFormat.decimalPlaces);
        }
    } catch (const std::exception&) {
        // The order stays loaded without its customer.
    }
}

QCoro::Task<void> ActiveOrder::loadPendingOrderForServiceType(ServiceType type)
{
    QPointer<ActiveOrder> self(this);
    _beginOrderLoad([this, type]() { loadPendingOrderForServiceType(type); });
    const quint64 turn = beginCartRead();
    try {
        const std::optional<Json> order = co_await m_state.api().fetchPendingOrderByServiceType(toText(type));
        if (!self || readOvertaken(turn))
            co_return;
        // Lines rung on no order while the counter was unread go onto the open order found, as
        // the cart's own push would have put them: handed on as a create, they would be a second.
        const bool taken = order && type == m_serviceType && counterUnread() && m_changeSeq > m_pushedSeq
            && takeCounterOrder(*order) == PassEnd::next && m_activeOrderId;
        if (!taken)
            keepUnpushedChanges(); // only now: a load that fails leaves the cart as it stands
        if (!order) {
            m_activeOrderId.reset();
            m_activeOrderStatus.reset();
            emptyCart(); // the read's own outcome: updates that came meanwhile are still to read
        } else {
            if (!taken)
                adoptOrder(*order);
            co_await applyOrderHeader(*order);
            if (!self || readOvertaken(turn))
                co_return;
        }
        m_counterUnread = false;
        m_orderLoadError.reset();
        if (taken)
            startOrderPush();
    } catch (const std::exception& error) {
        if (!self || readOvertaken(turn))
            co_return;
        // The cart and its order stay: emptied, the next push would open a second order.
        _orderLoadFailed("Error loading pending order for service type: ", error);
        m_counterUnread = true; // the cart's next new order there reads it first
    }
    _endOrderLoad();
}

QCoro::Task<void> ActiveOrder::reloadCurrentOrder()
{
    if (m_serviceType == ServiceType::dineIn) {
        if (!place().cartTable()) {
            co_await place().refreshCartFloors(false);
            co_return;
        }
        const TableModel table = *place().cartTable();
        place().refreshCartFloors(true); // not awaited
        co_await place().selectCartTable(table, std::nullopt);
    } else if (m_serviceType == ServiceType::orderPass) {
        if (m_passCode && !m_passCode->isEmpty())
            co_await loadOrderByPassCode(*m_passCode);
    } else {
        co_await loadPendingOrderForServiceType(m_serviceType);
    }
}

QCoro::Task<void> ActiveOrder::loadTableOrder(TableModel table, std::optional<int> forceOrderId)
{
    QPointer<ActiveOrder> self(this);
    resetOrderLoad([this, table, forceOrderId]() { place().selectCartTable(table, forceOrderId); });
    keepUnpushedChanges();
    m_activeOrderId.reset();
    m_activeOrderStatus.reset();
    m_passCode.reset();
    clearCart(); // notifies: the floor plan closes before the first wait
    const quint64 turn = beginCartRead();

    try {
        // A server error here raises rather than reading as "no order": an empty table would
        // make the next push create a second order on it.
        std::optional<Json> order;
        if (forceOrderId)
            order = co_await m_state.api().fetchOrderById(*forceOrderId);
        else
            order = co_await m_state.api().fetchPendingOrderByTable(table.id);
        if (!self || readOvertaken(turn))
            co_return;
        if (order) {
            m_state.pendingWrites().learnOrder(*order);
            adoptOrder(*order);
            m_waitingNumber = m_activeOrderId ? place().waitingNumberOf(*m_activeOrderId) : std::nullopt;
            const QString type = OrderJson::textOrNone(*order, "serviceType").value_or(QString());
            const std::optional<ServiceType> onTable = serviceTypeOfLabel(type);
            if (onTable == ServiceType::dineIn || onTable == ServiceType::orderPass)
                m_serviceType = *onTable;
            m_passCode = OrderJson::textOrNone(*order, "passCode");
            co_await applyOrderHeader(*order);
            if (!self || readOvertaken(turn))
                co_return;
        }
        m_orderLoadError.reset();
    } catch (const std::exception& error) {
        if (!self || readOvertaken(turn))
            co_return;
        _orderLoadFailed("Error loading table details: ", error);
        m_tableLoadFailed = true;
    }
    _endOrderLoad();
}

QCoro::Task<bool> ActiveOrder::loadOrderByPassCode(QString code)
{
    QPointer<ActiveOrder> self(this);
    _beginOrderLoad([this, code]() { loadOrderByPassCode(code); });
    const quint64 turn = beginCartRead();
    try {
        const std::optional<Json> order = co_await m_state.api().fetchOrderByPassCode(code);
        if (!self || readOvertaken(turn))
            co_return false;
        if (!order) {
            _endOrderLoad();
            co_return false;
        }
        keepUnpushedChanges();
        m_passCode = OrderJson::textOrNone(*order, "passCode");
        m_serviceType = ServiceType::orderPass;
        place().leaveCartTable();
        adoptOrder(*order);
        co_await applyOrderHeader(*order);
        if (!self || readOvertaken(turn))
            co_return false;
        m_orderLoadError.reset();
        _endOrderLoad();
        co_return true;
    } catch (const std::exception& error) {
        if (!self || readOvertaken(turn))
            co_return false;
        _orderLoadFailed("Error loading order by passcode: ", error);
    }
    _endOrderLoad();
    co_return false;
}

void ActiveOrder::_beginOrderLoad(std::function<void()> retry)
{
    resetOrderLoad(std::move(retry));
    notify();
}

void ActiveOrder::resetOrderLoad(std::function<void()> retry)
{
    m_isLoadingOrder = true;
    m_orderLoadError.reset();
    m_orderLoadTimedOut = false;
    m_tableLoadFailed = false;
    m_orderLoadRetry = std::move(retry);
}

void ActiveOrder::_orderLoadFailed(const char* what, const std::exception& error)
{
    qCDebug(lcState).noquote() << QString::fromLatin1(what) + QString::fromUtf8(error.what());
    m_orderLoadError = withoutExceptionPrefix(error);
    const auto* network = dynamic_cast<const NetworkError*>(&error);
    m_orderLoadTimedOut = network && network->kind() == NetworkError::Kind::timeout;
}

void ActiveOrder::_endOrderLoad()
{
    m_isLoadingOrder = false;
    m_landedTurn = std::exchange(m_loadingTurn, 0);
    notify();
}

quint64 ActiveOrder::beginCartRead()
{
    m_placeSeen = m_state.pendingWrites().createsMade(); // whatever a create made by now, the read shows
    m_loadingTurn = ++m_cartTurn;
    return m_cartTurn;
}

bool ActiveOrder::readOvertaken(quint64 turn)
{
    if (turn == m_cartTurn)
        return false;
    if (m_loadingTurn == turn) {
        m_loadingTurn = 0;
        m_isLoadingOrder = false;
        notify();
    }
    return true;
}

void ActiveOrder::retryOrderLoad()
{
    // The retry clears the failure as it starts, and with it the stored retry: run a copy.
    if (const std::function<void()> retry = m_orderLoadRetry)
        retry();
}

void ActiveOrder::dismissOrderLoadError()
{
    m_orderLoadError.reset();
    m_orderLoadRetry = nullptr;
    if (!m_tableLoadFailed) {
        notify();
        return;
    }
    // The table's cart was emptied before its order could be read. Left on the table, the next
    // product would open a second order beside the one the back office holds: the cashier goes
    // back to the floor plan, as before the tap.
    m_tableLoadFailed = false;
    place().leaveCartTable();
    m_serviceType = ServiceType::dineIn;
    clearActiveOrder(); // notifies
}

void ActiveOrder::beginTableOrdersRead()
{
    m_isLoadingOrder = true;
    m_loadingTurn = 0; // no read of the cart's own
    notify();
}

void ActiveOrder::endTableOrdersRead()
{
    m_isLoadingOrder = false;
    notify();
}

void ActiveOrder::tableOrdersReadFailed(const QString& error, std::function<void()> retry)
{
    qCDebug(lcState).noquote() << QStringLiteral("Error reading the tables before the table's order: ") + error;
    m_isLoadingOrder = false;
    m_orderLoadError = error;
    m_orderLoadTimedOut = error.startsWith(NetworkError::kindName(NetworkError::Kind::timeout));
    m_tableLoadFailed = false; // the cart still holds the table's order
    m_orderLoadRetry = std::move(retry);
    notify();
}
