/*
 * Builds the option cards of the kitchen ticket designer and keeps their controls in step with a
 * ticket record. Each build method creates controls and enters them in lists or members; show()
 * walks these to put a record on the screen. In the other direction a user's change becomes a
 * patch with one setting, which edit() hands to onEdit, while a preset goes out whole through
 * onPreset. The cards store no record of their own, so the marks follow a change only when show()
 * is called with the new one. m_filling and m_footerText keep filled-in texts from coming back as
 * edits.
 */
#include "screens/designers/kitchen_designer_cards.h"

#include "l10n/app_localizations.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;
using K = KitchenOrderTemplateConfig;
using P = KitchenOrderTemplatePatch;

// Hands back the same label, so a label can be made, wrapped and added in one expression.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// "left" -> "Left"
QString capitalised(const QString& value) { return value.isEmpty() ? value : value.left(1).toUpper() + value.mid(1); }

// The fraction is cut off, not rounded: 72.0 gives "72px" and 26.5 gives "26px".
QString pixels(double size) { return QString::number(qint64(size)) + QStringLiteral("px"); }

// A button whose face is a layout of labels: as large as the layout asks.
class OptionTile : public QPushButton {
public:
    using QPushButton::QPushButton;
    // A plain QPushButton computes its size from its own text and icon and ignores a layout set on
    // it, so the tile's rows would be squeezed. expandedTo() takes the larger width and the larger
    // height of the two sizes.
    QSize sizeHint() const override
    {
        return layout() ? layout()->sizeHint().expandedTo(QPushButton::sizeHint()) : QPushButton::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        // Without a layout the button's own minimum holds; with one, the layout's minimum holds
        // but the height never falls below the touch size.
        return layout() ? layout()->minimumSize().expandedTo(QSize(0, T::Size::touch)) : QPushButton::minimumSizeHint();
    }
};

// A small grey heading over a field or a group of chips.
QLabel* heading(const QString& text, const AppTheme& theme, QWidget* parent)
{
    return wrapped(textLabel(text, T::Type::label, theme, &AppTheme::textSecondary, T::Weight::semiBold, parent));
}
} // namespace

// The controls carry no values after construction, and the preset buttons and format tiles have no
// mark or tile style yet: the first show() brings both. It uses the controls of all five cards
// without null checks, so every card has to be built here.
KitchenDesignerCards::KitchenDesignerCards(const AppTheme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("kitchenDesignerCards"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::page);
    column->setSpacing(T::Space::section);
    column->addWidget(buildPresetSelector());
    column->addWidget(buildHeaderConfigCard());
    column->addWidget(buildMetadataConfigCard());
    column->addWidget(buildItemsConfigCard());
    column->addWidget(buildPaperAndDividerCard());
    column->addStretch(1);
}

