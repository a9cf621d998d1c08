/*
 * Lays out a sales report as a stack of pictures and turns them into printer bytes. generate()
 * takes the pictures from the static sections(), which creates a Report; its constructor computes
 * the figures and its own sections() runs the enabled builders in printing order. render() calls a
 * builder twice, first to measure and then to paint. The builders share the canvas pointer and the
 * cursor m_y, which render() sets up, so they must be run through it. Long item and invoice lists
 * are split into pages of rowsPerPage rows, each page a separate picture.
 */
#include "printing/sales_history_report_layout.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/json_read.h"
#include "models/payment_kind.h"
#include "printing/escpos_builder.h"
#include "printing/raster_canvas.h"
#include "shell/date_helper.h"

#include <QPainter>
#include <cmath>
#include <functional>

namespace {
using Json = nlohmann::ordered_json;

// The labels' keys. Item heads and the cashier line read the screens' keys; the service column
// and the uncategorised group read the report's own, where the screens' entries say otherwise.
constexpr const char* kTitle = "sales_history_report";
constexpr const char* kSummary = "summary_report";
constexpr const char* kDescription = "description";
// The same table entry as kDescription, so a new translation of it changes both the summary head
// and the items head.
constexpr const char* kItem = "description";
constexpr const char* kQty = "qty";
constexpr const char* kInvoices = "total_invoices";
constexpr const char* kGross = "gross_sales";
constexpr const char* kDiscounts = "total_invoice_discount";
constexpr const char* kNet = "net_sales";
constexpr const char* kVoided = "voided_invoices";
constexpr const char* kPayments = "payment_method";
constexpr const char* kMethod = "method";
constexpr const char* kCash = "cash";
constexpr const char* kCard = "card";
constexpr const char* kMemberCard = "membership_card";
constexpr const char* kServices = "service_type_breakdown";
constexpr const char* kItems = "sales_by_items_category";
constexpr const char* kItemsSold = "total_items_sold";
constexpr const char* kInvoiceList = "invoice_list";
constexpr const char* kUsername = "username";
constexpr const char* kSubtotal = "category_subtotal";
constexpr const char* kService = "report_service";
constexpr const char* kUncategorized = "report_uncategorized";
constexpr const char* kPeriod = "report_period";
constexpr const char* kPrintedAt = "report_printed_at";

// One report being laid out: the page, the language, the figures and the cursor that the
// section builders move.
class Report {
public:
    // The orders and the context are kept by reference and must outlive the Report; the other
    // settings are copied. The paper choice fixes the width in dots and the number of dashes in a
    // separator line.
    Report(const QList<Json>& orders, const QString& period, const QString& language, bool use58mm,
           const SalesHistoryReportTemplateConfig& config, const SalesHistoryReportContext& context,
           CanvasTranscript* transcript)
        : m_orders(orders), m_period(period), m_config(config), m_context(context), m_width(use58mm ? 384 : 576),
          m_texts(language), m_separator(QString(use58mm ? 56 : 85, QLatin1Char('-'))), m_transcript(transcript)
    {
        // label() reads m_texts, which is already built when the constructor body runs. A
        // RecordError thrown here leaves through sections() and generate() before a picture or a
        // byte exists.
        m_figures =
            SalesHistoryFigures::compute(orders, config.showSalesByItems, context.catalog, label(kUncategorized));
    }

