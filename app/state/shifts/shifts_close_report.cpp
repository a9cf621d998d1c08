/*
 * Builds the close shift report and prints it on the cashier printer. Printing fetches the orders,
 * keeps those of the shift, adds the shift's card movements, computes the figures, renders them to
 * bytes and sends those. Computing and rendering do no fetching, so they also serve orders and
 * movements already at hand. Standard and other exceptions met while printing are logged and go no
 * further, so a shift that has closed is not reported as failed for want of paper.
 */
#include "state/shifts/shifts.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/membership_transaction.h"
#include "models/money_format.h"
#include "printing/close_shift_report_figures.h"
#include "printing/close_shift_report_layout.h"
#include "printing/printer_dispatch.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"

#include <QPointer>

namespace {
const QString kTag = QStringLiteral("[CloseShiftReport] ");

// The label follows the language asked for the report.
QString uncategorisedLabel(const QString& language)
{
    return AppLocalizations(language).translate(QStringLiteral("uncategorized"));
}
} // namespace

// Currency and exchange rate are the store's at the time of the call, not values kept with the
// shift, so a reprint after a change of rate is worked out at the new one.
CloseShiftFigures Shifts::closeShiftFigures(const Shift& shift, const QList<Json>& orders,
                                            const QList<MembershipTransaction>& transactions, double countedUsd,
                                            double countedKhr, const QString& language) const
{
    const MoneyFormat format = m_state.money();
    CloseShiftFigures::Input input;
    input.shift = shift;
    input.orders = orders;
    input.transactions = transactions;
    input.countedUsd = countedUsd;
    input.countedKhr = countedKhr;
    input.baseCurrency = format.baseCurrency;
    input.exchangeRate = format.exchangeRate;
    input.now = DateHelper::getNowInTz7();
    input.uncategorisedLabel = uncategorisedLabel(language);
    const Catalogue& menu = m_state.catalogue();
    // Product id, name and unit price all go into finding the product. A category id below 1, or
    // one the catalogue does not list, gives no value. The catalogue is captured by reference, so
    // the function must not be kept beyond it.
    input.categoryOf = [&menu](int productId, const QString& name, double unitPrice) -> std::optional<QString> {
        const int categoryId = menu.resolveProductWithParent(productId, name, unitPrice).categoryId;
        if (categoryId < 1)
            return std::nullopt;
        for (const Category& category : menu.categories) {
            if (category.id == categoryId)
                return category.name;
        }
        return std::nullopt;
    };
    return CloseShiftFigures::compute(input);
}

// The orders are taken as given: the caller must already have narrowed them to this shift, as
// printCloseShiftReport does.
QByteArray Shifts::generateCloseShiftReportBytes(const Shift& shift, const QList<Json>& orders, const QString& language,
                                                 bool is58mm, const QList<MembershipTransaction>& transactions,
                                                 double countedUsd, double countedKhr) const
{
    const MoneyFormat format = m_state.money();
    const CloseShiftFigures figures = closeShiftFigures(shift, orders, transactions, countedUsd, countedKhr, language);

    CloseShiftReportLayout::Context context;
    context.language = language;
    context.is58mm = is58mm;
    context.storeName = m_state.profile().active.storeName;
    const Session& user = m_state.session();
    // The cashier id stands in when the session holds no full name.
    context.userName = user.loggedInUserFullName.isEmpty() ? user.cashierId : user.loggedInUserFullName;
    context.usdSymbol = format.usd.symbol;
    context.khrSymbol = format.khr.symbol;
    context.start = shift.startTime;
    // A closed shift's report (a reprint) tells when it really ended.
    context.end = shift.endTime.value_or(DateHelper::getNowInTz7());
    return CloseShiftReportLayout::render(figures, context);
}

// Two layers of catch separate the causes: a printer that fails is logged as a warning by the
// inner one, while a failed order fetch or a failure in building the report is logged as an error
// by the outer one.
QCoro::Task<void> Shifts::printCloseShiftReport(Shift shift, QString language, double countedUsd, double countedKhr)
{
    try {
        const PrinterLocationConfig printer = PrintContexts::cashierPrinter(m_state);
        // "None (Do Not Print)" is the store's choice: no report, and nothing asked of the back office.
        if (printer.kind() == PrinterKind::none) {
            LogService::info(kTag + QStringLiteral("Cashier Printer is set to None. Close Shift Report not printed."));
            co_return;
        }
        ApiService& client = m_state.api();
        LogService::info(QStringLiteral("Fetching orders to print Close Shift Report..."));
        const QList<Json> all = co_await client.fetchOrders();
        QList<Json> orders;
        for (const Json& order : all) {
            // An order without a shift id, or with one that is not a number, is left out rather
            // than attributed by its cashier. Comparing as doubles loses nothing, since a double
            // holds an int exactly.
            const Json* id = order.is_object() ? JsonRead::find(order, {"shiftId"}) : nullptr;
            if (id && id->is_number() && JsonRead::checkedNumber<double>(*id, JsonRead::Whole::cut) == double(shift.id))
                orders.append(order);
        }

        // Only this shift's movements: another till's top-ups never go into this drawer.
        QPointer<Shifts> self(this);
        // An empty list may also mean that the ledger could not be read; the report is then
        // printed without card movements.
        const QList<MembershipTransaction> transactions = co_await readShiftMovements(shift);
        // Building the bytes reads the store state through this object, which may have gone during
        // the wait.
        if (!self)
            co_return;

        const QByteArray bytes = generateCloseShiftReportBytes(shift, orders, language, printer.is58mm(), transactions,
                                                               countedUsd, countedKhr);
        try {
            // False is not an exception: it is the answer for a printer kind that prints nowhere.
            const bool sent = co_await PrinterDispatch::sendBytes(printer, PrintJob::receipt, bytes,
                                                                  QStringLiteral("Close Shift Report"));
            if (!sent)
                LogService::warn(
                    kTag
                    + QStringLiteral("Cashier Printer kind '%1' prints nowhere.").arg(printer.connectionType.text()));
        } catch (const std::exception& error) {
            LogService::warn(
                kTag + QStringLiteral("Printer hardware write failed (No physical printer connected or printer busy): ")
                + QString::fromUtf8(error.what()));
        }
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        LogService::error(QStringLiteral("Failed to print Close Shift Report: ") + text, text);
    } catch (...) {
        // Catches what does not derive from std::exception, so that this too ends in the log.
        LogService::error(QStringLiteral("Failed to print Close Shift Report: unknown error"));
    }
}
