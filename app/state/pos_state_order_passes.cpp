#include "state/pos_state.h"

#include "models/json_read.h"
#include "printing/order_pass_ticket_layout.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "state/order_json.h"
#include "state/print_contexts.h"
#include "state/session.h"
#include "state/state_console.h"
#include "state/store_profile.h"

#include <QPointer>

// Order passes: an empty "Order Pass" order whose printed ticket carries the pass code and a QR
// code leading to the web-ordering site, where guests fill the order themselves.

namespace {
using Json = nlohmann::ordered_json;

const QString kOrderPass = QStringLiteral("Order Pass");
} // namespace

QString PosState::orderPassLink(const QString& baseUrl, const QString& passCode)
{
    return OrderPassTicketLayout::orderPassLink(baseUrl, passCode);
}

Json PosState::newOrderPassDocument() const
{
    Json order = Json::object();
    order["cashierId"] = session().cashierId.toStdString();
    order["paymentMethod"] = "ORDER PASS";
    order["serviceType"] = kOrderPass.toStdString();
    order["tableId"] = nullptr;
    order["status"] = "Pending";
    order["paidAmount"] = 0;
    order["discountType"] = "Percentage";
    order["discountValue"] = 0;
    order["discountAmount"] = 0;
    order["taxAmount"] = 0;
    order["subTotal"] = 0;
    order["items"] = Json::array();
    return order;
}

Json PosState::orderPassTicketDocument(const QString& code) const
{
    Json ticket = Json::object();
    ticket["storeName"] = profile().active.storeName.toStdString();
    ticket["orderNumber"] = activeOrderId ? "#" + std::to_string(*activeOrderId) : std::string();
    ticket["orderDate"] = DateHelper::nowUtc().toUTC().toString(Qt::ISODateWithMs).toStdString();
    ticket["paymentMethod"] = "ORDER PASS";
    ticket["serviceType"] = kOrderPass.toStdString();
    ticket["passCode"] = code.toStdString();
    ticket["rawUrl"] = orderPassLink(dineInWebOrderBaseUrl, code).toStdString();
    ticket["cashierId"] = session().cashierId.toStdString();
    ticket["storeAddress"] = profile().active.storeAddress.toStdString();
    ticket["storePhone"] = profile().active.storePhone.toStdString();
    ticket["receiptFooter"] = profile().active.receiptFooter.toStdString();
    ticket["subTotal"] = 0;
    ticket["discountAmount"] = 0;
    ticket["taxAmount"] = 0;
    ticket["totalAmount"] = 0;
    ticket["receiptItems"] = Json::array();
    return ticket;
}

QCoro::Task<void> PosState::printOrderPassTicket(QString code)
{
    Json ticket = orderPassTicketDocument(code);
    co_await PrintRouter::routePrintJobs(ticket, PrintContexts::route(*this), true); // routing logs its own failures
}

// A reply that is not an object raises in the client, so no stale pass code of an earlier pass
// gets printed for an order that was never created.
QCoro::Task<void> PosState::generateAndPrintNewOrderPass()
{
    QPointer<PosState> self(this);
    try {
        const Json document = newOrderPassDocument();
        const Json created = co_await api().createOrder(document);
        if (!self)
            co_return;
        const std::optional<int> id = OrderJson::wholeOrNone(created, "id");
        const std::optional<QString> code = OrderJson::textOrNone(created, "passCode");
        activeOrderId = id;
        passCode = code;
        serviceType = kOrderPass;
        selectedTable.reset();
        clearCart(); // the new id is set first, so the waiting number stays; notifies
        if (code) {
            co_await printOrderPassTicket(*code);
            if (!self)
                co_return;
        }
        co_await fetchActiveOrderPassOrders();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        stateConsole(QStringLiteral("Error generating/printing order pass: ") + QString::fromUtf8(error.what()));
    }
}
