/*
 * Turns receipt layout records into JSON and back, and supplies the four built-in presets. One
 * field table drives both directions: reading lays the keys that are present over the member
 * defaults, and writing walks the same table in order. The presets also start from those defaults
 * and set only what differs, so a changed default reaches stored records with missing keys as well
 * as the presets that do not set that field. Presets are shared constants built on first use; an
 * edited layout is a new value made by copyWith.
 */
#include "printing/receipt_template_config.h"

#include "printing/layout_date_format.h"
#include "printing/record_json.h"

namespace {
using R = ReceiptTemplateConfig;
using F = RecordField<R>;

// A member without a row here is neither stored nor read back, so it would return to its default
// after a round trip. The kind must match the member's type, because std::get throws on a
// mismatch. The array size must equal the number of rows: a larger one leaves rows with a null
// key. Numeric ranges are tested before truncation, so blankSpaceLines takes 2.9 as 2 but refuses
// 50.5.
const std::array<F, 59> kFields{{
    {"presetName", F::text, &R::presetName},
    {"showHeader", F::truth, &R::showHeader},
    {"headerLayout", F::word, storedWordAccess<&R::headerLayout>()},
    {"showStoreLogo", F::truth, &R::showStoreLogo},
    {"showStoreName", F::truth, &R::showStoreName},
    {"showStoreAddress", F::truth, &R::showStoreAddress},
    {"showStorePhone", F::truth, &R::showStorePhone},
    {"showTicketTitle", F::truth, &R::showTicketTitle},
    {"ticketTitle", F::text, &R::ticketTitle},
    {"showDateTime", F::truth, &R::showDateTime},
    {"dateTimeLabel", F::text, &R::dateTimeLabel},
    {"dateTimeFormat", F::text, &R::dateTimeFormat},
    {"showCashier", F::truth, &R::showCashier},
    {"cashierLabel", F::text, &R::cashierLabel},
    {"showTableInfo", F::truth, &R::showTableInfo},
    {"tableInfoLabel", F::text, &R::tableInfoLabel},
    {"showOrderNumber", F::truth, &R::showOrderNumber},
    {"orderNumberLabel", F::text, &R::orderNumberLabel},
    {"showServiceType", F::truth, &R::showServiceType},
    {"serviceTypeLabel", F::text, &R::serviceTypeLabel},
    {"showCustomerInfo", F::truth, &R::showCustomerInfo},
    {"headerBarStyle", F::word, storedWordAccess<&R::headerBarStyle>()},
    {"colItemLabel", F::text, &R::colItemLabel},
    {"colQtyLabel", F::text, &R::colQtyLabel},
    {"colPriceLabel", F::text, &R::colPriceLabel},
    {"headerBarHeight", F::real, &R::headerBarHeight, LayoutRange::barHeight},
    {"itemFontSize", F::real, &R::itemFontSize, LayoutRange::fontSize},
    {"itemFontBold", F::truth, &R::itemFontBold},
    {"showItemModifiers", F::truth, &R::showItemModifiers},
    {"showItemNotes", F::truth, &R::showItemNotes},
    {"showItemDeductUnit", F::truth, &R::showItemDeductUnit},
    {"showItemDiscount", F::truth, &R::showItemDiscount},
    {"showItemDivider", F::truth, &R::showItemDivider},
    {"itemDividerStyle", F::word, storedWordAccess<&R::itemDividerStyle>()},
    {"summaryStyle", F::word, storedWordAccess<&R::summaryStyle>()},
    {"showTotalQty", F::truth, &R::showTotalQty},
    {"totalQtyLabel", F::text, &R::totalQtyLabel},
    {"showSubtotal", F::truth, &R::showSubtotal},
    {"showDiscount", F::truth, &R::showDiscount},
    {"showTax", F::truth, &R::showTax},
    {"showCashReceived", F::truth, &R::showCashReceived},
    {"showCashChange", F::truth, &R::showCashChange},
    {"showDualCurrencyTotal", F::truth, &R::showDualCurrencyTotal},
    {"primaryCurrency", F::word, storedWordAccess<&R::primaryCurrency>()},
    {"showPaymentBox", F::truth, &R::showPaymentBox},
    {"paymentBoxStyle", F::word, storedWordAccess<&R::paymentBoxStyle>()},
    {"paymentBoxMethod", F::text, &R::paymentBoxMethod},
    {"paymentBoxShowAmount", F::truth, &R::paymentBoxShowAmount},
    {"paymentBoxShowUsd", F::truth, &R::paymentBoxShowUsd},
    {"paymentBoxAlignment", F::word, storedWordAccess<&R::paymentBoxAlignment>()},
    {"showFooterText", F::truth, &R::showFooterText},
    {"footerText", F::text, &R::footerText},
    {"footerFontSize", F::real, &R::footerFontSize, LayoutRange::fontSize},
    {"footerAlignment", F::word, storedWordAccess<&R::footerAlignment>()},
    {"showPoweredBy", F::truth, &R::showPoweredBy},
    {"dividerStyle", F::word, storedWordAccess<&R::dividerStyle>()},
    {"paperWidth", F::word, storedWordAccess<&R::paperWidth>()},
    {"blankSpaceLines", F::wholeTruncated, &R::blankSpaceLines, LayoutRange::blankLines},
    {"autoCut", F::truth, &R::autoCut},
}};

// Only the name is set, since the member defaults are this preset. Editing a default in the struct
// therefore edits the photo style too.
R makePhotoStyle()
{
    R r;
    r.presetName = QStringLiteral("photo_style");
    return r;
}

// Lists only the departures from the photo style. Fields not named here, such as autoCut,
// blankSpaceLines and the order number label, keep the member defaults.
R makeStandard()
{
    R r;
    r.presetName = QStringLiteral("standard");
    r.headerLayout = ReceiptHeaderLayout::stacked;
    r.showStoreLogo = r.showStoreName = r.showStoreAddress = r.showStorePhone = r.showTicketTitle = true;
    // The padding puts the colon at the same character position as in "Table : " below and in the
    // default "Order : " and "Type  : " labels.
    r.dateTimeLabel = QStringLiteral("Date  : ");
    r.dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    r.cashierLabel = QStringLiteral("Cashier: ");
    r.tableInfoLabel = QStringLiteral("Table : ");
    r.showOrderNumber = r.showServiceType = r.showCustomerInfo = true;
    r.headerBarStyle = HeaderBarStyle::underlined;
    r.colItemLabel = QStringLiteral("Item");
    r.colQtyLabel = QStringLiteral("Qty");
    r.colPriceLabel = QStringLiteral("Price");
    r.headerBarHeight = 32.0;
    r.itemFontSize = 25.0;
    r.showItemDeductUnit = r.showItemDiscount = true;
    r.summaryStyle = SummaryStyle::detailed;
    r.totalQtyLabel = QStringLiteral("Total Items:");
    r.showSubtotal = r.showDiscount = r.showTax = r.showCashReceived = r.showCashChange = true;
    r.primaryCurrency = ReceiptCurrency::automatic;
    // The box is off, but its other fields are still set, so a copy that turns it on gets a
    // full-width box showing the sale's own tender and no dollar amount.
    r.showPaymentBox = false;
    r.paymentBoxMethod.clear();
    r.paymentBoxShowUsd = false;
    r.paymentBoxAlignment = PaymentBoxAlignment::fullWidth;
    r.footerText = QStringLiteral("Thank you for your business!");
    r.showPoweredBy = true;
    r.dividerStyle = DividerStyle::dashed;
    return r;
}

// Narrow-paper variant that stays close to the photo style: the black heading bar, the count row,
// riel item prices and the payment box all come from the defaults.
R makeCompact58mm()
{
    R r;
    r.presetName = QStringLiteral("compact_58mm");
    r.showStoreName = true;
    r.dateTimeLabel = QStringLiteral("Date: ");
    r.tableInfoLabel = QStringLiteral("T: ");
    // The order number stays hidden by default; this label serves a copy that sets
    // showOrderNumber.
    r.orderNumberLabel = QStringLiteral("#");
    r.serviceTypeLabel.clear();
    r.colItemLabel = QStringLiteral("Item");
    r.colQtyLabel = QStringLiteral("Qty");
    r.colPriceLabel = QStringLiteral("Price");
    r.headerBarHeight = 30.0;
    r.itemFontSize = 22.0;
    r.footerText = QStringLiteral("Thank you! :)");
    r.footerFontSize = 20.0;
    r.paperWidth = PaperWidth::mm58;
    r.blankSpaceLines = 1;
    r.autoCut = false;
    return r;
}

R makeMinimalist()
{
    R r;
    r.presetName = QStringLiteral("minimalist");
    r.showStoreName = true;
    r.ticketTitle.clear();
    r.dateTimeLabel = QStringLiteral("Date: ");
    r.dateTimeFormat = QStringLiteral("dd-MM-yyyy hh:mma");
    r.cashierLabel = QStringLiteral("Server: ");
    r.tableInfoLabel = QStringLiteral("Table: ");
    r.showOrderNumber = true;
    r.orderNumberLabel = QStringLiteral("No: ");
    r.serviceTypeLabel.clear();
    r.headerBarStyle = HeaderBarStyle::plain;
    r.colItemLabel = QStringLiteral("Item");
    r.colQtyLabel = QStringLiteral("Qty");
    r.colPriceLabel = QStringLiteral("Amount");
    r.headerBarHeight = 32.0;
    r.itemFontSize = 24.0;
    r.itemFontBold = false;
    r.showItemDiscount = true;
    // Both blocks print, so this preset needs the count label as well as the subtotal, discount
    // and tax flags below.
    r.summaryStyle = SummaryStyle::both;
    r.totalQtyLabel = QStringLiteral("Count");
    r.showSubtotal = r.showDiscount = r.showTax = true;
    r.primaryCurrency = ReceiptCurrency::automatic;
    r.paymentBoxStyle = PaymentBoxStyle::rounded;
    r.paymentBoxMethod = QStringLiteral("PAID");
    r.paymentBoxAlignment = PaymentBoxAlignment::center;
    r.footerText = QStringLiteral("Have a wonderful day!");
    r.footerFontSize = 22.0;
    r.dividerStyle = DividerStyle::dotted;
    return r;
}
} // namespace