    QList<QImage> sections()
    {
        QList<QImage> out;
        // The builder runs before add returns, so the lambdas below may capture the loop's group
        // by reference. A builder that takes up no height adds no picture.
        auto add = [&](const std::function<void()>& build) {
            const QImage image = render(build);
            if (!image.isNull())
                out.append(image);
        };
        // The title and the separator belong to the heading, so one of these three settings is
        // enough to print them.
        if (m_config.showHeader || m_config.showCashier || m_config.showSummary)
            add([this] { heading(); });
        if (m_config.showPaymentMethods)
            add([this] { paymentMethods(); });
        if (m_config.showServiceTypes && !m_figures.serviceTypes.isEmpty())
            add([this] { serviceTypes(); });
        if (m_config.showSalesByItems && !m_figures.categories.isEmpty()) {
            add([this] { itemsHead(); });
            // Groups come out in the order their names were first met in the orders. Each starts a
            // new picture, even when it has few items.
            for (const CategorySalesGroup& group : m_figures.categories) {
                const int pages = pageCount(int(group.items.size()));
                for (int page = 0; page < pages; ++page)
                    add([this, &group, page, pages] { categoryPage(group, page, pages); });
            }
            add([this] { itemsTotal(); });
        }
        if (m_config.showInvoiceList && !m_orders.isEmpty()) {
            const int pages = pageCount(int(m_orders.size()));
            for (int page = 0; page < pages; ++page)
                add([this, page, pages] { invoicePage(page, pages); });
        }
        add([this] { endGap(); });
        return out;
    }

private:
    static int pageCount(int rows)
    {
        // Rounds up, with at least one page: if rowsPerPage were 10, 11 rows would give (11 + 9) /
        // 10 = 2 pages, and 0 rows would still give 1.
        return std::max(1, (rows + SalesHistoryReportLayout::rowsPerPage - 1) / SalesHistoryReportLayout::rowsPerPage);
    }

    // Runs the builder once to measure and once to paint on a picture of the measured height.
    QImage render(const std::function<void()>& build)
    {
        // The first pass has no painter and serves to move m_y to the final height. A builder must
        // therefore draw the same things on both runs and change no other state, or the picture's
        // height will not fit its content.
        RasterCanvas measure(m_width, nullptr);
        m_canvas = &measure;
        m_y = 0;
        build();
        const int height = int(std::ceil(m_y));
        if (height <= 0)
            return {};
        QImage image(m_width, height, QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it needs a background before text is drawn.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        RasterCanvas canvas(m_width, &painter);
        // Only the painting canvas records; recording the measuring pass as well would put the
        // texts in the transcript twice. The offset is the height of the pictures before this one.
        canvas.recordInto(m_transcript, m_pageHeight);
        m_canvas = &canvas;
        // The cursor still stands at the bottom from the measuring pass and must go back to the
        // top.
        m_y = 0;
        build();
        // Painting has to end before the image is handed out, since an active painter still works
        // on it.
        painter.end();
        m_canvas = nullptr;
        m_pageHeight += height;
        return image;
    }

    // The table's text in the report's language (the table's first language where it has none)
    // followed by `suffix`.
    QString label(const char* key, const QString& suffix = {}) const
    {
        return m_texts.translate(QString::fromLatin1(key)) + suffix;
    }

    // A title or single line; moves the cursor by its height and `after`.
    void text(const QString& line, double size, bool bold = false, bool center = false, double after = 0)
    {
        m_y += m_canvas->drawText(line, {.y = m_y, .isCenter = center, .isBold = bold, .fontSize = size});
        m_y += after;
    }

    void separator() { text(m_separator, 20); }

    // A table row: the first cell left in its column, the others flush right in theirs and never
    // split inside a word (a long riel figure in a narrow column).
    void row(const QStringList& cells, const QList<double>& fractions, double size, bool bold, double after)
    {
        // Cells are laid side by side from the left edge, each as wide as its fraction of the
        // paper. With kTable on 576 dots the columns start at 0, 230.4, 316.8 and 432. A cell
        // without a fraction would get width 0.
        double x = 0;
        double tallest = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double w = fractions.value(i) * m_width;
            tallest = std::max(tallest,
                               m_canvas->drawText(cells[i],
                                                  {.y = m_y,
                                                   .x = x,
                                                   .maxWidth = w,
                                                   .isRight = i > 0,
                                                   .isBold = bold,
                                                   .fontSize = size,
                                                   .wholeWords = i > 0}));
            x += w;
        }
        // The tallest cell sets the row's height, so a name that wraps pushes the next row down
        // instead of running into it.
        m_y += tallest + after;
    }

    // Four cells to match kTable: name, count, dollars, riel. The amount is in the base currency
    // and is converted here, so callers pass figures as they were summed.
    QStringList moneyRow(const QString& name, const QString& count, double amount) const
    {
        return {name, count, SalesHistoryReportLayout::usdText(toUsd(amount)),
                SalesHistoryReportLayout::khrText(toKhr(amount))};
    }