// Puts a record on the controls without sending edits. With fillTexts false the text fields are
// left alone, so the cursor and undo history of a field being typed in survive; pass true when the
// texts themselves come from elsewhere, as with a preset.
void KitchenDesignerCards::show(const KitchenOrderTemplateConfig& config, bool fillTexts)
{
    // Presets are matched by name alone, not by their settings. A record whose name fits none of
    // them leaves all preset buttons unmarked.
    for (const auto& [button, name] : m_presets)
        markTile(button, name == config.presetName);
    for (const auto& [tile, value] : m_formats)
        markTile(tile, config.itemFormat == value);
    // Each entry holds a pointer to a bool member of the record, so this one loop serves every
    // switch that switchRow() made.
    for (const Switch& entry : m_switches)
        entry.toggle->setChecked(config.*entry.field);
    // Sets every chip of the group, not just the matching one, because the chips are in no
    // exclusive group. The comparison is exact, which works for whole sizes: 72.0 marks the 72px
    // chip, and 80.0 marks none.
    auto byNumber = [](const QList<Choice>& group, double value) {
        for (const Choice& choice : group)
            choice.button->setChecked(choice.number == value);
    };
    // A word this terminal does not know marks no chip and stays until one is picked.
    auto byWord = [](const QList<Choice>& group, const auto& word) {
        for (const Choice& choice : group)
            choice.button->setChecked(choice.text == word.text());
    };
    // Size groups are matched by number and the others by word. addChoice() fills the unused half
    // with an empty text or 0, so a group must go to the matcher that suits it.
    byNumber(m_queueSizes, config.queueNumberFontSize);
    byWord(m_queueAlignments, config.queueNumberAlignment);
    byNumber(m_itemSizes, config.itemFontSize);
    byWord(m_dividerStyles, config.dividerStyle);
    byWord(m_paperWidths, config.paperWidth);
    // A format none of the entries offers shows an empty list and stays until one is picked.
    m_orderTimeFormat->setCurrentIndex(m_orderTimeFormat->findData(config.orderTimeFormat));
    // Shows the record's real size even when no chip offers it: 30.0 gives "Item Font Size: 30px"
    // with no chip marked.
    m_itemSizeLine->setText(QStringLiteral("Item Font Size: ") + pixels(config.itemFontSize));

    // Hidden controls keep their values: only their presence follows the switches.
    m_queueOptions->setVisible(config.showQueueNumber);
    m_ticketTitleRow->setVisible(config.showTicketTitle);
    m_orderTimeOptions->setVisible(config.showOrderTime);
    m_orderByRow->setVisible(config.showOrderBy);

    if (fillTexts) {
        // setPlainText() below sends textChanged just as typing does. While this flag is up,
        // edit() drops whatever the handlers send.
        m_filling = true;
        const QPair<QLineEdit*, QString> lines[]{{m_queuePrefix, config.queueNumberPrefix},
                                                 {m_ticketTitle, config.ticketTitle},
                                                 {m_orderTimeLabel, config.orderTimeLabel},
                                                 {m_orderByLabel, config.orderByLabel}};
        // Equal texts are skipped because setText() moves the cursor to the end and clears the
        // undo history.
        for (const auto& [field, text] : lines)
            if (field->text() != text)
                field->setText(text);
        // Set before the editor is filled, so that the textChanged handler finds the text it
        // already knows and stops there.
        m_footerText = config.customFooterText;
        if (m_footerNotes->toPlainText() != config.customFooterText)
            m_footerNotes->setPlainText(config.customFooterText);
        // Has to be lowered on every way out of this block, or edit() would swallow all later
        // changes by the user.
        m_filling = false;
    }
}

// The one gate for changes to single settings. It does not touch the controls: a checkable button
// flips itself on a tap and the rest of its group keeps its marks, so the receiver is expected to
// answer with show(). Without a receiver the change goes nowhere.
void KitchenDesignerCards::edit(const KitchenOrderTemplatePatch& patch)
{
    if (!m_filling && onEdit)
        onEdit(patch);
}

// Marks a preset button or a format tile as chosen or not. The "marked" property remembers the
// last styling and is not valid before the first call, so that call always styles the tile.
void KitchenDesignerCards::markTile(QPushButton* tile, bool marked)
{
    // Restyled only when the mark moves, not on every edit.
    if (tile->property("marked").isValid() && tile->property("marked").toBool() == marked) {
        // Needed even when the mark stays put: a tap on the marked tile has just flipped its
        // checked state, and this sets it back.
        tile->setChecked(marked);
        return;
    }
    tile->setProperty("marked", marked);
    tile->setChecked(marked);
    Look::markTile(tile, m_theme, marked);
    const QPixmap mark = AppIcons::pixmap(marked ? AppIcons::Kind::checkCircleFilled : AppIcons::Kind::circleOutline,
                                          T::Size::icon, marked ? m_theme.accent : m_theme.outline);
    // A child label named "mark" tells a format tile from a preset button. The names "mark",
    // "title" and "sample" are set in buildFormatTile() and must change in both places together,
    // since the results for the last two are used unchecked.
    if (auto* icon = tile->findChild<QLabel*>(QStringLiteral("mark"))) {
        // An option tile draws its own rows.
        icon->setPixmap(mark);
        Look::text(tile->findChild<QLabel*>(QStringLiteral("title")), m_theme, T::Type::body,
                   marked ? &AppTheme::accent : &AppTheme::bodyLarge, marked ? T::Weight::bold : T::Weight::medium);
        Look::text(tile->findChild<QLabel*>(QStringLiteral("sample")), m_theme, T::Type::body, &AppTheme::title);
    } else {
        // A preset button has no labels inside, so its mark is the button's own icon.
        tile->setIcon(mark);
    }
}

