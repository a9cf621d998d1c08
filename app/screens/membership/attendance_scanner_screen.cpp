/*
 * Runs the attendance station, where a scanned card clocks an employee in or out and the answer
 * shows for a while before the guide returns. Scans from RfidNfcService reach handleScan, which
 * passes the code to the coroutine send; send awaits Staff::clock, stores the result, fills the
 * gradient panel and starts the reset timer. The page on view follows from m_processing and
 * m_result, so code that changes either one calls showState afterwards. Widgets are built once
 * without colours, then applyTheme styles them and applyWidth sizes the card. The guide steps and
 * the result chips are thrown away and built again instead of being updated.
 */
#include "screens/membership/attendance_scanner_screen.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

using T = AppTheme;

namespace {
// Shared by every screen instance and read each time send starts the reset timer, so a change
// affects the next result and not one already counting down.
int g_resultShownMs = AttendanceScannerScreen::resultShownMs;

QLabel* textLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// An answer without an action falls back to the neutral face. The switch has no default, which
// lets compilers warn when an enumerator is added; the return after it covers values outside the
// enum.
QColor actionFace(const AppTheme& theme, std::optional<AttendanceAction> action)
{
    if (!action)
        return theme.scanOtherFace;
    switch (*action) {
    case AttendanceAction::clockIn: return theme.clockInFace;
    case AttendanceAction::breakIn: return theme.breakInFace;
    case AttendanceAction::breakOut: return theme.breakOutFace;
    case AttendanceAction::clockOut: return theme.clockOutFace;
    }
    return theme.scanOtherFace;
}

// Follows the same cases as actionFace, so a new action needs an entry in both.
AppIcons::Kind actionIcon(std::optional<AttendanceAction> action)
{
    if (!action)
        return AppIcons::Kind::checkCircle;
    switch (*action) {
    case AttendanceAction::clockIn: return AppIcons::Kind::login;
    case AttendanceAction::breakIn: return AppIcons::Kind::coffee;
    case AttendanceAction::breakOut: return AppIcons::Kind::workBag;
    case AttendanceAction::clockOut: return AppIcons::Kind::logout;
    }
    return AppIcons::Kind::checkCircle;
}

// Linear blend per channel, alpha included: t = 0 gives a, t = 1 gives b, and red 0.2 to 0.6 at t
// = 0.5 gives 0.4. Keep t within 0 to 1, because fromRgbF expects channels in that range.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

// The card icon that breathes while the station waits.
class PulsingIcon : public QWidget {
public:
    explicit PulsingIcon(QWidget* parent) : QWidget(parent)
    {
        // The circle has radius 50 and grows to 1.05 times that, a diameter of 105, so 112 leaves
        // room for the largest beat without clipping.
        setFixedSize(112, 112);
        m_animation = new QVariantAnimation(this);
        // Start and end are the same scale with the peak halfway, so the endless loop has no jump
        // where it restarts: 0.95 at 0 s, 1.05 at 1.5 s, 0.95 at 3 s.
        m_animation->setStartValue(0.95);
        m_animation->setKeyValueAt(0.5, 1.05);
        m_animation->setEndValue(0.95);
        m_animation->setDuration(3000);
        m_animation->setEasingCurve(QEasingCurve::InOutSine);
        m_animation->setLoopCount(-1);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_scale = value.toReal();
            update();
        });
    }
    void setColors(const QColor& face, const QColor& ink)
    {
        m_face = face;
        // The ink is baked into the pixmap, so a theme change has to come through here again to
        // recolour the icon.
        m_icon = AppIcons::pixmap(AppIcons::Kind::contactless, 56, ink);
        update();
    }
    void start() { m_animation->start(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the origin to the centre before scaling makes the icon grow evenly around its
        // middle instead of from the top left corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_scale, m_scale);
        p.setPen(Qt::NoPen);
        p.setBrush(m_face);
        p.drawEllipse(QPointF(0, 0), 50, 50);
        // The whole pixmap is drawn into a 56 by 56 target, so one rendered with more pixels for a
        // dense display still keeps its size.
        p.drawPixmap(QRectF(-28, -28, 56, 56), m_icon, m_icon.rect());
    }

private:
    QVariantAnimation* m_animation = nullptr;
    qreal m_scale = 1.0;
    QColor m_face;
    QPixmap m_icon;
};

