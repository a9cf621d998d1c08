#include "screens/designers/kitchen_thermal_preview.h"

#include "models/layout_alignment.h"
#include "state/pos_state.h"

#include <QFont>
#include <algorithm>

namespace {
using Kind = ThermalBlock::Kind;
using Tone = ThermalBlock::Tone;

const auto text = [](const auto&... args) { return ThermalBlock::textOf(args...); };

// "left" and "right" as they say; anything else centred.
Qt::Alignment alignmentOf(const QString& value)
{
    switch (fromText<LayoutAlignment>(value).value_or(LayoutAlignment::center)) {
    case LayoutAlignment::left: return Qt::AlignLeft;
    case LayoutAlignment::right: return Qt::AlignRight;
    case LayoutAlignment::center: break;
    }
    return Qt::AlignHCenter;
}

// The sample ticket down the strip, part by part, in the record's styles.
class SampleTicket {
public:
    SampleTicket(const KitchenOrderTemplateConfig& record, const ThermalFacts& storeFacts)
        : k(record), facts(storeFacts), s(record.paperWidth, TornEdgeTrace::ticket), x(s.left()), w(s.innerWidth()),
          itemSize(std::clamp(record.itemFontSize * 0.52, 11.0, 18.0)),
          itemWeight(record.itemFontBold ? QFont::Bold : QFont::Medium)
    { }

    ThermalLayout run()
    {
        if (k.showQueueNumber)
            queueNumber();
        header();
        orderDetails();
        sampleItem(QStringLiteral("បាយ សាច់ជ្រូកអាំង"), QStringLiteral("+ ពងទាចៀន (Fried Egg)"),
                   QStringLiteral("មិនដាក់ខ្ទឹមបារាំង (No onion)"));
        if (k.showDividerBetweenItems)
            spacedDivider(4);
        sampleItem(QStringLiteral("បាយ ភ្លៅមាន់ចៀន"), QStringLiteral("+ បាយថែម (Extra Rice)"), QString());
        spacedDivider(k.showDividerBetweenItems ? 4 : 6);
        if (!k.customFooterText.isEmpty()) {
            s.gap(6);
            s.line(text(k.customFooterText, 11, QFont::Normal, Qt::AlignHCenter, Tone::grey));
        }
        s.gap(10);
        return s.finish();
    }

private:
    void divider()
    {
        const bool dotted = k.dividerStyle != QLatin1String("solid") && k.dividerStyle != QLatin1String("dashed");
        s.place({.kind = Kind::ticketRule, .rect = QRectF(x, s.y(), w, dotted ? 2.2 : 1.2), .style = k.dividerStyle});
    }
    void spacedDivider(double space)
    {
        s.gap(space);
        divider();
        s.gap(space);
    }

    void queueNumber()
    {
        ThermalBlock number =
            text(k.queueNumberPrefix + QStringLiteral("19"), k.queueNumberFontSize * (s.narrow() ? 0.5 : 0.6),
                 QFont::Black, alignmentOf(k.queueNumberAlignment));
        number.letterSpacing = -1;
        number.lineHeight = 1.1;
        s.line(number);
        spacedDivider(6);
    }

    // Logo, name, title and table.
    void header()
    {
        s.storeLogoAndName(k.showStoreLogo, k.showStoreName, facts);
        if (k.showTicketTitle && !k.ticketTitle.isEmpty()) {
            s.title(k.ticketTitle);
            s.gap(4);
        }
        if (k.showTableInfo) {
            s.line(text(QStringLiteral("Floor 1 - Table 5"), 17, QFont::Black, Qt::AlignHCenter));
            s.gap(4);
        }
        // The title switch counts even when the title is empty.
        if (k.showStoreName || k.showTicketTitle || k.showTableInfo) {
            divider();
            s.gap(6);
        }
    }

    // Time, orderer, number, service type and customer, closed by a divider when any shows.
    void orderDetails()
    {
        auto detail = [&](const QString& body) {
            ThermalBlock line = text(body, 12.5, QFont::Medium);
            line.lineHeight = 1.3;
            s.line(line);
        };
        if (k.showOrderTime)
            detail(k.orderTimeLabel + k.formatDateTime(facts.time));
        if (k.showOrderBy)
            detail(k.orderByLabel
                   + (facts.cashierId.isEmpty() ? QStringLiteral("CASHIER") : facts.cashierId.toUpper()));
        if (k.showOrderNumber)
            detail(k.orderNumberLabel + QStringLiteral("#101"));
        if (k.showServiceType)
            detail(k.serviceTypeLabel + QStringLiteral("Dine-in"));
        if (k.showCustomerInfo)
            detail(QStringLiteral("Cust: ") + QStringLiteral("Sok Dara") + QStringLiteral(" Phone: ")
                   + QStringLiteral("012 345 678"));
        if (k.showOrderTime || k.showOrderBy || k.showOrderNumber || k.showServiceType || k.showCustomerInfo)
            spacedDivider(6);
    }

    void sampleItem(const QString& name, const QString& modifier, const QString& note)
    {
        s.gap(2);
        ThermalBlock nameText = text(name, itemSize, itemWeight);
        if (k.itemFormat == QLatin1String("qty_first")) {
            // The quantity, a 14 px space, then the name wrapping beside it, both from the top.
            ThermalBlock quantity = text(QStringLiteral("1"), itemSize, itemWeight);
            const double qw = ThermalSheet::naturalWidth(quantity);
            const double nameWidth = w - qw - 14;
            quantity.rect = QRectF(x, s.y(), qw, ThermalSheet::textHeight(quantity, qw));
            nameText.rect = QRectF(x + qw + 14, s.y(), nameWidth, ThermalSheet::textHeight(nameText, nameWidth));
            const double height = std::max(quantity.rect.height(), nameText.rect.height());
            s.add(quantity);
            s.add(nameText);
            s.gap(height);
        } else {
            s.ends(nameText, text(QStringLiteral("x 1"), itemSize, itemWeight, Qt::AlignRight), x, w);
        }
        if (k.showItemModifiers && !modifier.isEmpty()) {
            s.gap(1);
            s.line(text(modifier, itemSize * 0.85, QFont::Normal, Qt::AlignLeft, Tone::grey), 20);
        }
        if (k.showItemNotes && !note.isEmpty()) {
            ThermalBlock line = text(QStringLiteral("Note: ") + note, itemSize * 0.85);
            line.italic = true;
            s.gap(1);
            s.line(line, 20);
        }
        s.gap(2);
    }

    const KitchenOrderTemplateConfig& k;
    const ThermalFacts& facts;
    ThermalSheet s;
    const double x;
    const double w;
    const double itemSize;
    const int itemWeight;
};
} // namespace

KitchenThermalPreview::KitchenThermalPreview(const PosState& state, QWidget* parent) : ThermalStripView(state, parent)
{
    setObjectName(QStringLiteral("kitchenThermalPreview"));
    setConfig(m_config);
}

void KitchenThermalPreview::setConfig(const KitchenOrderTemplateConfig& config)
{
    m_config = config;
    display(layOut(m_config, facts()));
}

ThermalLayout KitchenThermalPreview::layOut(const KitchenOrderTemplateConfig& k, const ThermalFacts& facts)
{
    return SampleTicket(k, facts).run();
}
