/*
 * Runs a two-step setup: a form that checks a client code, then a branch choice that is shown only
 * when the code has two or more branches. The submit coroutines change a few state members (busy
 * flag, error text, branch step, selected branch), and rebuild() derives the look of every widget
 * from these, the settings and the lock-out. Each submit goes through startBusy(), awaits the
 * session and ends in endBusy(), provided the screen still exists. Failed checks are counted by
 * the lock-out, whose changes come back through onLockoutChanged().
 */
#include "screens/signin/client_code_screen.h"

#include "l10n/app_localizations.h"
#include "screens/signin/branch_picker.h"
#include "services/shown_text.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/session/sign_in_lockout.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/centered_card_page.h"
#include "ui/kit/centred_line_edit.h"
#include "ui/kit/emblem_badge.h"
#include "ui/kit/error_box.h"
#include "ui/kit/look.h"
#include "ui/language_selector_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kButtonHeight = AppTheme::Size::control;

QLabel* centredLabel(QWidget* parent, const char* name, bool wrap)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    return label;
}

// A step's head: its badge, then a title and a subtitle, centred, with the design's gaps.
struct StepHead {
    EmblemBadge* badge;
    QLabel* title;
    QLabel* subtitle;
};
// Object names are built from the prefix: "clientCode" gives clientCodeBadge, clientCodeTitle and
// clientCodeSubtitle.
StepHead addStepHead(QVBoxLayout* column, QWidget* parent, AppIcons::Kind icon, const QString& name, bool wrapTitle,
                     int titleGap)
{
    StepHead head{new EmblemBadge(icon, 84, true, parent), nullptr, nullptr};
    head.badge->setObjectName(name + QStringLiteral("Badge"));
    column->addWidget(head.badge, 0, Qt::AlignHCenter);
    column->addSpacing(22);
    // The buffer behind qPrintable() lives only until this statement ends, which is enough because
    // centredLabel() copies it into a QString.
    head.title = centredLabel(parent, qPrintable(name + QStringLiteral("Title")), wrapTitle);
    column->addWidget(head.title);
    column->addSpacing(titleGap);
    head.subtitle = centredLabel(parent, qPrintable(name + QStringLiteral("Subtitle")), true);
    column->addWidget(head.subtitle);
    column->addSpacing(28);
    return head;
}

// A full-width button whose label gives way to a spinner while busy.
QPushButton* busyButton(QWidget* parent, const char* name, BusySpinner** spinner)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The layout inside the button centres the spinner over the place of the label. The spinner
    // starts hidden; rebuild() shows it and empties the label in the same pass, so the two never
    // overlap.
    auto* inner = new QHBoxLayout(button);
    inner->setContentsMargins(0, 0, 0, 0);
    *spinner = new BusySpinner(AppTheme::Size::icon + 2, AppTheme::light().onBrand, button);
    inner->addWidget(*spinner, 0, Qt::AlignCenter);
    (*spinner)->hide();
    return button;
}

// A step's foot under its field: the error box, then the busy button, with the design's gaps.
struct StepFoot {
    ErrorBox* error;
    QPushButton* button;
};
StepFoot addStepFoot(QVBoxLayout* column, QWidget* parent, const QString& name, const char* buttonName,
                     BusySpinner** spinner)
{
    column->addSpacing(14);
    StepFoot foot{new ErrorBox(parent), nullptr};
    foot.error->setObjectName(name + QStringLiteral("Error"));
    foot.error->label()->setObjectName(name + QStringLiteral("ErrorText"));
    column->addWidget(foot.error);
    column->addSpacing(14);
    foot.button = busyButton(parent, buttonName, spinner);
    column->addWidget(foot.button);
    return foot;
}

// A step's page, its column without gaps of its own.
QVBoxLayout* stepColumn(QWidget* step, const QString& name, int topMargin)
{
    step->setObjectName(name);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, topMargin, 0, 0);
    column->setSpacing(0);
    return column;
}