// The name in the JSON does not select a preset. {"presetName":"standard"} gives the photo style's
// values under the name "standard", and a record without a name is called "custom". If a field is
// rejected the exception leaves before the return, so no half-read record gets out.
ReceiptTemplateConfig ReceiptTemplateConfig::fromJson(const nlohmann::ordered_json& json)
{
    ReceiptTemplateConfig r;
    RecordJson::readFields(r, json, kFields);
    return r;
}

// The helper parses the text and calls fromJson above, turning its exceptions into nullopt. One
// bad value costs the whole record: an itemFontSize of 0, below the minimum of 1, gives nullopt,
// not a record with the default size.
std::optional<ReceiptTemplateConfig> ReceiptTemplateConfig::fromJsonString(const QString& text)
{
    return RecordJson::recordFromString<ReceiptTemplateConfig>(text);
}

// Writes every field in the table, even those equal to their defaults, so a stored record keeps
// its look if a default changes later.
nlohmann::ordered_json ReceiptTemplateConfig::toJson() const { return RecordJson::writeFields(*this, kFields); }

QString ReceiptTemplateConfig::toJsonString() const { return RecordJson::dumpCompact(toJson()); }

// The source record is untouched and the copy always takes the new name, even with an empty patch.
// Ranges are checked when JSON is read, not here, so an itemFontSize passed in must lie from 1 to
// 400 for the stored copy to be readable again. A field added to the patch needs its own set line
// below, or it is silently ignored.
ReceiptTemplateConfig ReceiptTemplateConfig::copyWith(const QString& newPresetName, const ReceiptTemplatePatch& p) const
{
    ReceiptTemplateConfig r = *this;
    r.presetName = newPresetName;
    // Tests whether the optional holds something, not what it holds, so a patch can switch a flag
    // to false or blank a label with an empty string.
    auto set = [](auto& field, const auto& value) {
        if (value)
            field = *value;
    };
    set(r.autoCut, p.autoCut);
    set(r.cashierLabel, p.cashierLabel);
    set(r.colItemLabel, p.colItemLabel);
    set(r.colPriceLabel, p.colPriceLabel);
    set(r.colQtyLabel, p.colQtyLabel);
    set(r.dateTimeFormat, p.dateTimeFormat);
    set(r.dateTimeLabel, p.dateTimeLabel);
    set(r.dividerStyle, p.dividerStyle);
    set(r.footerText, p.footerText);
    set(r.headerBarStyle, p.headerBarStyle);
    set(r.headerLayout, p.headerLayout);
    set(r.itemFontBold, p.itemFontBold);
    set(r.itemFontSize, p.itemFontSize);
    set(r.paperWidth, p.paperWidth);
    set(r.paymentBoxAlignment, p.paymentBoxAlignment);
    set(r.paymentBoxMethod, p.paymentBoxMethod);
    set(r.paymentBoxShowUsd, p.paymentBoxShowUsd);
    set(r.paymentBoxStyle, p.paymentBoxStyle);
    set(r.primaryCurrency, p.primaryCurrency);
    set(r.showCashier, p.showCashier);
    set(r.showDateTime, p.showDateTime);
    set(r.showDiscount, p.showDiscount);
    set(r.showDualCurrencyTotal, p.showDualCurrencyTotal);
    set(r.showItemDeductUnit, p.showItemDeductUnit);
    set(r.showItemDivider, p.showItemDivider);
    set(r.showItemModifiers, p.showItemModifiers);
    set(r.showItemNotes, p.showItemNotes);
    set(r.showOrderNumber, p.showOrderNumber);
    set(r.showPaymentBox, p.showPaymentBox);
    set(r.showPoweredBy, p.showPoweredBy);
    set(r.showStoreAddress, p.showStoreAddress);
    set(r.showStoreLogo, p.showStoreLogo);
    set(r.showStoreName, p.showStoreName);
    set(r.showStorePhone, p.showStorePhone);
    set(r.showSubtotal, p.showSubtotal);
    set(r.showTableInfo, p.showTableInfo);
    set(r.showTax, p.showTax);
    set(r.showTicketTitle, p.showTicketTitle);
    set(r.summaryStyle, p.summaryStyle);
    set(r.tableInfoLabel, p.tableInfoLabel);
    return r;
}

