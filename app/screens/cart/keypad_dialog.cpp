/*
 * Provides the shared frame of the keypad dialogs: header, optional discount tabs, entry, quick
 * value chips, preview, keypad and buttons. A subclass fills the entry and then calls build() once
 * from its constructor. From then on the keypad, chips and tabs change the entry or the kind and
 * call refresh(), which asks the subclass's overrides for the limit, the texts and the chips and
 * redraws from the answers. Apply, by button or Enter, goes through runApply(), which lets one
 * apply run at a time and outlives the dialog if it closes meanwhile.
 */
#include "screens/cart/keypad_dialog.h"

#include "l10n/app_localizations.h"
#include "models/discount_type.h"
#include "models/money_format.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/keypad.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Preferred widths for the two-column and the one-column arrangement; sizeHint() narrows them when
// the window is smaller.
constexpr int landscapeWidth = 760;
constexpr int portraitWidth = 420;
constexpr int chipHeight = AppTheme::Size::touch;

} // namespace

KeypadDialog::KeypadDialog(PosState& state, int decimals, std::optional<DiscountType> kind, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_entry(decimals), m_kind(kind)
{ }

// A stored kind other than percentage opens the amount tab, so one of the two tabs is chosen
// whatever the line holds.
DiscountType KeypadDialog::tabFor(const StoredWord<DiscountType>& stored)
{
    return stored == DiscountType::percentage ? DiscountType::percentage : DiscountType::fixedAmount;
}

// Must run from the subclass's constructor body, after its fields and the entry are set. The
// closing refresh() calls virtual methods, and during construction these reach only the class
// whose constructor is running, so a call from this base's constructor would miss the overrides.
void KeypadDialog::build(const Header& header, const QString& entryLabel, const QList<PreviewRow>& rows,
                         double maxHeightShare)
{
    m_maxHeightShare = maxHeightShare;
    const QSize window = hostSize();
    // Decided once here and reused by sizeHint(), so the arrangement stays as built even if the
    // window turns. A square window counts as portrait.
    m_landscape = window.width() > window.height();
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);

    // What the keys act on: the header, tabs, entry, quick values and preview.
    auto* facts = new QWidget;
    facts->setObjectName(QStringLiteral("keypadFacts"));
    auto* factsColumn = new QVBoxLayout(facts);
    factsColumn->setContentsMargins(0, 0, AppTheme::Space::xs, 0);
    factsColumn->setSpacing(AppTheme::Space::xl);
    factsColumn->addWidget(buildHeader(header, theme));
    // Without a kind there are no tabs, and both tab pointers are tested before use elsewhere.
    if (m_kind)
        factsColumn->addWidget(buildTabs(theme));
    factsColumn->addWidget(buildEntryField(entryLabel, theme));
    // Left empty here: the first refresh() fills it, as the chips depend on the chosen kind.
    m_chipBox = new QWidget(facts);
    m_chipBox->setObjectName(QStringLiteral("keypadChips"));
    new FlowLayout(m_chipBox, AppTheme::Space::md, AppTheme::Space::md);
    factsColumn->addWidget(m_chipBox);
    factsColumn->addWidget(buildPreview(rows, theme));

    auto* keypad = new Keypad(theme.dark, this);
    m_keypad = keypad;
    // The entry alone holds the typed text; the labels are redrawn from it, so a new way of input
    // needs to change m_entry and then call refresh().
    connect(keypad, &Keypad::keyPressed, this, [this](const QString& key) {
        m_entry.press(key);
        refresh();
    });
    connect(keypad, &Keypad::backspacePressed, this, [this] {
        m_entry.backspace();
        refresh();
    });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("keypadScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    KineticScroll::enable(scroll);

    auto* outer = new QBoxLayout(m_landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    outer->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page,
                              AppTheme::Space::page);
    outer->setSpacing(AppTheme::Space::page);
    if (m_landscape) {
        scroll->setWidget(facts);
        // The stretches 11 and 9 split the width between facts and keys. sizeHint() repeats this
        // share as 11/20, so the two must change together.
        outer->addWidget(scroll, 11);
        auto* right = new QVBoxLayout;
        right->setSpacing(AppTheme::Space::section);
        right->addStretch();
        right->addWidget(keypad);
        right->addWidget(buildButtons(theme));
        outer->addLayout(right, 9);
    } else {
        // The buttons stay in view below whatever scrolls.
        factsColumn->addWidget(keypad);
        scroll->setWidget(facts);
        outer->setSpacing(AppTheme::Space::section);
        outer->addWidget(scroll, 1);
        outer->addWidget(buildButtons(theme));
    }
    // QScrollArea::setWidget() turns the automatic background fill on, so this has to come after
    // it to let the dialog's own background show.
    facts->setAutoFillBackground(false);
    // Needs the entry label, chip box, preview labels and buttons to exist already: it writes to
    // the labels and puts the chips before Cancel in the tab order.
    refresh();
    // The focus starts on the active tab or, without tabs, on the first chip. The chips exist only
    // after the refresh above.
    if (m_kind)
        setFirstFocus(percentageChosen() ? m_percentTab : m_amountTab);
    else if (!m_chips.isEmpty())
        setFirstFocus(m_chips.first());
}

QWidget* KeypadDialog::buildHeader(const Header& header, const AppTheme& theme)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::Space::xl);
    auto* icon = new QLabel(box);
    icon->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    icon->setAlignment(Qt::AlignCenter);
    Look::fill(icon, theme, &AppTheme::brandSoft, AppTheme::Radius::control);
    icon->setPixmap(AppIcons::pixmap(header.icon, 26, theme.accent));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppTheme::Space::xxs);
    auto* title = new ElidedLabel(box);
    title->setObjectName(QStringLiteral("keypadTitle"));
    title->setText(header.title);
    Look::text(title, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    texts->addWidget(title);
    auto* subtitle = textLabel(header.subtitle, AppTheme::Type::label, theme, &AppTheme::textSecondary,
                               AppTheme::Weight::regular, box);
    subtitle->setObjectName(QStringLiteral("keypadSubtitle"));
    // A wrapped subtitle makes the content's height depend on its width, which is why sizeHint()
    // measures with heightForWidth().
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return box;
}

