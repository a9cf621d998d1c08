/*
 * Collects a new customer's details, sends them to the back office and hands the created record to
 * whoever opened the form. `open` puts the dialog on the layer stack and waits; confirming starts
 * `save`, which closes the dialog with the record as JSON text, and `open` parses that text back.
 * The dialog or its host can go away while the request runs, so `save` tests both after the wait.
 */
#include "screens/membership/new_customer_dialog.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "shell/toast_service.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"

#include <QPushButton>

NewCustomerDialog::NewCustomerDialog(PosState& state, QWidget* host, QWidget* parent)
    : MembershipForm(state, "NewCustomerDialog", 420, AppIcons::Kind::person,
                     AppTheme::forMode(state.settings().isDarkMode).statusInfo,
                     ::tr(QStringLiteral("add_new_customer")), ::tr(QStringLiteral("save_customer")), parent),
      m_host(host)
{
    setObjectName(QStringLiteral("newCustomerDialog"));
    addLabel(::tr(QStringLiteral("customer_name_req")));
    m_name = addField(::tr(QStringLiteral("eg_customer_name")), QStringLiteral("customerName"));
    addLabel(::tr(QStringLiteral("phone_number_req")));
    m_phone = addField(::tr(QStringLiteral("eg_phone_number")), QStringLiteral("customerPhone"),
                       Qt::ImhDialableCharactersOnly);
    addLabel(::tr(QStringLiteral("email_optional")));
    m_email = addField(::tr(QStringLiteral("eg_email")), QStringLiteral("customerEmail"), Qt::ImhEmailCharactersOnly);
    addLabel(::tr(QStringLiteral("gender")));
    // The first list holds the values that are sent, the second their translated texts; both must
    // keep the same order and length.
    m_gender = addChoice({QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")},
                         {::tr(QStringLiteral("male")), ::tr(QStringLiteral("female")), ::tr(QStringLiteral("other"))},
                         QStringLiteral("customerGender"));
    addLabel(::tr(QStringLiteral("address_optional")));
    m_address = addField(::tr(QStringLiteral("eg_address")), QStringLiteral("customerAddress"));
    addLabel(::tr(QStringLiteral("notes_optional")));
    m_notes = addField(::tr(QStringLiteral("customer_notes_hint")), QStringLiteral("customerNotes"));
    m_name->setFocus();
}

void NewCustomerDialog::confirm() { save(this); }

// Static, with the form as a QPointer copied into the coroutine, so the code after the wait can
// tell that the form was destroyed instead of touching a dead `this`.
QCoro::Task<void> NewCustomerDialog::save(QPointer<NewCustomerDialog> self)
{
    NewCustomer customer;
    customer.name = self->m_name->text().trimmed();
    customer.phone = self->m_phone->text().trimmed();
    // Both checks come before beginRequest, so a missing field returns with no request state to
    // undo.
    if (customer.name.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("please_enter_cust_name")));
        co_return;
    }
    if (customer.phone.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("please_enter_phone")));
        co_return;
    }
    if (!self->beginRequest())
        co_return;
    customer.email = self->m_email->text().trimmed();
    customer.address = self->m_address->text().trimmed();
    customer.gender = self->m_gender->currentData().toString();
    customer.notes = self->m_notes->text().trimmed();
    self->awaitBackOffice();
    try {
        const Json created = co_await self->m_state.membership().createCustomer(customer);
        if (!self || !self->m_host)
            co_return;
        // The answer travels as a QString, the type `open` looks for. The toast after it reads
        // only `customer`, a local of the coroutine, not the form.
        self->done(QString::fromStdString(created.dump()));
        ToastService::success(::tr(QStringLiteral("customer_label")) + QStringLiteral(" \"") + customer.name
                              + QStringLiteral("\" ") + ::tr(QStringLiteral("customer_created_success")));
    } catch (const std::exception& error) {
        if (!self || !self->m_host)
            co_return;
        self->endRequest();
        ToastService::error(errorText(error));
    }
}

QCoro::Task<std::optional<NewCustomerDialog::Json>> NewCustomerDialog::open(QWidget* host, PosState& state)
{
    LayerStack* stack = LayerStack::of(host);
    if (!stack)
        co_return std::nullopt;
    const QVariant answer = co_await stack->openModal(new NewCustomerDialog(state, host), true);
    // `save` answers with a string, so another type means the dialog closed without a record.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    // With exceptions turned off, bad text parses to a discarded value, which is not an object and
    // so ends as none.
    const Json created = Json::parse(answer.toString().toStdString(), nullptr, false);
    if (!created.is_object())
        co_return std::nullopt;
    co_return created;
}