// Gives the same text for an id sent as a string or as a whole number: "7" and 7 both become 7.
QString textOfId(const ClientCodeScreen::Json& id)
{
    if (id.is_string())
        return QString::fromStdString(id.get<std::string>());
    if (id.is_number_integer())
        return QString::number(id.get<long long>());
    // Reals, truth values and the rest in their JSON spelling.
    return QString::fromStdString(id.dump());
}
} // namespace

// A null counts as absent, so {"id": null, "Id": 5} gives "5". The lower-case key wins when both
// are set, and the fallback covers a branch that is no object or has neither.
QString ClientCodeScreen::branchIdOf(const Json& branch, const QString& fallback)
{
    if (!branch.is_object())
        return fallback;
    for (const char* key : {"id", "Id"}) {
        const auto it = branch.find(key);
        if (it != branch.end() && !it->is_null())
            return textOfId(*it);
    }
    return fallback;
}

// Looks up the name by the same rule as branchIdOf(). A name that is not a string is shown in its
// JSON spelling, and a branch without one gets a fixed label.
QString ClientCodeScreen::branchLabelOf(const Json& branch)
{
    if (branch.is_object()) {
        for (const char* key : {"name", "Name"}) {
            const auto it = branch.find(key);
            if (it != branch.end() && !it->is_null())
                return it->is_string() ? QString::fromStdString(it->get<std::string>())
                                       : QString::fromStdString(it->dump());
        }
    }
    return QStringLiteral("Branch");
}

ClientCodeScreen::ClientCodeScreen(PosState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lockout(new SignInLockout(this))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);

    m_cardPage = new CenteredCardPage(400, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_cardPage);

    auto* cardLayout = new QVBoxLayout(m_cardPage->card());
    cardLayout->setContentsMargins(32, 26, 32, 32);
    m_steps = new QStackedWidget(m_cardPage->card());
    // The order fixes the page indexes that rebuild() uses: 0 is the code form, 1 the branch step.
    m_steps->addWidget(_buildClientCodeForm());
    m_steps->addWidget(_buildBranchSelector());
    cardLayout->addWidget(m_steps);

    connect(m_lockout, &SignInLockout::changed, this, &ClientCodeScreen::onLockoutChanged);
    connect(&m_state, &PosState::changed, this, &ClientCodeScreen::rebuild);
    // Must follow both build calls, since rebuild() uses the widgets of the two steps without
    // checking them for null.
    rebuild();
    // The focus is requested once the event loop runs, after construction is over; with the entry
    // as context, the call is dropped if the entry is gone by then.
    QTimer::singleShot(0, m_codeEntry, qOverload<>(&QWidget::setFocus));
}

ClientCodeScreen::~ClientCodeScreen() = default;

int ClientCodeScreen::failedAttempts() const { return m_lockout->failedAttempts(); }
int ClientCodeScreen::lockoutSeconds() const { return m_lockout->lockoutSeconds(); }

QWidget* ClientCodeScreen::_buildClientCodeForm()
{
    auto* form = new QWidget;
    QVBoxLayout* column = stepColumn(form, QStringLiteral("clientCodeForm"), 0);

    auto* topRow = new QHBoxLayout;
    topRow->addStretch();
    m_language = new LanguageSelectorWidget(m_state, false, form);
    topRow->addWidget(m_language);
    column->addLayout(topRow);
    column->addSpacing(6);

    const StepHead codeHead = addStepHead(column, form, AppIcons::Kind::key, QStringLiteral("clientCode"), false, 4);
    m_keyBadge = codeHead.badge;
    m_codeTitle = codeHead.title;
    m_codeSubtitle = codeHead.subtitle;

    m_codeEntry = new CentredLineEdit(form);
    m_codeEntry->setObjectName(QStringLiteral("clientCodeInput"));
    m_codeEntry->setAlignment(Qt::AlignCenter);
    m_codeEntry->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The task is not kept: a QCoro coroutine starts at once and runs on by itself. Enter and the
    // button share the handler, so the guards against a second run sit inside it.
    connect(m_codeEntry, &QLineEdit::returnPressed, this, [this] { _handleSubmit(); });
    connect(m_codeEntry, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Wide spacing suits the typed code; the hint keeps its natural spacing so Khmer stays
        // shaped as one word.
        QFont font = m_codeEntry->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, text.isEmpty() ? 0 : 6);
        m_codeEntry->setFont(font);
    });
    column->addWidget(m_codeEntry);

    const StepFoot codeFoot =
        addStepFoot(column, form, QStringLiteral("clientCode"), "continueButton", &m_continueSpinner);
    m_codeError = codeFoot.error;
    m_continue = codeFoot.button;
    connect(m_continue, &QPushButton::clicked, this, [this] { _handleSubmit(); });
    return form;
}

