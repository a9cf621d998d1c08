#include "screens/tables/merge_bar.h"

#include "l10n/app_localizations.h"
#include "screens/signin/signin_widgets.h"
#include "shell/app_theme.h"
#include "shell/toast_service.h"
#include "ui/app_style.h"
#include "state/pos_state.h"
#include "state/tables.h"
#include "state/terminal_settings.h"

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

    connect(&m_state, &PosState::changed, this, &MergeBar::refresh);
    refresh();
}

void MergeBar::refresh()
{
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    setStyleSheet(QStringLiteral("#mergeBar { background: %1; border-top: 1px solid %2; }")
                      .arg(AppStyle::rgba(theme.card), AppStyle::rgba(theme.divider)));
    m_title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;")
                               .arg(AppStyle::rgba(SigninColors::titleText(dark))));

    const bool target = m_state.tables().isSelectingMergeTarget;
    QString status;
    bool chosen = false;
    if (!target) {
        m_title->setText(::tr(QStringLiteral("merge_tables_select_sources")));
        chosen = !m_state.tables().mergeSourceTables.isEmpty();
        if (chosen) {
            QStringList names;
            for (const TableModel& table : m_state.tables().mergeSourceTables)
                names << table.name;
            status = ::tr(QStringLiteral("sources_selected")) + QLatin1Char(' ') + names.join(QStringLiteral(", "));
        } else {
            status = ::tr(QStringLiteral("select_source_tables"));
        }
        m_textButton->setText(SigninStyle::buttonLabel(::tr(QStringLiteral("cancel"))));
        m_mainButton->setText(SigninStyle::buttonLabel(::tr(QStringLiteral("next_select_target"))));
        m_mainButton->setEnabled(chosen);
    } else {
        m_title->setText(::tr(QStringLiteral("merge_tables_select_target")));
        chosen = m_state.tables().mergeTargetTable.has_value();
        status = chosen ? ::tr(QStringLiteral("consolidate_sources_into_target")) + QLatin1Char(' ')
                              + m_state.tables().mergeTargetTable->name
                        : ::tr(QStringLiteral("select_target_table_hint"));
        m_textButton->setText(SigninStyle::buttonLabel(::tr(QStringLiteral("back"))));
        m_mainButton->setText(SigninStyle::buttonLabel(::tr(QStringLiteral("confirm_merge"))));
        m_mainButton->setEnabled(chosen && !m_state.tables().isMergeRunning);
    }
    m_textButton->setEnabled(!m_state.tables().isMergeRunning);
    m_status->setText(status);
    m_status->setToolTip(status);
    const QColor statusInk = chosen ? SigninColors::accent(dark) : theme.bodyMedium;
    m_status->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: %1; color: %2;")
                                .arg(chosen ? 600 : 400)
                                .arg(AppStyle::rgba(statusInk)));

    m_textButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 14px; "
                                               "min-height: 44px; font-size: 15px; font-weight: 600; color: %1; }"
                                               "QPushButton:disabled { color: %2; }")
                                    .arg(AppStyle::rgba(SigninColors::accent(dark)), AppStyle::rgba(theme.bodyMedium)));
    m_mainButton->setStyleSheet(SigninStyle::button(SigninStyle::Button::primary, theme, 44, 15));

    setVisible(m_state.tables().isMergingTables);
}

void MergeBar::onTextButton()
{
    if (m_state.tables().isSelectingMergeTarget)
        m_state.tables().backToSelectingMergeSources();
    else
        m_state.tables().cancelMergingTables();
}

void MergeBar::onMainButton()
{
    if (!m_state.tables().isSelectingMergeTarget) {
        m_state.tables().startSelectingMergeTarget();
        return;
    }
    runMerge(&m_state);
}

QCoro::Task<void> MergeBar::runMerge(QPointer<PosState> state)
{
    if (!state)
        co_return;
    ToastService::info(::tr(QStringLiteral("merging_tables")));
    QString failure;
    bool failed = false;
    try {
        co_await state->tables().mergeSelectedTablesAndCheckout();
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromUtf8(error.what()).remove(QStringLiteral("Exception: "));
    }
    if (!state)
        co_return;
    if (failed)
        ToastService::error(::tr(QStringLiteral("failed_merge_tables")) + QStringLiteral(": ") + failure);
    else
        ToastService::success(::tr(QStringLiteral("tables_merged_success")));
}
