/*
 * Watches the whole application's mouse events, remembers where and when a left press landed in
 * the area, and judges the stroke at the release.
 */
#include "ui/kit/swipe_watcher.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A filter on the area alone would miss events delivered to the widgets inside it.
SwipeWatcher::SwipeWatcher(QWidget* area) : QObject(area), m_area(area) { qApp->installEventFilter(this); }

SwipeWatcher::~SwipeWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool SwipeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Touch reaches widgets as synthesised mouse events too, so mouse events cover both.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_area || !m_area->isVisible() || !(widget == m_area || m_area->isAncestorOf(widget)))
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonPress) {
        m_tracking = true;
        m_start = mouse->globalPosition();
        m_clock.start();
        return false;
    }
    if (!m_tracking)
        return false;
    m_tracking = false;
    const QPointF moved = mouse->globalPosition() - m_start;
    // A move of -120 across and 30 down in 300 ms is a swipe to the left; with 70 down it is not,
    // since 120 is less than 140.
    if (m_clock.elapsed() > maxMs || qAbs(moved.x()) < minDistance || qAbs(moved.x()) < 2 * qAbs(moved.y()))
        return false;
    if (moved.x() < 0)
        emit swipedLeft();
    else
        emit swipedRight();
    return true;
}