QWidget* ClientCodeScreen::_buildBranchSelector()
{
    auto* step = new QWidget;
    QVBoxLayout* column = stepColumn(step, QStringLiteral("branchStep"), 10);

    const StepHead branchHead =
        addStepHead(column, step, AppIcons::Kind::storefront, QStringLiteral("branch"), true, 6);
    m_shopBadge = branchHead.badge;
    m_branchTitle = branchHead.title;
    m_branchSubtitle = branchHead.subtitle;

    m_branchPicker = new BranchPicker(step);
    // rebuild() hands the same value back to the picker through setCurrentValue(), which emits
    // nothing, so this does not loop.
    connect(m_branchPicker, &BranchPicker::valueChosen, this, [this](const QString& value) {
        m_selectedBranchId = value;
        rebuild();
    });
    column->addWidget(m_branchPicker);

    const StepFoot branchFoot =
        addStepFoot(column, step, QStringLiteral("branch"), "finalizeButton", &m_finalizeSpinner);
    m_branchError = branchFoot.error;
    m_finalize = branchFoot.button;
    connect(m_finalize, &QPushButton::clicked, this, [this] { _handleBranchSubmit(); });
    return step;
}

// Can be called at any time and as often as needed, because it sets each property from the current
// state instead of toggling it. While the lock-out is on it also overwrites m_errorText, so an
// earlier message does not survive it.
void ClientCodeScreen::rebuild()
{
    const bool dark = m_state.settings().isDarkMode;
    const AppTheme& theme = AppTheme::forMode(dark);
    const bool locked = m_lockout->isLockedOut();
    m_cardPage->applyTheme(theme);

    for (QLabel* title : {m_codeTitle, m_branchTitle})
        Look::text(title, theme, AppTheme::Type::headline, &AppTheme::title, AppTheme::Weight::bold);
    for (QLabel* subtitle : {m_codeSubtitle, m_branchSubtitle})
        Look::text(subtitle, theme, AppTheme::Type::bodyStrong, &AppTheme::bodyMedium);
    for (QPushButton* button : {m_continue, m_finalize})
        Look::button(button, theme, Look::Button::primary, kButtonHeight, AppTheme::Type::lead);

    // Code form
    m_keyBadge->setDark(dark);
    m_codeTitle->setText(::tr(QStringLiteral("app_title")));
    m_codeSubtitle->setText(::tr(QStringLiteral("client_setup")));
    m_codeEntry->setPlaceholderText(::tr(QStringLiteral("client_code")));
    Look::lineEdit(m_codeEntry, theme, 0, 56);
    QFont entryFont(QString::fromLatin1(AppFonts::family));
    entryFont.setPixelSize(AppTheme::Type::title);
    entryFont.setWeight(QFont::DemiBold);
    // The font is built anew here, so the spacing rule of the textChanged handler has to be
    // applied again; the two must stay the same.
    entryFont.setLetterSpacing(QFont::AbsoluteSpacing, m_codeEntry->text().isEmpty() ? 0 : 6);
    m_codeEntry->setFont(entryFont);
    m_codeEntry->setEnabled(!m_busy && !locked);
    m_codeError->applyTheme(theme);
    m_continue->setText(m_busy ? QString() : Look::buttonLabel(::tr(QStringLiteral("continue_caps"))));
    m_continueSpinner->setVisible(m_busy);
    m_continue->setEnabled(!m_busy && !locked);

    // Branch step
    m_shopBadge->setDark(dark);
    m_branchTitle->setText(::tr(QStringLiteral("select_your_branch")));
    m_branchSubtitle->setText(::tr(QStringLiteral("bind_pos_location")));
    m_branchPicker->setDark(dark);
    m_branchPicker->setEnabled(!m_busy);
    // Before the code check has filled in a branch there is nothing to push, and the picker keeps
    // its own value.
    if (m_selectedBranchId)
        m_branchPicker->setCurrentValue(*m_selectedBranchId);
    m_branchError->applyTheme(theme);
    m_finalize->setText(m_busy ? QString() : Look::buttonLabel(::tr(QStringLiteral("finalize_setup"))));
    m_finalizeSpinner->setVisible(m_busy);
    m_finalize->setEnabled(!m_busy);

    // The countdown text follows the language too.
    if (locked)
        m_errorText = m_lockout->lockoutMessage();
    const QString error = ShownText::message(m_errorText.value_or(QString()));
    // Both steps share one error text. Only the visible step's box gets it and the other is
    // emptied, so no old message shows up after a switch.
    m_codeError->setMessage(m_branchStep ? QString() : error);
    m_branchError->setMessage(m_branchStep ? error : QString());
    // The card takes the height of the step it shows, not of the taller one.
    m_steps->widget(0)->setSizePolicy(QSizePolicy::Preferred,
                                      m_branchStep ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    m_steps->widget(1)->setSizePolicy(QSizePolicy::Preferred,
                                      m_branchStep ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_steps->setCurrentIndex(m_branchStep ? 1 : 0);
}

// Gets Enter when the focused child leaves it unhandled. On the branch step the key is used up
// even while the button is disabled; on the code form the line edit's returnPressed does the
// submitting.
void ClientCodeScreen::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_branchStep && enter) {
        if (m_finalize->isEnabled())
            _handleBranchSubmit(); // not awaited
        return;
    }
    QWidget::keyPressEvent(event);
}

