/*
 * Runs the PIN sign-in card. Keypad taps and hardware digits meet in _onKeypadTap, which edits
 * m_pin and queues _handleLogin at the fourth digit; that coroutine awaits the session's PIN login
 * and reports the outcome to the lockout object. Handlers change m_pin, m_isLoading or
 * m_errorMessage and then call rebuild, which pushes this state with the current theme and
 * language into the widgets. Sizes follow the window height through applySizing, which acts only
 * when the height enters another tier.
 */
#include "screens/signin/login_screen.h"

#include "l10n/app_localizations.h"
#include "screens/signin/exit_confirm_dialog.h"
#include "screens/signin/pin_display.h"
#include "screens/signin/pin_keypad.h"
#include "screens/signin/system_settings_detector.h"
#include "services/api_error.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/session/sign_in_lockout.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/centered_card_page.h"
#include "ui/kit/emblem_badge.h"
#include "ui/kit/error_box.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/language_selector_widget.h"
#include "ui/layer_stack.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gaps and sizes for windows of 950 and more, 750 to 950, 600 to 750 and under 600 pixels high.
struct Sizing {
    // Diameter of the badge; 0 hides it together with the gaps above and below it.
    int badge;
    int title;
    int subtitle;
    int gapLarge;
    int gapSmall;
    int pinBox;
    int pinHint;
    int keyFont;
    double keyAspect;
    int keySpacing;
    int cardPadding;
    int hint;
};

// The card keeps room for a two-line error box at every height, so 768 pixels (the low kiosk
// screens) must hold the card with it: the 750 to 950 row is drawn with tighter gaps.
using T = AppTheme;
// Indexed by the result of tierFor, so the rows must stay ordered from the tallest window to the
// lowest.
const Sizing kSizing[4] = {
    {92, T::Type::display, T::Type::bodyStrong, 26, 8, 64, T::Type::bodyStrong, 28, 1.2, 14, 32, T::Type::small},
    {72, T::Type::headline, T::Type::body, 12, 4, 56, T::Type::bodyStrong, 26, 1.6, 12, 24, T::Type::small},
    {60, T::Type::titleLarge, T::Type::label, 10, 4, 52, T::Type::body, 24, 2.0, 10, 20, T::Type::caption},
    {0, T::Type::title, T::Type::label, 8, 3, 46, T::Type::label, 22, 2.5, 8, 20, T::Type::caption},
};
constexpr int kErrorLines = 2;

// Each threshold belongs to the taller tier: 750 and 768 give 1, 749 gives 2, 599 gives 3.
int tierFor(int height)
{
    if (height >= 950)
        return 0;
    if (height >= 750)
        return 1;
    if (height >= 600)
        return 2;
    return 3;
}

// A widget, unlike a layout's spacer item, can be hidden and given a new fixed height later, which
// applySizing relies on.
QWidget* gap(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return w;
}

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }
} // namespace

void LoginScreen::setExitHandler(std::function<void()> handler)
{
    // The handler is one per process, not one per screen: exits confirmed through
    // ExitConfirmDialog elsewhere use it too.
    ExitConfirmDialog::setExitHandler(std::move(handler));
}

