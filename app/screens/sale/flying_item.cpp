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

    // Soft shadow: black at 15 % a little below the circle, in four rings.
    if (m_shadow.isNull()) {
        m_shadow = QPixmap(QSize(side, side) * ratio);
        m_shadow.setDevicePixelRatio(ratio);
        m_shadow.fill(Qt::transparent);
        QPainter p(&m_shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(side / 2.0, side / 2.0);
        p.setPen(Qt::NoPen);
        for (int i = 4; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 10));
            p.drawEllipse(circle.adjusted(-i, -i + 2, i, i + 2));
        }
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

    const QImage picture = m_address.isEmpty() ? QImage() : PictureLoader::instance().picture(m_address);
    m_discHasPicture = !picture.isNull();
    if (m_discHasPicture) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.save();
        p.setClipPath(clip);
        // Cover the circle, cutting the longer side.
        const QSizeF size = QSizeF(picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), picture);
        p.restore();
    } else if (m_address.isEmpty() || PictureLoader::instance().hasFailed(m_address)) {
        const QPixmap cup = AppIcons::pixmap(AppIcons::Kind::coffee, 24, theme.flightRing, ratio);
        p.drawPixmap(QPointF(-12, -12), cup);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme.flightRing, 2));
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
}

void FlyingItem::paintEvent(QPaintEvent*)
{
    const Frame frame = frameAt(m_progress, m_start, m_end);
    if (frame.opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(frame.opacity);
    p.translate(m_offset);
    p.scale(frame.scale, frame.scale);
    p.drawPixmap(QPointF(-side / 2.0, -side / 2.0), m_shadow);
    p.rotate(frame.turns * 360.0);
    p.drawPixmap(QPointF(-diameter / 2.0, -diameter / 2.0), m_disc);
}
