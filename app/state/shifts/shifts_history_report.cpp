/*
 * Builds the sales history report and prints it on the cashier printer. The store's details, the
 * signed-in user and the catalogue's categories are gathered into a context, from which the layout
 * makes the bytes together with the orders and the template. Printing can be given a ready context
 * instead. Standard exceptions while printing are logged and thrown on, so the caller learns of
 * them.
 */
#include "state/shifts/shifts.h"

#include "models/paper_width.h"
#include "printing/printer_dispatch.h"
#include "printing/sales_history_report_layout.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

namespace {
// The store's lines, the signed-in user, the store's money and the catalogue's category names.
SalesHistoryReportContext storeReportContext(const PosState& state)
{
    SalesHistoryReportContext context;
    const StoreProfile::Details& store = state.profile().active;
    context.storeName = store.storeName;
    context.storeAddress = store.storeAddress;
    context.storePhone = store.storePhone;
    context.baseCurrency = store.baseCurrency;
    context.exchangeRate = store.exchangeRate;
    const Session& user = state.session();
    context.cashierName = user.loggedInUserFullName.isEmpty() ? user.cashierId : user.loggedInUserFullName;
    context.printedAt = DateHelper::getNowInTz7();
    // The first category listed under an id gives the name: if two share id 7, the later one is
    // ignored.
    for (const Category& category : state.catalogue().categories)
        if (!context.catalog.categoryNames.contains(category.id))
            context.catalog.categoryNames.insert(category.id, category.name);
    // Products lead to a category id and that id to a name, so the layout can find a product's
    // category in two steps. Here too the first entry for an id is kept.
    for (const Product& product : state.catalogue().products)
        if (!context.catalog.productCategoryIds.contains(product.id))
            context.catalog.productCategoryIds.insert(product.id, product.categoryId);
    return context;
}
} // namespace

QByteArray Shifts::generateSalesHistoryReportBytes(const QList<Json>& orders, const QString& period,
                                                   const QString& language, bool use58mmLayout,
                                                   const SalesHistoryReportTemplateConfig& config) const
{
    // From here on the flag holds the outcome of weighing the template's paper width together with
    // the caller's wish.
    use58mmLayout = isNarrowPaper(config.paperWidth, use58mmLayout);
    return SalesHistoryReportLayout::generate(orders, period, language, use58mmLayout, config,
                                              storeReportContext(m_state));
}

// The arguments are taken by value because the coroutine may still be waiting for the printer when
// the caller's own are gone. A printer failure is logged twice, as a warning where it occurs and
// as an error on its way out.
QCoro::Task<void> Shifts::printSalesHistoryReport(QString language, QList<Json> orders, QString period,
                                                  SalesHistoryReportTemplateConfig config,
                                                  std::optional<SalesHistoryReportContext> context)
{
    try {
        PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
        if (cashier.kind() == PrinterKind::none) {
            LogService::info(QStringLiteral("[SalesHistoryReport] Cashier Printer was set to 'None'. Defaulting to "
                                            "'Built-In POS 58mm' built-in printer."));
            // Unlike the close shift report, this one is printed even when the cashier printer is
            // set to none. Only the local copy changes, so the setting itself stays as it was.
            cashier.connectionType = PrinterKind::builtIn58mm;
        }
        const bool use58mm = PrintContexts::salesHistoryOn58mm(m_state, config);
        // A context passed in is used as it is; the store's is gathered only when there is none.
        const QByteArray bytes = SalesHistoryReportLayout::generate(orders, period, language, use58mm, config,
                                                                    context ? *context : storeReportContext(m_state));
        // An empty report ends with a warning but no exception, so to the caller it looks like a
        // normal finish.
        if (bytes.isEmpty()) {
            LogService::warn(QStringLiteral("[SalesHistoryReport] No bytes generated for report."));
            co_return;
        }

        try {
            co_await PrinterDispatch::sendBytes(cashier, PrintJob::receipt, bytes,
                                                QStringLiteral("Sales History Report"));
        } catch (const std::exception& e) {
            LogService::warn(QStringLiteral("[SalesHistoryReport] Printer hardware write failed: ") + errorText(e));
            throw;
        }
    } catch (const std::exception& e) {
        LogService::error(QStringLiteral("Failed to print Sales History Report: ") + errorText(e), errorText(e));
        throw;
    }
}