LoginScreen::LoginScreen(PosState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lockout(new SignInLockout(this))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The page takes the typed PIN but is no stop of Tab: the ring would go round the window.
    setFocusPolicy(Qt::ClickFocus);

    m_cardPage = new CenteredCardPage(380);
    // The detector takes the card page as its content, so the page is created first and only the
    // detector goes into the outer layout.
    m_detector = new SystemSettingsDetector(m_cardPage, state, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_detector);

    QFrame* card = m_cardPage->card();
    card->setObjectName(QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setSpacing(0);

    column->addLayout(buildTopRow(card));
    buildGreeting(column, card);
    buildPinEntry(column, card);
    column->addWidget(buildHint(card));

    connect(m_keypad, &PinKeypad::keyTapped, this, &LoginScreen::_onKeypadTap);
    connect(m_exit, &QToolButton::clicked, this, [this] { _confirmExit(); });
    connect(m_lockout, &SignInLockout::changed, this, &LoginScreen::onLockoutChanged);
    connect(&m_state, &PosState::changed, this, &LoginScreen::rebuild);
    // Must follow the building of all widgets and gaps, since it sizes them without null checks.
    // m_sizeTier starts at -1, so this first call always finds a new tier and sets every size.
    applySizing();
    rebuild();
}

// The language chooser on the left, the exit button on the right.
QLayout* LoginScreen::buildTopRow(QWidget* card)
{
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    m_language = new LanguageSelectorWidget(m_state, false, card);
    topRow->addWidget(m_language, 0, Qt::AlignLeft | Qt::AlignVCenter);
    topRow->addStretch();
    m_exit = new QToolButton(card);
    m_exit->setObjectName(QStringLiteral("exitButton"));
    m_exit->setCursor(Qt::PointingHandCursor);
    m_exit->setFixedSize(T::Size::touch, T::Size::touch);
    m_exit->setIconSize(QSize(T::Size::icon, T::Size::icon));
    m_exit->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::power, T::Size::icon, AppTheme::light().danger)));
    topRow->addWidget(m_exit, 0, Qt::AlignRight | Qt::AlignVCenter);
    return topRow;
}

// A gap whose height follows the window's size tier; applySizing sets them by their order.
void LoginScreen::addGap(QVBoxLayout* column, QWidget* card)
{
    QWidget* g = gap(card);
    column->addWidget(g);
    m_gaps.append(g);
}

