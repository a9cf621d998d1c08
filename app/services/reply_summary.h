#pragma once

#include <QByteArray>
#include <QString>

// A reply as a log line tells it: what was asked and what came back, never what it said
// ("GET /api/notepresets: 200, 1534 bytes, text/html"). A body may hold a page of HTML, a
// customer's details or a payment's QR text, and a query a key or a card number: neither is a
// log's business, so only the path, the status, the size and the content type are written.
QString replySummary(const QByteArray& verb, const QString& url, int status, qsizetype bytes,
                     const QString& contentType);

// The back office's own reason in a refusal, fit for an error text that is logged and shown: a
// JSON object's "message", or a short line of plain words ("Order locked"). Anything else gives
// an empty text: a page, a JSON object without a message, a long or many-lined text, and a
// reason holding what looks like a key or a token (a long run of letters and digits).
QString replyReason(const QString& body);
