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

// A line's outline as a fillable shape, so a cut-out or a gap can be taken out of it.
QPainterPath strokeShape(const QPainterPath& path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

void fillShape(QPainter& p, const QColor& c, const QPainterPath& shape)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(shape);
}

void linePen(QPainter& p, const QColor& c, qreal width = 2.0)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void drawMenu(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.1);
    for (const qreal y : {6.5, 12.0, 17.5})
        p.drawLine(QPointF(4, y), QPointF(20, y));
}

void drawSearch(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.2);
    p.drawEllipse(QPointF(10.3, 10.3), 6.2, 6.2);
    p.drawLine(QPointF(14.9, 14.9), QPointF(20.3, 20.3));
}

void drawBarcode(QPainter& p, const QColor& c)
{
    // A scanner's viewfinder corners around the bars.
    linePen(p, c, 1.9);
    QPainterPath corners;
    corners.moveTo(2.5, 8.5);
    corners.lineTo(2.5, 5);
    corners.lineTo(6, 5);
    corners.moveTo(18, 5);
    corners.lineTo(21.5, 5);
    corners.lineTo(21.5, 8.5);
    corners.moveTo(21.5, 15.5);
    corners.lineTo(21.5, 19);
    corners.lineTo(18, 19);
    corners.moveTo(6, 19);
    corners.lineTo(2.5, 19);
    corners.lineTo(2.5, 15.5);
    p.drawPath(corners);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal bars[][2] = {{6.2, 1.7}, {9.0, 0.9}, {11.0, 2.0}, {14.1, 0.9}, {16.1, 1.7}};
    for (const auto& bar : bars)
        p.drawRect(QRectF(bar[0], 8.5, bar[1], 7));
}

void drawScale(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    // The pan on its post, over a body with a dial.
    p.drawLine(QPointF(5, 4), QPointF(19, 4));
    p.drawLine(QPointF(12, 4), QPointF(12, 8));
    p.drawRoundedRect(QRectF(4, 8, 16, 12.5), 2.4, 2.4);
    p.drawArc(QRectF(8, 11.5, 8, 8), 0, 180 * 16);
    p.drawLine(QPointF(12, 15.5), QPointF(14, 13.2));
}

void drawClose(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.2);
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void drawCancelCircle(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath cross;
    cross.moveTo(8.4, 8.4);
    cross.lineTo(15.6, 15.6);
    cross.moveTo(15.6, 8.4);
    cross.lineTo(8.4, 15.6);
    fillShape(p, c, disc.subtracted(strokeShape(cross, 2.3)));
}

void drawBell(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath body;
    body.moveTo(4.5, 17.5);
    body.quadTo(6.5, 16, 6.5, 13.5);
    body.lineTo(6.5, 10.5);
    body.arcTo(QRectF(6.5, 5, 11, 11), 180, -180);
    body.lineTo(17.5, 13.5);
    body.quadTo(17.5, 16, 19.5, 17.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(12, 3), QPointF(12, 5));
    p.drawArc(QRectF(9.8, 17.8, 4.4, 4), 180 * 16, 180 * 16);
}

void drawLightMode(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.drawEllipse(QPointF(12, 12), 4, 4);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(12 + 7.2 * qCos(a), 12 + 7.2 * qSin(a)), QPointF(12 + 9.4 * qCos(a), 12 + 9.4 * qSin(a)));
    }
}

void drawDarkMode(QPainter& p, const QColor& c)
{
    QPainterPath moon;
    moon.addEllipse(QPointF(12, 12.5), 8.5, 8.5);
    QPainterPath bite;
    bite.addEllipse(QPointF(17.2, 7.6), 6.8, 6.8);
    linePen(p, c, 1.9);
    p.drawPath(moon.subtracted(bite));
}

void drawMinimize(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.2);
    p.drawLine(QPointF(6, 18), QPointF(18, 18));
}

void drawQrCode(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.8);
    const QPointF finders[] = {{3.5, 3.5}, {14, 3.5}, {3.5, 14}};
    for (const QPointF& at : finders)
        p.drawRoundedRect(QRectF(at, QSizeF(6.5, 6.5)), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const QPointF& at : finders)
        p.drawRect(QRectF(at + QPointF(2.1, 2.1), QSizeF(2.3, 2.3)));
    // Data modules in the free corner, dice-five fashion.
    const QPointF modules[] = {{13.4, 13.4}, {18.2, 13.4}, {15.8, 15.8}, {13.4, 18.2}, {18.2, 18.2}};
    for (const QPointF& at : modules)
        p.drawRect(QRectF(at, QSizeF(2.4, 2.4)));
}

