#pragma once

#include "models/floor_model.h"
#include "models/table_model.h"
#include "state/pos_state.h"
#include "state/tables/tables.h"
#include "ui/layer_stack.h"

#include <QList>
#include <optional>
#include <qcorotask.h>

class ChosenQuantityList;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct AppTheme;

// Chooses the table the open order goes to, and whether the whole order or chosen quantities of
// its lines move. It ends with true when "Move" was pressed; the choice is then ready.
class MoveDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoveDialog)
public:
    explicit MoveDialog(PosState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // The choice as the dialog shows it.
    std::optional<int> shownFloorId() const { return m_shownFloorId; }
    const std::optional<TableModel>& target() const { return m_target; }
    bool wholeOrder() const { return m_wholeOrder; }
    ChosenQuantityList* list() const { return m_list; }
    bool warningShown() const;

    void chooseFloor(const FloorModel& floor);
    void chooseTarget(const TableModel& table);
    void chooseWholeOrder(bool whole);

    // What Move hands over: the cart's own lines, or one moved line per chosen quantity.
    const QList<Tables::MovedLine>& movedLines() const { return m_movedLines; }

    // The sale screen's move tool: the refusal notice while the kitchen lacks changes, else the
    // dialog, then the move with its notices.
    static QCoro::Task<void> open(QWidget* anchor, PosState* state);

protected:
    // Enter moves (Enter on Cancel cancels); Esc cancels.
    bool acceptByKey() override;
    bool rejectByKey() override;

private:
    // The constructor's parts, top to bottom.
    void buildTargetPicker(QVBoxLayout* layout, const AppTheme& theme);
    void buildModeTiles(QVBoxLayout* layout, const AppTheme& theme);
    QWidget* buildLinesBox(const AppTheme& theme);
    QLayout* buildButtons(const AppTheme& theme);
    void rebuildFloorChips();
    void rebuildTableChips();
    void keepTabOrder();
    void refresh();
    void accept();
    const FloorModel* shownFloor() const;
    bool isCurrentTable(int tableId) const;

    PosState& m_state;
    QList<CartItem> m_lines; // the cart as it was when the dialog opened
    std::optional<int> m_shownFloorId;
    std::optional<FloorModel> m_openedFloor; // the selected floor when it opened
    std::optional<TableModel> m_target;
    bool m_wholeOrder = true;
    QList<Tables::MovedLine> m_movedLines;

    QHBoxLayout* m_floorRow = nullptr;
    QHBoxLayout* m_tableRow = nullptr;
    QWidget* m_floorBox = nullptr;
    QWidget* m_tableBox = nullptr;
    QLabel* m_noTables = nullptr;
    QScrollArea* m_tableScroll = nullptr;
    QPushButton* m_wholeTile = nullptr;
    QPushButton* m_chosenTile = nullptr;
    QWidget* m_linesBox = nullptr;
    ChosenQuantityList* m_list = nullptr;
    QLabel* m_warning = nullptr;
    QPushButton* m_move = nullptr;
};
