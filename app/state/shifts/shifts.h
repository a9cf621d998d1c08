#pragma once

#include "models/membership_transaction_type.h"
#include "models/shift.h"
#include "printing/sales_history_report_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <utility>

class PosState;
struct CloseShiftFigures;
struct MembershipTransaction;
struct SalesHistoryReportTemplateConfig;

// Shifts and sales history: the signed-in cashier's open shift and the closed ones, as the
// start-up load reads them; sign-out and a new tenant forget the open one. Opening a shift and
// reading the open one again are its operations; both never raise.
class Shifts : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Shifts)
public:
    using Json = nlohmann::ordered_json;

    explicit Shifts(PosState& state);

    std::optional<Shift> activeShift;
    QList<Shift> closedShifts;

    void notify() { emit changed(); }

    // Opens a shift for the signed-in cashier with the float in dollars and in riel. A refusal
    // or a network failure is logged and leaves the open shift as it was. Only one open request
    // runs at a time: a call made meanwhile returns at once, since every request the back office
    // accepts would be one more open shift.
    QCoro::Task<void> openShift(double openingBalance, double openingBalanceKhr);
    bool isOpeningShift() const { return m_openingShift; }

    // Reads the signed-in cashier's open shift again: the back office's answer replaces the one
    // held, also with none. Without a cashier nothing is asked; on an error the held one stays
    // and nothing is notified.
    QCoro::Task<void> refreshActiveShift();

    // --- Closing (shifts_close.cpp) ---
    // Reads the open shift again and answers the orders of it that still wait for payment, in the
    // order the back office lists them. A failed read is logged and answers none: a check that
    // could not run never blocks a close. Held sales are sent first; the cashier's sales still
    // held follow the orders, each once.
    QCoro::Task<QList<nlohmann::ordered_json>> findUnclearedOrders();
    // "Editing", "Pending" or "Billing", of this shift, or without a shift of this cashier.
    static bool isUnclearedOrder(const nlohmann::ordered_json& order, int shiftId, const QString& cashierId);
    // Closes the open shift on the back office with the counted cash: false when none is open.
    // A refusal or a network failure is logged, leaves the shift open and is raised again.
    QCoro::Task<bool> closeShift(QString notes, double closingBalance, double closingBalanceKhr);
    // How the close sends the sales held while the back office refused them (the sale
    // completion's resend, which sits above this part): given by the store that owns both.
    void sendHeldSalesWith(std::function<QCoro::Task<bool>()> send) { m_sendHeldSales = std::move(send); }
    // The close, and only once the back office accepted it the report of `shown` (the shift as
    // the cashier saw it) in `language`: a refused close prints nothing, so a retry prints one
    // report. Raises what closeShift raises; the report itself never does.
    QCoro::Task<bool> closeShiftAndPrintReport(Shift shown, QString language, QString notes, double closingBalance,
                                               double closingBalanceKhr);

    // --- Sales history (shifts_history.cpp) ---
    // The list, its filter and its search text live as long as the process: sign-out and a
    // shift opening or closing keep them. Both lists hold the back office's order maps.
    QList<nlohmann::ordered_json> historyOrders;         // the last successful read, as received
    QList<nlohmann::ordered_json> filteredHistoryOrders; // passing filter and search, newest first
    bool isLoadingHistory = false;
    enum class HistoryFilter { currentShift, dateRange };
    HistoryFilter historyFilter = HistoryFilter::currentShift;
    std::optional<std::pair<QDateTime, QDateTime>> historyDateRange; // only the dates count
    QString historySearchQuery;

    // Reads the whole order list and applies the filters. Never raises.
    QCoro::Task<void> fetchHistoryOrders();
    // Rebuilds filteredHistoryOrders from historyOrders and the filter fields; one notification.
    // A date range counts business dates (UTC+7); without a stored range it is today's. Orders
    // without a readable date sort last, keeping the order they came in.
    void applyHistoryFilters();

    // Reads the signed-in cashier's closed shifts again; a refusal empties the list, an error is
    // only logged. Never raises.
    QCoro::Task<void> refreshShiftHistory();

    // Voids a past order on the back office, then reads the open shift and the list again.
    // Raises when the user may not void or the order's sale is still held (and nothing was
    // sent), or the back office refused; once the void went through it does not raise, whatever
    // the re-reads meet. A call made while one runs sends nothing and returns at once.
    QCoro::Task<void> voidHistoryOrder(int orderId, bool supervisorApproved);
    bool isVoidingOrder() const { return m_voidingOrder; }

    // --- This shift's card movements (shifts_close_movements.cpp) ---
    // The close counts only the registrations, top-ups and withdrawals paid into this shift's
    // drawer: a ledger row that names who made it is the shift's when that is the signed-in
    // cashier (a shift is one cashier's); a row that names no one is the shift's only when this
    // terminal made it during the shift, which it notes as each one is confirmed. Another
    // till's movements in the same hours never reach this drawer's figures.
    struct NotedMovement {
        int shiftId = 0;
        // As sent: a registration, a top-up or a withdrawal.
        MembershipTransactionType transactionType = MembershipTransactionType::registration;
        double amount = 0;
        QString paymentMethod;
        QDateTime at; // UTC; old notes are dropped after a month
        bool operator==(const NotedMovement&) const = default;
    };
    // Called once the back office confirmed a movement made here: noted against the open shift
    // (with none open, nothing) and kept with the preferences, so a restart keeps it. A failed
    // write is logged; the close then counts the movement only where the ledger names its
    // cashier.
    void noteCardMovement(MembershipTransactionType transactionType, double amount, const QString& paymentMethod);
    QList<NotedMovement> notedMovements() const;
    // The rows of `ledger` that are `shift`'s, in their order: inside the report's window (300 s
    // either side of the shift; an open shift ends at `now`) and made by `cashierId` or, where a
    // row names no one, matching a movement noted in the shift (type, amount and tender). Each
    // note stands for one row, and a row naming the cashier is the one its note stands for, so
    // an anonymous twin of it is not counted again.
    static QList<MembershipTransaction> shiftMovements(const QList<MembershipTransaction>& ledger, const Shift& shift,
                                                       const QDateTime& now, const QString& cashierId,
                                                       const QList<NotedMovement>& noted);
    // Reads the whole ledger and answers shiftMovements of it for the signed-in cashier. Never
    // raises: a failed read is logged and answers none.
    QCoro::Task<QList<MembershipTransaction>> readShiftMovements(Shift shift);
    // The cash those movements put into the drawer, as the report counts it: what the close
    // form adds to the float and the cash sales, so the form and the paper expect one amount.
    QCoro::Task<double> readMembershipCash(Shift shift);

    // --- Close-shift report (shifts_close_report.cpp) ---
    // Reads the shift's orders and its membership movements and prints the report on
    // the Cashier Printer, in `language` (a translation table code). Never raises: a report that
    // did not reach paper never stops a close.
    QCoro::Task<void> printCloseShiftReport(Shift shift, QString language, double countedUsd, double countedKhr);
    // The report's figures from the shift's orders and its membership movements (as
    // readShiftMovements answers them). Throws when an order holds a value of the wrong type.
    CloseShiftFigures closeShiftFigures(const Shift& shift, const QList<Json>& orders,
                                        const QList<MembershipTransaction>& transactions, double countedUsd,
                                        double countedKhr, const QString& language = QStringLiteral("en")) const;
    // The report's job for a printer 384 (is58mm) or 576 dots wide from the shift's orders and
    // its membership movements. Throws when an order holds a value of the wrong type.
    QByteArray generateCloseShiftReportBytes(const Shift& shift, const QList<Json>& orders, const QString& language,
                                             bool is58mm, const QList<MembershipTransaction>& transactions,
                                             double countedUsd, double countedKhr) const;

    // --- Sales-history report (shifts_history_report.cpp) ---
    // Prints the report of `orders` (voided ones included: the report shows them apart) on the
    // Cashier Printer, in `language` (a translation table code), 58 or 80 mm wide by the layout's paperWidth, else by
    // the printer's kind; a Cashier Printer set to "None" prints on the built-in 58 mm printer.
    // Unlike the other prints it raises every failure, after logging it; nothing to print is
    // only a warning.
    // The store's own lines, user, money and catalogue head the report unless `context` is given.
    QCoro::Task<void> printSalesHistoryReport(QString language, QList<Json> orders, QString period,
                                              SalesHistoryReportTemplateConfig config,
                                              std::optional<SalesHistoryReportContext> context = std::nullopt);
    // The whole job as printer bytes; a layout paperWidth of "58mm" or "80mm" overrides use58mm.
    // Throws RecordError for an order holding a value of the wrong kind.
    QByteArray generateSalesHistoryReportBytes(const QList<Json>& orders, const QString& period,
                                               const QString& language, bool use58mmLayout,
                                               const SalesHistoryReportTemplateConfig& config) const;

signals:
    void changed();

private:
    PosState& m_state;
    bool m_openingShift = false;
    bool m_voidingOrder = false;
    std::function<QCoro::Task<bool>()> m_sendHeldSales;
};
