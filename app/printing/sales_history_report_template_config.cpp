/*
 * Reads, writes and derives the report's switch record around one field table: fromJson and toJson
 * both walk kFields, so the two directions agree on the keys. fromJsonString is the tolerant way
 * in for stored text, and copyWith makes an edited copy and leaves its source untouched. The named
 * presets are built on first use and handed out by reference, and preset searches them by name.
 */
#include "printing/sales_history_report_template_config.h"

#include "printing/record_json.h"

#include <algorithm>

namespace {
using S = SalesHistoryReportTemplateConfig;
using F = RecordField<S>;

// A member without a row here is neither read nor written. The array size is spelled out, so a new
// row needs it raised as well.
const std::array<F, 12> kFields{{
    {"presetName", F::text, &S::presetName},
    {"showHeader", F::truth, &S::showHeader},
    {"showCashier", F::truth, &S::showCashier},
    {"showSummary", F::truth, &S::showSummary},
    {"showPaymentMethods", F::truth, &S::showPaymentMethods},
    {"showServiceTypes", F::truth, &S::showServiceTypes},
    {"showSalesByItems", F::truth, &S::showSalesByItems},
    {"showCategorySubtotals", F::truth, &S::showCategorySubtotals},
    {"showInvoiceList", F::truth, &S::showInvoiceList},
    {"showVoidedInvoices", F::truth, &S::showVoidedInvoices},
    {"paperWidth", F::word, storedWordAccess<&S::paperWidth>()},
    {"blankSpaceLines", F::whole, &S::blankSpaceLines, LayoutRange::blankLines},
}};

// Starts from the member defaults and sets only what differs; the invoice list is already off
// there and the voided invoices stay on.
S makeSummary()
{
    S s;
    s.presetName = QStringLiteral("summary");
    s.showServiceTypes = false;
    s.showSalesByItems = false;
    s.showCategorySubtotals = false;
    return s;
}

S makeFull()
{
    S s;
    s.presetName = QStringLiteral("full");
    s.showInvoiceList = true;
    return s;
}
} // namespace

SalesHistoryReportTemplateConfig SalesHistoryReportTemplateConfig::fromJson(const nlohmann::ordered_json& json)
{
    // Starts as the default preset, so a field the reader does not set keeps that preset's value.
    SalesHistoryReportTemplateConfig s;
    RecordJson::readFields(s, json, kFields);
    return s;
}

std::optional<SalesHistoryReportTemplateConfig> SalesHistoryReportTemplateConfig::fromJsonString(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return RecordJson::recordFromString<SalesHistoryReportTemplateConfig>(text);
}

nlohmann::ordered_json SalesHistoryReportTemplateConfig::toJson() const
{
    return RecordJson::writeFields(*this, kFields);
}

QString SalesHistoryReportTemplateConfig::toJsonString() const { return RecordJson::dumpCompact(toJson()); }

SalesHistoryReportTemplateConfig
SalesHistoryReportTemplateConfig::copyWith(const SalesHistoryReportTemplatePatch& p) const
{
    SalesHistoryReportTemplateConfig s = *this;
    // Tests whether the optional holds a value, not the value itself, so a patch holding false
    // does switch a section off.
    auto set = [](auto& field, const auto& value) {
        if (value)
            field = *value;
    };
    set(s.paperWidth, p.paperWidth);
    set(s.showCashier, p.showCashier);
    set(s.showCategorySubtotals, p.showCategorySubtotals);
    set(s.showHeader, p.showHeader);
    set(s.showInvoiceList, p.showInvoiceList);
    set(s.showPaymentMethods, p.showPaymentMethods);
    set(s.showSalesByItems, p.showSalesByItems);
    set(s.showServiceTypes, p.showServiceTypes);
    set(s.showSummary, p.showSummary);
    set(s.showVoidedInvoices, p.showVoidedInvoices);
    // Even an empty patch renames the copy, so a copy of a preset never equals it: operator==
    // compares the name too.
    s.presetName = QStringLiteral("custom");
    return s;
}

int SalesHistoryReportTemplateConfig::gapDots() const
{
    // The count is bounded before multiplying so that a huge stored value cannot overflow.
    const qint64 lines = std::clamp<qint64>(blankSpaceLines, 0, 1000);
    // 3 lines give 90 dots; 0 lines are raised to 60, and 7 lines (210) are cut to 200.
    return int(std::clamp<qint64>(lines * 30, 60, 200));
}

const SalesHistoryReportTemplateConfig& SalesHistoryReportTemplateConfig::defaultPreset()
{
    static const S s;
    return s;
}

const SalesHistoryReportTemplateConfig& SalesHistoryReportTemplateConfig::summary()
{
    static const S s = makeSummary();
    return s;
}

const SalesHistoryReportTemplateConfig& SalesHistoryReportTemplateConfig::full()
{
    static const S s = makeFull();
    return s;
}

const QList<SalesHistoryReportTemplateConfig>& SalesHistoryReportTemplateConfig::presets()
{
    static const QList<S> all{defaultPreset(), summary(), full()};
    return all;
}

std::optional<SalesHistoryReportTemplateConfig> SalesHistoryReportTemplateConfig::preset(const QString& name)
{
    // The match is exact and case-sensitive. "custom" is no preset's name, so looking up a
    // copyWith result by its name gives nullopt.
    for (const auto& s : presets())
        if (s.presetName == name)
            return s;
    return std::nullopt;
}