QWidget* KeypadDialog::buildTabs(const AppTheme& theme)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::Space::md);
    const QString amountLabel = AppLocalizations::fill(::tr(QStringLiteral("amount_currency")),
                                                       {{QStringLiteral("currency"), m_state.money().base.symbol}});
    // The outer lambda captures by reference because it runs only inside this method. The click
    // handler outlives it and therefore copies the kind.
    auto makeTab = [&](const QString& name, const QString& label, DiscountType kind) {
        auto* tab = new QPushButton(Look::buttonLabel(label), box);
        tab->setObjectName(name);
        tab->setCheckable(true);
        tab->setFocusPolicy(Qt::TabFocus);
        tab->setCursor(Qt::PointingHandCursor);
        Look::gradientButton(tab, theme, &AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::onBrand,
                             AppTheme::Size::touch, AppTheme::Type::body, AppTheme::Radius::control,
                             &AppTheme::inputFill, &AppTheme::textSecondary);
        connect(tab, &QPushButton::clicked, this, [this, kind] { chooseKind(kind); });
        row->addWidget(tab, 1);
        return tab;
    };
    m_percentTab =
        makeTab(QStringLiteral("tabPercent"), ::tr(QStringLiteral("percent_symbol")), DiscountType::percentage);
    m_amountTab = makeTab(QStringLiteral("tabAmount"), amountLabel, DiscountType::fixedAmount);
    return box;
}

