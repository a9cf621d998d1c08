/*
 * Draws the shift figures as a series of pictures and packs them into one printer job.
 * renderSections() builds a list of drawing routines from Report, and renderSection() runs each
 * one twice: first without a painter to learn its height, then onto a picture of exactly that
 * height. Pen carries the vertical position through a section, so a routine only states its lines
 * in order. render() then turns the pictures into raster commands. The formatting functions at the
 * end supply the dates and amounts the sections print.
 */
#include "printing/close_shift_report_layout.h"

#include "l10n/app_localizations.h"
#include "models/quantity_text.h"
#include "printing/document_renderer.h"
#include "printing/escpos_builder.h"
#include "printing/raster_canvas.h"
#include "shell/app_fonts.h"

#include <QPainter>
#include <cmath>
#include <functional>

namespace {
using Figures = CloseShiftFigures;
using Tally = CloseShiftFigures::Tally;

// One section's drawing: the same routine measures (no painter) and then paints.
class Pen {
public:
    Pen(RasterCanvas& canvas) : m_canvas(canvas) { }

    // Top edge of the next line. After the measuring pass it is the section's full height, so gaps
    // added to it directly count as well.
    double y = 0;

    void text(const QString& text, double size, bool bold, bool center = false, double gapAfter = 0)
    {
        y += m_canvas.drawText(text,
                               {.y = y,
                                .x = 0,
                                .maxWidth = m_canvas.width(),
                                .isCenter = center,
                                .isBold = bold,
                                .fontSize = size,
                                .draw = m_canvas.painting()});
        y += gapAfter;
    }

    // Four columns of the given shares of the width: the first left-aligned and wrapped, the
    // others (heads and figures) right-aligned and never split inside a word.
    void row(const QStringList& texts, const QList<double>& shares, double size, bool bold, double gapAfter)
    {
        double x = 0;
        double tallest = 0;
        for (int i = 0; i < texts.size(); ++i) {
            const double width = shares.at(i) * m_canvas.width();
            tallest = std::max(tallest,
                               m_canvas.drawText(texts.at(i),
                                                 {.y = y,
                                                  .x = x,
                                                  .maxWidth = width,
                                                  .isRight = i > 0,
                                                  .isBold = bold,
                                                  .fontSize = size,
                                                  .draw = m_canvas.painting(),
                                                  .wholeWords = i > 0}));
            x += width;
        }
        y += tallest + gapAfter;
    }

private:
    RasterCanvas& m_canvas;
};

using Section = std::function<void(Pen&)>;

// The shares add up to 1, so the columns fill the paper: at a width of 576 these are 230.4, 86.4,
// 115.2 and 144.
const QList<double> kSummaryColumns{0.40, 0.15, 0.20, 0.25};
const QList<double> kItemColumns{0.45, 0.15, 0.20, 0.20};

// The section must lay out the same way on both runs. If it changed state or read something that
// varies, the second run could overrun the measured height and be clipped.
QImage renderSection(const Section& section, int width)
{
    RasterCanvas measure(width, nullptr);
    Pen measuring(measure);
    section(measuring);
    // Rounding up keeps the last partial line of pixels: 100.2 needs a picture 101 high.
    const int height = int(std::ceil(measuring.y));
    if (height <= 0)
        return {};
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before anything is
    // drawn.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    RasterCanvas canvas(width, &painter);
    Pen drawing(canvas);
    section(drawing);
    // Drawing is finished explicitly while the picture is still a local, before it is returned.
    painter.end();
    return picture;
}

// Holds references to the figures and the context, so both must outlive it; renderSections() keeps
// it as a local and uses it up before returning.
struct Report {
    const Figures& f;
    const CloseShiftReportLayout::Context& c;
    AppLocalizations texts;
    QString divider;

    Report(const Figures& figures, const CloseShiftReportLayout::Context& context)
        : f(figures), c(context), texts(context.language), divider(QString(context.is58mm ? 56 : 85, QLatin1Char('-')))
    { }

    QString t(const char* key) const { return texts.translate(QString::fromLatin1(key)); }
    QString baseSymbol() const { return f.isUsdBase() ? c.usdSymbol : c.khrSymbol; }
    QString usd(double amount) const { return CloseShiftReportLayout::fmtUsd(f.toUsd(amount)); }
    QString khr(double amount) const { return CloseShiftReportLayout::fmtKhr(f.toKhr(amount)); }
    // A base-currency amount in its own column only.
    QStringList baseOnly(const QString& label, double amount) const
    {
        return {label, QString(), f.isUsdBase() ? CloseShiftReportLayout::fmtUsd(amount) : QString(),
                f.baseCurrency == CurrencyCode::khr ? CloseShiftReportLayout::fmtKhr(amount) : QString()};
    }
    // The amount is in the base currency and is shown converted in both columns: 10 on a dollar
    // base at 4100 prints as 10.00 and 41.000.
    QStringList tally(const QString& label, const Tally& tally) const
    {
        return {label, QString::number(tally.count), usd(tally.amount), khr(tally.amount)};
    }
    QString money(double amount) const
    {
        return f.isUsdBase() ? CloseShiftReportLayout::fmtUsd(amount) : CloseShiftReportLayout::fmtKhr(amount);
    }

