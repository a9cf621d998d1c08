/*
 * Asks for a supervisor's PIN and closes with true once the session has verified it, or with false
 * on Cancel. Keyboard and keypad fill the same field, and Enter and the button both start
 * authorize(), a coroutine that marks the dialog busy, waits for the check and reports the outcome
 * to the lockout. The lockout belongs to the session, so its count outlasts a single dialog.
 * refresh() derives what is shown and enabled from the busy flag, the error text and the lockout,
 * so it has to run after any of them changes.
 */
#include "screens/common/supervisor_pin_dialog.h"

#include "l10n/app_localizations.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/keypad.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The widest the dialog gets; sizeHint() goes below it in a narrow parent.
constexpr int dialogWidth = 420;
} // namespace

SupervisorPinDialog::SupervisorPinDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("supervisorPinDialog"));
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AppTheme::Space::page, AppTheme::Space::page, AppTheme::Space::page,
                               AppTheme::Space::page);
    column->setSpacing(AppTheme::Space::xl);

    // The order matters beyond the looks: the keypad connects to the PIN field, which must exist
    // by then, and refresh() touches the widgets of all these builders.
    buildHeading(column, theme);
    column->addWidget(buildPinField(theme));
    column->addWidget(buildKeypad(theme));
    buildStatusLines(column, theme);
    column->addLayout(buildButtons(theme));

    connect(&state.session().supervisorLockout(), &SupervisorLockout::changed, this, &SupervisorPinDialog::refresh);
    // Shows a lockout that was already running when the dialog was made.
    refresh();
    // Waits one turn of the event loop, because the dialog is not visible yet and refresh() gives
    // the focus only to a visible one. The pointer guards against a field deleted in between.
    QTimer::singleShot(0, m_pin, [pin = QPointer<QLineEdit>(m_pin)] {
        if (pin)
            pin->setFocus();
    });
}

// The shield, the title and the line that says why a supervisor is asked.
void SupervisorPinDialog::buildHeading(QVBoxLayout* column, const AppTheme& theme)
{
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(AppTheme::Space::md);
    auto* shield = new QLabel(this);
    shield->setPixmap(AppIcons::pixmap(AppIcons::Kind::shield, 26, theme.statusBilling));
    titleRow->addWidget(shield);
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("supervisor_auth_required")));
    Look::text(title, theme, AppTheme::Type::heading, &AppTheme::title, AppTheme::Weight::bold);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* message = new QLabel(::tr(QStringLiteral("supervisor_pin_required_msg")), this);
    message->setWordWrap(true);
    Look::text(message, theme, AppTheme::Type::body, &AppTheme::textSecondary);
    column->addWidget(message);
}

QLineEdit* SupervisorPinDialog::buildPinField(const AppTheme& theme)
{
    m_pin = new QLineEdit(this);
    m_pin->setObjectName(QStringLiteral("supervisorPin"));
    m_pin->setEchoMode(QLineEdit::Password);
    m_pin->setAlignment(Qt::AlignCenter);
    m_pin->setPlaceholderText(QStringLiteral("PIN"));
    m_pin->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Its own sheet: a password entry reads its mask character at a style change only.
    Look::secretEntry(m_pin, theme, AppTheme::Type::title, AppTheme::Size::control);
    QFont pinFont = m_pin->font();
    pinFont.setBold(true);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_pin->setFont(pinFont);
    // Typed on the keyboard or tapped on the pad; Enter authorizes as the button does, so a
    // counter with a number pad approves without reaching for the screen.
    connect(m_pin, &QLineEdit::returnPressed, this, [this] { authorize(this); });
    return m_pin;
}

Keypad* SupervisorPinDialog::buildKeypad(const AppTheme& theme)
{
    m_keypad = new Keypad(theme.dark, Keypad::Keys::pin, this);
    m_keypad->setObjectName(QStringLiteral("supervisorKeypad"));
    // Inserts at the cursor and replaces a selection, just as typed digits do, so pad and keyboard
    // can be mixed.
    connect(m_keypad, &Keypad::keyPressed, m_pin, &QLineEdit::insert);
    connect(m_keypad, &Keypad::backspacePressed, m_pin, &QLineEdit::backspace);
    connect(m_keypad, &Keypad::clearPressed, m_pin, &QLineEdit::clear);
    return m_keypad;
}

void SupervisorPinDialog::buildStatusLines(QVBoxLayout* column, const AppTheme& theme)
{
    // The error line keeps its room, so the buttons never move under the finger.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("supervisorError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    Look::text(m_error, theme, AppTheme::Type::label, &AppTheme::dangerInk, AppTheme::Weight::semiBold);
    // Reserves two lines of text and a margin, even while the label is empty.
    m_error->setMinimumHeight(2 * QFontMetrics(m_error->font()).height() + AppTheme::Space::md);
    // A slow check is said in the error's room, empty while the PIN is checked.
    auto* errorRoom = new QGridLayout;
    errorRoom->setContentsMargins(0, 0, 0, 0);
    errorRoom->addWidget(m_error, 0, 0);
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    m_slow->setAlignment(Qt::AlignCenter);
    Look::text(m_slow, theme, AppTheme::Type::label, &AppTheme::textSecondary, AppTheme::Weight::semiBold);
    // Shares the grid cell of the error label, so the two lie over each other and take the room of
    // one.
    errorRoom->addWidget(m_slow, 0, 0);
    column->addLayout(errorRoom);
    m_spinner = new BusySpinner(20, theme.accent, this);
    m_spinner->setObjectName(QStringLiteral("supervisorBusy"));
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
}