QWidget* KeypadDialog::buildEntryField(const QString& entryLabel, const AppTheme& theme)
{
    auto* field = new QFrame;
    field->setObjectName(QStringLiteral("keypadField"));
    Look::box(field, theme, &AppTheme::inputFill, &AppTheme::inputOutline, 1, AppTheme::Radius::control);
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(AppTheme::Space::section, AppTheme::Space::md, AppTheme::Space::section,
                            AppTheme::Space::md);
    row->addWidget(textLabel(entryLabel, AppTheme::Type::body, theme, &AppTheme::textSecondary,
                             AppTheme::Weight::semiBold, field));
    row->addStretch();
    // Starts empty; refresh() writes the text from shownEntry().
    m_entryValue =
        textLabel(QString(), AppTheme::Type::headline, theme, &AppTheme::title, AppTheme::Weight::bold, field);
    m_entryValue->setObjectName(QStringLiteral("keypadEntry"));
    row->addWidget(m_entryValue);
    return field;
}

QWidget* KeypadDialog::buildPreview(const QList<PreviewRow>& rows, const AppTheme& theme)
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("keypadPreview"));
    Look::box(box, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, AppTheme::Radius::control);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(AppTheme::Space::section, AppTheme::Space::xl, AppTheme::Space::section,
                               AppTheme::Space::xl);
    column->setSpacing(AppTheme::Space::sm);
    // The value labels are collected in row order, so row i shows item i of previewValues(). A
    // subclass must keep both lists in the same order.
    for (int i = 0; i < rows.size(); ++i) {
        const PreviewRow& spec = rows[i];
        if (spec.ruleAbove) {
            auto* rule = new QFrame(box);
            rule->setFixedHeight(1);
            Look::fill(rule, theme, &AppTheme::panelBorder);
            column->addWidget(rule);
        }
        auto* row = new QHBoxLayout;
        const bool total = spec.tone == Tone::total;
        const Look::Ink ink = spec.tone == Tone::discount ? &AppTheme::promotion
            : total                                       ? &AppTheme::price
                                                          : &AppTheme::title;
        row->addWidget(textLabel(spec.label, total ? AppTheme::Type::bodyStrong : AppTheme::Type::label, theme,
                                 total ? &AppTheme::title : &AppTheme::textSecondary,
                                 total ? AppTheme::Weight::bold : AppTheme::Weight::regular, box));
        row->addStretch();
        auto* value = textLabel(QString(), total ? AppTheme::Type::title : AppTheme::Type::body, theme, ink,
                                total ? AppTheme::Weight::bold : AppTheme::Weight::semiBold, box);
        value->setObjectName(QStringLiteral("keypadPreview%1").arg(i));
        row->addWidget(value);
        m_previewValues.append(value);
        column->addLayout(row);
    }
    return box;
}

QWidget* KeypadDialog::buildButtons(const AppTheme& theme)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::Space::md);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), box);
    cancel->setObjectName(QStringLiteral("keypadCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::control, AppTheme::Type::bodyStrong);
    Look::keyRing(cancel, theme);
    // Kept so that rebuildChips() can place new chips ahead of Cancel in the tab order.
    m_cancel = cancel;
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    row->addWidget(cancel, 1);
    m_apply = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("apply"))), box);
    m_apply->setObjectName(QStringLiteral("keypadApply"));
    m_apply->setCursor(Qt::PointingHandCursor);
    Look::gradientButton(m_apply, theme, &AppTheme::tabInkStart, &AppTheme::tabInkEnd, &AppTheme::onBrand,
                         AppTheme::Size::control, AppTheme::Type::bodyStrong, AppTheme::Radius::control);
    Look::keyRing(m_apply, theme);
    // runApply() takes a guarded pointer, so the running task can tell when the dialog has gone.
    connect(m_apply, &QPushButton::clicked, this, [this] { runApply(this); });
    row->addWidget(m_apply, 1);
    return box;
}

// Clears the entry, since a number means something else under the other kind: 10 percent must not
// turn into an amount of 10. Tapping the tab already chosen clears it too.
void KeypadDialog::chooseKind(DiscountType kind)
{
    m_kind = kind;
    m_entry.clear();
    refresh();
}

