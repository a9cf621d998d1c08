#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

// Tells a quick horizontal stroke of the finger or the mouse across `area` (and anything in it)
// from a tap or a vertical scroll, without taking the events the controls inside need. A stroke
// it recognises ends with its release withheld, so it never counts as a tap as well.
class SwipeWatcher : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeWatcher)
public:
    static constexpr int minDistance = 80; // pixels across
    static constexpr int maxMs = 600;

    explicit SwipeWatcher(QWidget* area);
    ~SwipeWatcher() override;

signals:
    void swipedLeft();
    void swipedRight();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_area;
    bool m_tracking = false;
    QPointF m_start;
    QElapsedTimer m_clock;
};