// Makes a framed card with its title and hands the card's layout back through the column
// reference. Callers start with a null pointer and may use it only after this call; what they add
// lands below the title.
QWidget* KitchenDesignerCards::card(const QString& name, const QString& title, QVBoxLayout*& column)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    Look::box(frame, m_theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::tile);
    column = new QVBoxLayout(frame);
    column->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::md);
    column->addWidget(wrapped(textLabel(title, T::Type::heading, m_theme, &AppTheme::title, T::Weight::bold, frame)));
    return frame;
}

QWidget* KitchenDesignerCards::divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, m_theme, &AppTheme::divider);
    return line;
}

QWidget* KitchenDesignerCards::buildPresetSelector()
{
    QVBoxLayout* column = nullptr;
    QWidget* frame = card(QStringLiteral("kitchenPresetsCard"), QStringLiteral("Quick Presets / Templates"), column);
    column->addWidget(wrapped(textLabel(::tr(QStringLiteral("kitchen_template_desc")), T::Type::label, m_theme,
                                        &AppTheme::prose, T::Weight::regular, frame)));
    auto* row = new QWidget(frame);
    auto* flow = new FlowLayout(row, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, T::Space::xs, 0, 0);
    // The buttons appear in the order of these calls, and the flow layout breaks the row where the
    // width runs out.
    flow->addWidget(buildPresetButton(K::photoStyle(), QStringLiteral("preset_photo_style")));
    flow->addWidget(buildPresetButton(K::standard(), QStringLiteral("preset_standard")));
    flow->addWidget(buildPresetButton(K::compact58mm(), QStringLiteral("preset_compact")));
    column->addWidget(row);
    return frame;
}

QPushButton* KitchenDesignerCards::buildPresetButton(const KitchenOrderTemplateConfig& preset, const QString& labelKey)
{
    auto* button = new QPushButton(Look::buttonLabel(::tr(labelKey)));
    button->setObjectName(QStringLiteral("kitchenPreset_") + preset.presetName);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(T::Size::icon, T::Size::icon));
    button->setMinimumHeight(T::Size::touch);
    // The name is the key show() compares with config.presetName, so each preset needs a name of
    // its own or two buttons would be marked at once.
    m_presets.append({button, preset.presetName});
    // A tap applies the preset also when it is already the marked one.
    connect(button, &QPushButton::clicked, this, [this, preset] {
        // The closure holds its own copy of the preset, because the reference parameter may name a
        // temporary that ends with the call. The whole record goes out here, past edit() and its
        // m_filling check.
        if (onPreset)
            onPreset(preset);
    });
    return button;
}