// Deletes and remakes the chips for the current kind. The deletion is immediate, so this must not
// run from a chip's own click. The click handlers keep to that by leaving m_kind alone, which
// makes refresh() skip the rebuild.
void KeypadDialog::rebuildChips()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    qDeleteAll(m_chips);
    m_chips.clear();
    m_chipNumbers.clear();
    QList<QuickValue> values = quickValues();
    // Clear comes last and is recognised by that position below. It also keeps m_chips from being
    // empty, so a kind without quick values isn't rebuilt on each refresh.
    values.append({::tr(QStringLiteral("clear")), QString(), -1});
    for (int i = 0; i < values.size(); ++i) {
        const QuickValue v = values[i];
        const bool isClear = i == values.size() - 1;
        auto* chip = new QPushButton(Look::buttonLabel(v.label), m_chipBox);
        chip->setObjectName(isClear ? QStringLiteral("keypadClear") : QStringLiteral("quick_") + v.text);
        // A Tab stop, but Enter on it applies the entry (acceptByKey), as Enter on a tab does.
        chip->setFocusPolicy(Qt::TabFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(chipHeight);
        // Clear is an action, not a choice, so it can't be checked and refresh() skips it when
        // marking.
        chip->setCheckable(!isClear);
        if (isClear)
            Look::toolButton(chip, theme, &AppTheme::dangerSoft, &AppTheme::dangerText, &AppTheme::dangerBorder,
                             AppTheme::Radius::control, chipHeight - 2, AppTheme::Type::label);
        else
            Look::choiceChip(chip, theme);
        // The value is copied into the handler, because the list it came from ends with this
        // method.
        connect(chip, &QPushButton::clicked, this, [this, v, isClear] {
            if (isClear)
                m_entry.clear();
            else
                m_entry.set(v.text);
            refresh();
        });
        m_chipBox->layout()->addWidget(chip);
        chip->show();
        m_chips.append(chip);
        // Kept in step with m_chips: refresh() compares the two by index.
        m_chipNumbers.append(v.number);
    }
    m_chipsKind = m_kind;
    // New chips join the keyboard's round at its end: Tab takes them between the tabs and Cancel.
    QWidget* before = m_amountTab;
    // Chains each chip to the one before. Without tabs there is no starting widget, so the first
    // chip only becomes the start for the next.
    for (QPushButton* chip : std::as_const(m_chips)) {
        if (before)
            QWidget::setTabOrder(before, chip);
        before = chip;
    }
    // Links the last chip to Cancel and Cancel to Apply, giving the order amount tab, chips,
    // Cancel, Apply.
    if (before && m_cancel) {
        QWidget::setTabOrder(before, m_cancel);
        QWidget::setTabOrder(m_cancel, m_apply);
    }
}

// Brings everything shown into line with m_entry and m_kind. Limiting comes first, so an entry of
// 130 percent is already 100 when the marks, the entry text and the preview are made. An override
// of limitEntry() must not call refresh(), or the two would call each other.
void KeypadDialog::refresh()
{
    limitEntry();
    // Chips are remade only on the first call or after a change of kind. Ordinary key presses keep
    // the existing ones, and with them the keyboard focus.
    if (m_chips.isEmpty() || m_chipsKind != m_kind)
        rebuildChips();
    const double v = m_entry.value();
    for (int i = 0; i < m_chips.size(); ++i) {
        // A click toggles a checkable button before its handler runs. Setting the mark from the
        // entry undoes that, so a second tap on the 10% chip leaves it on, and typing 10 by hand
        // marks it as well.
        if (m_chips[i]->isCheckable())
            m_chips[i]->setChecked(m_chipNumbers[i] == v);
    }
    if (m_percentTab) {
        // Set for both tabs, because a click on the chosen tab has just switched it off.
        m_percentTab->setChecked(percentageChosen());
        m_amountTab->setChecked(!percentageChosen());
    }
    m_entryValue->setText(shownEntry());
    const QStringList values = previewValues();
    // Stops at the shorter list, so a missing preview text leaves its label as it was.
    for (int i = 0; i < m_previewValues.size() && i < values.size(); ++i)
        m_previewValues[i]->setText(values[i]);
}

