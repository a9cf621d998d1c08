/*
 * Works out the cut at each paint from the present width, while text() keeps the whole string; the
 * ignored width policy lets a layout make the label narrower than its text.
 */
#include "ui/kit/elided_label.h"

#include <QPainter>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const { return {20, QLabel::minimumSizeHint().height()}; }

QString ElidedLabel::shownText() const
{
    const QFontMetrics fm = fontMetrics();
    const int room = contentsRect().width();
    const QString full = text();
    if (m_keptEnd <= 0 || m_keptEnd >= full.size() || fm.horizontalAdvance(full) <= room)
        return fm.elidedText(full, m_mode, room);
    const QString end = full.right(m_keptEnd);
    const int left = room - fm.horizontalAdvance(end);
    // The head gets what the kept end leaves: with a room of 100 and an end 30 wide, 70. No head
    // at all means cutting the whole text instead.
    const QString head = left > 0 ? fm.elidedText(full.left(full.size() - m_keptEnd), Qt::ElideRight, left) : QString();
    if (head.isEmpty())
        return fm.elidedText(full, Qt::ElideLeft, room);
    return head + end;
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}
