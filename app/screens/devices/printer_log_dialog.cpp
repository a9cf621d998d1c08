/*
 * Shows the in-memory log in a modal dialog as a scrolling column of cards. The constructor builds
 * the fixed frame (title row, buttons, scroll area) and then leaves the list to rebuild(), which
 * makes a fresh body from LogService::logs() and swaps it into the scroll area. The same rebuild
 * runs when the log reports a change and when a tap opens or closes an entry's details. The cards
 * therefore keep no state of their own: which ones are open is held in m_expanded and outlives
 * each redraw.
 */
#include "screens/devices/printer_log_dialog.h"

#include "l10n/app_localizations.h"
#include "shell/log_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;
// Used for the scroll area's fixed height and again in sizeHint(), so the dialog's height follows
// when this changes.
constexpr int kListHeight = 400;

// The colour comes in two forms: `ink` names the theme member for Look::text(), while `color` is
// its resolved value for pixmaps and tints.
struct LevelLook {
    AppIcons::Kind icon;
    Look::Ink ink;
    QColor color;
};

// The error level leaves the switch and takes the last return, as would a value outside the enum,
// so every path gives a look.
LevelLook lookOf(LogLevel level, const AppTheme& theme)
{
    // Resolves the member against the theme here, so the two forms of the colour cannot differ.
    const auto of = [&theme](AppIcons::Kind icon, Look::Ink ink) { return LevelLook{icon, ink, theme.*ink}; };
    switch (level) {
    case LogLevel::info: return of(AppIcons::Kind::info, &AppTheme::statusInfo);
    case LogLevel::warn: return of(AppIcons::Kind::warning, &AppTheme::statusBilling);
    case LogLevel::error: break;
    }
    return of(AppIcons::Kind::error, &AppTheme::danger);
}

// A log card; a tap anywhere on it runs `onTap`.
class TapCard : public QFrame {
public:
    TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap)) { }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // The release reaches the card that was pressed even if the pointer has since left it, so
        // letting go outside cancels the tap. The callback comes last because it may redraw the
        // list this card belongs to.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A round icon button of touch size for the title row. The caller adds it to the layout and
// connects its click.
QToolButton* titleButton(const QString& name, AppIcons::Kind icon, const QString& tip, const AppTheme& theme,
                         QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(T::Size::touch, T::Size::touch);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setIcon(AppIcons::pixmap(icon, T::Size::icon, theme.title));
    button->setIconSize(QSize(T::Size::icon, T::Size::icon));
    Look::roundIconButton(button, theme, &AppTheme::card, &AppTheme::cardBorder, &AppTheme::hover, T::Size::touch);
    return button;
}
} // namespace