// Gives 15% for a percentage; otherwise the symbol follows after a space, as in 5 kr, or stands
// directly before the number, as in $5.
QString KeypadDialog::withUnit(const QString& number) const
{
    if (percentageChosen())
        return number + QLatin1Char('%');
    const CurrencyFormat& base = m_state.money().base;
    if (base.position == CurrencyPosition::suffix)
        return number + QLatin1Char(' ') + base.symbol;
    return base.symbol + number;
}

// The keypad gets the first chance at a physical key; one it doesn't take goes on to ModalDialog.
// The null test covers keys that arrive before build().
void KeypadDialog::keyPressEvent(QKeyEvent* event)
{
    if (m_keypad && m_keypad->type(*event))
        event->accept();
    else
        ModalDialog::keyPressEvent(event);
}

bool KeypadDialog::acceptByKey()
{
    // Cancel and Apply take Enter themselves; on a tab or a chip, a choice, Enter applies.
    if (!pressFocusedButton())
        runApply(this);
    return true;
}

bool KeypadDialog::rejectByKey()
{
    done();
    return true;
}

// Holds m_applying for the whole of apply(), including the wait for a supervisor, so a second
// Enter or tap can't start another update. The pointer is taken by value and so lives in the
// coroutine itself, not with the caller.
QCoro::Task<void> KeypadDialog::runApply(QPointer<KeypadDialog> self)
{
    if (!self || self->m_applying)
        co_return;
    self->m_applying = true;
    // Applying can close the dialog, so it may be gone on return and self is tested again. If it's
    // still there, as after a refused quantity, clearing the flag lets the user try again.
    co_await self->apply();
    if (self)
        self->m_applying = false;
}

// Works out the height at which nothing needs scrolling, then limits it to the window. A scroll
// area's own size hint doesn't follow tall content, so the widget inside is measured separately.
QSize KeypadDialog::sizeHint() const
{
    const QSize window = hostSize();
    const int width = qMin(m_landscape ? landscapeWidth : portraitWidth, window.width() - 2 * AppTheme::Space::section);
    const int wanted = layout() ? layout()->totalHeightForWidth(width) : 600;
    int natural = wanted;
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("keypadScroll")); scroll && scroll->widget()) {
        const QMargins m = layout()->contentsMargins();
        int inner = width - m.left() - m.right();
        // The facts column gets 11 of 20 parts: an inner width of 700 leaves it 385.
        if (m_landscape)
            inner = inner * 11 / 20;
        // heightForWidth() gives -1 for a widget whose height doesn't depend on its width; the
        // plain size hint is used then.
        const int content = scroll->widget()->heightForWidth(inner) > 0 ? scroll->widget()->heightForWidth(inner)
                                                                        : scroll->widget()->sizeHint().height();
        // In portrait the buttons sit under the scroll area, so their height and the gap above
        // them are added. In landscape they stand beside it.
        const int below = m_landscape ? 0 : AppTheme::Size::control + AppTheme::Space::section;
        natural = qMax(wanted, content + m.top() + m.bottom() + below);
    }
    // The smaller limit wins. With a share of 1.0 it is the window height less the two outer gaps;
    // a window 600 high with a share of 0.5 gives at most 300.
    const int cap = qMin(qRound(window.height() * m_maxHeightShare), window.height() - 2 * AppTheme::Space::section);
    return {width, qMin(natural, cap)};
}

// False for the amount kind and also when there is no kind at all, since an empty optional never
// equals a value.
bool KeypadDialog::percentageChosen() const { return m_kind == DiscountType::percentage; }
