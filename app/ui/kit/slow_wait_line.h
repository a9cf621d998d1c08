#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <algorithm>

class AppTheme;

// A line under a wait that stays hidden while the wait is short and shows its text once the
// wait has lasted `afterMs`: a quick answer shows the ring alone, a slow one is explained well
// before the request gives up. settle() ends the wait: the line hides and stays hidden.
//
// A widget that outlives its waits (a pane, a button row) makes the line idle and calls
// follow() with its busy flag on each refresh: each new wait starts the count afresh.
class SlowWaitLine : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlowWaitLine)
public:
    SlowWaitLine(const QString& text, int afterMs, QWidget* parent = nullptr);
    // Idle until follow() sees a wait.
    explicit SlowWaitLine(const QString& text, QWidget* parent = nullptr);

    // The share of a request's limit after which its wait is said, as the start-up says it.
    static int afterShareOf(int limitMs) { return limitMs * 3 / 10; }
    // The same for a line drawn anew while its wait lasts (a page rebuilt on each change): what
    // is left of the share since the request left at `since`, so a redraw neither counts the
    // wait again from nothing nor keeps a line already due hidden for long.
    static int afterShareOf(int limitMs, const QElapsedTimer& since)
    {
        return int(std::max<qint64>(0, afterShareOf(limitMs) - since.elapsed()));
    }

    // The back office's word under a list's or a card's centred spinner, as every such wait
    // shows it: idle until follow(), or counting `afterMs` from now.
    static SlowWaitLine* underSpinner(const AppTheme& theme, QWidget* parent);
    static SlowWaitLine* underSpinner(const AppTheme& theme, int afterMs, QWidget* parent);

    void settle();
    // Starts the count when `waiting` turns on (a wait already counted goes on), settles when
    // it turns off.
    void follow(bool waiting, int afterMs);
    bool isWaiting() const { return m_waiting; }

signals:
    // The line has just shown: the dialog around it may need room for it.
    void appeared();

private:
    void begin(int afterMs);

    QTimer m_timer;
    bool m_waiting = false;
};
