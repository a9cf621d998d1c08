// The receipt designer's option column: the preset row and six cards of controls, each bound to
// one field of the working record.
#include "screens/designers/receipt_template_designer_screen.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toggle_switch.h"
#include "ui/kit/wheel_focus.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <type_traits>

namespace {
using T = AppTheme;
using Config = ReceiptTemplateConfig;
using Patch = ReceiptTemplatePatch;

// A label that wraps within its card.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// The small caption style shared by labelled() and the font size row. It wraps, so in a row() a
// long caption grows downwards and leaves its share of the width alone.
QLabel* fieldLabel(const QString& text, QWidget* parent, const AppTheme& theme)
{
    return wrapped(textLabel(text, T::Type::label, theme, &AppTheme::textSecondary, T::Weight::semiBold, parent));
}

// A card with its heading; the caller fills the column.
QFrame* card(const QString& name, const QString& heading, QWidget* parent, const AppTheme& theme, QVBoxLayout** column)
{
    // The layout belongs to the frame and is handed out through column, which has to point at a
    // real variable. The heading is already its first entry, so whatever a build method adds lands
    // below it in the order of the calls.
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    Look::box(frame, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
    layout->setSpacing(T::Space::md);
    layout->addWidget(wrapped(textLabel(heading, T::Type::heading, theme, &AppTheme::title, T::Weight::bold, frame)));
    *column = layout;
    return frame;
}

QFrame* divider(QWidget* parent, const AppTheme& theme)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}

// A label above its control, as one column.
QWidget* labelled(const QString& label, QWidget* control, QWidget* parent, const AppTheme& theme)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::xs);
    column->addWidget(fieldLabel(label, box, theme));
    // choiceField(), textField() and footerField() make their control without a parent; from here
    // on the box owns it and takes it along when the box is hidden or deleted.
    control->setParent(box);
    column->addWidget(control);
    return box;
}

// Controls side by side at the given shares of the width.
QWidget* row(const QList<QPair<QWidget*, int>>& parts, QWidget* parent)
{
    // The shares are stretch factors. With 3, 2 and 2 and 350 px left after the two gaps, the
    // parts get 150, 100 and 100 px. The parts come in as children of the card and are moved to
    // the holder, so hiding or deleting the holder takes them all.
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xl);
    for (const auto& [widget, share] : parts) {
        widget->setParent(holder);
        // Shares hold whatever the labels ask for.
        widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Entries stay in line when one label wraps.
        layout->addWidget(widget, share, Qt::AlignBottom);
    }
    return holder;
}

// Makes the patch for a switch that stands for one field: the returned function sets that field
// alone and leaves the other optionals empty, so a false to be written differs from a field not
// touched. The member pointer is captured by value, so the function can be kept for as long as the
// switch lives.
std::function<Patch(bool)> sets(std::optional<bool> Patch::*field)
{
    return [field](bool on) {
        Patch patch;
        patch.*field = on;
        return patch;
    };
}

// A choice's item holds the field's stored text: a word's own, or one it does not know as it came.
QString storedText(const QString& text) { return text; }
template <class E>
QString storedText(const StoredWord<E>& word)
{
    return word.text();
}
// The way back from storedText(): the text of the picked item becomes a value of the field's own
// type. The test has to be if constexpr, as the branch not taken would not compile for a QString
// field: QString has no fromStored().
template <class Field>
Field storedField(const QString& text)
{
    if constexpr (std::is_same_v<Field, QString>)
        return text;
    else
        return Field::fromStored(text);
}

// Cuts toward zero and does not round: 24.9 reads "24 pt", and so does 24.
QString pointsText(double size)
{
    return QString::number(static_cast<qint64>(std::trunc(size))) + QStringLiteral(" pt");
}
} // namespace

