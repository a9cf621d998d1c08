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
