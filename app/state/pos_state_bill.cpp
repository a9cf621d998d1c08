/*
 * Prints a past order's receipt again in two steps: the whole document is built from the order's
 * JSON first, and only a finished one is handed to the print router, so an order that cannot be
 * read never reaches it.
 */
#include "state/pos_state.h"

#include "models/json_read.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/order_json.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/terminal_settings/terminal_settings.h"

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
