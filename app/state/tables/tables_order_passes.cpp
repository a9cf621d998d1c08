/*
 * Making a pass runs a one-step create operation through the pending-writes queue, or finishes one
 * still owed, then hands the resulting order to the cart and prints its ticket. The cart has to
 * take the order before the ticket is built, because the ticket reads its number from there. The
 * list of open passes is then read again from the back office and replaced as a whole. Work
 * resumed after a wait checks that the tables object still exists before it touches members.
 */
#include "state/tables/tables.h"

#include "models/discount_type.h"
#include "models/json_read.h"
#include "models/order_status.h"
#include "models/payment_kind.h"
#include "models/service_type.h"
#include "printing/order_pass_ticket_layout.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/active_order/active_order.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"

#include <QPointer>

// Order passes: an empty order-pass order whose printed ticket carries the pass code and a QR
// code leading to the web-ordering site, where guests fill the order themselves.

namespace {
using Json = nlohmann::ordered_json;

// Keeps an order only when its service type reads as an order pass and its status is pending or
// billing. An order lacking either field, or whose status is not a text, counts as not active
// instead of failing the whole list.
bool isActivePass(const Json& order)
{
    const auto type = order.find("serviceType");
    const auto status = order.find("status");
    if (type == order.end() || status == order.end() || !status->is_string())
        return false;
    // A service type that is not a string is compared in its text form, while the status above
    // must be a real string.
    const QString typeText =
        type->is_string() ? QString::fromStdString(type->get<std::string>()) : JsonRead::textForm(*type);
    const std::optional<OrderStatus> s = fromText<OrderStatus>(QString::fromStdString(status->get<std::string>()));
    // An empty status equals neither value, so a status text that gives none drops the order.
    return serviceTypeOfLabel(typeText) == ServiceType::orderPass
        && (s == OrderStatus::pending || s == OrderStatus::billing);
}
} // namespace

QString Tables::orderPassLink(const QString& baseUrl, const QString& passCode)
{
    return OrderPassTicketLayout::orderPassLink(baseUrl, passCode);
}

// The body of the create step. With no lines every sum starts at zero, and the null table keeps
// the pass off the floor plan's tables.
Json Tables::newOrderPassDocument() const
{
    Json order = Json::object();
    order["cashierId"] = m_state.session().cashierId.toStdString();
    order["paymentMethod"] = toText(PaymentKind::orderPass).toStdString();
    order["serviceType"] = toText(ServiceType::orderPass).toStdString();
    order["tableId"] = nullptr;
    order["status"] = toText(OrderStatus::pending).toStdString();
    order["paidAmount"] = 0;
    order["discountType"] = toText(DiscountType::percentage).toStdString();
    order["discountValue"] = 0;
    order["discountAmount"] = 0;
    order["taxAmount"] = 0;
    order["subTotal"] = 0;
    order["items"] = Json::array();
    return order;
}

// Takes the order number from the cart's active order, not from a parameter, so startOrderPass
// must have run first. The amounts and the item list stay empty, as on the order itself.
Json Tables::orderPassTicketDocument(const QString& code) const
{
    Json ticket = Json::object();
    ticket["storeName"] = m_state.profile().active.storeName.toStdString();
    const std::optional<int> orderId = m_state.order().activeOrderId();
    // Order 57 prints as "#57"; without an active order the number is left blank.
    ticket["orderNumber"] = orderId ? QStringLiteral("#%1").arg(*orderId).toStdString() : std::string();
    ticket["orderDate"] = DateHelper::nowUtc().toUTC().toString(Qt::ISODateWithMs).toStdString();
    ticket["paymentMethod"] = toText(PaymentKind::orderPass).toStdString();
    ticket["serviceType"] = toText(ServiceType::orderPass).toStdString();
    ticket["passCode"] = code.toStdString();
    ticket["rawUrl"] = orderPassLink(m_dineInWebOrderBaseUrl, code).toStdString();
    ticket["cashierId"] = m_state.session().cashierId.toStdString();
    ticket["storeAddress"] = m_state.profile().active.storeAddress.toStdString();
    ticket["storePhone"] = m_state.profile().active.storePhone.toStdString();
    ticket["receiptFooter"] = m_state.profile().active.receiptFooter.toStdString();
    ticket["subTotal"] = 0;
    ticket["discountAmount"] = 0;
    ticket["taxAmount"] = 0;
    ticket["totalAmount"] = 0;
    ticket["receiptItems"] = Json::array();
    return ticket;
}

