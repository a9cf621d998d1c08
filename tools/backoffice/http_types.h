#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <nlohmann/json.hpp>
#include <optional>

using Json = nlohmann::ordered_json;

// One request as the routes see it: the path split into decoded segments (so an encoded "/"
// stays inside its segment), the query, the headers with lower-case names, and the body.
struct HttpRequest {
    QString method;
    QString rawPath;  // as sent, still percent-encoded
    QString rawQuery; // as sent, without "?"
    QStringList segments;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& lowerName) const;
    QString queryValue(const QString& key) const;
    // The body read as JSON; std::nullopt when it is not JSON.
    std::optional<Json> jsonBody() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";

    static HttpResponse json(const Json& value, int status = 200);
    static HttpResponse text(const QString& text, int status);
    static HttpResponse empty(int status);
    // The shape the back office uses for refusals: {"message": text}.
    static HttpResponse message(const QString& text, int status);
};