void drawMembershipCard(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2.2, 2.2);
    p.drawLine(QPointF(6.5, 15), QPointF(11, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(2.5, 8.2, 19, 2.6));
}

void drawCreditCard(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2.2, 2.2);
    p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
    // The chip and the number line.
    p.drawRoundedRect(QRectF(5.5, 12.5, 4, 3), 0.6, 0.6);
    p.drawLine(QPointF(12.5, 15.5), QPointF(18.5, 15.5));
}

void drawBank(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    // Pediment, four columns and the step.
    p.drawPolygon(QPolygonF({QPointF(2.5, 8.5), QPointF(12, 3), QPointF(21.5, 8.5)}));
    for (const qreal x : {5.0, 9.7, 14.3, 19.0})
        p.drawLine(QPointF(x, 11), QPointF(x, 17));
    p.drawLine(QPointF(2.5, 20), QPointF(21.5, 20));
}

void drawWallet(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(2.5, 6, 19, 14), 2.2, 2.2);
    p.drawLine(QPointF(4.5, 6), QPointF(16, 3));
    p.drawRoundedRect(QRectF(14.5, 10.5, 7, 5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(17.5, 13), 1.1, 1.1);
}

void drawBanknotes(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(2.5, 6.5, 16, 10), 1.5, 1.5);
    p.drawEllipse(QPointF(10.5, 11.5), 2.3, 2.3);
    // The note behind.
    p.drawPolyline(QPolygonF({QPointF(5.5, 19.5), QPointF(21.5, 19.5), QPointF(21.5, 9.5)}));
}

void drawApps(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (const qreal y : {4.0, 10.0, 16.0})
        for (const qreal x : {4.0, 10.0, 16.0})
            p.drawRoundedRect(QRectF(x, y, 4.2, 4.2), 1, 1);
}

void drawRestaurant(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    // Fork: three tines over a rounded neck and a handle.
    QPainterPath fork;
    for (const qreal x : {4.5, 7.5, 10.5}) {
        fork.moveTo(x, 2.8);
        fork.lineTo(x, 7.5);
    }
    fork.moveTo(4.5, 7.5);
    fork.quadTo(4.5, 10.8, 7.5, 10.8);
    fork.quadTo(10.5, 10.8, 10.5, 7.5);
    fork.moveTo(7.5, 10.8);
    fork.lineTo(7.5, 21.2);
    p.drawPath(fork);
    // Knife: a straight back and a curved blade.
    QPainterPath knife;
    knife.moveTo(17.5, 21.2);
    knife.lineTo(17.5, 2.8);
    knife.quadTo(20.5, 4.5, 20.5, 10);
    knife.lineTo(20.5, 13.5);
    knife.lineTo(17.5, 13.5);
    p.drawPath(knife);
}

void drawCoffee(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath cup;
    cup.moveTo(3.5, 10);
    cup.lineTo(16, 10);
    cup.lineTo(16, 15);
    cup.quadTo(16, 20.5, 10.5, 20.5);
    cup.lineTo(9, 20.5);
    cup.quadTo(3.5, 20.5, 3.5, 15);
    cup.closeSubpath();
    p.drawPath(cup);
    p.drawArc(QRectF(14, 11, 6.5, 6), -90 * 16, 180 * 16);
    QPainterPath steam;
    for (const qreal x : {7.5, 12.0}) {
        steam.moveTo(x, 7.5);
        steam.cubicTo(x - 1.6, 6.2, x + 1.6, 4.8, x, 3);
    }
    p.drawPath(steam);
}

void drawInventory(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(3, 3.5, 18, 5), 1.2, 1.2);
    QPainterPath box;
    box.moveTo(4.5, 8.5);
    box.lineTo(4.5, 19);
    box.quadTo(4.5, 20.5, 6, 20.5);
    box.lineTo(18, 20.5);
    box.quadTo(19.5, 20.5, 19.5, 19);
    box.lineTo(19.5, 8.5);
    p.drawPath(box);
    p.drawLine(QPointF(10, 12.5), QPointF(14, 12.5));
}

void drawReceipt(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath paper;
    paper.moveTo(5, 20.8);
    paper.lineTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 20.8);
    const int teeth = 4;
    const qreal step = 14.0 / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal x = 19 - i * step;
        paper.lineTo(x - step / 2, 19);
        paper.lineTo(x - step, 20.8);
    }
    p.drawPath(paper);
    p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
    p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
    p.drawLine(QPointF(8.5, 14.5), QPointF(12.5, 14.5));
}

