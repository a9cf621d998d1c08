#pragma once

#include <QWidget>

class FloorPlanPanel;
class PosState;
class QLabel;
class QStackedWidget;
class QTimer;

// The sale screen. In Dine-in, while no table is chosen or the table is being changed, the floor
// plan covers it and the tables refresh quietly every 5 s.
class PosScreen : public QWidget {
    Q_OBJECT
public:
    explicit PosScreen(PosState& state, QWidget* parent = nullptr);

    FloorPlanPanel* floorPlan() const { return m_floorPlan; }
    bool isTableRefreshRunning() const;
    // Tests shorten the 5 s period.
    static void setTableRefreshPeriodForTesting(int ms);

private:
    void onStateChanged();

    PosState& m_state;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_sale = nullptr;
    QLabel* m_orderLine = nullptr;
    FloorPlanPanel* m_floorPlan = nullptr;
    QTimer* m_tableRefresh = nullptr;
};
