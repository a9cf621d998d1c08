/*
 * Records when a paid or voided order is opened again, or a paid one changes its lines or paid
 * amount while staying an invoice. note() compares the order before and after a request and
 * ignores other changes; an entry goes to m_entries and, if the file is open, to the file as one
 * JSON line. clear() empties both.
 */
#include "reopen_log.h"

#include "store.h"

#include <cmath>

namespace {
bool hasStatus(const Json& order, const char* status)
{
    const QString text = bo::contains(order, "status") ? bo::text(order["status"]) : QString();
    return text.compare(QLatin1String(status), Qt::CaseInsensitive) == 0;
}

bool isOpen(const Json& order)
{
    return hasStatus(order, "Pending") || hasStatus(order, "Editing") || hasStatus(order, "Billing");
}

// What a line sold, without what a reprint or a repricing pass may touch.
Json soldLines(const Json& order)
{
    // Lines are compared in order, so the same lines in another order count as changed.
    Json sold = Json::array();
    for (const Json& line : order.value("orderItems", Json::array())) {
        if (!line.is_object())
            continue;
        sold.push_back(Json{{"productId", line.value("productId", Json(nullptr))},
                            {"productName", line.value("productName", Json(nullptr))},
                            {"quantity", bo::number(line, "quantity")},
                            {"subTotal", bo::number(line, "subTotal")}});
    }
    return sold;
}
} // namespace

// Append mode keeps lines from earlier runs. If opening fails, entries are held in memory only.
ReopenLog::ReopenLog(const QString& path) : m_file(path) { m_file.open(QIODevice::WriteOnly | QIODevice::Append); }

void ReopenLog::note(const Json& before, const Json& after, const HttpRequest& request, qint64 arrival)
{
    const bool paid = hasStatus(before, "Invoice");
    if (!paid && !hasStatus(before, "Voided"))
        return;
    const bool reopened = isOpen(after);
    const bool linesChanged = soldLines(before) != soldLines(after);
    // Half a cent of tolerance hides rounding noise: 10.00 against 10.004 is no change, against
    // 10.01 it is.
    const bool paidChanged = std::abs(bo::number(before, "paidAmount") - bo::number(after, "paidAmount")) >= 0.005;
    // A voided order that becomes an invoice is not logged, since only paid ones can count as
    // rewritten.
    const bool rewritten = paid && hasStatus(after, "Invoice") && (linesChanged || paidChanged);
    if (!reopened && !rewritten)
        return;
    const auto body = request.jsonBody();
    Json entry{
        {"orderId", before.value("id", Json(nullptr))},
        {"from", before.value("status", Json(nullptr))},
        {"to", after.value("status", Json(nullptr))},
        {"paidFrom", bo::number(before, "paidAmount")},
        {"paidTo", bo::number(after, "paidAmount")},
        {"linesChanged", linesChanged},
        {"method", request.method.toStdString()},
        {"path", request.rawPath.toStdString()},
        {"reference", body && body->is_object() ? body->value("transactionNumber", Json(nullptr)) : Json(nullptr)},
        {"arrival", arrival},
        {"at", bo::str(bo::nowIso())}};
    m_entries.push_back(entry);
    if (m_file.isOpen()) {
        m_file.write(QByteArray::fromStdString(entry.dump()) + '\n');
        // Flushed per entry, so a reader of the file sees it without waiting for the log to close.
        m_file.flush();
    }
}

void ReopenLog::clear()
{
    m_entries = Json::array();
    if (m_file.isOpen())
        m_file.resize(0);
}
