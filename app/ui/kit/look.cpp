#include "ui/kit/look.h"

#include "ui/kit/button_inks.h"

#include <QApplication>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <array>
#include <utility>

using T = AppTheme;

namespace {
constexpr std::pair<const char*, Look::Ink> inks[] = {
    {"title", &AppTheme::title},
    {"textSecondary", &AppTheme::textSecondary},
    {"bodyMedium", &AppTheme::bodyMedium},
    {"bodyLarge", &AppTheme::bodyLarge},
    {"onBrand", &AppTheme::onBrand},
    {"textMuted", &AppTheme::textMuted},
    {"faint", &AppTheme::faint},
    {"prose", &AppTheme::prose},
    {"accent", &AppTheme::accent},
    {"statusFree", &AppTheme::statusFree},
    {"statusOccupied", &AppTheme::statusOccupied},
    {"dangerInk", &AppTheme::dangerInk},
    {"dangerText", &AppTheme::dangerText},
    {"danger", &AppTheme::danger},
    {"hintText", &AppTheme::hintText},
    {"cartPassInk", &AppTheme::cartPassInk},
    {"displayInkMuted", &AppTheme::displayInkMuted},
    {"divider", &AppTheme::divider},
    {"panelBorder", &AppTheme::panelBorder},
    {"cardBorder", &AppTheme::cardBorder},
    {"brandSoft", &AppTheme::brandSoft},
    {"dangerSoft", &AppTheme::dangerSoft},
    {"primary", &AppTheme::primary},
    {"card", &AppTheme::card},
    {"outline", &AppTheme::outline},
    {"hover", &AppTheme::hover},
    {"dangerBorder", &AppTheme::dangerBorder},
    {"promotion", &AppTheme::promotion},
    {"redeemInk", &AppTheme::redeemInk},
    {"tabInkEnd", &AppTheme::tabInkEnd},
    {"tabInkStart", &AppTheme::tabInkStart},
    {"kitchenIdle", &AppTheme::kitchenIdle},
    {"kitchenFace", &AppTheme::kitchenFace},
    {"billEnd", &AppTheme::billEnd},
    {"billStart", &AppTheme::billStart},
    {"onSurface", &AppTheme::onSurface},
    {"dangerSoftHover", &AppTheme::dangerSoftHover},
    {"onBarFace", &AppTheme::onBarFace},
    {"onBarBorder", &AppTheme::onBarBorder},
    {"onBarFaceHot", &AppTheme::onBarFaceHot},
    {"noticeMuted", &AppTheme::noticeMuted},
    {"inputFill", &AppTheme::inputFill},
    {"inputOutline", &AppTheme::inputOutline},
    {"pageBackground", &AppTheme::pageBackground},
    {"hintFace", &AppTheme::hintFace},
    {"hintBorder", &AppTheme::hintBorder},
    {"warningSoft", &AppTheme::warningSoft},
    {"qrPlate", &AppTheme::qrPlate},
    {"paperGround", &AppTheme::paperGround},
    {"surface", &AppTheme::surface},
    {"warningText", &AppTheme::warningText},
    {"statusInfo", &AppTheme::statusInfo},
    {"requiredInk", &AppTheme::requiredInk},
    {"danger", &AppTheme::danger},
    {"customerBar", &AppTheme::customerBar},
    {"statusIdle", &AppTheme::statusIdle},
    {"scaleAccent", &AppTheme::scaleAccent},
    {"disabledFace", &AppTheme::disabledFace},
    {"disabledInk", &AppTheme::disabledInk},
    {"statusBilling", &AppTheme::statusBilling},
    {"memberCardBalance", &AppTheme::memberCardBalance},
    {"referenceRequired", &AppTheme::referenceRequired},
};

// The sheet holds a rule only for the inks each look is used in: Qt matches every rule of the
// application's sheet against every widget it polishes, so a rule nobody uses costs at start-up.
// A look in another ink falls back to a sheet of the widget's own.
constexpr Look::Ink textInks[] = {
    &AppTheme::title,       &AppTheme::textSecondary, &AppTheme::bodyMedium,     &AppTheme::bodyLarge,
    &AppTheme::onBrand,     &AppTheme::textMuted,     &AppTheme::faint,          &AppTheme::prose,
    &AppTheme::accent,      &AppTheme::statusFree,    &AppTheme::statusOccupied, &AppTheme::dangerInk,
    &AppTheme::dangerText,  &AppTheme::hintText,      &AppTheme::cartPassInk,    &AppTheme::displayInkMuted,
    &AppTheme::warningText, &AppTheme::statusInfo,    &AppTheme::requiredInk,    &AppTheme::referenceRequired};
constexpr Look::Ink textButtonInks[] = {&AppTheme::accent, &AppTheme::textSecondary,  &AppTheme::dangerInk,
                                        &AppTheme::danger, &AppTheme::statusOccupied, &AppTheme::textMuted,
                                        &AppTheme::title};
constexpr Look::Ink faceInks[] = {&AppTheme::divider,       &AppTheme::panelBorder, &AppTheme::cardBorder,
                                  &AppTheme::brandSoft,     &AppTheme::dangerSoft,  &AppTheme::primary,
                                  &AppTheme::pageBackground};

// A round icon button's face, border and hover, as its call sites name them.
struct RoundInks {
    Look::Ink face, border, hover;
};
constexpr RoundInks roundInks[] = {{&AppTheme::card, &AppTheme::outline, &AppTheme::hover},
                                   {&AppTheme::card, &AppTheme::cardBorder, &AppTheme::hover},
                                   {&AppTheme::dangerSoft, &AppTheme::dangerBorder, &AppTheme::dangerSoftHover},
                                   {&AppTheme::onBarFace, &AppTheme::onBarBorder, &AppTheme::onBarFaceHot}};
constexpr Look::Ink glyphInks[] = {&AppTheme::onBrand, &AppTheme::accent, &AppTheme::textSecondary,
                                   &AppTheme::statusFree, &AppTheme::noticeMuted};
constexpr Look::Ink glyphHoverInks[] = {&AppTheme::onBarFaceHot, &AppTheme::title, &AppTheme::hover, &AppTheme::accent,
                                        &AppTheme::onBrand};

// A glyph button's ink and its face under the pointer, as its call sites name them.
struct GlyphInks {
    Look::Ink ink, hover;
};
constexpr GlyphInks glyphButtonInks[] = {{&AppTheme::danger, &AppTheme::dangerSoft},
                                         {&AppTheme::textSecondary, &AppTheme::hover},
                                         {&AppTheme::accent, &AppTheme::brandSoft},
                                         {&AppTheme::accent, &AppTheme::divider},
                                         {&AppTheme::bodyMedium, &AppTheme::divider}};

// A box's face, border and border width, as its call sites name them. A box without a border
// names its face twice.
struct BoxInks {
    Look::Ink face, border;
    int width;
    int borderTint = -1; // an AppTheme::Tint of the border, or none
    bool operator==(const BoxInks&) const = default;
};
constexpr BoxInks boxInks[] = {{&AppTheme::card, &AppTheme::cardBorder, 1},
                               {&AppTheme::card, &AppTheme::panelBorder, 1},
                               {&AppTheme::card, &AppTheme::divider, 1},
                               {&AppTheme::card, &AppTheme::accent, 2},
                               {&AppTheme::card, &AppTheme::card, 0},
                               {&AppTheme::inputFill, &AppTheme::outline, 1},
                               {&AppTheme::inputFill, &AppTheme::panelBorder, 1},
                               {&AppTheme::inputFill, &AppTheme::inputOutline, 1},
                               {&AppTheme::inputFill, &AppTheme::cardBorder, 1},
                               {&AppTheme::pageBackground, &AppTheme::cardBorder, 1},
                               {&AppTheme::pageBackground, &AppTheme::pageBackground, 0},
                               {&AppTheme::brandSoft, &AppTheme::brandSoft, 0},
                               {&AppTheme::brandSoft, &AppTheme::brandSoft, 1},
                               {&AppTheme::brandSoft, &AppTheme::cardBorder, 1},
                               {&AppTheme::hintFace, &AppTheme::hintBorder, 1},
                               {&AppTheme::warningSoft, &AppTheme::hintBorder, 1},
                               {&AppTheme::qrPlate, &AppTheme::panelBorder, 1},
                               {&AppTheme::paperGround, &AppTheme::paperGround, 0},
                               {&AppTheme::surface, &AppTheme::surface, 0},
                               {&AppTheme::surface, &AppTheme::cardBorder, 1},
                               {&AppTheme::brandSoft, &AppTheme::panelBorder, 1},
                               {&AppTheme::dangerSoft, &AppTheme::dangerBorder, 1},
                               {&AppTheme::card, &AppTheme::statusOccupied, 1, int(AppTheme::Tint::half)},
                               {&AppTheme::card, &AppTheme::panelBorder, 1, int(AppTheme::Tint::half)},
                               {&AppTheme::card, &AppTheme::promotion, 1, int(AppTheme::Tint::half)}};
constexpr Look::Ink fillTones[] = {&AppTheme::statusOccupied, &AppTheme::promotion};

// A solid button's face and ink, as its call sites name them.
struct SolidInks {
    Look::Ink face, ink;
    bool operator==(const SolidInks&) const = default;
};
constexpr SolidInks solidInks[] = {
    {&AppTheme::primary, &AppTheme::onBrand},        {&AppTheme::danger, &AppTheme::onBrand},
    {&AppTheme::statusOccupied, &AppTheme::onBrand}, {&AppTheme::customerBar, &AppTheme::onBrand},
    {&AppTheme::statusIdle, &AppTheme::onBrand},     {&AppTheme::statusInfo, &AppTheme::onBrand},
    {&AppTheme::scaleAccent, &AppTheme::onBrand},    {&AppTheme::disabledFace, &AppTheme::disabledInk}};
// A pill's ink and fill, and its padding, as their call sites name them.
struct PillInks {
    Look::Ink ink, fill;
    bool operator==(const PillInks&) const = default;
};
constexpr PillInks pillInks[] = {
    {&AppTheme::onBrand, &AppTheme::danger},          {&AppTheme::accent, &AppTheme::brandSoft},
    {&AppTheme::warningText, &AppTheme::warningSoft}, {&AppTheme::onBrand, &AppTheme::primary},
    {&AppTheme::onBrand, &AppTheme::statusFree},      {&AppTheme::dangerText, &AppTheme::dangerSoft},
    {&AppTheme::onBrand, &AppTheme::onBarFace},       {&AppTheme::hintText, &AppTheme::hintFace},
    {&AppTheme::onBrand, &AppTheme::promotion}};
struct Padding {
    int vertical, horizontal;
    bool operator==(const Padding&) const = default;
};
constexpr Padding pads[] = {{0, 0}, {0, 3}, {2, 6}, {2, 8}, {4, 10}, {8, 8}, {8, 10}};
// A tool button's face, ink and border, as their call sites name them, and its heights.
struct ToolInks {
    Look::Ink face, ink, border;
    bool operator==(const ToolInks&) const = default;
};
constexpr ToolInks toolInks[] = {{&AppTheme::card, &AppTheme::bodyLarge, &AppTheme::divider},
                                 {&AppTheme::card, &AppTheme::accent, &AppTheme::accent},
                                 {&AppTheme::card, &AppTheme::title, &AppTheme::card},
                                 {&AppTheme::primary, &AppTheme::onBrand, &AppTheme::primary},
                                 {&AppTheme::statusFree, &AppTheme::onBrand, &AppTheme::statusFree},
                                 {&AppTheme::statusBilling, &AppTheme::onBrand, &AppTheme::statusBilling},
                                 {&AppTheme::dangerSoft, &AppTheme::dangerText, &AppTheme::dangerBorder},
                                 {&AppTheme::onBarFace, &AppTheme::onBrand, &AppTheme::onBarBorder},
                                 {&AppTheme::brandSoft, &AppTheme::accent, &AppTheme::cardBorder},
                                 {&AppTheme::brandSoft, &AppTheme::accent, &AppTheme::accent},
                                 {&AppTheme::brandSoft, &AppTheme::title, &AppTheme::brandSoft},
                                 {&AppTheme::inputFill, &AppTheme::onSurface, &AppTheme::outline}};
constexpr int toolHeights[] = {36, T::Size::touch - 2, T::Size::touch, 52, T::Size::control, 64};
// A gradient button's start, end, idle face, idle ink and ink, as their call sites name them.
struct GradientInks {
    Look::Ink start, end, idleFace, idleInk, ink;
    bool operator==(const GradientInks&) const = default;
};
constexpr GradientInks gradientInks[] = {
    {&AppTheme::billStart, &AppTheme::billEnd, &AppTheme::disabledFace, &AppTheme::disabledInk, &AppTheme::onBrand},
    {&AppTheme::kitchenFace, &AppTheme::kitchenFace, &AppTheme::kitchenIdle, &AppTheme::onBrand, &AppTheme::onBrand},
    {&AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::disabledFace, &AppTheme::disabledInk,
     &AppTheme::onBrand}};
constexpr int gradientHeights[] = {52};
// The tones that wash and frame a box or a round icon button.
constexpr Look::Ink boxTones[] = {&AppTheme::cartPassInk, &AppTheme::primary, &AppTheme::statusFree};
constexpr Look::Ink iconTones[] = {&AppTheme::statusFree, &AppTheme::statusOccupied, &AppTheme::cartPassInk};
// A tone button's tone and whether it is framed in the tone itself, as their call sites name them.
struct ToneButton {
    Look::Ink tone;
    bool framed;
    bool operator==(const ToneButton&) const = default;
};
constexpr ToneButton toneButtons[] = {{&AppTheme::statusFree, true},
                                      {&AppTheme::redeemInk, true},
                                      {&AppTheme::statusFree, false},
                                      {&AppTheme::statusOccupied, false}};
constexpr int stepperDiameters[] = {T::Size::touch - 8, T::Size::touch};

template <typename Item, std::size_t N>
bool has(const Item (&family)[N], Item item)
{
    return std::find(std::begin(family), std::end(family), item) != std::end(family);
}

const char* inkName(Look::Ink ink)
{
    for (const auto& [name, member] : inks)
        if (member == ink)
            return name;
    return nullptr;
}
QString boxName(const BoxInks& box)
{
    QString border = QLatin1String(inkName(box.border));
    if (box.borderTint >= 0)
        border += QLatin1Char('/') + QString::number(box.borderTint);
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(inkName(box.face)), border).arg(box.width);
}

