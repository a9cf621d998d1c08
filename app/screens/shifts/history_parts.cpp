/*
 * Builds the scroll area and the thin line used by the history dialogs, both styled from the theme
 * and owned by the given parent.
 */
#include "screens/shifts/history_parts.h"

#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QScrollArea>

namespace HistoryParts {

QScrollArea* scrollArea(const QString& name, const AppTheme& theme, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, text has to wrap or
    // elide to fit.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    KineticScroll::enable(scroll);
    return scroll;
}

QWidget* divider(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::divider);
    return line;
}

} // namespace HistoryParts
