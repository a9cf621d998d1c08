#include "screens/sale/flying_item.h"

#include "services/picture_loader.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QCache>
#include <QEasingCurve>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace {
constexpr qreal arcHeight = 120;
constexpr qreal fadeFrom = 0.8;

const QEasingCurve& easing()
{
    // The ease-in-out curve of the quadratic family, as a cubic Bézier.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.455, 0.03), QPointF(0.515, 0.955), QPointF(1, 1));
        return c;
    }();
    return curve;
}
} // namespace

qreal FlyingItem::easedProgress(qreal linear) { return easing().valueForProgress(qBound<qreal>(0, linear, 1)); }

FlyingItem::Frame FlyingItem::frameAt(qreal t, QPointF start, QPointF end)
{
    Frame frame;
    frame.centre = QPointF(start.x() + (end.x() - start.x()) * t,
                           start.y() + (end.y() - start.y()) * t + 4 * t * (1 - t) * -arcHeight);
    frame.scale = 1 - 0.75 * t;
    frame.turns = t;
    frame.opacity = t < fadeFrom ? 1.0 : qBound<qreal>(0, (1 - t) / (1 - fadeFrom), 1);
    return frame;
}

FlyingItem* FlyingItem::launch(QWidget* host, QPointF globalStart, QPointF globalEnd, const QString& pictureAddress)
{
    QWidget* window = host ? host->window() : nullptr;
    if (!window)
        return nullptr;
    return new FlyingItem(window, window->mapFromGlobal(globalStart), window->mapFromGlobal(globalEnd), pictureAddress);
}

FlyingItem::FlyingItem(QWidget* window, QPointF start, QPointF end, const QString& pictureAddress)
    : QWidget(window), m_start(start), m_end(end), m_address(pictureAddress)
{
    setObjectName(QStringLiteral("flyingItem"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    drawDisc();
    moveToProgress(0);
    raise();
    show();

    if (!m_address.isEmpty()) {
        PictureLoader& loader = PictureLoader::instance();
        loader.picture(m_address); // starts the load; the flight does not wait for it
        connect(&loader, &PictureLoader::pictureReady, this, [this](const QString& address) {
            if (address == m_address && !m_discHasPicture) {
                drawDisc();
                update();
            }
        });
        connect(&loader, &PictureLoader::pictureFailed, this, [this](const QString& address) {
            if (address == m_address) {
                drawDisc();
                update();
            }
        });
    }

    // Each frame is placed by the time since launch, on a precise timer started here: an
    // animation's shared timer starts a pass of the event loop later, which left the first two
    // frames further apart than the rest.
    m_clock.start();
    m_frames = new QTimer(this);
    m_frames->setTimerType(Qt::PreciseTimer);
    m_frames->setInterval(frameMs);
    connect(m_frames, &QTimer::timeout, this, [this] {
        const qint64 elapsed = m_clock.elapsed();
        if (elapsed >= durationMs) {
            m_frames->stop();
            deleteLater();
            return;
        }
        moveToProgress(easedProgress(qreal(elapsed) / durationMs));
        // Painted on the timer's beat, not after whatever else waits in the queue.
        repaint();
    });
    m_frames->start();
}

void FlyingItem::moveToProgress(qreal progress)
{
    m_progress = progress;
    const Frame frame = frameAt(m_progress, m_start, m_end);
    // The square shrinks with the picture. Whole pixels for the square, the fraction inside it,
    // so that the path stays smooth.
    const int edge = qMin(side, qCeil(side * frame.scale) + 2);
    const QPoint corner(qFloor(frame.centre.x() - edge / 2.0), qFloor(frame.centre.y() - edge / 2.0));
    m_offset = frame.centre - QPointF(corner);
    setGeometry(QRect(corner, QSize(edge, edge)));
    update();
}

void FlyingItem::drawDisc()
{
    const AppTheme& theme = AppTheme::light();
    const qreal ratio = parentWidget() ? parentWidget()->devicePixelRatioF() : devicePixelRatioF();
    const qreal r = diameter / 2.0;
    const QRectF circle(-r, -r, diameter, diameter);

    // Soft shadow: black at 15 % a little below the circle, in four rings; the same for every
    // flight. Kept for the process, never destroyed: no pixmap may outlive the application object.
    static auto* shadows = new QHash<qreal, QPixmap>;
    auto shadow = shadows->find(ratio);
    if (shadow == shadows->end()) {
        QPixmap rings(QSize(side, side) * ratio);
        rings.setDevicePixelRatio(ratio);
        rings.fill(Qt::transparent);
        QPainter p(&rings);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(side / 2.0, side / 2.0);
        p.setPen(Qt::NoPen);
        for (int i = 4; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 10));
            p.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
        }
        p.end();
        shadow = shadows->insert(ratio, rings);
    }
    m_shadow = *shadow;

    // A product is often tapped several times in a row: its disc is drawn once.
    const QImage picture = m_address.isEmpty() ? QImage() : PictureLoader::instance().picture(m_address);
    m_discHasPicture = !picture.isNull();
    const bool cup = !m_discHasPicture && (m_address.isEmpty() || PictureLoader::instance().hasFailed(m_address));
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(m_address)
                            .arg(m_discHasPicture ? 'p'
                                     : cup        ? 'c'
                                                  : '-')
                            .arg(ratio);
    static auto* discs = new QCache<QString, QPixmap>(32);
    if (const QPixmap* drawn = discs->object(key)) {
        m_disc = *drawn;
        return;
    }

    m_disc = QPixmap(QSize(diameter, diameter) * ratio);
    m_disc.setDevicePixelRatio(ratio);
    m_disc.fill(Qt::transparent);
    QPainter p(&m_disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.onBrand);
    p.drawEllipse(circle);

    if (m_discHasPicture) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        // Cover the circle, cutting the longer side.
        const QSizeF size = QSizeF(picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), picture);
        p.restore();
    } else if (cup) {
        p.drawPixmap(QPointF(-12, -12), AppIcons::pixmap(AppIcons::Kind::coffee, 24, theme.flightRing, ratio));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme.flightRing, 2));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    p.end();
    discs->insert(key, new QPixmap(m_disc));
}

void FlyingItem::paintEvent(QPaintEvent*)
{
    const Frame frame = frameAt(m_progress, m_start, m_end);
    if (frame.opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(frame.opacity);
    p.translate(m_offset);
    p.scale(frame.scale, frame.scale);
    // The shadow is soft throughout: a plain scaled copy of it looks the same as a smoothed one.
    p.drawPixmap(QPointF(-side / 2.0, -side / 2.0), m_shadow);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.rotate(frame.turns * 360.0);
    p.drawPixmap(QPointF(-diameter / 2.0, -diameter / 2.0), m_disc);
}