constexpr int typeSizes[] = {9,
                             T::Type::caption,
                             T::Type::small,
                             T::Type::label,
                             T::Type::body,
                             T::Type::bodyStrong,
                             T::Type::lead,
                             T::Type::heading,
                             T::Type::title,
                             T::Type::titleLarge,
                             T::Type::headline,
                             T::Type::display,
                             T::Type::figure,
                             T::Type::jumbo,
                             T::Type::poster};
constexpr int radii[] = {0,
                         T::Radius::small / 2,
                         T::Radius::small - 2,
                         T::Radius::small,
                         T::Radius::medium,
                         T::Radius::control,
                         T::Radius::tile,
                         18,
                         T::Radius::dialog,
                         28,
                         T::Radius::page};
constexpr int controlHeights[] = {T::Size::compact, T::Size::touch, T::Size::control};
constexpr int entryHeights[] = {44, T::Size::touch, 50, 52, T::Size::control, 56};
constexpr int weights[] = {T::Weight::regular, T::Weight::medium, T::Weight::semiBold, T::Weight::bold};

const AppTheme* installed = nullptr;

// Sets a look's properties. Qt reads a dynamic property only when it polishes, and keeps the
// rules it found for each widget, so a widget or a child (some looks select children) already
// polished is polished again.
constexpr char ownSheetKey[] = "lookOwnSheet";

