#include "backoffice_server.h"

// The client directory: turns a client code into the tenant's client index. It is its own
// service in production; the stand-in serves it under "/directory/api".

void BackofficeServer::addDirectoryRoutes()
{
    m_router.add("GET", "/directory/api/subscriptions/client/{}",
                 [this](const HttpRequest& request, const QStringList& args) {
                     if (request.header("x-api-key").value_or(QByteArray()) != m_apiKey.toUtf8())
                         return HttpResponse::message(QStringLiteral("Invalid API key"), 401);
                     for (const auto& client : m_store.list("clients")) {
                         if (bo::text(client["clientCode"]).compare(args[0], Qt::CaseInsensitive) == 0)
                             return HttpResponse::json(client);
                     }
                     return HttpResponse::message(QStringLiteral("Client not found"), 404);
                 });
}