// The code is taken by value so that the coroutine holds its own copy across the wait.
QCoro::Task<bool> Tables::printOrderPassTicket(QString code)
{
    Json ticket = orderPassTicketDocument(code);
    const bool printed = co_await PrintRouter::routePrintJobs(ticket, PrintContexts::route(m_state), true);
    co_return printed; // routing logs its own failures
}

// A reply that is not an object raises in the client, so no stale pass code of an earlier pass
// gets printed for an order that was never created.
QCoro::Task<bool> Tables::generateAndPrintNewOrderPass()
{
    QPointer<Tables> self(this);
    bool printed = false;
    try {
        // A pass whose making was cut short is finished and given out, never made a second time.
        std::optional<OrderOperation> pass;
        // Copies the owed pass, so its reference is still at hand after the finishing below. If
        // several are owed, the last one in the list is taken.
        for (const OrderOperation& owed : m_state.pendingWrites().owedOperations())
            if (owed.kind == OrderOperation::Kind::orderPass)
                pass = owed;
        std::optional<Json> created;
        if (!pass) {
            OrderOperation operation;
            operation.kind = OrderOperation::Kind::orderPass;
            OrderOperation::Step create;
            create.kind = OrderOperation::WriteKind::create;
            create.body = newOrderPassDocument();
            operation.steps.append(create);
            OrderOperation ended;
            if (co_await runTableOperation(operation, &ended) != PendingWrites::OperationEnd::done)
                co_return false;
            // The created order is the back office's answer to the single step, handed back
            // through `ended`.
            created = ended.steps.first().answer;
        } else if (!co_await m_state.pendingWrites().finishOperations(std::nullopt, true)) {
            // Finishing goes straight to the queue, not through runTableOperation, so the cashier
            // has to be told here.
            sayOperationEnd(*pass, PendingWrites::OperationEnd::owed);
            co_return false;
        } else {
            // No answer is at hand on this path, so the order is looked up by the reference its
            // create step carried.
            created = co_await m_state.pendingWrites().findOrderByReference(pass->steps.first().reference);
        }
        if (!self)
            co_return false;
        // Thrown before the table selection or the cart changes; the handler below logs it and
        // returns false.
        if (!created || !created->is_object())
            throw std::runtime_error("the order pass made is not at the back office");
        const std::optional<int> id = OrderJson::wholeOrNone(*created, "id");
        const std::optional<QString> code = OrderJson::textOrNone(*created, "passCode");
        m_selectedTable.reset();
        m_state.order().startOrderPass(id, code); // notifies
        // An order without a pass code still becomes the cart's order, but nothing prints and the
        // result stays false.
        if (code) {
            printed = co_await printOrderPassTicket(*code);
            if (!self)
                co_return false;
        }
        // This handles its own errors, so a failed refresh does not change the print result.
        co_await fetchActiveOrderPassOrders();
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        qCDebug(lcState).noquote() << QStringLiteral("Error generating/printing order pass: ")
                + QString::fromUtf8(error.what());
        co_return false;
    }
    // False can also mean that the pass was made but its ticket did not print.
    co_return printed;
}

QCoro::Task<void> Tables::fetchActiveOrderPassOrders()
{
    QPointer<Tables> self(this);
    try {
        const QList<Json> orders = co_await m_state.api().fetchOrders();
        if (!self)
            co_return;
        QList<Json> passes;
        for (const Json& order : orders) {
            if (isActivePass(order))
                passes.append(order);
        }
        // Replaced only after the whole reply has been filtered, so a failed fetch leaves the
        // earlier list standing.
        m_activeOrderPassOrders = passes;
        notify();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error fetching active order pass orders: ")
                + QString::fromUtf8(error.what());
    }
}
