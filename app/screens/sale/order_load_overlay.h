#pragma once

#include <QWidget>

class BusySpinner;
class PosState;
class QLabel;
class QPushButton;
class SlowWaitLine;

// Lies over the sale layout while an order loads (a tinted layer that takes every tap, with a
// small card and spinner) and after a load failed (the error, Dismiss and Retry). It hides
// itself when there is nothing to show.
class OrderLoadOverlay : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderLoadOverlay)
public:
    explicit OrderLoadOverlay(PosState& state, QWidget* parent = nullptr);
    // Shows the present loading or failure state; cheap when nothing changed.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape on the failure card is its Dismiss.
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Mode { none, loading, failed };
    void applyTheme();

    PosState& m_state;
    Mode m_mode = Mode::none;
    QString m_shownKey;
    QWidget* m_loadingCard = nullptr;
    BusySpinner* m_spinner = nullptr;
    QLabel* m_loadingText = nullptr;
    SlowWaitLine* m_slow = nullptr;
    QWidget* m_errorCard = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_errorTitle = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_dismiss = nullptr;
    QPushButton* m_retry = nullptr;
};
