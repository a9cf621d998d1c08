/*
 * Builds the shared frame of the membership forms: a card with a title, a scrolling body, waiting
 * lines and the cancel and confirm buttons, along with the chip field, the expiry field and the
 * day picker. A form fills the body through the add helpers, and the confirm button runs its
 * confirm(). A request starts with beginRequest, may show a wait through awaitBackOffice or
 * showWaiting, and ends in endRequest, directly or through requestFailed. ExpiryField waits in a
 * coroutine for the day that DayPickDialog hands back through the layer stack, so it has to check
 * that it still exists afterwards.
 */
#include "screens/membership/membership_form.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/dialog_scroll.h"
#include "ui/kit/dialog_title_row.h"
#include "ui/kit/look.h"
#include "ui/kit/slow_wait_line.h"
#include "ui/kit/text_label.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QVBoxLayout>

using T = AppTheme;

// The title, waiting lines and buttons sit outside the scroller, so they stay in view however long
// the body grows. `iconInk` colours both the title's mark and the confirm button.
MembershipForm::MembershipForm(PosState& state, const char* className, int maxWidth, AppIcons::Kind icon,
                               const QColor& iconInk, const QString& title, const QString& confirmText, QWidget* parent)
    : ModalDialog(parent), m_state(state), m_maxWidth(maxWidth)
{
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& t = theme();
    Look::dialogCard(this, t);

    auto* outer = new QVBoxLayout(this);
    // The right margin is short by barRoom, and the title, body and foot each add it back. The
    // scroll bar thus gets its own strip without pushing the content out of line: with a page
    // margin of 24 and a barRoom of 8, the content still ends 16 + 8 = 24 from the edge.
    outer->setContentsMargins(T::Space::page, T::Space::block, T::Space::page - DialogScroll::barRoom, T::Space::block);
    outer->setSpacing(T::Space::xl);
    // The title wraps: the movement forms name the card, and a narrow form must not cut its number.
    QHBoxLayout* head = DialogTitleRow::create(
        this, title, QStringLiteral("membershipFormClose"), t, T::Type::heading, [this] { done(); }, T::Size::touch,
        true);
    auto* mark = new QLabel(this);
    mark->setPixmap(AppIcons::pixmap(icon, T::Size::icon, iconInk));
    // Aligned to the top so that the mark stays beside the first line when the title wraps. The
    // mark goes in at 0 before the gap at 1, which puts the gap between mark and title.
    head->insertWidget(0, mark, 0, Qt::AlignTop);
    head->insertSpacing(1, T::Space::md);
    head->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    outer->addLayout(head);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("membershipFormBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    m_bodyLayout->setSpacing(T::Space::md);
    QScrollArea* scroll = DialogScroll::wrap(m_body, t, QStringLiteral("membershipFormScroll"), this);
    DialogScroll::keepBarRoom(scroll);
    // The scroller has the only stretch in this column, so it gives up height first when
    // placement() cuts the dialog down, and its content scrolls.
    outer->addWidget(scroll, 1);

    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("membershipFormWaiting"));
    auto* waitingRow = new QHBoxLayout(m_waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(T::Space::md);
    waitingRow->addWidget(new BusySpinner(T::Size::icon, t.accent, m_waiting), 0, Qt::AlignTop);
    m_waitingText = textLabel(QString(), T::Type::body, t, &AppTheme::title, T::Weight::semiBold, m_waiting);
    m_waitingText->setObjectName(QStringLiteral("membershipFormWaitingText"));
    m_waitingText->setWordWrap(true);
    waitingRow->addWidget(m_waitingText, 1);
    m_waiting->hide();
    outer->addWidget(m_waiting);
    m_slow = new SlowWaitLine(::tr(QStringLiteral("startup_waiting_title")), this);
    Look::text(m_slow, t, T::Type::body, &AppTheme::textSecondary, T::Weight::semiBold);
    outer->addWidget(m_slow);
    // The slow line can appear long after the dialog was placed, and sizeHint() counts it only
    // while it is not hidden. The geometry is therefore worked out again here; otherwise the line
    // would take its room from the body.
    connect(m_slow, &SlowWaitLine::appeared, this, [this] {
        if (parentWidget())
            setGeometry(placement(parentWidget()->size()));
    });

    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, DialogScroll::barRoom, 0);
    foot->setSpacing(T::Space::xl);
    foot->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("membershipFormCancel"));
    Look::button(cancel, t, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    foot->addWidget(cancel);
    m_confirm = new QPushButton(Look::buttonLabel(confirmText), this);
    m_confirm->setObjectName(QStringLiteral("membershipFormConfirm"));
    Look::solidButton(m_confirm, iconInk, t.onBrand, T::Size::touch, T::Type::body);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    foot->addWidget(m_confirm);
    outer->addLayout(foot);
}

