#pragma once

#include <QByteArray>
#include <QString>

// A reply as a log line tells it: what was asked and what came back, never what it said
// ("GET /api/notepresets: 200, 1534 bytes, text/html"). A body may hold a page of HTML, a
// customer's details or a payment's QR text, and a query a key or a card number: neither is a
// log's business, so only the path, the status, the size and the content type are written.
QString replySummary(const QByteArray& verb, const QString& url, int status, qsizetype bytes,
                     const QString& contentType);
