// The samples the layout designers show and their test prints print.
#include "state/devices/devices.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "printing/kitchen_order_template_config.h"
#include "printing/receipt_template_config.h"
#include "shell/date_helper.h"
#include "state/pos_state.h"
#include "state/receipt_document_builder.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) { return text.toStdString(); }

std::string nowIsoUtc() { return ReceiptDocumentBuilder::isoUtc(DateHelper::nowUtc()); }

Json sampleReceiptItem(const char* name, double qty, double unitPrice, double total)
{
    return Json{{"name", name}, {"qty", qty}, {"unitPrice", unitPrice}, {"total", total}, {"modifiers", Json::array()},
                {"comment", ""}};
}

Json sampleTicketItem(const char* name, double qty, double unitPrice, const char* modifier, const char* comment)
{
    return Json{{"name", name},
                {"qty", qty},
                {"unitPrice", unitPrice},
                {"modifiers", Json::array({modifier})},
                {"comment", comment}};
}

// One sample invoice: its number, business time of day, tender, service, total and discount
// (dollars), whether it was voided, and its lines as name, category, quantity and amount.
struct SampleLine {
    const char* name;
    const char* category;
    double quantity;
    double amount;
};
struct SampleOrder {
    const char* number;
    const char* time;
    const char* payment;
    const char* service;
    double total;
    double discount;
    bool voided;
    std::initializer_list<SampleLine> lines;
};

// Seven cash, four QR and one card invoice for $145 after $5 of discounts (Walk-in 6 for $75,
// Dine-in 4 for $50, Takeaway 2 for $20) and one voided for $10; the lines sell 20 beverages for
// $69 and 20 pastries for $50.
const SampleOrder kOrders[] = {
    {"INV-001",
     "08:30",
     "Cash",
     "Walk-in",
     13.5,
     0,
     false,
     {{"Iced Latte", "Beverages", 2, 7}, {"Croissant", "Bakery", 2, 5}}},
    {"INV-002", "09:15", "QR", "Dine-in", 8, 0, false, {{"Green Tea Frappe", "Beverages", 2, 8}}},
    {"INV-003", "10:00", "Card", "Dine-in", 10, 0, true, {{"Iced Latte", "Beverages", 2, 7}}},
    {"INV-004",
     "10:20",
     "Cash",
     "Dine-in",
     15,
     2,
     false,
     {{"Americano", "Beverages", 2, 5}, {"Chocolate Muffin", "Bakery", 4, 10}}},
    {"INV-005",
     "10:45",
     "Cash",
     "Walk-in",
     11.5,
     0,
     false,
     {{"Iced Latte", "Beverages", 2, 7}, {"Croissant", "Bakery", 2, 5}}},
    {"INV-006",
     "11:10",
     "QR",
     "Dine-in",
     12,
     0,
     false,
     {{"Green Tea Frappe", "Beverages", 2, 8}, {"Croissant", "Bakery", 2, 5}}},
    {"INV-007",
     "11:40",
     "Card",
     "Dine-in",
     15,
     3,
     false,
     {{"Iced Latte", "Beverages", 2, 7}, {"Chocolate Muffin", "Bakery", 4, 10}}},
    {"INV-008",
     "12:05",
     "Cash",
     "Walk-in",
     12,
     0,
     false,
     {{"Iced Latte", "Beverages", 2, 7}, {"Croissant", "Bakery", 2, 5}}},
    {"INV-009",
     "12:30",
     "QR",
     "Walk-in",
     13,
     0,
     false,
     {{"Green Tea Frappe", "Beverages", 2, 8}, {"Americano", "Beverages", 2, 5}}},
    {"INV-010",
     "13:15",
     "Cash",
     "Takeaway",
     12,
     0,
     false,
     {{"Iced Latte", "Beverages", 2, 7}, {"Croissant", "Bakery", 2, 5}}},
    {"INV-011", "14:00", "Cash", "Takeaway", 8, 0, false, {{"Croissant", "Bakery", 2, 5}}},
    {"INV-012", "14:45", "QR", "Walk-in", 12, 0, false, {}},
    {"INV-013", "15:10", "Cash", "Walk-in", 13, 0, false, {}},
};