// The answer of one scan on a gradient that follows the action; its colours turn over 400 ms.
class AttendanceResultPanel : public QWidget {
public:
    explicit AttendanceResultPanel(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("attendanceResult"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(T::Space::section, T::Space::section, T::Space::section, T::Space::section);
        column->setSpacing(T::Space::md);
        icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("attendanceActionIcon"));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        step = textLabel(QStringLiteral("attendanceStep"), this);
        column->addWidget(step, 0, Qt::AlignHCenter);
        name = textLabel(QStringLiteral("attendanceEmployee"), this);
        column->addWidget(name);
        message = textLabel(QStringLiteral("attendanceMessage"), this);
        column->addWidget(message);
        chipRow = new QWidget(this);
        // Chips wrap to a second line on a narrow card rather than being cut.
        chips = new FlowLayout(chipRow, T::Space::md, T::Space::sm);
        chips->setContentsMargins(0, T::Space::xs, 0, 0);
        column->addWidget(chipRow);
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(400);
        // The animated value is the blend factor itself, not a colour, so one animation drives
        // both ends of the gradient.
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toReal();
            update();
        });
    }

    // Turns to these colours from the ones shown now.
    void turnTo(const QColor& start, const QColor& end)
    {
        // The blend now on screen must be read before the targets and m_progress are overwritten.
        // A call halfway through a fade therefore goes on from the half-mixed colour instead of
        // jumping to the old target.
        m_fromStart = currentStart();
        m_fromEnd = currentEnd();
        m_toStart = start;
        m_toEnd = end;
        // On the first call there is no earlier colour, so the new one shows at once. The next
        // call finds it through m_toStart and can fade from it.
        if (!m_fromStart.isValid()) {
            m_progress = 1.0;
            update();
            return;
        }
        m_progress = 0.0;
        // start() does nothing on an animation that is already running, so it is stopped first to
        // begin again from 0.
        m_fade->stop();
        m_fade->start();
    }

    // A white pill with an optional icon, in the chip row.
    QWidget* addChip(const QString& name, const QString& text, std::optional<AppIcons::Kind> kind,
                     const AppTheme& theme)
    {
        // The chip belongs to chipRow and lives until clearChips deletes it, so the returned
        // pointer must not be kept past the next fillResult.
        auto* chip = new QWidget(chipRow);
        chip->setObjectName(name);
        chip->setAttribute(Qt::WA_StyledBackground);
        Look::box(chip, T::tinted(theme.onBrand, T::Tint::half), Qt::transparent, 0, T::Radius::small);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(T::Space::md, T::Space::xs, T::Space::md, T::Space::xs);
        row->setSpacing(T::Space::xs);
        // Without a kind the chip holds just its text, as the worked hours chip does.
        if (kind) {
            auto* mark = new QLabel(chip);
            mark->setPixmap(AppIcons::pixmap(*kind, 16, theme.onBrand));
            row->addWidget(mark);
        }
        auto* label = new QLabel(text, chip);
        label->setObjectName(name + QStringLiteral("Text"));
        Look::text(label, theme, T::Type::label, &AppTheme::onBrand, T::Weight::semiBold);
        row->addWidget(label);
        chips->addWidget(chip);
        return chip;
    }
    void clearChips()
    {
        // takeAt hands over the layout item but does not delete its widget, so both are deleted
        // here. The widget goes first because its pointer is read from the item; its icon and text
        // labels go with it as children.
        while (QLayoutItem* item = chips->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    // fillResult writes to these directly; the panel itself handles just the colours and the
    // chips.
    QLabel* icon = nullptr;
    QLabel* step = nullptr;
    QLabel* name = nullptr;
    QLabel* message = nullptr;
    QWidget* chipRow = nullptr;
    FlowLayout* chips = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Runs from corner to corner and is rebuilt on each paint, so it follows both the panel's
        // size and the fade. The child labels are painted on top of it.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, currentStart());
        gradient.setColorAt(1, currentEnd());
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(rect()), T::Radius::tile, T::Radius::tile);
    }

private:
    // With no valid starting colour the target is returned unmixed, which keeps an invalid colour
    // out of mix.
    QColor currentStart() const { return m_fromStart.isValid() ? mix(m_fromStart, m_toStart, m_progress) : m_toStart; }
    QColor currentEnd() const { return m_fromEnd.isValid() ? mix(m_fromEnd, m_toEnd, m_progress) : m_toEnd; }

    QVariantAnimation* m_fade = nullptr;
    qreal m_progress = 1.0;
    QColor m_fromStart, m_fromEnd, m_toStart, m_toEnd;
};