// Ties a switch to the record in both directions. A flip goes through patch to edit(), which
// changes the record and redraws; the entry left in m_redraws brings the record's value back to
// the switch. Reading and writing are passed apart, field for what the switch shows and patch for
// what it changes, so one switch may write more than the field it shows.
QWidget* ReceiptTemplateDesignerScreen::switchRow(const QString& name, const QString& title, const QString& subtitle,
                                                  bool Config::*field, std::function<Patch(bool)> patch,
                                                  QWidget* parent, const AppTheme& theme)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xl);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    texts->addWidget(wrapped(textLabel(title, T::Type::body, theme, &AppTheme::title, T::Weight::semiBold, holder)));
    if (!subtitle.isEmpty())
        texts->addWidget(
            wrapped(textLabel(subtitle, T::Type::small, theme, &AppTheme::prose, T::Weight::regular, holder)));
    layout->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(theme.accent, theme.outline, theme.onBrand, holder);
    toggle->setObjectName(name);
    connect(toggle, &ToggleSwitch::toggled, this, [this, patch](bool on) { edit(patch(on)); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    m_redraws.append([this, toggle, field] {
        // Without the block, showing a freshly applied preset could come back through toggled as
        // an edit, which would rename the record to "custom" and start another redraw inside this
        // one.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(m_config.*field);
    });
    return holder;
}

// Shows one field as a drop-down list. Each item carries the stored text as its data, and the
// shown text plays no part in the binding: a pick goes from item data through storedField() into a
// patch, and a redraw looks the field's storedText() up among the items. Field is deduced from the
// two member pointers, which have to name the same type, a QString or a StoredWord.
template <class Field>
QWidget* ReceiptTemplateDesignerScreen::choiceField(const QString& name, const QString& label,
                                                    const QList<Choice>& choices, Field Config::*field,
                                                    std::optional<Field> Patch::*patchField, QWidget* parent,
                                                    const AppTheme& theme)
{
    auto* list = new ChoiceBox;
    list->setObjectName(name);
    Look::dropDown(list, theme, T::Type::body);
    list->setArrowColor(theme.textSecondary);
    // Long entries are cut in the closed box rather than widening the card.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(6);
    // A translated choice holds a key to look up, the others a text to show as it stands; the
    // value is stored text in both cases.
    for (const Choice& choice : choices)
        list->addItem(choice.translated ? ::tr(choice.text) : choice.text, choice.value);
    // Picking the entry already shown is an edit too.
    connect(list, &QComboBox::activated, this, [this, list, patchField](int index) {
        Patch patch;
        patch.*patchField = storedField<Field>(list->itemData(index).toString());
        edit(patch);
    });
    // A stored value the list does not carry shows no entry and stays in the record.
    m_redraws.append([this, list, field] {
        // findData() gives -1 for a value no item carries, and index -1 empties the closed box.
        // The block holds back the index signals that such a change sends.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(list->findData(storedText(m_config.*field)));
    });
    return labelled(label, list, parent, theme);
}

// The typing path is kept apart from the other controls: an edit reaches the record through
// editText(), and the field is filled from m_textFills, not from m_redraws. Setting the text moves
// the cursor to the end and drops the undo history, so a refill at each redraw would disturb
// someone typing, for example when a test print ends.
QWidget* ReceiptTemplateDesignerScreen::textField(const QString& name, const QString& label, QString Config::*field,
                                                  std::optional<QString> Patch::*patchField, QWidget* parent,
                                                  const AppTheme& theme)
{
    auto* entry = new QLineEdit;
    entry->setObjectName(name);
    Look::lineEdit(entry, theme, T::Type::body, T::Size::control);
    // Stored as typed, untrimmed, and without a redraw.
    connect(entry, &QLineEdit::textEdited, this, [this, patchField](const QString& text) {
        // An emptied field gives a patch that holds an empty string, which is not the same as a
        // patch without the field.
        Patch patch;
        patch.*patchField = text;
        editText(patch);
    });
    m_textFills.append([entry, field](const Config& config) { entry->setText(config.*field); });
    return labelled(label, entry, parent, theme);
}

QWidget* ReceiptTemplateDesignerScreen::footerField(QWidget* parent, const AppTheme& theme)
{
    auto* entry = new QPlainTextEdit;
    entry->setObjectName(QStringLiteral("receiptText_footerText"));
    Look::textArea(entry, theme, T::Type::body);
    // Tab moves on to the next control instead of putting a tab character into the footer.
    entry->setTabChangesFocus(true);
    entry->setInputMethodHints(Qt::ImhMultiLine);
    entry->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured after the look is applied, so a font set there counts. The height is two lines plus
    // padding: at a line spacing of 20 px the text gets 40 px, and longer footers scroll.
    const int lineHeight = QFontMetrics(entry->font()).lineSpacing();
    entry->setFixedHeight(2 * lineHeight + 2 * T::Space::sm + 2 * T::Space::md);
    connect(entry, &QPlainTextEdit::textChanged, this, [this, entry] {
        Patch patch;
        patch.footerText = entry->toPlainText();
        editText(patch);
    });
    m_textFills.append([entry](const Config& config) {
        // textChanged comes also from setPlainText(), unlike textEdited of the one-line fields.
        // Unblocked, filling in a preset would pass through editText() and rename the record to
        // "custom" at once.
        const QSignalBlocker quiet(entry);
        entry->setPlainText(config.footerText);
    });
    return labelled(QStringLiteral("Footer Message"), entry, parent, theme);
}

// Makes a control's visibility follow a bool field. Since edit() redraws, the control comes and
// goes as the switch is flipped; only the widget is hidden, so its value stays in the record and
// is back when the switch is on again.
void ReceiptTemplateDesignerScreen::showWhile(QWidget* widget, bool Config::*field)
{
    m_redraws.append([this, widget, field] { widget->setVisible(m_config.*field); });
}

QPushButton* ReceiptTemplateDesignerScreen::buildPresetButton(AppIcons::Kind icon, const Config& preset,
                                                              const QString& labelKey, QWidget* parent)
{
    auto* button = new QPushButton(Look::buttonLabel(::tr(labelKey)), parent);
    button->setObjectName(QStringLiteral("receiptPreset_") + preset.presetName);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(T::Size::icon - 4, T::Size::icon - 4));
    button->setMinimumHeight(T::Size::touch);
    // The button keeps the address, both for the tap and for each redraw, so the preset passed in
    // has to outlive the button.
    const Config* chosen = &preset;
    // A tap applies the preset also when it is the one shown.
    connect(button, &QPushButton::clicked, this, [this, chosen] { applyPreset(*chosen); });
    // An invalid value equals neither true nor false, so the first redraw gets past the comparison
    // below and gives the chip its look and icon even when it is not selected.
    button->setProperty("selected", QVariant());
    m_redraws.append([this, button, icon, chosen] {
        // The name decides, not the fields. An edit renames the record to "custom", so the chip of
        // the preset it began with goes out, and flipping the switch back does not light it again.
        const bool selected = m_config.presetName == chosen->presetName;
        if (button->property("selected") == QVariant(selected))
            return;
        const AppTheme& theme = AppTheme::forMode(m_drawnDark == 1);
        button->setProperty("selected", selected);
        Look::markChip(button, theme, selected);
        button->setIcon(AppIcons::pixmap(icon, T::Size::icon - 4, selected ? theme.accent : theme.textSecondary));
    });
    return button;
}

