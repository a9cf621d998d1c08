/*
 * Lays a clickable overlay on each side of a scroll area. The horizontal scroll bar holds all the
 * state: its signals, and the area's resize and layout events, lead to follow, which places the
 * overlay and shows or hides it. A tap moves that same bar, whose signal then brings both overlays
 * up to date.
 */
#include "ui/kit/edge_fade.h"

#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTransform>

namespace {
constexpr int chevron = 20;
} // namespace

void EdgeFade::attach(QAbstractScrollArea* area, const AppTheme& theme)
{
    // The area is the parent of both fades and deletes them with itself.
    new EdgeFade(area, Qt::LeftEdge, theme);
    new EdgeFade(area, Qt::RightEdge, theme);
}

EdgeFade::EdgeFade(QAbstractScrollArea* area, Qt::Edge edge, const AppTheme& theme)
    : QWidget(area), m_area(area), m_edge(edge), m_ground(theme.card), m_ink(theme.textSecondary)
{
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("moreLeft") : QStringLiteral("moreRight"));
    setCursor(Qt::PointingHandCursor);
    QScrollBar* bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &EdgeFade::follow);
    connect(bar, &QScrollBar::rangeChanged, this, &EdgeFade::follow);
    area->installEventFilter(this);
    follow();
}

void EdgeFade::follow()
{
    if (!m_area)
        return;
    const QRect view = m_area->viewport()->geometry();
    // A third of the view at most, so the two fades never meet: a view 90 wide gives each no more
    // than 30.
    const int width = qMin(int(AppTheme::Size::touch), view.width() / 3);
    setGeometry(m_edge == Qt::LeftEdge ? QRect(view.left(), view.top(), width, view.height())
                                       : QRect(view.right() - width + 1, view.top(), width, view.height()));
    const QScrollBar* bar = m_area->horizontalScrollBar();
    const bool more = m_edge == Qt::LeftEdge ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    setVisible(more);
    // The viewport is a sibling inside the area, and the fade must lie above it.
    if (more)
        raise();
}

bool EdgeFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        follow();
    return QWidget::eventFilter(watched, event);
}

void EdgeFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool left = m_edge == Qt::LeftEdge;
    // The gradient runs from the inner side to the outer edge, so the same stops serve both sides:
    // clear at 0, solid from 0.6 on.
    QLinearGradient fade(left ? rect().topRight() : rect().topLeft(), left ? rect().topLeft() : rect().topRight());
    QColor clear = m_ground;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.6, m_ground);
    fade.setColorAt(1, m_ground);
    painter.fillRect(rect(), fade);
    const QPixmap down = AppIcons::pixmap(AppIcons::Kind::chevronDown, chevron, m_ink, devicePixelRatioF());
    // Positive angles turn clockwise on the screen, so 90 points the downward chevron left and -90
    // points it right.
    const QPixmap side = down.transformed(QTransform().rotate(left ? 90 : -90));
    const int x = left ? 0 : width() - chevron;
    painter.drawPixmap(QRect(x, (height() - chevron) / 2, chevron, chevron), side);
}

// An accepted press goes no further to the area and makes the release come here.
void EdgeFade::mousePressEvent(QMouseEvent* event) { event->accept(); }

void EdgeFade::mouseReleaseEvent(QMouseEvent* event)
{
    // A finger that slides off the fade before lifting moves nothing.
    if (!m_area || !rect().contains(event->position().toPoint()))
        return;
    QScrollBar* bar = m_area->horizontalScrollBar();
    // Part of what was in view stays in view: 400 wide moves by 300. The bar itself holds the
    // value within its range.
    const int step = m_area->viewport()->width() * 3 / 4;
    bar->setValue(bar->value() + (m_edge == Qt::LeftEdge ? -step : step));
}
