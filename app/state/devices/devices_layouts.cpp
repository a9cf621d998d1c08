// The three print layouts: saving them per branch and plain, and their test prints.
#include "state/devices/devices.h"

#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "models/paper_width.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/print_transport.h"
#include "printing/printer_dispatch.h"
#include "printing/printer_location_config.h"
#include "printing/receipt_template_config.h"
#include "printing/sales_history_report_template_config.h"
#include "shell/date_helper.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/receipt_document_builder.h"
#include "state/session/session.h"
#include "state/shifts/shifts.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
using Json = nlohmann::ordered_json;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Opens the store, then makes the record current and writes it (TerminalSettings::storeLayout).
// A store that cannot be opened changes nothing; a failed write keeps the new record in memory.
template <class Record>
bool saveLayout(PosState& state, const Record& record, const char* failure)
{
    try {
        state.preferences().open();
        state.settings().storeLayout(record);
    } catch (const std::exception& error) {
        LogService::error(QString::fromLatin1(failure) + errorText(error), errorText(error));
        return false;
    }
    state.settings().notify();
    return true;
}

bool printsSomewhere(const PrinterLocationConfig& location) { return location.kind() != PrinterKind::none; }

// The location a layout's test print goes to: the first that prints and that `preferred` takes,
// else the first that prints; none when nothing prints.
template <class Preferred>
std::optional<PrinterLocationConfig> testPrintLocation(const QList<PrinterLocationConfig>& locations,
                                                       Preferred preferred)
{
    for (const PrinterLocationConfig& location : locations)
        if (printsSomewhere(location) && preferred(location))
            return location;
    for (const PrinterLocationConfig& location : locations)
        if (printsSomewhere(location))
            return location;
    return std::nullopt;
}

bool isCashierPrinter(const PrinterLocationConfig& location)
{
    return location.locationName == QLatin1String(PrinterLocationConfig::cashierPrinterName);
}

// Sends a sample document the way every document goes; without a location it goes to the
// built-in printer. False when the location's kind prints nowhere for this job.
QCoro::Task<bool> printSample(const PosState& state, Json document, std::optional<PrinterLocationConfig> location,
                              PrintJob job, bool narrow)
{
    if (!location) {
        location.emplace();
        location->connectionType = PrinterKind::h10;
    }
    const PrintTransport transport(PrintContexts::render(state));
    const std::optional<bool> printed =
        co_await PrinterDispatch::printDocument(transport, std::move(document), *location, job, narrow);
    if (!printed)
        LogService::warn(QStringLiteral("Test print: nothing prints on '") + location->connectionType.text()
                         + QStringLiteral("' at ") + location->locationName);
    co_return printed.value_or(false);
}

std::string utf8(const QString& text) { return text.toStdString(); }

std::string nowIsoUtc() { return ReceiptDocumentBuilder::isoUtc(DateHelper::nowUtc()); }

Json sampleReceiptItem(const char* name, double qty, double unitPrice, double total)
{
    return Json{{"name", name}, {"qty", qty}, {"unitPrice", unitPrice}, {"total", total}, {"modifiers", Json::array()},
                {"comment", ""}};
}

Json sampleTicketItem(const char* name, double qty, double unitPrice)
{
    return Json{{"name", name}, {"qty", qty}, {"unitPrice", unitPrice}, {"modifiers", Json::array()}, {"comment", ""}};
}

Json sampleHistoryLine(const char* name, double quantity, double unitPrice, double subTotal, const char* category)
{
    return Json{{"productName", name},
                {"quantity", quantity},
                {"unitPrice", unitPrice},
                {"subTotal", subTotal},
                {"category", Json{{"name", category}}}};
}
} // namespace

Devices::Json Devices::layoutSampleReceipt(const ReceiptTemplateConfig& config) const
{
    const StoreProfile::Details& store = m_state.profile().active;
    const QString cashier = m_state.session().cashierId;
    // The sample's amounts are riel; a dollar store prints them in dollars at its own rate (47,000
    // riel = $11.75 at 4,000), or the test page would show $47,000.00. A rate that is not positive
    // reads as the usual 4,000. Each unit price is rounded to the store's decimals first and the
    // line and the totals are made from the rounded figures, so the printed lines add up to the
    // printed total at any rate (at 4,100 the unrounded total, $11.46, is a cent short of the
    // rounded lines).
    const double rate = store.exchangeRate > 0 ? store.exchangeRate : 4000.0;
    const MoneyFormat money = m_state.money();
    const bool riel = money.baseCurrency == CurrencyCode::khr;
    const int decimals = money.decimals();
    Json items = Json::array();
    double total = 0;
    const auto add = [&](const char* name, double qty, double rielUnitPrice) {
        const double unitPrice = roundMoney(riel ? rielUnitPrice : rielUnitPrice / rate, decimals);
        const double lineTotal = roundMoney(qty * unitPrice, decimals);
        total = roundMoney(total + lineTotal, decimals);
        items.push_back(sampleReceiptItem(name, qty, unitPrice, lineTotal));
    };
    add("តែទឹកកក", 2.0, 1000.0);
    add("ខគោនំប៉័ង", 2.0, 15000.0);
    add("ខគោនំប៉័ង + ខ្នប់", 1.0, 15000.0);
    Json document = Json::object();
    document["storeName"] = store.storeName.isEmpty() ? std::string("KIRRALO CAFE") : utf8(store.storeName);
    document["storeAddress"] = utf8(store.storeAddress);
    document["storePhone"] = utf8(store.storePhone);
    document["orderNumber"] = "#101";
    document["orderDate"] = nowIsoUtc();
    document["paymentMethod"] =
        config.paymentBoxMethod.isEmpty() ? std::string("QR PAY") : utf8(config.paymentBoxMethod);
    document["serviceType"] = "Dine-in (Table 19)";
    document["tableName"] = "19";
    document["cashierId"] = utf8(cashier.isEmpty() ? layoutSampleCashier() : cashier);
    document["isBill"] = false;
    document["receiptTemplate"] = config.toJson();
    document["receiptItems"] = std::move(items);
    document["subTotal"] = total;
    document["totalAmount"] = total;
    document["taxAmount"] = 0.0;
    document["discountAmount"] = 0.0;
    return document;
}

