#include "screens/designers/receipt_thermal_preview.h"

#include "state/devices.h"
#include "state/pos_state.h"

#include <QFont>

namespace {
using Kind = ThermalBlock::Kind;
using Tone = ThermalBlock::Tone;

const auto text = [](const auto&... args) { return ThermalBlock::textOf(args...); };

struct SampleItem {
    const char* name;
    const char* quantity;
    const char* price;
    double gapAfter;
};

bool is(const QString& value, const char* word) { return value == QLatin1String(word); }

// The sample receipt down the strip, part by part, in the record's styles.
class SamplePass {
public:
    SamplePass(const ReceiptTemplateConfig& record, const ThermalFacts& storeFacts)
        : r(record), facts(storeFacts), s(record.paperWidth, TornEdgeTrace::receipt), x(s.left()), w(s.innerWidth())
    { }

    ThermalLayout run()
    {
        storeLines();
        if (is(r.headerLayout, "photo_compact"))
            compactOrderDetails();
        else
            listedOrderDetails();
        columnHeadings();
        sampleItems();
        totals();
        if (r.showPaymentBox)
            paymentBox();
        footer();
        return s.finish();
    }

private:
    void divider()
    {
        const double band = is(r.dividerStyle, "solid") ? 8 : is(r.dividerStyle, "dashed") ? 1.5 : 2;
        s.gap(4);
        s.place({.kind = Kind::rule, .rect = QRectF(x, s.y(), w, band), .style = r.dividerStyle});
        s.gap(4);
    }
    void textRow(const QString& label, const QString& value, bool bold)
    {
        const int weight = bold ? QFont::Bold : QFont::Normal;
        s.gap(2);
        s.ends(text(label, 12, weight), text(value, 12, weight, Qt::AlignRight), x, w);
        s.gap(2);
    }
    QString time() const { return r.formatDateTime(facts.time); }
    QString cashier() const
    {
        return facts.cashierId.isEmpty() ? ReceiptThermalPreview::sampleCashier() : facts.cashierId;
    }

    // Logo, name, address, phone and title.
    void storeLines()
    {
        s.storeLogoAndName(r.showStoreLogo, r.showStoreName, facts);
        if (r.showStoreAddress && !facts.storeAddress.isEmpty()) {
            s.line(text(facts.storeAddress, 11, QFont::Normal, Qt::AlignHCenter, Tone::grey));
            s.gap(2);
        }
        if (r.showStorePhone && !facts.storePhone.isEmpty()) {
            s.line(text(QStringLiteral("Tel: ") + facts.storePhone, 11, QFont::Normal, Qt::AlignHCenter, Tone::grey));
            s.gap(4);
        }
        if (r.showTicketTitle && !r.ticketTitle.isEmpty()) {
            s.title(r.ticketTitle);
            s.gap(6);
        }
    }

    // Date and cashier on one row, table and order number on the next.
    void compactOrderDetails()
    {
        const auto compact = [](const QString& body, Qt::Alignment alignment) {
            return text(body, 12.5, QFont::DemiBold, alignment);
        };
        s.ends(r.showDateTime ? compact(r.dateTimeLabel + time(), Qt::AlignLeft) : ThermalBlock{},
               r.showCashier ? compact(r.cashierLabel + cashier(), Qt::AlignRight) : ThermalBlock{}, x, w);
        s.gap(3);
        s.ends(r.showTableInfo ? compact(r.tableInfoLabel + QStringLiteral("19"), Qt::AlignLeft) : ThermalBlock{},
               r.showOrderNumber ? compact(QStringLiteral("#101"), Qt::AlignRight) : ThermalBlock{}, x, w);
        s.gap(8);
    }

    // One detail a line between two dividers.
    void listedOrderDetails()
    {
        divider();
        if (r.showDateTime)
            s.line(text(r.dateTimeLabel + time(), 12));
        if (r.showTableInfo)
            s.line(text(QStringLiteral("Table: 19"), 12, QFont::Bold));
        if (r.showCashier)
            s.line(text(QStringLiteral("Cashier: ") + cashier(), 12));
        divider();
    }

    // The headings in the record's bar style, drawn under them once their height is known.
    void columnHeadings()
    {
        if (!is(r.headerBarStyle, "none")) {
            const bool inverted = is(r.headerBarStyle, "inverted_bar");
            const bool boxed = inverted || is(r.headerBarStyle, "bordered");
            const bool underlined = is(r.headerBarStyle, "underlined");
            const Tone tone = inverted ? Tone::white : Tone::ink;
            const qsizetype at = s.mark();
            const double top = s.y();
            s.gap(4);
            s.columns({text(r.colItemLabel, 12.5, QFont::Bold, Qt::AlignLeft, tone),
                       text(r.colQtyLabel, 12.5, QFont::Bold, Qt::AlignHCenter, tone),
                       text(r.colPriceLabel, 12.5, QFont::Bold, Qt::AlignRight, tone)},
                      {6, 2, 3}, x + 6, w - 12);
            s.gap(4);
            if (underlined)
                s.gap(4);
            if (boxed || underlined)
                s.insert(at,
                         {.kind = Kind::headerBar,
                          .rect = QRectF(x, top, w, s.y() - top),
                          .style = r.headerBarStyle,
                          .radius = boxed ? 3.0 : 0.0});
        }
        s.gap(6);
    }

