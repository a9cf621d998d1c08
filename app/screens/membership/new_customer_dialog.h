#pragma once

#include "screens/membership/membership_form.h"

#include <nlohmann/json.hpp>

// The new-customer form: name and phone required, e-mail, gender, address and notes besides.
class NewCustomerDialog : public MembershipForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewCustomerDialog)
public:
    using Json = nlohmann::ordered_json;
    NewCustomerDialog(PosState& state, QWidget* host, QWidget* parent = nullptr);

    // The record the back office made, or none when the form was closed without saving or
    // `host` (the card dialog) went away meanwhile.
    static QCoro::Task<std::optional<Json>> open(QWidget* host, PosState& state);

protected:
    void confirm() override;

private:
    static QCoro::Task<void> save(QPointer<NewCustomerDialog> self);

    QPointer<QWidget> m_host;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    QLineEdit* m_email;
    ChoiceBox* m_gender;
    QLineEdit* m_address;
    QLineEdit* m_notes;
};
