#include "screens/designers/sales_history_designer_preview.h"

#include "state/pos_state.h"
#include "state/session.h"
#include "state/store_profile.h"
#include "state/terminal_settings.h"
#include "ui/kit/app_theme.h"

#include <QFontDatabase>
#include <QPainter>

namespace {
using Line = SalesHistoryDesignerPreview::Line;
using Kind = Line::Kind;

constexpr int padding = 16;
constexpr int rowPixels = 10;     // the rows' type size
constexpr int headingPixels = 12; // headings stand out from the rows
constexpr int separatorLength = 42;
constexpr int columnShares[] = {4, 2, 3, 3};

struct Row {
    const char* label;
    const char* count;
    const char* usd;
    const char* khr;
    bool bold = false;
};

Line centre(const QString& text, bool bold = false) { return {Kind::centre, {text}, bold}; }

Line heading(const char* text) { return {Kind::heading, {QString::fromLatin1(text)}, true}; }

Line separator() { return {Kind::separator, {QString(separatorLength, QLatin1Char('-'))}, false}; }

Line row(const Row& r)
{
    return {Kind::row,
            {QString::fromLatin1(r.label), QString::fromLatin1(r.count), QString::fromLatin1(r.usd),
             QString::fromLatin1(r.khr)},
            r.bold};
}

void addRows(QList<Line>& lines, std::initializer_list<Row> rows)
{
    for (const Row& r : rows)
        lines.append(row(r));
}

QFont monoFont(int pixels, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont fontOf(const Line& line) { return monoFont(line.kind == Kind::heading ? headingPixels : rowPixels, line.bold); }
} // namespace

SalesHistoryDesignerPreview::Store SalesHistoryDesignerPreview::Store::of(const PosState& state)
{
    const StoreProfile::Details& profile = state.profile().active;
    return {profile.storeName, profile.storeAddress, profile.storePhone, state.session().loggedInUserFullName};
}

SalesHistoryDesignerPreview::SalesHistoryDesignerPreview(const PosState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("salesHistoryPreview"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setConfig(m_config);
}

void SalesHistoryDesignerPreview::setConfig(const SalesHistoryReportTemplateConfig& config)
{
    m_config = config;
    m_lines = linesFor(config, Store::of(m_state));
    updateGeometry();
    update();
}

QList<Line> SalesHistoryDesignerPreview::linesFor(const SalesHistoryReportTemplateConfig& c, const Store& store)
{
    QList<Line> lines;
    lines.append(centre(QStringLiteral("SALES HISTORY REPORT")));
    if (c.showHeader) {
        lines.append(centre(store.name.isEmpty() ? QStringLiteral("TAMVEL STORE") : store.name, true));
        if (!store.address.isEmpty())
            lines.append(centre(store.address));
        if (!store.phone.isEmpty())
            lines.append(centre(QStringLiteral("Tel: ") + store.phone));
    }
    if (c.showCashier) {
        lines.append(
            centre(QStringLiteral("Cashier: ") + (store.cashier.isEmpty() ? QStringLiteral("admin") : store.cashier)));
        lines.append(centre(QStringLiteral("Period: Today (Current Shift)")));
        lines.append(centre(QStringLiteral("Printed At: 04-11-2026 03:30:00 PM")));
    }
    lines.append(separator());
    if (c.showSummary) {
        lines.append(heading("SALES SUMMARY"));
        addRows(lines,
                {{"Total Invoices", "12", "$145.00", "580.000"},
                 {"Gross Sales", "", "$150.00", "600.000"},
                 {"Discounts", "", "-$5.00", "-20.000"},
                 {"Net Sales", "", "$145.00", "580.000", true}});
        if (c.showVoidedInvoices)
            addRows(lines, {{"Voided Invoices", "1", "$10.00", "40.000"}});
        lines.append(separator());
    }
    if (c.showPaymentMethods) {
        lines.append(heading("PAYMENT METHODS"));
        addRows(lines,
                {{"Cash", "7", "$85.00", "340.000"},
                 {"ABA KHQR", "4", "$45.00", "180.000"},
                 {"Card", "1", "$15.00", "60.000"}});
        lines.append(separator());
    }
    if (c.showServiceTypes) {
        lines.append(heading("SERVICE BREAKDOWN"));
        addRows(lines,
                {{"Walk-in", "6", "$75.00", "300.000"},
                 {"Dine-in", "4", "$50.00", "200.000"},
                 {"Takeaway", "2", "$20.00", "80.000"}});
        lines.append(separator());
    }
    if (c.showSalesByItems) {
        lines.append(heading("SALE BY ITEMS (BY CATEGORY)"));
        addRows(lines, {{"Item", "Qty", "USD", "KHR", true}, {"[BEVERAGES]", "", "", ""}});
        addRows(lines,
                {{"  Iced Latte", "10", "$35.00", "140.000"},
                 {"  Green Tea Frappe", "6", "$24.00", "96.000"},
                 {"  Americano", "4", "$10.00", "40.000"}});
        if (c.showCategorySubtotals)
            addRows(lines, {{"Subtotal (BEVERAGES)", "20", "$69.00", "276.000", true}});
        addRows(lines,
                {{"[BAKERY]", "", "", ""},
                 {"  Croissant", "12", "$30.00", "120.000"},
                 {"  Chocolate Muffin", "8", "$20.00", "80.000"}});
        if (c.showCategorySubtotals)
            addRows(lines, {{"Subtotal (BAKERY)", "20", "$50.00", "200.000", true}});
        lines.append(separator());
        addRows(lines, {{"Total Items Sold", "40", "$119.00", "476.000", true}});
        lines.append(separator());
    }
    if (c.showInvoiceList) {
        lines.append(heading("INVOICE LIST"));
        addRows(lines,
                {{"INV #", "Time", "Method", "Total", true},
                 {"INV-001", "08:30 AM", "Cash", "$13.50"},
                 {"INV-002", "09:15 AM", "KHQR", "$8.00"},
                 {"INV-003 [V]", "10:00 AM", "Card", "$25.00"}});
        lines.append(separator());
    }
    lines.append(centre(QStringLiteral("*** END OF REPORT ***")));
    return lines;
}

QStringList SalesHistoryDesignerPreview::texts() const
{
    QStringList texts;
    for (const Line& line : m_lines)
        texts << line.cells.join(QLatin1Char('\t'));
    return texts;
}

int SalesHistoryDesignerPreview::lineHeight(const Line& line) const
{
    const int text = QFontMetrics(fontOf(line)).height();
    // Headings get air above them; rows sit close as on the printed strip.
    return line.kind == Kind::heading ? text + 8 : text + 3;
}

QSize SalesHistoryDesignerPreview::sizeHint() const
{
    int height = 2 * padding;
    for (const Line& line : m_lines)
        height += lineHeight(line);
    return {stripWidth, height};
}

void SalesHistoryDesignerPreview::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF strip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme.paperRule, 1));
    p.setBrush(theme.paperFace);
    p.drawRoundedRect(strip, 2, 2);

    p.setPen(theme.paperInk);
    const int inner = stripWidth - 2 * padding;
    int y = padding;
    for (const Line& line : m_lines) {
        const int h = lineHeight(line);
        const QFont font = fontOf(line);
        p.setFont(font);
        const QFontMetrics metrics(font);
        const QRect band(padding, y, inner, h);
        switch (line.kind) {
        case Kind::centre:
        case Kind::separator:
            p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter,
                       metrics.elidedText(line.cells.value(0), Qt::ElideRight, inner));
            break;
        case Kind::heading:
            p.drawText(band.adjusted(0, 6, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line.cells.value(0));
            break;
        case Kind::row: {
            int x = padding;
            for (int i = 0; i < 4; ++i) {
                const int w = inner * columnShares[i] / 12;
                const QRect cell(x, y, w, h);
                const QString text = line.cells.value(i);
                if (i == 0)
                    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, w));
                else
                    p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
                x += w;
            }
            break;
        }
        }
        y += h;
    }
}
