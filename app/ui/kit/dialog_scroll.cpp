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
    content->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    KineticScroll::enable(scroll);
    return scroll;
}

int heightAt(const QLayout* layout, int width)
{
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

void keepBarRoom(QScrollArea* scroll)
{
    const auto fit = [scroll](int maximum) {
        QLayout* column = scroll->widget() ? scroll->widget()->layout() : nullptr;
        if (!column)
            return;
        QMargins margins = column->contentsMargins();
        const int bar = maximum > 0 ? scroll->verticalScrollBar()->sizeHint().width() : 0;
        margins.setRight(qMax(0, barRoom - bar));
        column->setContentsMargins(margins);
    };
    fit(scroll->verticalScrollBar()->maximum());
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                     [fit](int, int maximum) { fit(maximum); });
}

} // namespace DialogScroll