// The presets replace the whole record, where the other cards change it through patches. The
// buttons sit in a flow layout of their own, so they can break into further lines when the column
// is narrow, and the holder goes into the card as one entry.
QWidget* ReceiptTemplateDesignerScreen::buildPresetSelector(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame =
        card(QStringLiteral("receiptCardPresets"), QStringLiteral("Quick Presets / Templates"), parent, theme, &column);
    column->addWidget(wrapped(textLabel(::tr(QStringLiteral("receipt_template_desc")), T::Type::label, theme,
                                        &AppTheme::faint, T::Weight::regular, frame)));
    auto* buttons = new QWidget(frame);
    auto* flow = new FlowLayout(buttons, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, T::Space::xs, 0, 0);
    flow->addWidget(buildPresetButton(AppIcons::Kind::coffee, Config::photoStyle(),
                                      QStringLiteral("preset_receipt_photo_style"), buttons));
    flow->addWidget(buildPresetButton(AppIcons::Kind::storefront, Config::standard(),
                                      QStringLiteral("preset_receipt_standard"), buttons));
    flow->addWidget(buildPresetButton(AppIcons::Kind::receipt, Config::compact58mm(),
                                      QStringLiteral("preset_receipt_compact"), buttons));
    flow->addWidget(buildPresetButton(AppIcons::Kind::star, Config::minimalist(),
                                      QStringLiteral("preset_receipt_minimalist"), buttons));
    column->addWidget(buttons);
    return frame;
}

