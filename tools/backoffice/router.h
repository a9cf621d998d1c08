#pragma once

#include "http_types.h"

#include <functional>
#include <vector>

// Matches a method and a path pattern such as "/api/orders/{}/void": "{}" takes one decoded
// segment, literal segments compare without regard to letter case (as the real back office's
// routing does).
class Router {
public:
    using Handler = std::function<HttpResponse(const HttpRequest& request, const QStringList& args)>;

    void add(const QString& method, const QString& pattern, Handler handler);
    // std::nullopt when no route matches the path; 405 when the path matches another method.
    std::optional<HttpResponse> dispatch(const HttpRequest& request) const;

private:
    struct Route {
        QString method;
        QStringList pattern;
        Handler handler;
    };
    static bool match(const QStringList& pattern, const QStringList& segments, QStringList& args);
    std::vector<Route> m_routes;
};