// Makes a row with a title, a subtitle and a switch. The two member pointers name one setting
// twice: field is where show() reads it, patch is where a tap writes it. The compiler cannot tell
// whether they belong together, so a mixed pair would show one setting and change another.
QWidget* KitchenDesignerCards::switchRow(const QString& name, const QString& title, const QString& subtitle,
                                         bool KitchenOrderTemplateConfig::*field,
                                         std::optional<bool> KitchenOrderTemplatePatch::*patch, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, T::Space::xxs, 0, T::Space::xxs);
    layout->setSpacing(T::Space::xl);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xxs);
    texts->addWidget(wrapped(textLabel(title, T::Type::body, m_theme, &AppTheme::title, T::Weight::semiBold, row)));
    texts->addWidget(wrapped(textLabel(subtitle, T::Type::small, m_theme, &AppTheme::prose, T::Weight::regular, row)));
    // The stretch gives the texts all spare width, so they wrap there and the switches line up at
    // the end of the row.
    layout->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(m_theme.accent, m_theme.outline, m_theme.onBrand, row);
    toggle->setObjectName(name);
    // clicked, not toggled: putting a record on the switch is no edit.
    connect(toggle, &ToggleSwitch::clicked, this, [this, patch](bool on) {
        // A fresh patch for each tap, with this one setting filled in. on is the state after the
        // tap.
        P change;
        change.*patch = on;
        edit(change);
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    // Without this entry show() would pass the switch over, and it would keep its old position
    // when another record is loaded.
    m_switches.append({toggle, field});
    return row;
}

// Chips are styled once, here. Unlike the tiles they are not restyled by show(), which only
// changes their checked state.
QPushButton* KitchenDesignerCards::chip(const QString& name, const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(Look::buttonLabel(label), parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(T::Size::touch);
    Look::choiceChip(button, m_theme);
    return button;
}

// Makes a chip that sends a ready-made patch and enters it in its group under the key show() looks
// for: a word or a number. The key and the patch must name the same value, or a tap would mark
// another chip than the one tapped. The chip is not laid out yet; chipGroup() does that.
QPushButton* KitchenDesignerCards::addChoice(QList<Choice>& group, const QString& name, const QString& label,
                                             const QString& text, double number,
                                             const KitchenOrderTemplatePatch& change, QWidget* parent)
{
    QPushButton* button = chip(name, label, parent);
    // A tap on the chosen chip is an edit too.
    connect(button, &QPushButton::clicked, this, [this, change] { edit(change); });
    group.append({button, text, number});
    return button;
}

// Lays out the chips already in the group under a heading, so all addChoice() calls for it must
// come first; a chip added later would get no place in the row. headingLabel is optional and hands
// back the heading for callers that change its text.
QWidget* KitchenDesignerCards::chipGroup(const QString& title, QList<Choice>& group, QWidget* parent,
                                         QLabel** headingLabel)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::sm);
    QLabel* label = heading(title, m_theme, holder);
    column->addWidget(label);
    if (headingLabel)
        *headingLabel = label;
    auto* chips = new QWidget(holder);
    auto* flow = new FlowLayout(chips, T::Space::md, T::Space::md);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Choice& choice : group) {
        // The chips were created on the card or the options panel and move here, so they hide and
        // show along with this group.
        choice.button->setParent(chips);
        flow->addWidget(choice.button);
    }
    column->addWidget(chips);
    return holder;
}

// Makes a one-line field tied to one text setting of the patch. show() does not know the field
// from this call: the caller has to keep the pointer and list it among the lines that show()
// fills.
QLineEdit* KitchenDesignerCards::textField(const QString& name,
                                           std::optional<QString> KitchenOrderTemplatePatch::*patch, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    Look::lineEdit(field, m_theme, T::Type::body);
    // Every change of the text is an edit, kept exactly as typed (an empty text too). textEdited
    // is not sent when a preset fills the field.
    connect(field, &QLineEdit::textEdited, this, [this, patch](const QString& text) {
        // An emptied field gives an optional that holds an empty string. That differs from an
        // optional without a value, so clearing a text still counts as a change.
        P change;
        change.*patch = text;
        edit(change);
    });
    return field;
}

// Puts a heading over a field and returns the widget around both, so hiding that one widget takes
// the heading away with its field. The ticket title and order-by rows rely on this.
QWidget* KitchenDesignerCards::labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(T::Space::sm);
    column->addWidget(heading(label, m_theme, holder));
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