void AttendanceScannerScreen::setResultShownForTesting(int ms) { g_resultShownMs = ms; }

AttendanceScannerScreen::AttendanceScannerScreen(PosState& state, bool wide, QWidget* parent)
    : QWidget(parent), m_state(state), m_wide(wide)
{
    setObjectName(QStringLiteral("attendanceScanner"));
    setAttribute(Qt::WA_StyledBackground);

    // Comes first because it creates m_card, the parent of the widgets built below, and the outer
    // layout whose margins applyWidth changes.
    buildFrame();
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(T::Space::block, T::Space::block, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::lg);

    column->addWidget(buildClockPill(), 0, Qt::AlignHCenter);
    m_pulse = new PulsingIcon(m_card);
    column->addWidget(m_pulse, 0, Qt::AlignHCenter);
    m_title = textLabel(QStringLiteral("attendanceTitle"), m_card);
    column->addWidget(m_title);
    m_subtitle = textLabel(QStringLiteral("attendanceSubtitle"), m_card);
    column->addWidget(m_subtitle);

    column->addWidget(buildViews());
    startTimers();
    m_pulse->start();

    // Needs all the widgets above to exist, since it styles them through their member pointers
    // without null checks.
    applyTheme();
    applyWidth();
    showState();
    connect(&state, &PosState::changed, this, [this] {
        // m_dark holds the mode last applied, so state changes that leave the mode alone cost one
        // comparison and no rebuild.
        if (m_dark != int(m_state.settings().isDarkMode))
            applyTheme();
    });

    RfidNfcService* service = RfidNfcService::instance();
    // Scans are hooked up last, when the views, the panel and the reset timer that handleScan and
    // send use are all in place. The destructor undoes both steps.
    service->registerModalListener(this);
    m_cardSubscription = connect(service, &RfidNfcService::cardScanned, this, &AttendanceScannerScreen::handleScan);
}