PrinterLogDialog::PrinterLogDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("printerLogDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme& theme = T::forMode(state.settings().isDarkMode);
    Look::dialogCard(this, theme);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(T::Space::page, T::Space::block, T::Space::page, T::Space::page);
    layout->setSpacing(T::Space::xl);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(T::Space::md);
    auto* title = new ElidedLabel(this);
    title->setText(::tr(QStringLiteral("printer_logs")));
    Look::text(title, theme, T::Type::title, &AppTheme::title, T::Weight::bold);
    titleRow->addWidget(title, 1);
    auto* clear = titleButton(QStringLiteral("printerLogsClear"), AppIcons::Kind::sweep,
                              ::tr(QStringLiteral("clear_logs")), theme, this);
    // There is no rebuild() here: the list is redrawn by the notifier's changed signal, connected
    // below.
    connect(clear, &QToolButton::clicked, this, [] { LogService::clear(); });
    titleRow->addWidget(clear);
    auto* close = titleButton(QStringLiteral("printerLogsClose"), AppIcons::Kind::close, ::tr(QStringLiteral("close")),
                              theme, this);
    connect(close, &QToolButton::clicked, this, [this] { done(); });
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("printerLogsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so long messages wrap; with the horizontal bar off, a
    // wider body would be cut.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(m_scroll, theme);
    m_scroll->setFixedHeight(kListHeight);
    KineticScroll::enable(m_scroll);
    layout->addWidget(m_scroll);

    // Having the dialog as receiver ends this connection when the dialog is destroyed. rebuild()
    // uses m_scroll, so both this and the first fill come after the scroll area exists.
    connect(LogService::logNotifier(), &LogNotifier::changed, this, &PrinterLogDialog::rebuild);
    rebuild();
}

// Adds up the fixed parts: the margins, a title row as high as its touch-size buttons, the spacing
// and the list. Each side is then held to the window less a section space at both edges, so a 700
// px wide window gives 700 minus twice that space, not 720. Without a valid host size it reckons
// with 1024 x 768.
QSize PrinterLogDialog::sizeHint() const
{
    const QSize window = hostSize().isValid() ? hostSize() : QSize(1024, 768);
    const QMargins margins = layout()->contentsMargins();
    const int height = margins.top() + margins.bottom() + T::Size::touch + layout()->spacing() + kListHeight;
    return {qMin(720, window.width() - 2 * T::Space::section), qMin(height, window.height() - 2 * T::Space::section)};
}

// Does nothing when the anchor has no layer stack. The dialog keeps a reference to `state`, which
// must outlive it.
QCoro::Task<void> PrinterLogDialog::show(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    if (!stack)
        co_return;
    co_await stack->openModal(new PrinterLogDialog(state), true);
}

void PrinterLogDialog::rebuild()
{
    const AppTheme& theme = T::forMode(m_state.settings().isDarkMode);
    // A list of its own keeps the entry references in the loop valid until the cards are built.
    const QList<LogEntry> logs = LogService::logs();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("printerLogsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, T::Space::xs, 0);
    column->setSpacing(T::Space::md);
    if (logs.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No logs recorded yet."), body);
        none->setObjectName(QStringLiteral("printerLogsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        Look::text(none, theme, T::Type::body, &AppTheme::faint);
        column->addWidget(none, 1);
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(T::Type::small);
    for (int i = 0; i < logs.size(); ++i) {
        const LogEntry& entry = logs[i];
        const LevelLook look = lookOf(entry.level, theme);
        // The time stamp identifies an entry across redraws, because its index shifts as entries
        // come and go. Entries of the same millisecond share one key and open together.
        const qint64 stamp = entry.timestamp.toMSecsSinceEpoch();
        // Absent and empty details count alike: no chevron, no hand cursor and no reaction to a
        // tap.
        const bool hasDetails = entry.details && !entry.details->isEmpty();
        const bool open = hasDetails && m_expanded.contains(stamp);

        auto* card = new TapCard(
            [this, stamp, hasDetails] {
                if (!hasDetails)
                    return;
                // remove() returns true only if the stamp was there, so one tap inserts it and the
                // next takes it out.
                if (!m_expanded.remove(stamp))
                    m_expanded.insert(stamp);
                rebuild();
            },
            body);
        card->setObjectName(QStringLiteral("printerLogEntry%1").arg(i));
        card->setCursor(hasDetails ? Qt::PointingHandCursor : Qt::ArrowCursor);
        Look::box(card, AppTheme::tinted(look.color, AppTheme::Tint::wash),
                  AppTheme::tinted(look.color, AppTheme::Tint::edge), 1, T::Radius::control);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(T::Space::xl, T::Space::md, T::Space::xl, T::Space::md);
        row->setSpacing(T::Space::lg);
        auto* icon = new QLabel(card);
        icon->setPixmap(AppIcons::pixmap(look.icon, T::Size::icon, look.color));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(T::Space::xxs);
        // The time is shown in the terminal's zone: an entry of 12:05:09 UTC reads 14:05:09 where
        // local time is two hours ahead.
        auto* head = new QLabel(QLatin1Char('[') + LogService::levelName(entry.level).toUpper() + QStringLiteral("] ")
                                    + entry.timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss")),
                                card);
        Look::text(head, theme, T::Type::label, look.ink, T::Weight::bold);
        texts->addWidget(head);
        auto* message = new QLabel(entry.message, card);
        message->setWordWrap(true);
        Look::text(message, theme, T::Type::body, &AppTheme::title);
        texts->addWidget(message);
        if (open) {
            auto* details = new QLabel(*entry.details, card);
            details->setObjectName(QStringLiteral("printerLogDetails%1").arg(i));
            details->setWordWrap(true);
            details->setFont(mono);
            details->setTextInteractionFlags(Qt::TextSelectableByMouse);
            Look::text(details, theme, T::Type::small, &AppTheme::textMuted);
            texts->addWidget(details);
        }
        row->addLayout(texts, 1);
        if (hasDetails) {
            auto* chevron = new QLabel(card);
            // One icon serves both states: turned by 180 degrees it points up while the details
            // are open.
            chevron->setPixmap(AppIcons::pixmap(AppIcons::Kind::chevronDown, 18, theme.textSecondary)
                                   .transformed(QTransform().rotate(open ? 180 : 0)));
            row->addWidget(chevron, 0, Qt::AlignTop);
        }
        column->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay together at the top instead of being spread
    // over the list.
    column->addStretch(1);
    // takeWidget() hands the old body back first, since setWidget() would delete it on the spot.
    // On the first run there is none.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater(); // a tap on one of its cards may be what redraws
    m_scroll->setWidget(body);
}
