/*
 * Gives routes read access to a request's headers, query and JSON body, and builds the responses
 * they return.
 */
#include "http_types.h"

// lowerName must already be lower case. The first of several equal headers wins.
std::optional<QByteArray> HttpRequest::header(const QByteArray& lowerName) const
{
    for (const auto& [name, value] : headers) {
        if (name.toLower() == lowerName)
            return value;
    }
    return std::nullopt;
}

QString HttpRequest::queryValue(const QString& key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }

std::optional<Json> HttpRequest::jsonBody() const
{
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    Json value = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

HttpResponse HttpResponse::json(const Json& value, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(value.dump());
    return r;
}

HttpResponse HttpResponse::text(const QString& text, int status)
{
    HttpResponse r;
    r.status = status;
    r.body = text.toUtf8();
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    // Without a type, the senders leave the Content-Type header out.
    r.contentType.clear();
    return r;
}

HttpResponse HttpResponse::message(const QString& text, int status)
{
    return json(Json{{"message", text.toStdString()}}, status);
}
