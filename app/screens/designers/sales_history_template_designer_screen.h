#pragma once

#include "ui/layer_stack.h"

#include <qcorotask.h>

class DesignerFrame;
class PosState;

// The full screen on which a manager chooses what the sales-history report prints: presets,
// sections and paper width, a sample report, a test print and a save that makes it the default.
// Edits a working copy; nothing is stored before Save.
class SalesHistoryTemplateDesignerScreen : public ModalDialog {
    Q_OBJECT
public:
    explicit SalesHistoryTemplateDesignerScreen(PosState& state, QWidget* parent = nullptr);
    QRect placement(const QSize& area) const override { return {QPoint(), area}; }

    // Opens the screen over `anchor`'s window; true once the layout was saved, false when left
    // by the back control.
    static QCoro::Task<bool> open(QWidget* anchor, PosState& state);
    // The sale screen's drawer row.
    static void registerDrawerEntry();

private:
    PosState& m_state;
    DesignerFrame* m_frame = nullptr;
};
