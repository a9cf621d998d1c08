#include "state/sale_completion/sale_completion.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "shell/log_categories.h"
#include "shell/toast_service.h"
#include "state/lines_left_out.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"

#include <QPointer>
#include <algorithm>

// The back office takes an invoice's lines in place of the order's: a line another till added
// while this terminal's invoice was late is on no order once it lands. This terminal can tell
// only what it read meanwhile, so while the invoice is on its way each hub update naming the
// order reads it.

void SaleCompletion::watchInvoice(const SaleOutbox::Entry& entry)
{
    if (!entry.orderId)
        return;
    m_lineWatch.start(entry.key, *entry.orderId, entry.document);
    connect(&m_state.tables(), &Tables::orderUpdateHeard, this, &SaleCompletion::orderUpdateHeard,
            Qt::UniqueConnection);
}

void SaleCompletion::orderUpdateHeard(int orderId)
{
    // Another till's invoice may have landed over this till's.
    if (const auto paid = m_paymentWatches.constFind(orderId); paid != m_paymentWatches.cend() && paid->landed)
        readLandedPayment(orderId); // not awaited
    if (!m_lineWatch.watches(orderId))
        return;
    // A sale that ended unpaid has left the outbox: nothing of it is told.
    const QList<SaleOutbox::Entry> held = m_state.pendingWrites().heldSales();
    if (std::none_of(held.begin(), held.end(),
                     [orderId](const SaleOutbox::Entry& e) { return e.orderId == orderId; })) {
        m_lineWatch.drop(orderId);
        return;
    }
    if (m_lineWatch.beginRead(orderId))
        readWatchedOrder(orderId); // not awaited
}

QCoro::Task<void> SaleCompletion::readWatchedOrder(int orderId)
{
    QPointer<SaleCompletion> self(this);
    do {
        const quint64 number = m_lineWatch.readSent(orderId);
        try {
            const std::optional<Json> order = co_await m_state.api().fetchOrderById(orderId);
            if (!self)
                co_return;
            if (order) {
                m_lineWatch.readAnswered(orderId, number, *order);
                paymentSeenBeforeLanding(orderId, *order);
            }
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            qCDebug(lcState).noquote() << QStringLiteral("Order %1 not read under its invoice: %2")
                                              .arg(orderId)
                                              .arg(QString::fromUtf8(error.what()));
        }
    } while (m_lineWatch.readEnded(orderId));
}

void SaleCompletion::sayLinesLeftOut(std::optional<int> orderId)
{
    if (!orderId)
        return;
    const Json lines = m_lineWatch.takeLeftOut(*orderId);
    if (lines.empty())
        return;
    const QString shown = LinesLeftOut::shown(lines);
    qCWarning(lcState).noquote() << QStringLiteral("Invoice of order %1 left out %2").arg(*orderId).arg(shown);
    ToastService::warning(::tr(QStringLiteral("invoice_left_out_lines")).replace(QStringLiteral("{lines}"), shown));
}
