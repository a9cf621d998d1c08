/*
 * Shows a modal prompt that waits for a card code. Codes come from the shared card input service,
 * which collects keys itself; text that lands in the prompt's hidden entry is handed to that
 * service as typed. What the service announces is passed on as codeRead, but only while the prompt
 * is open and in front. A timer closes off input that comes without Enter. The prompt registers
 * with the service when built and must release that registration once, whether it is finished or
 * simply deleted.
 */
#include "screens/common/card_reader_prompt.h"

#include "l10n/app_localizations.h"
#include "shell/keyboard_hook.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

constexpr int promptWidth = 380;
constexpr int quietMs = 300; // a reader that sends no Enter is read once it falls quiet
constexpr int haloSize = 96; // the tinted circle round the big icon
constexpr int barHeight = 6;

// Drops line breaks wherever they stand, not just at the ends, and then trims: "12", a line feed
// and "34 " come out as "1234".
QString cleaned(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text.trimmed();
}

bool isEnter(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }
} // namespace

CardReaderPrompt::CardReaderPrompt(const AppTheme& theme, const Texts& texts, bool progressBar, const QString& name,
                                   QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    Look::box(this, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::dialog);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::page, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    layout->addLayout(buildTitle(theme, texts));
    layout->addWidget(buildCatcher());
    layout->addWidget(buildHalo(theme, texts), 0, Qt::AlignHCenter);
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    m_slow->setAlignment(Qt::AlignCenter);
    Look::text(m_slow, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::semiBold);
    layout->addWidget(m_slow);
    // The line appears only after a while and makes the prompt taller, so the stack must place its
    // layers again. A prompt without a parent has no stack to ask.
    connect(m_slow, &SlowWaitLine::appeared, this, [this] {
        if (LayerStack* stack = parentWidget() ? LayerStack::of(this) : nullptr)
            stack->restack();
    });
    buildMessage(layout, theme, texts);
    layout->addWidget(buildErrorBox(theme));
    if (progressBar) {
        auto* bar = new QProgressBar(this);
        // An empty range makes Qt draw a moving busy bar instead of a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        Look::progressBar(bar, theme, &AppTheme::brandSoft, &AppTheme::accent, barHeight);
        layout->addWidget(bar);
    }
    layout->addWidget(buildAction(theme, texts.action));
    // Connects to m_field, so it has to come after buildCatcher(). Listening starts last, when the
    // widgets are all in place.
    watchCatcher();
    listenToReader();
}

QHBoxLayout* CardReaderPrompt::buildTitle(const AppTheme& theme, const Texts& texts)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(T::Space::md);
    auto* mark = new QLabel(this);
    mark->setPixmap(AppIcons::pixmap(texts.titleIcon, T::Size::icon, theme.accent));
    head->addWidget(mark);
    auto* titleLabel = new QLabel(texts.title, this);
    titleLabel->setObjectName(QStringLiteral("scanPromptTitle"));
    titleLabel->setWordWrap(true);
    Look::text(titleLabel, theme, T::Type::heading, &AppTheme::title, T::Weight::bold);
    head->addWidget(titleLabel, 1);
    return head;
}

// The invisible entry that holds the focus, so text that reaches the prompt lands in it.
QLineEdit* CardReaderPrompt::buildCatcher()
{
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("scanCatcher"));
    // Zero size keeps the entry out of sight while it can still hold the focus, which a hidden
    // widget cannot. Input methods are off so that focusing it does not call up an on-screen
    // keyboard.
    m_field->setFixedSize(0, 0);
    m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    setFocusProxy(m_field);
    return m_field;
}

