#include "state/active_order/active_order.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "printing/print_router.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "shell/toast_service.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>

namespace {
using Json = nlohmann::ordered_json;

} // namespace

QCoro::Task<bool> ActiveOrder::saveForBill()
{
    QPointer<ActiveOrder> self(this);
    // The bill's save is a write like any push: a line no sale can have never leaves the till.
    try {
        OrderJson::requireSale(m_items);
    } catch (const OrderJson::NotASale& refused) {
        ToastService::error(QString::fromUtf8(refused.what()));
        co_return false;
    }
    // The door reads the order before the bill's save goes: a paid or voided one is left (and
    // said), never reopened as billing. Not readable (the back office out of reach): nothing is
    // written over it, and the bill prints with what the cart knows, as when the save fails.
    const std::optional<int> orderBefore = m_activeOrderId;
    try {
        // A create carries the cart's own reference: lost, it is found again as the cart's order.
        const OrderWrite write = nextCartWrite();
        const std::optional<int> orderId = write.orderId;
        const std::optional<int> tableId = write.tableId;
        const ServiceType type = write.serviceType;
        Json document = ReceiptDocumentBuilder::billOrderDocument(m_state);
        const Json answer = co_await m_state.pendingWrites().send(write, std::move(document));
        if (!self)
            co_return false;
        const std::optional<int> tableNow = selectedTableId();
        // The cashier may have left for another table meanwhile: this answer is not that cart's.
        if (answer.is_object() && tableNow == tableId && m_serviceType == type) {
            if (!orderId) {
                m_activeOrderId = OrderJson::wholeOf(answer, "id");
                m_orderReference.clear();
            }
            m_activeOrderStatus = StoredWord<OrderStatus>::fromStored(
                OrderJson::textOf(answer, "status").value_or(toText(OrderStatus::billing)));
            m_passCode = OrderJson::textOf(answer, "passCode");
            notify();
        }
        co_await place().refreshCartFloors(false);
    } catch (const std::exception& error) {
        if (!self)
            co_return false;
        qCDebug(lcState).noquote() << QStringLiteral("Error syncing dine-in/order-pass order for bill: ")
                + QString::fromUtf8(error.what());
        // Found paid or voided elsewhere, the cart has left it: no bill for an order that ended.
        if (orderBefore && m_activeOrderId != orderBefore)
            co_return false;
    }
    co_return true;
}

QCoro::Task<ActiveOrder::BillPrint> ActiveOrder::printBill()
{
    QPointer<ActiveOrder> self(this);
    bool printed = false;
    m_isPrintingBill = true;
    notify();
    if ((m_serviceType == ServiceType::dineIn && place().cartTable()) || m_serviceType == ServiceType::orderPass) {
        // A push creating this order, or a create whose answer was lost, would otherwise race
        // the bill's own save into a second order on the back office: they are settled first,
        // and what landed is taken into the cart.
        const bool mayBill = co_await mayChangeWithCart({}, PendingWrites::Purpose::bill);
        if (!self)
            co_return BillPrint::notPrinted;
        if (!mayBill) {
            m_isPrintingBill = false;
            notify();
            co_return BillPrint::withheld;
        }
        const bool mayPrint = co_await saveForBill();
        if (!self)
            co_return BillPrint::notPrinted;
        if (!mayPrint) {
            m_isPrintingBill = false;
            notify();
            co_return BillPrint::withheld;
        }
    }
    try {
        Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
        std::optional<QString> number = m_waitingNumber;
        if (m_state.settings().printOrderWaitingNumber) {
            number = co_await takeWaitingNumber();
            if (!self)
                co_return BillPrint::notPrinted;
            if (m_activeOrderId && !number->isEmpty())
                co_await place().keepWaitingNumber(*m_activeOrderId, *number);
            if (!self)
                co_return BillPrint::notPrinted;
        }
        Json document =
            ReceiptDocumentBuilder::billDocument(m_state, std::move(receiptItems), number, DateHelper::nowUtc());
        printed = co_await PrintRouter::routePrintJobs(document, PrintContexts::route(m_state), true);
        if (!self)
            co_return BillPrint::notPrinted;
        const PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
        if (cashier.autoPrintOrderItemsOnPrintBill) {
            co_await sendToKitchen(true);
            if (!self)
                co_return BillPrint::notPrinted;
        }
    } catch (...) {
        if (self) {
            m_isPrintingBill = false;
            notify();
        }
        throw;
    }
    m_isPrintingBill = false;
    notify();
    co_return printed ? BillPrint::printed : BillPrint::notPrinted;
}
