/*
 * Chooses the type size by measuring the text against the present width at each paint. Both size
 * hints take their height from the largest size, so the height asked for does not change with the
 * size drawn.
 */
#include "ui/kit/fitted_label.h"

#include <QPainter>

FittedLabel::FittedLabel(int largestPixelSize, int smallestPixelSize, QWidget* parent)
    : QLabel(parent), m_largest(largestPixelSize), m_smallest(smallestPixelSize)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void FittedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QFont FittedLabel::fontAt(int pixelSize) const
{
    QFont f = font();
    f.setPixelSize(pixelSize);
    return f;
}

int FittedLabel::fittedPixelSize() const
{
    const int room = contentsRect().width();
    // From 30 down to 20, the sizes 30 to 21 are measured. The smallest is returned unmeasured, so
    // the text may still be too wide there, and paintEvent elides it.
    for (int size = m_largest; size > m_smallest; --size) {
        if (QFontMetrics(fontAt(size)).horizontalAdvance(text()) <= room)
            return size;
    }
    return m_smallest;
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetrics metrics(fontAt(m_largest));
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

QSize FittedLabel::minimumSizeHint() const
{
    return {QFontMetrics(fontAt(m_smallest)).averageCharWidth() * 4, QFontMetrics(fontAt(m_largest)).height()};
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFont f = fontAt(fittedPixelSize());
    const QRect area = contentsRect();
    p.setFont(f);
    // A colour never set is invalid and leaves the choice to the palette.
    p.setPen(m_color.isValid() ? m_color : palette().color(foregroundRole()));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, area.width()));
}
