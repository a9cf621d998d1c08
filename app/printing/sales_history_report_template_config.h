#pragma once

#include "models/paper_width.h"
#include "models/stored_word.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The switches copyWith may change; each one that is set replaces the source's value. The copy is
// always named "custom" and keeps blankSpaceLines.
// Every member starts empty ({}), so a patch names only the fields it sets.
struct SalesHistoryReportTemplatePatch {
    std::optional<StoredWord<PaperWidth>> paperWidth{};
    std::optional<bool> showCashier{}, showCategorySubtotals{}, showHeader{}, showInvoiceList{}, showPaymentMethods{},
        showSalesByItems{}, showServiceTypes{}, showSummary{}, showVoidedInvoices{};
};

// The sections of the printed sales-history report, its paper width and the blank gap at its end.
// A value like the other layout records: field order is the JSON key order, and the member
// defaults are the reader's defaults, which are the "default" preset, name included.
struct SalesHistoryReportTemplateConfig {
    QString presetName = QStringLiteral("default");
    bool showHeader = true;
    bool showCashier = true;
    bool showSummary = true;
    bool showPaymentMethods = true;
    bool showServiceTypes = true;
    bool showSalesByItems = true;
    bool showCategorySubtotals = true; // the designer's preview only
    bool showInvoiceList = false;
    bool showVoidedInvoices = true;
    StoredWord<PaperWidth> paperWidth = PaperWidth::automatic;
    qint64 blankSpaceLines = 3;

    bool operator==(const SalesHistoryReportTemplateConfig&) const = default;

    // Throws RecordTypeError when a value has the wrong JSON type (blankSpaceLines takes JSON
    // integers from 0 to 50 only) or json is not an object.
    static SalesHistoryReportTemplateConfig fromJson(const nlohmann::ordered_json& json);
    // nullopt for blank text, bad JSON, a non-object or a rejected record; never throws.
    static std::optional<SalesHistoryReportTemplateConfig> fromJsonString(const QString& text);
    nlohmann::ordered_json toJson() const;
    QString toJsonString() const;

    SalesHistoryReportTemplateConfig copyWith(const SalesHistoryReportTemplatePatch& patch = {}) const;

    // The blank gap before the cut, in printer dots: 30 per line, held between 60 and 200.
    int gapDots() const;

    static const SalesHistoryReportTemplateConfig& defaultPreset();
    static const SalesHistoryReportTemplateConfig& summary();
    static const SalesHistoryReportTemplateConfig& full();
    static const QList<SalesHistoryReportTemplateConfig>& presets();
    static std::optional<SalesHistoryReportTemplateConfig> preset(const QString& name);
};
