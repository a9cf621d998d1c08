#pragma once

#include "ui/layer_stack.h"

class BusySpinner;
class SlowWaitLine;

// A small card with a brand-coloured spinner, shown while a save runs. It cannot be dismissed:
// its opener ends it with done() when the work answers. Given `slowAfterMs` (a back office's
// wait), the card widens after that long to say the back office is being waited for.
class WaitingDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitingDialog)
public:
    explicit WaitingDialog(bool dark, int slowAfterMs = -1, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    BusySpinner* m_spinner;
    SlowWaitLine* m_slow = nullptr;
};
