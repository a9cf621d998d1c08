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

// The receipt's style words. The record keeps each as a StoredWord, so a word from the back office
// that this terminal does not know prints as the renderer's fallback and is stored back unchanged.

// The order details: two to a row under the header, or one a line between dividers (any word
// but photo_compact).
enum class ReceiptHeaderLayout { photoCompact, stacked };
// The column headings: in a black bar, a frame, above a rule, bare, or not at all (also for an
// unknown word).
enum class HeaderBarStyle { invertedBar, bordered, underlined, plain, none };
// Under the items: the count row, the detailed totals, or both (none for an unknown word).
enum class SummaryStyle { photoSummary, detailed, both };
// The payment box's look; an unknown word draws it bordered.
enum class PaymentBoxStyle { bordered, shaded, rounded };
// Where the payment box stands; an unknown word stands it on the right.
enum class PaymentBoxAlignment { right, center, fullWidth };
// The currency the item prices print in: riel, or the store's own currency (dollars, automatic,
// and an unknown word alike).
enum class ReceiptCurrency { khr, usd, automatic };

template <>
struct DomainWord<ReceiptHeaderLayout> {
    static constexpr std::array<std::pair<ReceiptHeaderLayout, std::string_view>, 2> texts{{
        {ReceiptHeaderLayout::photoCompact, "photo_compact"},
        {ReceiptHeaderLayout::stacked, "stacked"},
    }};
};

template <>
struct DomainWord<HeaderBarStyle> {
    static constexpr std::array<std::pair<HeaderBarStyle, std::string_view>, 5> texts{{
        {HeaderBarStyle::invertedBar, "inverted_bar"},
        {HeaderBarStyle::bordered, "bordered"},
        {HeaderBarStyle::underlined, "underlined"},
        {HeaderBarStyle::plain, "plain"},
        {HeaderBarStyle::none, "none"},
    }};
};

template <>
struct DomainWord<SummaryStyle> {
    static constexpr std::array<std::pair<SummaryStyle, std::string_view>, 3> texts{{
        {SummaryStyle::photoSummary, "photo_summary"},
        {SummaryStyle::detailed, "detailed"},
        {SummaryStyle::both, "both"},
    }};
};

template <>
struct DomainWord<PaymentBoxStyle> {
    static constexpr std::array<std::pair<PaymentBoxStyle, std::string_view>, 3> texts{{
        {PaymentBoxStyle::bordered, "bordered"},
        {PaymentBoxStyle::shaded, "shaded"},
        {PaymentBoxStyle::rounded, "rounded"},
    }};
};

template <>
struct DomainWord<PaymentBoxAlignment> {
    static constexpr std::array<std::pair<PaymentBoxAlignment, std::string_view>, 3> texts{{
        {PaymentBoxAlignment::right, "right"},
        {PaymentBoxAlignment::center, "center"},
        {PaymentBoxAlignment::fullWidth, "full_width"},
    }};
};

template <>
struct DomainWord<ReceiptCurrency> {
    static constexpr std::array<std::pair<ReceiptCurrency, std::string_view>, 3> texts{{
        {ReceiptCurrency::khr, "KHR"},
        {ReceiptCurrency::usd, "USD"},
        {ReceiptCurrency::automatic, "AUTO"},
    }};
};

// The fields copyWith may change; each one that is set replaces the source's value.
// Every member starts empty ({}), so a patch names only the fields it sets.
struct ReceiptTemplatePatch {
    std::optional<bool> autoCut{};
    std::optional<QString> cashierLabel{}, colItemLabel{}, colPriceLabel{}, colQtyLabel{}, dateTimeFormat{},
        dateTimeLabel{};
    std::optional<StoredWord<DividerStyle>> dividerStyle{};
    std::optional<QString> footerText{};
    std::optional<StoredWord<HeaderBarStyle>> headerBarStyle{};
    std::optional<StoredWord<ReceiptHeaderLayout>> headerLayout{};
    std::optional<bool> itemFontBold{};
    std::optional<double> itemFontSize{};
    std::optional<StoredWord<PaperWidth>> paperWidth{};
    std::optional<StoredWord<PaymentBoxAlignment>> paymentBoxAlignment{};
    std::optional<QString> paymentBoxMethod{};
    std::optional<bool> paymentBoxShowUsd{};
    std::optional<StoredWord<PaymentBoxStyle>> paymentBoxStyle{};
    std::optional<StoredWord<ReceiptCurrency>> primaryCurrency{};
    std::optional<bool> showCashier{}, showDateTime{}, showDiscount{}, showDualCurrencyTotal{}, showItemDeductUnit{},
        showItemDivider{}, showItemModifiers{}, showItemNotes{}, showOrderNumber{}, showPaymentBox{}, showPoweredBy{},
        showStoreAddress{}, showStoreLogo{}, showStoreName{}, showStorePhone{}, showSubtotal{}, showTableInfo{},
        showTax{}, showTicketTitle{};
    std::optional<StoredWord<SummaryStyle>> summaryStyle{};
    std::optional<QString> tableInfoLabel{};
};

