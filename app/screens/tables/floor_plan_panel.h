#pragma once

#include "models/table_layout_info.h"
#include "models/table_model.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class PosState;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class MergeBar;

// Where a table's tile stands on the canvas: its layout's x/y percentages over the room the
// canvas leaves once the tile's own size is taken off, so 100 % touches the far edge.
struct FloorTileGeometry {
    static constexpr double defaultX = 15;
    static constexpr double defaultY = 15;
    static double tileWidth(const QString& shape) { return shape == QLatin1String("Rectangle") ? 120 : 90; }
    static constexpr double tileHeight = 90;
    static QRectF place(const TableLayoutInfo& layout, double width, double height);
    // The percentages a tile at `topLeft` stands for, each within 0..100.
    static QPointF percentOf(QPointF topLeft, const QString& shape, double width, double height);
};

// The tables of the selected floor as a plan that can be panned and zoomed; in edit mode the
// tiles are dragged to new places.
class FloorPlanCanvas : public QWidget {
    Q_OBJECT
public:
    explicit FloorPlanCanvas(PosState& state, QWidget* parent = nullptr);
    // The tile of a table in widget coordinates (for tests and taps).
    std::optional<QRectF> tileRect(int tableId) const;

signals:
    void tableTapped(const TableModel& table);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QRectF area() const; // the room inside the canvas's margin, before pan and zoom
    QList<QPair<TableModel, QRectF>> tiles() const; // unzoomed, relative to area()
    QPointF toPlan(QPointF widgetPoint) const;
    std::optional<TableModel> tableAt(QPointF widgetPoint) const;

    PosState& m_state;
    double m_zoom = 1.0;
    QPointF m_pan;
    // The press being followed: on a tile (a tap, or a drag in edit mode) or on the floor (a pan).
    QPointF m_pressAt;
    QPointF m_lastAt;
    std::optional<TableModel> m_pressedTable;
    QRectF m_dragStartTile;
    bool m_moved = false;
    bool m_dragging = false;
};

// The floor plan that covers the sale screen in Dine-in while no table is chosen or the table is
// being changed: floor chips, the tables with their live status (plan or list), refresh, close,
// merge and the arrangement controls. It holds no state of its own: it redraws from the store on
// every change.
class FloorPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit FloorPlanPanel(PosState& state, QWidget* parent = nullptr);

    // Whether the sale screen shows the panel: Dine-in without a table, or changing tables.
    static bool isShownFor(const PosState& state);
    // What a tap on a table does, in merge mode or not; `anchor` hosts the order dialog.
    static void applyTapRule(PosState& state, const TableModel& table, QWidget* anchor);
    // Red, amber or green from the status text.
    static QColor statusColor(const QString& status);

    bool showsCanvas() const;
    bool showsTitle() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildChips();
    void rebuildList();
    void layoutCover();
    void onMerge();
    static QCoro::Task<void> runRefresh(QPointer<PosState> state);

    PosState& m_state;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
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
    QWidget* m_cover = nullptr;
    QWidget* m_coverCard = nullptr;
    QLabel* m_coverTitle = nullptr;
    QLabel* m_coverText = nullptr;
    QPushButton* m_retryButton = nullptr;
    QWidget* m_coverSpinner = nullptr;
};