// A look the application's sheet has no rule for: a sheet of the widget's own, remembered, so that
// dressing the widget by name again takes it off (its own sheet would outweigh the application's).
void ownSheet(QWidget* widget, const QString& sheet)
{
    widget->setProperty(ownSheetKey, true);
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void mark(QWidget* widget, std::initializer_list<std::pair<const char*, QVariant>> properties)
{
    bool changed = false;
    for (const auto& [name, value] : properties) {
        if (widget->property(name) != value) {
            widget->setProperty(name, value);
            changed = true;
        }
    }
    if (widget->property(ownSheetKey).toBool()) {
        // Taking the sheet off polishes the widget and its children again, by the properties above.
        widget->setProperty(ownSheetKey, QVariant());
        widget->setStyleSheet(QString());
        return;
    }
    if (!changed)
        return;
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : std::as_const(widgets)) {
        if (w->testAttribute(Qt::WA_WState_Polished)) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
}

// A look of one property, whose rules hold whatever else the widget is.
void dress(QWidget* widget, const AppTheme& theme, const char* name, const QString& value)
{
    Look::use(theme);
    mark(widget, {{name, value}});
}

QString buttonRules(const AppTheme& t, AppStyle::Button kind, const char* name)
{
    // As AppStyle::button, without the height, which the widget holds, and the size, which the
    // text rules give.
    const ButtonInks c = buttonInks(kind, t);
    const QString sel = QStringLiteral("QPushButton[button=\"%1\"]").arg(QLatin1String(name));
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: %5px; padding: 0 18px;"
                          " font-weight: 600; }"
                          "%1:hover { background: %6; }"
                          "%1:pressed { background: %7; }"
                          "%1:disabled { background: %8; border-color: %8; color: %9; }")
        .arg(sel, c.face, c.ink, c.border)
        .arg(T::Radius::control)
        .arg(c.hover, c.pressed, c.disabledFace, c.disabledInk);
}

const char* buttonName(AppStyle::Button kind)
{
    switch (kind) {
    case AppStyle::Button::primary: return "primary";
    case AppStyle::Button::danger: return "danger";
    case AppStyle::Button::secondary: break;
    }
    return "secondary";
}
} // namespace

