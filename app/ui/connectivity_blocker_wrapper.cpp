/*
 * Covers the window with a dark veil and a card while the service reports offline, and lets the
 * user ask for a new check. The constructor builds the card once; after that isOnlineChanged
 * drives rebuild(), which shows or hides the veil, and retranslate() writes the texts and the
 * state of the retry button. m_isRetrying is the shared state: handleRetry() sets it around the
 * awaited check, and the label, the icon and the enabled state follow from it. A timer turns the
 * icon during that wait.
 */
#include "ui/connectivity_blocker_wrapper.h"

#include "l10n/app_localizations.h"
#include "shell/connectivity_service.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"
#include "ui/layer_stack.h"
#include "ui/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The veil does not follow the store's theme: it stands over every page, light.
// The veil is light whatever the terminal's theme. The application's looks by name follow the
// terminal's theme (and dressing by name in another theme would install that theme's sheet for
// every window), so the veil's looks are sheets of its own.
const AppTheme& veilTheme() { return AppTheme::light(); }

// Draws at twice the asked size so the icon stays sharp on dense screens: size 96 gives 192 by 192
// pixels, yet `draw` works in coordinates from 0 to 96. The ratio has to be set before the painter
// is made, and the fill is needed because a new pixmap has undefined contents.
QPixmap pixmap(int size, const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(QSize(size, size) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
}

// Three arcs over a dot, crossed by a slash. Qt counts arc angles in sixteenths of a degree, so 45
// * 16 and 90 * 16 mean from 45 to 135 degrees, a fan that opens upwards. Its centre lies low, at
// y 62, so the widest arc peaks at 62 - 34 = 28.
QPixmap offlineIcon()
{
    return pixmap(96, [](QPainter& p) {
        const QColor red = veilTheme().statusOccupied;
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::tinted(red, AppTheme::Tint::wash));
        p.drawEllipse(QRectF(0, 0, 96, 96));
        p.setPen(QPen(red, 5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c(48, 62);
        for (int r : {34, 23, 12})
            p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        p.setBrush(red);
        p.drawEllipse(c, 3, 3);
        p.drawLine(QPointF(24, 22), QPointF(72, 74));
    });
}

// The circle is inset by 1.5 so that its 1.8 wide line stays inside the pixmap: it reaches from
// 0.6 to 19.4 of 20.
QPixmap infoIcon()
{
    return pixmap(20, [](QPainter& p) {
        p.setPen(QPen(veilTheme().statusBilling, 1.8));
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        p.drawLine(QPointF(10, 9), QPointF(10, 14.5));
        p.drawPoint(QPointF(10, 6));
    });
}

// While busy this is a three-quarter ring that starts at `angle`; the minus sign makes it turn
// clockwise, as Qt's positive angles run the other way. At rest `angle` is ignored: the arc covers
// 280 degrees, and the arrow head sits by its start, at the edge of the 80 degree gap.
QPixmap refreshIcon(int angle, bool busy)
{
    return pixmap(20, [angle, busy](QPainter& p) {
        p.setPen(QPen(veilTheme().onBrand, 2.2, Qt::SolidLine, Qt::RoundCap));
        const QRectF r(3, 3, 14, 14);
        if (busy) {
            p.drawArc(r, -angle * 16, 270 * 16);
            return;
        }
        p.drawArc(r, 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(15.5, 1.5);
        head.lineTo(16.5, 6.8);
        head.lineTo(11.2, 6.2);
        p.drawPath(head);
    });
}
// The veil's card, centred in a scroll area that fills `veil` so a short window still reaches
// the retry button.
QFrame* centredCard(QWidget* veil, const AppTheme& theme)
{
    auto* outer = new QVBoxLayout(veil);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* scroll = new QScrollArea(veil);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder grows to fill the view, which gives the stretches around the card room to centre
    // it; when the card is taller than the view, the area scrolls.
    scroll->setWidgetResizable(true);
    Look::clearScrollArea(scroll);
    scroll->setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(scroll);
    outer->addWidget(scroll);

    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("offlineCard"));
    card->setMaximumWidth(480);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Look::box(card, theme.card, theme.card, 0, AppTheme::Radius::page);
    // The card has the stretch factor and the spacers have none, so it widens first, up to its
    // maximum of 480, and the spacers share what is left.
    centre->addWidget(card, 1);
    centre->addStretch();
    auto* vbox = new QVBoxLayout;
    vbox->addStretch();
    vbox->addLayout(centre);
    vbox->addStretch();
    holder->setLayout(vbox);
    // The holder must have its layout before it goes into the scroll area, which then owns it.
    scroll->setWidget(holder);
    return card;
}
} // namespace

// The service is dereferenced without a null check here and later, so it must exist and outlive
// the veil. The build methods append to one layout, so their order is the order on the card, and
// they must all run before retranslate(), which uses the labels and the button they create.
ConnectivityBlockerWrapper::ConnectivityBlockerWrapper(ConnectivityService* service, QWidget* parent)
    : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("offlineVeil"));
    setFocusPolicy(Qt::NoFocus);
    const AppTheme& theme = veilTheme();

    auto* layout = new QVBoxLayout(centredCard(this, theme));
    layout->setContentsMargins(32, 32, 32, 28);
    layout->setSpacing(14);
    auto* icon = new QLabel;
    icon->setPixmap(offlineIcon());
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    buildTexts(layout, theme);
    buildHint(layout, theme);
    buildRetry(layout, theme);

    connect(service, &ConnectivityService::isOnlineChanged, this, &ConnectivityBlockerWrapper::rebuild);
    // Needed besides rebuild(), which writes the texts only when offline; this way the card is
    // filled even if the start is online. rebuild() then sets the first visibility, as the signal
    // reports later changes only.
    retranslate();
    rebuild();
    // The watch starts with the first frame; a later wrapper replaces the earlier timer.
    service->startMonitoring();
}