// Checks the code, then either opens the branch step or, with fewer than two branches, binds at
// once. The screen may be destroyed during any await, so members are touched afterwards only once
// self has been tested.
QCoro::Task<void> ClientCodeScreen::_handleSubmit()
{
    if (m_lockout->isLockedOut() || m_busy)
        co_return;
    const QString code = m_codeEntry->text().trimmed();
    // An empty entry only shows the hint: no request is sent and no failed attempt is counted.
    if (code.isEmpty()) {
        m_errorText = ::tr(QStringLiteral("enter_client_code_hint"));
        rebuild();
        co_return;
    }
    // Sets m_busy before the first await, so a second Enter or click during the request returns at
    // the guard above.
    startBusy();

    QPointer<ClientCodeScreen> self(this);
    // A local reference, so that the calls after an await do not have to read m_state through
    // this.
    PosState& state = m_state;
    std::optional<QString> failure;
    Session::ClientCodeCheck check = Session::ClientCodeCheck::unknown;
    QList<Json> branches;
    try {
        check = co_await state.session().verifyClientCodeOnly(code);
        if (check == Session::ClientCodeCheck::known && self) {
            // The success is recorded before the branches are fetched, so an error in that fetch
            // is counted as a new failure after the reset point.
            m_lockout->recordSuccess();
            branches = co_await state.session().fetchBranches();
        }
    } catch (const std::exception& error) {
        // Only the text is kept here; reacting to it touches members and has to wait for the self
        // test below.
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (!self)
        co_return;

    // Tested before the check result, which says nothing reliable after an exception: it is still
    // unknown if the check itself threw, and known if the fetch of the branches did.
    if (failure) {
        // A rate-limit error starts the lock-out directly instead of going through the failure
        // count.
        if (SignInLockout::isRateLimited(*failure))
            _startLockout();
        else
            _recordFailedAttempt(
                ShownText::withDetail(::tr(QStringLiteral("connection_error")), ShownText::message(*failure)));
    } else if (check == Session::ClientCodeCheck::unknown) {
        _recordFailedAttempt(::tr(QStringLiteral("invalid_client_code")));
    } else if (check == Session::ClientCodeCheck::unreadable) {
        // Not the code's fault: the installer must not be told to check it.
        _recordFailedAttempt(::tr(QStringLiteral("client_directory_unreadable")));
    } else if (branches.size() >= 2) {
        m_branches = branches;
        // The first branch is preselected, so the finalize button has an id to send even if the
        // picker is never touched.
        m_selectedBranchId = branchIdOf(branches.first(), QStringLiteral("1"));
        QList<BranchPicker::Entry> entries;
        for (const Json& branch : branches)
            entries.append({branchLabelOf(branch), branchIdOf(branch, QStringLiteral("1"))});
        m_branchPicker->setEntries(entries);
        // Only the flag is set here; the rebuild in endBusy() turns the page.
        m_branchStep = true;
    } else {
        // No branch gives the id "1", and a single {"id": 7} gives "7"; in neither case is there a
        // choice to offer.
        const QString branchId =
            branches.isEmpty() ? QStringLiteral("1") : branchIdOf(branches.first(), QStringLiteral("1"));
        // The store shows the loading page at once; this screen normally goes with it.
        const PosState::ActionResult result = co_await state.session().finalizeOnboarding(code, branchId);
        // The second await needs its own test, as the screen may have gone since the first one.
        if (!self)
            co_return;
        if (!result.ok)
            m_errorText = result.error;
    }
    endBusy();
}

QCoro::Task<void> ClientCodeScreen::_handleBranchSubmit()
{
    // The first test also protects the dereference of the optional in the call below.
    if (!m_selectedBranchId || m_busy)
        co_return;
    startBusy();

    QPointer<ClientCodeScreen> self(this);
    PosState& state = m_state;
    // The code is read again from the entry on the hidden page, which still holds it. A refusal is
    // shown as an error but not counted as a failed attempt.
    const PosState::ActionResult result =
        co_await state.session().finalizeOnboarding(m_codeEntry->text().trimmed(), *m_selectedBranchId);
    if (!self)
        co_return;
    if (!result.ok)
        m_errorText = result.error;
    endBusy();
}

void ClientCodeScreen::startBusy()
{
    m_busy = true;
    // The message of the previous try goes away as soon as a new one starts.
    m_errorText.reset();
    rebuild();
}

void ClientCodeScreen::endBusy()
{
    m_busy = false;
    // Has to come before the focus call: it enables the picker again and shows its page, and a
    // disabled widget does not accept focus.
    rebuild();
    focusBranchStep();
}

void ClientCodeScreen::focusBranchStep()
{
    // The busy moment (the code's check, a refused binding) disabled what held the focus: the
    // picker takes it, so the step's keys reach the screen.
    if (m_branchStep)
        m_branchPicker->setFocus(Qt::OtherFocusReason);
}

// Runs while the screen is still busy, so this rebuild keeps the spinner; the caller's endBusy()
// removes it.
void ClientCodeScreen::_recordFailedAttempt(const QString& message)
{
    // At the fifth failure the lock-out starts and shows its own text.
    if (m_lockout->recordFailure())
        return;
    m_errorText = message;
    rebuild();
}

// No text is set here, since rebuild() puts in the lock-out message whenever the lock-out is on.
void ClientCodeScreen::_startLockout() { m_lockout->startLockout(); }

void ClientCodeScreen::onLockoutChanged()
{
    if (m_lockout->isLockedOut()) {
        m_wasLocked = true;
        m_errorText = m_lockout->lockoutMessage();
    } else if (m_wasLocked) {
        // The error is cleared only on the change from locked to unlocked, when it holds the
        // outdated countdown. Any other change while unlocked leaves a message such as the
        // invalid-code text in place.
        m_wasLocked = false;
        m_errorText.reset();
    }
    rebuild();
}
