#include "state/pos_state.h"

#include "models/json_read.h"
#include "models/printer_kind.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "state/order_json.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/terminal_settings.h"

QCoro::Task<void> PosState::reprintOrderReceipt(Json order)
{
    Json document;
    try {
        document = ReceiptDocumentBuilder::reprintDocument(*this, order, DateHelper::nowUtc());
    } catch (const std::exception& error) {
        // The caller's notice is already up; a damaged order simply prints nothing.
        qCDebug(lcState).noquote() << QStringLiteral("Error reprinting receipt: ") + QString::fromUtf8(error.what());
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
        if (cashier.kind() == PrinterKind::none)
            LogService::warn(QStringLiteral("Cashier Printer is set to None. Cannot print membership receipt."));
        else
            co_await PrinterDispatch::printDocument(transport, std::move(document), cashier,
                                                    PrintJob::membershipReceipt);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        LogService::error(QStringLiteral("Failed to print membership receipt: ") + text, text);
    }
}
