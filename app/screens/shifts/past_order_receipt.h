#pragma once

#include "ui/layer_stack.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class PosState;
class QLayout;
struct AppTheme;

// A past order's receipt, read-only: its number (tagged when voided), waiting number, time,
// service, tender, lines with serial numbers, the discount, points and tax rows and the total.
// It reprints the order, and starts the void when the card allowed one.
class PastOrderReceipt : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PastOrderReceipt)
public:
    using Json = nlohmann::ordered_json;
    PastOrderReceipt(PosState& state, const Json& order, bool canVoid, QWidget* screen, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static QCoro::Task<void> show(QWidget* screen, PosState& state, Json order, bool canVoid);

    // The void of a past order: the right or a supervisor's approval, the receipt view (if one is
    // open) closed, the confirmation, then the store's void; a refusal is shown over `screen`
    // while it is still there. Nothing starts while another void runs.
    static QCoro::Task<void> voidOrder(QPointer<QWidget> screen, PosState& state, int orderId,
                                       QPointer<ModalDialog> receiptView = {});

protected:
    bool rejectByKey() override; // Esc closes the receipt, as a tap outside it does

private:
    QLayout* buildButtons(const AppTheme& theme, const Json& order, bool canVoid, QWidget* screen);

    PosState& m_state;
};
