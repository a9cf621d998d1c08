#include "state/active_order/active_order.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "printing/print_router.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPointer>

namespace {
using Json = nlohmann::ordered_json;

// Saves a table or pass order as billing so that every terminal shows its table as billing.
// A failure costs only that: the bill prints with what the cart already knows.
QCoro::Task<void> saveOrderForBill(PosState* state)
{
    QPointer<PosState> self(state);
    try {
        const std::optional<int> orderId = state->order().activeOrderId;
        const std::optional<int> tableId =
            state->tables().selectedTable ? std::optional<int>(state->tables().selectedTable->id) : std::nullopt;
        const ServiceType type = state->order().serviceType;
        Json document = ReceiptDocumentBuilder::billOrderDocument(*state);
        PendingWrites::OrderWrite write;
        write.kind = orderId ? PendingWrites::OrderWrite::Kind::update : PendingWrites::OrderWrite::Kind::create;
        write.orderId = orderId;
        // A create carries the cart's own reference: lost, it is found again as the cart's order.
        write.reference = orderId ? PendingWrites::newReference() : state->order().takeOrderReference();
        write.tableId = tableId;
        write.serviceType = type;
        const Json answer = co_await state->pendingWrites().send(write, std::move(document));
        if (!self)
            co_return;
        const std::optional<int> tableNow =
            state->tables().selectedTable ? std::optional<int>(state->tables().selectedTable->id) : std::nullopt;
        // The cashier may have left for another table meanwhile: this answer is not that cart's.
        if (answer.is_object() && tableNow == tableId && state->order().serviceType == type) {
            if (!orderId) {
                state->order().activeOrderId = OrderJson::wholeOf(answer, "id");
                state->order().orderReference.clear();
            }
            state->order().activeOrderStatus = StoredWord<OrderStatus>::fromStored(
                OrderJson::textOf(answer, "status").value_or(toText(OrderStatus::billing)));
            state->order().passCode = OrderJson::textOf(answer, "passCode");
            state->order().notify();
        }
        co_await state->tables().refreshTables();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        qCDebug(lcState).noquote() << QStringLiteral("Error syncing dine-in/order-pass order for bill: ")
                + QString::fromUtf8(error.what());
    }
}
} // namespace

QCoro::Task<bool> ActiveOrder::printBill()
{
    QPointer<ActiveOrder> self(this);
    bool printed = false;
    m_isPrintingBill = true;
    notify();
    if ((serviceType == ServiceType::dineIn && m_state.tables().selectedTable)
        || serviceType == ServiceType::orderPass) {
        // A push creating this order, or a create whose answer was lost, would otherwise race
        // the bill's own save into a second order on the back office: they are settled first,
        // and what landed is taken into the cart.
        const bool mayBill = co_await m_state.pendingWrites().mayChange({}, PendingWrites::Purpose::bill, true);
        if (!self)
            co_return false;
        if (!mayBill) {
            m_isPrintingBill = false;
            notify();
            co_return false;
        }
        co_await saveOrderForBill(&m_state);
        if (!self)
            co_return false;
    }
    try {
        Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(m_state);
        std::optional<QString> number = waitingNumber;
        if (m_state.settings().printOrderWaitingNumber) {
            number = co_await takeWaitingNumber();
            if (!self)
                co_return false;
            if (activeOrderId && !number->isEmpty())
                co_await m_state.tables().associateOrderWithWaitingNumber(*activeOrderId, *number);
            if (!self)
                co_return false;
        }
        Json document =
            ReceiptDocumentBuilder::billDocument(m_state, std::move(receiptItems), number, DateHelper::nowUtc());
        printed = co_await PrintRouter::routePrintJobs(document, PrintContexts::route(m_state), true);
        if (!self)
            co_return false;
        const PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
        if (cashier.autoPrintOrderItemsOnPrintBill) {
            co_await sendToKitchen(true);
            if (!self)
                co_return false;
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
    co_return printed;
}
