#pragma once

#include "ui/layer_stack.h"

// Asks whether to end the program: `cancel` ends it with false, the red `exit_app` with true.
class ExitConfirmDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit ExitConfirmDialog(bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {420, QFrame::sizeHint().height()}; }
};
