/*
 * Reads and writes the kitchen ticket's layout record as JSON and supplies its three built-in
 * presets. One table pairs each key with its member and, for some numbers, a permitted range;
 * reading and writing both go through it, so they share the same names. Records that are read and
 * presets alike begin as a default-constructed record and change only what differs. The presets
 * are built on first use and shared by reference, while copyWith and the lookup by name hand out
 * separate copies.
 */
#include "printing/kitchen_order_template_config.h"

#include "printing/layout_date_format.h"
#include "printing/record_json.h"

namespace {
using K = KitchenOrderTemplateConfig;
using F = RecordField<K>;

// Rows stand in the struct's field order, because that is the order of the JSON keys. A new member
// needs a row here and a larger array size, otherwise it is neither read nor written. The size
// must equal the number of rows: a row too many does not compile, and one too few leaves an empty
// entry at the end.
const std::array<F, 32> kFields{{
    {"presetName", F::text, &K::presetName},
    {"showQueueNumber", F::truth, &K::showQueueNumber},
    {"queueNumberFontSize", F::real, &K::queueNumberFontSize, LayoutRange::fontSize},
    {"queueNumberAlignment", F::word, storedWordAccess<&K::queueNumberAlignment>()},
    {"queueNumberPrefix", F::text, &K::queueNumberPrefix},
    {"showStoreName", F::truth, &K::showStoreName},
    {"showStoreLogo", F::truth, &K::showStoreLogo},
    {"showTicketTitle", F::truth, &K::showTicketTitle},
    {"ticketTitle", F::text, &K::ticketTitle},
    {"showTableInfo", F::truth, &K::showTableInfo},
    {"showOrderTime", F::truth, &K::showOrderTime},
    {"orderTimeLabel", F::text, &K::orderTimeLabel},
    {"orderTimeFormat", F::text, &K::orderTimeFormat},
    {"showOrderBy", F::truth, &K::showOrderBy},
    {"orderByLabel", F::text, &K::orderByLabel},
    {"showOrderNumber", F::truth, &K::showOrderNumber},
    {"orderNumberLabel", F::text, &K::orderNumberLabel},
    {"showServiceType", F::truth, &K::showServiceType},
    {"serviceTypeLabel", F::text, &K::serviceTypeLabel},
    {"showCustomerInfo", F::truth, &K::showCustomerInfo},
    {"itemFormat", F::word, storedWordAccess<&K::itemFormat>()},
    {"itemFontSize", F::real, &K::itemFontSize, LayoutRange::fontSize},
    {"itemFontBold", F::truth, &K::itemFontBold},
    {"showItemModifiers", F::truth, &K::showItemModifiers},
    {"showItemNotes", F::truth, &K::showItemNotes},
    {"showItemDeductUnit", F::truth, &K::showItemDeductUnit},
    {"showDividerBetweenItems", F::truth, &K::showDividerBetweenItems},
    {"dividerStyle", F::word, storedWordAccess<&K::dividerStyle>()},
    {"paperWidth", F::word, storedWordAccess<&K::paperWidth>()},
    {"blankSpaceLines", F::wholeTruncated, &K::blankSpaceLines, LayoutRange::blankLines},
    {"autoCut", F::truth, &K::autoCut},
    {"customFooterText", F::text, &K::customFooterText},
}};

// The member defaults already are this preset, so only the name is set. Changing a default in the
// struct therefore changes this preset too, along with the starting values of the other two.
K makePhotoStyle()
{
    K k;
    k.presetName = QStringLiteral("photo_style");
    return k;
}

// Sets only what departs from the defaults. The centred queue number, bold items, automatic paper
// width, two blank lines and the cut are inherited from the struct.
K makeStandard()
{
    K k;
    k.presetName = QStringLiteral("standard");
    k.queueNumberFontSize = 68.0;
    k.queueNumberPrefix = QStringLiteral("Queue: ");
    k.showStoreName = true;
    k.showTicketTitle = true;
    k.ticketTitle = QStringLiteral("KITCHEN TICKET");
    k.showTableInfo = true;
    k.orderTimeLabel = QStringLiteral("Date  : ");
    k.orderTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    k.orderByLabel = QStringLiteral("Server: ");
    k.showOrderNumber = true;
    k.showServiceType = true;
    k.itemFormat = KitchenItemFormat::nameFirst;
    k.itemFontSize = 26.0;
    k.showItemDeductUnit = true;
    // With this off, the ticket layout draws a single divider after the last item instead of one
    // below each.
    k.showDividerBetweenItems = false;
    k.dividerStyle = DividerStyle::dashed;
    return k;
}

// The ticket layout multiplies the queue number's size by 0.8 on a 58 mm canvas, so the 60 set
// here is drawn at 48. The order number and service type stay switched off; their short labels
// show only in a copy that turns them on.
K makeCompact58mm()
{
    K k;
    k.presetName = QStringLiteral("compact_58mm");
    k.queueNumberFontSize = 60.0;
    k.queueNumberPrefix = QStringLiteral("#");
    k.showTicketTitle = true;
    k.ticketTitle = QStringLiteral("ORDER");
    k.showTableInfo = true;
    k.orderTimeLabel = QStringLiteral("Time: ");
    k.orderTimeFormat = QStringLiteral("hh:mma");
    k.orderByLabel = QStringLiteral("By  : ");
    k.orderNumberLabel = QStringLiteral("Ord: ");
    k.serviceTypeLabel = QStringLiteral("Typ: ");
    k.itemFontSize = 24.0;
    k.paperWidth = PaperWidth::mm58;
    k.blankSpaceLines = 1;
    k.autoCut = false;
    return k;
}
} // namespace