// The card, centred between stretches; applyWidth sizes it.
void AttendanceScannerScreen::buildFrame()
{
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("attendanceCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // applyWidth gives the card a fixed width, so the space left over goes to the equal stretches
    // on both sides and keeps it centred.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

// The running clock in its pill.
QWidget* AttendanceScannerScreen::buildClockPill()
{
    m_clockPill = new QWidget(m_card);
    m_clockPill->setObjectName(QStringLiteral("attendanceClockPill"));
    m_clockPill->setAttribute(Qt::WA_StyledBackground);
    auto* pillRow = new QHBoxLayout(m_clockPill);
    pillRow->setContentsMargins(T::Space::section, T::Space::sm, T::Space::section, T::Space::sm);
    pillRow->setSpacing(T::Space::md);
    m_clockIcon = new QLabel(m_clockPill);
    pillRow->addWidget(m_clockIcon);
    m_clock = new QLabel(m_clockPill);
    m_clock->setObjectName(QStringLiteral("attendanceClock"));
    pillRow->addWidget(m_clock);
    return m_clockPill;
}

// Pages for the running request, the guide and the result, in that order.
QStackedWidget* AttendanceScannerScreen::buildViews()
{
    m_views = new QStackedWidget(m_card);
    // Made without a parent; the stacked widget takes ownership when the page is added.
    m_busy = new QWidget;
    m_busy->setObjectName(QStringLiteral("attendanceBusy"));
    auto* busyColumn = new QVBoxLayout(m_busy);
    busyColumn->addStretch();
    // The spinner starts with an invalid colour and gets its real one in applyTheme, which finds
    // it by type under m_busy.
    busyColumn->addWidget(new BusySpinner(40, QColor(), m_busy), 0, Qt::AlignHCenter);
    m_busyText = textLabel(QStringLiteral("attendanceBusyText"), m_busy);
    busyColumn->addWidget(m_busyText);
    busyColumn->addStretch();
    m_views->addWidget(m_busy);
    m_guide = new QWidget;
    m_guide->setObjectName(QStringLiteral("attendanceGuide"));
    // The layout installs itself on m_guide through its parent argument and stays empty until
    // rebuildGuide fetches it with layout().
    new QVBoxLayout(m_guide);
    m_views->addWidget(m_guide);
    m_panel = new AttendanceResultPanel(m_views);
    m_views->addWidget(m_panel);
    return m_views;
}

// The clock ticks each second; the reset timer takes a shown result away.
void AttendanceScannerScreen::startTimers()
{
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this,
            [this] { m_clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    // Set once by hand, because the first timeout comes a full second later and the pill would be
    // blank until then.
    m_clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    m_clockTimer->start();
    m_resetTimer = new QTimer(this);
    // Fires once per result; send starts it again for each answer.
    m_resetTimer->setSingleShot(true);
    connect(m_resetTimer, &QTimer::timeout, this, &AttendanceScannerScreen::clearResult);
}

AttendanceScannerScreen::~AttendanceScannerScreen()
{
    // Cut before the members go away, so no scan is delivered to a screen that is being torn down.
    disconnect(m_cardSubscription);
    RfidNfcService::instance()->unregisterModalListener(this);
}

void AttendanceScannerScreen::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    applyWidth();
}

void AttendanceScannerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void AttendanceScannerScreen::applyWidth()
{
    // Below 500 pixels the screen gives up margin to leave the card more room. The margin counts
    // twice below, once for each side.
    const int margin = width() < 500 ? T::Space::md : T::Space::block;
    layout()->setContentsMargins(margin, margin, margin, margin);
    if (m_wide)
        m_card->setFixedWidth(qMin(int(wideCardWidth), qMax(0, width() - 2 * margin)));
    else
        m_card->setFixedWidth(qMax(0, width() - 2 * margin));
    // setFixedWidth has already resized the card, so width() is the new value: 480 gives one row
    // of steps, 479 gives two.
    const int rows = m_card->width() >= 480 ? 1 : 2;
    // Resize events come in quick succession while a window is dragged, so the guide is rebuilt
    // just when the row count changes.
    if (rows != m_guideRows) {
        m_guideRows = rows;
        // buildGuide takes its colours from m_dark, so it has to wait until a mode has been set.
        if (m_dark >= 0)
            rebuildGuide();
    }
}

void AttendanceScannerScreen::applyTheme()
{
    // Must be set first: rebuildGuide and fillResult below read m_dark for their own colours.
    m_dark = int(m_state.settings().isDarkMode);
    const AppTheme& theme = T::forMode(m_dark);
    Look::fill(this, theme, &AppTheme::pageBackground);
    Look::box(m_card, theme, &AppTheme::card, &AppTheme::cardBorder, 1, T::Radius::page);
    Look::box(m_clockPill, theme.brandSoft, Qt::transparent, 0, T::Radius::control);
    m_clockIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::clock, 20, theme.accent));
    Look::text(m_clock, theme, T::Type::heading, &AppTheme::accent, T::Weight::bold);
    m_pulse->setColors(theme.brandSoft, theme.accent);
    Look::text(m_title, theme, T::Type::title, &AppTheme::title, T::Weight::bold);
    Look::text(m_subtitle, theme, T::Type::body, &AppTheme::textSecondary);
    Look::text(m_busyText, theme, T::Type::body, &AppTheme::textSecondary, T::Weight::medium);
    if (auto* spinner = m_busy->findChild<BusySpinner*>())
        spinner->setColor(theme.primary);
    // The leading :: picks the app's global tr; a plain tr inside a QObject member would find
    // QObject::tr instead.
    m_title->setText(::tr(QStringLiteral("employee_attendance_tracker")));
    m_subtitle->setText(::tr(QStringLiteral("tap_card_to_clock")));
    m_busyText->setText(::tr(QStringLiteral("processing_attendance_scan")));
    rebuildGuide(); // small: built again with the theme
    // A result on show has its colours baked into its icon and chips, so it is filled again for
    // the new mode. The reset timer is left running.
    if (m_result)
        fillResult(*m_result);
}