QString ReceiptTemplateConfig::formatDateTime(const QDateTime& time) const
{
    return LayoutDateFormat::format(time, dateTimeFormat, QStringLiteral("dd-MM-yy hh:mma"));
}

const ReceiptTemplateConfig& ReceiptTemplateConfig::photoStyle()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // callers may hold the reference.
    static const R r = makePhotoStyle();
    return r;
}

const ReceiptTemplateConfig& ReceiptTemplateConfig::standard()
{
    static const R r = makeStandard();
    return r;
}

const ReceiptTemplateConfig& ReceiptTemplateConfig::compact58mm()
{
    static const R r = makeCompact58mm();
    return r;
}

const ReceiptTemplateConfig& ReceiptTemplateConfig::minimalist()
{
    static const R r = makeMinimalist();
    return r;
}

const QList<ReceiptTemplateConfig>& ReceiptTemplateConfig::presets()
{
    // The list holds copies of the four presets, so compare its entries by value or name, not by
    // address.
    static const QList<R> all{photoStyle(), standard(), compact58mm(), minimalist()};
    return all;
}

// Returns a copy on an exact, case-sensitive match: "standard" is found, while "Standard" and the
// default name "custom" give nullopt.
std::optional<ReceiptTemplateConfig> ReceiptTemplateConfig::preset(const QString& name)
{
    for (const R& r : presets())
        if (r.presetName == name)
            return r;
    return std::nullopt;
}
