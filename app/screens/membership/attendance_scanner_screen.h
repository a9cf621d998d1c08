#pragma once

#include "state/staff/staff.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class PosState;
class QLabel;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class QHBoxLayout;
class QBoxLayout;
class AttendanceResultPanel;
class PulsingIcon;

// The staff clock station: a card tapped on the reader is sent to the attendance clock and its
// answer shown for a few seconds, then the day's four-step guide returns. It listens to the card
// input service for as long as it exists, and ignores cards while a card dialog is open, while
// something lies over it and while a request runs.
class AttendanceScannerScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttendanceScannerScreen)
public:
    static constexpr int resultShownMs = 6000;
    static constexpr int wideCardWidth = 640;

    AttendanceScannerScreen(PosState& state, bool wide, QWidget* parent = nullptr);
    ~AttendanceScannerScreen() override;

    void setWide(bool wide);
    bool isProcessing() const { return m_processing; }
    // The shown result, none while the guide shows.
    const std::optional<AttendanceResult>& result() const { return m_result; }
    // Tests shorten how long a result stays.
    static void setResultShownForTesting(int ms);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleScan(const QString& code);
    static QCoro::Task<void> send(QPointer<AttendanceScannerScreen> self, QString code);
    void clearResult();
    void showState();
    void applyTheme();
    void applyWidth();
    void fillResult(const AttendanceResult& result);
    void buildFrame();
    QWidget* buildClockPill();
    QStackedWidget* buildViews();
    void startTimers();
    QWidget* buildGuide();
    void rebuildGuide();

    PosState& m_state;
    bool m_wide = true;
    int m_dark = -1;
    int m_guideRows = 1;
    bool m_processing = false;
    std::optional<AttendanceResult> m_result;

    QWidget* m_card = nullptr;
    QLabel* m_clock = nullptr;
    QWidget* m_clockPill = nullptr;
    QLabel* m_clockIcon = nullptr;
    PulsingIcon* m_pulse = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_busy = nullptr;
    QLabel* m_busyText = nullptr;
    QWidget* m_guide = nullptr;
    AttendanceResultPanel* m_panel = nullptr;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_resetTimer = nullptr;
    QMetaObject::Connection m_cardSubscription;
};
