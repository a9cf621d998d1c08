/*
 * Covers the sale with a tinted layer while an order is being read and, if the read fails, offers
 * to retry or dismiss it. refresh() derives the mode from the active order and settings, and
 * updates the cards only when something they show has changed. The buttons merely call the active
 * order; they do not touch the layer, so refresh() must run after the order's state changes for
 * the result to appear. Nothing here subscribes to those changes. Painting and key handling follow
 * the mode that refresh() last stored.
 */
#include "screens/sale/order_load_overlay.h"

#include "l10n/app_localizations.h"
#include "screens/sale/pos_screen.h"
#include "state/active_order/active_order.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

// Builds both cards without texts or final colours; refresh() and applyTheme() supply them, so
// that language and theme can change later. Both cards sit in the same grid cell, and refresh()
// makes one of them visible at a time.
OrderLoadOverlay::OrderLoadOverlay(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("orderLoadOverlay"));
    // The layer itself takes the taps meant for what lies below it.
    setAttribute(Qt::WA_NoMousePropagation);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(T::Space::page, T::Space::page, T::Space::page, T::Space::page);

    m_loadingCard = new QWidget(this);
    m_loadingCard->setObjectName(QStringLiteral("orderLoadingCard"));
    m_loadingCard->setAttribute(Qt::WA_StyledBackground);
    auto* loadingRow = new QHBoxLayout(m_loadingCard);
    loadingRow->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::section);
    loadingRow->setSpacing(T::Space::xl);
    m_spinner = new BusySpinner(22, T::light().primary, m_loadingCard);
    loadingRow->addWidget(m_spinner);
    auto* loadingTexts = new QVBoxLayout;
    loadingTexts->setSpacing(T::Space::xs);
    m_loadingText = new QLabel(m_loadingCard);
    loadingTexts->addWidget(m_loadingText);
    // Said before the read gives up; the failure card's Retry follows if it does.
    m_slow = new SlowWaitLine(QString(), m_loadingCard);
    loadingTexts->addWidget(m_slow);
    loadingRow->addLayout(loadingTexts);
    grid->addWidget(m_loadingCard, 0, 0, Qt::AlignCenter);

    m_errorCard = new QWidget(this);
    m_errorCard->setObjectName(QStringLiteral("orderLoadErrorCard"));
    m_errorCard->setAttribute(Qt::WA_StyledBackground);
    m_errorCard->setFixedWidth(380);
    auto* column = new QVBoxLayout(m_errorCard);
    column->setContentsMargins(T::Space::page, T::Space::page, T::Space::page, T::Space::block);
    column->setSpacing(T::Space::xl);
    m_errorIcon = new QLabel(m_errorCard);
    m_errorIcon->setFixedSize(56, 56);
    m_errorIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorIcon, 0, Qt::AlignHCenter);
    m_errorTitle = new QLabel(m_errorCard);
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorTitle->setWordWrap(true);
    column->addWidget(m_errorTitle);
    m_errorText = new QLabel(m_errorCard);
    m_errorText->setObjectName(QStringLiteral("orderLoadErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    column->addWidget(m_errorText);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::xl);
    m_dismiss = new QPushButton(m_errorCard);
    m_dismiss->setObjectName(QStringLiteral("orderLoadDismiss"));
    m_retry = new QPushButton(m_errorCard);
    m_retry->setObjectName(QStringLiteral("orderLoadRetry"));
    buttons->addWidget(m_dismiss, 1);
    buttons->addWidget(m_retry, 1);
    column->addSpacing(T::Space::xs);
    column->addLayout(buttons);
    grid->addWidget(m_errorCard, 0, 0, Qt::AlignCenter);

    connect(m_dismiss, &QPushButton::clicked, this, [this] { m_state.order().dismissOrderLoadError(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state.order().retryOrderLoad(); });
    // Starts hidden, so the layer takes no taps until refresh() finds something to show.
    hide();
}

// Can be called as often as the state changes: it works out mode and text first and returns early
// if the result is already on screen.
void OrderLoadOverlay::refresh()
{
    const ActiveOrder& order = m_state.order();
    Mode mode = Mode::none;
    // Loading is tested first, so a retry under way shows the loading card even if an earlier
    // error is still set. An error that cannot be retried leaves the mode at none, and this layer
    // stays hidden.
    if (order.isLoadingOrder())
        mode = Mode::loading;
    else if (order.orderLoadError() && order.canRetryOrderLoad())
        mode = Mode::failed;
    // Placed before the early return below, so the slow-wait line is told the loading state on
    // each refresh, even when the cards stay as they are.
    m_slow->follow(mode == Mode::loading);

    // A read that got no answer says so in the cashier's words; a refusal shows its own reason.
    const bool silent = mode == Mode::failed && order.orderLoadTimedOut();
    // Dereferencing the error relies on the mode: failed is chosen only when orderLoadError()
    // holds a value.
    const QString detail = mode != Mode::failed ? QString()
        : silent                                ? ::tr(QStringLiteral("back_office_no_answer"))
                                                : order.orderLoadError()->trimmed();
    // Joins all that the cards depend on. With language "en" in dark mode and no detail, the key
    // is the mode's number followed by "end". The language must be part of it, or switching
    // language while loading would leave the old texts.
    const QString key = QString::number(int(mode)) + m_state.settings().selectedLanguage
        + (m_state.settings().isDarkMode ? QStringLiteral("d") : QStringLiteral("l")) + detail;
    // Skipping an unchanged state also means the focus is not moved to Retry again on later
    // refreshes of the same failure.
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    m_mode = mode;
    setVisible(mode != Mode::none);
    if (mode == Mode::none)
        return;
    // Siblings created or raised since the last showing would otherwise lie above the layer.
    raise();
    m_loadingCard->setVisible(mode == Mode::loading);
    m_errorCard->setVisible(mode == Mode::failed);
    // Comes before the error text is measured below, so the metrics are those of the styled label.
    applyTheme();
    // The card covers the sale: a keyboard that was on the sale goes to Retry, not under the card.
    QWidget* sale = parentWidget();
    // Climbs to the enclosing sale screen; `sale` ends as null if there is none, and then Retry
    // takes the focus only when the window has no focus widget.
    while (sale && !qobject_cast<PosScreen*>(sale))
        sale = sale->parentWidget();
    const QWidget* focus = window()->focusWidget();
    // Focus held outside the sale screen, such as in a dialog above it, is left alone. The loading
    // card never takes focus.
    if (mode == Mode::failed && (!focus || (sale && sale->isAncestorOf(focus))))
        m_retry->setFocus(Qt::OtherFocusReason);
    m_loadingText->setText(::tr(QStringLiteral("loading_order_details")));
    m_slow->setText(::tr(QStringLiteral("startup_waiting_title")));
    m_errorTitle->setText(::tr(QStringLiteral("failed_to_load_order_details")));
    // At most two lines of the back office's text: the card must not grow with it.
    const QFontMetrics metrics(m_errorText->font());
    // The limit is twice the card's inner width less 24 pixels, as word wrap seldom fills the
    // first line completely. With a page margin of 24, say, a line is 332 wide and the limit 640.
    // The app's own no-answer text is shown uncut.
    m_errorText->setText(silent ? detail
                                : metrics.elidedText(detail, Qt::ElideRight, (380 - 2 * T::Space::page) * 2 - 24));
    // A refusal whose reason is blank after trimming shows the title alone, without an empty gap
    // below it.
    m_errorText->setVisible(!detail.isEmpty());
    m_dismiss->setText(Look::buttonLabel(::tr(QStringLiteral("dismiss"))));
    m_retry->setText(Look::buttonLabel(::tr(QStringLiteral("retry"))));
    // The tint depends on mode and theme, so the layer itself must be repainted too.
    update();
}

// Restyles both cards, including the hidden one, from the present mode. The spinner colour and the
// icons are drawn in fixed colours, so they have to be made anew for each theme.
void OrderLoadOverlay::applyTheme()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    m_spinner->setColor(theme.primary);
    Look::box(m_loadingCard, theme, &AppTheme::card, &AppTheme::panelBorder, T::Tint::half, 1, T::Radius::tile);
    Look::box(m_errorCard, theme, &AppTheme::card, &AppTheme::promotion, T::Tint::half, 1, T::Radius::tile);
    Look::text(m_loadingText, theme, T::Type::body, &AppTheme::title, T::Weight::semiBold);
    Look::text(m_slow, theme, T::Type::small, &AppTheme::textSecondary);
    Look::text(m_errorTitle, theme, T::Type::lead, &AppTheme::title, T::Weight::bold);
    Look::text(m_errorText, theme, T::Type::small, &AppTheme::textSecondary);
    m_errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::cloudOff, 30, theme.promotion));
    // 28 is half the icon's 56-pixel side, which makes its background a circle.
    Look::toneFill(m_errorIcon, theme, &AppTheme::promotion, 28);
    Look::button(m_dismiss, theme, Look::Button::secondary, T::Size::touch);
    Look::button(m_retry, theme, Look::Button::primary, T::Size::touch);
    Look::keyRing(m_retry, theme);
    m_retry->setIcon(AppIcons::pixmap(AppIcons::Kind::refresh, 18, theme.onBrand));
}

// Esc reaches this layer when a focused child, such as Retry, leaves the key unhandled. In failed
// mode it clicks Dismiss, so key and tap share one path; while loading it is passed on and cancels
// nothing.
void OrderLoadOverlay::keyPressEvent(QKeyEvent* event)
{
    if (m_mode == Mode::failed && event->key() == Qt::Key_Escape) {
        event->accept();
        m_dismiss->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrderLoadOverlay::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    QColor tint = theme.pageBackground;
    // A failure hides more of the sale than a load does: 15 % of what lies below shows through,
    // against 35 %.
    tint.setAlphaF(m_mode == Mode::failed ? 0.85 : 0.65);
    QPainter(this).fillRect(rect(), tint);
}
