#include "state/pos_state.h"

#include "models/json_read.h"
#include "printing/print_transport.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "state/order_json.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/state_console.h"
#include "state/terminal_settings.h"

#include <QCoroSignal>
#include <QPointer>

namespace {
using Json = nlohmann::ordered_json;

const QString kDineIn = QStringLiteral("Dine-in");
const QString kOrderPass = QStringLiteral("Order Pass");

// Saves a table or pass order as "Billing" so that every terminal shows its table as billing.
// A failure costs only that: the bill prints with what the cart already knows.
QCoro::Task<void> saveOrderForBill(PosState* state)
{
    QPointer<PosState> self(state);
    try {
        const std::optional<int> orderId = state->activeOrderId;
        const std::optional<int> tableId =
            state->selectedTable ? std::optional<int>(state->selectedTable->id) : std::nullopt;
        const QString type = state->serviceType;
        Json document = ReceiptDocumentBuilder::billOrderDocument(*state);
        // Two statements, not a conditional expression: g++ 12 miscompiles co_await inside ?:.
        Json answer;
        if (orderId)
            answer = co_await state->api().updateOrder(*orderId, std::move(document));
        else
            answer = co_await state->api().createOrder(std::move(document));
        if (!self)
            co_return;
        const std::optional<int> tableNow =
            state->selectedTable ? std::optional<int>(state->selectedTable->id) : std::nullopt;
        // The cashier may have left for another table meanwhile: this answer is not that cart's.
        if (answer.is_object() && tableNow == tableId && state->serviceType == type) {
            if (!orderId)
                state->activeOrderId = OrderJson::wholeOf(answer, "id");
            state->activeOrderStatus = OrderJson::textOf(answer, "status").value_or(QStringLiteral("Billing"));
            state->passCode = OrderJson::textOf(answer, "passCode");
            state->notify();
        }
        co_await state->refreshTables();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        stateConsole(QStringLiteral("Error syncing dine-in/order-pass order for bill: ") + QString::fromUtf8(error.what()));
    }
}
} // namespace

QCoro::Task<void> PosState::printBill()
{
    QPointer<PosState> self(this);
    isPrintingBill = true;
    notify();
    if ((serviceType == kDineIn && selectedTable) || serviceType == kOrderPass) {
        // A push that is creating this order would otherwise race the bill's own save into a
        // second order on the back office: let it finish and take its id first.
        while (isSyncingOrder) {
            co_await qCoro(this, &PosState::orderPushFinished);
            if (!self)
                co_return;
        }
        co_await saveOrderForBill(this);
        if (!self)
            co_return;
    }
    try {
        Json receiptItems = ReceiptDocumentBuilder::billReceiptItems(*this);
        std::optional<QString> number = waitingNumber;
        if (settings().printOrderWaitingNumber) {
            number = co_await _takeWaitingNumber();
            if (!self)
                co_return;
            if (activeOrderId && !number->isEmpty())
                co_await associateOrderWithWaitingNumber(*activeOrderId, *number);
            if (!self)
                co_return;
        }
        Json document =
            ReceiptDocumentBuilder::billDocument(*this, std::move(receiptItems), number, DateHelper::nowUtc());
        co_await PrintRouter::routePrintJobs(document, PrintContexts::route(*this), true);
        if (!self)
            co_return;
        const PrinterLocationConfig cashier = PrintContexts::cashierPrinter(*this);
        if (cashier.autoPrintOrderItemsOnPrintBill) {
            co_await sendToKitchen(true);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self) {
            isPrintingBill = false;
            notify();
        }
        throw;
    }
    isPrintingBill = false;
    notify();
}

QCoro::Task<void> PosState::reprintOrderReceipt(Json order)
{
    Json document;
    try {
        document = ReceiptDocumentBuilder::reprintDocument(*this, order, DateHelper::nowUtc());
    } catch (const std::exception& error) {
        // The caller's notice is already up; a damaged order simply prints nothing.
        stateConsole(QStringLiteral("Error reprinting receipt: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    co_await PrintRouter::routePrintJobs(document, PrintContexts::route(*this), true);
}

QCoro::Task<void> PosState::printMembershipReceipt(QString activityType, QString cardNumber, QString customerName,
                                                   QString customerPhone, std::optional<QString> notes, double amount,
                                                   double balanceAfter, double balanceBefore, QString paymentMethod,
                                                   std::optional<QString> referenceNo)
{
    try {
        ReceiptDocumentBuilder::MembershipActivity activity;
        activity.activityType = activityType;
        activity.cardNumber = cardNumber;
        activity.customerName = customerName;
        activity.customerPhone = customerPhone;
        activity.notes = notes;
        activity.amount = amount;
        activity.balanceAfter = balanceAfter;
        activity.balanceBefore = balanceBefore;
        activity.paymentMethod = paymentMethod;
        activity.referenceNo = referenceNo;
        Json document = ReceiptDocumentBuilder::membershipDocument(*this, activity, DateHelper::nowUtc());

        // Straight to the transport: routing would print labels and could open the drawer.
        const PrinterLocationConfig cashier = PrintContexts::cashierPrinter(*this);
        const PrintTransport transport(PrintContexts::render(*this));
        const QString& kind = cashier.connectionType;
        const bool is58mm = cashier.is58mm();
        if (kind == QLatin1String("None")) {
            LogService::warn(QStringLiteral("Cashier Printer is set to None. Cannot print membership receipt."));
        } else if (kind == QLatin1String("Built-In POS 58mm") || kind == QLatin1String("H10")) {
            co_await transport.printH10Receipt(std::move(document));
        } else if (kind == QLatin1String("Built-In POS 80mm")) {
            co_await transport.printUsbSerialReceipt(std::move(document), cashier.usbSerialPort, true, is58mm);
        } else if (kind == QLatin1String("Network POS 80mm")) {
            co_await transport.printNetworkReceipt(std::move(document), cashier.ipAddress, int(cashier.port), true, is58mm);
        }
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        LogService::error(QStringLiteral("Failed to print membership receipt: ") + text, text);
    }
}