QLayout* SupervisorPinDialog::buildButtons(const AppTheme& theme)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(AppTheme::Space::md);
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("supervisorCancel"));
    cancel->setCursor(Qt::PointingHandCursor);
    Look::button(cancel, theme, Look::Button::secondary, AppTheme::Size::control, AppTheme::Type::bodyStrong);
    // Gives the same answer as a refusal; the caller does not learn which it was.
    connect(cancel, &QPushButton::clicked, this, [this] { done(false); });
    buttons->addWidget(cancel, 1);
    m_authorize = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("authorize"))), this);
    m_authorize->setObjectName(QStringLiteral("supervisorAuthorize"));
    m_authorize->setCursor(Qt::PointingHandCursor);
    Look::button(m_authorize, theme, Look::Button::primary, AppTheme::Size::control, AppTheme::Type::bodyStrong);
    connect(m_authorize, &QPushButton::clicked, this, [this] { authorize(this); });
    buttons->addWidget(m_authorize, 1);
    return buttons;
}

// The guarded pointer is copied into the coroutine, so after the wait it can tell whether the
// dialog still exists.
QCoro::Task<void> SupervisorPinDialog::authorize(QPointer<SupervisorPinDialog> self)
{
    // Enter and the button can both arrive while a check runs; the busy flag keeps a second check
    // from starting.
    if (!self || self->m_busy || self->m_state.session().supervisorLockout().isLockedOut())
        co_return;
    self->m_busy = true;
    self->m_errorText.clear();
    self->refresh();
    // Taken before the wait, because the failure is recorded even if the dialog is gone and its
    // members can no longer be reached. The session must therefore outlive the check.
    Session& session = self->m_state.session();
    SupervisorLockout& lockout = session.supervisorLockout();
    const QString pin = self->m_pin->text().trimmed();
    const bool approved = co_await session.verifySupervisorPin(pin);
    // A wrong PIN counts even when the dialog closed while it was checked: closing must not be
    // a way around the lockout. An approval of a closed dialog approves nothing.
    const bool locked = !approved && lockout.recordFailure();
    if (!self)
        co_return;
    self->m_busy = false;
    if (approved) {
        // Reached only while the dialog exists, so an approval that comes too late does not reset
        // the failures either.
        lockout.recordSuccess();
        self->done(true);
        co_return;
    }
    // If this failure starts the lockout, the text stays empty here and refresh() fills in the
    // lockout message instead of the one for a wrong PIN.
    if (!locked)
        self->m_errorText = ::tr(QStringLiteral("invalid_pin"));
    self->refresh();
}

void SupervisorPinDialog::refresh()
{
    const SupervisorLockout& lockout = m_state.session().supervisorLockout();
    const bool locked = lockout.isLockedOut();
    if (locked) {
        m_errorText = lockout.lockoutMessage();
        // Remembers that the text on show is the lockout's. When the lockout ends, that text is
        // cleared once, while a message about a wrong PIN survives later calls.
        m_showingLockout = true;
    } else if (m_showingLockout) {
        m_errorText.clear(); // the countdown has ended
        m_showingLockout = false;
    }
    m_error->setText(m_errorText);
    const bool open = !m_busy && !locked;
    m_pin->setEnabled(open);
    m_authorize->setEnabled(open);
    m_keypad->setEnabled(open);
    m_spinner->setVisible(m_busy);
    m_slow->follow(m_busy);
    // A disabled field loses the focus, so it gets it back when the check or the lockout is over
    // and the next PIN can be typed at once.
    if (open && !m_pin->hasFocus() && isVisible())
        m_pin->setFocus();
}

bool SupervisorPinDialog::rejectByKey()
{
    // Clicks the Cancel button, so the key takes the same path as a tap and answers false. Without
    // an enabled button the key is reported as unused.
    auto* cancel = findChild<QPushButton*>(QStringLiteral("supervisorCancel"));
    if (!cancel || !cancel->isEnabled())
        return false;
    cancel->click();
    return true;
}

QSize SupervisorPinDialog::sizeHint() const
{
    const int width =
        parentWidget() ? qMin(dialogWidth, parentWidget()->width() - 2 * AppTheme::Space::section) : dialogWidth;
    // The height is asked for this very width, because the message and the error wrap: a narrower
    // dialog needs more lines and grows taller.
    return {width, layout()->totalHeightForWidth(width)};
}