// The badge, the title and the line that asks for the PIN.
void LoginScreen::buildGreeting(QVBoxLayout* column, QWidget* card)
{
    addGap(column, card); // 0: above the badge
    m_badge = new EmblemBadge(AppIcons::Kind::storefront, 80, true, card);
    m_badge->setObjectName(QStringLiteral("loginBadge"));
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    addGap(column, card); // 1: below the badge

    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("loginTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    addGap(column, card); // 2: small
    m_subtitle = new QLabel(card);
    m_subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    addGap(column, card); // 3: large
}

// The PIN's boxes, the error box under them and the keypad.
void LoginScreen::buildPinEntry(QVBoxLayout* column, QWidget* card)
{
    m_pinDisplay = new PinDisplay(card);
    column->addWidget(m_pinDisplay);
    addGap(column, card); // 4: above the error box, shown with it
    m_error = new ErrorBox(card);
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->label()->setObjectName(QStringLiteral("loginErrorText"));
    m_error->reserveLines(kErrorLines);
    // A slow check is said in the error box's room, empty while the PIN is checked: the keypad
    // never moves.
    auto* errorRoom = new QGridLayout;
    errorRoom->setContentsMargins(0, 0, 0, 0);
    errorRoom->addWidget(m_error, 0, 0);
    m_slow = new SlowWaitLine(QString(), card);
    m_slow->setAlignment(Qt::AlignCenter);
    errorRoom->addWidget(m_slow, 0, 0);
    column->addLayout(errorRoom);
    addGap(column, card); // 5: large

    m_keypad = new PinKeypad(card);
    column->addWidget(m_keypad);
    addGap(column, card); // 6: large
}

QLabel* LoginScreen::buildHint(QWidget* card)
{
    m_hint = new QLabel(card);
    m_hint->setObjectName(QStringLiteral("longPressHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    return m_hint;
}

LoginScreen::~LoginScreen() = default;

int LoginScreen::failedAttempts() const { return m_lockout->failedAttempts(); }
int LoginScreen::lockoutSeconds() const { return m_lockout->lockoutSeconds(); }

void LoginScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applySizing();
}

void LoginScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Keys reach the screen while nothing else on it holds the focus.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void LoginScreen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The digit key codes are consecutive, so Key_7 minus Key_0 is 7 and yields the character
        // '7'.
        _onKeypadTap(QString(QChar(u'0' + (key - Qt::Key_0))));
    } else if (key == Qt::Key_Backspace) {
        // "<" and "C" are the two commands _onKeypadTap knows, delete last and clear all; it
        // appends any other string to the PIN.
        _onKeypadTap(QStringLiteral("<"));
    } else if (key == Qt::Key_Delete || key == Qt::Key_Escape) {
        _onKeypadTap(QStringLiteral("C"));
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The fourth digit submits by itself; Enter sends a shorter PIN or asks for one.
        if (!m_isLoading && !m_lockout->isLockedOut() && m_pin.size() < 4)
            _handleLogin();
    } else {
        // Other keys go to the base class and skip the accept below, so they can still travel on
        // to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LoginScreen::applySizing()
{
    const int tier = tierFor(height());
    // A resize within one tier ends here: going from 800 to 900 pixels stays in tier 1 and
    // restyles nothing.
    if (tier == m_sizeTier)
        return;
    m_sizeTier = tier;
    const Sizing& s = kSizing[tier];
    m_cardPage->setCardMargins(s.cardPadding, s.cardPadding - 6);
    m_badge->setVisible(s.badge > 0);
    if (s.badge > 0)
        m_badge->setDiameter(s.badge);
    // One height for each addGap call, in the order of those calls. Adding, removing or moving a
    // gap means changing this list as well, or the loop gives heights to the wrong gaps or reads
    // past the end. Tier 1 yields 12, 12, 4, 12, 4, 4 and 10.
    const int gaps[] = {s.gapLarge, s.gapLarge, s.gapSmall, s.gapLarge, s.gapSmall, s.gapSmall, s.gapLarge - 2};
    for (int i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->setFixedHeight(gaps[i]);
    m_gaps[0]->setVisible(s.badge > 0);
    m_gaps[1]->setVisible(s.badge > 0);
    m_pinDisplay->setBoxHeight(s.pinBox, s.pinHint);
    m_keypad->setTileAspect(s.keyAspect, s.keyFont, s.keySpacing);
    // The labels' font sizes are applied in rebuild, not here, so a new tier needs it to take full
    // effect.
    rebuild();
}

void LoginScreen::rebuild()
{
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    // m_sizeTier is -1 until applySizing has run; qMax turns that into row 0 so the index stays
    // inside the table.
    const Sizing& s = kSizing[qMax(0, m_sizeTier)];

    m_cardPage->applyTheme(theme);
    m_badge->setDark(dark);
    m_title->setText(::tr(QStringLiteral("app_title")));
    Look::text(m_title, theme, s.title, &AppTheme::title, T::Weight::bold);
    m_subtitle->setText(::tr(QStringLiteral("enter_pin")));
    Look::text(m_subtitle, theme, s.subtitle, &AppTheme::bodyMedium);
    m_hint->setText(::tr(QStringLiteral("long_press_settings_hint")));
    Look::text(m_hint, theme, s.hint, &AppTheme::faint);
    m_exit->setToolTip(::tr(QStringLiteral("exit_app")));
    Look::roundIconButton(m_exit, theme, &AppTheme::dangerSoft, &AppTheme::dangerBorder, &AppTheme::dangerSoftHover,
                          T::Size::touch);

    // The countdown text follows the language too.
    if (m_lockout->isLockedOut())
        m_errorMessage = m_lockout->lockoutMessage();
    m_pinDisplay->setDark(dark);
    // Only the number of digits is handed over, not the PIN itself.
    m_pinDisplay->present(int(m_pin.size()), m_isLoading, ::tr(QStringLiteral("enter_pin_hint")));
    m_error->applyTheme(theme);
    // The back office refuses in English ("Invalid PIN"): shown in the interface language.
    m_error->setMessage(ShownText::message(m_errorMessage.value_or(QString())));
    m_slow->setText(::tr(QStringLiteral("startup_waiting_title")));
    Look::text(m_slow, theme, T::Type::body, &AppTheme::bodyMedium);
    m_slow->follow(m_isLoading);
    m_keypad->setDark(dark);
    // Only a lockout disables the keypad. While a login runs, taps are stopped by the guard in
    // _onKeypadTap instead.
    m_keypad->setEnabled(!m_lockout->isLockedOut());
}

void LoginScreen::_onKeypadTap(const QString& value)
{
    if (m_isLoading || m_lockout->isLockedOut())
        return;
    // Every accepted tap removes the last failure's text, even one that leaves the PIN as it was,
    // such as a fifth digit or a delete on an empty PIN.
    m_errorMessage.reset();
    if (value == QLatin1String("<")) {
        m_pin.chop(1);
    } else if (value == QLatin1String("C")) {
        m_pin.clear();
    } else if (m_pin.size() < 4) {
        m_pin += value;
        // Tested inside the append branch, so only the tap that completes the PIN queues a login;
        // a further digit does not queue a second one.
        if (m_pin.size() == 4) {
            // Let the fourth dot show before the spinner replaces it.
            QTimer::singleShot(0, this, [this] { _handleLogin(); });
        }
    }
    rebuild();
}

QCoro::Task<void> LoginScreen::_handleLogin()
{
    if (m_lockout->isLockedOut())
        co_return;
    // An empty PIN only brings up the request for input: nothing is sent and no failed attempt is
    // counted.
    if (m_pin.isEmpty()) {
        m_errorMessage = ::tr(QStringLiteral("enter_pin_hint"));
        rebuild();
        co_return;
    }
    // Set before the co_await, so that taps and Enter are refused and m_pin stays unchanged while
    // the check runs.
    m_isLoading = true;
    m_errorMessage.reset();
    rebuild();

    // The screen may be deleted while the login is awaited. self shows that afterwards, and no
    // member may be touched before it has been tested.
    QPointer<LoginScreen> self(this);
    PosState& state = m_state;
    // Stays unset on success. The catch blocks only note the text in this local, which is valid
    // even if the screen is gone; the outcome is handled after the test of self.
    std::optional<QString> failure;
    try {
        co_await state.session().loginPinUser(m_pin);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self)
        co_return;
    if (!failure) {
        m_lockout->recordSuccess();
    } else if (SignInLockout::isRateLimited(*failure)) {
        // A rate-limit refusal starts the lockout at once, however few failures have been counted
        // here.
        _startLockout();
    } else {
        // "Exception: Invalid PIN" is stored as "Invalid PIN"; a text without the prefix passes
        // unchanged.
        _recordFailedAttempt(QString(*failure).remove(QStringLiteral("Exception: ")));
    }
    // The rebuild in _recordFailedAttempt still saw the loading flag set, so it takes this reset
    // and the rebuild after it to remove the spinner.
    m_isLoading = false;
    rebuild();
}

void LoginScreen::_recordFailedAttempt(const QString& message)
{
    // At the fifth failure the lockout starts and its text replaces the failure's own.
    if (m_lockout->recordFailure())
        return;
    // Reached only when this failure did not start a lockout. The PIN is emptied so the next
    // attempt begins with no digits.
    m_errorMessage = message;
    m_pin.clear();
    rebuild();
}

void LoginScreen::_startLockout() { m_lockout->startLockout(); }

// Handles each change the lockout object signals. While locked it keeps the PIN empty and takes
// over the current lockout message. m_wasLocked lets the release clear that message once; a change
// signalled without a preceding lockout leaves an ordinary error in place.
void LoginScreen::onLockoutChanged()
{
    if (m_lockout->isLockedOut()) {
        m_wasLocked = true;
        m_pin.clear();
        m_errorMessage = m_lockout->lockoutMessage();
    } else if (m_wasLocked) {
        m_wasLocked = false;
        m_errorMessage.reset();
    }
    rebuild();
}

QCoro::Task<void> LoginScreen::_confirmExit()
{
    // This is the overload without PosState, so the exit does not wait for an order push.
    co_await ExitConfirmDialog::confirmAndExit(this, m_state.settings().isDarkMode);
}