namespace Look {
QString sheet(const AppTheme& theme)
{
    QString s = AppStyle::styleSheet(theme);
    for (Ink ink : textInks)
        s +=
            QStringLiteral("*[ink=\"%1\"] { color: %2; }").arg(QLatin1String(inkName(ink)), AppStyle::rgba(theme.*ink));
    for (AppStyle::Button kind : {AppStyle::Button::primary, AppStyle::Button::secondary, AppStyle::Button::danger})
        s += buttonRules(theme, kind, buttonName(kind));
    for (Ink face : faceInks)
        // Both properties in the selector: a fill outweighs a dialog card's clear labels.
        s += QStringLiteral("*[face=\"%1\"][radius] { background: %2; border: none; }")
                 .arg(QLatin1String(inkName(face)), AppStyle::rgba(theme.*face));
    for (int radius : radii)
        s += QStringLiteral("*[radius=\"%1\"] { border-radius: %1px; }").arg(radius);
    // What AppStyle::clearScrollArea and AppStyle::thinScrollBars write, for a marked area (thin bars
    // also for a list or any other scrolling view).
    s += QStringLiteral("QScrollArea[scroll=\"clear\"], QScrollArea[scroll=\"clear\"] > QWidget > QWidget,"
                        " QScrollArea[scroll=\"thin\"], QScrollArea[scroll=\"thin\"] > QWidget > QWidget"
                        " { background: transparent; }"
                        "*[scroll=\"thin\"] QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                        "*[scroll=\"thin\"] QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
                        "*[scroll=\"thin\"] QScrollBar::handle { background: %1; border-radius: 3px;"
                        " min-height: 24px; min-width: 24px; }"
                        "*[scroll=\"thin\"] QScrollBar::add-line, *[scroll=\"thin\"] QScrollBar::sub-line"
                        " { width: 0; height: 0; }"
                        "*[scroll=\"thin\"] QScrollBar::add-page, *[scroll=\"thin\"] QScrollBar::sub-page"
                        " { background: transparent; }")
             .arg(AppStyle::rgba(theme.divider));
    // What AppStyle::box writes, for each face, border and width in use.
    for (const BoxInks& box : boxInks) {
        const QColor border =
            box.borderTint < 0 ? theme.*box.border : T::tinted(theme.*box.border, AppTheme::Tint(box.borderTint));
        s += QStringLiteral("*[box=\"%1\"] { background: %2; border: %3px solid %4; }")
                 .arg(boxName(box), AppStyle::rgba(theme.*box.face))
                 .arg(box.width)
                 .arg(AppStyle::rgba(border));
    }
    for (Ink tone : fillTones)
        s += QStringLiteral("*[toneFill=\"%1\"][radius] { background: %2; border: none; }")
                 .arg(QLatin1String(inkName(tone)), AppStyle::rgba(T::tinted(theme.*tone, T::Tint::wash)));
    s += QStringLiteral("*[box] QLabel { background: transparent; }");
    s += QStringLiteral("QScrollArea[scroll=\"page\"], QScrollArea[scroll=\"page\"] > QWidget > QWidget"
                        " { background: transparent; }"
                        "*[scroll=\"page\"] QScrollBar:vertical { background: transparent; width: 8px; }"
                        "*[scroll=\"page\"] QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
                        " min-height: 40px; }"
                        "*[scroll=\"page\"] QScrollBar::add-line, *[scroll=\"page\"] QScrollBar::sub-line"
                        " { height: 0; }")
             .arg(AppStyle::rgba(theme.scrollHandle));
    s += QStringLiteral("*[card=\"dialog\"] { background: %1; border-radius: %3px; border: 1px solid %2; }"
                        "*[card=\"dialog\"] QLabel { background: transparent; }")
             .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.cardBorder))
             .arg(T::Radius::dialog);
    // Text buttons in each ink, their size and weight from the text rules; faded while disabled.
    for (Ink ink : textButtonInks)
        s += QStringLiteral("QPushButton[textButton=\"%1\"] { border: none; background: transparent; padding: 0 14px;"
                            " color: %2; }"
                            "QPushButton[textButton=\"%1\"]:disabled { background: transparent; color: %3; }")
                 .arg(QLatin1String(inkName(ink)), AppStyle::rgba(theme.*ink), AppStyle::rgba(theme.bodyMedium));
    for (int height : controlHeights)
        s += QStringLiteral("QPushButton[textButton][tall=\"%1\"] { min-height: %1px; }").arg(height);
    // What AppStyle::lineEdit writes. The size is the entry's own rule: a text look would reach a
    // plain-text box dressed as an entry too, which the entry's rules never did.
    s += QStringLiteral("QLineEdit[entry] { background: %1; color: %2; border: 1px solid %3; border-radius: %5px;"
                        " padding: 0 14px; selection-background-color: %4; lineedit-password-character: 8226; }"
                        "QLineEdit[entry]:focus { border: 2px solid %4; }"
                        "QLineEdit[entry]:disabled { color: %6; }")
             .arg(AppStyle::rgba(theme.inputFill), AppStyle::rgba(theme.onSurface), AppStyle::rgba(theme.outline),
                  AppStyle::rgba(theme.accent))
             .arg(T::Radius::control)
             .arg(AppStyle::rgba(theme.bodyMedium));
    for (int size : typeSizes)
        s += QStringLiteral("QLineEdit[entry=\"%1\"] { font-size: %1px; }").arg(size);
    for (int height : entryHeights)
        s += QStringLiteral("QLineEdit[entry][tall=\"%1\"] { min-height: %2px; max-height: %2px; }")
                 .arg(height)
                 .arg(height - 4);
    // A choice chip: a quiet card until checked, then filled with the brand colour.
    s += QStringLiteral("QPushButton[chip=\"choice\"] { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: %6px; padding: 6px 14px; font-size: %7px; }"
                        "QPushButton[chip=\"choice\"]:checked { background: %4; color: %5; border-color: %4;"
                        " font-weight: 600; }"
                        // A chip that has the keyboard wears a ring, chosen or not.
                        "QPushButton[chip=\"choice\"]:focus { border: 3px solid %8; }")
             .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.bodyLarge), AppStyle::rgba(theme.divider),
                  AppStyle::rgba(theme.primary), AppStyle::rgba(theme.onBrand))
             .arg(T::Size::touch / 2)
             .arg(T::Type::body)
             .arg(AppStyle::rgba(theme.focusRing));
    // A drop-down list and its open list in rows a finger can hit; the size is the box's own rule.
    s += QStringLiteral("QComboBox[dropDown] { background: %1; border: 1px solid %2; border-radius: %3px;"
                        " padding: 0 %4px; min-height: %5px; color: %6; font-weight: %7; }"
                        "QComboBox[dropDown]:focus { border: 1px solid %8; }"
                        "QComboBox[dropDown]::drop-down { border: none; width: 32px; }"
                        "QComboBox[dropDown]::down-arrow { image: none; width: 0; height: 0; }"
                        "QComboBox[dropDown] QAbstractItemView { background: %1; color: %6; border: 1px solid %2;"
                        " outline: none; selection-background-color: %9; selection-color: %10; }"
                        "QComboBox[dropDown] QAbstractItemView::item { min-height: %5px; padding: 0 %4px; }")
             .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.panelBorder))
             .arg(T::Radius::control)
             .arg(T::Space::section)
             .arg(T::Size::touch - 2)
             .arg(AppStyle::rgba(theme.title))
             .arg(T::Weight::bold)
             .arg(AppStyle::rgba(theme.primary), AppStyle::rgba(theme.chosenRow), AppStyle::rgba(theme.chosenInk));
    for (int size : typeSizes)
        s += QStringLiteral("QComboBox[dropDown=\"%1\"] { font-size: %1px; }").arg(size);
    // What AppStyle::roundIconButton writes, for each face, border and hover in use.
    for (const RoundInks& round : roundInks)
        s += QStringLiteral("QToolButton[roundIcon=\"%1 %2\"] { background: %3; border: 1px solid %4; }"
                            "QToolButton[roundIcon=\"%1 %2\"]:hover { background: %5; }")
                 .arg(QLatin1String(inkName(round.face)), QLatin1String(inkName(round.border)),
                      AppStyle::rgba(theme.*round.face), AppStyle::rgba(theme.*round.border),
                      AppStyle::rgba(theme.*round.hover));
    for (int diameter : controlHeights)
        s += QStringLiteral("QToolButton[roundIcon][round=\"%1\"] { border-radius: %2px; }")
                 .arg(diameter)
                 .arg(diameter / 2);
    // What AppStyle::quietGlyph writes, its size from the text rules.
    for (Ink ink : glyphInks)
        s += QStringLiteral("QToolButton[glyph=\"%1\"] { color: %2; border: none; background: transparent; }")
                 .arg(QLatin1String(inkName(ink)), AppStyle::rgba(theme.*ink));
    for (Ink ink : glyphHoverInks)
        s += QStringLiteral("QToolButton[glyph][glyphHover=\"%1\"]:hover { color: %2; }")
                 .arg(QLatin1String(inkName(ink)), AppStyle::rgba(theme.*ink));
    // What AppStyle::glyphButton writes, for each ink and hover in use; its size from the text rules.
    for (const GlyphInks& glyph : glyphButtonInks)
        s += QStringLiteral("QPushButton[glyphButton=\"%1 %2\"] { border: none; color: %3; background: transparent; }"
                            "QPushButton[glyphButton=\"%1 %2\"]:hover { background: %4; }")
                 .arg(QLatin1String(inkName(glyph.ink)), QLatin1String(inkName(glyph.hover)),
                      AppStyle::rgba(theme.*glyph.ink), AppStyle::rgba(theme.*glyph.hover));
    for (int diameter : controlHeights)
        s += QStringLiteral("QPushButton[glyphButton][round=\"%1\"] { border-radius: %2px; }")
                 .arg(diameter)
                 .arg(diameter / 2);
    // What AppStyle::solidButton writes, for each face and ink in use; its size and weight from the
    // text rules, its corners from the radius rules.
    for (const SolidInks& solid : solidInks)
        s += QStringLiteral("QPushButton[solid=\"%1 %2\"] { background: %3; color: %4; border: none; padding: 0 16px; }"
                            "QPushButton[solid=\"%1 %2\"]:hover { background: %5; }"
                            "QPushButton[solid=\"%1 %2\"]:pressed { background: %6; }")
                 .arg(QLatin1String(inkName(solid.face)), QLatin1String(inkName(solid.ink)),
                      AppStyle::rgba(theme.*solid.face), AppStyle::rgba(theme.*solid.ink),
                      AppStyle::rgba((theme.*solid.face).darker(110)), AppStyle::rgba((theme.*solid.face).darker(125)));
    for (int height : controlHeights)
        s += QStringLiteral("QPushButton[solid][tall=\"%1\"] { min-height: %1px; max-height: %1px; }").arg(height);
    // What AppStyle::toolButton writes, for each face, ink and border in use; its size from the text
    // rules, its corners from the radius rules.
    for (const ToolInks& tool : toolInks)
        s += QStringLiteral("QPushButton[tool=\"%1 %2 %3\"] { background: %4; color: %5; border: 1px solid %6;"
                            " padding: 0 14px; font-weight: 600; }"
                            "QPushButton[tool=\"%1 %2 %3\"]:disabled { color: %7; }")
                 .arg(QLatin1String(inkName(tool.face)), QLatin1String(inkName(tool.ink)),
                      QLatin1String(inkName(tool.border)), AppStyle::rgba(theme.*tool.face),
                      AppStyle::rgba(theme.*tool.ink), AppStyle::rgba(theme.*tool.border),
                      AppStyle::rgba(T::tinted(theme.*tool.ink, T::Tint::edge)));
    for (const ToneButton& tone : toneButtons) {
        const QColor ink = theme.*tone.tone;
        s += QStringLiteral("QPushButton[tool=\"%1 %2\"] { background: %3; color: %4; border: 1px solid %5;"
                            " padding: 0 14px; font-weight: 600; }"
                            "QPushButton[tool=\"%1 %2\"]:disabled { color: %6; }")
                 .arg(QLatin1String(inkName(tone.tone)),
                      tone.framed ? QStringLiteral("framed") : QStringLiteral("edged"),
                      AppStyle::rgba(T::tinted(ink, T::Tint::wash)), AppStyle::rgba(ink),
                      AppStyle::rgba(tone.framed ? ink : T::tinted(ink, T::Tint::edge)),
                      AppStyle::rgba(T::tinted(ink, T::Tint::edge)));
    }
    for (int height : toolHeights)
        s += QStringLiteral("QPushButton[tool][tall=\"%1\"] { min-height: %1px; }").arg(height);
    // What AppStyle::gradientButton writes, for each set of inks in use.
    for (const GradientInks& g : gradientInks)
        s += QStringLiteral("QPushButton[gradient=\"%1\"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                            " stop:0 %2, stop:1 %3); color: %6; border: none; border-radius: %7px; padding: 0 12px;"
                            " font-weight: 700; }"
                            "QPushButton[gradient=\"%1\"]:pressed { background: %3; }"
                            "QPushButton[gradient=\"%1\"]:disabled { background: %4; color: %5; }")
                 .arg(QStringList{QLatin1String(inkName(g.start)), QLatin1String(inkName(g.end)),
                                  QLatin1String(inkName(g.idleFace)), QLatin1String(inkName(g.idleInk)),
                                  QLatin1String(inkName(g.ink))}
                          .join(QLatin1Char(' ')),
                      AppStyle::rgba(theme.*g.start), AppStyle::rgba(theme.*g.end), AppStyle::rgba(theme.*g.idleFace),
                      AppStyle::rgba(theme.*g.idleInk), AppStyle::rgba(theme.*g.ink))
                 .arg(T::Radius::control);
    for (int height : gradientHeights)
        s += QStringLiteral("QPushButton[gradient][tall=\"%1\"] { min-height: %1px; max-height: %1px; }").arg(height);
    // Boxes and round icon buttons washed in a tone and framed in it.
    for (Ink tone : boxTones)
        s += QStringLiteral("*[toneBox=\"%1\"] { background: %2; border: 1px solid %3; }")
                 .arg(QLatin1String(inkName(tone)), AppStyle::rgba(T::tinted(theme.*tone, T::Tint::wash)),
                      AppStyle::rgba(T::tinted(theme.*tone, T::Tint::edge)));
    s += QStringLiteral("*[toneBox] QLabel { background: transparent; }");
    for (Ink tone : iconTones)
        s += QStringLiteral("QToolButton[toneIcon=\"%1\"] { background: %2; border: 1px solid %3; }"
                            "QToolButton[toneIcon=\"%1\"]:hover { background: %4; }")
                 .arg(QLatin1String(inkName(tone)), AppStyle::rgba(T::tinted(theme.*tone, T::Tint::wash)),
                      AppStyle::rgba(T::tinted(theme.*tone, T::Tint::edge)),
                      AppStyle::rgba(T::tinted(theme.*tone, T::Tint::soft)));
    for (int diameter : controlHeights)
        s += QStringLiteral("QToolButton[toneIcon][round=\"%1\"] { border-radius: %2px; }")
                 .arg(diameter)
                 .arg(diameter / 2);
    // Marked chips and tiles and the chosen tab, and the others.
    for (bool marked : {false, true}) {
        const QString face = marked ? AppStyle::rgba(theme.brandSoft) : QStringLiteral("transparent");
        const QString ink = AppStyle::rgba(marked ? theme.accent : theme.bodyLarge);
        const QString frame = QStringLiteral("%1px solid %2")
                                  .arg(marked ? 2 : 1)
                                  .arg(AppStyle::rgba(marked ? theme.accent : theme.outline));
        const int weight = marked ? T::Weight::bold : T::Weight::medium;
        s += QStringLiteral("QPushButton[markChip=\"%1\"] { background: %2; color: %3; border: %4; border-radius: %5px;"
                            " min-height: %6px; max-height: %6px; padding: 0 12px; font-size: %7px; font-weight: %8; }")
                 .arg(marked ? 1 : 0)
                 .arg(face, ink, frame)
                 .arg(T::Radius::medium)
                 .arg(T::Size::touch - 2 * (marked ? 2 : 1))
                 .arg(T::Type::body)
                 .arg(weight);
        s += QStringLiteral("QPushButton[markTile=\"%1\"] { background: %2; color: %3; border: %4; border-radius: %5px;"
                            " min-height: %6px; padding: 4px 14px; font-size: %7px; font-weight: %8; }")
                 .arg(marked ? 1 : 0)
                 .arg(marked ? AppStyle::rgba(theme.brandSoft) : AppStyle::rgba(theme.card), ink, frame)
                 .arg(T::Radius::control)
                 .arg(T::Size::touch - 8)
                 .arg(T::Type::body)
                 .arg(weight);
        s += QStringLiteral(
                 "QPushButton[tab=\"%1\"] { border: none; border-bottom: 3px solid %2; background: transparent;"
                 " padding: 0 14px; min-height: %3px; font-size: %4px; font-weight: %5; color: %6; }")
                 .arg(marked ? 1 : 0)
                 .arg(marked ? AppStyle::rgba(theme.accent) : QStringLiteral("transparent"))
                 .arg(T::Size::touch)
                 .arg(T::Type::body)
                 .arg(marked ? 700 : 500)
                 .arg(AppStyle::rgba(marked ? theme.accent : theme.textSecondary));
    }
    s += QStringLiteral("QPushButton[markChip]:hover, QPushButton[markTile]:hover { border-color: %1; }")
             .arg(AppStyle::rgba(theme.accent));
    // A large choice tile: a card until checked, then tinted and framed in the brand colour.
    s += QStringLiteral(
             "QPushButton[tile=\"choice\"] { background: %1; color: %2; border: 1px solid %3; border-radius: %6px;"
             " padding: 10px; font-size: %7px; font-weight: 600; }"
             "QPushButton[tile=\"choice\"]:checked { background: %4; color: %5; border: 2px solid %5; }")
             .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.bodyLarge), AppStyle::rgba(theme.divider),
                  AppStyle::rgba(theme.brandSoft), AppStyle::rgba(theme.accent))
             .arg(T::Radius::medium)
             .arg(T::Type::body);
    // What AppStyle::roundStepper writes, for each diameter in use.
    for (int diameter : stepperDiameters)
        s +=
            QStringLiteral("QPushButton[stepper=\"%1\"] { background: %2; color: %3; border: none; border-radius: %6px;"
                           " min-width: %1px; max-width: %1px; min-height: %1px; max-height: %1px;"
                           " font-size: %7px; font-weight: 700; padding: 0; }"
                           "QPushButton[stepper=\"%1\"]:disabled { background: %4; color: %5; }")
                .arg(diameter)
                .arg(AppStyle::rgba(theme.brandSoft), AppStyle::rgba(theme.accent), AppStyle::rgba(theme.hover),
                     AppStyle::rgba(theme.outline))
                .arg(diameter / 2)
                .arg(T::Type::titleLarge);
    // What AppStyle::chipLabel writes, for each ink and fill in use; both properties in the selector,
    // so that a pill outweighs a box's or a dialog card's clear labels.
    for (const PillInks& pill : pillInks)
        s += QStringLiteral("QLabel[pill=\"%1 %2\"][pad] { color: %3; background: %4; }")
                 .arg(QLatin1String(inkName(pill.ink)), QLatin1String(inkName(pill.fill)),
                      AppStyle::rgba(theme.*pill.ink), AppStyle::rgba(theme.*pill.fill));
    for (const Padding& pad : pads)
        s +=
            QStringLiteral("QLabel[pill][pad=\"%1 %2\"] { padding: %1px %2px; }").arg(pad.vertical).arg(pad.horizontal);
    // An error box; after the boxes and cards, whose clear labels it shares.
    s += QStringLiteral("*[notice=\"error\"] { background: %1; border: 1px solid %2; border-radius: %3px; }"
                        "*[notice=\"error\"][empty=\"true\"] { background: transparent; border-color: transparent; }"
                        "*[notice=\"error\"] QLabel { background: transparent; border: none; font-size: %4px;"
                        " font-weight: %5; color: %6; }")
             .arg(AppStyle::rgba(theme.dangerSoft), AppStyle::rgba(theme.dangerBorder))
             .arg(T::Radius::medium)
             .arg(T::Type::body)
             .arg(T::Weight::medium)
             .arg(AppStyle::rgba(theme.dangerText));
    s += QStringLiteral("*[bar=\"top\"] { background: %1; border-top: 1px solid %2; }"
                        "QListView[view=\"clear\"] { background: transparent; border: none; }")
             .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.divider));
    // After the buttons, so that a button's size and weight come from its text rules.
    for (int size : typeSizes)
        s += QStringLiteral("*[type=\"%1\"] { font-size: %1px; }").arg(size);
    for (int weight : weights)
        s += QStringLiteral("*[weight=\"%1\"] { font-weight: %1; }").arg(weight);
    // A face beside the size and weight: the frame's family rule would outweigh a font set on the
    // widget itself.
    s += QStringLiteral("*[face=\"mono\"] { font-family: 'DejaVu Sans Mono', 'Cascadia Mono', Consolas,"
                        " 'Courier New', monospace; }"
                        "*[face=\"italic\"] { font-style: italic; }");
    // Last, as the bar's own sheet was: its buttons are the bar's whatever else they are.
    s += QStringLiteral("*[bar=\"sale\"] QToolButton { color: %1; border: none; border-radius: %3px; padding: 0 6px;"
                        " font-size: %4px; font-weight: 700; background: transparent; }"
                        "*[bar=\"sale\"] QToolButton:pressed { background: %2; }"
                        "*[bar=\"sale\"] QToolButton#saleTitle { font-size: 24px; }")
             .arg(AppStyle::rgba(theme.onBrand), AppStyle::rgba(theme.onBarFaceHot))
             .arg(T::Radius::small)
             .arg(T::Type::small);
    return s;
}

