#pragma once

#include "ui/layer_stack.h"

#include <QPointer>
#include <qcorotask.h>

class PosState;
class QStackedLayout;
class QVBoxLayout;
struct Shift;

// The signed-in cashier's closed shifts, read again at each opening: a spinner, then one card per
// shift (number, start and end, total sales) that opens its details above this dialog.
class ShiftHistoryDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftHistoryDialog)
public:
    explicit ShiftHistoryDialog(PosState& state, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* anchor, PosState& state);
    bool isLoading() const { return m_loading; }

protected:
    bool rejectByKey() override; // Esc closes the list, as its close button does

private:
    void rebuild();
    QWidget* buildCard(const Shift& shift, QWidget* parent);
    static QCoro::Task<void> refresh(QPointer<ShiftHistoryDialog> self);

    PosState& m_state;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    bool m_loading = true;
};
