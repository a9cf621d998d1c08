#pragma once

#include <QWidget>

class CheckoutTenderRow;
class PosState;
class QLabel;
class QPushButton;

// The checkout's first column: the title, the total, the tender row, the proceed button with
// what stopped the last sale under it, and the secure-payment line.
class CheckoutSummary : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckoutSummary)
public:
    CheckoutSummary(PosState& state, bool twoColumns);

    CheckoutTenderRow* tenders() const { return m_tenders; }
    void setTotal(const QString& total);
    void setProceed(const QString& label, bool enabled);
    // Empty hides the line.
    void setError(const QString& text);

signals:
    void proceedPressed();

private:
    CheckoutTenderRow* m_tenders = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_proceed = nullptr;
    QLabel* m_error = nullptr;
};