// The top of the receipt, from the layout choice to the order number. Where a switch has texts or
// a format of its own, that control follows it directly and showWhile() ties the two, so the card
// grows and shrinks as switches are flipped.
QWidget* ReceiptTemplateDesignerScreen::buildHeaderConfigCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame = card(QStringLiteral("receiptCardHeader"), QStringLiteral("Header & Information Layout"), parent,
                         theme, &column);
    column->addWidget(
        choiceField(QStringLiteral("receiptChoice_headerLayout"), ::tr(QStringLiteral("header_layout")),
                    {{QStringLiteral("header_layout_compact"), toText(ReceiptHeaderLayout::photoCompact), true},
                     {QStringLiteral("header_layout_stacked"), toText(ReceiptHeaderLayout::stacked), true}},
                    &Config::headerLayout, &Patch::headerLayout, frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showStoreName"), ::tr(QStringLiteral("print_store_name")),
                                QStringLiteral("Show store name at top"), &Config::showStoreName,
                                sets(&Patch::showStoreName), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showStoreLogo"), ::tr(QStringLiteral("print_store_logo")),
                                QStringLiteral("Show store logo at top"), &Config::showStoreLogo,
                                sets(&Patch::showStoreLogo), frame, theme));
    // The address and the phone print as one line, so one switch turns both.
    column->addWidget(switchRow(
        QStringLiteral("receiptSwitch_showStoreAddress"), QStringLiteral("Store Address & Tel"), {},
        &Config::showStoreAddress,
        [](bool on) {
            Patch patch;
            // The switch shows showStoreAddress alone. With a record that has the address off and
            // the phone on, it shows off, and both stay as they are until it is flipped; the first
            // flip then sets both to true.
            patch.showStoreAddress = on;
            patch.showStorePhone = on;
            return patch;
        },
        frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showTicketTitle"),
                                QStringLiteral("Receipt Title (\"RECEIPT\")"), {}, &Config::showTicketTitle,
                                sets(&Patch::showTicketTitle), frame, theme));
    column->addWidget(divider(frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showDateTime"), QStringLiteral("Show Date & Time"), {},
                                &Config::showDateTime, sets(&Patch::showDateTime), frame, theme));
    // Both controls take an equal share. Each format entry is the same sample moment, 30 October
    // 2026 at 10:03, written in its own pattern; the pattern beside it is what gets stored, as
    // plain text and not as a word of a fixed list. A record with another pattern shows an empty
    // box and keeps it.
    QWidget* date =
        row({{textField(QStringLiteral("receiptText_dateTimeLabel"), QStringLiteral("Date Label (e.g. កាលបរិច្ឆេទ : )"),
                        &Config::dateTimeLabel, &Patch::dateTimeLabel, frame, theme),
              1},
             {choiceField(QStringLiteral("receiptChoice_dateTimeFormat"), QStringLiteral("Date Format"),
                          {{QStringLiteral("30-10-26 10:03AM"), QStringLiteral("dd-MM-yy hh:mma")},
                           {QStringLiteral("30-10-2026 10:03AM"), QStringLiteral("dd-MM-yyyy hh:mma")},
                           {QStringLiteral("2026-10-30 10:03"), QStringLiteral("yyyy-MM-dd HH:mm")},
                           {QStringLiteral("30/10/2026 10:03"), QStringLiteral("dd/MM/yyyy HH:mm")},
                           {QStringLiteral("10:03AM"), QStringLiteral("hh:mma")}},
                          &Config::dateTimeFormat, &Patch::dateTimeFormat, frame, theme),
              1}},
            frame);
    date->setObjectName(QStringLiteral("receiptDateRow"));
    showWhile(date, &Config::showDateTime);
    column->addWidget(date);
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showCashier"),
                                QStringLiteral("Show Cashier / Server Name"), {}, &Config::showCashier,
                                sets(&Patch::showCashier), frame, theme));
    // textField() returns the box with caption and entry, so the showWhile() below hides both. An
    // empty label is a setting in its own right here and is stored as such.
    QWidget* cashier =
        textField(QStringLiteral("receiptText_cashierLabel"),
                  QStringLiteral("Cashier Label (\"\" for the name alone, e.g. Sokha, or \"Cashier: \")"),
                  &Config::cashierLabel, &Patch::cashierLabel, frame, theme);
    showWhile(cashier, &Config::showCashier);
    column->addWidget(cashier);
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showTableInfo"), QStringLiteral("Show Table Number"), {},
                                &Config::showTableInfo, sets(&Patch::showTableInfo), frame, theme));
    QWidget* table = textField(QStringLiteral("receiptText_tableInfoLabel"),
                               QStringLiteral("Table Label (e.g. លេខ តុ   :  or Table : )"), &Config::tableInfoLabel,
                               &Patch::tableInfoLabel, frame, theme);
    showWhile(table, &Config::showTableInfo);
    column->addWidget(table);
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showOrderNumber"),
                                QStringLiteral("Show Order / Invoice Number"), {}, &Config::showOrderNumber,
                                sets(&Patch::showOrderNumber), frame, theme));
    return frame;
}

