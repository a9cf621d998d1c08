#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <qcorotask.h>

class PosState;

// Wraps a page and watches the pointer on it: a press held for 10 s anywhere on the page opens
// the access-code prompt, and the right code the hidden configuration dialog, which edits the
// back-office address and reloads everything. The page receives every event as it would without
// the wrapper. The hold counts from the first press; a second pointer does not restart it, and
// lifting any pointer anywhere (on a drop-down list the press opened, too) ends it.
class SystemSettingsDetector : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemSettingsDetector)
public:
    static constexpr int holdMs = 10000;

    // Takes ownership of the page.
    SystemSettingsDetector(QWidget* child, PosState& state, QWidget* parent = nullptr);
    ~SystemSettingsDetector() override;

    QWidget* child() const { return m_child; }
    bool isHolding() const { return m_holdSet; }

    // Tests shorten the hold for every detector made afterwards.
    static void setHoldDurationForTesting(int ms);
    // Tests stand at any moment of a hold: the clock answers milliseconds on a steady scale; an
    // empty one is the machine's steady clock again.
    static void setClockForTesting(std::function<qint64()> clock);
    // Tests: what the hold timer does when it fires, done now.
    void checkHoldForTesting() { _holdTimerFired(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _isMine(const QWidget* widget) const;
    void _startTimer();
    void _cancelTimer();
    void _holdTimerFired();
    QCoro::Task<void> _showPinDialog();
    QCoro::Task<void> _showSettingsDialog();

    QWidget* m_child;
    PosState& m_state;
    QTimer m_holdTimer;
    qint64 m_holdStartMs = 0; // on the detector's clock
    // Set from the first press until the next release, even after the timer fired, so holding on
    // after the prompt opened does not open it again.
    bool m_holdSet = false;
};
