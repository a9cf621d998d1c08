#include "state/sale_completion/sale_completion.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/receipt_document_builder.h"

#include <algorithm>
#include <utility>

// A paid sale whose receipt did not print. Once the back office holds the invoice, the sale's
// outbox entry stays as a note that its receipt is owed; the success screen (or the receipt of
// a held sale) ends it. A terminal stopped in between finds the note at its next start, so the
// cashier hears that the customer has paid, instead of meeting an empty cart and taking the
// money again.

void SaleCompletion::oweReceipt(const SaleOutbox::Entry& entry, bool underWay)
{
    SaleOutbox::Entry paid = entry;
    paid.receiptOwed = true;
    paid.lastError.clear();
    if (underWay)
        m_receiptsUnderWay.insert(paid.key);
    // Not kept, the sale is still paid; only a stop before its receipt then goes unsaid.
    if (!m_state.pendingWrites().holdSale(paid))
        qCWarning(lcState).noquote() << QStringLiteral("A paid sale's owed receipt is not on disk: ") + paid.key;
}

void SaleCompletion::receiptPrinted(const QString& key)
{
    if (key.isEmpty())
        return;
    m_receiptsUnderWay.remove(key);
    m_state.pendingWrites().dropHeldSale(key);
}

SaleCompletion::Json SaleCompletion::paidOrderReceipt(const Json& saved, std::optional<double> cardBalance) const
{
    Json receipt;
    try {
        receipt = ReceiptDocumentBuilder::reprintDocument(m_state, saved, DateHelper::nowUtc());
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("Error printing receipt: ") + QString::fromUtf8(error.what());
    }
    if (cardBalance && receipt.is_object())
        receipt["membershipBalance"] = *cardBalance;
    return receipt;
}

void SaleCompletion::noteUnprinted(const QString& key)
{
    const QList<SaleOutbox::Entry>& entries = m_state.pendingWrites().heldSales();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&key](const SaleOutbox::Entry& e) { return e.key == key && e.receiptOwed; });
    if (entry == entries.end())
        return;
    UnprintedSale sale;
    sale.key = key;
    sale.order = entry->savedOrder.is_object() ? entry->savedOrder : entry->document;
    sale.orderId = OrderJson::wholeOf(sale.order, "id");
    if (!sale.orderId)
        sale.orderId = entry->orderId;
    sale.orderNumber = OrderJson::textOf(sale.order, "orderNumber").value_or(QString());
    sale.total = OrderJson::numberOr(sale.order, "totalAmount", OrderJson::numberOr(entry->document, "totalAmount", 0));
    if (entry->charge)
        sale.cardBalance = entry->charge->newBalance;
    m_unprinted.append(sale);
    // Held here until told; the receipt stays in the sales history.
    m_receiptsUnderWay.remove(key);
    m_state.pendingWrites().dropHeldSale(key);
}

QList<SaleCompletion::UnprintedSale> SaleCompletion::takeUnprintedSales()
{
    // The notes an earlier run left on disk.
    QStringList left;
    for (const SaleOutbox::Entry& entry : m_state.pendingWrites().heldSales()) {
        if (entry.receiptOwed && !m_receiptsUnderWay.contains(entry.key))
            left.append(entry.key);
    }
    for (const QString& key : left)
        noteUnprinted(key);
    return std::exchange(m_unprinted, {});
}

QString SaleCompletion::unprintedSaleText(const UnprintedSale& sale) const
{
    QString order = sale.orderNumber;
    if (order.isEmpty())
        order = QStringLiteral("#") + QString::number(sale.orderId.value_or(0));
    return ::tr(QStringLiteral("paid_sale_receipt_not_printed"))
        .replace(QStringLiteral("{order}"), order)
        .replace(QStringLiteral("{amount}"), m_state.money().formatPrice(sale.total));
}

QCoro::Task<bool> SaleCompletion::printUnprintedReceipt(UnprintedSale sale)
{
    Json receipt = paidOrderReceipt(sale.order, sale.cardBalance);
    if (!receipt.is_object())
        co_return false;
    co_return co_await reprintSaleReceipt(std::move(receipt), true);
}