// Looked up on each call, so a part added later takes the mode in force at that moment.
const AppTheme& MembershipForm::theme() const { return T::forMode(m_state.settings().isDarkMode); }

// The height is the fixed parts plus the body's height at the real inner width, since wrapped
// labels grow taller as the width shrinks.
QSize MembershipForm::sizeHint() const
{
    const int width = m_maxWidth;
    // The outer margins are page on the left and page - barRoom on the right. With a width of 480,
    // a page of 24 and a barRoom of 8, that leaves 480 - 48 + 8 = 440.
    const int inner = width - 2 * T::Space::page + DialogScroll::barRoom;
    // Top and bottom margins, the gaps above and below the body, and one touch height each for the
    // title row and the buttons.
    int fixed = 2 * T::Space::block + 2 * T::Space::xl + 2 * T::Size::touch;
    if (!m_slow->isHidden())
        fixed += T::Space::xl + m_slow->heightForWidth(inner);
    return {width, fixed + DialogScroll::heightAt(m_bodyLayout, inner)};
}

// Centres the dialog in `area`, at most 95% of its width and 90% of its height. A hint of 480 x
// 800 in an area of 1000 x 700 becomes 480 x 630 at (260, 35).
QRect MembershipForm::placement(const QSize& area) const
{
    const QSize hint = sizeHint();
    const QSize size(std::min(hint.width(), area.width() * 19 / 20), std::min(hint.height(), area.height() * 9 / 10));
    // An empty area would give an empty size; the result is kept at 1 x 1 or more.
    return {QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
            size.expandedTo(QSize(1, 1))};
}

QString MembershipForm::dollars(double amount) { return QLatin1Char('$') + QString::number(amount, 'f', 2); }

// Turns typed text into a number, with 0 for whatever can't be read: " 12.50 " gives 12.5, while
// "", "abc" and "1,000" give 0. A caller can't tell those from a typed 0, and a negative number
// comes through as it is, so range checks belong to the caller.
double MembershipForm::amountOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString MembershipForm::errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

QStringList MembershipForm::tenders()
{
    return {QStringLiteral("Cash"), QStringLiteral("Credit Card"), QStringLiteral("KHQR"),
            QStringLiteral("Bank Transfer")};
}

// Like the other add helpers, this appends to the end of the body, so the order of calls is the
// order on screen. The extra space above sets the label closer to its own field than to the one
// before.
QLabel* MembershipForm::addLabel(const QString& text)
{
    QLabel* label = textLabel(text, T::Type::label, theme(), &AppTheme::title, T::Weight::bold, m_body);
    label->setWordWrap(true);
    m_bodyLayout->addSpacing(T::Space::xs);
    m_bodyLayout->addWidget(label);
    return label;
}

QLineEdit* MembershipForm::addField(const QString& hint, const QString& objectName, Qt::InputMethodHints hints)
{
    auto* field = new QLineEdit(m_body);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(hints);
    Look::lineEdit(field, theme(), T::Type::body, T::Size::touch);
    m_bodyLayout->addWidget(field);
    return field;
}

// Each entry shows a text from `shown` but carries its `values` entry as data, so the choice is to
// be read from the data and not from the wording. If `shown` is shorter, the rest show their
// value: two values with one shown text give one worded entry and one plain one.
ChoiceBox* MembershipForm::addChoice(const QStringList& values, const QStringList& shown, const QString& objectName)
{
    auto* box = new ChoiceBox(m_body);
    box->setObjectName(objectName);
    for (qsizetype i = 0; i < values.size(); ++i)
        box->addItem(i < shown.size() ? shown[i] : values[i], values[i]);
    box->setMinimumHeight(T::Size::touch);
    Look::dropDown(box, theme(), T::Type::body);
    box->setArrowColor(theme().textSecondary);
    m_bodyLayout->addWidget(box);
    return box;
}

void MembershipForm::addDivider()
{
    auto* line = new QWidget(m_body);
    line->setFixedHeight(1);
    Look::fill(line, theme(), &AppTheme::divider);
    m_bodyLayout->addSpacing(T::Space::xs);
    m_bodyLayout->addWidget(line);
}

// Returns false while a request is already out, and the caller must then stop. Each true needs a
// later endRequest(), or the confirm button stays disabled and further requests are refused.
bool MembershipForm::beginRequest()
{
    if (m_busy)
        return false;
    m_busy = true;
    m_confirm->setEnabled(false);
    return true;
}

// Undoes beginRequest() and both kinds of waiting line at once, so the caller need not know which
// one was showing.
void MembershipForm::endRequest()
{
    m_busy = false;
    m_confirm->setEnabled(true);
    m_waiting->hide();
    m_slow->settle();
}