const AppTheme& current() { return installed ? *installed : AppTheme::light(); }

void use(const AppTheme& theme)
{
    if (installed == &theme || !qApp)
        return;
    installed = &theme;
    qApp->setStyleSheet(sheet(theme));
}

void text(QWidget* widget, const AppTheme& theme, int pixelSize, Ink ink, int weight)
{
    use(theme);
    if (!has(textInks, ink) || !has(typeSizes, pixelSize)) {
        ownSheet(widget, AppStyle::text(pixelSize, theme.*ink, weight));
        return;
    }
    const char* name = inkName(ink);
    Q_ASSERT(name);
    mark(widget,
         {{"type", QString::number(pixelSize)},
          {"weight", QString::number(weight)},
          {"ink", QString::fromLatin1(name)}});
}

void button(QWidget* button, const AppTheme& theme, AppStyle::Button kind, int height, int fontPixelSize)
{
    use(theme);
    if (!has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::button(kind, theme, height, fontPixelSize));
        return;
    }
    button->setFixedHeight(height);
    mark(button,
         {{"button", QString::fromLatin1(buttonName(kind))},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::semiBold)}});
}

void textButton(QWidget* button, const AppTheme& theme, Ink ink, int height, int fontPixelSize)
{
    use(theme);
    if (!has(textButtonInks, ink) || !has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::textButton(theme.*ink, theme, height, fontPixelSize));
        return;
    }
    const char* name = inkName(ink);
    Q_ASSERT(name);
    Q_ASSERT(std::find(std::begin(controlHeights), std::end(controlHeights), height) != std::end(controlHeights));
    mark(button,
         {{"textButton", QString::fromLatin1(name)},
          {"tall", QString::number(height)},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::semiBold)}});
}

