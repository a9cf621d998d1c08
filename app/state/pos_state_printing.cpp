/*
 * Collects what the store holds into context objects and passes them to the printing classes,
 * which do the actual work. The contexts are built anew for each call, so a changed printer,
 * layout or language counts from the next job on. Routed jobs and direct prints share one render
 * context builder, which keeps their texts and layouts alike.
 */
#include "state/pos_state.h"

#include "printing/cash_drawer.h"
#include "printing/document_render_context.h"
#include "printing/item_label.h"
#include "printing/print_router.h"
#include "printing/print_transport.h"
#include "state/tables.h"

// Printing lives in app/printing; these operations hand it what the store holds: the printer
// locations, the label settings, the current layout records, the logo, the language and the
// store's own money texts.

namespace {
// Currency and rate are taken at the time of the call, but the four functions ask the store when a
// text is formatted. A change in between therefore shows in the formatted texts.
ReceiptMoneyFormat moneyOf(const PosState* state)
{
    ReceiptMoneyFormat money;
    money.baseCurrency = state->baseCurrency;
    money.exchangeRate = state->exchangeRate;
    // The store lives as long as the application, longer than any print job.
    money.formatPrice = [state](double amount) { return state->formatPrice(amount); };
    money.formatSecondaryPrice = [state](double amount) { return state->formatSecondaryPrice(amount); };
    money.formatPriceForCurrency = [state](const QString& currency, double amount) {
        return state->formatPriceForCurrency(currency, amount);
    };
    money.formatDualPrice = [state](double amount) { return state->formatDualPrice(amount); };
    return money;
}

DocumentRenderContext renderContextOf(const PosState* state)
{
    DocumentRenderContext context;
    context.language = state->selectedLanguage;
    // Without a loaded logo the context gets a null QImage.
    context.storeLogo = state->storeLogoImage.value_or(QImage());
    context.receiptTemplate = state->receiptTemplate;
    context.kitchenTemplate = state->kitchenOrderTemplate;
    context.money = moneyOf(state);
    context.webOrderBaseUrl = state->tables().dineInWebOrderBaseUrl;
    return context;
}

// Labels get their own money formats, so they can be built without a render context.
LabelContext labelContextOf(const PosState* state)
{
    LabelContext context;
    context.settings.language = state->labelPrinterLanguage;
    context.settings.widthMm = state->labelPrinterWidth;
    context.settings.heightMm = state->labelPrinterHeight;
    context.settings.shiftXMm = state->labelPrinterShiftX;
    context.printOrderWaitingNumber = state->printOrderWaitingNumber;
    context.money = moneyOf(state);
    return context;
}
} // namespace

// The document is taken by reference, so the caller must keep it alive until the task has
// finished. The direct print methods below take theirs by value and have no such rule.
QCoro::Task<bool> PosState::routePrintJobs(Json& document, bool isManual)
{
    PrintRouteSettings settings;
    settings.printerLocationConfigs = printerLocationConfigs;
    settings.printerConnectionType = printerConnectionType;
    settings.labels = labelContextOf(this);
    settings.render = renderContextOf(this);
    co_return co_await PrintRouter::routePrintJobs(document, std::move(settings), isManual);
}

// The transport lives in this coroutine's frame, and awaiting here keeps it alive until the print
// ends. Handing back its task without awaiting would destroy the transport while the job still
// runs.
QCoro::Task<bool> PosState::printNetworkReceipt(Json document, QString address, int port, bool isReceipt, bool is58mm)
{
    const PrintTransport transport(renderContextOf(this));
    co_return co_await transport.printNetworkReceipt(std::move(document), address, port, isReceipt, is58mm);
}

QCoro::Task<bool> PosState::printUsbSerialReceipt(Json document, QString port, bool isReceipt, bool is58mm)
{
    const PrintTransport transport(renderContextOf(this));
    co_return co_await transport.printUsbSerialReceipt(std::move(document), port, isReceipt, is58mm);
}

QCoro::Task<bool> PosState::printH10Receipt(Json document)
{
    const PrintTransport transport(renderContextOf(this));
    co_return co_await transport.printH10Receipt(std::move(document));
}

// Here is58mm comes before isReceipt, the other way round from the network and USB methods. Both
// are bool, so the compiler does not notice a swap.
QCoro::Task<bool> PosState::printBluetoothReceipt(Json document, QString address, PrinterLocationConfig location,
                                                  bool is58mm, bool isReceipt)
{
    const PrintTransport transport(renderContextOf(this));
    co_return co_await transport.printBluetoothReceipt(std::move(document), address, location, is58mm, isReceipt);
}

QCoro::Task<void> PosState::openCashDrawer()
{
    // The drawer is opened through the cashier's printer, worked out from the location list
    // together with the general connection type.
    const PrinterLocationConfig cashier =
        PrinterLocationConfig::resolveCashierPrinter(printerLocationConfigs, printerConnectionType);
    co_await CashDrawer::openCashDrawer(cashier);
}

// Only builds the bytes for the label; sending them is left to the caller.
QByteArray PosState::generateLabelBytes(const Json& item, int unit, int quantity, const Json& document) const
{
    return ItemLabel::generateLabelBytes(item, unit, quantity, document, labelContextOf(this));
}
