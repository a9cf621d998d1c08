/*
 * Builds the sale page's header once in the constructor and afterwards changes only what is shown.
 * Most clicks leave as signals, while the theme button toggles the setting itself. refresh()
 * compares dark mode and language with the values it applied last, restyles when the first differs
 * and retranslates when the second does. Other steps clear the remembered language to force new
 * texts, and retranslate() ends in applyCompact(), so the mode flags take effect on the same path.
 */
#include "screens/sale/sale_app_bar.h"

#include "l10n/app_localizations.h"
#include "printing/printer_channel.h"
#include "shell/log_categories.h"
#include "state/notification_center/notification_center.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/brand_bar.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

using T = AppTheme;

namespace {
constexpr int iconSize = 24;

QToolButton* barButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setMinimumSize(T::Size::touch, T::Size::touch);
    button->setIconSize(QSize(iconSize, iconSize));
    Look::enterPresses(button);
    return button;
}
} // namespace

SaleAppBar::SaleAppBar(PosState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("saleAppBar"));
    setFixedHeight(barHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(T::Space::md, 0, T::Space::md, 0);
    row->setSpacing(0);

    m_logo = barButton(QStringLiteral("saleLogo"), this);
    connect(m_logo, &QToolButton::clicked, this, &SaleAppBar::drawerRequested);
    row->addWidget(m_logo);
    m_menu = barButton(QStringLiteral("saleMenuButton"), this);
    connect(m_menu, &QToolButton::clicked, this, &SaleAppBar::drawerRequested);
    // Logo and menu button send the same signal; refresh() shows one or the other, depending on
    // the attendance mode.
    m_menu->hide();
    row->addWidget(m_menu);
    row->addSpacing(5);

    m_title = barButton(QStringLiteral("saleTitle"), this);
    m_title->setText(QStringLiteral("KIRRALO"));
    // On an attendance station the title is just a name, so a click on it asks for nothing.
    connect(m_title, &QToolButton::clicked, this, [this] {
        if (!m_attendance)
            emit reloadRequested();
    });
    row->addWidget(m_title);
    row->addStretch(1);

    m_orderPass = barButton(QStringLiteral("orderPassButton"), this);
    connect(m_orderPass, &QToolButton::clicked, this, &SaleAppBar::orderPassRequested);
    row->addWidget(m_orderPass);
    row->addSpacing(T::Space::md);
    m_membership = barButton(QStringLiteral("membershipButton"), this);
    connect(m_membership, &QToolButton::clicked, this, &SaleAppBar::membershipRequested);
    row->addWidget(m_membership);
    row->addSpacing(T::Space::md);

    m_bell = barButton(QStringLiteral("notificationsButton"), this);
    connect(m_bell, &QToolButton::clicked, this, &SaleAppBar::notificationsRequested);
    // A child of the bell and not an item of the row, so refresh() has to place it by hand.
    m_badge = new QLabel(m_bell);
    m_badge->setObjectName(QStringLiteral("unreadBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    // Mouse events pass through to the bell beneath, so a tap on the number counts as a tap on the
    // bell.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_bell);

    row->addSpacing(T::Space::xs);
    m_languageChooser = new LanguageSelectorWidget(state, true, this);
    row->addWidget(m_languageChooser);
    row->addSpacing(T::Space::xs);
    m_theme = barButton(QStringLiteral("themeButton"), this);
    connect(m_theme, &QToolButton::clicked, this, [this] { m_state.settings().toggleTheme(); });
    row->addWidget(m_theme);
    m_lockout = barButton(QStringLiteral("lockoutButton"), this);
    connect(m_lockout, &QToolButton::clicked, this, &SaleAppBar::lockoutRequested);
    row->addWidget(m_lockout);
    m_minimize = barButton(QStringLiteral("minimizeButton"), this);
    connect(m_minimize, &QToolButton::clicked, this, &SaleAppBar::minimizeRequested);
    row->addWidget(m_minimize);
    m_exit = barButton(QStringLiteral("exitAppButton"), this);
    connect(m_exit, &QToolButton::clicked, this, &SaleAppBar::exitRequested);
    row->addWidget(m_exit);

    // Has to come last, since refresh() uses the widgets built above. m_darkState starts at -1,
    // which equals neither 0 nor 1, so this first call sets the icons and styles in either mode.
    refresh();
}

void SaleAppBar::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    applyCompact();
}

void SaleAppBar::setAttendance(bool attendance)
{
    if (m_attendance == attendance)
        return;
    m_attendance = attendance;
    // With the remembered language gone, refresh() sees a difference and runs retranslate(), which
    // sets the new title and, through applyCompact(), hides or shows the five controls on the
    // right.
    m_language.clear(); // the title follows the mode
    refresh();
    // refresh() asks for a repaint only when the theme changed, yet the background also differs
    // between the two modes.
    update();
}

void SaleAppBar::applyCompact()
{
    // Both flags are tested together, so leaving compact mode does not bring these controls back
    // on an attendance station. The casts give the list one element type, which the loop needs.
    for (QWidget* w :
         {static_cast<QWidget*>(m_languageChooser), static_cast<QWidget*>(m_theme), static_cast<QWidget*>(m_lockout),
          static_cast<QWidget*>(m_minimize), static_cast<QWidget*>(m_exit)})
        w->setVisible(!m_compact && !m_attendance);
    const Qt::ToolButtonStyle style = m_compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon;
    m_orderPass->setToolButtonStyle(style);
    m_membership->setToolButtonStyle(style);
}

void SaleAppBar::setMembershipAvailable(bool available)
{
    m_membershipAvailable = available;
    refresh();
}

void SaleAppBar::refresh()
{
    const TerminalSettings& settings = m_state.settings();
    m_orderPass->setVisible(settings.enablePrintOrderPass && !m_attendance);
    m_membership->setVisible(settings.enableMembershipCard && m_membershipAvailable && !m_attendance);
    m_bell->setVisible(!m_attendance);
    m_logo->setVisible(!m_attendance);
    m_menu->setVisible(m_attendance);

    const int unread = m_state.notifications().unreadNotificationCount();
    m_badge->setVisible(unread > 0);
    // An unchanged number skips the new layout. At zero the badge is hidden but keeps its text, so
    // the same count coming back needs no work either.
    if (unread > 0 && m_badge->text() != QString::number(unread)) {
        m_badge->setText(QString::number(unread));
        m_badge->adjustSize();
        const int side = qMax(16, m_badge->sizeHint().width());
        // The right edge stays 2 px inside a button of touch width, and a longer number grows to
        // the left: a side of 16 starts at touch - 18, a side of 22 at touch - 24.
        m_badge->setGeometry(T::Size::touch - side - 8 + 6, 8, side, 16);
    }

    // Icons are pixmaps drawn in a fixed ink, so a change of mode means making each of them again.
    if (m_darkState != int(settings.isDarkMode)) {
        m_darkState = int(settings.isDarkMode);
        const AppTheme& theme = T::forMode(settings.isDarkMode);
        const QColor ink = theme.onBrand;
        m_logo->setIcon(BrandBar::mark(36, theme));
        // The logo is larger than the icon size barButton() gave it; without this Qt would scale
        // it down to 24.
        m_logo->setIconSize(QSize(36, 36));
        Look::saleAppBar(this, theme);
        Look::keyRing(m_logo, theme); // the keyboard's way to the drawer, in a wide window or narrow
        Look::keyRing(m_menu, theme);
        Look::chipLabel(m_badge, theme, &AppTheme::onBrand, &AppTheme::promotion, 9, T::Weight::bold, 8, 0, 3);
        m_orderPass->setIcon(AppIcons::pixmap(AppIcons::Kind::qrCode, 18, ink));
        m_membership->setIcon(AppIcons::pixmap(AppIcons::Kind::membershipCard, 18, ink));
        m_bell->setIcon(AppIcons::pixmap(AppIcons::Kind::bell, iconSize, ink));
        m_menu->setIcon(AppIcons::pixmap(AppIcons::Kind::menu, iconSize, ink));
        // Shows the mode a click leads to, not the current one: the light icon while dark is on.
        // The tooltip follows the same rule.
        m_theme->setIcon(AppIcons::pixmap(settings.isDarkMode ? AppIcons::Kind::lightMode : AppIcons::Kind::darkMode,
                                          iconSize, ink));
        m_lockout->setIcon(AppIcons::pixmap(AppIcons::Kind::lock, iconSize, ink));
        m_minimize->setIcon(AppIcons::pixmap(AppIcons::Kind::minimize, iconSize, ink));
        m_exit->setIcon(AppIcons::pixmap(AppIcons::Kind::power, iconSize, ink));
        m_language.clear(); // the theme button's tooltip follows the mode
        update();
    }
    // Stands after the theme block, because that block clears m_language to have the texts redone
    // in this same call.
    if (m_language != settings.selectedLanguage) {
        m_language = settings.selectedLanguage;
        retranslate();
    }
}

void SaleAppBar::retranslate()
{
    m_title->setText(m_attendance ? ::tr(QStringLiteral("business_type_attendance_tracker"))
                                  : QStringLiteral("KIRRALO"));
    const QString orderPass = ::tr(QStringLiteral("print_order_pass")).toUpper();
    // The button text goes through Look::buttonLabel, while the tooltip takes the caption as it
    // is; in compact mode the tooltip is what still names the icon.
    m_orderPass->setText(Look::buttonLabel(orderPass));
    m_orderPass->setToolTip(orderPass);
    const QString membership = ::tr(QStringLiteral("membership_card")).toUpper();
    m_membership->setText(Look::buttonLabel(membership));
    m_membership->setToolTip(membership);
    m_theme->setToolTip(
        ::tr(m_state.settings().isDarkMode ? QStringLiteral("switch_light") : QStringLiteral("switch_dark")));
    m_lockout->setToolTip(::tr(QStringLiteral("lockout")));
    m_minimize->setToolTip(::tr(QStringLiteral("minimize_app")));
    m_exit->setToolTip(::tr(QStringLiteral("exit_app")));
    // setCompact() returns early when nothing changes, so a bar that starts wide gets its button
    // style from here; without it the two text buttons would keep Qt's icon-only default.
    applyCompact();
}

void SaleAppBar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    QPainter p(this);
    if (m_attendance) {
        p.fillRect(rect(), theme.barStart);
        return;
    }
    // Spans the current width, so both end colours stay at the edges after a resize.
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, theme.barStart);
    gradient.setColorAt(1, theme.barEnd);
    p.fillRect(rect(), gradient);
}

// Static and using no member, so the wait for the host does not depend on a bar that still exists.
QCoro::Task<void> SaleAppBar::minimizeApp(Messenger* messenger)
{
    // A host that cannot minimise leaves the window as it is: closing the till instead would
    // lose the cashier's screen for a button meant to tuck it away.
    try {
        co_await PrinterChannel::minimizeApp(messenger);
    } catch (const std::exception& error) {
        qCWarning(lcUi).noquote() << QStringLiteral("[SaleAppBar] minimizeApp failed: ")
                + QString::fromUtf8(error.what());
    }
}