    void sampleItems()
    {
        const double itemSize = r.itemFontSize * (s.narrow() ? 0.45 : 0.52);
        static const SampleItem items[] = {
            {"តែទឹកកក", "2", "2,000", 4},
            {"ខគោនំប៉័ង", "2", "30,000", 4},
            {"ខគោនំប៉័ង + ខ្នប់", "1", "15,000", 6},
        };
        for (const SampleItem& item : items) {
            s.columns({text(QString::fromUtf8(item.name), itemSize, r.itemFontBold ? QFont::Bold : QFont::Normal),
                       text(QString::fromLatin1(item.quantity), itemSize, QFont::DemiBold, Qt::AlignHCenter),
                       text(QString::fromLatin1(item.price), itemSize, QFont::DemiBold, Qt::AlignRight)},
                      {6, 2, 3}, x, w);
            s.gap(item.gapAfter);
        }
        divider();
        s.gap(4);
    }

    // The count row and the detailed totals, as the summary style asks.
    void totals()
    {
        const bool countRow = is(r.summaryStyle, "photo_summary") || is(r.summaryStyle, "both");
        const bool detailed = is(r.summaryStyle, "detailed") || is(r.summaryStyle, "both");
        if (countRow) {
            s.columns({text(r.totalQtyLabel, 13, QFont::Bold),
                       text(QStringLiteral("5"), 14, QFont::Bold, Qt::AlignHCenter),
                       text(QStringLiteral("47,000"), 14, QFont::Bold, Qt::AlignRight)},
                      {6, 2, 3}, x, w);
            s.gap(6);
        }
        if (detailed) {
            if (r.showSubtotal)
                textRow(QStringLiteral("Subtotal:"), QStringLiteral("47,000 KHR"), false);
            if (r.showDualCurrencyTotal)
                textRow(QStringLiteral("TOTAL:"), QStringLiteral("$11.75 / 47,000 KHR"), true);
            s.gap(6);
        }
    }

    // The tender and the amount in a box drawn under them.
    void paymentBox()
    {
        const bool fullWidth = is(r.paymentBoxAlignment, "full_width");
        const double boxWidth = fullWidth ? w : s.narrow() ? 190 : 210;
        const double left = is(r.paymentBoxAlignment, "center") ? x + (w - boxWidth) / 2
            : fullWidth                                         ? x
                                                                : x + w - boxWidth;
        const qsizetype at = s.mark();
        const double top = s.y();
        ThermalBlock method =
            text(r.paymentBoxMethod.isEmpty() ? QStringLiteral("QR PAY") : r.paymentBoxMethod, 13, QFont::Black);
        method.letterSpacing = 0.5;
        s.gap(5);
        s.ends(method,
               text(r.paymentBoxShowUsd ? QStringLiteral("$11.75") : QStringLiteral("47,000"), 14, QFont::Black,
                    Qt::AlignRight),
               left + 10, boxWidth - 20);
        s.gap(5);
        s.insert(at,
                 {.kind = Kind::paymentBox,
                  .rect = QRectF(left, top, boxWidth, s.y() - top),
                  .style = r.paymentBoxStyle,
                  .radius = is(r.paymentBoxStyle, "rounded") ? 6.0 : 2.0});
        s.gap(10);
    }

    // The store's footer and the credit line.
    void footer()
    {
        if (r.showFooterText && !r.footerText.isEmpty()) {
            const Qt::Alignment alignment = is(r.footerAlignment, "left") ? Qt::AlignLeft
                : is(r.footerAlignment, "right")                          ? Qt::AlignRight
                                                                          : Qt::AlignHCenter;
            ThermalBlock footer =
                text(r.footerText, r.footerFontSize * (s.narrow() ? 0.45 : 0.5), QFont::Normal, alignment);
            footer.lineHeight = 1.3;
            s.line(footer);
            s.gap(4);
        }
        if (r.showPoweredBy) {
            ThermalBlock credit =
                text(QStringLiteral("Powered by Kirralo"), 10, QFont::Normal, Qt::AlignHCenter, Tone::grey);
            credit.defaultFamily = true;
            s.line(credit);
        }
    }

    const ReceiptTemplateConfig& r;
    const ThermalFacts& facts;
    ThermalSheet s;
    const double x;
    const double w;
};
} // namespace

ReceiptThermalPreview::ReceiptThermalPreview(const PosState& state, QWidget* parent) : ThermalStripView(state, parent)
{
    setObjectName(QStringLiteral("receiptThermalPreview"));
    setConfig(m_config);
}

void ReceiptThermalPreview::setConfig(const ReceiptTemplateConfig& config)
{
    m_config = config;
    display(layOut(m_config, facts()));
}

QString ReceiptThermalPreview::sampleCashier() { return Devices::layoutSampleCashier(); }

ThermalLayout ReceiptThermalPreview::layOut(const ReceiptTemplateConfig& r, const ThermalFacts& facts)
{
    return SamplePass(r, facts).run();
}
