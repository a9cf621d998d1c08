#pragma once

#include <QLabel>
#include <QTimer>

// A line under a wait that stays hidden while the wait is short and shows its text once the
// wait has lasted `afterMs`: a quick answer shows the ring alone, a slow one is explained well
// before the request gives up. settle() ends the wait: the line hides and stays hidden.
class SlowWaitLine : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SlowWaitLine)
public:
    SlowWaitLine(const QString& text, int afterMs, QWidget* parent = nullptr);

    void settle();

signals:
    // The line has just shown: the dialog around it may need room for it.
    void appeared();

private:
    QTimer m_timer;
};