void ConnectivityBlockerWrapper::buildTexts(QVBoxLayout* layout, const AppTheme& theme)
{
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("offlineTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    Look::text(m_title, theme.title, AppTheme::Type::titleLarge, AppTheme::Weight::bold);
    layout->addWidget(m_title);

    m_description = new QLabel;
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    Look::text(m_description, theme.prose, AppTheme::Type::bodyStrong);
    layout->addWidget(m_description);
}

void ConnectivityBlockerWrapper::buildHint(QVBoxLayout* layout, const AppTheme& theme)
{
    auto* hintBox = new QFrame;
    hintBox->setObjectName(QStringLiteral("offlineHint"));
    Look::box(hintBox, theme.hintFace, theme.hintBorder, 1, AppTheme::Radius::control);
    auto* hintRow = new QHBoxLayout(hintBox);
    hintRow->setContentsMargins(14, 12, 14, 12);
    auto* hintIcon = new QLabel;
    hintIcon->setPixmap(infoIcon());
    // Keeps the icon beside the first line when the hint wraps.
    hintRow->addWidget(hintIcon, 0, Qt::AlignTop);
    m_hint = new QLabel;
    m_hint->setWordWrap(true);
    Look::text(m_hint, theme.hintText, AppTheme::Type::label);
    hintRow->addWidget(m_hint, 1);
    layout->addWidget(hintBox);
}

void ConnectivityBlockerWrapper::buildRetry(QVBoxLayout* layout, const AppTheme& theme)
{
    m_retry = new QPushButton;
    m_retry->setObjectName(QStringLiteral("retryConnection"));
    m_retry->setMinimumHeight(52);
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFocusPolicy(Qt::NoFocus);
    m_retry->setIconSize(QSize(20, 20));
    Look::fixedButton(m_retry, theme, Look::Button::primary, 52, AppTheme::Type::lead);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without being held.
    connect(m_retry, &QPushButton::clicked, this, [this] { handleRetry(); });
    layout->addWidget(m_retry);
}

// Writes the whole visible state, not just the language, so it is also called when a retry begins
// or ends. The button is disabled during the check, and the two leading spaces set its label off
// from the icon.
void ConnectivityBlockerWrapper::retranslate()
{
    m_title->setText(::tr(QStringLiteral("no_internet_title")));
    m_description->setText(::tr(QStringLiteral("no_internet_desc")));
    m_hint->setText(::tr(QStringLiteral("check_wifi_or_data_hint")));
    m_retry->setText(QStringLiteral("  ")
                     + ::tr(m_isRetrying ? QStringLiteral("checking_connection") : QStringLiteral("retry_connection")));
    m_retry->setIcon(QIcon(refreshIcon(m_spin, m_isRetrying)));
    m_retry->setEnabled(!m_isRetrying);
}

// Hiding leaves a running retry alone; handleRetry() finishes it and resets the button. Without a
// layer stack the veil is still shown, just not restacked.
void ConnectivityBlockerWrapper::rebuild()
{
    const bool offline = !m_service->isOnline();
    setVisible(offline);
    if (offline) {
        retranslate();
        if (auto* stack = LayerStack::of(this))
            stack->restack();
    }
}

void ConnectivityBlockerWrapper::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ConnectivityBlockerWrapper::timerEvent(QTimerEvent*)
{
    // 12 degrees every 30 ms makes a full turn in 30 steps, or 900 ms. The modulo keeps the angle
    // from 0 to 348.
    m_spin = (m_spin + 12) % 360;
    m_retry->setIcon(QIcon(refreshIcon(m_spin, m_isRetrying)));
}

QCoro::Task<void> ConnectivityBlockerWrapper::handleRetry()
{
    // A second call during a check ends here, which matters because the method is public and can
    // be called without the button.
    if (m_isRetrying)
        co_return;
    m_isRetrying = true;
    m_spinTimer = startTimer(30);
    retranslate();

    // The veil may be destroyed during the wait. The guard is a local of the coroutine, so it can
    // be tested afterwards without touching members.
    QPointer<ConnectivityBlockerWrapper> self(this);
    const bool online = co_await m_service->checkConnection();
    if (!self)
        co_return;
    // Must be cleared before retranslate(), or the button would stay disabled with the checking
    // label. A failed check shows no message; the button just becomes usable again.
    m_isRetrying = false;
    killTimer(m_spinTimer);
    retranslate();
    if (online)
        SnackBar::show(LayerStack::of(this), ::tr(QStringLiteral("connection_restored")), veilTheme().statusFree, 2000);
}

void ConnectivityBlockerWrapper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The veil colour is black at alpha 217 of 255, about 85 percent, so the page beneath shows
    // through faintly.
    p.fillRect(rect(), veilTheme().veil);
}

// A mouse press ignored by a widget goes on to its parent; accepting it ends that here.
void ConnectivityBlockerWrapper::mousePressEvent(QMouseEvent* event) { event->accept(); }
