#pragma once

#include "screens/membership/membership_form.h"

#include <nlohmann/json.hpp>
#include <optional>

class QButtonGroup;
class QWidget;

// Issues a card to a customer: an optional code and chip, free or paid (fee plus an opening
// deposit in a tender), an optional expiry and notes; prints the registration receipt.
class CardRegistrationDialog : public MembershipForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardRegistrationDialog)
public:
    using Json = nlohmann::ordered_json;
    CardRegistrationDialog(PosState& state, QWidget* host, QList<Json> customers, QWidget* parent = nullptr);

    // Reads the customers, then shows the form over `host`; true once a card was registered.
    static QCoro::Task<std::optional<QString>> open(QWidget* host, PosState& state);

protected:
    void confirm() override;

private:
    // The form's parts, top to bottom; the expiry and the notes follow them.
    void buildCustomerPicker(const AppTheme& t, const QList<Json>& customers);
    void buildCardFields(const AppTheme& t);
    void buildKindChoice(const AppTheme& t);
    QWidget* buildPaidPart(const AppTheme& t);
    static QCoro::Task<void> save(QPointer<CardRegistrationDialog> self);
    static QCoro::Task<void> quickAdd(QPointer<CardRegistrationDialog> self);
    static QCoro::Task<void> scanChip(QPointer<CardRegistrationDialog> self);
    void addCustomer(const Json& customer);
    void setPaid(bool paid);
    void refreshTotal();
    double fee() const;

    QPointer<QWidget> m_host;
    QList<Json> m_customers;
    ChoiceBox* m_customer;
    QLineEdit* m_code;
    ChipField* m_chip;
    QPushButton* m_free;
    QPushButton* m_paid;
    QWidget* m_paidPart;
    QLineEdit* m_deposit;
    QLabel* m_total;
    ChoiceBox* m_tender;
    ExpiryField* m_expiry;
    QLineEdit* m_notes;
    bool m_isFree = true;
};
