// Never built: scripts/compile-refused.py parses it with the application's flags and wants an error
// on each line marked "refused" and on no other. An order write sent past the pending-writes door
// is not on disk before it goes; the compiler keeps that door the only one.
#include "services/api_service.h"
#include "services/order_write_client.h"

QCoro::Task<void> outsideTheDoor(ApiService& api)
{
    const ApiService::Json order = ApiService::Json::object();
    co_await api.fetchOrders();                    // reading orders stays open to all
    co_await api.createOrder(order);               // refused
    co_await api.updateOrder(1, order);            // refused
    co_await api.voidOrder(1);                     // refused
    co_await api.deleteOrder(1);                   // refused
    co_await api.clearOrderItems(1);               // refused
    const OrderWriteClient writes(api);            // refused
    co_await OrderWriteClient::create(api, order); // refused
    co_await api._post(QStringLiteral("/orders")); // refused
}
