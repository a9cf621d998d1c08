#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>

// Pixels of `widget`'s picture, laid on `ground`, in (or within antialiasing of) `ink`, which may
// be see-through: a glyph or line that should show has some, a blank has none.
inline int inkPixels(QWidget* widget, const QColor& ink, const QColor& ground)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(ground);
    QPainter(&image).drawPixmap(0, 0, widget->grab());
    const auto blend = [&](int a, int b) { return (a * ink.alpha() + b * (255 - ink.alpha())) / 255; };
    const QColor seen(blend(ink.red(), ground.red()), blend(ink.green(), ground.green()),
                      blend(ink.blue(), ground.blue()));
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - seen.red()) < 24 && std::abs(c.green() - seen.green()) < 24
                && std::abs(c.blue() - seen.blue()) < 24)
                ++count;
        }
    return count;
}

// Pixels that differ between two pictures of one widget by more than antialiasing's noise (or
// the sum of the three channels' changes given): a control that shows the keyboard's focus has
// some between its picture with the focus and without.
inline int differingPixels(const QImage& a, const QImage& b, int noise = 48)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > noise)
                ++count;
        }
    return count;
}