QWidget* AttendanceScannerScreen::buildGuide()
{
    const AppTheme& theme = T::forMode(m_dark);
    auto* steps = new QWidget;
    auto* grid = new QGridLayout(steps);
    grid->setContentsMargins(0, T::Space::md, 0, T::Space::md);
    grid->setHorizontalSpacing(T::Space::md);
    grid->setVerticalSpacing(T::Space::xl);
    // The back arrow is mirrored left to right so that it points towards the next step.
    const QPixmap arrow =
        AppIcons::pixmap(AppIcons::Kind::arrowBack, 16, theme.textMuted).transformed(QTransform().scale(-1, 1));
    // Each key serves twice, as the translation key and as the end of the label's object name. The
    // order here sets the numbers 1 to 4.
    const QList<QPair<QString, QColor>> list{{QStringLiteral("clock_in"), theme.clockInFace},
                                             {QStringLiteral("break_in"), theme.breakInFace},
                                             {QStringLiteral("break_out"), theme.breakOutFace},
                                             {QStringLiteral("clock_out"), theme.clockOutFace}};
    // Khmer step names do not break: a narrow card takes the four steps in two rows.
    const int perRow = m_guideRows == 1 ? 4 : 2;
    for (int i = 0; i < list.size(); ++i) {
        const int row = i / perRow;
        // Steps take the even columns and arrows the odd ones between them. With four per row, the
        // third step (i = 2) sits in row 0, column 4; with two per row it opens row 1 at column 0
        // and has no arrow before it.
        const int column = (i % perRow) * 2;
        if (i % perRow > 0) {
            auto* mark = new QLabel(steps);
            mark->setPixmap(arrow);
            // As tall as the number circle and aligned to the top like it, so the arrow sits level
            // with the circle's middle and not with the whole step.
            mark->setFixedHeight(40);
            grid->addWidget(mark, row, column - 1, Qt::AlignTop | Qt::AlignHCenter);
        }
        auto* step = new QWidget(steps);
        auto* stack = new QVBoxLayout(step);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(T::Space::xs);
        auto* circle = new QLabel(QString::number(i + 1), step);
        circle->setFixedSize(40, 40);
        circle->setAlignment(Qt::AlignCenter);
        // The radius of 20 is half the label's 40, which makes it a full circle.
        Look::chipLabel(circle, theme.onBrand, list[i].second, T::Type::lead, T::Weight::bold, 20, 0, 0);
        stack->addWidget(circle, 0, Qt::AlignHCenter);
        auto* label = textLabel(QStringLiteral("attendanceGuide_") + list[i].first, step);
        label->setWordWrap(false);
        label->setText(::tr(list[i].first));
        Look::text(label, theme, T::Type::small, &AppTheme::textSecondary, T::Weight::semiBold);
        stack->addWidget(label);
        grid->addWidget(step, row, column, Qt::AlignTop | Qt::AlignHCenter);
    }
    auto* centred = new QWidget;
    auto* line = new QHBoxLayout(centred);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch();
    line->addWidget(steps);
    line->addStretch();
    return centred;
}