// Builds the card for the top of the ticket. The switches sit directly on the card and the
// settings that depend on them in widgets of their own, so show() can hide the latter while the
// switch stays within reach.
QWidget* KitchenDesignerCards::buildHeaderConfigCard()
{
    QVBoxLayout* column = nullptr;
    QWidget* frame = card(QStringLiteral("kitchenHeaderCard"), ::tr(QStringLiteral("template_header_section")), column);
    column->addWidget(switchRow(
        QStringLiteral("kitchenShowQueueNumber"), ::tr(QStringLiteral("print_order_waiting_number")),
        ::tr(QStringLiteral("print_order_waiting_number_desc")), &K::showQueueNumber, &P::showQueueNumber, frame));

    // Size on a line of its own, then alignment and prefix side by side, closed by a line.
    m_queueOptions = new QWidget(frame);
    m_queueOptions->setObjectName(QStringLiteral("kitchenQueueOptions"));
    auto* queue = new QVBoxLayout(m_queueOptions);
    queue->setContentsMargins(0, T::Space::xs, 0, T::Space::xs);
    queue->setSpacing(T::Space::xl);
    for (double size : {60.0, 72.0, 84.0, 96.0}) {
        // For 60.0 this makes the chip "kitchenQueueSize60" with the label "60px", the key 60.0
        // and a patch that sets queueNumberFontSize to 60.0.
        addChoice(m_queueSizes, QStringLiteral("kitchenQueueSize%1").arg(qint64(size)), pixels(size), {}, size,
                  P{.queueNumberFontSize = size}, m_queueOptions);
    }
    queue->addWidget(chipGroup(QStringLiteral("Queue Number Font Size"), m_queueSizes, m_queueOptions));
    auto* pair = new QHBoxLayout;
    pair->setSpacing(T::Space::section);
    for (const LayoutAlignment alignment : {LayoutAlignment::left, LayoutAlignment::center, LayoutAlignment::right}) {
        // The word serves as the key for show() and as the end of the object name. Only the label
        // is capitalised, because the comparison with the record's word is case-sensitive.
        const QString word = toText(alignment);
        addChoice(m_queueAlignments, QStringLiteral("kitchenQueueAlign_") + word, capitalised(word), word, 0,
                  P{.queueNumberAlignment = alignment}, m_queueOptions);
    }
    // Equal stretch shares the width evenly between alignment and prefix, and the top alignment
    // keeps their headings level when the chips wrap to a second line.
    pair->addWidget(chipGroup(QStringLiteral("Queue Alignment"), m_queueAlignments, m_queueOptions), 1, Qt::AlignTop);
    m_queuePrefix = textField(QStringLiteral("kitchenQueuePrefix"), &P::queueNumberPrefix, m_queueOptions);
    pair->addWidget(labelled(QStringLiteral("Prefix (e.g. # or No:)"), m_queuePrefix, m_queueOptions), 1, Qt::AlignTop);
    queue->addLayout(pair);
    // The line belongs to the options panel, so it disappears with it when the queue number is
    // switched off.
    queue->addWidget(divider(m_queueOptions));
    column->addWidget(m_queueOptions);

    column->addWidget(switchRow(QStringLiteral("kitchenShowStoreLogo"), ::tr(QStringLiteral("print_store_logo")),
                                ::tr(QStringLiteral("print_store_logo_desc")), &K::showStoreLogo, &P::showStoreLogo,
                                frame));
    column->addWidget(
        switchRow(QStringLiteral("kitchenShowStoreName"), ::tr(QStringLiteral("print_location_store_name")),
                  ::tr(QStringLiteral("print_location_store_name_desc")), &K::showStoreName, &P::showStoreName, frame));
    column->addWidget(switchRow(QStringLiteral("kitchenShowTicketTitle"), ::tr(QStringLiteral("print_ticket_title")),
                                ::tr(QStringLiteral("print_ticket_title_desc")), &K::showTicketTitle,
                                &P::showTicketTitle, frame));
    // Field and row are kept apart: show() fills the text through m_ticketTitle and hides heading
    // and field together through m_ticketTitleRow.
    m_ticketTitle = textField(QStringLiteral("kitchenTicketTitle"), &P::ticketTitle, frame);
    m_ticketTitleRow = labelled(QStringLiteral("Ticket Title Text"), m_ticketTitle, frame);
    column->addWidget(m_ticketTitleRow);
    column->addWidget(switchRow(QStringLiteral("kitchenShowTableInfo"), QStringLiteral("Print Table & Floor Name"),
                                QStringLiteral("Highlight Table number for Dine-in orders"), &K::showTableInfo,
                                &P::showTableInfo, frame));
    return frame;
}