void lineEdit(QWidget* entry, const AppTheme& theme, int fontPixelSize, int height)
{
    use(theme);
    Q_ASSERT(height == 0
             || std::find(std::begin(entryHeights), std::end(entryHeights), height) != std::end(entryHeights));
    mark(
        entry,
        {{"entry", QString::number(fontPixelSize)}, {"tall", height ? QVariant(QString::number(height)) : QVariant()}});
}

void choiceChip(QWidget* chip, const AppTheme& theme) { dress(chip, theme, "chip", QString::fromLatin1("choice")); }

void dropDown(QWidget* box, const AppTheme& theme, int fontPixelSize)
{
    use(theme);
    Q_ASSERT(std::find(std::begin(typeSizes), std::end(typeSizes), fontPixelSize) != std::end(typeSizes));
    mark(box, {{"dropDown", QString::number(fontPixelSize)}});
}

void roundIconButton(QWidget* button, const AppTheme& theme, Ink face, Ink border, Ink hover, int diameter)
{
    use(theme);
    const bool named = std::any_of(std::begin(roundInks), std::end(roundInks), [&](const RoundInks& round) {
        return round.face == face && round.border == border && round.hover == hover;
    });
    if (!named || !has(controlHeights, diameter)) {
        ownSheet(button, AppStyle::roundIconButton(theme.*face, theme.*border, theme.*hover, diameter));
        return;
    }
    mark(button,
         {{"roundIcon", QStringLiteral("%1 %2").arg(QLatin1String(inkName(face)), QLatin1String(inkName(border)))},
          {"round", QString::number(diameter)}});
}

