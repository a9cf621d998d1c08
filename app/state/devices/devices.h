#pragma once

#include "models/label_language.h"
#include "printing/sales_history_report_layout.h"
#include "state/action_result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class PosState;
struct KitchenOrderTemplateConfig;
struct PrinterLocationConfig;
struct ReceiptTemplateConfig;
struct SalesHistoryReportTemplateConfig;

// Devices: the printers as the device screens set them up, the print layouts and their test
// prints, and the cash drawer. The records themselves are settings (TerminalSettings holds and
// writes them); this part checks, saves and prints them.
class Devices : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Devices)
public:
    using Json = nlohmann::ordered_json;

    explicit Devices(PosState& state);

    void notify() { emit changed(); }

    // --- Cash drawer (devices.cpp) ---
    // Opens the Cashier Printer's drawer outside a sale; the log keeps who opened it and from
    // where (`from`). Never raises: a failure is only logged.
    QCoro::Task<void> openCashDrawer(QString from);

    // --- Printer setup (devices_printer_setup.cpp) ---
    // The label operations set their fields at once (so overlapping calls leave the latest
    // values), then write them. Every saving operation answers true once all its writes went to
    // the preference file and the store notified; false after a failure, which is a console line
    // and no notification. None raises.
    QCoro::Task<bool> updateLabelPrinterLanguage(StoredWord<LabelLanguage> language);
    QCoro::Task<bool> updateLabelSize(double width, double height);
    QCoro::Task<bool> updateLabelShiftX(double shift);
    // One list for every branch of the terminal. A list holding a record that
    // printerLocationProblem() refuses is not taken: nothing changes.
    QCoro::Task<bool> savePrinterLocationConfigs(QList<PrinterLocationConfig> configs);
    // The four order-ticket switches and the kitchen layout's four matching switches, per branch
    // and plain. Nothing changes when the preference file cannot be opened.
    QCoro::Task<bool> updateOrderTicketSettings(bool logo, bool locationStoreName, bool title, bool waitingNumber);
    // The test receipt on one location as it stands (saved or not). Refused with the text of
    // "ip_address_required", sending nothing, for a network kind without an address.
    QCoro::Task<ActionResult> printTestReceiptForConfig(PrinterLocationConfig config);
    Json testReceiptDocument(const PrinterLocationConfig& config, qint64 nowMsSinceEpoch) const;

    // The translated reason a record may not be stored (port outside 1-65535, a negative chunk
    // size or chunk delay); empty when it may.
    static QString printerLocationProblem(const PrinterLocationConfig& config);
    // One entry per location name the back office lists, "Label Printer" always among them
    // (before "Cashier Printer"), each a copy of the first stored record of its name or a fresh
    // one; the Label Printer shows the 80 mm kinds under its own names.
    QList<PrinterLocationConfig> printerSetupEntries() const;
    static QStringList printerSetupNames(QStringList names);

    // --- Print layouts: storage and test prints (devices_layouts.cpp) ---
    // Each save makes the record current, writes its JSON under the branch key and the plain key
    // (the kitchen save also the four order-ticket flags, as updateOrderTicketSettings does) in
    // one replacement of the preference file, then notifies. True once the file holds them;
    // false after a failure, which is logged. A store that cannot be opened changes nothing; a
    // failed write leaves the file as it was and the new record in memory. Saves never suspend,
    // so two of them cannot interleave: the later one wins in memory and on disk. None raises.
    QCoro::Task<bool> updateReceiptTemplate(ReceiptTemplateConfig config);
    QCoro::Task<bool> updateKitchenOrderTemplate(KitchenOrderTemplateConfig config);
    QCoro::Task<bool> updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig config);
    // A sample receipt, kitchen ticket or sales-history report laid out by the given record
    // (saved or not); true when the print path reported success. The receipt goes to the first
    // "Cashier Printer" that prints, the ticket to the first other location that prints (the
    // Label Printer included), else to the first location that prints, else to the built-in
    // printer; a kind that prints no receipts or tickets gives false. The report goes where
    // Shifts::printSalesHistoryReport sends it. None raises; the state stays as it was.
    QCoro::Task<bool> testPrintReceiptTemplate(ReceiptTemplateConfig config);
    QCoro::Task<bool> testPrintKitchenTemplate(KitchenOrderTemplateConfig config);
    QCoro::Task<bool> testPrintSalesHistoryTemplate(SalesHistoryReportTemplateConfig config);

    // --- The layouts' samples (devices_samples.cpp) ---
    // What a designer's preview shows and its test print prints: one sample each, so that the
    // paper is the picture. The receipt and the ticket are dated now by DateHelper's clock.
    // A receipt of three items carrying `config` under "receiptTemplate".
    Json layoutSampleReceipt(const ReceiptTemplateConfig& config) const;
    // The cashier the sample receipt and its preview name while nobody is signed in.
    static QString layoutSampleCashier() { return QStringLiteral("Sokha"); }
    // A kitchen ticket of two items carrying `config` under "kitchenTemplate", with a customer,
    // a modifier on each line and a note on the first, so that every switch shows.
    Json layoutSampleKitchenTicket(const KitchenOrderTemplateConfig& config) const;
    // A report of thirteen invoices of one fixed day (one voided), in dollars at the usual rate,
    // in the interface's language; only the store's texts and the signed-in user's name come from
    // the store.
    struct HistorySample {
        QList<Json> orders;
        QString language; // a translation table code
        QString period;
        SalesHistoryReportContext context;
    };
    HistorySample layoutSampleHistoryReport() const;

signals:
    void changed();

private:
    PosState& m_state;
};