// Takes the form as a pointer because it may have closed while the request was out. With no form
// but a host, the error is still shown; with no host, nothing happens at all.
void MembershipForm::requestFailed(MembershipForm* form, const QWidget* host, const std::exception& error)
{
    if (!host)
        return;
    if (form)
        form->endRequest();
    ToastService::error(errorText(error));
}

// Lets the slow line appear if the answer takes long; showWaiting() or endRequest() settles it.
void MembershipForm::awaitBackOffice() { m_slow->follow(true); }

// May be called again during one request to change the text; the row stays until endRequest()
// hides it.
void MembershipForm::showWaiting(const QString& text)
{
    m_slow->settle(); // the held line says more than the slow one
    m_waitingText->setText(text);
    m_waiting->show();
}

// ---------------------------------------------------------------------------------------------

ChipField::ChipField(const AppTheme& theme, Texts texts, QWidget* parent) : QWidget(parent), m_texts(std::move(texts))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::xs);
    auto* head = new QHBoxLayout;
    head->addWidget(textLabel(QStringLiteral("RFID / NFC Card Chip Serial"), T::Type::label, theme, &AppTheme::title,
                              T::Weight::bold, this),
                    1);
    m_clear = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("clear_chip"))), this);
    m_clear->setObjectName(QStringLiteral("chipClear"));
    Look::textButton(m_clear, theme, &AppTheme::danger, T::Size::touch, T::Type::small);
    // Clears the field on the form and nothing else; no signal is sent, so the form sees the
    // change when it next reads the serial.
    connect(m_clear, &QPushButton::clicked, this, [this] { setSerial({}); });
    head->addWidget(m_clear);
    layout->addLayout(head);

    auto* row = new QHBoxLayout;
    row->setSpacing(T::Space::md);
    auto* nfc = new QLabel(this);
    nfc->setPixmap(AppIcons::pixmap(AppIcons::Kind::membershipCard, T::Size::icon, theme.accent));
    row->addWidget(nfc);
    m_display = new QLineEdit(this);
    m_display->setObjectName(QStringLiteral("chipField"));
    // The line edit serves as a display and a tap target. It takes no typing, focus or menu, so a
    // serial gets in through setSerial() alone.
    m_display->setReadOnly(true);
    m_display->setFocusPolicy(Qt::NoFocus);
    m_display->setContextMenuPolicy(Qt::NoContextMenu);
    m_display->setPlaceholderText(m_texts.hint);
    m_display->setCursor(Qt::PointingHandCursor);
    Look::lineEdit(m_display, theme, T::Type::body, T::Size::touch);
    // QLineEdit has no clicked signal, so taps are caught in eventFilter().
    m_display->installEventFilter(this);
    row->addWidget(m_display, 1);
    m_check = new QLabel(this);
    m_check->setPixmap(AppIcons::pixmap(AppIcons::Kind::checkCircle, T::Size::icon, theme.statusFree));
    row->addWidget(m_check);
    layout->addLayout(row);

    m_caption = textLabel({}, T::Type::small, theme, &AppTheme::textSecondary, T::Weight::regular, this);
    m_caption->setObjectName(QStringLiteral("chipCaption"));
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
    // Comes last because setSerial() touches the display, clear button, check mark and caption,
    // which must all exist by then.
    setSerial({});
}

// Keeps the full serial in m_serial but shows only its masked form. An empty serial means no chip,
// and that one test drives the text, the clear button, the check mark and the caption, so they
// can't disagree.
void ChipField::setSerial(const QString& serial)
{
    m_serial = serial;
    const bool held = !serial.isEmpty();
    m_display->setText(held ? RfidNfcService::maskSerial(serial) : QString());
    m_clear->setVisible(held);
    m_check->setVisible(held);
    m_caption->setText(held ? m_texts.bound : m_texts.unbound);
}

bool ChipField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_display && event->type() == QEvent::MouseButtonRelease) {
        // A field typed in before may have left the on-screen keyboard up; it is put away before
        // tapped() is acted on.
        QGuiApplication::inputMethod()->hide();
        emit tapped();
        // The release ends here and doesn't reach the line edit; other events pass on as usual.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

ExpiryField::ExpiryField(PosState& state, int daysBack, QWidget* parent)
    : QWidget(parent), m_state(state), m_daysBack(daysBack)
{
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(T::Space::md);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("expiryBox"));
    Look::box(frame, theme, &AppTheme::inputFill, &AppTheme::outline, 1, T::Radius::control);
    frame->setMinimumHeight(T::Size::touch);
    auto* inside = new QHBoxLayout(frame);
    inside->setContentsMargins(T::Space::xl, 0, T::Space::xl, 0);
    m_text = new QLabel(frame);
    m_text->setObjectName(QStringLiteral("expiryText"));
    inside->addWidget(m_text);
    row->addWidget(frame, 1);

    auto* pickButton = new QPushButton(QIcon(AppIcons::pixmap(AppIcons::Kind::calendar, 18, theme.accent)),
                                       QStringLiteral("Pick"), this);
    pickButton->setObjectName(QStringLiteral("expiryPick"));
    Look::button(pickButton, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    connect(pickButton, &QPushButton::clicked, this, [this] { pick(); });
    row->addWidget(pickButton);

    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("expiryClear"));
    m_clear->setToolTip(QStringLiteral("Clear expiration"));
    m_clear->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::close, 18, theme.danger)));
    m_clear->setFixedSize(T::Size::touch, T::Size::touch);
    Look::glyphButton(m_clear, theme, &AppTheme::danger, &AppTheme::dangerSoft, T::Size::touch, T::Type::body);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // Marks a change made by the user, which setDay() by itself does not.
        m_touched = true;
        setDay(std::nullopt);
    });
    row->addWidget(m_clear);
    setDay(std::nullopt);
}

