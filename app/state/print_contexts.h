#pragma once

#include "printing/document_render_context.h"
#include "printing/item_label.h"
#include "printing/print_router.h"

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
} // namespace PrintContexts