void quietGlyph(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int fontPixelSize)
{
    use(theme);
    if (!has(glyphInks, ink) || !has(glyphHoverInks, hover) || !has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::quietGlyph(theme.*ink, theme.*hover, fontPixelSize));
        return;
    }
    mark(button,
         {{"glyph", QString::fromLatin1(inkName(ink))},
          {"glyphHover", QString::fromLatin1(inkName(hover))},
          {"type", QString::number(fontPixelSize)}});
}

void glyphButton(QWidget* button, const AppTheme& theme, Ink ink, Ink hover, int diameter, int fontPixelSize)
{
    use(theme);
    const bool named = std::any_of(std::begin(glyphButtonInks), std::end(glyphButtonInks),
                                   [&](const GlyphInks& glyph) { return glyph.ink == ink && glyph.hover == hover; });
    if (!named || !has(controlHeights, diameter) || !has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::glyphButton(theme.*ink, theme.*hover, diameter, fontPixelSize));
        return;
    }
    mark(button,
         {{"glyphButton", QStringLiteral("%1 %2").arg(QLatin1String(inkName(ink)), QLatin1String(inkName(hover)))},
          {"round", QString::number(diameter)},
          {"type", QString::number(fontPixelSize)}});
}

void fill(QWidget* widget, const AppTheme& theme, Ink face, int radius)
{
    use(theme);
    if (!has(faceInks, face)) {
        ownSheet(widget, AppStyle::fill(theme.*face, radius));
        return;
    }
    const char* name = inkName(face);
    Q_ASSERT(name);
    Q_ASSERT(std::find(std::begin(radii), std::end(radii), radius) != std::end(radii));
    mark(widget, {{"face", QString::fromLatin1(name)}, {"radius", QString::number(radius)}});
}

void clearScrollArea(QWidget* area)
{
    // The rule is the same in both themes: any sheet will do until the root installs its own.
    if (!installed)
        use(AppTheme::light());
    mark(area, {{"scroll", QString::fromLatin1("clear")}});
}

void thinScrollArea(QWidget* area, const AppTheme& theme) { dress(area, theme, "scroll", QString::fromLatin1("thin")); }

void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, int borderWidth, int radius)
{
    use(theme);
    // A box without a border names its face twice, whatever ink its caller gave the border.
    const BoxInks inks{face, borderWidth == 0 ? face : border, borderWidth};
    if (!has(boxInks, inks) || !has(radii, radius)) {
        if (box->objectName().isEmpty())
            box->setObjectName(QStringLiteral("box"));
        ownSheet(box,
                 AppStyle::box(QLatin1Char('#') + box->objectName(), theme.*face, theme.*border, borderWidth, radius));
        return;
    }
    mark(box, {{"box", boxName(inks)}, {"radius", QString::number(radius)}});
}

void box(QWidget* box, const AppTheme& theme, Ink face, Ink border, AppTheme::Tint borderTint, int borderWidth,
         int radius)
{
    use(theme);
    const BoxInks inks{face, border, borderWidth, int(borderTint)};
    if (!has(boxInks, inks) || !has(radii, radius)) {
        if (box->objectName().isEmpty())
            box->setObjectName(QStringLiteral("box"));
        ownSheet(box,
                 AppStyle::box(QLatin1Char('#') + box->objectName(), theme.*face, T::tinted(theme.*border, borderTint),
                               borderWidth, radius));
        return;
    }
    mark(box, {{"box", boxName(inks)}, {"radius", QString::number(radius)}});
}

void toneFill(QWidget* widget, const AppTheme& theme, Ink tone, int radius)
{
    use(theme);
    if (!has(fillTones, tone) || !has(radii, radius)) {
        ownSheet(widget, AppStyle::fill(T::tinted(theme.*tone, T::Tint::wash), radius));
        return;
    }
    mark(widget, {{"toneFill", QString::fromLatin1(inkName(tone))}, {"radius", QString::number(radius)}});
}

void solidButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, int height, int fontPixelSize, int radius)
{
    use(theme);
    if (!has(solidInks, SolidInks{face, ink}) || !has(controlHeights, height) || !has(radii, radius)
        || !has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::solidButton(theme.*face, theme.*ink, height, fontPixelSize, radius));
        return;
    }
    mark(button,
         {{"solid", QStringLiteral("%1 %2").arg(QLatin1String(inkName(face)), QLatin1String(inkName(ink)))},
          {"tall", QString::number(height)},
          {"radius", QString::number(radius)},
          {"type", QString::number(fontPixelSize)},
          {"weight", QString::number(T::Weight::bold)}});
}