// The big icon in its tinted circle, with the spinner that stands in for it while busy.
QWidget* CardReaderPrompt::buildHalo(const AppTheme& theme, const Texts& texts)
{
    auto* halo = new QWidget(this);
    halo->setFixedSize(haloSize, haloSize);
    // A corner radius of half the side, 48 of 96, turns the square into a circle.
    Look::fill(halo, theme, &AppTheme::brandSoft, haloSize / 2);
    auto* haloLayout = new QHBoxLayout(halo);
    haloLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(halo);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setPixmap(AppIcons::pixmap(texts.bigIcon, haloSize / 2, theme.accent));
    haloLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    m_spinner = new BusySpinner(haloSize / 2, theme.accent, halo);
    m_spinner->setObjectName(QStringLiteral("scanPromptBusy"));
    m_spinner->hide();
    haloLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    return halo;
}

void CardReaderPrompt::buildMessage(QVBoxLayout* layout, const AppTheme& theme, const Texts& texts)
{
    auto* headingLabel = new QLabel(texts.heading, this);
    headingLabel->setObjectName(QStringLiteral("scanPromptHeading"));
    headingLabel->setWordWrap(true);
    headingLabel->setAlignment(Qt::AlignCenter);
    Look::text(headingLabel, theme, T::Type::lead, &AppTheme::title, T::Weight::bold);
    layout->addWidget(headingLabel);

    m_prose = new QLabel(texts.prose, this);
    m_prose->setObjectName(QStringLiteral("scanPromptProse"));
    m_prose->setWordWrap(true);
    m_prose->setAlignment(Qt::AlignCenter);
    Look::text(m_prose, theme, T::Type::body, &AppTheme::textSecondary);
    layout->addWidget(m_prose);
}

QLabel* CardReaderPrompt::buildErrorBox(const AppTheme& theme)
{
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("scanPromptError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(T::Space::md, T::Space::md, T::Space::md, T::Space::md);
    Look::chipLabel(m_error, theme, &AppTheme::dangerText, &AppTheme::dangerSoft, T::Type::label, T::Weight::medium,
                    T::Radius::small, 0, 0);
    // The box keeps its room while empty, so a refused card never moves the button under it.
    QSizePolicy keep = m_error->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(keep);
    // Room for two lines of text and some padding. It is a minimum, so a longer message can still
    // make the box grow.
    m_error->setMinimumHeight(2 * m_error->fontMetrics().height() + 3 * T::Space::md);
    m_error->hide();
    return m_error;
}

QPushButton* CardReaderPrompt::buildAction(const AppTheme& theme, const QString& text)
{
    auto* action = new QPushButton(Look::buttonLabel(text), this);
    action->setObjectName(QStringLiteral("scanPromptCancel"));
    action->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus on the hidden entry, and an Enter sent by a reader cannot press
    // this button.
    action->setFocusPolicy(Qt::NoFocus);
    Look::button(action, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(action, &QPushButton::clicked, this, [this] { done(); });
    return action;
}

void CardReaderPrompt::watchCatcher()
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &CardReaderPrompt::readWhenQuiet);
    // Each change restarts the timer, so the 300 ms count from the last character: changes at 0,
    // 100 and 200 ms time out at 500. Clearing the entry does not start it.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!cleaned(text).isEmpty())
            m_quiet.start();
    });
    // Text that reached the entry was not timed as a reader's keys: it counts as typed.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString code = m_field->text().trimmed();
        if (!code.isEmpty()) {
            // Cleared before the code is passed on, so that a quiet timer still running finds no
            // text here to send a second time.
            m_field->clear();
            RfidNfcService::instance()->emitCardCode(code, RfidNfcService::CodeSource::typed);
        }
        refocus();
    });
}

