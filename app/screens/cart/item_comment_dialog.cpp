/*
 * Lets the user edit the comment of one cart line, as free text or by tapping preset chips. The
 * text field is the single source: a tap on a preset rewrites the text through togglePreset(), and
 * refreshMarks() then derives the chips' marks from it. The catalogue's presets show at once while
 * loadPresets() fetches the list, after which rebuildPresets() makes the chips again. The order is
 * handed the text only on Save.
 */
#include "screens/cart/item_comment_dialog.h"

#include "l10n/app_localizations.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The widest the dialog asks to be; sizeHint() goes below it in a narrow window.
constexpr int dialogWidth = 520;
// Stands for no filter and is compared as a category name. A preset whose own category is "All"
// adds no second chip.
const QString allCategories = QStringLiteral("All");

// Splits a comment at its commas, trims the parts and drops empty ones: " no onion, ,spicy," gives
// "no onion" and "spicy".
QStringList commentParts(const QString& comment)
{
    QStringList parts;
    for (const QString& part : comment.trimmed().split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}
} // namespace

// Compares whole parts and minds the case, so the preset "onion" is not selected by the comment
// "no onion".
bool ItemCommentDialog::isPresetSelected(const QString& comment, const QString& preset)
{
    if (comment.trimmed().isEmpty())
        return false;
    return commentParts(comment).contains(preset);
}

// Takes the preset out if it is there, else appends it: "no onion, spicy" with "spicy" gives "no
// onion", and a second call puts it back. Hand-typed separators come out as a comma and one space.
// removeOne() takes a single match, so a part typed twice needs two taps to go.
QString ItemCommentDialog::togglePreset(const QString& comment, const QString& preset)
{
    if (comment.trimmed().isEmpty())
        return preset;
    QStringList parts = commentParts(comment);
    if (!parts.removeOne(preset))
        parts.append(preset);
    return parts.join(QStringLiteral(", "));
}

// Keeps both the line's address and m_seen, since the cart may change while the dialog is open;
// Save gives the two to lineStillInCart() to find the line again.
ItemCommentDialog::ItemCommentDialog(PosState& state, const CartItem& line, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_address(&line), m_seen(line)
{
    setObjectName(QStringLiteral("itemCommentDialog"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);

    auto* column = new QVBoxLayout(this);
    // The right margin is smaller by barRoom, and the title row, the body and the buttons each add
    // it back inside. Their edges line up while the scroll bar has a strip of its own.
    column->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page,
                               AppTheme::Space::page - DialogScroll::barRoom, AppTheme::Space::page);
    column->setSpacing(AppTheme::Space::section);
    column->addLayout(buildTitleRow(theme));
    column->addWidget(buildBody(line, theme), 1);
    column->addLayout(buildButtons(theme));

    // Connected after the build, because m_clear is made before m_comment exists. The starting
    // text is set by then too, so it doesn't trigger refreshMarks().
    connect(m_clear, &QToolButton::clicked, m_comment, &QPlainTextEdit::clear);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &ItemCommentDialog::refreshMarks);
    rebuildPresets();
    // Runs on by itself after the constructor returns, as a QCoro task starts at once and doesn't
    // need its result to be kept.
    loadPresets(this);
}

// The title and the mark that clears the comment.
QLayout* ItemCommentDialog::buildTitleRow(const AppTheme& theme)
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    auto* title = new QLabel(::tr(QStringLiteral("add_edit_comment")), this);
    Look::text(title, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("commentClear"));
    m_clear->setToolTip(QStringLiteral("Clear note"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::cancelCircle, 20, theme.danger)));
    m_clear->setIconSize(QSize(20, 20));
    m_clear->setFixedSize(AppTheme::Size::touch, AppTheme::Size::touch);
    Look::roundIconButton(m_clear, theme, &AppTheme::dangerSoft, &AppTheme::dangerBorder, &AppTheme::dangerSoftHover,
                          AppTheme::Size::touch);
    titleRow->addWidget(m_clear);
    return titleRow;
}

