#include "services/api_service.h"

#include <exception>
#include <functional>
#include <optional>

// Orders read; their writes are OrderWriteClient's.

QCoro::Task<QList<ApiService::Json>> ApiService::fetchOrders()
{
    // Read element by element: a long day's list then costs its orders, not also a tree of the
    // whole text and the text decoded beside it.
    const ApiReply reply = co_await _getList(_url(QStringLiteral("/orders")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load orders"));
    QList<Json> orders;
    const auto keep = [&orders](const Json& order) { orders.append(order); };
    if (_streamList(reply, keep))
        co_return orders;
    QString text = reply.body;
    if (text.isNull())
        text = QString::fromUtf8(reply.utf8);
    co_return _objects(text);
}

QCoro::Task<void> ApiService::readOrders(std::function<void(const Json&)> each, JsonObjectStream::Pass pass)
{
    const ApiReply reply = co_await _getList(_url(QStringLiteral("/orders")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load orders"));
    const QByteArray bytes = reply.utf8.isNull() ? reply.body.toUtf8() : reply.utf8;
    std::exception_ptr raised;
    const std::function<void(const Json&)> relay = [&each, &raised](const Json& order) {
        try {
            each(order);
        } catch (...) {
            raised = std::current_exception();
            throw;
        }
    };
    if (_streamList(reply, relay, pass))
        co_return;
    if (raised)
        std::rethrow_exception(raised);
    // Not a list of objects: the ordinary reading names the fault. A sound list stopped the reading
    // at its first element that is no object.
    const QString text = QString::fromUtf8(bytes);
    if (_parse(text).is_array())
        throw ListElementError("The reply's list holds an element that is not a JSON object");
    _objectArray(text);
    throw RecordError("The reply's list could not be read");
}

// A look-up that answers one order or none: only 200 with an object is an order; 200 with JSON
// null means the back office has none.
static std::optional<ApiService::Json> orderOrNone(const ApiReply& reply,
                                                   const std::function<ApiService::Json(const QString&)>& parse)
{
    if (reply.status != 200)
        return std::nullopt;
    if (reply.body.trimmed() == QLatin1String("null"))
        return std::nullopt;
    return parse(reply.body);
}

// The order of a table, of a service type or of a known id: "none" makes the caller start a new
// order there, so a server error must not pass for one.
static void raiseOnServerError(const ApiReply& reply)
{
    if (reply.status >= 500)
        throw ApiError(QStringLiteral("Failed to load order (HTTP %1)").arg(reply.status));
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchOrderById(int orderId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/orders/") + QString::number(orderId)));
    raiseOnServerError(reply);
    co_return orderOrNone(reply, _object);
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchPendingOrderByServiceType(QString serviceType)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/orders/service-type/")
                                              + _segment(serviceType, "service type") + QStringLiteral("/pending")));
    raiseOnServerError(reply);
    co_return orderOrNone(reply, _object);
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchPendingOrderByTable(int tableId)
{
    const ApiReply reply =
        co_await _get(_url(QStringLiteral("/orders/table/") + QString::number(tableId) + QStringLiteral("/pending")));
    raiseOnServerError(reply);
    co_return orderOrNone(reply, _object);
}

QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchOrderByPassCode(QString passCode)
{
    // Encoded as one segment, so that a code such as "N/A" cannot reach another path.
    const ApiReply reply =
        co_await _get(_url(QStringLiteral("/orders/by-passcode/") + _segment(passCode, "pass code")));
    co_return orderOrNone(reply, _object);
}
