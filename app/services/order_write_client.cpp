/*
 * Sends order writes to the back office and turns any status a write does not expect into an
 * ApiError. The public members only unpack m_api and pass it to a static coroutine, which builds
 * the address, awaits the reply and checks it. Creating and updating send the order as JSON and
 * give back the object in the reply; the other writes send no order and give back nothing.
 */
#include "services/order_write_client.h"

#include "services/api_service.h"

// The coroutines hold the ApiService, never this object: a client made for one call may be gone
// before its answer comes.

QCoro::Task<OrderWriteClient::Json> OrderWriteClient::createOrder(Json order) const
{
    // Not a coroutine itself: m_api is read here, before anything suspends, and the order moves
    // into a by-value parameter that lives until the answer.
    return create(*m_api, std::move(order));
}

QCoro::Task<OrderWriteClient::Json> OrderWriteClient::updateOrder(int id, Json order) const
{
    return update(*m_api, id, std::move(order));
}

QCoro::Task<void> OrderWriteClient::voidOrder(int id) const
{
    return post(*m_api, id, "/void", "Failed to void order");
}

QCoro::Task<void> OrderWriteClient::deleteOrder(int id) const { return remove(*m_api, id); }

QCoro::Task<void> OrderWriteClient::clearOrderItems(int id) const
{
    return post(*m_api, id, "/clear-items", "Failed to clear order items");
}

QCoro::Task<OrderWriteClient::Json> OrderWriteClient::create(ApiService& api, Json order)
{
    const ApiReply reply = co_await api._post(api._url(QStringLiteral("/orders")), ApiService::_jsonHeaders(),
                                              ApiService::_dump(order), ApiService::ReplyText::okBytes);
    // Checked before the body is read as an order, so a refusal's body never passes for one.
    if (reply.status != 200 && reply.status != 201)
        throw ApiError(ApiService::_refusal(QStringLiteral("Failed to create order"), reply));
    co_return ApiService::_replyObject(reply);
}

QCoro::Task<OrderWriteClient::Json> OrderWriteClient::update(ApiService& api, int id, Json order)
{
    const ApiReply reply =
        co_await api._put(api._url(QStringLiteral("/orders/") + QString::number(id)), ApiService::_jsonHeaders(),
                          ApiService::_dump(order), ApiService::ReplyText::okBytes);
    if (reply.status != 200 && reply.status != 201)
        throw ApiError(ApiService::_refusal(QStringLiteral("Failed to update order"), reply));
    co_return ApiService::_replyObject(reply);
}

// Both texts are kept as bare pointers, and failure is read after the wait, so pass string
// literals. Id 7 with "/void" posts to "/orders/7/void".
QCoro::Task<void> OrderWriteClient::post(ApiService& api, int id, const char* action, const char* failure)
{
    const ApiReply reply =
        co_await api._post(api._url(QStringLiteral("/orders/") + QString::number(id) + QLatin1String(action)));
    if (reply.status != 200)
        throw ApiError(ApiService::_refusal(QString::fromLatin1(failure), reply));
}

QCoro::Task<void> OrderWriteClient::remove(ApiService& api, int id)
{
    const ApiReply reply = co_await api._delete(api._url(QStringLiteral("/orders/") + QString::number(id)));
    // A delete may answer 204, without a body; post() takes 200 alone.
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(ApiService::_refusal(QStringLiteral("Failed to delete order"), reply));
}
