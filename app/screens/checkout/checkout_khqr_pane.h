#pragma once

#include "models/currency_code.h"

#include <QString>
#include <QWidget>
#include <qcorotask.h>

class BusySpinner;
class PosState;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;
struct AppTheme;

// The KHQR tender of the checkout dialog: the currency switch, the amount, the code the gateway
// issued and what the gateway says about it. The pane starts a code and its poll when it becomes
// the shown tender and stops the poll when it stops being shown; the dialog stops it on closing.
//
// The payment counts as confirmed once: when the poll reports it paid, or when the cashier
// completes by hand and either the final status check finds it paid or a supervisor approves.
// Each confirmation emits paymentConfirmed() for the dialog to complete the sale; a later report
// of the same payment is dropped.
class CheckoutKhqrPane : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutKhqrPane)
public:
    CheckoutKhqrPane(PosState& state, QWidget* parent);

    // Whether the KHQR tender is the one shown: true after false starts a fresh code in the
    // selected KHQR currency, false after true stops the poll.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // While the by-hand confirmation is running (status check, then the supervisor).
    bool isConfirming() const { return m_confirming; }
    bool isConfirmed() const { return m_confirmed; }
    QString transactionId() const { return m_tranId; }

    // Proceed and Enter for this tender: the final status check, then a supervisor's approval
    // when the gateway has not reported the payment. A payment already confirmed is confirmed
    // again at once, so a completion that failed can be retried.
    QCoro::Task<void> confirmByHand();

signals:
    void paymentConfirmed();
    void confirmingChanged();

private:
    enum class Status { waiting, checking, notPaidYet, paid, expired, unreachable };

    // The pane's parts, top to bottom, then what it listens to.
    QHBoxLayout* buildCurrencySwitch(const AppTheme& theme);
    void buildAmount(QVBoxLayout* column, const AppTheme& theme);
    QWidget* buildPlate(const AppTheme& theme);
    QHBoxLayout* buildStatus(const AppTheme& theme);
    SlowWaitLine* buildSlowLine(const AppTheme& theme);
    void followGateway();
    void start();
    void switchCurrency(CurrencyCode currency);
    void accept(const QString& tranId);
    void setConfirming(bool confirming);
    void refresh();
    void refreshCode();
    // The gateway's slow word follows the code request and the status check, each counted anew.
    void refreshSlowLine(bool loadingCode);

    PosState& m_state;
    bool m_active = false;
    bool m_confirming = false;
    bool m_confirmed = false;
    Status m_status = Status::waiting;
    QString m_tranId;
    QString m_drawnFrom; // the code text or picture the shown pixmap was made from

    QPushButton* m_usd = nullptr;
    QPushButton* m_khr = nullptr;
    QLabel* m_amount = nullptr;
    QWidget* m_plate = nullptr;
    QLabel* m_code = nullptr;
    BusySpinner* m_loading = nullptr;
    QLabel* m_failed = nullptr;
    BusySpinner* m_statusSpinner = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    SlowWaitLine* m_slow = nullptr;
    int m_slowAfterMs = -1; // the count the line follows, -1 while no gateway request is watched
};
