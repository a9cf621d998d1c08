/*
 * Places the items that are not empty in one row or in a stack, by whether their size hints fit
 * the width. fitsSideBySide() makes that choice for both heightForWidth() and setGeometry(), so
 * the height asked for matches the arrangement drawn. Nothing is cached: each call measures the
 * items again.
 */
#include "ui/kit/side_by_side_layout.h"

#include <QWidget>
#include <numeric>

SideBySideLayout::SideBySideLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

SideBySideLayout::~SideBySideLayout()
{
    // The layout owns its items; takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SideBySideLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* SideBySideLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QList<QLayoutItem*> SideBySideLayout::shown() const
{
    QList<QLayoutItem*> items;
    // The item of a hidden widget is empty, so it takes neither width nor spacing.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            items.append(item);
    return items;
}

bool SideBySideLayout::fitsSideBySide(int width) const
{
    const QList<QLayoutItem*> items = shown();
    const QMargins m = contentsMargins();
    // Hints of 100 and 140 with a spacing of 10 and no margins need 250: a row at 250, a stack at
    // 249. A single item counts as a row at any width.
    int needed = m.left() + m.right() + m_spacing * int(qMax<qsizetype>(0, items.size() - 1));
    for (const QLayoutItem* item : items)
        needed += item->sizeHint().width();
    return items.size() < 2 || needed <= width;
}

QList<int> SideBySideLayout::widthsIn(int width) const
{
    // Equal shares where each holds its widget, else each its own width and an equal part of
    // what is left.
    const QList<QLayoutItem*> items = shown();
    const int n = int(items.size());
    if (n == 0)
        return {};
    // With hints of 100 and 140 and a spacing of 10, a width of 310 leaves 300, and 2 * 140 fits,
    // so each gets 150. A width of 270 leaves 260, too little for equal shares, so the spare 20 is
    // split into 110 and 150.
    const int room = width - m_spacing * (n - 1);
    int needed = 0;
    int widest = 0;
    for (const QLayoutItem* item : items) {
        needed += item->sizeHint().width();
        widest = qMax(widest, item->sizeHint().width());
    }
    QList<int> widths;
    for (const QLayoutItem* item : items)
        widths.append(widest * n <= room ? room / n : item->sizeHint().width() + (room - needed) / n);
    // The last one takes what the integer division dropped, so the row ends exactly at the edge.
    widths.last() += room - std::accumulate(widths.begin(), widths.end(), 0);
    return widths;
}

int SideBySideLayout::heightForWidth(int width) const
{
    const bool row = fitsSideBySide(width);
    int height = 0;
    int rows = 0;
    for (const QLayoutItem* item : shown()) {
        const int h = item->sizeHint().height();
        height = row ? qMax(height, h) : height + h;
        ++rows;
    }
    if (!row && rows > 1)
        height += m_spacing * (rows - 1);
    const QMargins m = contentsMargins();
    return height + m.top() + m.bottom();
}

QSize SideBySideLayout::minimumSize() const
{
    // As narrow as its widest widget, one under another.
    int width = 0;
    for (const QLayoutItem* item : shown())
        width = qMax(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize SideBySideLayout::sizeHint() const
{
    int width = 0;
    int share = 0;
    const QList<QLayoutItem*> items = shown();
    for (const QLayoutItem* item : items)
        share = qMax(share, item->sizeHint().width());
    // Room for equal shares of the widest: hints of 100 and 140 with a spacing of 10 ask for 290,
    // not 250.
    if (!items.isEmpty())
        width = share * int(items.size()) + m_spacing * int(items.size() - 1);
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

void SideBySideLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = shown();
    if (items.isEmpty())
        return;
    // The test takes the full width because it adds the margins itself; widthsIn() takes the width
    // without them.
    if (fitsSideBySide(rect.width())) {
        const QList<int> widths = widthsIn(area.width());
        int x = area.x();
        for (int i = 0; i < items.size(); ++i) {
            items.at(i)->setGeometry(QRect(x, area.y(), widths.at(i), area.height()));
            x += widths.at(i) + m_spacing;
        }
        return;
    }
    int y = area.y();
    for (QLayoutItem* item : items) {
        const int height = item->sizeHint().height();
        item->setGeometry(QRect(area.x(), y, area.width(), height));
        y += height + m_spacing;
    }
}
