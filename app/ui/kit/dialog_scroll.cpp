/*
 * Builds the scroll area and keeps its column from changing width as the bar comes and goes. The
 * right margin of the scrolled widget's layout is set once by keepBarRoom and again at each range
 * change. The widget is looked up afresh each time, so a replaced column is found.
 */
#include "ui/kit/dialog_scroll.h"

#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace DialogScroll {

QScrollArea* wrap(QWidget* content, const AppTheme& theme, const QString& objectName, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    scroll->setWidget(content);
    // setWidget turns the background filling on, so this has to come after it.
    content->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    KineticScroll::enable(scroll);
    return scroll;
}

int heightAt(const QLayout* layout, int width)
{
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

namespace {
void fitBarRoom(QScrollArea* scroll, int maximum)
{
    QLayout* column = scroll->widget() ? scroll->widget()->layout() : nullptr;
    if (!column)
        return;
    QMargins margins = column->contentsMargins();
    // A maximum of 0 means there is nothing to scroll. If barRoom were 12 and the bar 5 wide, the
    // margin would be 12 without the bar and 7 with it.
    const int bar = maximum > 0 ? scroll->verticalScrollBar()->sizeHint().width() : 0;
    margins.setRight(qMax(0, barRoom - bar));
    column->setContentsMargins(margins);
}
} // namespace

void keepBarRoom(QScrollArea* scroll)
{
    fitBarRoom(scroll, scroll->verticalScrollBar()->maximum());
    // The property marks an area already connected: a second call refits the margin but adds no
    // second connection.
    static const char* const kept = "keepsBarRoom";
    if (scroll->property(kept).toBool())
        return;
    scroll->setProperty(kept, true);
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [scroll](int, int maximum) { fitBarRoom(scroll, maximum); });
}

} // namespace DialogScroll
