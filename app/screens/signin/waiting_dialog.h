#pragma once

#include "ui/layer_stack.h"

class BusySpinner;
class SlowWaitLine;

// A small card with a brand-coloured spinner, shown while a save runs. It cannot be dismissed:
// its opener ends it with done() when the work answers. Waiting on the back office, the card
// widens once the wait has lasted its share of the request limit, to say so.
class WaitingDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitingDialog)
public:
    enum class Said { nothing, backOffice }; // what the card says of a long wait
    explicit WaitingDialog(bool dark, Said said = Said::nothing, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    BusySpinner* m_spinner;
    SlowWaitLine* m_slow = nullptr;
};