void drawCloudOff(QPainter& p, const QColor& c)
{
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill); // overlaps are inside, so the union is one outline
    cloud.addEllipse(QPointF(7, 14.5), 3.8, 3.8);
    cloud.addEllipse(QPointF(12.3, 10.3), 6.0, 6.0);
    cloud.addEllipse(QPointF(17.5, 14.8), 3.5, 3.5);
    cloud.addRect(QRectF(7, 12, 10.5, 6.3));
    // The slash sits in a gap cut out of the outline, so it reads on any background.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, 24, 24));
    QPainterPath gap;
    gap.addPolygon(QPolygonF() << QPointF(-3, 0) << QPointF(0, -3) << QPointF(27, 24) << QPointF(24, 27));
    p.save();
    p.setClipPath(outside.subtracted(gap));
    linePen(p, c, 1.9);
    p.drawPath(cloud.simplified());
    p.restore();
    linePen(p, c, 2.0);
    p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
}

void drawRefresh(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    const QPointF centre(12, 12.5);
    const qreal r = 7.5;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 80 * 16, 300 * 16);
    // Head at the arc's end (20 degrees), pointing on round.
    const qreal a = qDegreesToRadians(20.0);
    const QPointF end(centre.x() + r * qCos(a), centre.y() - r * qSin(a));
    const QPointF ahead(-qSin(a), -qCos(a));
    const QPointF side(ahead.y(), -ahead.x());
    QPolygonF head;
    head << end + ahead * 3.4 << end + side * 3.0 << end - side * 3.0;
    p.setPen(QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPolygon(head);
}

void drawPlay(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    QPolygonF triangle;
    triangle << QPointF(8, 5) << QPointF(19, 12) << QPointF(8, 19);
    p.drawPolygon(triangle);
}

void drawSend(QPainter& p, const QColor& c)
{
    // A paper plane pointing right.
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF plane;
    plane << QPointF(3.5, 4.5) << QPointF(20.5, 12) << QPointF(3.5, 19.5) << QPointF(6.5, 12);
    p.drawPolygon(plane);
    p.drawLine(QPointF(6.5, 12), QPointF(12.5, 12));
}

void drawCamera(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    QPainterPath body;
    body.moveTo(3, 8.5);
    body.lineTo(7.5, 8.5);
    body.lineTo(9.5, 5.5);
    body.lineTo(14.5, 5.5);
    body.lineTo(16.5, 8.5);
    body.lineTo(21, 8.5);
    body.lineTo(21, 19);
    body.lineTo(3, 19);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
}

void drawSizes(QPainter& p, const QColor& c)
{
    // A ruler with long and short ticks.
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(2.5, 7.5, 19, 9), 1.6, 1.6);
    int i = 0;
    for (qreal x = 6.5; x < 19; x += 3, ++i)
        p.drawLine(QPointF(x, 7.5), QPointF(x, i % 2 ? 10.5 : 12.5));
}

void drawInfo(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath mark;
    mark.addRoundedRect(QRectF(10.8, 10, 2.4, 8), 1.2, 1.2);
    mark.addEllipse(QPointF(12, 6.9), 1.45, 1.45);
    fillShape(p, c, disc.subtracted(mark));
}

void drawTag(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath tag;
    tag.moveTo(3.5, 4.5);
    tag.lineTo(3.5, 11.2);
    tag.lineTo(12.8, 20.5);
    tag.lineTo(20.5, 12.8);
    tag.lineTo(11.2, 3.5);
    tag.lineTo(4.5, 3.5);
    tag.closeSubpath();
    p.drawPath(tag);
    p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
}

void drawBasket(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawLine(QPointF(7, 10), QPointF(10.5, 3.5));
    p.drawLine(QPointF(17, 10), QPointF(13.5, 3.5));
    QPainterPath body;
    body.moveTo(2.5, 10);
    body.lineTo(21.5, 10);
    body.lineTo(19.2, 20);
    body.lineTo(4.8, 20);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(9.5, 13.5), QPointF(9.5, 16.5));
    p.drawLine(QPointF(14.5, 13.5), QPointF(14.5, 16.5));
}

void drawShield(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath shield;
    shield.moveTo(12, 2.8);
    shield.lineTo(19.5, 5.8);
    shield.cubicTo(19.5, 13.5, 16.5, 18.5, 12, 21.2);
    shield.cubicTo(7.5, 18.5, 4.5, 13.5, 4.5, 5.8);
    shield.closeSubpath();
    p.drawPath(shield);
    p.drawLine(QPointF(8.7, 12), QPointF(11, 14.3));
    p.drawLine(QPointF(11, 14.3), QPointF(15.5, 9.6));
}

void drawGlobe(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 3.8, 9);
    p.drawLine(QPointF(3.4, 9), QPointF(20.6, 9));
    p.drawLine(QPointF(3.4, 15), QPointF(20.6, 15));
}