// The sample day and the moment the sample report was printed, in business time.
const QDate kSampleDay(2026, 11, 4);
const QTime kPrintedAt(15, 30);

std::string utcText(const QTime& businessTime)
{
    // Business time is UTC+7.
    const QDateTime utc(kSampleDay, businessTime.addSecs(-7 * 3600), Qt::UTC);
    return utc.toString(Qt::ISODate).toStdString();
}
QList<Json> sampleHistoryOrders()
{
    QList<Json> orders;
    int id = 1;
    for (const SampleOrder& sample : kOrders) {
        Json lines = Json::array();
        for (const SampleLine& line : sample.lines)
            lines.push_back(Json{{"productName", line.name},
                                 {"quantity", line.quantity},
                                 {"unitPrice", line.amount / line.quantity},
                                 {"subTotal", line.amount},
                                 {"categoryName", line.category}});
        Json order = Json::object();
        order["id"] = id++;
        order["orderNumber"] = sample.number;
        order["orderDate"] = utcText(QTime::fromString(QString::fromLatin1(sample.time), QStringLiteral("HH:mm")));
        order["paymentMethod"] = sample.payment;
        order["serviceType"] = sample.service;
        order["subTotal"] = sample.total + sample.discount;
        order["discountAmount"] = sample.discount;
        order["totalAmount"] = sample.total;
        order["status"] = sample.voided ? "Voided" : "Invoice";
        order["orderItems"] = std::move(lines);
        orders.append(std::move(order));
    }
    return orders;
}

SalesHistoryReportContext sampleHistoryContext(const PosState& state)
{
    const StoreProfile::Details& store = state.profile().active;
    SalesHistoryReportContext context;
    context.storeName = store.storeName.isEmpty() ? QStringLiteral("TAMVEL STORE") : store.storeName;
    context.storeAddress = store.storeAddress;
    context.storePhone = store.storePhone;
    const QString fullName = state.session().loggedInUserFullName;
    context.cashierName = fullName.isEmpty() ? QStringLiteral("admin") : fullName;
    // The sample figures are dollars, at the usual rate.
    context.baseCurrency = CurrencyCode::usd;
    context.exchangeRate = 4000;
    context.printedAt = QDateTime(kSampleDay, kPrintedAt);
    return context;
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
    items.push_back(sampleTicketItem("បាយ សាច់ជ្រូកអាំង", 1.0, 2.5, "ពងទាចៀន (Fried Egg)", "មិនដាក់ខ្ទឹមបារាំង (No onion)"));
    items.push_back(sampleTicketItem("បាយ ភ្លៅមាន់ចៀន", 1.0, 3.0, "បាយថែម (Extra Rice)", ""));
    Json document = Json::object();
    const QString storeName = m_state.profile().active.storeName;
    document["storeName"] = storeName.isEmpty() ? std::string("KIRRALO CAFE") : utf8(storeName);
    document["orderNumber"] = "#101";
    document["waitingNumber"] = "19";
    document["printOrderWaitingNumber"] = true;
    document["orderDate"] = nowIsoUtc();
    document["paymentMethod"] = "";
    document["serviceType"] = "Dine-in (Floor 1 - Table 5)";
    document["cashierId"] = cashier.isEmpty() ? std::string("CASHIER") : utf8(cashier);
    document["customerName"] = "Sok Dara";
    document["customerPhone"] = "012 345 678";
    document["receiptItems"] = std::move(items);
    document["isTicket"] = true;
    document["kitchenTemplate"] = config.toJson();
    return document;
}

Devices::HistorySample Devices::layoutSampleHistoryReport() const
{
    HistorySample sample;
    sample.orders = sampleHistoryOrders();
    // The report reads every label from the translation table: it comes in the interface's
    // language.
    sample.language = AppLocalizations::normalizeLanguageCode(m_state.settings().selectedLanguage);
    sample.period = AppLocalizations(sample.language).translate(QStringLiteral("today_current_shift"));
    sample.context = sampleHistoryContext(m_state);
    return sample;
}