// Builds the card for the order details. Time and order-by each have a switch with dependent
// fields that show() hides; the remaining switches stand alone.
QWidget* KitchenDesignerCards::buildMetadataConfigCard()
{
    QVBoxLayout* column = nullptr;
    QWidget* frame =
        card(QStringLiteral("kitchenMetadataCard"), ::tr(QStringLiteral("template_metadata_section")), column);
    column->addWidget(switchRow(QStringLiteral("kitchenShowOrderTime"), QStringLiteral("Show Order Time"),
                                QStringLiteral("e.g. Order Time : 30-10-2026 09:18AM"), &K::showOrderTime,
                                &P::showOrderTime, frame));

    m_orderTimeOptions = new QWidget(frame);
    m_orderTimeOptions->setObjectName(QStringLiteral("kitchenOrderTimeOptions"));
    auto* time = new QVBoxLayout(m_orderTimeOptions);
    time->setContentsMargins(0, T::Space::xs, 0, T::Space::xs);
    time->setSpacing(T::Space::xl);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(T::Space::section);
    m_orderTimeLabel = textField(QStringLiteral("kitchenOrderTimeLabel"), &P::orderTimeLabel, m_orderTimeOptions);
    pair->addWidget(labelled(QStringLiteral("Order Time Label"), m_orderTimeLabel, m_orderTimeOptions), 1,
                    Qt::AlignTop);
    m_orderTimeFormat = new ChoiceBox(m_orderTimeOptions);
    m_orderTimeFormat->setObjectName(QStringLiteral("kitchenOrderTimeFormat"));
    Look::dropDown(m_orderTimeFormat, m_theme, T::Type::body);
    m_orderTimeFormat->setArrowColor(m_theme.textSecondary);
    // Each pair is a sample for the user and the pattern that is stored. show() searches by
    // pattern, so a record with "yyyy-MM-dd HH:mm" selects the entry that reads "2026-10-30
    // 09:18". Samples can be reworded freely, but a changed pattern no longer matches records that
    // hold the old one.
    const QPair<const char*, const char*> formats[]{{"30-10-2026 09:18AM", "dd-MM-yyyy hh:mma"},
                                                    {"2026-10-30 09:18", "yyyy-MM-dd HH:mm"},
                                                    {"30/10/2026 09:18", "dd/MM/yyyy HH:mm"},
                                                    {"09:18AM (Time Only)", "hh:mma"}};
    for (const auto& [shown, value] : formats)
        m_orderTimeFormat->addItem(QString::fromLatin1(shown), QString::fromLatin1(value));
    // activated: only a pick by the user is an edit, and only with an entry chosen.
    connect(m_orderTimeFormat, &QComboBox::activated, this, [this](int row) {
        if (row < 0)
            return;
        P change;
        // The pattern goes into the patch, not the sample text the list displays.
        change.orderTimeFormat = m_orderTimeFormat->itemData(row).toString();
        edit(change);
    });
    pair->addWidget(labelled(QStringLiteral("Date/Time Format"), m_orderTimeFormat, m_orderTimeOptions), 1,
                    Qt::AlignTop);
    time->addLayout(pair);
    time->addWidget(divider(m_orderTimeOptions));
    column->addWidget(m_orderTimeOptions);

    column->addWidget(switchRow(QStringLiteral("kitchenShowOrderBy"), QStringLiteral("Show \"Order by\" / Cashier"),
                                QStringLiteral("e.g. Order by : CASHIER"), &K::showOrderBy, &P::showOrderBy, frame));
    // Created on the card, then moved by labelled() into the row that show() hides.
    m_orderByLabel = textField(QStringLiteral("kitchenOrderByLabel"), &P::orderByLabel, frame);
    m_orderByRow = labelled(QStringLiteral("Order By Label"), m_orderByLabel, frame);
    column->addWidget(m_orderByRow);
    column->addWidget(switchRow(QStringLiteral("kitchenShowOrderNumber"), QStringLiteral("Show Order / Invoice #"),
                                QStringLiteral("e.g. Order : #101"), &K::showOrderNumber, &P::showOrderNumber, frame));
    column->addWidget(switchRow(QStringLiteral("kitchenShowServiceType"), QStringLiteral("Show Service Type"),
                                QStringLiteral("Dine-in, Takeaway, Delivery"), &K::showServiceType, &P::showServiceType,
                                frame));
    column->addWidget(switchRow(QStringLiteral("kitchenShowCustomerInfo"), QStringLiteral("Show Customer Details"),
                                QStringLiteral("Customer name and phone number if selected"), &K::showCustomerInfo,
                                &P::showCustomerInfo, frame));
    return frame;
}

