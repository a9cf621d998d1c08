/*
 * Keeps the routes in the order they were added and answers with the first one whose path and
 * method both fit, so an earlier pattern wins over a later one that fits the same path.
 */
#include "router.h"

void Router::add(const QString& method, const QString& pattern, Handler handler)
{
    m_routes.push_back({method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler)});
}

bool Router::match(const QStringList& pattern, const QStringList& segments, QStringList& args)
{
    if (pattern.size() != segments.size())
        return false;
    args.clear();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == QLatin1String("{}"))
            args << segments.at(i);
        else if (pattern.at(i).compare(segments.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

std::optional<HttpResponse> Router::dispatch(const HttpRequest& request) const
{
    bool pathKnown = false;
    QStringList args;
    for (const auto& route : m_routes) {
        if (!match(route.pattern, request.segments, args))
            continue;
        // Only noted here, since a later route may carry the same path with the right method.
        pathKnown = true;
        if (route.method == request.method)
            return route.handler(request, args);
    }
    if (pathKnown)
        return HttpResponse::empty(405);
    return std::nullopt;
}
