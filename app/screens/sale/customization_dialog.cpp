/*
 * Lets the user pick a size and options for a product and returns them as a CustomizationResult.
 * m_choice holds the state: a tap on a chip or row changes it, and refresh then copies it back to
 * the buttons and to the price on the Add button. buildSizes and buildGroup fill m_chips and
 * m_rows in the order of m_choice, so an index ties each button to its size or option. ask runs
 * the whole exchange, from opening the dialog on the LayerStack to reading the result.
 */
#include "screens/sale/customization_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int markSize = 20; // a row's radio or check mark
constexpr int rowPadding = AppTheme::Space::xl;
constexpr int outerMargin = AppTheme::Space::page;

QFont typeFace(const QFont& base, const AppTheme& theme, int pixelSize, QFont::Weight weight)
{
    // Working on a copy of base carries over its other attributes, such as italics or spacing.
    QFont f = base;
    f.setFamily(theme.fontFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QLabel* capitals(const QString& text, int pixelSize, const AppTheme& theme, Look::Ink ink, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    Look::text(label, theme, pixelSize, ink, AppTheme::Weight::bold);
    // Adds the spacing to the font the label has after Look::text, so the two steps must stay in
    // this order.
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(f);
    return label;
}
} // namespace

// One option of a group: a radio or check mark, the name (bold when chosen) and, for an option
// that costs something, its price below. The whole row is the target.
class CustomizationDialog::OptionRow : public QAbstractButton {
public:
    OptionRow(bool radio, QString name, QString price, bool dark, QWidget* parent)
        : QAbstractButton(parent), m_radio(radio), m_name(std::move(name)), m_price(std::move(price)), m_dark(dark)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // a tap shows no focus ring; the keyboard still reaches it
        setText(m_name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const AppTheme& theme = AppTheme::forMode(m_dark);
        // Measures the name in bold even while the row is not chosen, so choosing it never asks
        // for more room.
        const QFontMetrics name(typeFace(font(), theme, AppTheme::Type::body, QFont::Bold));
        const QFontMetrics price(typeFace(font(), theme, AppTheme::Type::small, QFont::Bold));
        int textHeight = name.height();
        if (!m_price.isEmpty())
            textHeight += price.height();
        const int width = rowPadding * 2 + markSize + AppTheme::Space::xl
            + qMax(name.horizontalAdvance(m_name), price.horizontalAdvance(m_price));
        // The touch size is a floor: short text still gets a row that tall, while larger text with
        // its padding makes the row grow.
        return {width, qMax(int(AppTheme::Size::touch), textHeight + 2 * AppTheme::Space::md)};
    }
    // Leaves the text widths out so that a narrow dialog can squeeze the row, in which case
    // paintEvent shortens the texts with an ellipsis. The height is not given up.
    QSize minimumSizeHint() const override { return {rowPadding * 2 + markSize * 3, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::forMode(m_dark);
        const bool on = isChecked();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fill also shows while the row is held down, before the release changes the choice.
        if (on || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.brandSoft);
            p.drawRoundedRect(rect(), AppTheme::Radius::small, AppTheme::Radius::small);
        }

        const QRectF mark(rowPadding, (height() - markSize) / 2.0, markSize, markSize);
        const QColor markInk = on ? theme.accent : theme.textMuted;
        if (m_radio) {
            p.setPen(QPen(markInk, 2));
            p.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its path, so moving in by 1 keeps the ring inside
            // the 20 pixel mark.
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
            if (on) {
                p.setPen(Qt::NoPen);
                p.setBrush(markInk);
                // 5 in from each side of the 20 pixel mark leaves a dot 10 across.
                p.drawEllipse(mark.adjusted(5, 5, -5, -5));
            }
        } else if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(markInk);
            p.drawRoundedRect(mark, 4, 4);
            // 2 in from each side leaves 16, the same as the markSize - 4 asked of the pixmap.
            p.drawPixmap(mark.adjusted(2, 2, -2, -2).toRect(),
                         AppIcons::pixmap(AppIcons::Kind::check, markSize - 4, theme.onBrand));
        } else {
            p.setPen(QPen(markInk, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(mark.adjusted(1, 1, -1, -1), 4, 4);
        }

        const int left = rowPadding + markSize + AppTheme::Space::xl;
        // A row narrower than the mark and its paddings would give a negative width, so it stops
        // at 0.
        const int textWidth = qMax(0, width() - left - rowPadding);
        const QFont nameFont = typeFace(font(), theme, AppTheme::Type::body, on ? QFont::Bold : QFont::Normal);
        const QFont priceFont = typeFace(font(), theme, AppTheme::Type::small, QFont::Bold);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics priceMetrics(priceFont);
        // Name and price are centred as one block: with lines of 20 and 16 in a row 60 high, the
        // block is 36 and the name starts at 12. Without a price the name is centred alone.
        const int block = nameMetrics.height() + (m_price.isEmpty() ? 0 : priceMetrics.height());
        int y = (height() - block) / 2;
        p.setFont(nameFont);
        p.setPen(theme.title);
        p.drawText(QRect(left, y, textWidth, nameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   nameMetrics.elidedText(m_name, Qt::ElideRight, textWidth));
        if (!m_price.isEmpty()) {
            y += nameMetrics.height();
            p.setFont(priceFont);
            p.setPen(theme.accent);
            p.drawText(QRect(left, y, textWidth, priceMetrics.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       priceMetrics.elidedText(m_price, Qt::ElideRight, textWidth));
        }
        if (hasFocus()) {
            p.setPen(QPen(theme.accent, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppTheme::Radius::small, AppTheme::Radius::small);
        }
    }

private:
    bool m_radio;
    QString m_name;
    QString m_price;
    bool m_dark;
};

// The order of steps matters: the sections fill m_chips and m_rows, which the choice of first
// focus reads, and refresh at the end needs those lists and m_add. The theme is read while
// building and no settings signal is connected, so an open dialog keeps its colours.
CustomizationDialog::CustomizationDialog(PosState& state, const Product& product, const QList<ProductSize>& sizes,
                                         const QList<ProductModifierGroup>& groups, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_product(product), m_choice(CustomizationChoice::start(sizes, groups))
{
    setObjectName(QStringLiteral("customizationDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    Look::box(this, theme, &AppTheme::card, &AppTheme::cardBorder, 1, AppTheme::Radius::tile);

    auto* layout = new QVBoxLayout(this);
    // The right margin is short by barRoom, and the title row, the content and the button row each
    // add it back. Their right edges thus line up at outerMargin, while the scroll bar has room
    // beside the content.
    layout->setContentsMargins(outerMargin, AppTheme::Space::block, outerMargin - DialogScroll::barRoom,
                               AppTheme::Space::block);
    layout->setSpacing(AppTheme::Space::section);

    const QString title = ::tr(QStringLiteral("customize_product")) + QLatin1Char(' ') + product.name;
    QHBoxLayout* head = DialogTitleRow::create(
        this, title, QStringLiteral("customClose"), theme, AppTheme::Type::heading, [this] { done(); },
        AppTheme::Size::touch);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    layout->addLayout(head);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("customContent"));
    auto* sections = new QVBoxLayout(m_content);
    sections->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    sections->setSpacing(AppTheme::Space::xl);
    if (!m_choice.sizes.isEmpty())
        sections->addWidget(buildSizes(m_content));
    // Groups must be built in index order, because buildGroup appends to m_rows and refresh takes
    // the position there as the group's index.
    for (int g = 0; g < m_choice.groups.size(); ++g)
        sections->addWidget(buildGroup(g, m_content));
    sections->addStretch();

    // Its height is what the dialog gives it (see sizeHint), not what it asks for.
    m_scroll = DialogScroll::wrap(m_content, theme, QStringLiteral("customScroll"), this);
    DialogScroll::keepBarRoom(m_scroll);
    // With nothing to choose the scroll area is hidden, and sizeHint tests for that before it adds
    // the content's height.
    m_scroll->setVisible(!m_choice.sizes.isEmpty() || !m_choice.groups.isEmpty());
    layout->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    buttons->setSpacing(AppTheme::Space::md);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("customCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::textButton(cancel, theme, &AppTheme::textSecondary, AppTheme::Size::touch, AppTheme::Type::body);
    Look::keyRing(cancel, theme);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("customAdd"));
    m_add->setCursor(Qt::PointingHandCursor);
    Look::button(m_add, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::body);
    Look::keyRing(m_add, theme);
    // true is the answer that ask takes as accepted; one that converts to false counts as a
    // cancel.
    connect(m_add, &QPushButton::clicked, this, [this] { done(true); });
    buttons->addWidget(m_add);
    layout->addLayout(buttons);
    // The first choice; Enter there adds the product as chosen, as on Add.
    if (!m_chips.isEmpty())
        setFirstFocus(m_chips.first());
    else if (!m_rows.isEmpty() && !m_rows.first().isEmpty())
        setFirstFocus(m_rows.first().first());
    else
        setFirstFocus(m_add);

    // Sets the starting choice on the buttons and gives Add its text, which is empty until now.
    refresh();
}

QWidget* CustomizationDialog::buildSizes(QWidget* parent)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("customSizes"));
    Look::box(panel, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, AppTheme::Radius::control);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(AppTheme::Space::xxl, AppTheme::Space::xl, AppTheme::Space::xxl, AppTheme::Space::xxl);
    column->setSpacing(AppTheme::Space::lg);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(AppTheme::Space::sm);
    auto* icon = new QLabel(panel);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::sizes, 16, theme.accent));
    heading->addWidget(icon);
    heading->addWidget(
        capitals(::tr(QStringLiteral("size_variation")), AppTheme::Type::small, theme, &AppTheme::accent, panel));
    heading->addStretch();
    column->addLayout(heading);

    auto* chipBox = new QWidget(panel);
    auto* flow = new FlowLayout(chipBox, AppTheme::Space::lg, AppTheme::Space::md);
    const MoneyFormat money = m_state.money();
    for (int i = 0; i < m_choice.sizes.size(); ++i) {
        const ProductSize& size = m_choice.sizes[i];
        auto* chip = new QPushButton(
            Look::buttonLabel(size.name + QStringLiteral(" (") + money.formatPrice(size.price) + QLatin1Char(')')),
            chipBox);
        chip->setObjectName(QStringLiteral("customSize_") + size.id);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(AppTheme::Size::touch);
        Look::choiceChip(chip, theme);
        // The chosen chip's text is bolder: keep room for it so that choosing clips nothing.
        chip->ensurePolished();
        QFont bold = chip->font();
        bold.setWeight(QFont::Bold);
        const int boldWidth =
            QFontMetrics(bold).horizontalAdvance(chip->text()) + 2 * (AppTheme::Space::xxl + 1) + AppTheme::Space::xs;
        chip->setMinimumWidth(qMax(chip->sizeHint().width(), boldWidth));
        // A checkable button has already flipped itself when clicked arrives. refresh then sets
        // each chip from m_choice, which also clears the chip chosen before.
        connect(chip, &QPushButton::clicked, this, [this, i] {
            m_choice.chooseSize(i);
            refresh();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chipBox);
    return panel;
}

QWidget* CustomizationDialog::buildGroup(int groupIndex, QWidget* parent)
{
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    const ProductModifierGroup& group = m_choice.groups[groupIndex];
    // Decides the badge's text and colour and also the kind of mark: rows of a required group get
    // a radio mark, the others a check box.
    const bool required = CustomizationChoice::isRequired(group);

    auto* panel = new QFrame(parent);
    const QString name = QStringLiteral("customGroup%1").arg(groupIndex);
    panel->setObjectName(name);
    Look::box(panel, theme, &AppTheme::inputFill, &AppTheme::panelBorder, 1, AppTheme::Radius::control);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(AppTheme::Space::md, AppTheme::Space::xl, AppTheme::Space::md, AppTheme::Space::md);
    column->setSpacing(AppTheme::Space::xs);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(AppTheme::Space::sm, 0, AppTheme::Space::sm, AppTheme::Space::xs);
    auto* title = capitals(group.name, AppTheme::Type::label, theme, &AppTheme::title, panel);
    // The title wraps and takes the spare width, while the badge, aligned to the top, stays level
    // with its first line.
    title->setWordWrap(true);
    heading->addWidget(title, 1);
    const QColor badgeInk = required ? theme.requiredInk : theme.optionalInk;
    auto* badge = new QLabel(::tr(required ? QStringLiteral("required") : QStringLiteral("optional")), panel);
    badge->setObjectName(name + QStringLiteral("Badge"));
    Look::chipLabel(badge, badgeInk, AppTheme::tinted(badgeInk, AppTheme::Tint::soft), AppTheme::Type::small,
                    AppTheme::Weight::bold, AppTheme::Radius::small, AppTheme::Space::xxs, AppTheme::Space::md);
    heading->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(heading);

    const MoneyFormat money = m_state.money();
    QList<OptionRow*> rows;
    for (int o = 0; o < group.options.size(); ++o) {
        const ProductModifierOption& option = group.options[o];
        // A price of 0 or less gives an empty string, for which OptionRow neither reserves nor
        // draws a price line.
        const QString price = option.price > 0 ? QStringLiteral("+") + money.formatPrice(option.price) : QString();
        auto* row = new OptionRow(required, option.name, price, dark, panel);
        row->setObjectName(QStringLiteral("customOption_") + option.id);
        // Captures the two indexes rather than the local references, which end with this method.
        // As with the chips, refresh overrides the row's own flip with what m_choice says.
        connect(row, &QAbstractButton::clicked, this, [this, groupIndex, o] {
            m_choice.tapOption(groupIndex, o);
            refresh();
        });
        column->addWidget(row);
        rows.append(row);
    }
    // Appended even when the group has no options, so that later groups keep their index in
    // m_rows.
    m_rows.append(rows);
    return panel;
}

// Copies one way, from m_choice to the widgets. setChecked does not emit clicked, so the handlers
// that call this are not run again, and every change to m_choice has to be followed by a call.
void CustomizationDialog::refresh()
{
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(m_choice.isSizeChosen(i));
    for (int g = 0; g < m_rows.size(); ++g)
        for (int o = 0; o < m_rows[g].size(); ++o)
            m_rows[g][o]->setChecked(m_choice.isOptionOn(g, o));
    // The product's own price goes in as the base, and the sum is worked out afresh on each call,
    // so the amount on Add follows every tap.
    const QString price = m_state.money().formatPrice(m_choice.price(m_product.price));
    m_add->setText(
        Look::buttonLabel(::tr(QStringLiteral("add_to_order")) + QStringLiteral(" (") + price + QLatin1Char(')')));
}

QSize CustomizationDialog::windowSize() const
{
    // ask creates the dialog without a parent, so the fixed size below serves until it has one.
    if (const QWidget* host = parentWidget())
        return host->size();
    return {1024, 768};
}

QSize CustomizationDialog::sizeHint() const
{
    const QSize window = windowSize();
    const bool landscape = window.width() > window.height();
    // A landscape window 1280 wide gives 960. An upright or square one gives 92 percent, 552 for a
    // width of 600, unless the section margin on both sides leaves less.
    const int width = landscape ? qRound(window.width() * 0.75)
                                : qMin(qRound(window.width() * 0.92), window.width() - 2 * AppTheme::Space::section);
    // The title and the buttons (the scroll area asks for nothing) plus the choices, which
    // scroll beyond three quarters of the window's height.
    int height = DialogScroll::heightAt(layout(), width);
    // isHidden is true only after an explicit hide. isVisible would also be false before the
    // dialog is shown, when its size is already needed, and the choices would then be left out.
    if (!m_scroll->isHidden()) {
        const QMargins margins = layout()->contentsMargins();
        const int contentWidth = width - margins.left() - margins.right();
        const int content = DialogScroll::heightAt(m_content->layout(), contentWidth);
        // In a window 800 high the limit is 600: content of 250 counts in full, content of 900
        // counts as 600 and scrolls.
        height += qMin(content, qRound(window.height() * 0.75));
    }
    // The last limit covers the title and buttons too, so the dialog keeps the page margin above
    // and below in a low window.
    return {width, qMin(height, window.height() - 2 * AppTheme::Space::page)};
}

bool CustomizationDialog::acceptByKey()
{
    // The focused button comes first: once it has taken the key, going on to done(true) would add
    // the product as well. The return value tells the caller whether the key was used, which it is
    // not while Add is disabled.
    if (pressFocusedButton())
        return true;
    if (!m_add->isEnabled())
        return false;
    done(true);
    return true;
}

bool CustomizationDialog::rejectByKey()
{
    // Ends the dialog as the Cancel button does, and the key always counts as used.
    done();
    return true;
}

// Reads m_choice rather than the buttons, so it does not depend on refresh having run.
CustomizationResult CustomizationDialog::result() const { return {m_choice.size, m_choice.modifiers()}; }

QCoro::Task<std::optional<CustomizationResult>> CustomizationDialog::ask(QWidget* anchor, PosState& state,
                                                                         const Product& product,
                                                                         const QList<ProductSize>& sizes,
                                                                         const QList<ProductModifierGroup>& groups)
{
    // Tested before the dialog is created, so the early return leaves nothing behind.
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return std::nullopt;
    // The dialog may be destroyed while the coroutine waits. QPointer then turns null, where a
    // plain pointer would dangle.
    QPointer<CustomizationDialog> dialog = new CustomizationDialog(state, product, sizes, groups);
    const QVariant answer = co_await stack->openModal(dialog, true);
    // The pointer has to be tested before result() is called on it. An empty QVariant converts to
    // false and so ends as a cancel, with no result.
    if (!dialog || !answer.toBool())
        co_return std::nullopt;
    const CustomizationResult chosen = dialog->result();
    co_return chosen;
}
