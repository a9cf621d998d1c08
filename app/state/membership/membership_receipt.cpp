/*
 * Turns the details of one membership activity into a receipt document and sends it to the cashier
 * printer. The amounts and balances go in as the caller gives them; nothing is calculated or
 * compared here. The printer's settings and the rendering context both come from the shared state,
 * and a printer set to none ends in a logged warning instead of a print. Failures end in the log
 * too, so a caller that awaits this learns nothing about whether paper came out.
 */
#include "state/membership/membership.h"

#include "models/printer_kind.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"

QCoro::Task<void> Membership::printMembershipReceipt(StoredWord<MembershipTransactionType> activityType,
                                                     QString cardNumber, QString customerName, QString customerPhone,
                                                     std::optional<QString> notes, double amount, double balanceAfter,
                                                     double balanceBefore, QString paymentMethod,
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
        // The receipt carries the moment it is built, in UTC, not a time taken from the movement.
        Json document = ReceiptDocumentBuilder::membershipDocument(m_state, activity, DateHelper::nowUtc());

        // Straight to the transport: routing would print labels and could open the drawer.
        const PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
        // A local of the coroutine, so it stays alive while the print below is awaited. That await
        // sits inside the try, which is how a failed print reaches the log.
        const PrintTransport transport(PrintContexts::render(m_state));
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