Devices::Json Devices::layoutSampleKitchenTicket(const KitchenOrderTemplateConfig& config) const
{
    const QString cashier = m_state.session().cashierId;
    Json items = Json::array();
    items.push_back(sampleTicketItem("បាយ សាច់ជ្រូកអាំង", 1.0, 2.5));
    items.push_back(sampleTicketItem("បាយ ភ្លៅមាន់ចៀន", 1.0, 3.0));
    Json document = Json::object();
    document["storeName"] = utf8(m_state.profile().active.storeName);
    document["orderNumber"] = "#101";
    document["waitingNumber"] = "19";
    document["printOrderWaitingNumber"] = true;
    document["orderDate"] = nowIsoUtc();
    document["paymentMethod"] = "";
    document["serviceType"] = "Dine-in (Floor 1 - Table 5)";
    document["cashierId"] = cashier.isEmpty() ? std::string("CASHIER") : utf8(cashier);
    document["receiptItems"] = std::move(items);
    document["isTicket"] = true;
    document["kitchenTemplate"] = config.toJson();
    return document;
}

QList<Devices::Json> Devices::layoutSampleHistoryOrders() const
{
    const Session& user = m_state.session();
    const std::string cashier = utf8(user.loggedInUserFullName.isEmpty() ? user.cashierId : user.loggedInUserFullName);
    const std::string date = nowIsoUtc();
    auto order = [&](int id, const char* number, const char* payment, const char* service, double subTotal,
                     double discount, double total, Json lines) {
        Json o = Json::object();
        o["id"] = id;
        o["orderNumber"] = number;
        o["orderDate"] = date;
        o["paymentMethod"] = payment;
        o["serviceType"] = service;
        o["subTotal"] = subTotal;
        o["discountAmount"] = discount;
        o["totalAmount"] = total;
        o["status"] = "Invoice";
        o["cashierId"] = cashier;
        o["orderItems"] = std::move(lines);
        return o;
    };
    Json first = Json::array();
    first.push_back(sampleHistoryLine("Iced Latte", 2.0, 3.5, 7.0, "Beverages"));
    first.push_back(sampleHistoryLine("Croissant", 3.0, 2.5, 7.5, "Bakery"));
    Json second = Json::array();
    second.push_back(sampleHistoryLine("Green Tea Frappe", 2.0, 4.0, 8.0, "Beverages"));
    return {order(991, "INV-TEST-001", "Cash", "Dine-in", 14.5, 1.0, 13.5, std::move(first)),
            order(992, "INV-TEST-002", "QR", "Takeaway", 8.0, 0.0, 8.0, std::move(second))};
}

QCoro::Task<bool> Devices::updateReceiptTemplate(ReceiptTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving receipt template: ");
}

QCoro::Task<bool> Devices::updateKitchenOrderTemplate(KitchenOrderTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving kitchen order template: ");
}

QCoro::Task<bool> Devices::updateSalesHistoryTemplate(SalesHistoryReportTemplateConfig config)
{
    co_return saveLayout(m_state, config, "Error saving sales history template: ");
}

QCoro::Task<bool> Devices::testPrintReceiptTemplate(ReceiptTemplateConfig config)
{
    const auto location = testPrintLocation(m_state.settings().printerLocationConfigs, isCashierPrinter);
    const bool narrow = isNarrowPaper(config.paperWidth, false);
    co_return co_await printSample(m_state, layoutSampleReceipt(config), location, PrintJob::receipt, narrow);
}

QCoro::Task<bool> Devices::testPrintKitchenTemplate(KitchenOrderTemplateConfig config)
{
    // The Label Printer is a station like any other here.
    const auto location = testPrintLocation(m_state.settings().printerLocationConfigs,
                                            [](const PrinterLocationConfig& l) { return !isCashierPrinter(l); });
    co_return co_await printSample(m_state, layoutSampleKitchenTicket(config), location, PrintJob::kitchenTicket,
                                   false);
}

QCoro::Task<bool> Devices::testPrintSalesHistoryTemplate(SalesHistoryReportTemplateConfig config)
{
    QList<Json> orders = layoutSampleHistoryOrders();
    // The report print prints nothing, and raises nothing, on a kind it does not print to (a
    // label printer): the test print says so rather than claim a page came out.
    PrinterLocationConfig cashier = PrintContexts::cashierPrinter(m_state);
    if (cashier.kind() != PrinterKind::none
        && PrinterDispatch::transportFor(cashier, PrintJob::receipt) == PrinterTransport::none) {
        LogService::error(QStringLiteral("Test print sales history failed: the Cashier Printer (")
                          + cashier.connectionType.text() + QStringLiteral(") does not print reports"));
        co_return false;
    }
    try {
        co_await m_state.shifts().printSalesHistoryReport(QStringLiteral("km"), std::move(orders),
                                                          QStringLiteral("Test Report Preview"), config);
    } catch (const std::exception& error) {
        LogService::error(QStringLiteral("Test print sales history failed: ") + errorText(error), errorText(error));
        co_return false;
    }
    co_return true;
}
