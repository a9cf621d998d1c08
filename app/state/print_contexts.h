#pragma once

#include "printing/document_render_context.h"
#include "printing/item_label.h"
#include "printing/print_router.h"
#include "printing/sales_history_report_template_config.h"

class PosState;

// What printing needs from the store at the moment a job starts, as the printing objects take
// it: the layout records, language, logo and money texts of a rendered document, the label
// settings, and the printer locations that routing chooses from. Callers hand these to
// PrintRouter, PrintTransport, CashDrawer or ItemLabel themselves; the values are copies, so a
// job that outlives a change of settings prints as it started.
namespace PrintContexts {
DocumentRenderContext render(const PosState& state);
LabelContext labels(const PosState& state);
PrintRouteSettings route(const PosState& state);
// The Cashier Printer's entry (the default one when none is configured), for the cash drawer
// and the direct receipts.
PrinterLocationConfig cashierPrinter(const PosState& state);
// Whether the sales-history report is laid out for 58 mm paper: as the layout says, else as the
// Cashier Printer is (the built-in 58 mm printer when it is set to None).
bool salesHistoryOn58mm(const PosState& state, const SalesHistoryReportTemplateConfig& config);
} // namespace PrintContexts