// Titles over the item table. The label fields are not tied to the style by showWhile(), so they
// stay open to editing when the style is the one that hides the titles.
QWidget* ReceiptTemplateDesignerScreen::buildColumnsHeaderCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame =
        card(QStringLiteral("receiptCardColumns"), QStringLiteral("Table Column Headers"), parent, theme, &column);
    column->addWidget(choiceField(QStringLiteral("receiptChoice_headerBarStyle"),
                                  ::tr(QStringLiteral("header_bar_style")),
                                  {{QStringLiteral("header_bar_inverted"), toText(HeaderBarStyle::invertedBar), true},
                                   {QStringLiteral("header_bar_bordered"), toText(HeaderBarStyle::bordered), true},
                                   {QStringLiteral("header_bar_underlined"), toText(HeaderBarStyle::underlined), true},
                                   {QStringLiteral("header_bar_plain"), toText(HeaderBarStyle::plain), true},
                                   {QStringLiteral("None (Hide column titles)"), toText(HeaderBarStyle::none)}},
                                  &Config::headerBarStyle, &Patch::headerBarStyle, frame, theme));
    column->addWidget(
        row({{textField(QStringLiteral("receiptText_colItemLabel"), ::tr(QStringLiteral("column_item_label")),
                        &Config::colItemLabel, &Patch::colItemLabel, frame, theme),
              3},
             {textField(QStringLiteral("receiptText_colQtyLabel"), ::tr(QStringLiteral("column_qty_label")),
                        &Config::colQtyLabel, &Patch::colQtyLabel, frame, theme),
              2},
             {textField(QStringLiteral("receiptText_colPriceLabel"), ::tr(QStringLiteral("column_price_label")),
                        &Config::colPriceLabel, &Patch::colPriceLabel, frame, theme),
              2}},
            frame));
    return frame;
}

// The look of an item line. The font size is a number, so its slider is bound by hand in the
// manner of switchRow(): valueChanged leads to edit(), and an entry in m_redraws sets the slider
// and the text beside it.
QWidget* ReceiptTemplateDesignerScreen::buildItemsConfigCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame =
        card(QStringLiteral("receiptCardItems"), QStringLiteral("Item Rows Formatting"), parent, theme, &column);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(T::Space::xl);
    sizeRow->addWidget(fieldLabel(QStringLiteral("Item Font Size:"), frame, theme));
    auto* slider = new QSlider(Qt::Horizontal, frame);
    slider->setObjectName(QStringLiteral("receiptItemFontSize"));
    Look::slider(slider, theme);
    slider->setRange(20, 32);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setCursor(Qt::PointingHandCursor);
    // A slider takes wheel turns under the pointer even without focus, and a turn that moves it
    // would be an edit of the record.
    WheelFocus::onlyWhileFocused(slider);
    sizeRow->addWidget(slider, 1);
    auto* value = new QLabel(frame);
    value->setObjectName(QStringLiteral("receiptItemFontSizeText"));
    Look::text(value, theme, T::Type::bodyStrong, &AppTheme::title, T::Weight::bold);
    // Wide enough for three digits, so the slider beside it keeps its length while the number
    // changes, even for a stored size such as 100.
    value->setMinimumWidth(QFontMetrics(value->font()).horizontalAdvance(QStringLiteral("000 pt")) + T::Space::md);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeRow->addWidget(value);
    column->addLayout(sizeRow);
    // Sent for each step while the knob is dragged, so the preview follows the hand. Each step
    // writes a whole number into the record.
    connect(slider, &QSlider::valueChanged, this, [this](int size) {
        Patch patch;
        patch.itemFontSize = double(size);
        edit(patch);
    });
    // A stored size outside the slider's range stays in the record and in the text until moved.
    m_redraws.append([this, slider, value] {
        // Without the block the clamped value would be written back. A stored 40 puts the knob at
        // 32 while the text reads "40 pt", and a stored 24.5 puts it at 24 with "24 pt"; in both
        // cases the record keeps its number until the knob is moved.
        const QSignalBlocker quiet(slider);
        const double size = m_config.itemFontSize;
        slider->setValue(std::isfinite(size) ? int(qBound(20.0, size, 32.0)) : 20);
        value->setText(pointsText(size));
        slider->setToolTip(value->text());
    });
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_itemFontBold"), QStringLiteral("Bold Item Names"), {},
                                &Config::itemFontBold, sets(&Patch::itemFontBold), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showItemModifiers"),
                                QStringLiteral("Show Modifiers (e.g. + ខ្នប់)"), {}, &Config::showItemModifiers,
                                sets(&Patch::showItemModifiers), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showItemNotes"),
                                QStringLiteral("Show Item Notes / Comments"), {}, &Config::showItemNotes,
                                sets(&Patch::showItemNotes), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showItemDeductUnit"),
                                QStringLiteral("Show Unit of Measure (e.g. 2 កែវ)"), {}, &Config::showItemDeductUnit,
                                sets(&Patch::showItemDeductUnit), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showItemDivider"),
                                QStringLiteral("Show Divider Between Items"), {}, &Config::showItemDivider,
                                sets(&Patch::showItemDivider), frame, theme));
    return frame;
}

