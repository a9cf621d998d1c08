/*
 * Draws the demo pictures in memory and returns them as PNG bytes, with nothing read from disk or
 * cached. demoPicture() checks the file name and takes kind and id from it, and draw() paints a
 * tinted background and then calls the shape function of the category. Those functions rely on the
 * pen and brush draw() has set and leave the brush switched off, so each has to be the last thing
 * painted.
 */
#include "demo_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace {
// The shape functions use fixed coordinates meant for this size. A change here scales the
// background but not the shapes.
constexpr int side = 360;

// The category each demo product belongs to (ids 1 to 25 of the seed).
int categoryOfProduct(int id)
{
    // Each test gives the last id of a category, so they must stay in rising order: 8 fails the
    // first, passes the second and belongs to 2.
    if (id <= 7)
        return 1;
    if (id <= 11)
        return 2;
    if (id <= 15)
        return 3;
    if (id <= 19)
        return 4;
    if (id <= 23)
        return 5;
    return 6;
}

// fromHsv() takes hues from 0 to 359, so h is wrapped both ways: -5 becomes 355 and 370 becomes
// 10.
QColor hue(int h, int s, int v) { return QColor::fromHsv(((h % 360) + 360) % 360, s, v); }

void drawCup(QPainter& p)
{
    QPainterPath body;
    body.moveTo(110, 150);
    body.lineTo(230, 150);
    body.cubicTo(230, 230, 205, 262, 170, 262);
    body.cubicTo(135, 262, 110, 230, 110, 150);
    p.drawPath(body);
    // The body above takes the translucent fill; from here on only outlines are wanted.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(218, 168, 42, 44));
    p.drawLine(QPointF(88, 282), QPointF(252, 282));
    for (int x : {140, 170, 200}) {
        QPainterPath steam;
        steam.moveTo(x, 130);
        steam.cubicTo(x - 14, 112, x + 14, 98, x, 80);
        p.drawPath(steam);
    }
}

// Serves two categories: with a straw and a domed lid, or with a leaf at the rim.
void drawGlass(QPainter& p, bool straw)
{
    QPainterPath glass;
    glass.moveTo(118, 110);
    glass.lineTo(242, 110);
    glass.lineTo(222, 286);
    glass.lineTo(138, 286);
    glass.closeSubpath();
    p.drawPath(glass);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(128, 160), QPointF(232, 160));
    if (straw) {
        p.drawLine(QPointF(200, 150), QPointF(228, 66));
        p.drawLine(QPointF(228, 66), QPointF(256, 66));
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. Its centre lies at y 110, level with the rim, which seats the dome on the
        // glass.
        p.drawArc(QRectF(112, 70, 136, 80), 0, 180 * 16);
    } else {
        QPainterPath leaf;
        leaf.moveTo(238, 118);
        leaf.cubicTo(268, 70, 300, 76, 300, 76);
        leaf.cubicTo(296, 116, 262, 128, 238, 118);
        p.drawPath(leaf);
    }
}

void drawCake(QPainter& p)
{
    QPainterPath base;
    base.moveTo(104, 190);
    base.lineTo(256, 190);
    base.lineTo(236, 282);
    base.lineTo(124, 282);
    base.closeSubpath();
    p.drawPath(base);
    QPainterPath top;
    // Starts 6 units below the upper edge of the base, so the two overlap and no gap shows.
    top.moveTo(98, 196);
    top.cubicTo(90, 120, 150, 96, 180, 110);
    top.cubicTo(210, 96, 270, 120, 262, 196);
    top.closeSubpath();
    p.drawPath(top);
    p.setBrush(Qt::NoBrush);
    for (int x : {150, 180, 210})
        p.drawLine(QPointF(x, 206), QPointF(x - 4, 270));
}

void drawBowl(QPainter& p)
{
    QPainterPath bowl;
    bowl.moveTo(84, 180);
    bowl.lineTo(276, 180);
    bowl.cubicTo(276, 250, 230, 282, 180, 282);
    bowl.cubicTo(130, 282, 84, 250, 84, 180);
    p.drawPath(bowl);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(196, 168), QPointF(284, 76));
    p.drawLine(QPointF(214, 172), QPointF(300, 92));
    p.drawArc(QRectF(120, 140, 120, 60), 0, 180 * 16);
}

void drawTumbler(QPainter& p)
{
    p.drawRoundedRect(QRectF(128, 120, 104, 166), 18, 18);
    p.drawRoundedRect(QRectF(118, 92, 124, 34), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(150, 170), QPointF(210, 170));
}

QByteArray draw(int category, int seed, bool round)
{
    static const int hues[] = {0, 28, 140, 335, 40, 8, 222};
    // The seed shifts the category's hue by -12 to +11 so that its products differ. Product 3 of
    // category 1 gets 21 - 12 = 9, hence 37; seed 0, used for category pictures, gives 28 - 12 =
    // 16.
    const int base = hues[qBound(0, category, 6)] + (seed * 7) % 24 - 12;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // The round picture does not cover its corners, which must stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, hue(base + 10, 120, 235));
    gradient.setColorAt(1, hue(base - 10, 190, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    if (round)
        p.drawEllipse(QRectF(0, 0, side, side));
    else
        p.drawRect(QRectF(0, 0, side, side));
    p.setBrush(QColor(255, 255, 255, 34));
    p.drawEllipse(QRectF(side * 0.18, side * 0.14, side * 0.64, side * 0.64));

    // Set only after the background, which is painted without an outline.
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255, 70));
    switch (category) {
    case 1: drawCup(p); break;
    case 2: drawGlass(p, false); break;
    case 3: drawGlass(p, true); break;
    case 4: drawCake(p); break;
    case 5: drawBowl(p); break;
    default: drawTumbler(p); break;
    }
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

QByteArray demoPicture(const QString& fileName)
{
    // At most three digits, so toInt() cannot overflow. The range is checked afterwards:
    // "demo-product-26.png" matches but still answers empty.
    static const QRegularExpression name(QStringLiteral("^demo-(product|category)-(\\d{1,3})\\.png$"));
    const QRegularExpressionMatch match = name.match(fileName);
    if (!match.hasMatch())
        return {};
    const int id = match.captured(2).toInt();
    // A product picture is square and uses its id as seed; a category picture is round and uses
    // its id as the category.
    if (match.captured(1) == QLatin1String("product"))
        return id >= 1 && id <= 25 ? draw(categoryOfProduct(id), id, false) : QByteArray();
    return id >= 1 && id <= 6 ? draw(id, 0, true) : QByteArray();
}
