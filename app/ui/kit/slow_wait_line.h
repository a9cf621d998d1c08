#pragma once

#include <QLabel>
#include <QTimer>

class AppTheme;

// A line under a wait on the back office that stays hidden while the wait is short and shows its
// text once the back office has been at work on it for a share of its request limit: a quick
// answer shows the ring alone, a slow one is explained well before the request gives up. Only the
// time a request is out counts (BackOfficeWatch), never the till's own work between two requests.
// settle() ends the wait: the line hides and stays hidden.
//
// A widget that outlives its waits (a pane, a button row) makes the line idle and calls
// follow() with its busy flag on each refresh: each new wait starts the count afresh.
class SlowWaitLine : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlowWaitLine)
public:
    // Where a wait began in the back office's work. A line drawn anew while its wait lasts (a page
    // rebuilt on each change) counts from the wait's own start, so a redraw neither counts the
    // wait again from nothing nor keeps a line already due hidden for long.
    struct Since {
        qint64 workedMs = 0;
    };
    static Since sinceNow();

    // Waiting on the back office since `since`.
    SlowWaitLine(const QString& text, Since since, QWidget* parent = nullptr);
    // Idle until follow() sees a wait.
    explicit SlowWaitLine(const QString& text, QWidget* parent = nullptr);

    // The share of a request's limit after which its wait is said, as the start-up says it.
    static int afterShareOf(int limitMs) { return limitMs * 3 / 10; }

    // The back office's word under a list's or a card's centred spinner, as every such wait
    // shows it: idle until follow(), or waiting since `since`.
    static SlowWaitLine* underSpinner(const AppTheme& theme, QWidget* parent);
    static SlowWaitLine* underSpinner(const AppTheme& theme, Since since, QWidget* parent);

    void settle();
    // Starts the count when `waiting` turns on (a wait already counted goes on), settles when
    // it turns off.
    void follow(bool waiting, Since since = sinceNow());
    // The same for a wait on another service (the payment gateway), said once `afterMs` have
    // passed on the clock.
    void follow(bool waiting, int afterMs);
    bool isWaiting() const { return m_waiting; }

signals:
    // The line has just shown: the dialog around it may need room for it.
    void appeared();

private:
    void begin(Since since);
    void beginByClock(int afterMs);
    // Runs the timer for what is left of the back office's share while it is at work.
    void countOn();

    QTimer m_timer;
    bool m_waiting = false;
    bool m_byClock = false;
    qint64 m_dueAtWorkedMs = 0;
};