void drawCashDrawer(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A note over the open drawer.
    p.drawRoundedRect(QRectF(5.5, 3.5, 13, 7), 1.5, 1.5);
    p.drawEllipse(QPointF(12, 7), 1.6, 1.6);
    QPainterPath drawer;
    drawer.moveTo(2.5, 12.5);
    drawer.lineTo(21.5, 12.5);
    drawer.lineTo(21.5, 20.5);
    drawer.lineTo(2.5, 20.5);
    drawer.closeSubpath();
    p.drawPath(drawer);
    p.drawLine(QPointF(9, 16.5), QPointF(15, 16.5));
}

void drawLogout(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath door;
    door.moveTo(10, 3.5);
    door.lineTo(5, 3.5);
    door.quadTo(3.5, 3.5, 3.5, 5);
    door.lineTo(3.5, 19);
    door.quadTo(3.5, 20.5, 5, 20.5);
    door.lineTo(10, 20.5);
    p.drawPath(door);
    p.drawLine(QPointF(9.5, 12), QPointF(20.5, 12));
    QPainterPath head;
    head.moveTo(16.5, 8);
    head.lineTo(20.5, 12);
    head.lineTo(16.5, 16);
    p.drawPath(head);
}

void drawWarning(QPainter& p, const QColor& c)
{
    QPainterPath triangle;
    triangle.moveTo(12, 2.8);
    triangle.lineTo(22, 20.5);
    triangle.lineTo(2, 20.5);
    triangle.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(10.9, 8.5, 2.2, 7), 1.1, 1.1);
    mark.addEllipse(QPointF(12, 17.8), 1.3, 1.3);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(triangle.subtracted(mark));
}

// A calendar page with its two rings, the day grid left to the caller.
void drawCalendarPage(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
}

void drawCalendarBusy(QPainter& p, const QColor& c)
{
    drawCalendarPage(p, c);
    p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 17.5));
    p.drawLine(QPointF(14.5, 12.5), QPointF(9.5, 17.5));
}

void drawCalendar(QPainter& p, const QColor& c)
{
    drawCalendarPage(p, c);
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
    for (const QPointF dot : {QPointF(8, 13.5), QPointF(12, 13.5), QPointF(16, 13.5), QPointF(8, 17), QPointF(12, 17)})
        p.drawPoint(dot);
}

// A clock face with an arrow running back round it.
void drawHistory(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3.5, 3.5, 17, 17), 200 * 16, -320 * 16);
    QPainterPath head;
    head.moveTo(2.6, 7.2);
    head.lineTo(4.3, 10.6);
    head.lineTo(7.8, 9.2);
    p.drawPath(head);
    p.drawLine(QPointF(12, 7.5), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15, 14));
}

void drawCheckCircle(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath tick;
    tick.moveTo(7.8, 12.3);
    tick.lineTo(10.8, 15.2);
    tick.lineTo(16.4, 9.2);
    p.drawPath(tick);
}

void drawMarkRead(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath ticks;
    ticks.moveTo(1.8, 12.5);
    ticks.lineTo(6.3, 17);
    ticks.lineTo(15.5, 7);
    ticks.moveTo(11, 15.5);
    ticks.lineTo(12.5, 17);
    ticks.lineTo(21.8, 7);
    p.drawPath(ticks);
}

// ---- the cart ----
void drawMinus(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.4);
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
}

void drawPlus(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.4);
    p.drawLine(QPointF(6, 12), QPointF(18, 12));
    p.drawLine(QPointF(12, 6), QPointF(12, 18));
}

void drawPercent(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
    p.drawEllipse(QPointF(7.5, 7.5), 2.3, 2.3);
    p.drawEllipse(QPointF(16.5, 16.5), 2.3, 2.3);
}

void drawNote(QPainter& p, const QColor& c)
{
    // A sheet with its corner folded and three lines of writing.
    linePen(p, c, 1.9);
    QPainterPath sheet;
    sheet.moveTo(14, 3.5);
    sheet.lineTo(6, 3.5);
    sheet.quadTo(4.5, 3.5, 4.5, 5);
    sheet.lineTo(4.5, 19);
    sheet.quadTo(4.5, 20.5, 6, 20.5);
    sheet.lineTo(18, 20.5);
    sheet.quadTo(19.5, 20.5, 19.5, 19);
    sheet.lineTo(19.5, 9);
    sheet.closeSubpath();
    sheet.moveTo(14, 3.5);
    sheet.lineTo(14, 9);
    sheet.lineTo(19.5, 9);
    p.drawPath(sheet);
    p.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(8, 16.5), QPointF(14, 16.5));
}

