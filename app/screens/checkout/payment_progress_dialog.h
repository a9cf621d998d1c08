#pragma once

#include "ui/layer_stack.h"

class PosState;

// "Processing payment..." over the checkout while the sale is being completed. A tap outside
// does not close it: nothing may be touched until the sale has an outcome.
class PaymentProgressDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentProgressDialog)
public:
    explicit PaymentProgressDialog(const PosState& state, QWidget* parent = nullptr);
};