// No day means the card never expires, shown in the quieter colour and without a clear button.
// m_touched is left alone, so filling in a day from code doesn't count as the user's edit.
void ExpiryField::setDay(std::optional<QDate> day)
{
    m_day = day;
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    m_text->setText(day ? day->toString(QStringLiteral("yyyy-MM-dd")) : ::tr(QStringLiteral("never_expires")));
    Look::text(m_text, theme, T::Type::body, day ? &AppTheme::title : &AppTheme::textSecondary);
    m_clear->setVisible(day.has_value());
}

QCoro::Task<void> ExpiryField::pick()
{
    // The field may be deleted while the picker is open, so after the co_await members are reached
    // only through this pointer.
    QPointer<ExpiryField> self(this);
    const QDate today = DateHelper::getNowInTz7().date();
    // With no day held, the calendar opens 365 days ahead. This day and both limits count from the
    // same reading of today, so they agree even around midnight.
    const QDate initial = m_day.value_or(today.addDays(365));
    // The range runs from m_daysBack days ago to 3650 days ahead; with m_daysBack at 0, today is
    // the earliest choice.
    const std::optional<QDate> picked = co_await DayPickDialog::pick(this, m_state.settings().isDarkMode, initial,
                                                                     today.addDays(-m_daysBack), today.addDays(3650));
    // Cancelling, or losing the field meanwhile, leaves the day and m_touched as they were.
    if (!self || !picked)
        co_return;
    self->m_touched = true;
    self->setDay(picked);
}

// ---------------------------------------------------------------------------------------------

DayPickDialog::DayPickDialog(bool dark, QDate initial, QDate first, QDate last, QWidget* parent) : ModalDialog(parent)
{
    setObjectName(QStringLiteral("dayPickDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(dark);
    Look::dialogCard(this, theme);
    setFixedWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::block);
    layout->setSpacing(T::Space::xl);
    auto* calendar = new QCalendarWidget(this);
    calendar->setObjectName(QStringLiteral("dayPickCalendar"));
    // QCalendarWidget moves a selected day outside this range to the nearest end, so an older day
    // held by the field opens on `first`, and applying then returns `first`.
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setMinimumHeight(300);
    Look::calendar(calendar, theme, T::Type::body);
    QTextCharFormat header;
    header.setBackground(theme.card);
    header.setForeground(theme.textSecondary);
    calendar->setHeaderTextFormat(header);
    layout->addWidget(calendar);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(T::Space::xl);
    buttons->addStretch();
    auto* cancel = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("cancel"))), this);
    cancel->setObjectName(QStringLiteral("dayPickCancel"));
    Look::button(cancel, theme, Look::Button::secondary, T::Size::touch, T::Type::body);
    // Closes without a value, which pick() reads as no choice.
    connect(cancel, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(cancel);
    auto* apply = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("apply"))), this);
    apply->setObjectName(QStringLiteral("dayPickApply"));
    Look::button(apply, theme, Look::Button::primary, T::Size::touch, T::Type::body);
    // Tapping a day only selects it; the date is read when Apply is pressed.
    connect(apply, &QPushButton::clicked, this, [this, calendar] { done(calendar->selectedDate()); });
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

// Opens the picker over the anchor's window and waits for it to close. The result is empty both
// when the user backs out and when the anchor has no layer stack, so callers treat the two alike.
QCoro::Task<std::optional<QDate>> DayPickDialog::pick(QWidget* anchor, bool dark, QDate initial, QDate first,
                                                      QDate last)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return std::nullopt;
    const QVariant answer = co_await stack->openModal(new DayPickDialog(dark, initial, first, last), true);
    // Closing without a date leaves a variant that holds none. The second test is needed because a
    // variant can be convertible to QDate and still give an invalid date.
    if (!answer.canConvert<QDate>() || !answer.toDate().isValid())
        co_return std::nullopt;
    co_return answer.toDate();
}