void drawTrash(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    QPainterPath lid;
    lid.moveTo(9, 6.5);
    lid.lineTo(9.5, 3.8);
    lid.lineTo(14.5, 3.8);
    lid.lineTo(15, 6.5);
    p.drawPath(lid);
    QPainterPath can;
    can.moveTo(6, 6.5);
    can.lineTo(7, 19.5);
    can.quadTo(7.1, 20.5, 8.2, 20.5);
    can.lineTo(15.8, 20.5);
    can.quadTo(16.9, 20.5, 17, 19.5);
    can.lineTo(18, 6.5);
    p.drawPath(can);
    p.drawLine(QPointF(10, 10.5), QPointF(10.3, 16.5));
    p.drawLine(QPointF(14, 10.5), QPointF(13.7, 16.5));
}

void drawBlock(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.1);
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
}

void drawPrint(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawPolyline(QPolygonF({QPointF(7, 8.5), QPointF(7, 3.5), QPointF(17, 3.5), QPointF(17, 8.5)}));
    QPainterPath body;
    body.moveTo(7, 17);
    body.lineTo(5, 17);
    body.quadTo(3.5, 17, 3.5, 15.5);
    body.lineTo(3.5, 10);
    body.quadTo(3.5, 8.5, 5, 8.5);
    body.lineTo(19, 8.5);
    body.quadTo(20.5, 8.5, 20.5, 10);
    body.lineTo(20.5, 15.5);
    body.quadTo(20.5, 17, 19, 17);
    body.lineTo(17, 17);
    p.drawPath(body);
    p.drawRect(QRectF(7, 13.5, 10, 7));
}

void drawCart(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath basket;
    basket.moveTo(2.5, 4);
    basket.lineTo(5, 4);
    basket.lineTo(7.5, 15);
    basket.lineTo(18, 15);
    basket.lineTo(20.5, 7.5);
    basket.lineTo(6, 7.5);
    p.drawPath(basket);
    p.drawEllipse(QPointF(9, 19), 1.5, 1.5);
    p.drawEllipse(QPointF(17, 19), 1.5, 1.5);
}

void drawPerson(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawEllipse(QPointF(12, 8), 4, 4);
    QPainterPath shoulders;
    shoulders.moveTo(4.5, 20.5);
    shoulders.cubicTo(4.5, 15.5, 8, 14, 12, 14);
    shoulders.cubicTo(16, 14, 19.5, 15.5, 19.5, 20.5);
    p.drawPath(shoulders);
}

void drawStar(QPainter& p, const QColor& c)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? 9.5 : 4.2;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        star << QPointF(12 + radius * qCos(angle), 12.8 + radius * qSin(angle));
    }
    p.setPen(QPen(c, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPolygon(star);
}

void drawPhone(QPainter& p, const QColor& c)
{
    // A handset: the ear and mouth pieces joined by a curved grip.
    linePen(p, c, 1.9);
    QPainterPath handset;
    handset.moveTo(8.2, 3.8);
    handset.lineTo(5.2, 4.6);
    handset.cubicTo(4.2, 12.5, 11.5, 19.8, 19.4, 18.8);
    handset.lineTo(20.2, 15.8);
    handset.lineTo(16.2, 13.8);
    handset.lineTo(14.2, 15.6);
    handset.cubicTo(11.8, 14.4, 9.6, 12.2, 8.4, 9.8);
    handset.lineTo(10.2, 7.8);
    handset.closeSubpath();
    p.drawPath(handset);
}

void drawCheckCircleFilled(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    // The tick is cut out of the disc, so the ground shows through it.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(7.6, 12.4);
    tick.lineTo(10.7, 15.4);
    tick.lineTo(16.6, 9.1);
    p.drawPath(tick);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void drawCircleOutline(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.drawEllipse(QPointF(12, 12), 9, 9);
}

void drawEye(QPainter& p, const QColor& c)
{
    // An open eye: two lids meeting at the corners round a filled pupil.
    linePen(p, c, 1.9);
    QPainterPath lids;
    lids.moveTo(2.5, 12);
    lids.quadTo(12, 2.5, 21.5, 12);
    lids.quadTo(12, 21.5, 2.5, 12);
    p.drawPath(lids);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 12), 3.0, 3.0);
}

void drawTune(QPainter& p, const QColor& c)
{
    // Three sliders, each knob at a different place.
    linePen(p, c, 1.9);
    const qreal rows[3] = {6, 12, 18};
    const qreal knobs[3] = {15, 8, 13};
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(3.5, rows[i]), QPointF(20.5, rows[i]));
        p.setBrush(c);
        p.drawEllipse(QPointF(knobs[i], rows[i]), 2.3, 2.3);
        p.setBrush(Qt::NoBrush);
    }
}

