/*
 * Copies values out of the current PosState into the structures that printing takes, reading the
 * state through a const reference. route() nests the results of labels() and render(), so a
 * setting added to either reaches routed jobs too. salesHistoryOn58mm() builds on cashierPrinter()
 * in the same way.
 */
#include "state/print_contexts.h"

#include "models/money_format.h"
#include "models/paper_width.h"
#include "state/pos_state.h"
#include "state/store_profile/store_profile.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"

namespace PrintContexts {

DocumentRenderContext render(const PosState& state)
{
    DocumentRenderContext context;
    context.language = state.settings().selectedLanguage;
    // A store without a logo gives a null QImage, so the context always holds an image object.
    context.storeLogo = state.profile().storeLogoImage.value_or(QImage());
    context.receiptTemplate = state.settings().receiptTemplate;
    context.kitchenTemplate = state.settings().kitchenOrderTemplate;
    context.money = state.money();
    context.webOrderBaseUrl = state.tables().dineInWebOrderBaseUrl();
    return context;
}

LabelContext labels(const PosState& state)
{
    LabelContext context;
    context.settings.language = state.settings().labelPrinterLanguage;
    context.settings.widthMm = state.settings().labelPrinterWidth;
    context.settings.heightMm = state.settings().labelPrinterHeight;
    context.settings.shiftXMm = state.settings().labelPrinterShiftX;
    context.printOrderWaitingNumber = state.settings().printOrderWaitingNumber;
    context.money = state.money();
    return context;
}

PrintRouteSettings route(const PosState& state)
{
    PrintRouteSettings settings;
    settings.printerLocationConfigs = state.settings().printerLocationConfigs;
    settings.printerConnectionType = state.settings().printerConnectionType;
    // Taken from the same state as the locations above, so one routing value carries all that its
    // job needs.
    settings.labels = labels(state);
    settings.render = render(state);
    return settings;
}

PrinterLocationConfig cashierPrinter(const PosState& state)
{
    const TerminalSettings& settings = state.settings();
    return PrinterLocationConfig::resolveCashierPrinter(settings.printerLocationConfigs,
                                                        settings.printerConnectionType);
}

bool salesHistoryOn58mm(const PosState& state, const SalesHistoryReportTemplateConfig& config)
{
    const PrinterLocationConfig cashier = cashierPrinter(state);
    // The kind is tested first, so an entry set to none counts as 58 mm whatever width it still
    // holds. This is only the fallback, passed along with the width from the report's own layout.
    return isNarrowPaper(config.paperWidth, cashier.kind() == PrinterKind::none || cashier.is58mm());
}

} // namespace PrintContexts
