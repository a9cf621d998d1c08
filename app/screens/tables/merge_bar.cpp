/*
 * Leads the user through a table merge in two steps and reports how the merge ended. The store
 * holds the step and the chosen tables; the bar's two buttons change them, and the store's change
 * signal brings refresh() round to redraw texts, enabled buttons and visibility. While an ancestor
 * is hidden the redraw is put off and marked stale for the next show event. The merge runs as a
 * coroutine that touches the store and toasts but not the bar.
 */
#include "screens/tables/merge_bar.h"

#include "l10n/app_localizations.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MergeBar::MergeBar(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("mergeBar"));
    setAttribute(Qt::WA_StyledBackground);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 16, 12);
    layout->setSpacing(12);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("mergeBarTitle"));
    texts->addWidget(m_title);
    m_status = new ElidedLabel(this);
    m_status->setObjectName(QStringLiteral("mergeBarStatus"));
    texts->addWidget(m_status);
    layout->addLayout(texts, 1);

    m_textButton = new QPushButton(this);
    m_textButton->setObjectName(QStringLiteral("mergeBarTextButton"));
    m_textButton->setCursor(Qt::PointingHandCursor);
    connect(m_textButton, &QPushButton::clicked, this, &MergeBar::onTextButton);
    layout->addWidget(m_textButton);

    m_mainButton = new QPushButton(this);
    m_mainButton->setObjectName(QStringLiteral("mergeBarMainButton"));
    m_mainButton->setCursor(Qt::PointingHandCursor);
    connect(m_mainButton, &QPushButton::clicked, this, &MergeBar::onMainButton);
    layout->addWidget(m_mainButton);

    // The signal reports later changes only, so the first state is drawn by hand.
    connect(&m_state, &PosState::changed, this, &MergeBar::refresh);
    refresh();
}

void MergeBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void MergeBar::refresh()
{
    // Inside a put-away floor plan a cart change costs nothing; showing it catches up.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Both flags together mean a widget hidden on purpose; a new window not yet shown has just
        // the hidden one and is still drawn. The walk starts at the parent, so the bar's own
        // hiding does not stop the refresh that brings it back.
        if (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden)) {
            // Visibility is kept current even here: a bar left explicitly hidden would get no show
            // event when its ancestor appears, and would never catch up.
            setVisible(m_state.tables().isMergingTables());
            m_stale = true;
            return;
        }
    }
    // Cleared before setVisible() below, which can deliver the show event at once and would
    // otherwise start a second refresh.
    m_stale = false;
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    Look::topBar(this, theme);
    Look::text(m_title, theme, AppTheme::Type::lead, &AppTheme::title, AppTheme::Weight::bold);

    const bool target = m_state.tables().isSelectingMergeTarget();
    QString status;
    bool chosen = false;
    if (!target) {
        m_title->setText(::tr(QStringLiteral("merge_tables_select_sources")));
        // An empty choice keeps the next step disabled; with tables A1 and A2 the status detail
        // reads "A1, A2".
        chosen = !m_state.tables().mergeSourceTables().isEmpty();
        if (chosen) {
            QStringList names;
            for (const TableModel& table : m_state.tables().mergeSourceTables())
                names << table.name;
            status = ShownText::withDetail(::tr(QStringLiteral("sources_selected")), names.join(QStringLiteral(", ")));
        } else {
            status = ::tr(QStringLiteral("select_source_tables"));
        }
        m_textButton->setText(Look::buttonLabel(::tr(QStringLiteral("cancel"))));
        m_mainButton->setText(Look::buttonLabel(::tr(QStringLiteral("next_select_target"))));
        m_mainButton->setEnabled(chosen);
    } else {
        m_title->setText(::tr(QStringLiteral("merge_tables_select_target")));
        chosen = m_state.tables().mergeTargetTable().has_value();
        status = chosen ? ShownText::withDetail(::tr(QStringLiteral("consolidate_sources_into_target")),
                                                m_state.tables().mergeTargetTable()->name)
                        : ::tr(QStringLiteral("select_target_table_hint"));
        m_textButton->setText(Look::buttonLabel(::tr(QStringLiteral("back"))));
        m_mainButton->setText(Look::buttonLabel(::tr(QStringLiteral("confirm_merge"))));
        // Locked during a run as well, so a second tap cannot start another merge.
        m_mainButton->setEnabled(chosen && !m_state.tables().isMergeRunning());
    }
    // Locked in both steps while a merge runs, so the bar cannot change step or cancel under it.
    m_textButton->setEnabled(!m_state.tables().isMergeRunning());
    m_status->setText(status);
    m_status->setToolTip(status);
    Look::text(m_status, theme, AppTheme::Type::label, chosen ? &AppTheme::accent : &AppTheme::bodyMedium,
               chosen ? AppTheme::Weight::semiBold : AppTheme::Weight::regular);

    Look::textButton(m_textButton, theme, &AppTheme::accent, AppTheme::Size::touch, AppTheme::Type::bodyStrong);
    Look::button(m_mainButton, theme, Look::Button::primary);

    setVisible(m_state.tables().isMergingTables());
}

void MergeBar::onTextButton()
{
    // Steps back one stage at a time: from the target to the sources, and from the sources out of
    // merge mode.
    if (m_state.tables().isSelectingMergeTarget())
        m_state.tables().backToSelectingMergeSources();
    else
        m_state.tables().cancelMergingTables();
}

void MergeBar::onMainButton()
{
    if (!m_state.tables().isSelectingMergeTarget()) {
        m_state.tables().startSelectingMergeTarget();
        return;
    }
    // Not awaited: the task starts at once and carries on after the returned handle is dropped.
    runMerge(&m_state);
}

QCoro::Task<void> MergeBar::runMerge(QPointer<PosState> state)
{
    if (!state)
        co_return;
    ToastService::info(::tr(QStringLiteral("merging_tables")));
    QString failure;
    // Kept apart from the text, since an exception may carry an empty message.
    bool failed = false;
    bool merged = false;
    try {
        merged = co_await state->tables().mergeSelectedTablesAndCheckout();
    } catch (const std::exception& error) {
        failed = true;
        // "Exception: table busy" is shown as "table busy".
        failure = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    // The store may have gone while the merge was suspended; then no outcome is shown.
    if (!state)
        co_return;
    if (failed)
        ToastService::error(
            ShownText::withDetail(::tr(QStringLiteral("failed_merge_tables")), ShownText::message(failure)));
    else if (merged)
        ToastService::success(::tr(QStringLiteral("tables_merged_success")));
}