void drawRestore(QPainter& p, const QColor& c)
{
    // A turn backwards: the arc runs anticlockwise to its head at the upper left.
    linePen(p, c, 2.0);
    const QPointF centre(12, 12.5);
    const qreal r = 7.5;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 160 * 16, -300 * 16);
    const qreal a = qDegreesToRadians(160.0);
    const QPointF end(centre.x() + r * qCos(a), centre.y() - r * qSin(a));
    const QPointF ahead(qSin(a), qCos(a));
    const QPointF side(ahead.y(), -ahead.x());
    QPolygonF head;
    head << end + ahead * 3.4 << end + side * 3.0 << end - side * 3.0;
    p.setPen(QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPolygon(head);
}

void drawPersonOff(QPainter& p, const QColor& c)
{
    // The person crossed out, the slash cut clear of the outline as on the offline cloud.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, 24, 24));
    QPainterPath gap;
    gap.addPolygon(QPolygonF() << QPointF(-3, 0) << QPointF(0, -3) << QPointF(27, 24) << QPointF(24, 27));
    p.save();
    p.setClipPath(outside.subtracted(gap));
    drawPerson(p, c);
    p.restore();
    linePen(p, c, 2.0);
    p.drawLine(QPointF(3.5, 3.5), QPointF(20.5, 20.5));
}

void drawSplit(QPainter& p, const QColor& c)
{
    // One path parting into two.
    linePen(p, c, 2.0);
    QPainterPath fork;
    fork.moveTo(12, 21);
    fork.lineTo(12, 13);
    fork.cubicTo(12, 10, 9, 8, 6, 5);
    fork.moveTo(12, 13);
    fork.cubicTo(12, 10, 15, 8, 18, 5);
    p.drawPath(fork);
    p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(5.5, 4.5), QPointF(10, 4)}));
    p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(18.5, 4.5), QPointF(19, 9)}));
}

void drawSwap(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.drawLine(QPointF(4, 8), QPointF(19, 8));
    p.drawPolyline(QPolygonF({QPointF(15.5, 4.5), QPointF(19, 8), QPointF(15.5, 11.5)}));
    p.drawLine(QPointF(20, 16), QPointF(5, 16));
    p.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(5, 16), QPointF(8.5, 19.5)}));
}

void drawTable(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.drawLine(QPointF(3, 8), QPointF(21, 8));
    p.drawLine(QPointF(6, 8), QPointF(5, 20));
    p.drawLine(QPointF(18, 8), QPointF(19, 20));
    p.drawLine(QPointF(5.7, 13), QPointF(18.3, 13));
}

void drawArrowBack(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
    QPainterPath head;
    head.moveTo(11, 5.5);
    head.lineTo(4.5, 12);
    head.lineTo(11, 18.5);
    p.drawPath(head);
}

// A floppy disk: the body with a cut corner, the shutter above and the label below.
void drawDisk(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(4, 5.5);
    body.quadTo(4, 4, 5.5, 4);
    body.lineTo(16.5, 4);
    body.lineTo(20, 7.5);
    body.lineTo(20, 18.5);
    body.quadTo(20, 20, 18.5, 20);
    body.lineTo(5.5, 20);
    body.quadTo(4, 20, 4, 18.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRect(QRectF(8, 4, 7, 4.5));
    p.drawRoundedRect(QRectF(7.5, 13, 9, 7), 0.8, 0.8);
}

// A broom sweeping to the lower left.
void drawSweep(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(20.5, 3.5), QPointF(13, 11));
    QPainterPath head;
    head.moveTo(11, 9.5);
    head.lineTo(14.5, 13);
    head.lineTo(11, 20.5);
    head.lineTo(3.5, 13);
    head.closeSubpath();
    p.drawPath(head);
    p.drawLine(QPointF(7.5, 15.5), QPointF(5.5, 17.5));
    p.drawLine(QPointF(9.5, 17.5), QPointF(7.5, 19.5));
}

