#pragma once

#include "ui/layer_stack.h"

class PosState;

// "Processing payment..." over the checkout while the sale is being completed; when the back
// office is slow to answer, the dialog says it is waiting for it. A tap outside does not close
// it: nothing may be touched until the sale has an outcome. Nothing here retries: a payment is
// never sent twice, and a write whose answer was lost is settled by the pending writes.
class PaymentProgressDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentProgressDialog)
public:
    explicit PaymentProgressDialog(PosState& state, QWidget* parent = nullptr);
};