void toolButton(QWidget* button, const AppTheme& theme, Ink face, Ink ink, Ink border, int radius, int height,
                int fontPixelSize)
{
    use(theme);
    if (!has(toolInks, ToolInks{face, ink, border}) || !has(toolHeights, height) || !has(radii, radius)
        || !has(typeSizes, fontPixelSize)) {
        ownSheet(button, AppStyle::toolButton(theme.*face, theme.*ink, theme.*border, radius, height, fontPixelSize));
        return;
    }
    mark(button,
         {{"tool",
           QStringLiteral("%1 %2 %3")
               .arg(QLatin1String(inkName(face)), QLatin1String(inkName(ink)), QLatin1String(inkName(border)))},
          {"tall", QString::number(height)},
          {"radius", QString::number(radius)},
          {"type", QString::number(fontPixelSize)}});
}

void gradientButton(QWidget* button, const AppTheme& theme, Ink start, Ink end, Ink idleFace, Ink idleInk, Ink ink,
                    int height, int fontPixelSize)
{
    use(theme);
    const GradientInks inks{start, end, idleFace, idleInk, ink};
    if (!has(gradientInks, inks) || !has(gradientHeights, height) || !has(typeSizes, fontPixelSize)) {
        ownSheet(button,
                 AppStyle::gradientButton(theme.*start, theme.*end, theme.*idleFace, theme.*idleInk, theme.*ink, height,
                                          fontPixelSize));
        return;
    }
    QStringList names;
    for (Ink each : {start, end, idleFace, idleInk, ink})
        names << QLatin1String(inkName(each));
    mark(button,
         {{"gradient", names.join(QLatin1Char(' '))},
          {"tall", QString::number(height)},
          {"type", QString::number(fontPixelSize)}});
}

void toneBox(QWidget* box, const AppTheme& theme, Ink tone, int radius)
{
    use(theme);
    if (!has(boxTones, tone) || !has(radii, radius)) {
        if (box->objectName().isEmpty())
            box->setObjectName(QStringLiteral("box"));
        ownSheet(box,
                 AppStyle::box(QLatin1Char('#') + box->objectName(), T::tinted(theme.*tone, T::Tint::wash),
                               T::tinted(theme.*tone, T::Tint::edge), 1, radius));
        return;
    }
    mark(box, {{"toneBox", QString::fromLatin1(inkName(tone))}, {"radius", QString::number(radius)}});
}

void toneRoundIcon(QWidget* button, const AppTheme& theme, Ink tone, int diameter)
{
    use(theme);
    if (!has(iconTones, tone) || !has(controlHeights, diameter)) {
        ownSheet(button,
                 AppStyle::roundIconButton(T::tinted(theme.*tone, T::Tint::wash), T::tinted(theme.*tone, T::Tint::edge),
                                           T::tinted(theme.*tone, T::Tint::soft), diameter));
        return;
    }
    mark(button, {{"toneIcon", QString::fromLatin1(inkName(tone))}, {"round", QString::number(diameter)}});
}

void topBar(QWidget* bar, const AppTheme& theme) { dress(bar, theme, "bar", QString::fromLatin1("top")); }

void saleAppBar(QWidget* bar, const AppTheme& theme) { dress(bar, theme, "bar", QString::fromLatin1("sale")); }

void clearItemView(QWidget* view)
{
    // The rule is the same in both themes: any sheet will do until the root installs its own.
    if (!installed)
        use(AppTheme::light());
    mark(view, {{"view", QString::fromLatin1("clear")}});
}

void toneButton(QWidget* button, const AppTheme& theme, Ink tone, bool framed, int radius, int height,
                int fontPixelSize)
{
    use(theme);
    const QColor ink = theme.*tone;
    if (!has(toneButtons, ToneButton{tone, framed}) || !has(toolHeights, height) || !has(radii, radius)
        || !has(typeSizes, fontPixelSize)) {
        ownSheet(button,
                 AppStyle::toolButton(T::tinted(ink, T::Tint::wash), ink, framed ? ink : T::tinted(ink, T::Tint::edge),
                                      radius, height, fontPixelSize));
        return;
    }
    mark(button,
         {{"tool",
           QStringLiteral("%1 %2").arg(QLatin1String(inkName(tone)),
                                       framed ? QStringLiteral("framed") : QStringLiteral("edged"))},
          {"tall", QString::number(height)},
          {"radius", QString::number(radius)},
          {"type", QString::number(fontPixelSize)}});
}

void face(QWidget* widget, const AppTheme& theme, Face face)
{
    Look::use(theme);
    // Beside a sheet of the widget's own (a colour the application's sheet has no rule for),
    // which must stay: only the one property changes.
    const QVariant value = face == Face::mono ? QVariant(QStringLiteral("mono"))
        : face == Face::italic                ? QVariant(QStringLiteral("italic"))
                                              : QVariant();
    if (widget->property("face") == value)
        return;
    widget->setProperty("face", value);
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
void markChip(QWidget* button, const AppTheme& theme, bool marked)
{
    dress(button, theme, "markChip", QString::number(marked ? 1 : 0));
}

void markTile(QWidget* button, const AppTheme& theme, bool marked)
{
    dress(button, theme, "markTile", QString::number(marked ? 1 : 0));
}

void tabButton(QWidget* button, const AppTheme& theme, bool chosen)
{
    dress(button, theme, "tab", QString::number(chosen ? 1 : 0));
}

void choiceTile(QWidget* button, const AppTheme& theme) { dress(button, theme, "tile", QString::fromLatin1("choice")); }

void roundStepper(QWidget* button, const AppTheme& theme, int diameter)
{
    use(theme);
    if (!has(stepperDiameters, diameter)) {
        ownSheet(button, AppStyle::roundStepper(theme, diameter));
        return;
    }
    mark(button, {{"stepper", QString::number(diameter)}});
}

void chipLabel(QWidget* label, const AppTheme& theme, Ink ink, Ink fill, int pixelSize, int weight, int radius,
               int vertical, int horizontal)
{
    use(theme);
    if (!has(pillInks, PillInks{ink, fill}) || !has(pads, Padding{vertical, horizontal}) || !has(radii, radius)
        || !has(typeSizes, pixelSize)) {
        ownSheet(label, AppStyle::chipLabel(theme.*ink, theme.*fill, pixelSize, weight, radius, vertical, horizontal));
        return;
    }
    mark(label,
         {{"pill", QStringLiteral("%1 %2").arg(QLatin1String(inkName(ink)), QLatin1String(inkName(fill)))},
          {"pad", QStringLiteral("%1 %2").arg(vertical).arg(horizontal)},
          {"radius", QString::number(radius)},
          {"type", QString::number(pixelSize)},
          {"weight", QString::number(weight)}});
}

void pageScrollArea(QWidget* area, const AppTheme& theme) { dress(area, theme, "scroll", QString::fromLatin1("page")); }

void errorBox(QWidget* box, const AppTheme& theme) { dress(box, theme, "notice", QString::fromLatin1("error")); }

void dialogCard(QWidget* dialog, const AppTheme& theme) { dress(dialog, theme, "card", QString::fromLatin1("dialog")); }
} // namespace Look