// Makes a tile that shows how an item line looks in one format. The tile has no parent yet, which
// the caller sets, and its mark, title colour and frame come from markTile() on the first show().
QPushButton* KitchenDesignerCards::buildFormatTile(KitchenItemFormat value, const QString& title, const QString& sample)
{
    auto* tile = new OptionTile;
    tile->setObjectName(QStringLiteral("kitchenItemFormat_") + toText(value));
    tile->setCheckable(true);
    tile->setCursor(Qt::PointingHandCursor);
    // No minimum of its own: the rows' layout sets it (two rows and margins, above a finger's).
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(T::Space::xl, T::Space::lg, T::Space::xl, T::Space::lg);
    column->setSpacing(T::Space::sm);
    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    auto* mark = new QLabel(tile);
    // markTile() finds the three labels by these names.
    mark->setObjectName(QStringLiteral("mark"));
    auto* name = wrapped(new QLabel(title, tile));
    name->setObjectName(QStringLiteral("title"));
    head->addWidget(mark);
    head->addWidget(name, 1);
    column->addLayout(head);
    auto* line = new QLabel(sample, tile);
    line->setObjectName(QStringLiteral("sample"));
    line->setFont(QFont(m_theme.fontFamily));
    column->addWidget(line);
    // The labels cover most of the tile. Letting the mouse through them makes a press anywhere on
    // the tile reach the button itself.
    for (QLabel* label : {mark, name, line})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The entry pairs the tile with its format, and show() marks the tile whose value equals
    // config.itemFormat.
    m_formats.append({tile, value});
    connect(tile, &QPushButton::clicked, this, [this, value] {
        P change;
        change.itemFormat = value;
        edit(change);
    });
    return tile;
}

// Builds the card for the item lines: format, size and what is printed with each item. The style
// of the line between items is not chosen here but in the paper card, although its switch is.
QWidget* KitchenDesignerCards::buildItemsConfigCard()
{
    QVBoxLayout* column = nullptr;
    QWidget* frame = card(QStringLiteral("kitchenItemsCard"), ::tr(QStringLiteral("template_items_section")), column);
    column->addWidget(heading(QStringLiteral("Item Line Layout Style"), m_theme, frame));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(T::Space::md);
    // Two blanks after the quantity, three before the "x", as printed.
    for (QPushButton* tile : {buildFormatTile(KitchenItemFormat::qtyFirst, QStringLiteral("Quantity First"),
                                              QStringLiteral("1  បាយ សាច់ជ្រូកអាំង")),
                              buildFormatTile(KitchenItemFormat::nameFirst, QStringLiteral("Name First"),
                                              QStringLiteral("បាយ សាច់ជ្រូកអាំង   x 1"))}) {
        // The tiles come without a parent and are given to the card before they join the row. The
        // equal stretch below makes both the same width.
        tile->setParent(frame);
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);
    column->addSpacing(T::Space::xs);

    for (double size : {22.0, 26.0, 28.0, 32.0}) {
        addChoice(m_itemSizes, QStringLiteral("kitchenItemSize%1").arg(qint64(size)), pixels(size), {}, size,
                  P{.itemFontSize = size}, frame);
    }
    // The heading is left empty because show() writes the current size into it, using the label
    // handed back through the last argument.
    column->addWidget(chipGroup(QString(), m_itemSizes, frame, &m_itemSizeLine));
    m_itemSizeLine->setObjectName(QStringLiteral("kitchenItemFontSizeLine"));

    column->addWidget(switchRow(QStringLiteral("kitchenItemFontBold"), QStringLiteral("Bold Item Name Font"),
                                QStringLiteral("Makes item text bold and easy to read from a distance"),
                                &K::itemFontBold, &P::itemFontBold, frame));
    column->addWidget(switchRow(QStringLiteral("kitchenShowDividerBetweenItems"),
                                ::tr(QStringLiteral("divider_between_items")),
                                QStringLiteral("Print a dotted/dashed separator line below every item"),
                                &K::showDividerBetweenItems, &P::showDividerBetweenItems, frame));
    column->addWidget(switchRow(QStringLiteral("kitchenShowItemModifiers"), QStringLiteral("Print Modifiers / Add-ons"),
                                QStringLiteral("e.g. + Less Sugar, + Extra Cheese"), &K::showItemModifiers,
                                &P::showItemModifiers, frame));
    column->addWidget(
        switchRow(QStringLiteral("kitchenShowItemNotes"), QStringLiteral("Print Item Special Notes / Comments"),
                  QStringLiteral("e.g. Note: No spicy, extra sauce"), &K::showItemNotes, &P::showItemNotes, frame));
    return frame;
}

