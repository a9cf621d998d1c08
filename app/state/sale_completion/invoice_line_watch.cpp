/*
 * Keeps one record per order id from start() until drop() or invoiceSaved(), and numbers the reads
 * so that a late answer cannot replace a newer one. Callers pair beginRead() with readEnded() and
 * hand the number from readSent() to readAnswered(). invoiceSaved() turns the last open lines into
 * a difference that outlives the record until takeLeftOut() collects it.
 */
#include "state/sale_completion/invoice_line_watch.h"

#include "models/order_status.h"
#include "state/lines_left_out.h"
#include "state/order_json.h"

void InvoiceLineWatch::start(const QString& sale, int orderId, const Json& document)
{
    Watch& watch = m_watches[orderId];
    if (watch.sale != sale)
        watch = Watch{sale};
    watch.invoiceLines = OrderJson::shapeOf(document)["lines"];
    // An uncollected difference from an earlier save of this order must not be told for this
    // invoice.
    m_leftOut.remove(orderId);
}

bool InvoiceLineWatch::watches(int orderId) const { return m_watches.contains(orderId); }

void InvoiceLineWatch::drop(int orderId) { m_watches.remove(orderId); }

bool InvoiceLineWatch::beginRead(int orderId)
{
    const auto it = m_watches.find(orderId);
    if (it == m_watches.end() || it->landed)
        return false;
    if (it->reading) {
        it->readAgain = true;
        return false;
    }
    it->reading = true;
    return true;
}

bool InvoiceLineWatch::readEnded(int orderId)
{
    const auto it = m_watches.find(orderId);
    if (it == m_watches.end())
        return false;
    const bool again = it->readAgain && !it->landed;
    it->readAgain = false;
    // Stays true when a read is owed, so the caller sends it without another beginRead(), which
    // would return false.
    it->reading = again;
    return again;
}

quint64 InvoiceLineWatch::readSent(int orderId)
{
    const auto it = m_watches.find(orderId);
    // Counting before returning makes the first number 1, so 0 can mean unwatched.
    return it == m_watches.end() ? 0 : ++it->sent;
}

void InvoiceLineWatch::readAnswered(int orderId, quint64 number, const Json& order)
{
    const auto it = m_watches.find(orderId);
    // If read 2 answers before read 1, taken is 2 and answer 1 is dropped.
    if (it == m_watches.end() || it->landed || number <= it->taken || !OrderJson::isOrder(order, orderId))
        return;
    it->taken = number;
    const QString status = OrderJson::textOf(order, "status").value_or(QString());
    if (isText(status, OrderStatus::invoice) || isText(status, OrderStatus::voided)) {
        // This terminal's invoice has landed, or the order ended otherwise and the sale with it.
        it->landed = true;
        return;
    }
    it->openLines = OrderJson::shapeOf(order)["lines"];
}

void InvoiceLineWatch::invoiceSaved(int orderId, const Json& saved)
{
    const auto it = m_watches.find(orderId);
    if (it == m_watches.end())
        return;
    // The saved order as the back office holds it, else the lines the invoice carried.
    const Json kept = OrderJson::isOrder(saved, orderId) ? OrderJson::shapeOf(saved)["lines"] : it->invoiceLines;
    const Json left = LinesLeftOut::missing(it->openLines, kept);
    // Erasing invalidates the iterator, so both line sets are compared first.
    m_watches.erase(it);
    if (!left.empty())
        m_leftOut[orderId] = left;
}

InvoiceLineWatch::Json InvoiceLineWatch::takeLeftOut(int orderId) { return m_leftOut.take(orderId); }