    double toUsd(double amount) const
    {
        if (m_context.baseCurrency == CurrencyCode::usd)
            return amount;
        // The rate is riel per dollar: at 4000, a riel amount of 10000 gives 2.50 dollars. A rate
        // of zero or less gives 0 rather than a division by zero.
        return m_context.exchangeRate > 0 ? amount / m_context.exchangeRate : 0;
    }
    double toKhr(double amount) const
    {
        return m_context.baseCurrency == CurrencyCode::khr ? amount : amount * m_context.exchangeRate;
    }

    // The first two arguments are label keys translated here, while the third is text that is
    // already translated.
    void tableTitle(const char* title, const char* first, const QString& second)
    {
        text(label(title), 22, true, false, 8);
        row({label(first), second, toText(CurrencyCode::usd), toText(CurrencyCode::khr)}, kTable, 19, true, 6);
    }

    void heading()
    {
        text(label(kTitle), 30, true, true, 6);
        if (m_config.showHeader) {
            text(m_context.storeName, 24, true, true);
            if (!m_context.storeAddress.isEmpty())
                text(m_context.storeAddress, 18, false, true);
            if (!m_context.storePhone.isEmpty())
                text(QStringLiteral("Tel: ") + m_context.storePhone, 18, false, true);
            m_y += 4;
        }
        if (m_config.showCashier) {
            text(label(kUsername, QStringLiteral(": ")) + m_context.cashierName, 20);
            text(label(kPeriod, QStringLiteral(": ")) + m_period, 20, true);
            text(label(kPrintedAt, QStringLiteral(": ")) + SalesHistoryReportLayout::dateTimeText(m_context.printedAt),
                 18);
        }
        // Drawn before the summary check, so the heading ends with a line even when the summary is
        // off.
        separator();
        if (!m_config.showSummary)
            return;
        text(label(kSummary), 22, true, false, 8);
        row({label(kDescription), label(kQty), toText(CurrencyCode::usd), toText(CurrencyCode::khr)}, kTable, 19, true,
            6);
        // The invoice count shares its row with net sales, so the same money shows again in the
        // net row below.
        row(moneyRow(label(kInvoices), QString::number(m_figures.invoiceCount), m_figures.netSales), kTable, 19, false,
            4);
        row(moneyRow(label(kGross), {}, m_figures.grossSales), kTable, 19, false, 4);
        row(moneyRow(label(kDiscounts), {}, m_figures.totalDiscount), kTable, 19, false, 4);
        row(moneyRow(label(kNet), {}, m_figures.netSales), kTable, 20, true, 4);
        // The voided total has a row of its own and is not part of the gross, discount or net
        // figures above.
        if (m_config.showVoidedInvoices && m_figures.voidedCount > 0)
            row(moneyRow(label(kVoided), QString::number(m_figures.voidedCount), m_figures.voidedTotal), kTable, 19,
                false, 4);
        separator();
    }

    void paymentMethods()
    {
        tableTitle(kPayments, kMethod, label(kQty));
        using F = SalesHistoryFigures;
        // Indexed by Tender, so the names must stand in the enum's order: cash, qr, card,
        // memberCard, orderPass. A new tender needs its name added at the same position.
        const QString names[F::tenderClasses] = {label(kCash), QStringLiteral("ABA KHQR"), label(kCard),
                                                 label(kMemberCard), QStringLiteral("ORDER PASS")};
        // The count decides, not the money: a tender whose orders total 0 is still listed.
        for (int t = 0; t < F::tenderClasses; ++t)
            if (m_figures.tenders[t].count > 0)
                row(moneyRow(names[t], QString::number(m_figures.tenders[t].count), m_figures.tenders[t].total), kTable,
                    19, false, 4);
        for (const SalesTally& other : m_figures.otherMethods)
            row(moneyRow(other.name.toUpper(), QString::number(other.count), other.total), kTable, 19, false, 4);
        separator();
    }

    void serviceTypes()
    {
        tableTitle(kServices, kService, label(kQty));
        for (const SalesTally& service : m_figures.serviceTypes)
            row(moneyRow(service.name, QString::number(service.count), service.total), kTable, 19, false, 4);
        separator();
    }

