#pragma once

#include "models/shift.h"
#include "printing/close_shift_report_figures.h"
#include "ui/layer_stack.h"

#include <qcorotask.h>

class PosState;
class QLayout;
struct AppTheme;

// One closed shift: its times, opening float, sales by tender, the cash the drawer should have
// held against what was counted and their difference, the closing notes, and the close-shift
// report printed again in a report language. The amounts are worked out once, at opening, as
// the close form and the report work them out.
class ShiftDetailsDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftDetailsDialog)
public:
    using Cash = CloseShiftFigures::DrawerCash;
    // In the base currency: dollars when `dollarBase`, else riel, the shift's own card movements
    // putting `membershipCash` into the drawer. Riel turn into dollars only at a rate above 0.
    static Cash cashFor(const Shift& shift, double exchangeRate, bool dollarBase, double membershipCash = 0);

    ShiftDetailsDialog(PosState& state, const Shift& shift, double membershipCash = 0, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    // Reads the cash of the shift's own card movements (a spinner meanwhile), then shows the
    // details until they are closed.
    static QCoro::Task<void> show(QWidget* anchor, PosState& state, Shift shift);

private:
    QLayout* buildButtons(const AppTheme& theme);

    PosState& m_state;
    Shift m_shift;
};