// A contactless mark: a dot and three widening waves to the right.
void drawNfc(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    p.setBrush(c);
    p.drawEllipse(QPointF(5.5, 12), 1.3, 1.3);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 4.5 + 4.0 * i;
        p.drawArc(QRectF(5.5 - r, 12 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

// A straight arrow pointing down (money coming in) or up (money going out).
void drawVerticalArrow(QPainter& p, const QColor& c, bool down)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const qreal tip = down ? 19.5 : 4.5;
    const qreal back = down ? 13 : 11;
    p.drawLine(QPointF(12, down ? 4.5 : 19.5), QPointF(12, tip));
    QPainterPath head;
    head.moveTo(5.5, back);
    head.lineTo(12, tip);
    head.lineTo(18.5, back);
    p.drawPath(head);
}

// A pencil over a line to write on.
void drawEdit(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    QPainterPath pencil;
    pencil.moveTo(15.5, 4.5);
    pencil.lineTo(19.5, 8.5);
    pencil.lineTo(9, 19);
    pencil.lineTo(4.5, 19.5);
    pencil.lineTo(5, 15);
    pencil.closeSubpath();
    p.drawPath(pencil);
    p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
}
void drawLogin(QPainter& p, const QColor& c)
{
    linePen(p, c, 2.0);
    QPainterPath door;
    door.moveTo(14, 3.5);
    door.lineTo(19, 3.5);
    door.quadTo(20.5, 3.5, 20.5, 5);
    door.lineTo(20.5, 19);
    door.quadTo(20.5, 20.5, 19, 20.5);
    door.lineTo(14, 20.5);
    p.drawPath(door);
    p.drawLine(QPointF(3.5, 12), QPointF(14.5, 12));
    QPainterPath head;
    head.moveTo(10.5, 8);
    head.lineTo(14.5, 12);
    head.lineTo(10.5, 16);
    p.drawPath(head);
}

void drawWorkBag(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(3, 7, 18, 13), 2.2, 2.2);
    QPainterPath handle;
    handle.moveTo(9, 7);
    handle.lineTo(9, 5);
    handle.quadTo(9, 3.8, 10.2, 3.8);
    handle.lineTo(13.8, 3.8);
    handle.quadTo(15, 3.8, 15, 5);
    handle.lineTo(15, 7);
    p.drawPath(handle);
    p.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
}

void drawClock(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
}

void drawTimerOff(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawArc(QRectF(4, 5, 16, 16), 60 * 16, 300 * 16);
    p.drawLine(QPointF(10, 2.5), QPointF(14, 2.5));
    p.drawLine(QPointF(12, 9), QPointF(12, 12));
    p.drawLine(QPointF(3, 3.5), QPointF(21, 21.5));
}

void drawContactless(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
    for (const qreal r : {3.0, 5.5, 8.0})
        p.drawArc(QRectF(7 - r + 1, 12 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
}

void drawBadge(QPainter& p, const QColor& c)
{
    linePen(p, c, 1.9);
    p.drawRoundedRect(QRectF(3, 6, 18, 14), 2.2, 2.2);
    p.drawRoundedRect(QRectF(9.5, 3, 5, 5), 1.2, 1.2);
    p.drawEllipse(QRectF(6.5, 10, 4, 4));
    p.drawLine(QPointF(5.8, 17.2), QPointF(11.2, 17.2));
    p.drawLine(QPointF(14, 11.5), QPointF(18, 11.5));
    p.drawLine(QPointF(14, 15), QPointF(17, 15));
}

void drawFolder(QPainter& p, const QColor& c)
{
    // A folder: the tab on the back sheet's top left, the front sheet a plain rounded box.
    linePen(p, c, 1.9);
    QPainterPath folder;
    folder.moveTo(3.5, 17.5);
    folder.lineTo(3.5, 6);
    folder.quadTo(3.5, 4.5, 5, 4.5);
    folder.lineTo(9.5, 4.5);
    folder.lineTo(11.5, 7);
    folder.lineTo(19, 7);
    folder.quadTo(20.5, 7, 20.5, 8.5);
    folder.lineTo(20.5, 17.5);
    folder.quadTo(20.5, 19, 19, 19);
    folder.lineTo(5, 19);
    folder.quadTo(3.5, 19, 3.5, 17.5);
    folder.closeSubpath();
    p.drawPath(folder);
    p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
}

void drawPalette(QPainter& p, const QColor& c)
{
    // A painter's palette: a round board with a thumb notch and three dabs of paint.
    linePen(p, c, 1.9);
    QPainterPath board;
    board.moveTo(12, 3.5);
    board.cubicTo(6.8, 3.5, 3.5, 7.3, 3.5, 11.8);
    board.cubicTo(3.5, 16.7, 7.3, 20.5, 12, 20.5);
    board.cubicTo(13.3, 20.5, 13.9, 19.7, 13.6, 18.6);
    board.cubicTo(13.2, 17.2, 14, 15.8, 15.6, 15.8);
    board.lineTo(17.2, 15.8);
    board.cubicTo(19.2, 15.8, 20.5, 14.3, 20.5, 12.2);
    board.cubicTo(20.5, 7.3, 16.6, 3.5, 12, 3.5);
    board.closeSubpath();
    p.drawPath(board);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 11), 1.4, 1.4);
    p.drawEllipse(QPointF(11, 7.5), 1.4, 1.4);
    p.drawEllipse(QPointF(15.5, 9), 1.4, 1.4);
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
    case Kind::menu: drawMenu(p, color); break;
    case Kind::search: drawSearch(p, color); break;
    case Kind::barcode: drawBarcode(p, color); break;
    case Kind::scale: drawScale(p, color); break;
    case Kind::close: drawClose(p, color); break;
    case Kind::cancelCircle: drawCancelCircle(p, color); break;
    case Kind::bell: drawBell(p, color); break;
    case Kind::lightMode: drawLightMode(p, color); break;
    case Kind::darkMode: drawDarkMode(p, color); break;
    case Kind::minimize: drawMinimize(p, color); break;
    case Kind::qrCode: drawQrCode(p, color); break;
    case Kind::membershipCard: drawMembershipCard(p, color); break;
    case Kind::creditCard: drawCreditCard(p, color); break;
    case Kind::bank: drawBank(p, color); break;
    case Kind::wallet: drawWallet(p, color); break;
    case Kind::banknotes: drawBanknotes(p, color); break;
    case Kind::apps: drawApps(p, color); break;
    case Kind::restaurant: drawRestaurant(p, color); break;
    case Kind::coffee: drawCoffee(p, color); break;
    case Kind::inventory: drawInventory(p, color); break;
    case Kind::receipt: drawReceipt(p, color); break;
    case Kind::cloudOff: drawCloudOff(p, color); break;
    case Kind::refresh: drawRefresh(p, color); break;
    case Kind::play: drawPlay(p, color); break;
    case Kind::sizes: drawSizes(p, color); break;
    case Kind::info: drawInfo(p, color); break;
    case Kind::tag: drawTag(p, color); break;
    case Kind::basket: drawBasket(p, color); break;
    case Kind::shield: drawShield(p, color); break;
    case Kind::send: drawSend(p, color); break;
    case Kind::camera: drawCamera(p, color); break;
    case Kind::globe: drawGlobe(p, color); break;
    case Kind::cashDrawer: drawCashDrawer(p, color); break;
    case Kind::logout: drawLogout(p, color); break;
    case Kind::warning: drawWarning(p, color); break;
    case Kind::calendarBusy: drawCalendarBusy(p, color); break;
    case Kind::checkCircle: drawCheckCircle(p, color); break;
    case Kind::markRead: drawMarkRead(p, color); break;
    case Kind::minus: drawMinus(p, color); break;
    case Kind::plus: drawPlus(p, color); break;
    case Kind::percent: drawPercent(p, color); break;
    case Kind::note: drawNote(p, color); break;
    case Kind::trash: drawTrash(p, color); break;
    case Kind::block: drawBlock(p, color); break;
    case Kind::print: drawPrint(p, color); break;
    case Kind::cart: drawCart(p, color); break;
    case Kind::person: drawPerson(p, color); break;
    case Kind::star: drawStar(p, color); break;
    case Kind::split: drawSplit(p, color); break;
    case Kind::swap: drawSwap(p, color); break;
    case Kind::table: drawTable(p, color); break;
    case Kind::calendar: drawCalendar(p, color); break;
    case Kind::history: drawHistory(p, color); break;
    case Kind::arrowBack: drawArrowBack(p, color); break;
    case Kind::disk: drawDisk(p, color); break;
    case Kind::sweep: drawSweep(p, color); break;
    case Kind::nfc: drawNfc(p, color); break;
    case Kind::arrowDown: drawVerticalArrow(p, color, true); break;
    case Kind::arrowUp: drawVerticalArrow(p, color, false); break;
    case Kind::edit: drawEdit(p, color); break;
    case Kind::login: drawLogin(p, color); break;
    case Kind::workBag: drawWorkBag(p, color); break;
    case Kind::clock: drawClock(p, color); break;
    case Kind::timerOff: drawTimerOff(p, color); break;
    case Kind::contactless: drawContactless(p, color); break;
    case Kind::badge: drawBadge(p, color); break;
    case Kind::phone: drawPhone(p, color); break;
    case Kind::eye: drawEye(p, color); break;
    case Kind::tune: drawTune(p, color); break;
    case Kind::restore: drawRestore(p, color); break;
    case Kind::checkCircleFilled: drawCheckCircleFilled(p, color); break;
    case Kind::circleOutline: drawCircleOutline(p, color); break;
    case Kind::personOff: drawPersonOff(p, color); break;
    case Kind::folder: drawFolder(p, color); break;
    case Kind::palette: drawPalette(p, color); break;
    }
    return pm;
}