// The layout of the customer receipt (and bill and reprint). A value: holders replace a record,
// never edit one in place; copyWith makes the edited copy. Field order is the JSON key order.
// Member defaults are the values a reader takes for a missing or null key: the "photo_style"
// preset, except presetName.
struct ReceiptTemplateConfig {
    QString presetName = QStringLiteral("custom");
    bool showHeader = true;
    StoredWord<ReceiptHeaderLayout> headerLayout = ReceiptHeaderLayout::photoCompact;
    bool showStoreLogo = false;
    bool showStoreName = false;
    bool showStoreAddress = false;
    bool showStorePhone = false;
    bool showTicketTitle = false;
    QString ticketTitle = QStringLiteral("RECEIPT");
    bool showDateTime = true;
    QString dateTimeLabel = QStringLiteral("កាលបរិច្ឆេទ : ");
    QString dateTimeFormat = QStringLiteral("dd-MM-yy hh:mma");
    bool showCashier = true;
    QString cashierLabel;
    bool showTableInfo = true;
    QString tableInfoLabel = QStringLiteral("លេខ តុ   : ");
    bool showOrderNumber = false;
    QString orderNumberLabel = QStringLiteral("Order : ");
    bool showServiceType = false;
    QString serviceTypeLabel = QStringLiteral("Type  : ");
    bool showCustomerInfo = false;
    StoredWord<HeaderBarStyle> headerBarStyle = HeaderBarStyle::invertedBar;
    QString colItemLabel = QStringLiteral("បរិយាយ");
    QString colQtyLabel = QStringLiteral("បរិមាណ");
    QString colPriceLabel = QStringLiteral("តម្លៃ");
    double headerBarHeight = 36.0;
    double itemFontSize = 26.0;
    bool itemFontBold = true;
    bool showItemModifiers = true;
    bool showItemNotes = true;
    bool showItemDeductUnit = false;
    bool showItemDiscount = false;
    bool showItemDivider = false;
    StoredWord<DividerStyle> itemDividerStyle = DividerStyle::dotted;
    StoredWord<SummaryStyle> summaryStyle = SummaryStyle::photoSummary;
    bool showTotalQty = true;
    QString totalQtyLabel;
    bool showSubtotal = false;
    bool showDiscount = false;
    bool showTax = false;
    bool showCashReceived = false;
    bool showCashChange = false;
    bool showDualCurrencyTotal = true;
    StoredWord<ReceiptCurrency> primaryCurrency = ReceiptCurrency::khr;
    bool showPaymentBox = true;
    StoredWord<PaymentBoxStyle> paymentBoxStyle = PaymentBoxStyle::bordered;
    // Empty prints the sale's own tender ("QR PAY" only for a QR sale, "UNPAID BILL" on a bill); a
    // fixed text here would name one tender on every receipt.
    QString paymentBoxMethod;
    bool paymentBoxShowAmount = true;
    bool paymentBoxShowUsd = true;
    StoredWord<PaymentBoxAlignment> paymentBoxAlignment = PaymentBoxAlignment::right;
    bool showFooterText = true;
    QString footerText = QStringLiteral("Thank you for visiting! Have a good day :)");
    double footerFontSize = 24.0;
    StoredWord<LayoutAlignment> footerAlignment = LayoutAlignment::center;
    bool showPoweredBy = false;
    StoredWord<DividerStyle> dividerStyle = DividerStyle::solid;
    StoredWord<PaperWidth> paperWidth = PaperWidth::automatic;
    qint64 blankSpaceLines = 2;
    bool autoCut = true;

    bool operator==(const ReceiptTemplateConfig&) const = default;

    // Throws RecordTypeError when a value has the wrong JSON type, a number lies outside its
    // field's range (font sizes 1 to 400, headerBarHeight 0 to 400,
    // blankSpaceLines 0 to 50) or json is not an object.
    static ReceiptTemplateConfig fromJson(const nlohmann::ordered_json& json);
    // nullopt for empty text, bad JSON, a non-object or a rejected record; never throws.
    static std::optional<ReceiptTemplateConfig> fromJsonString(const QString& text);
    nlohmann::ordered_json toJson() const;
    QString toJsonString() const;

    ReceiptTemplateConfig copyWith(const QString& presetName, const ReceiptTemplatePatch& patch = {}) const;

    // The time's calendar fields by dateTimeFormat (no zone conversion).
    QString formatDateTime(const QDateTime& time) const;

    static const ReceiptTemplateConfig& photoStyle();
    static const ReceiptTemplateConfig& standard();
    static const ReceiptTemplateConfig& compact58mm();
    static const ReceiptTemplateConfig& minimalist();
    static const QList<ReceiptTemplateConfig>& presets();
    static std::optional<ReceiptTemplateConfig> preset(const QString& name);
};
