/*
 * Builds the notification list dialog from the store's JSON entries and keeps it in step with the
 * store by rebuilding rather than patching. The constructor makes the fixed frame once (title row,
 * scroll area, Close), and rebuild() replaces the whole content of the scroll area, calling
 * buildRow() for each entry. The mark-read and clear buttons start coroutines that await the store
 * and then rebuild, if the dialog still exists. A change of the parent's size also leads to a
 * rebuild, through event().
 */
#include "screens/sale/notifications_dialog.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/notification_type.h"
#include "state/notification_center/notification_center.h"
#include "state/notification_center/notification_message.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
struct TypeMark {
    AppIcons::Kind icon;
    QColor color;
};

// Maps the entry's type text to an icon and colour. Text that fromText() does not know gets the
// neutral info mark, so an unfamiliar type still yields a complete row. A low-stock entry looks
// the same as a warning.
TypeMark typeMark(const QString& type, const AppTheme& theme)
{
    const std::optional<NotificationType> kind = fromText<NotificationType>(type);
    if (!kind)
        return {AppIcons::Kind::info, theme.statusInfo};
    switch (*kind) {
    case NotificationType::expired: return {AppIcons::Kind::calendarBusy, theme.danger};
    case NotificationType::warning:
    case NotificationType::lowStock: return {AppIcons::Kind::warning, theme.statusBilling};
    case NotificationType::success: return {AppIcons::Kind::checkCircle, theme.statusFree};
    }
    // Reached by a kind that has no case above; the switch has no default, so a newly added kind
    // lands here until it gets its own mark.
    return {AppIcons::Kind::info, theme.statusInfo};
}

// The pieces as the label's own markup; every piece of the back office's text is escaped, so
// nothing it holds is ever taken as markup.
QString messageMarkup(const QList<NotificationMessage::Piece>& pieces, const AppTheme& theme)
{
    // Rich text normally collapses runs of spaces and line breaks; pre-wrap keeps them as the
    // message has them, while long lines still wrap.
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const NotificationMessage::Piece& piece : pieces) {
        const QString text = piece.text.toHtmlEscaped();
        // Money is tested before bold, so a piece flagged as both comes out red. The two-argument
        // arg() fills both places in one pass: a "%1" inside the message text stays as it is,
        // which two chained arg() calls would not ensure.
        if (piece.money)
            html += QStringLiteral("<b style=\"color: %1;\">%2</b>").arg(theme.danger.name(), text);
        else if (piece.bold)
            html += QStringLiteral("<b>") + text + QStringLiteral("</b>");
        else
            html += text;
    }
    return html + QStringLiteral("</span>");
}
} // namespace

NotificationsDialog::NotificationsDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("notificationsDialog"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::xl);
    layout->setSpacing(T::Space::xl);

    auto* titleRow = new QHBoxLayout;
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("notifications")));
    Look::text(title, theme, T::Type::title, &AppTheme::title, T::Weight::bold);
    titleRow->addWidget(title, 1);
    m_clearAll = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("clear_all"))), this);
    m_clearAll->setObjectName(QStringLiteral("notificationsClearAll"));
    m_clearAll->setCursor(Qt::PointingHandCursor);
    Look::textButton(m_clearAll, theme, &AppTheme::dangerInk, T::Size::touch, T::Type::body);
    Look::enterPresses(m_clearAll);
    connect(m_clearAll, &QPushButton::clicked, this, [this] { clearAll(this); });
    titleRow->addWidget(m_clearAll);
    layout->addLayout(titleRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("notificationsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the word-wrapped labels break inside it; with
    // the horizontal bar off there would be no way to reach text beyond the edge.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(m_scroll, theme);
    KineticScroll::enable(m_scroll);
    layout->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("close"))), this);
    close->setObjectName(QStringLiteral("notificationsClose"));
    close->setCursor(Qt::PointingHandCursor);
    Look::textButton(close, theme, &AppTheme::title, T::Size::touch, T::Type::body);
    // A short word (Khmer "បិទ") would leave the button narrower than a finger.
    close->setMinimumWidth(T::Size::touch);
    Look::enterPresses(close);
    connect(close, &QPushButton::clicked, this, [this] { done(); });
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setFirstFocus(close);

    // Has to come last: rebuild() uses m_clearAll and m_scroll, which are created above.
    rebuild();
}

