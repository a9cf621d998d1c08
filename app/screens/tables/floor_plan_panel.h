#pragma once

#include "models/table_model.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

class PosState;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class FloorPlanCanvas;
class FloorPlanCover;
class FittedLabel;
class MergeBar;
class SlowWaitLine;
struct AppTheme;

// The floor plan that covers the sale screen in Dine-in while no table is chosen or the table is
// being changed: floor chips, the tables with their live status (plan or list), refresh, close,
// merge and the arrangement controls. It holds no state of its own: it redraws from the store on
// every change.
class FloorPlanPanel : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloorPlanPanel)
public:
    explicit FloorPlanPanel(PosState& state, QWidget* parent = nullptr);

    // Whether the sale screen shows the panel: Dine-in without a table, or changing tables.
    static bool isShownFor(const PosState& state);
    // What a tap on a table does, in merge mode or not; `anchor` hosts the order dialog.
    static void applyTapRule(PosState& state, const TableModel& table, QWidget* anchor);
    // The refresh button's run: a notice that it started, then success only when it succeeded
    // (a failure shows on the cover).
    static QCoro::Task<void> runRefresh(QPointer<PosState> state);
    // Red, amber or green from the status text.
    static QColor statusColor(const QString& status);

    bool showsCanvas() const;
    bool showsTitle() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Esc leaves a merge, else the plan, as its buttons do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The constructor's parts, top to bottom; the cover lies over them all.
    QWidget* buildHeader();
    QWidget* buildChipScroll();
    QWidget* buildArrangeRow();
    QWidget* buildBody();
    void buildCover();
    void rebuild();
    void rebuildHeader(const AppTheme& theme, bool narrowPortrait);
    void rebuildChips();
    void rebuildArrangeRow(const AppTheme& theme, bool narrowPortrait);
    void rebuildList();
    void rebuildCover(const AppTheme& theme);
    void layoutCover();
    void onMerge();

    PosState& m_state;
    bool m_stale = false;
    QWidget* m_header = nullptr;
    FittedLabel* m_title = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QPushButton* m_closeButton = nullptr;
    QScrollArea* m_chipScroll = nullptr;
    QWidget* m_chipRow = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QWidget* m_arrangeRow = nullptr;
    QPushButton* m_autoButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QStackedWidget* m_body = nullptr;
    FloorPlanCanvas* m_canvas = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_list = nullptr;
    MergeBar* m_mergeBar = nullptr;
    FloorPlanCover* m_cover = nullptr;
    QLabel* m_coverIcon = nullptr;
    QWidget* m_coverCard = nullptr;
    QLabel* m_coverTitle = nullptr;
    QLabel* m_coverText = nullptr;
    QPushButton* m_retryButton = nullptr;
    QWidget* m_coverSpinner = nullptr;
    SlowWaitLine* m_coverSlow = nullptr;
};
