/*
 * Sizes and centres a card by hand on each resize or layout request, and reserves the height it
 * needs through the holder's own minimum height.
 */
#include "ui/kit/card_holder.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>

CardHolder::CardHolder(QFrame* card, int maxWidth, QWidget* parent)
    : QWidget(parent), m_card(card), m_maxWidth(maxWidth)
{
    card->setParent(this);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CardHolder::place()
{
    // With a maximum of 400, a holder 300 wide gives 268, and one 200 wide still gives 240.
    const int w = qMax(240, qMin(m_maxWidth, width() - 2 * hMargin));
    int h = -1;
    if (QLayout* l = m_card->layout()) {
        h = l->totalHeightForWidth(w);
        // The result is negative when nothing in the layout depends on its width.
        if (h < 0)
            h = l->totalSizeHint().height();
        h = qMax(h, l->totalMinimumSize().height());
    } else {
        h = m_card->sizeHint().height();
    }
    if (minimumHeight() != h + 2 * vMargin)
        setMinimumHeight(h + 2 * vMargin);
    // A card taller than the holder starts at the margin instead of above the top edge.
    const int y = qMax(vMargin, (height() - h) / 2);
    m_card->setGeometry((width() - w) / 2, y, w, h);
}

bool CardHolder::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void CardHolder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}