// From 700 pixels up the width is a fixed 650; below that it is 92 % of the window. A window 480
// wide gives 441.6, rounded to 442.
int NotificationsDialog::widthFor(QSize window) { return window.width() >= 700 ? 650 : qRound(window.width() * 0.92); }

// Height of the list alone, without the rows around it: 420 from a window height of 600 up,
// otherwise 65 %, so a window 500 high gives 325.
int NotificationsDialog::listHeightFor(QSize window)
{
    return window.height() >= 600 ? 420 : qRound(window.height() * 0.65);
}

// Adds the frame to the list height and caps the sum at 36 pixels less than the parent's height.
// With no parent yet it assumes 1024 x 768, which gives a width of 650 and a height of at most
// 732.
QSize NotificationsDialog::sizeHint() const
{
    const QSize window = parentWidget() ? parentWidget()->size() : QSize(1024, 768);
    const QMargins margins = layout()->contentsMargins();
    // Title and Close rows around the list.
    const int chrome = margins.top() + margins.bottom() + 2 * T::Size::touch + 2 * layout()->spacing();
    return {widthFor(window), qMin(listHeightFor(window) + chrome, window.height() - 36)};
}

// Takes the same done() path as the Close button, without a result value.
bool NotificationsDialog::rejectByKey()
{
    done();
    return true;
}

// The comparison with m_builtFor lets a rebuild happen once per parent size, not on each resize of
// the dialog itself. A dialog built without a parent holds an invalid size there, so its first
// resize under a parent rebuilds the rows.
bool NotificationsDialog::event(QEvent* event)
{
    // A new window size lays the rows out again for the new width.
    if (event->type() == QEvent::Resize && parentWidget() && parentWidget()->size() != m_builtFor)
        rebuild();
    return ModalDialog::event(event);
}

