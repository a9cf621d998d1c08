#pragma once

#include "state/checkout/checkout.h"
#include "ui/layer_stack.h"

#include <QPointer>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

class BusySpinner;
class PosState;
class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct AppTheme;

// The end of a paid sale on the sale screen: the amount paid and how, the order and waiting
// numbers, and the receipt once more on request. Only Done closes it (from the keyboard: Enter,
// Space or Esc; Tab goes between Print and Done); while it is open the sale counts as paid for
// the customer display.
class PaymentSuccessDialog : public ModalDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaymentSuccessDialog)
public:
    using Json = nlohmann::ordered_json;

    // What a completed sale ends in, over `anchor`'s window: the success notice, then this dialog
    // when the Cashier Printer asks for it, else a few seconds of the paid state alone. Only for a
    // sale the back office holds: a held sale is not paid yet. Returns at once.
    static void afterSale(QWidget* anchor, PosState& state, Json receipt);
    // Opens the dialog with the sale's receipt and waits until Done.
    static QCoro::Task<void> open(QWidget* anchor, PosState& state, Json receipt);
    // Tests shorten the paid state of 5 s.
    static void setPaidStateDurationForTesting(int ms);

    PaymentSuccessDialog(PosState& state, Json receipt, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const Checkout::PaidSale& paidSale() const { return m_paid; }
    bool isPrinting() const { return m_printing; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static Checkout::PaidSale paidSaleOf(const PosState& state, const Json& receipt);
    // The dialog's parts under its badge, title and numbers.
    void buildAmount(QVBoxLayout* column, const AppTheme& theme);
    QPushButton* buildPrintButton(const AppTheme& theme);
    QPushButton* buildDoneButton(const AppTheme& theme);
    static QCoro::Task<void> runPrint(QPointer<PaymentSuccessDialog> self);
    void setPrinting(bool printing);

    PosState& m_state;
    Json m_receipt;
    Checkout::PaidSale m_paid;
    bool m_printing = false;
    QPushButton* m_print = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_printIcon = nullptr;
    BusySpinner* m_printSpinner = nullptr;
    QLabel* m_printText = nullptr;
};