    void itemsHead() { tableTitle(kItems, kItem, label(kQty)); }

    void categoryPage(const CategorySalesGroup& group, int page, int pages)
    {
        if (page == 0) {
            // Leaves 4 dots above the category name. Later pages of the group start at 0, so their
            // rows follow on directly from the previous picture.
            m_y = 4;
            text(QLatin1Char('[') + group.name.toUpper() + QLatin1Char(']'), 20, true, false, 4);
        }
        // The page's slice of the items, cut off at the end of the list: with 10 rows to a page
        // and 23 items, page 2 covers indexes 20 to 22.
        const int first = page * SalesHistoryReportLayout::rowsPerPage;
        const int last = std::min(int(group.items.size()), first + SalesHistoryReportLayout::rowsPerPage);
        for (int i = first; i < last; ++i) {
            const ItemSaleRecord& item = group.items[i];
            row(moneyRow(item.name, SalesHistoryReportLayout::quantityText(item.quantity), item.total), kTable, 18,
                false, 4);
        }
        // The subtotal covers the whole group, not the page, so it waits for the last one.
        if (page == pages - 1 && m_config.showCategorySubtotals) {
            m_y += 2;
            row(moneyRow(label(kSubtotal, QStringLiteral(":")), SalesHistoryReportLayout::quantityText(group.quantity),
                         group.total),
                kTable, 18, true, 6);
        }
    }

    void itemsTotal()
    {
        separator();
        row(moneyRow(label(kItemsSold), SalesHistoryReportLayout::quantityText(m_figures.itemsQuantity),
                     m_figures.itemsTotal),
            kTable, 19, true, 6);
        separator();
    }

    void invoicePage(int page, int pages)
    {
        // True for 58 mm paper, whose width is 384. The choice fixes the number of columns, so the
        // head and the rows below must both follow it: three cells when narrow, four otherwise.
        const bool narrow = m_width <= 384;
        const QList<double>& columns = narrow ? kInvoices58 : kInvoices80;
        if (page == 0) {
            text(label(kInvoiceList), 22, true, false, 8);
            if (narrow)
                row({QStringLiteral("INV / Time"), QStringLiteral("Method"), QStringLiteral("Total")}, columns, 18,
                    true, 6);
            else
                row({QStringLiteral("Invoice #"), QStringLiteral("Time"), QStringLiteral("Method"),
                     QStringLiteral("Total")},
                    columns, 18, true, 6);
        }
        const int first = page * SalesHistoryReportLayout::rowsPerPage;
        const int last = std::min(int(m_orders.size()), first + SalesHistoryReportLayout::rowsPerPage);
        // Walks the orders themselves rather than the figures, so voided orders are listed too,
        // with a mark after their number.
        for (int i = first; i < last; ++i) {
            const Json& order = m_orders[i];
            const QString number = JsonRead::anyText(order, {"orderNumber"}).value_or(QString());
            const bool voided = SalesHistoryFigures::isVoided(order);
            const auto date = JsonRead::anyText(order, {"orderDate"});
            // An order without a date prints the current time.
            const QString time =
                SalesHistoryReportLayout::timeText(date ? DateHelper::parseUtcToTz7(*date) : DateHelper::getNowInTz7());
            QString method = JsonRead::anyText(order, {"paymentMethod"}).value_or(QStringLiteral("Cash"));
            if (isText(method, PaymentKind::qr))
                method = QStringLiteral("KHQR");
            const double total = JsonRead::real(order, {"totalAmount"}).value_or(0);
            // One column holds the total, so it appears in the base currency alone: 12.5 prints as
            // "$12.50" in dollars, and 50000 as "50.000R" otherwise.
            const QString totalText = m_context.baseCurrency == CurrencyCode::usd
                ? QLatin1Char('$') + SalesHistoryReportLayout::usdText(total)
                : SalesHistoryReportLayout::khrText(total) + QLatin1Char('R');
            // The narrow layout has no time column; the line break puts the time under the number
            // in the same cell.
            if (narrow)
                row({number + (voided ? QStringLiteral(" [VOID]") : QString()) + QLatin1Char('\n') + time, method,
                     totalText},
                    columns, 17, false, 4);
            else
                row({number + (voided ? QStringLiteral(" [V]") : QString()), time, method, totalText}, columns, 18,
                    false, 4);
        }
        if (page == pages - 1)
            separator();
    }