// Makes the chip for one line style. The visible label is translated, while the key is the style's
// own word, so marking works the same in every language.
QPushButton* KitchenDesignerCards::buildDividerStyleChip(DividerStyle style, const QString& labelKey, QWidget* parent)
{
    const QString word = toText(style);
    return addChoice(m_dividerStyles, QStringLiteral("kitchenDivider_") + word, ::tr(labelKey), word, 0,
                     P{.dividerStyle = style}, parent);
}

// Builds the card for line style, paper width, cutting and the footer note. None of these controls
// is hidden by show(), so they can be used whatever the switches say.
QWidget* KitchenDesignerCards::buildPaperAndDividerCard()
{
    QVBoxLayout* column = nullptr;
    QWidget* frame =
        card(QStringLiteral("kitchenPaperCard"), ::tr(QStringLiteral("template_dividers_section")), column);
    // Present whatever the divider switch says: the style also draws the ticket's other lines.
    buildDividerStyleChip(DividerStyle::dotted, QStringLiteral("divider_style_dotted"), frame);
    buildDividerStyleChip(DividerStyle::dashed, QStringLiteral("divider_style_dashed"), frame);
    buildDividerStyleChip(DividerStyle::solid, QStringLiteral("divider_style_solid"), frame);
    column->addWidget(chipGroup(QStringLiteral("Divider Line Style"), m_dividerStyles, frame));
    column->addSpacing(T::Space::xs);

    for (const PaperWidth width : {PaperWidth::automatic, PaperWidth::mm80, PaperWidth::mm58}) {
        // The label is the word in capitals, but the key stays as toText() gives it, since show()
        // compares it with the record's word letter by letter.
        const QString word = toText(width);
        addChoice(m_paperWidths, QStringLiteral("kitchenPaper_") + word, word.toUpper(), word, 0,
                  P{.paperWidth = width}, frame);
    }
    column->addWidget(chipGroup(QStringLiteral("Paper Width Simulation"), m_paperWidths, frame));
    column->addWidget(switchRow(QStringLiteral("kitchenAutoCut"), QStringLiteral("Auto Paper Cut"),
                                QStringLiteral("Automatically triggers paper cutter after printing"), &K::autoCut,
                                &P::autoCut, frame));

    m_footerNotes = new QPlainTextEdit(frame);
    m_footerNotes->setObjectName(QStringLiteral("kitchenFooterNotes"));
    m_footerNotes->setPlaceholderText(QStringLiteral("e.g. Please check order before serving"));
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_footerNotes->setTabChangesFocus(true);
    Look::textArea(m_footerNotes, m_theme, T::Type::body);
    // This font serves only to measure the line height, and it uses the same text size that the
    // editor is styled with above. If that size changes, change it here too, or the box no longer
    // fits two lines.
    QFont font(m_theme.fontFamily);
    font.setPixelSize(T::Type::body);
    // Two lines high, whatever the padding.
    m_footerNotes->setFixedHeight(2 * QFontMetrics(font).lineSpacing() + 2 * T::Space::xl + T::Space::md);
    // textChanged also comes for changes of the document that leave the text as it was.
    connect(m_footerNotes, &QPlainTextEdit::textChanged, this, [this] {
        // QPlainTextEdit has no counterpart to textEdited, so this handler also runs when show()
        // fills the note. The comparison with m_footerText stops it when the text is already
        // known, and m_filling stops the edit if the editor hands the text back in another form.
        const QString text = m_footerNotes->toPlainText();
        if (text == m_footerText)
            return;
        // Stored before edit() is called, so another textChanged raised while the edit is being
        // handled finds the same text and sends nothing more.
        m_footerText = text;
        P change;
        change.customFooterText = text;
        edit(change);
    });
    column->addWidget(labelled(QStringLiteral("Custom Footer Note (Optional)"), m_footerNotes, frame));
    return frame;
}
