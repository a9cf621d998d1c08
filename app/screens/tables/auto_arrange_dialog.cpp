/*
 * Lets the user pick how many tables stand in a row, by chip or by minus and plus, and hands the
 * number to the table layout store on apply. Both ways of choosing go through setCount(), which
 * keeps the number in m_count and calls refresh(), so the chips, the figure and the minus button
 * agree. The constructor calls refresh() last because it uses widgets that the build functions
 * create. Until apply() runs the store is left alone, so cancelling has nothing to undo.
 */
#include "screens/tables/auto_arrange_dialog.h"

#include "l10n/app_localizations.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/table_layout_store/table_layout_store.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int choiceColumns = 3;

QPixmap drawIcon(bool grid, int size, const QColor& color)
{
    // The pixmap holds twice the logical size in pixels and carries that ratio, so the painter
    // below still works in logical units: a size of 24 gives 48 by 48 pixels, drawn with
    // coordinates from 0 to 24.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    if (grid) {
        // Four rounded cells, the floor plan's tiles in miniature.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // Two cells and the gap take 0.82 of the side, and start shares out the rest evenly. With
        // a size of 100 the cells are 36 wide and begin at 9 and 55, which leaves 9 free at either
        // edge.
        const qreal cell = s * 0.36, gap = s * 0.1, start = (s - 2 * cell - gap) / 2;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRoundedRect(QRectF(start + col * (cell + gap), start + row * (cell + gap), cell, cell), s * 0.07,
                                  s * 0.07);
    } else {
        QPen pen(color, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // The tick is one path rather than two lines, so that the pen's round join applies at its
        // corner.
        QPainterPath path;
        path.moveTo(s * 0.2, s * 0.53);
        path.lineTo(s * 0.42, s * 0.74);
        path.lineTo(s * 0.8, s * 0.3);
        p.drawPath(path);
    }
    return pixmap;
}

// The grid icon beside the title, and the hint under them.
void addHeading(QVBoxLayout* layout, const AppTheme& theme, QWidget* parent)
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto* icon = new QLabel(parent);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(drawIcon(true, AppTheme::Size::icon, theme.accent));
    Look::fill(icon, theme, &AppTheme::brandSoft, AppTheme::Radius::dialog);
    titleRow->addWidget(icon);
    auto* title = new QLabel(::tr(QStringLiteral("auto_arrange_layout")), parent);
    Look::text(title, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* hint = new QLabel(::tr(QStringLiteral("select_tables_per_row_hint")), parent);
    // The dialog's width is fixed, so a longer translation has to grow downwards.
    hint->setWordWrap(true);
    Look::text(hint, theme, AppTheme::Type::body, &AppTheme::bodyMedium);
    layout->addWidget(hint);
}
} // namespace

AutoArrangeDialog::AutoArrangeDialog(PosState& state, QWidget* parent)
    : ModalDialog(parent), m_state(&state), m_dark(state.settings().isDarkMode),
      m_count(state.tableLayouts().tablesPerRow)
{
    setObjectName(QStringLiteral("autoArrangeDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = AppTheme::forMode(m_dark);
    Look::dialogCard(this, theme);
    setFixedWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 22);
    layout->setSpacing(14);
    addHeading(layout, theme, this);
    layout->addLayout(buildChoices());
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    Look::fill(divider, theme, &AppTheme::cardBorder);
    layout->addWidget(divider);
    layout->addLayout(buildCustomCount(theme));
    layout->addSpacing(6);
    layout->addLayout(buildActions(theme));

    refresh();
}

// "Auto" and 2 to 10 tables a row, three to a line; refresh() marks the chosen one.
QLayout* AutoArrangeDialog::buildChoices()
{
    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(10);
    choices->setVerticalSpacing(10);
    // 0 stands for "Auto". 1 has no chip, though the minus button can reach it from 2.
    QList<int> counts{0};
    for (int n = 2; n <= 10; ++n)
        counts << n;
    for (int i = 0; i < counts.size(); ++i) {
        const int n = counts.at(i);
        const QString label = n == 0 ? ::tr(QStringLiteral("auto_default"))
                                     : QString::number(n) + QLatin1Char(' ') + ::tr(QStringLiteral("items_per_row"));
        auto* chip = new QPushButton(Look::buttonLabel(label), this);
        chip->setObjectName(QStringLiteral("choice%1").arg(n));
        chip->setCursor(Qt::PointingHandCursor);
        // n is captured by value, so each chip keeps its own count after the loop has moved on.
        connect(chip, &QPushButton::clicked, this, [this, n] { setCount(n); });
        // Chips fill the lines from left to right: index 4, which is count 5, lands in row 1,
        // column 1. The ten chips take four lines, the last holding one.
        choices->addWidget(chip, i / choiceColumns, i % choiceColumns);
        m_choices.append({n, chip});
    }
    return choices;
}

// Any other count, one step at a time.
QLayout* AutoArrangeDialog::buildCustomCount(const AppTheme& theme)
{
    auto* custom = new QHBoxLayout;
    custom->setSpacing(12);
    auto* customLabel = new QLabel(::tr(QStringLiteral("custom_count_colon")), this);
    Look::text(customLabel, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyLarge, AppTheme::Weight::semiBold);
    custom->addWidget(customLabel);
    custom->addStretch();
    m_minus = new QPushButton(QStringLiteral("\u2212"), this);
    m_minus->setObjectName(QStringLiteral("countMinus"));
    m_minus->setCursor(Qt::PointingHandCursor);
    Look::roundStepper(m_minus, theme, AppTheme::Size::touch - 8);
    // The lowest count reached here is 1. Stepping never leads down into 0, since that means
    // "Auto" and not a smaller number; the way back to it is its chip.
    connect(m_minus, &QPushButton::clicked, this, [this] {
        if (m_count >= 2)
            setCount(m_count - 1);
    });
    custom->addWidget(m_minus);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("countValue"));
    m_countLabel->setAlignment(Qt::AlignCenter);
    m_countLabel->setMinimumWidth(72);
    Look::text(m_countLabel, theme, AppTheme::Type::title, &AppTheme::title, AppTheme::Weight::bold);
    custom->addWidget(m_countLabel);
    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_plus->setObjectName(QStringLiteral("countPlus"));
    m_plus->setCursor(Qt::PointingHandCursor);
    Look::roundStepper(m_plus, theme, AppTheme::Size::touch - 8);
    // At maxCount a click changes nothing.
    connect(m_plus, &QPushButton::clicked, this, [this] {
        // From "Auto" the steps start at a middling grid rather than at one table per row.
        if (m_count == 0)
            setCount(5);
        else if (m_count < maxCount)
            setCount(m_count + 1);
    });
    custom->addWidget(m_plus);
    return custom;
}

