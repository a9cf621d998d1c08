#include "screens/designers/sales_history_designer_preview.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/print_contexts.h"
#include "state/session/session.h"
#include "state/store_profile/store_profile.h"
#include "state/terminal_settings/terminal_settings.h"

#include <QPainter>

namespace {
using Json = nlohmann::ordered_json;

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
} // namespace

SalesHistoryDesignerPreview::SalesHistoryDesignerPreview(const PosState& state, QWidget* parent)
    : PaperPreview(parent), m_state(state)
{
    setObjectName(QStringLiteral("salesHistoryPreview"));
    setConfig(m_config);
}

void SalesHistoryDesignerPreview::setConfig(const SalesHistoryReportTemplateConfig& config)
{
    m_config = config;
    showPage(pageFor(m_state, m_config));
}

QList<Json> SalesHistoryDesignerPreview::sampleOrders()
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

SalesHistoryReportContext SalesHistoryDesignerPreview::sampleContext(const PosState& state)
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

QString SalesHistoryDesignerPreview::sampleLanguage(const PosState& state)
{
    // The report reads every label from the translation table: it previews in the interface's
    // language.
    return AppLocalizations::normalizeLanguageCode(state.settings().selectedLanguage);
}

QString SalesHistoryDesignerPreview::samplePeriod(const QString& language)
{
    return AppLocalizations(language).translate(QStringLiteral("today_current_shift"));
}

PaperPreview::Page SalesHistoryDesignerPreview::pageFor(const PosState& state,
                                                        const SalesHistoryReportTemplateConfig& config)
{
    const QString language = sampleLanguage(state);
    Page page{.stripWidth = stripWidth, .sideMargin = 16};
    const QList<QImage> sections = SalesHistoryReportLayout::sections(sampleOrders(), samplePeriod(language), language,
                                                                      PrintContexts::salesHistoryOn58mm(state, config),
                                                                      config, sampleContext(state), &page.transcript);
    if (sections.isEmpty())
        return page;
    int height = 0;
    for (const QImage& section : sections)
        height += section.height();
    // The sections follow each other on the paper with nothing between them.
    page.picture = QImage(sections.first().width(), height, QImage::Format_RGB32);
    page.picture.fill(Qt::white);
    QPainter painter(&page.picture);
    int top = 0;
    for (const QImage& section : sections) {
        painter.drawImage(0, top, section);
        top += section.height();
    }
    return page;
}