// The one registration with the card input service, held until the prompt ends.
void CardReaderPrompt::listenToReader()
{
    RfidNfcService* service = RfidNfcService::instance();
    service->registerModalListener(this);
    m_registered = true;
    // Lets go as soon as the prompt finishes and not only when it is deleted, so a finished prompt
    // does not go on holding the registration.
    connect(this, &ModalDialog::finished, this, [this] {
        m_quiet.stop();
        release();
    });
    connect(service, &RfidNfcService::cardScanned, this,
            [this](const QString& code, RfidNfcService::CodeSource source) {
                // The signal reaches every connected object, so a prompt that has ended or lies
                // under another layer must drop the code itself.
                if (!isDone() && LayerStack::isInFront(this))
                    emit codeRead(code, source);
            });
    // Only watches: the card input service collects the keys themselves.
    KeyboardHook::instance()->addHandler(this, [this](const QKeyEvent& event, QObject*) {
        if (isDone() || event.type() != QEvent::KeyPress || !LayerStack::isInFront(this))
            return false;
        // Enter ends a code by itself, so there is nothing left to time. Printable keys put the
        // reading off by another 300 ms, and keys without text, such as Shift, leave the timer
        // alone.
        if (isEnter(event))
            m_quiet.stop();
        else if (!event.text().trimmed().isEmpty())
            m_quiet.start();
        return false;
    });
}

CardReaderPrompt::~CardReaderPrompt()
{
    // The base's destructor tells that the prompt finished: this part is gone by then.
    disconnect(this, &ModalDialog::finished, this, nullptr);
    // Covers a prompt deleted before it finished; after a normal end this call does nothing.
    release();
}

void CardReaderPrompt::release()
{
    // Exactly once, however the prompt ended: a second release would end another screen's.
    if (!m_registered)
        return;
    m_registered = false;
    RfidNfcService::instance()->unregisterModalListener(this);
}

// Text in the entry goes first. Only when there is none is the service asked to send what it has
// collected so far.
void CardReaderPrompt::readWhenQuiet()
{
    if (isDone())
        return;
    RfidNfcService* service = RfidNfcService::instance();
    const QString text = cleaned(m_field->text());
    if (!text.isEmpty()) {
        m_field->clear();
        service->emitCardCode(text, RfidNfcService::CodeSource::typed);
        return;
    }
    service->emitPendingCode();
}

// At most 380 wide, less in a narrow host. The inner max() keeps the width at 1 or more when the
// host is smaller than the two margins. The height follows from the width because the texts wrap.
QSize CardReaderPrompt::sizeHint() const
{
    const int width = std::min(promptWidth, std::max(hostSize().width() - 2 * T::Space::block, 1));
    return {width, layout()->totalHeightForWidth(width)};
}

// Spinner and icon trade places, so the halo is never empty. The slow-wait line follows only a
// lookup at the back office; with any other lookup it is told that nothing is being waited for.
void CardReaderPrompt::setBusy(bool busy, Lookup lookup)
{
    m_busy = busy;
    m_slow->follow(busy && lookup == Lookup::atBackOffice);
    m_spinner->setVisible(busy);
    m_icon->setVisible(!busy);
}

// Also empties the entry and takes the focus back, so the next card starts afresh. The stack
// places its layers again because a long text can outgrow the room kept for the box.
void CardReaderPrompt::showError(const QString& text)
{
    m_error->setText(text);
    m_error->show();
    m_field->clear();
    refocus();
    if (parentWidget())
        if (LayerStack* stack = LayerStack::of(this))
            stack->restack();
}

void CardReaderPrompt::clearError()
{
    m_error->clear();
    m_error->hide();
}

void CardReaderPrompt::setProse(const QString& text) { m_prose->setText(text); }

void CardReaderPrompt::refocus()
{
    // isVisibleTo() asks whether the entry would show once the prompt does, so the focus can be
    // set even before the prompt itself is on screen.
    if (m_field->isVisibleTo(this))
        m_field->setFocus();
    // Taking the focus may have brought up an on-screen keyboard, which would only cover the
    // prompt.
    if (QGuiApplication::instance())
        QGuiApplication::inputMethod()->hide();
}

void CardReaderPrompt::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    refocus();
}

void CardReaderPrompt::keyPressEvent(QKeyEvent* event)
{
    // Esc ends the prompt the same way as its cancel button.
    if (event->key() == Qt::Key_Escape) {
        done();
        event->accept();
        return;
    }
    ModalDialog::keyPressEvent(event);
}