// The sums under the items. No control here is hidden by another: the dual currency switch stays
// in view with each summary style, though its title speaks of the detailed total.
QWidget* ReceiptTemplateDesignerScreen::buildTotalsSummaryCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame =
        card(QStringLiteral("receiptCardTotals"), QStringLiteral("Totals & Summary Section"), parent, theme, &column);
    column->addWidget(choiceField(QStringLiteral("receiptChoice_summaryStyle"), ::tr(QStringLiteral("summary_style")),
                                  {{QStringLiteral("summary_style_photo"), toText(SummaryStyle::photoSummary), true},
                                   {QStringLiteral("summary_style_detailed"), toText(SummaryStyle::detailed), true},
                                   {QStringLiteral("summary_style_both"), toText(SummaryStyle::both), true}},
                                  &Config::summaryStyle, &Patch::summaryStyle, frame, theme));
    column->addWidget(choiceField(QStringLiteral("receiptChoice_primaryCurrency"),
                                  QStringLiteral("Primary Display Currency"),
                                  {{QStringLiteral("KHR (៛ 47,000)"), toText(ReceiptCurrency::khr)},
                                   {QStringLiteral("USD ($11.75)"), toText(ReceiptCurrency::usd)},
                                   {QStringLiteral("Store Default"), toText(ReceiptCurrency::automatic)}},
                                  &Config::primaryCurrency, &Patch::primaryCurrency, frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showSubtotal"), QStringLiteral("Show Subtotal"), {},
                                &Config::showSubtotal, sets(&Patch::showSubtotal), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showDiscount"), QStringLiteral("Show Discount"), {},
                                &Config::showDiscount, sets(&Patch::showDiscount), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showTax"), QStringLiteral("Show Tax / VAT"), {},
                                &Config::showTax, sets(&Patch::showTax), frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showDualCurrencyTotal"),
                                QStringLiteral("Show Dual Currency (USD & KHR) in Detailed Total"), {},
                                &Config::showDualCurrencyTotal, sets(&Patch::showDualCurrencyTotal), frame, theme));
    return frame;
}

