#pragma once

#include "models/divider_style.h"
#include "models/domain_word.h"
#include "models/layout_alignment.h"
#include "models/paper_width.h"
#include "models/stored_word.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// How an item line reads: its quantity before its name, or its name and then "x" and the quantity
// (also for a stored word this terminal does not know, which the record keeps as it came).
enum class KitchenItemFormat { qtyFirst, nameFirst };

template <>
struct DomainWord<KitchenItemFormat> {
    static constexpr std::array<std::pair<KitchenItemFormat, std::string_view>, 2> texts{{
        {KitchenItemFormat::qtyFirst, "qty_first"},
        {KitchenItemFormat::nameFirst, "name_first"},
    }};
};

// The fields copyWith may change; each one that is set replaces the source's value. An absent
// presetName keeps the source's (the order-ticket switches of the printer setup rely on that).
// Every member starts empty ({}), so a patch names only the fields it sets.
struct KitchenOrderTemplatePatch {
    std::optional<bool> autoCut{};
    std::optional<QString> customFooterText{};
    std::optional<StoredWord<DividerStyle>> dividerStyle{};
    std::optional<bool> itemFontBold{};
    std::optional<double> itemFontSize{};
    std::optional<StoredWord<KitchenItemFormat>> itemFormat{};
    std::optional<QString> orderByLabel{}, orderTimeFormat{}, orderTimeLabel{};
    std::optional<StoredWord<PaperWidth>> paperWidth{};
    std::optional<QString> presetName{};
    std::optional<StoredWord<LayoutAlignment>> queueNumberAlignment{};
    std::optional<double> queueNumberFontSize{};
    std::optional<QString> queueNumberPrefix{};
    std::optional<bool> showCustomerInfo{}, showDividerBetweenItems{}, showItemModifiers{}, showItemNotes{},
        showOrderBy{}, showOrderNumber{}, showOrderTime{}, showQueueNumber{}, showServiceType{}, showStoreLogo{},
        showStoreName{}, showTableInfo{}, showTicketTitle{};
    std::optional<QString> ticketTitle{};
};

// The layout of the kitchen ticket and its feed and cut. A value like ReceiptTemplateConfig:
// field order is the JSON key order; member defaults are the reader's defaults (the
// "photo_style" preset except presetName).
struct KitchenOrderTemplateConfig {
    QString presetName = QStringLiteral("custom");
    bool showQueueNumber = true;
    double queueNumberFontSize = 84.0;
    StoredWord<LayoutAlignment> queueNumberAlignment = LayoutAlignment::center;
    QString queueNumberPrefix;
    bool showStoreName = false;
    bool showStoreLogo = false;
    bool showTicketTitle = false;
    QString ticketTitle = QStringLiteral("ORDER TICKET");
    bool showTableInfo = false;
    bool showOrderTime = true;
    QString orderTimeLabel = QStringLiteral("Order Time : ");
    QString orderTimeFormat = QStringLiteral("dd-MM-yyyy hh:mma");
    bool showOrderBy = true;
    QString orderByLabel = QStringLiteral("Order by : ");
    bool showOrderNumber = false;
    QString orderNumberLabel = QStringLiteral("Order : ");
    bool showServiceType = false;
    QString serviceTypeLabel = QStringLiteral("Type  : ");
    bool showCustomerInfo = false;
    StoredWord<KitchenItemFormat> itemFormat = KitchenItemFormat::qtyFirst;
    double itemFontSize = 28.0;
    bool itemFontBold = true;
    bool showItemModifiers = true;
    bool showItemNotes = true;
    bool showItemDeductUnit = false;
    bool showDividerBetweenItems = true;
    StoredWord<DividerStyle> dividerStyle = DividerStyle::dotted;
    StoredWord<PaperWidth> paperWidth = PaperWidth::automatic;
    qint64 blankSpaceLines = 2;
    bool autoCut = true;
    QString customFooterText;

    bool operator==(const KitchenOrderTemplateConfig&) const = default;

    // Throws RecordTypeError when a value has the wrong JSON type, a number lies outside its
    // field's range (font sizes 1 to 400, blankSpaceLines 0 to 50) or json is not an object.
    static KitchenOrderTemplateConfig fromJson(const nlohmann::ordered_json& json);
    // nullopt for empty text, bad JSON, a non-object or a rejected record; never throws.
    static std::optional<KitchenOrderTemplateConfig> fromJsonString(const QString& text);
    nlohmann::ordered_json toJson() const;
    QString toJsonString() const;

    KitchenOrderTemplateConfig copyWith(const KitchenOrderTemplatePatch& patch = {}) const;

    // The time's calendar fields by orderTimeFormat (no zone conversion; the year always in full).
    QString formatDateTime(const QDateTime& time) const;

    static const KitchenOrderTemplateConfig& photoStyle();
    static const KitchenOrderTemplateConfig& standard();
    static const KitchenOrderTemplateConfig& compact58mm();
    static const QList<KitchenOrderTemplateConfig>& presets();
    static std::optional<KitchenOrderTemplateConfig> preset(const QString& name);
};
