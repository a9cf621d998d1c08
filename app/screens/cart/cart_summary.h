#pragma once

#include "models/discount_type.h"

#include <QWidget>
#include <optional>

class BusySpinner;
class PosState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SlowWaitLine;

// The foot of the cart panel: the customer and loyalty banner, the amounts (subtotal, order
// discount with its edit button, points redeemed, tax, total) and the print bill and send to
// kitchen buttons, and the checkout button. It reads the store on refresh() and changes only the texts and states that
// differ; the actions are the panel's.
class CartSummary : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartSummary)
public:
    explicit CartSummary(PosState& state, QWidget* parent = nullptr);

    void refresh();
    // "Attach Customer" and the points chip show once their dialogs exist.
    void setCustomerToolsAvailable(bool available);

    // "Discount (12%)" for a percentage above 0 (no decimals), else "Discount".
    static QString discountLabel(const QString& discountText, std::optional<DiscountType> discountType,
                                 double percentage);
    // "Tax (10%)", "Tax (7.5%)", "Tax (10% Incl)" for an inclusive tax.
    static QString taxLabel(const QString& taxText, bool inclusive, double percentage);

signals:
    void discountRequested();
    void printBillRequested();
    void checkoutRequested();
    void sendToKitchenRequested();
    void customerLookupRequested();
    void redeemPointsRequested();

private:
    bool m_customerTools = false;
    struct Row {
        QWidget* box = nullptr;
        QLabel* label = nullptr;
        QLabel* value = nullptr;
        QWidget* rule = nullptr;
    };
    QWidget* buildAttachBar();
    QWidget* buildCustomerCard();
    void buildAmounts(QVBoxLayout* column);
    QWidget* buildActions();
    QWidget* buildCheckout();
    Row addRow(const QString& name, bool total = false, QWidget* trailing = nullptr);
    void applyTheme();
    void refreshBanner();
    static void setText(QLabel* label, const QString& text);

    PosState& m_state;
    int m_darkState = -1;
    QString m_language;
    QWidget* m_attach = nullptr;   // no customer: the attach bar
    QWidget* m_customer = nullptr; // a customer: the card
    QLabel* m_avatar = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_customerPhone = nullptr;
    QLabel* m_group = nullptr;
    QPushButton* m_detach = nullptr;
    QLabel* m_points = nullptr;
    QPushButton* m_redeem = nullptr;
    Row m_subtotal, m_discount, m_loyalty, m_tax, m_total;
    QPushButton* m_discountEdit = nullptr;
    QWidget* m_actions = nullptr;
    QPushButton* m_printBill = nullptr;
    BusySpinner* m_billSpinner = nullptr;
    SlowWaitLine* m_billSlow = nullptr;
    QPushButton* m_sendKitchen = nullptr;
    BusySpinner* m_kitchenSpinner = nullptr;
    QPushButton* m_checkout = nullptr;
    bool m_redeeming = false;
};