// The comment field over the presets, scrolling together when the window is short.
QWidget* ItemCommentDialog::buildBody(const CartItem& line, const AppTheme& theme)
{
    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    body->setSpacing(AppTheme::Space::xl);

    m_comment = new QPlainTextEdit(content);
    m_comment->setObjectName(QStringLiteral("commentField"));
    m_comment->setPlaceholderText(::tr(QStringLiteral("enter_comment_hint")));
    m_comment->setPlainText(line.comment.value_or(QString()));
    Look::lineEdit(m_comment, theme, AppTheme::Type::body, 0);
    const int lineHeight = QFontMetrics(m_comment->font()).lineSpacing();
    // Room for two lines of text plus padding: a line spacing of 20 gives the text 40 pixels. A
    // longer comment scrolls inside the field.
    m_comment->setFixedHeight(2 * lineHeight + 2 * AppTheme::Space::xl + AppTheme::Space::md);
    body->addWidget(m_comment);
    buildPresets(body, content, theme);
    body->addStretch();

    m_scroll = DialogScroll::wrap(content, theme, QStringLiteral("commentScroll"), this);
    DialogScroll::keepBarRoom(m_scroll);
    return m_scroll;
}

// The presets' caption with its spinner, the category chips and the room for the preset chips,
// which rebuildPresets() fills.
void ItemCommentDialog::buildPresets(QVBoxLayout* body, QWidget* content, const AppTheme& theme)
{
    auto* presetsRow = new QHBoxLayout;
    auto* presetsLabel = new QLabel(::tr(QStringLiteral("quick_presets")), content);
    Look::text(presetsLabel, theme, AppTheme::Type::label, &AppTheme::textSecondary, AppTheme::Weight::bold);
    presetsRow->addWidget(presetsLabel, 1);
    m_spinner = new BusySpinner(14, theme.accent, content);
    m_spinner->setObjectName(QStringLiteral("commentPresetsBusy"));
    presetsRow->addWidget(m_spinner);
    body->addLayout(presetsRow);

    // One row of chips at a fixed height. Both scroll bars are off, so a row that is too wide is
    // moved by dragging, which KineticScroll provides.
    m_categoryScroll = new QScrollArea(content);
    m_categoryScroll->setObjectName(QStringLiteral("commentCategories"));
    m_categoryScroll->setFrameShape(QFrame::NoFrame);
    m_categoryScroll->setWidgetResizable(true);
    m_categoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_categoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::clearScrollArea(m_categoryScroll);
    m_categoryScroll->setFixedHeight(AppTheme::Size::touch);
    KineticScroll::enable(m_categoryScroll);
    body->addWidget(m_categoryScroll);

    m_presetBox = new QWidget(content);
    m_presetBox->setObjectName(QStringLiteral("commentPresets"));
    new FlowLayout(m_presetBox, AppTheme::Space::md, AppTheme::Space::md);
    body->addWidget(m_presetBox);
}

