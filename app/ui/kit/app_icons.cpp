#include "ui/kit/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// Every icon is drawn on a 24 x 24 grid and scaled to the size asked for.
void drawKey(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7.5, 12), 4.3, 4.3);
    QPainterPath shaft;
    shaft.moveTo(11.8, 12);
    shaft.lineTo(21.5, 12);
    shaft.moveTo(18.5, 12);
    shaft.lineTo(18.5, 15.5);
    shaft.moveTo(15.5, 12);
    shaft.lineTo(15.5, 14.5);
    p.drawPath(shaft);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(7.5, 12), 1.3, 1.3);
}

void drawStorefront(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Awning: a bar with scalloped lower edge.
    QPainterPath awning;
    awning.moveTo(3.5, 8.5);
    awning.lineTo(5, 3.5);
    awning.lineTo(19, 3.5);
    awning.lineTo(20.5, 8.5);
    for (int i = 3; i >= 0; --i) {
        const qreal x0 = 3.5 + i * 4.25;
        awning.arcTo(QRectF(x0, 6.4, 4.25, 4.2), 0, -180);
    }
    p.drawPath(awning);
    // Walls and door.
    QPainterPath body;
    body.moveTo(5, 11);
    body.lineTo(5, 20.5);
    body.lineTo(19, 20.5);
    body.lineTo(19, 11);
    p.drawPath(body);
    p.drawRoundedRect(QRectF(9.5, 14, 5, 6.5), 0.8, 0.8);
}

void drawPower(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 5, 16, 16), 125 * 16, 290 * 16); // open at the top, around the stem
    p.drawLine(QPointF(12, 2.8), QPointF(12, 11.5));
}

void drawBackspace(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.moveTo(8, 5);
    outline.lineTo(20, 5);
    outline.quadTo(22, 5, 22, 7);
    outline.lineTo(22, 17);
    outline.quadTo(22, 19, 20, 19);
    outline.lineTo(8, 19);
    outline.lineTo(2, 12);
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
}

void drawLock(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(7.5, 10.5);
    shackle.lineTo(7.5, 7.5);
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 10.5);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath body;
    body.addRoundedRect(QRectF(4.5, 10.5, 15, 11), 2.2, 2.2);
    QPainterPath hole;
    hole.addEllipse(QPointF(12, 15.2), 1.7, 1.7);
    hole.addRect(QRectF(11.3, 15.5, 1.4, 3));
    p.drawPath(body.subtracted(hole));
}

void drawSettings(QPainter& p, const QColor& c)
{
    QPainterPath gear;
    const QPointF centre(12, 12);
    const int teeth = 8;
    const qreal outer = 10.2, inner = 7.6;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = (i / qreal(teeth * 4)) * 2 * M_PI - M_PI / (teeth * 4);
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const QPointF pt(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, 3.3, 3.3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(gear.subtracted(hole));
}

void drawError(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath mark;
    mark.addRoundedRect(QRectF(10.8, 6, 2.4, 8), 1.2, 1.2);
    mark.addEllipse(QPointF(12, 17.2), 1.45, 1.45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(disc.subtracted(mark));
}

void drawChevronDown(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(6, 9);
    v.lineTo(12, 15);
    v.lineTo(18, 9);
    p.drawPath(v);
}

void drawCheck(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(5, 12.5);
    v.lineTo(10, 17.5);
    v.lineTo(19.5, 7);
    p.drawPath(v);
}

// Stands in for an icon not drawn yet: a plain ring.
void drawPending(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 8, 8);
}
} // namespace

QPixmap AppIcons::pixmap(Kind kind, int size, const QColor& color, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    switch (kind) {
    case Kind::key: drawKey(p, color); break;
    case Kind::storefront: drawStorefront(p, color); break;
    case Kind::power: drawPower(p, color); break;
    case Kind::backspace: drawBackspace(p, color); break;
    case Kind::lock: drawLock(p, color); break;
    case Kind::settings: drawSettings(p, color); break;
    case Kind::error: drawError(p, color); break;
    case Kind::chevronDown: drawChevronDown(p, color); break;
    case Kind::check: drawCheck(p, color); break;
    default: drawPending(p, color); break;
    }
    return pm;
}
