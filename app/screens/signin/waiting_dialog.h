#pragma once

#include "ui/layer_stack.h"

class BusySpinner;

// A small card with a brand-coloured spinner, shown while a save runs. It cannot be dismissed:
// its opener ends it with done() when the work answers.
class WaitingDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitingDialog)
public:
    explicit WaitingDialog(bool dark, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, 120}; }

private:
    BusySpinner* m_spinner;
};