// One switch governs the card: the box's style, text, USD amount and alignment are shown only
// while showPaymentBox is on, and their values are kept while hidden.
QWidget* ReceiptTemplateDesignerScreen::buildPaymentBoxCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame =
        card(QStringLiteral("receiptCardPayment"), QStringLiteral("Payment Badge Box"), parent, theme, &column);
    column->addWidget(wrapped(textLabel(
        QStringLiteral("A framed badge box displaying payment method & converted amount (e.g. [ QR PAY  $11.75 ])"),
        T::Type::label, theme, &AppTheme::faint, T::Weight::regular, frame)));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showPaymentBox"),
                                QStringLiteral("Show Payment Highlight Box"), {}, &Config::showPaymentBox,
                                sets(&Patch::showPaymentBox), frame, theme));
    QWidget* style =
        choiceField(QStringLiteral("receiptChoice_paymentBoxStyle"), ::tr(QStringLiteral("payment_box_style")),
                    {{QStringLiteral("Bordered Frame (Photo Reference)"), toText(PaymentBoxStyle::bordered)},
                     {QStringLiteral("Shaded Background + Border"), toText(PaymentBoxStyle::shaded)},
                     {QStringLiteral("Rounded Corners"), toText(PaymentBoxStyle::rounded)}},
                    &Config::paymentBoxStyle, &Patch::paymentBoxStyle, frame, theme);
    QWidget* method =
        textField(QStringLiteral("receiptText_paymentBoxMethod"), QStringLiteral("Payment Text (default: QR PAY)"),
                  &Config::paymentBoxMethod, &Patch::paymentBoxMethod, frame, theme);
    QWidget* usd = switchRow(QStringLiteral("receiptSwitch_paymentBoxShowUsd"),
                             QStringLiteral("Show Converted USD Amount ($11.75)"), {}, &Config::paymentBoxShowUsd,
                             sets(&Patch::paymentBoxShowUsd), frame, theme);
    QWidget* alignment =
        choiceField(QStringLiteral("receiptChoice_paymentBoxAlignment"), QStringLiteral("Box Alignment"),
                    {{QStringLiteral("Right-Aligned (Photo Reference)"), toText(PaymentBoxAlignment::right)},
                     {QStringLiteral("Center-Aligned"), toText(PaymentBoxAlignment::center)},
                     {QStringLiteral("Full Width"), toText(PaymentBoxAlignment::fullWidth)}},
                    &Config::paymentBoxAlignment, &Patch::paymentBoxAlignment, frame, theme);
    for (QWidget* control : {style, method, usd, alignment}) {
        showWhile(control, &Config::showPaymentBox);
        column->addWidget(control);
    }
    return frame;
}

// Settings for the end of the receipt and for the paper it is printed on. The footer text goes the
// typing path, so the record has it at once and the preview at the next redraw; the other controls
// redraw as they are used.
QWidget* ReceiptTemplateDesignerScreen::buildFooterAndPaperCard(QWidget* parent, const AppTheme& theme)
{
    QVBoxLayout* column = nullptr;
    QFrame* frame = card(QStringLiteral("receiptCardFooter"), QStringLiteral("Footer & Paper Configuration"), parent,
                         theme, &column);
    column->addWidget(footerField(frame, theme));
    column->addWidget(choiceField(QStringLiteral("receiptChoice_dividerStyle"), QStringLiteral("Divider Line Style"),
                                  {{QStringLiteral("divider_style_solid"), toText(DividerStyle::solid), true},
                                   {QStringLiteral("divider_style_dotted"), toText(DividerStyle::dotted), true},
                                   {QStringLiteral("divider_style_dashed"), toText(DividerStyle::dashed), true}},
                                  &Config::dividerStyle, &Patch::dividerStyle, frame, theme));
    // The 80 mm entry stores PaperWidth::automatic and not a width, which fits the rule of
    // PaperPreview::printedDocument() that whatever is not 58 mm counts as 80 mm. By that rule the
    // 58 mm entry gives a strip 290 px wide and the other one of 360 px.
    column->addWidget(choiceField(QStringLiteral("receiptChoice_paperWidth"), QStringLiteral("Paper Width"),
                                  {{QStringLiteral("80mm Standard Thermal Paper"), toText(PaperWidth::automatic)},
                                   {QStringLiteral("58mm Mobile / Handheld"), toText(PaperWidth::mm58)}},
                                  &Config::paperWidth, &Patch::paperWidth, frame, theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_autoCut"), ::tr(QStringLiteral("auto_cut")),
                                ::tr(QStringLiteral("auto_cut_desc")), &Config::autoCut, sets(&Patch::autoCut), frame,
                                theme));
    column->addWidget(switchRow(QStringLiteral("receiptSwitch_showPoweredBy"),
                                QStringLiteral("Show \"Powered by Kirralo\""), {}, &Config::showPoweredBy,
                                sets(&Patch::showPoweredBy), frame, theme));
    return frame;
}