    void summary(Pen& p) const
    {
        const QString totalLabel = t("total") + QStringLiteral(" (") + baseSymbol() + ')';
        const QString saleCashLabel = t("sale_cash_label") + '(' + baseSymbol() + ')';
        p.text(t("close_shift_report"), 32, true, true, 5);
        p.text(c.storeName, 24, true, true);
        p.text(t("username") + QStringLiteral(": ") + c.userName, 22, false, true);
        p.text(t("start_time") + ' ' + CloseShiftReportLayout::formatDateTimeLocal(c.start), 20, false);
        p.text(t("end_time") + ' ' + CloseShiftReportLayout::formatDateTimeLocal(c.end), 20, false);
        p.text(divider, 20, false);
        p.text(t("total_shift_balance"), 24, true, false, 10);
        p.row({t("method"), t("qty"), t("amt_usd"), t("amt_khr")}, kSummaryColumns, 20, true, 5);
        p.row(tally(t("cash"), f.cash), kSummaryColumns, 20, false, 5);
        p.row(tally(t("card"), f.card), kSummaryColumns, 20, false, 5);
        p.row(tally(QStringLiteral("ABA KHQR"), f.qr), kSummaryColumns, 20, false, 5);
        p.row(tally(t("membership_card"), f.membershipCard), kSummaryColumns, 20, false, 5);
        // The four tenders above print even at zero; this row appears only once something was paid
        // that way.
        if (f.orderPass.count > 0)
            p.row(tally(QStringLiteral("ORDER PASS"), f.orderPass), kSummaryColumns, 20, false, 5);
        for (const auto& other : f.otherTenders)
            p.row(tally(other.first.toUpper(), other.second), kSummaryColumns, 20, false, 5);
        p.text(divider, 20, false);
        p.row(tally(t("total_sales"), f.allTenders()), kSummaryColumns, 20, true, 8);
        p.row(tally(t("total_invoice_discount"), f.invoiceDiscount), kSummaryColumns, 20, false, 15);
        // The float is printed as it was counted, each currency in its own column with no
        // conversion; the row below gives the two combined in the base currency. The actual cash
        // and its total further down follow the same pattern.
        p.row({t("starting_cash"), QString(), CloseShiftReportLayout::fmtUsd(f.openingUsd),
               CloseShiftReportLayout::fmtKhr(f.openingKhr)},
              kSummaryColumns, 20, false, 5);
        p.row(baseOnly(totalLabel, f.openingTotal), kSummaryColumns, 20, true, 20);
        // This is the cash tally, which holds invoice totals and membership cash together. The
        // expected cash below comes from drawerCash(), which starts from the shift's cashSales
        // instead.
        p.row(baseOnly(saleCashLabel, f.cash.amount), kSummaryColumns, 20, true, 20);
        p.row({t("expected_cash"), QString(), usd(f.expectedCash), khr(f.expectedCash)}, kSummaryColumns, 20, true, 20);
        p.row({t("actual_cash_label"), QString(), CloseShiftReportLayout::fmtUsd(f.countedUsd),
               CloseShiftReportLayout::fmtKhr(f.countedKhr)},
              kSummaryColumns, 20, false, 5);
        p.row(baseOnly(totalLabel, f.countedTotal), kSummaryColumns, 20, true, 20);
        p.row({t("difference"), QString(), usd(f.difference), khr(f.difference)}, kSummaryColumns, 24, true, 10);
    }

    void membership(Pen& p) const
    {
        p.text(divider, 20, false);
        p.text(t("membership_card_summary"), 24, true, false, 10);
        p.row({t("report_activity"), t("qty"), t("membership_amount_usd"), t("membership_amount_khr")}, kSummaryColumns,
              20, true, 5);
        p.row(tally(t("card"), f.membershipCard), kSummaryColumns, 20, false, 5);
        p.row(tally(t("registration"), f.registration), kSummaryColumns, 20, false, 5);
        p.row(tally(t("top_up"), f.topUp), kSummaryColumns, 20, false, 5);
        p.row(tally(t("withdrawal"), f.withdrawal), kSummaryColumns, 20, false, 5);
    }

    void itemsHeading(Pen& p) const
    {
        p.text(divider, 20, false);
        p.text(t("sales_report"), 24, true, false, 10);
        p.row({t("items"), t("qty"), t("discount"), t("total")}, kItemColumns, 20, true, 5);
    }