void AttendanceScannerScreen::rebuildGuide()
{
    QLayout* guide = m_guide->layout();
    // On the first call the layout is empty, takeAt returns null and the loop is skipped.
    while (QLayoutItem* item = guide->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    guide->addWidget(buildGuide());
}

void AttendanceScannerScreen::handleScan(const QString& code)
{
    // A scan is dropped, not queued, when a card dialog is open, when this screen is hidden or
    // covered by another layer, or while an earlier scan is still being answered. The last check
    // allows one request at a time.
    if (RfidNfcService::instance()->isCardDialogOpen() || !isVisible() || !LayerStack::isInFront(this) || m_processing)
        return;
    // Ends the countdown of the earlier result; send starts a new one when the answer arrives.
    m_resetTimer->stop();
    // Set before send so that further scans are turned away from the start, and before showState
    // so that the busy page is chosen.
    m_processing = true;
    m_result.reset();
    showState();
    send(this, code);
}

// Works through a QPointer because the screen can be closed while the request is under way. The
// code is taken by value so the coroutine keeps its own copy after handleScan has returned.
QCoro::Task<void> AttendanceScannerScreen::send(QPointer<AttendanceScannerScreen> self, QString code)
{
    const AttendanceResult result = co_await Staff::clock(self->m_state, code);
    // The pointer turns null if the screen was destroyed during the wait; nothing of it may be
    // touched then, and no toast is shown.
    if (!self)
        co_return;
    self->m_processing = false;
    self->m_result = result;
    if (result.success)
        ToastService::success(result.message);
    else
        ToastService::error(result.message);
    // The panel is filled before showState brings it to the front, so the previous employee's
    // answer does not appear first.
    self->fillResult(result);
    self->showState();
    self->m_resetTimer->start(g_resultShownMs);
}

void AttendanceScannerScreen::clearResult()
{
    // Emptying the result also stops a later theme change from refilling the panel.
    m_result.reset();
    showState();
}

void AttendanceScannerScreen::showState()
{
    // The order matters: a running request wins over a result, and the guide shows when there is
    // neither.
    if (m_processing)
        m_views->setCurrentWidget(m_busy);
    else if (m_result)
        m_views->setCurrentWidget(m_panel);
    else
        m_views->setCurrentWidget(m_guide);
}

void AttendanceScannerScreen::fillResult(const AttendanceResult& r)
{
    const AppTheme& theme = T::forMode(m_dark);
    if (r.success) {
        const QColor face = actionFace(theme, r.action);
        // darker(125) divides the brightness by 1.25, so a value of 200 becomes 160 at the far
        // corner.
        m_panel->turnTo(face, face.darker(125));
    } else {
        m_panel->turnTo(theme.scanFailStart, theme.scanFailEnd);
    }
    m_panel->icon->setPixmap(
        AppIcons::pixmap(r.success ? actionIcon(r.action) : AppIcons::Kind::error, 48, theme.onBrand));

    // Both numbers are needed for the line; with one of them missing the label is hidden. Step 2
    // of 4 gives the translated "step", 2, the translated "of_steps" and 4, with the action title
    // as detail.
    const bool stepKnown = r.scanStep && r.totalSteps;
    m_panel->step->setVisible(stepKnown);
    if (stepKnown)
        m_panel->step->setText(ShownText::withDetail(
            ::tr(QStringLiteral("step")) + QLatin1Char(' ') + QString::number(*r.scanStep) + QLatin1Char(' ')
                + ::tr(QStringLiteral("of_steps")) + QLatin1Char(' ') + QString::number(*r.totalSteps),
            r.actionTitle.value_or(QString())));
    Look::chipLabel(m_panel->step, theme.onBrand, T::tinted(theme.onBrand, T::Tint::half), T::Type::label,
                    T::Weight::bold, T::Radius::control, T::Space::xs, T::Space::xl);
    m_panel->name->setVisible(r.employeeName.has_value());
    // Written even when there is no name, so the label does not keep the one from the previous
    // scan.
    m_panel->name->setText(r.employeeName.value_or(QString()));
    Look::text(m_panel->name, theme, T::Type::title, &AppTheme::onBrand, T::Weight::bold);
    m_panel->message->setText(r.message);
    Look::text(m_panel->message, theme, T::Type::lead, &AppTheme::onBrand, T::Weight::medium);

    // The panel is reused from scan to scan, so old chips must go before new ones are added or
    // they would pile up.
    m_panel->clearChips();
    if (r.scanTime)
        m_panel->addChip(QStringLiteral("attendanceTimeChip"),
                         ShownText::withDetail(::tr(QStringLiteral("time_label")), *r.scanTime), AppIcons::Kind::clock,
                         theme);
    if (r.status) {
        // The late wording needs a count above zero: 12 minutes gives the translated "late"
        // followed by (+12m). Otherwise the status supplies its own text.
        const bool late = r.lateMinutes && *r.lateMinutes > 0;
        const QString text =
            late ? ::tr(QStringLiteral("late")) + QStringLiteral(" (+%1m)").arg(*r.lateMinutes) : r.status->text();
        m_panel->addChip(QStringLiteral("attendanceStatusChip"), text,
                         *r.status == AttendanceStatus::late ? AppIcons::Kind::timerOff : AppIcons::Kind::check, theme);
    }
    if (r.workedHours) {
        QString text = ShownText::withDetail(::tr(QStringLiteral("worked")),
                                             QString::number(*r.workedHours, 'f', 2) + QLatin1Char('h'));
        // Overtime is added to the same chip when it is above zero: 8.5 hours with 0.5 overtime
        // ends in 8.50h (+0.50h OT).
        if (r.overtimeHours && *r.overtimeHours > 0)
            text += QStringLiteral(" (+") + QString::number(*r.overtimeHours, 'f', 2) + QStringLiteral("h OT)");
        m_panel->addChip(QStringLiteral("attendanceWorkedChip"), text, std::nullopt, theme);
    }
    // With no chips the row is hidden, so the column keeps no gap for it.
    m_panel->chipRow->setVisible(r.scanTime || r.status || r.workedHours);
}