// Cancel, and Apply Layout.
QLayout* AutoArrangeDialog::buildActions(const AppTheme& theme)
{
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("arrangeCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::touch, AppTheme::Type::bodyStrong);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    actions->addWidget(cancel);
    auto* applyButton = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("apply_layout"))), this);
    applyButton->setObjectName(QStringLiteral("arrangeApply"));
    applyButton->setCursor(Qt::PointingHandCursor);
    applyButton->setIcon(QIcon(drawIcon(false, AppTheme::Type::heading, theme.onBrand)));
    applyButton->setIconSize({18, 18});
    Look::button(applyButton, theme, Look::Button::primary, AppTheme::Size::touch, AppTheme::Type::bodyStrong);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    actions->addWidget(applyButton);
    return actions;
}

QCoro::Task<void> AutoArrangeDialog::openOver(QWidget* over, PosState* state)
{
    // Without a widget, a layer stack or a state the task ends at once and no dialog is made.
    LayerStack* stack = over ? LayerStack::of(over) : nullptr;
    if (!stack || !state)
        co_return;
    // The dialog is a child of the stack and may be destroyed with it during the wait. The
    // QPointer then turns null and the deletion below is skipped. Neither raw pointer argument is
    // used after the wait.
    QPointer<AutoArrangeDialog> dialog = new AutoArrangeDialog(*state, stack);
    co_await stack->openModal(dialog, true);
    if (dialog)
        dialog->deleteLater();
}

QString AutoArrangeDialog::appliedNotice(int count)
{
    const QString choice = count != 0
        ? QString::number(count) + QLatin1Char(' ') + ::tr(QStringLiteral("items_per_row"))
        : ::tr(QStringLiteral("auto_default"));
    return ::tr(QStringLiteral("tables_auto_arranged")) + QStringLiteral(" (") + choice + QLatin1Char(')');
}

// Takes the count as given, without a range check. The limits sit with the callers: minus acts
// only from 2 up, and plus only below maxCount.
void AutoArrangeDialog::setCount(int count)
{
    m_count = count;
    refresh();
}

void AutoArrangeDialog::refresh()
{
    const AppTheme& theme = AppTheme::forMode(m_dark);
    // A count without a chip, such as 1 or 12, leaves all of them unmarked, and only the figure
    // below tells the choice.
    for (const auto& [n, chip] : m_choices) {
        const bool marked = n == m_count;
        chip->setProperty("marked", marked);
        Look::markChip(chip, theme, marked);
    }
    m_countLabel->setText(m_count == 0 ? ::tr(QStringLiteral("auto")) : QString::number(m_count));
    // Off at 1, the smallest count, and at 0, where there is no number to lower.
    m_minus->setEnabled(m_count >= 2);
}

void AutoArrangeDialog::apply()
{
    // Both values are copied before done(), because ending the dialog lets openOver() go on and
    // delete it. After that call only these locals and static functions are used, no member.
    const int count = m_count;
    const QPointer<PosState> state = m_state;
    // "Auto" ends the dialog with the number 0, which is still a result, unlike the bare done() of
    // the cancel button.
    done(count);
    if (state)
        state->tableLayouts().setTableArrangementMode(TableArrangement::automatic, count); // not awaited: it notifies
    ToastService::info(appliedNotice(count));
}