    void grandTotal(Pen& p, double qty, double discount, double total) const
    {
        p.text(divider, 20, false);
        // The gap of 120 after the totals is part of the measured height, and the small dash is
        // drawn beneath it.
        p.row({t("total"), quantityText(qty), money(discount), money(total)}, kItemColumns, 20, true, 120);
        p.text(QStringLiteral("-"), 12, false, true);
    }

    // Draws rows from first up to but not including last. Both flags are true when everything fits
    // on one page, which then carries the heading and the grand total. A category may run over a
    // page break; its header is not repeated.
    void page(Pen& p, int first, int last, bool isFirst, bool isLast) const
    {
        if (isFirst)
            itemsHeading(p);
        for (int i = first; i < last; ++i) {
            const Figures::Row& r = f.rows.at(i);
            switch (r.kind) {
            case Figures::Row::Kind::categoryHeader:
                p.y += 6;
                p.text(QStringLiteral("[ ") + r.name + QStringLiteral(" ]"), 20, true, false, 4);
                break;
            case Figures::Row::Kind::product:
                p.row({QStringLiteral("  ") + r.name, quantityText(r.qty), money(r.discount), money(r.total)},
                      kItemColumns, 18, false, 4);
                break;
            case Figures::Row::Kind::categoryTotal:
                p.y += 2;
                p.row({QStringLiteral("  ") + t("total") + ' ' + r.name, quantityText(r.qty), money(r.discount),
                       money(r.total)},
                      kItemColumns, 18, true, 6);
                break;
            }
        }
        if (isLast)
            grandTotal(p, f.grandQty, f.grandDiscount, f.grandTotal);
    }
};
} // namespace

QList<QImage> CloseShiftReportLayout::renderSections(const CloseShiftFigures& figures, const Context& context)
{
    // Must come before any section is measured, since text heights depend on the fonts in use.
    AppFonts::registerBundledFonts();
    Report report(figures, context);
    const int width = context.is58mm ? 384 : 576;

    // These routines refer to the local report, so the list must be run before this function
    // returns, as the loop below does.
    QList<Section> sections{[&](Pen& p) { report.summary(p); }, [&](Pen& p) { report.membership(p); }};
    const int rows = int(figures.rows.size());
    // With no rows the paging loop never runs, so this section prints the heading and a zero total
    // in its place.
    if (rows == 0) {
        sections.append([&](Pen& p) {
            report.itemsHeading(p);
            report.grandTotal(p, 0, 0, 0);
        });
    }
    // For 60 rows the pages are 0 to 25, 25 to 50 and 50 to 60; exactly 25 rows make a single
    // page.
    for (int first = 0; first < rows; first += rowsPerPage) {
        const int last = std::min(rows, first + rowsPerPage);
        // The bounds are captured by value because the routine runs after the loop has ended, when
        // references to first and last would dangle.
        sections.append(
            [&report, first, last, rows](Pen& p) { report.page(p, first, last, first == 0, last == rows); });
    }

    QList<QImage> pictures;
    for (const Section& section : sections) {
        QImage picture = renderSection(section, width);
        if (!picture.isNull())
            pictures.append(picture);
    }
    return pictures;
}

QByteArray CloseShiftReportLayout::render(const CloseShiftFigures& figures, const Context& context)
{
    EscPosBuilder builder(EscPosProfile::defaultProfile());
    QByteArray bytes;
    const QList<QImage> pictures = renderSections(figures, context);
    // One raster command per section: a section is at most one page of rows, so none grows too tall.
    for (const QImage& picture : pictures)
        bytes.append(builder.imageRaster(picture));
    if (!pictures.isEmpty())
        bytes.append(builder.cut());
    return bytes;
}

QString CloseShiftReportLayout::formatDateTimeLocal(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Hours 0 and 12 both become 12, and 13 becomes 1, so five past midnight starts with 12:05 and
    // ends in AM. The hour is the one time field left without a leading zero.
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(hour)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString CloseShiftReportLayout::fmtUsd(double amount)
{
    // Rounds the magnitude to whole cents first, then puts the sign back: -0.125 gives 12.5,
    // rounds to 13 and prints as -0.13.
    const double cents = std::round(std::fabs(amount) * 100.0);
    const QString digits = QString::number(cents / 100.0, 'f', 2);
    return amount < 0 ? QLatin1Char('-') + digits : digits;
}

QString CloseShiftReportLayout::fmtKhr(double amount)
{
    const QString digits = QString::number(std::llround(std::fabs(amount)));
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // A dot goes in when the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. The check on i stops 123456 from starting with a dot.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits.at(i);
    }
    // The sign is added after grouping so that it is not counted as a digit: -1500.5 rounds to
    // 1501 and prints as -1.501.
    return amount < 0 ? QLatin1Char('-') + grouped : grouped;
}
