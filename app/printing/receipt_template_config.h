#pragma once

#include "models/currency_code.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The fields copyWith may change; each one that is set replaces the source's value.
// Every member starts empty ({}), so a patch names only the fields it sets.
struct ReceiptTemplatePatch {
    std::optional<bool> autoCut{};
    std::optional<QString> cashierLabel{}, colItemLabel{}, colPriceLabel{}, colQtyLabel{}, dateTimeFormat{},
        dateTimeLabel{}, dividerStyle{}, footerText{}, headerBarStyle{}, headerLayout{};
    std::optional<bool> itemFontBold{};
    std::optional<double> itemFontSize{};
    std::optional<QString> paperWidth{}, paymentBoxAlignment{}, paymentBoxMethod{};
    std::optional<bool> paymentBoxShowUsd{};
    std::optional<QString> paymentBoxStyle{}, primaryCurrency{};
    std::optional<bool> showCashier{}, showDateTime{}, showDiscount{}, showDualCurrencyTotal{}, showItemDeductUnit{},
        showItemDivider{}, showItemModifiers{}, showItemNotes{}, showOrderNumber{}, showPaymentBox{}, showPoweredBy{},
        showStoreAddress{}, showStoreLogo{}, showStoreName{}, showStorePhone{}, showSubtotal{}, showTableInfo{},
        showTax{}, showTicketTitle{};
    std::optional<QString> summaryStyle{}, tableInfoLabel{};
};

// The layout of the customer receipt (and bill and reprint). A value: holders replace a record,
// never edit one in place; copyWith makes the edited copy. Field order is the JSON key order.
// Member defaults are the values a reader takes for a missing or null key: the "photo_style"
// preset, except presetName.
struct ReceiptTemplateConfig {
    QString presetName = QStringLiteral("custom");
    bool showHeader = true;
    QString headerLayout = QStringLiteral("photo_compact");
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
    QString headerBarStyle = QStringLiteral("inverted_bar");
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
    QString itemDividerStyle = QStringLiteral("dotted");
    QString summaryStyle = QStringLiteral("photo_summary");
    bool showTotalQty = true;
    QString totalQtyLabel;
    bool showSubtotal = false;
    bool showDiscount = false;
    bool showTax = false;
    bool showCashReceived = false;
    bool showCashChange = false;
    bool showDualCurrencyTotal = true;
    QString primaryCurrency = toText(CurrencyCode::khr);
    bool showPaymentBox = true;
    QString paymentBoxStyle = QStringLiteral("bordered");
    // Empty prints the sale's own tender ("QR PAY" only for a QR sale, "UNPAID BILL" on a bill); a
    // fixed text here would name one tender on every receipt.
    QString paymentBoxMethod;
    bool paymentBoxShowAmount = true;
    bool paymentBoxShowUsd = true;
    QString paymentBoxAlignment = QStringLiteral("right");
    bool showFooterText = true;
    QString footerText = QStringLiteral("Thank you for visiting! Have a good day :)");
    double footerFontSize = 24.0;
    QString footerAlignment = QStringLiteral("center");
    bool showPoweredBy = false;
    QString dividerStyle = QStringLiteral("solid");
    QString paperWidth = QStringLiteral("auto");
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