KitchenOrderTemplateConfig KitchenOrderTemplateConfig::fromJson(const nlohmann::ordered_json& json)
{
    KitchenOrderTemplateConfig k;
    RecordJson::readFields(k, json, kFields);
    return k;
}

std::optional<KitchenOrderTemplateConfig> KitchenOrderTemplateConfig::fromJsonString(const QString& text)
{
    return RecordJson::recordFromString<KitchenOrderTemplateConfig>(text);
}

nlohmann::ordered_json KitchenOrderTemplateConfig::toJson() const { return RecordJson::writeFields(*this, kFields); }

QString KitchenOrderTemplateConfig::toJsonString() const { return RecordJson::dumpCompact(toJson()); }

// Works on a copy, so a shared preset can be the source. The patch has no entry for
// blankSpaceLines, orderNumberLabel, serviceTypeLabel or showItemDeductUnit; these carry over from
// the source.
KitchenOrderTemplateConfig KitchenOrderTemplateConfig::copyWith(const KitchenOrderTemplatePatch& p) const
{
    KitchenOrderTemplateConfig k = *this;
    // Tests whether the optional holds something, not what it holds: a patch with autoCut set to
    // false does turn the cut off, and an empty text does clear a label.
    auto set = [](auto& field, const auto& value) {
        if (value)
            field = *value;
    };
    set(k.autoCut, p.autoCut);
    set(k.customFooterText, p.customFooterText);
    set(k.dividerStyle, p.dividerStyle);
    set(k.itemFontBold, p.itemFontBold);
    set(k.itemFontSize, p.itemFontSize);
    set(k.itemFormat, p.itemFormat);
    set(k.orderByLabel, p.orderByLabel);
    set(k.orderTimeFormat, p.orderTimeFormat);
    set(k.orderTimeLabel, p.orderTimeLabel);
    set(k.paperWidth, p.paperWidth);
    set(k.presetName, p.presetName);
    set(k.queueNumberAlignment, p.queueNumberAlignment);
    set(k.queueNumberFontSize, p.queueNumberFontSize);
    set(k.queueNumberPrefix, p.queueNumberPrefix);
    set(k.showCustomerInfo, p.showCustomerInfo);
    set(k.showDividerBetweenItems, p.showDividerBetweenItems);
    set(k.showItemModifiers, p.showItemModifiers);
    set(k.showItemNotes, p.showItemNotes);
    set(k.showOrderBy, p.showOrderBy);
    set(k.showOrderNumber, p.showOrderNumber);
    set(k.showOrderTime, p.showOrderTime);
    set(k.showQueueNumber, p.showQueueNumber);
    set(k.showServiceType, p.showServiceType);
    set(k.showStoreLogo, p.showStoreLogo);
    set(k.showStoreName, p.showStoreName);
    set(k.showTableInfo, p.showTableInfo);
    set(k.showTicketTitle, p.showTicketTitle);
    set(k.ticketTitle, p.ticketTitle);
    return k;
}

QString KitchenOrderTemplateConfig::formatDateTime(const QDateTime& time) const
{
    // The ticket has no two-digit-year pattern: that one prints like the default.
    const QString fallback = QStringLiteral("dd-MM-yyyy hh:mma");
    // Replaced before the call because LayoutDateFormat knows the short pattern and would write
    // 05-03-24, where the ticket wants 05-03-2024. An unknown pattern is passed on and falls back
    // there.
    const QString pattern = orderTimeFormat == QLatin1String("dd-MM-yy hh:mma") ? fallback : orderTimeFormat;
    return LayoutDateFormat::format(time, pattern, fallback);
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const KitchenOrderTemplateConfig& KitchenOrderTemplateConfig::photoStyle()
{
    static const K k = makePhotoStyle();
    return k;
}

const KitchenOrderTemplateConfig& KitchenOrderTemplateConfig::standard()
{
    static const K k = makeStandard();
    return k;
}

const KitchenOrderTemplateConfig& KitchenOrderTemplateConfig::compact58mm()
{
    static const K k = makeCompact58mm();
    return k;
}

const QList<KitchenOrderTemplateConfig>& KitchenOrderTemplateConfig::presets()
{
    static const QList<K> all{photoStyle(), standard(), compact58mm()};
    return all;
}

// The comparison is exact and case-sensitive: "standard" is found, "Standard" is not, and neither
// is "custom", the name a default record carries.
std::optional<KitchenOrderTemplateConfig> KitchenOrderTemplateConfig::preset(const QString& name)
{
    for (const K& k : presets())
        if (k.presetName == name)
            return k;
    return std::nullopt;
}