    void endGap()
    {
        // Moves the cursor down past a blank stretch and then prints a small dash, so the picture
        // is as high as the gap plus the dash.
        m_y = m_config.gapDots();
        text(QStringLiteral("-"), 12, false, true);
    }

    // Column widths as parts of the paper width. Each list adds up to 1 and needs as many entries
    // as the rows that use it have cells.
    static inline const QList<double> kTable{0.40, 0.15, 0.20, 0.25};
    static inline const QList<double> kInvoices58{0.45, 0.25, 0.30};
    static inline const QList<double> kInvoices80{0.35, 0.25, 0.20, 0.20};

    const QList<Json>& m_orders;
    const QString m_period;
    const SalesHistoryReportTemplateConfig m_config;
    const SalesHistoryReportContext& m_context;
    const int m_width;
    const AppLocalizations m_texts;
    const QString m_separator;
    CanvasTranscript* const m_transcript;
    double m_pageHeight = 0; // of the pictures made so far
    SalesHistoryFigures m_figures;
    RasterCanvas* m_canvas = nullptr;
    double m_y = 0;
};
} // namespace

QList<QImage> SalesHistoryReportLayout::sections(const QList<Json>& orders, const QString& period,
                                                 const QString& language, bool use58mm,
                                                 const SalesHistoryReportTemplateConfig& config,
                                                 const SalesHistoryReportContext& context, CanvasTranscript* transcript)
{
    return Report(orders, period, language, use58mm, config, context, transcript).sections();
}

QByteArray SalesHistoryReportLayout::generate(const QList<Json>& orders, const QString& period, const QString& language,
                                              bool use58mm, const SalesHistoryReportTemplateConfig& config,
                                              const SalesHistoryReportContext& context)
{
    // One builder for the whole job: it sends the centring command before the first block only.
    EscPosBuilder builder(*EscPosProfile::byName(use58mm ? QStringLiteral("58mm") : QStringLiteral("80mm")));
    QByteArray bytes;
    for (const QImage& section : sections(orders, period, language, use58mm, config, context))
        bytes.append(builder.imageRaster(section));
    // No sections means no bytes at all, not even a paper cut.
    if (!bytes.isEmpty())
        bytes.append(builder.cut());
    return bytes;
}

QString SalesHistoryReportLayout::quantityText(double quantity)
{
    // Whole quantities print without decimals and others with one: 2 gives "2", 1.5 gives "1.5"
    // and 0.333 gives "0.3".
    if (quantity == std::floor(quantity))
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 1);
}

QString SalesHistoryReportLayout::usdText(double amount) { return QString::number(amount, 'f', 2); }

QString SalesHistoryReportLayout::khrText(double amount)
{
    // Rounds to whole riel, halves away from zero, before grouping: 999.5 becomes 1000 and prints
    // as "1.000".
    const qint64 whole = std::llround(amount);
    QString digits = QString::number(std::llabs(whole));
    // Works from the right so that earlier inserts do not shift later positions: "1234567" becomes
    // "1234.567", then "1.234.567". The digits carry no sign here; with one, -123 would come out
    // as "-.123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

QString SalesHistoryReportLayout::dateTimeText(const QDateTime& t)
{
    // Twelve-hour clock: hours 0 and 12 both show as 12, and 13 shows as 1. The AM or PM at the
    // end tells them apart.
    const int hour = t.time().hour() % 12 == 0 ? 12 : t.time().hour() % 12;
    // Day, month, minute and second are padded to two digits but the hour is not, so nine minutes
    // past midnight reads 12:09 with AM.
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(t.date().month(), 2, 10, QLatin1Char('0'))
        .arg(t.date().year(), 4, 10, QLatin1Char('0'))
        .arg(hour)
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(t.time().second(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString SalesHistoryReportLayout::timeText(const QDateTime& t)
{
    // The same hour rule as in dateTimeText(), without date and seconds: 13:05 gives "1:05 PM".
    const int hour = t.time().hour() % 12 == 0 ? 12 : t.time().hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