// Recreates all rows from the store's present list, with the theme read anew. The size is noted
// first, so that resize events arriving later for the same parent size do not start another
// rebuild.
void NotificationsDialog::rebuild()
{
    m_builtFor = parentWidget() ? parentWidget()->size() : QSize();
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // A reference into the store, used only within this call; nothing here keeps it past a reload
    // of the list.
    const QList<nlohmann::ordered_json>& list = m_state.notifications().notifications;
    m_clearAll->setVisible(!list.isEmpty());

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("notificationsList"));
    content->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, T::Space::md, 0);
    rows->setSpacing(T::Space::xl);
    if (list.isEmpty()) {
        auto* empty = new QLabel(::tr(QStringLiteral("notifications")), content);
        empty->setObjectName(QStringLiteral("notificationsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        Look::text(empty, theme, T::Type::body, &AppTheme::textMuted);
        rows->addWidget(empty, 1);
    } else {
        for (int i = 0; i < list.size(); ++i) {
            // The line goes before each row but the first, so three entries get two dividers and
            // none hangs at either end.
            if (i > 0) {
                auto* divider = new QWidget(content);
                divider->setFixedHeight(1);
                Look::fill(divider, theme, &AppTheme::panelBorder);
                rows->addWidget(divider);
            }
            rows->addWidget(buildRow(i, content));
        }
        // Takes up the spare height, so a short list stays at the top instead of spreading over
        // the area.
        rows->addStretch();
    }
    // takeWidget() hands the old content back to the caller, so it must be deleted here, and its
    // rows go with it. On the first build it returns null, and deleting null does nothing. The new
    // content is given to the scroll area after its layout is filled, and the scroll area then
    // owns it.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
}

// Builds one row for the entry at `index`, which must be within the store's present list. The row
// keeps no link to that entry: what the button needs later is copied out as the id.
QWidget* NotificationsDialog::buildRow(int index, QWidget* parent)
{
    namespace N = NotificationMessage;
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    const nlohmann::ordered_json& notification = m_state.notifications().notifications.at(index);
    const bool read = N::isRead(notification);

    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("notification%1").arg(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(T::Space::xl);

    const TypeMark mark = typeMark(N::text(notification, "type", QStringLiteral("Info")), theme);
    auto* icon = new QLabel(row);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::pixmap(mark.icon, 20, mark.color));
    // The icon's own colour at 12 % opacity makes the disc behind it; the radius of 18 is half the
    // 36-pixel side, hence a full circle.
    QColor wash = mark.color;
    wash.setAlphaF(0.12);
    Look::fill(icon, wash, 18);
    line->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(T::Space::xs);
    auto* title = new QLabel(N::text(notification, "title"), row);
    title->setObjectName(QStringLiteral("notificationTitle"));
    // Without this, QLabel guesses the format and could take a title holding tags as markup. The
    // message below is set to rich text because messageMarkup() has already escaped its pieces.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    Look::text(title, theme, T::Type::bodyStrong, &AppTheme::title, read ? T::Weight::regular : T::Weight::bold);
    // Uses the metrics of the label after its styling: with a line spacing of 20 the limit is 44
    // pixels.
    title->setMaximumHeight(2 * title->fontMetrics().lineSpacing() + 4); // at most two lines
    texts->addWidget(title);
    const QString currency = m_state.money().base.symbol;
    auto* message = new QLabel(messageMarkup(N::pieces(N::text(notification, "message"), currency), theme), row);
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setTextFormat(Qt::RichText);
    message->setTextInteractionFlags(Qt::NoTextInteraction);
    message->setWordWrap(true);
    Look::text(message, theme, T::Type::body, &AppTheme::textSecondary);
    texts->addWidget(message);
    auto* time = new QLabel(N::timeText(notification), row);
    time->setObjectName(QStringLiteral("notificationTime"));
    Look::text(time, theme, T::Type::caption, &AppTheme::textMuted);
    texts->addWidget(time);
    line->addLayout(texts, 1);

    const std::optional<int> id = N::id(notification);
    // Entries already read get no button, so their texts take the full width of the row.
    if (!read) {
        auto* markRead = new QToolButton(row);
        markRead->setObjectName(QStringLiteral("notificationMarkRead"));
        markRead->setToolTip(::tr(QStringLiteral("mark_as_read")));
        markRead->setCursor(Qt::PointingHandCursor);
        markRead->setIcon(QIcon(AppIcons::pixmap(AppIcons::Kind::markRead, 20, theme.statusFree)));
        markRead->setIconSize(QSize(20, 20));
        markRead->setFixedSize(T::Size::touch, T::Size::touch);
        Look::quietGlyph(markRead, theme, &AppTheme::statusFree, &AppTheme::hover, T::Type::body);
        connect(markRead, &QToolButton::clicked, this, [this, id] {
            // The id was captured by value, since the list may have changed by the time of the
            // tap; an entry without an id sends nothing. The call names the class because the
            // local button `markRead` hides the method.
            if (id)
                NotificationsDialog::markRead(this, *id);
        });
        line->addWidget(markRead, 0, Qt::AlignTop);
    }
    return row;
}

// Static, with a QPointer passed by value: the coroutine's frame holds its own guarded pointer,
// which turns null if the dialog is destroyed during the wait. The caller must pass a live dialog,
// as `self` is used before the first check. Rows are rebuilt after the store's task ends, so they
// show its new state.
QCoro::Task<void> NotificationsDialog::markRead(QPointer<NotificationsDialog> self, int id)
{
    co_await self->m_state.notifications().markNotificationAsRead(id);
    if (self)
        self->rebuild();
}

// Follows the same pattern as markRead(): `self` must be tested again after the wait, because the
// dialog can be closed while the store works.
QCoro::Task<void> NotificationsDialog::clearAll(QPointer<NotificationsDialog> self)
{
    co_await self->m_state.notifications().clearAllNotifications();
    if (self)
        self->rebuild();
}

// Completes when the modal is over, or at once, with nothing opened, if the anchor has no layer
// stack. This static overload hides the inherited show() for calls made through this class.
QCoro::Task<void> NotificationsDialog::show(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new NotificationsDialog(state), true);
}
