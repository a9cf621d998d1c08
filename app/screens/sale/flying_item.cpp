#include "screens/sale/flying_item.h"

#include "services/picture_loader.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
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
    moveToProgress(0);
    raise();
    show();

    if (!m_address.isEmpty()) {
        PictureLoader& loader = PictureLoader::instance();
        loader.picture(m_address); // starts the load; the flight does not wait for it
        connect(&loader, &PictureLoader::pictureReady, this, [this](const QString& address) {
            if (address == m_address)
                update();
        });
    }

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { moveToProgress(easedProgress(value.toReal())); });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    m_animation->start();
}

void FlyingItem::moveToProgress(qreal progress)
{
    m_progress = progress;
    const QPointF centre = frameAt(m_progress, m_start, m_end).centre;
    // Whole pixels for the square, the fraction inside it, so that the path stays smooth.
    const QPoint corner(qFloor(centre.x() - side / 2.0), qFloor(centre.y() - side / 2.0));
    m_offset = centre - QPointF(corner);
    setGeometry(QRect(corner, QSize(side, side)));
    update();
}

void FlyingItem::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::light();
    const Frame frame = frameAt(m_progress, m_start, m_end);
    if (frame.opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(frame.opacity);
    p.translate(m_offset);
    p.rotate(frame.turns * 360.0);
    p.scale(frame.scale, frame.scale);

    const qreal r = diameter / 2.0;
    const QRectF circle(-r, -r, diameter, diameter);
    // Soft shadow: black at 15 % a little below the circle.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
    }
    p.setBrush(theme.onBrand);
    p.drawEllipse(circle);

    const QImage picture = m_address.isEmpty() ? QImage() : PictureLoader::instance().picture(m_address);
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        // Cover the circle, cutting the longer side.
        const QSizeF size = QSizeF(picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), picture);
        p.restore();
    } else if (m_address.isEmpty() || PictureLoader::instance().hasFailed(m_address)) {
        const QPixmap cup = AppIcons::pixmap(AppIcons::Kind::coffee, 24, theme.flightRing);
        p.drawPixmap(QPointF(-12, -12), cup);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme.flightRing, 2));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
}
