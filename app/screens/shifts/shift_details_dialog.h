#pragma once

#include "models/shift.h"
#include "ui/layer_stack.h"

#include <qcorotask.h>

class PosState;
class QLayout;
struct AppTheme;

// One closed shift: its times, opening float, sales by tender, the cash the drawer should have
// held against what was counted and their difference, the closing notes, and the close-shift
// report printed again in a report language. The amounts are worked out once, at opening.
class ShiftDetailsDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftDetailsDialog)
public:
    struct Cash {
        double expected = 0;
        double counted = 0;
        double difference() const { return counted - expected; }
    };
    // In the base currency: dollars when `dollarBase`, else riel. Riel turn into dollars only
    // at a rate above 0.
    static Cash cashFor(const Shift& shift, double exchangeRate, bool dollarBase);

    ShiftDetailsDialog(PosState& state, const Shift& shift, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static QCoro::Task<void> show(QWidget* anchor, PosState& state, Shift shift);

private:
    QLayout* buildButtons(const AppTheme& theme);

    PosState& m_state;
    Shift m_shift;
};