// Cancel, and Save, which stores the trimmed comment on the line if it is still in the cart.
QLayout* ItemCommentDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("commentCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::textButton(cancel, theme, &AppTheme::textMuted, AppTheme::Size::touch, AppTheme::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    auto* save = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("save"))), this);
    save->setObjectName(QStringLiteral("commentSave"));
    save->setCursor(Qt::PointingHandCursor);
    save->setMinimumWidth(120);
    Look::button(save, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    connect(save, &QPushButton::clicked, this, [this] {
        ActiveOrder& order = m_state.order();
        // With no line found, m_seen is passed on instead, so updateItemComment() is called in
        // both cases. A cleared field arrives there as an empty text.
        const CartItem* line = order.lineStillInCart(m_address, m_seen);
        order.updateItemComment(line ? *line : m_seen, m_comment->toPlainText().trimmed());
        done(true);
    });
    buttons->addWidget(save);
    return buttons;
}

// An empty fetch result counts as no result, so the catalogue's own list stays in use. The
// reference returned may point into m_loaded and shouldn't be kept past a new load.
const QList<NotePreset>& ItemCommentDialog::effectivePresets() const
{
    return m_loaded.isEmpty() ? m_state.catalogue().notePresets : m_loaded;
}

// The dialog may be closed and deleted during the wait, so it is reached only through self, which
// turns null then and is tested before its first use after co_await.
QCoro::Task<void> ItemCommentDialog::loadPresets(QPointer<ItemCommentDialog> self)
{
    self->m_loading = true;
    self->m_spinner->show();
    Catalogue& catalogue = self->m_state.catalogue();
    const QList<NotePreset> presets = co_await catalogue.fetchNotePresets();
    if (!self)
        co_return; // an answer after closing is dropped
    self->m_loaded = presets;
    // Cleared before the rebuild, which sets the spinner's visibility from this flag.
    self->m_loading = false;
    self->rebuildPresets();
}

// Makes the category and preset chips anew from effectivePresets(). It runs on opening, after a
// category tap and when the fetch ends.
void ItemCommentDialog::rebuildPresets()
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const QList<NotePreset>& presets = effectivePresets();

    QStringList categories{allCategories};
    for (const NotePreset& p : presets) {
        if (!p.category.isEmpty() && !categories.contains(p.category))
            categories.append(p.category);
    }
    // The fetched list may lack the category chosen earlier; without this step no chip would be
    // checked and the filter could leave nothing.
    if (!categories.contains(m_category))
        m_category = allCategories;

    auto* row = new QWidget;
    auto* chips = new QHBoxLayout(row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(AppTheme::Space::sm);
    for (const QString& category : categories) {
        auto* chip = new QPushButton(Look::buttonLabel(category), row);
        chip->setObjectName(QStringLiteral("category_") + category);
        chip->setCheckable(true);
        chip->setChecked(category == m_category);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(AppTheme::Size::touch); // lower, its round ends would draw square
        Look::choiceChip(chip, theme);
        connect(chip, &QPushButton::clicked, this, [this, category] {
            m_category = category;
            rebuildPresets();
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    m_categoryScroll->setWidget(row);
    row->show();
    // The count includes "All". With a single category it is 2 and the row stays hidden; two
    // categories make 3 and show it.
    m_categoryScroll->setVisible(categories.size() > 2);

    // The list is emptied along with the chips, because refreshMarks() walks it and would
    // otherwise use deleted buttons.
    qDeleteAll(m_presetChips);
    m_presetChips.clear();
    for (const NotePreset& p : presets) {
        // The filter ignores case: with "Sauce" chosen, a preset filed under "sauce" shows too.
        if (m_category != allCategories && p.category.compare(m_category, Qt::CaseInsensitive) != 0)
            continue;
        auto* chip = new QPushButton(Look::buttonLabel(p.text), m_presetBox);
        // refreshMarks() reads the preset's text back from this name by cutting the 7 characters
        // of "preset_", so the prefix and that number must change together.
        chip->setObjectName(QStringLiteral("preset_") + p.text);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(AppTheme::Size::touch); // lower, its round ends would draw square
        Look::choiceChip(chip, theme);
        const QString text = p.text;
        // Setting the text fires textChanged, so the chip's final mark comes from refreshMarks()
        // and not from the click's own toggle.
        connect(chip, &QPushButton::clicked, this,
                [this, text] { m_comment->setPlainText(togglePreset(m_comment->toPlainText(), text)); });
        m_presetBox->layout()->addWidget(chip);
        // A child added to a parent that is already visible starts hidden, as after a category
        // tap.
        chip->show();
        m_presetChips.append(chip);
    }
    m_spinner->setVisible(m_loading);
    refreshMarks();
    // The fetched presets may need more room: keep the dialog centred at its new height.
    if (QWidget* host = parentWidget(); host && isVisible()) {
        const QSize size = sizeHint();
        setGeometry(QRect(QPoint((host->width() - size.width()) / 2, (host->height() - size.height()) / 2), size));
    }
    // New chips get their places now, so a tap right after the rebuild lands on what it shows.
    layout()->activate();
    // Comes after the outer layout, which settles the size of the scroll area that this content
    // has to fit.
    m_scroll->widget()->layout()->activate();
}

// Sets the marks from the text alone, so typing a preset by hand checks its chip as a tap does.
// The clear mark shows for spaces too, as the text is not trimmed here.
void ItemCommentDialog::refreshMarks()
{
    const QString comment = m_comment->toPlainText();
    m_clear->setVisible(!comment.isEmpty());
    for (QPushButton* chip : m_presetChips)
        chip->setChecked(isPresetSelected(comment, chip->objectName().mid(7)));
}

// Height is the title and buttons plus the content, which gets at most 65% of the window: in one
// 1000 high, content over 650 scrolls. The last qMin() keeps the sum inside the window's margins.
// It needs m_scroll, so buildBody() must have run.
QSize ItemCommentDialog::sizeHint() const
{
    const QSize window = parentWidget() ? parentWidget()->size() : QSize(1366, 768);
    const int width = qMin(dialogWidth, window.width() - 2 * AppTheme::Space::section);
    const QMargins m = layout()->contentsMargins();
    const int inner = width - m.left() - m.right();
    const int contentHeight = DialogScroll::heightAt(m_scroll->widget()->layout(), inner);
    const int chrome = DialogScroll::heightAt(layout(), width); // the title and buttons
    const int height = chrome + qMin(contentHeight, qRound(window.height() * 0.65));
    return {width, qMin(height, window.height() - 2 * AppTheme::Space::section)};
}
