/*
 * Builds a modal form that registers a membership card for a chosen customer and answers with the
 * new card's number. The static open fetches the customers, shows the form on the host's layer
 * stack and turns the modal's answer into an optional string. Customer records and picker entries
 * are filled in step, so an index into one is an index into the other. Quick add, chip scan and
 * save are coroutines that hold the dialog through a QPointer and test it after a wait, since it
 * can close meanwhile. save copies the form before waiting, so the receipt can print after the
 * dialog is done.
 */
#include "screens/membership/card_registration_dialog.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/membership_card.h"
#include "screens/membership/card_scan_prompts.h"
#include "screens/membership/new_customer_dialog.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Reads one field as display text: a missing or null field gives an empty string, a string gives
// its plain content, and another type gives its JSON form, so a phone stored as the number 5551234
// reads "5551234". Strings skip dump because it would put quotes around them.
QString textOf(const nlohmann::ordered_json& record, const char* key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

// Builds the picker's line for one record: the name Ana with phone 555 and a card gives "Ana (555)
// [Already Has Card]". The card mark is text only and does not stop the customer from being
// chosen.
QString customerEntry(const nlohmann::ordered_json& customer)
{
    // contains comes first because indexing a const JSON object by an absent key is undefined. A
    // name that is present but empty stays empty; "Unknown" stands for a missing or null one.
    QString entry =
        customer.contains("name") && !customer["name"].is_null() ? textOf(customer, "name") : QStringLiteral("Unknown");
    const QString phone = textOf(customer, "phone");
    if (!phone.isEmpty())
        entry += QStringLiteral(" (") + phone + QLatin1Char(')');
    const auto card = customer.find("membershipCard");
    if (card != customer.end() && !card->is_null())
        entry += QStringLiteral(" [Already Has Card]");
    return entry;
}
} // namespace

CardRegistrationDialog::CardRegistrationDialog(PosState& state, QWidget* host, QList<Json> customers, QWidget* parent)
    : MembershipForm(state, "CardRegistrationDialog", 450, AppIcons::Kind::membershipCard,
                     T::forMode(state.settings().isDarkMode).accent,
                     ::tr(QStringLiteral("register_new_membership_card")), ::tr(QStringLiteral("register_card_btn")),
                     parent),
      m_host(host)
{
    setObjectName(QStringLiteral("cardRegistrationDialog"));
    const AppTheme& t = theme();
    buildCustomerPicker(t, customers);
    buildCardFields(t);
    buildKindChoice(t);
    // buildPaidPart makes its widget without a parent; adding it to the body's layout places it in
    // the form.
    body()->addWidget(buildPaidPart(t));

    addLabel(::tr(QStringLiteral("lbl_expires_at")));
    m_expiry = new ExpiryField(state, 0);
    body()->addWidget(m_expiry);

    addLabel(::tr(QStringLiteral("notes_bold")));
    m_notes = addField(::tr(QStringLiteral("registration_notes_hint")), QStringLiteral("registrationNotes"));
    body()->addStretch();
    // Runs last because it writes to the deposit, the kind buttons, the paid part and the total,
    // which must all exist by now. The form therefore starts as free with the paid part hidden.
    setPaid(false);
}

// The customer list, with Quick Add beside its label; the first customer is chosen.
void CardRegistrationDialog::buildCustomerPicker(const AppTheme& t, const QList<Json>& customers)
{
    QLabel* customerLabel = addLabel(::tr(QStringLiteral("select_customer_req")));
    auto* customerRow = new QHBoxLayout;
    // The label is taken out of the body first, so that it can share a row with the Quick Add
    // button.
    body()->removeWidget(customerLabel);
    customerRow->addWidget(customerLabel, 1);
    auto* quick = new QPushButton(QIcon(AppIcons::pixmap(AppIcons::Kind::person, 18, t.accent)),
                                  Look::buttonLabel(::tr(QStringLiteral("quick_add_customer"))));
    quick->setObjectName(QStringLiteral("quickAddCustomer"));
    Look::textButton(quick, t, &AppTheme::accent, T::Size::touch, T::Type::label);
    // The task is started, not awaited. The pointer becomes a QPointer held by the coroutine,
    // which is how it learns on resuming that the dialog has gone.
    connect(quick, &QPushButton::clicked, this, [this] { quickAdd(this); });
    customerRow->addWidget(quick);
    body()->addLayout(customerRow);
    m_customer = addChoice({}, {}, QStringLiteral("registrationCustomer"));
    for (const Json& customer : customers)
        addCustomer(customer);
    // With no customers the picker stays without a choice, and save then stops at its index check
    // until Quick Add supplies one.
    if (m_customer->count() > 0)
        m_customer->setCurrentIndex(0);
}

// The card's code (made by the back office when left empty) and the chip a tap binds.
void CardRegistrationDialog::buildCardFields(const AppTheme& t)
{
    addLabel(::tr(QStringLiteral("card_code_auto_gen_hint")));
    m_code = addField(::tr(QStringLiteral("eg_card_code")), QStringLiteral("registrationCode"));

    m_chip = new ChipField(t,
                           {::tr(QStringLiteral("tap_rfid_nfc_card")),
                            QStringLiteral("No chip bound. Tap physical card to scan & bind."),
                            QStringLiteral("Chip serial bound (masked for security). Tap card to update.")});
    connect(m_chip, &ChipField::tapped, this, [this] { scanChip(this); });
    body()->addSpacing(T::Space::xs);
    body()->addWidget(m_chip);
}

// Free or paid, side by side; the paid one names the fee.
void CardRegistrationDialog::buildKindChoice(const AppTheme& t)
{
    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(T::Space::md);
    m_free = new QPushButton(Look::buttonLabel(::tr(QStringLiteral("free_registration"))));
    m_free->setObjectName(QStringLiteral("registrationFree"));
    // A fee of zero leaves the amount off the button instead of naming a zero charge.
    const double registrationFee = fee();
    m_paid = new QPushButton(registrationFee > 0
                                 ? QStringLiteral("Paid Registration (") + dollars(registrationFee) + QLatin1Char(')')
                                 : QStringLiteral("Paid Registration"));
    m_paid->setObjectName(QStringLiteral("registrationPaid"));
    for (QPushButton* chip : {m_free, m_paid}) {
        chip->setCheckable(true);
        chip->setMinimumHeight(T::Size::touch);
        Look::choiceChip(chip, t);
        kinds->addWidget(chip, 1);
    }
    // Bound to clicked, which setChecked does not emit, so the setChecked calls inside setPaid
    // cannot call it again.
    connect(m_free, &QPushButton::clicked, this, [this] { setPaid(false); });
    connect(m_paid, &QPushButton::clicked, this, [this] { setPaid(true); });
    body()->addSpacing(T::Space::md);
    body()->addLayout(kinds);
}

// Shown for a paid card only: the fee, the opening deposit, the total and the tender.
QWidget* CardRegistrationDialog::buildPaidPart(const AppTheme& t)
{
    m_paidPart = new QWidget;
    auto* paid = new QVBoxLayout(m_paidPart);
    paid->setContentsMargins(0, 0, 0, 0);
    paid->setSpacing(T::Space::md);
    auto* feeRow = new QHBoxLayout;
    feeRow->addWidget(textLabel(::tr(QStringLiteral("registration_fee_colon")), T::Type::body, t,
                                &AppTheme::textSecondary, T::Weight::regular, m_paidPart),
                      1);
    feeRow->addWidget(textLabel(dollars(fee()), T::Type::body, t, &AppTheme::title, T::Weight::semiBold, m_paidPart));
    paid->addLayout(feeRow);
    paid->addWidget(textLabel(::tr(QStringLiteral("initial_deposit_req")), T::Type::label, t, &AppTheme::title,
                              T::Weight::bold, m_paidPart));
    // The starting text is given before textChanged is connected below; refreshTotal writes to
    // m_total, which is created later in this method.
    m_deposit = new QLineEdit(QStringLiteral("0.00"), m_paidPart);
    m_deposit->setObjectName(QStringLiteral("registrationDeposit"));
    m_deposit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    Look::lineEdit(m_deposit, t, T::Type::body, T::Size::touch);
    m_deposit->setTextMargins(0, 0, 0, 0);
    auto* prefix =
        textLabel(QStringLiteral("$ "), T::Type::body, t, &AppTheme::textSecondary, T::Weight::semiBold, m_paidPart);
    auto* depositRow = new QHBoxLayout;
    depositRow->addWidget(prefix);
    depositRow->addWidget(m_deposit, 1);
    paid->addLayout(depositRow);
    connect(m_deposit, &QLineEdit::textChanged, this, [this] { refreshTotal(); });
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(textLabel(::tr(QStringLiteral("total_to_pay_colon")), T::Type::body, t, &AppTheme::title,
                                  T::Weight::bold, m_paidPart),
                        1);
    m_total = textLabel({}, T::Type::lead, t, &AppTheme::statusFree, T::Weight::bold, m_paidPart);
    m_total->setObjectName(QStringLiteral("registrationTotal"));
    totalRow->addWidget(m_total);
    paid->addLayout(totalRow);
    paid->addWidget(textLabel(::tr(QStringLiteral("payment_method_bold")), T::Type::label, t, &AppTheme::title,
                              T::Weight::bold, m_paidPart));
    m_tender = new ChoiceBox(m_paidPart);
    m_tender->setObjectName(QStringLiteral("registrationTender"));
    // The text of the chosen entry is what save sends as the payment method of a paid card.
    m_tender->addItems(tenders());
    m_tender->setMinimumHeight(T::Size::touch);
    Look::dropDown(m_tender, t, T::Type::body);
    m_tender->setArrowColor(t.textSecondary);
    paid->addWidget(m_tender);
    return m_paidPart;
}

// Read from the settings at each call and not kept: the labels take the fee when the form is
// built, the total and the request when they are worked out.
double CardRegistrationDialog::fee() const { return m_state.settings().membershipRegistrationFee; }

// The only place that grows m_customers and the picker, one entry each, in the same order. save
// relies on that to find the record by the picker's index, so neither list may be sorted or
// filtered alone.
void CardRegistrationDialog::addCustomer(const Json& customer)
{
    m_customers << customer;
    // Read as the customer record reads it: an id out of range is no id, not a wrapped number.
    const std::optional<int> id = customer.is_object() ? JsonRead::wholeOrText(customer, {"id"}) : std::nullopt;
    // A record without a usable id is still listed, but carries an invalid QVariant, which save
    // refuses.
    m_customer->addItem(customerEntry(customer), id ? QVariant(*id) : QVariant());
}

// Switches the form between free and paid and brings the flag, deposit, buttons, paid part and
// total into line. save goes by m_isFree, not by the buttons.
void CardRegistrationDialog::setPaid(bool paid)
{
    m_isFree = !paid;
    // Only the untouched "0.00" is replaced by the suggested deposit: pressing Paid again with
    // 25.00 typed keeps 25.00. Going to free resets the field, so the next switch to paid suggests
    // 10.00 again.
    if (paid && m_deposit->text() == QLatin1String("0.00"))
        m_deposit->setText(QStringLiteral("10.00"));
    if (!paid)
        m_deposit->setText(QStringLiteral("0.00"));
    // A checkable button flips itself when clicked, so pressing the chosen kind again would
    // uncheck it; setting both states here keeps exactly one lit.
    m_free->setChecked(!paid);
    m_paid->setChecked(paid);
    m_paidPart->setVisible(paid);
    // Called directly because setting a text equal to the present one emits no textChanged.
    refreshTotal();
    // Showing or hiding the paid part changes the size the form asks for, so the layout around it
    // is told to measure again.
    updateGeometry();
}

// Adds the fee to the typed deposit: a deposit of 10.00 with a fee of 5 makes 15. The sum is for
// display; save sends deposit and fee as separate values.
void CardRegistrationDialog::refreshTotal() { m_total->setText(dollars(amountOf(m_deposit->text()) + fee())); }

void CardRegistrationDialog::confirm() { save(this); }

// Opens the new customer form over the same host and, if it yields a record, appends and selects
// it. A cancelled form leaves the present choice as it was.
QCoro::Task<void> CardRegistrationDialog::quickAdd(QPointer<CardRegistrationDialog> self)
{
    QWidget* host = self->m_host;
    const std::optional<Json> created = co_await NewCustomerDialog::open(host, self->m_state);
    if (!self || !created)
        co_return;
    self->addCustomer(*created);
    // addCustomer appends, so the new customer is the last entry.
    self->m_customer->setCurrentIndex(self->m_customer->count() - 1);
}

// Binds a tapped chip to the form and, when no code has been entered, derives one from the serial.
// A cancelled or blank scan changes nothing.
QCoro::Task<void> CardRegistrationDialog::scanChip(QPointer<CardRegistrationDialog> self)
{
    const std::optional<QString> code = co_await CardScanPrompts::waitForCard(self, self->m_state);
    if (!self || !code || code->trimmed().isEmpty())
        co_return;
    const QString serial = code->trimmed();
    QString typed = self->m_code->text();
    // The serial is cut from the end before the emptiness test below. If the field holds just
    // "04a1" and the serial is "04a1", it empties and becomes "MC-04A1"; if it holds "VIP04a1",
    // "VIP" is left and kept as the code.
    if (typed.endsWith(serial)) // a reader that types like a keyboard wrote into the field
        self->m_code->setText(typed.chopped(serial.size()).trimmed());
    self->m_chip->setSerial(serial);
    if (self->m_code->text().trimmed().isEmpty())
        self->m_code->setText(QStringLiteral("MC-") + serial.toUpper());
    ToastService::info(::tr(QStringLiteral("rfid_chip_scanned")));
}

// Checks the choice, copies the form into a request, registers the card, closes the dialog and
// prints the receipt. Form values are read before the first wait, so later steps do not depend on
// the fields still being there.
QCoro::Task<void> CardRegistrationDialog::save(QPointer<CardRegistrationDialog> self)
{
    const QVariant chosen = self->m_customer->currentData();
    if (self->m_customer->currentIndex() < 0 || !chosen.isValid())
        co_return;
    // Comes after the customer check, so a save without a usable customer returns without having
    // begun a request. The catch block below ends the request on failure.
    if (!self->beginRequest())
        co_return;
    const bool free = self->m_isFree;
    CardRegistration request;
    request.customerId = chosen.toInt();
    const QString code = self->m_code->text().trimmed();
    if (!code.isEmpty())
        request.cardNumber = code;
    if (!self->m_chip->serial().trimmed().isEmpty())
        request.cardChip = self->m_chip->serial().trimmed();
    // A free card takes no money whatever the paid fields hold: balance 0, tender "None" and fee
    // 0. A paid one with deposit 10 and fee 5 sends 10 and 5, not the total of 15.
    request.initialBalance = free ? 0 : amountOf(self->m_deposit->text());
    request.paymentMethod = free ? QStringLiteral("None") : self->m_tender->currentText();
    const QString notes = self->m_notes->text().trimmed();
    if (!notes.isEmpty())
        request.notes = notes;
    request.registrationFee = free ? 0 : self->fee();
    // The expiry is the start of the chosen day in local time; without a day the request has no
    // expiry.
    if (const std::optional<QDate> day = self->m_expiry->day())
        request.expiresAt = QDateTime(*day, QTime(0, 0), Qt::LocalTime);
    // value gives a null record instead of failing on a bad index, and the reads below then fall
    // back to "Unknown" and an empty phone.
    const Json customer = self->m_customers.value(self->m_customer->currentIndex());
    const QString name =
        customer.contains("name") && !customer["name"].is_null() ? textOf(customer, "name") : QStringLiteral("Unknown");
    const QString phone = textOf(customer, "phone");
    // Taken by reference now because the receipt is printed after done, when the dialog can no
    // longer be counted on.
    PosState& state = self->m_state;
    self->awaitBackOffice();
    try {
        const MembershipCard card = co_await state.membership().registerCard(request);
        if (!self || !self->m_host)
            co_return;
        // Hands the card number to the modal's waiter in open before the receipt is printed, so
        // the cashier does not wait for the printer with the form still up.
        self->done(card.cardNumber);
        ToastService::success(ShownText::withDetail(::tr(QStringLiteral("card_registered_success")), card.cardNumber));
        // Name, phone and request are local copies, and the balance is the one returned with the
        // registered card, not the deposit typed.
        co_await state.membership().printMembershipReceipt(MembershipTransactionType::registration, card.cardNumber,
                                                           name, phone, request.notes, request.registrationFee,
                                                           card.balance, 0, request.paymentMethod);
    } catch (const std::exception& error) {
        if (!self || !self->m_host)
            co_return;
        // A failed registration has not reached done, so the form stays up with its entries.
        self->endRequest();
        ToastService::error(errorText(error));
    }
}

// Answers with the new card's number, or nothing when the form was closed without one or could not
// be shown.
QCoro::Task<std::optional<QString>> CardRegistrationDialog::open(QWidget* host, PosState& state)
{
    // The host can be destroyed while the customers are being fetched, so it is reached through
    // this guard afterwards.
    QPointer<QWidget> guard(host);
    QList<Json> customers;
    try {
        // A failed fetch is reported but does not stop the form: it opens with an empty picker
        // that Quick Add can fill.
        customers = co_await state.membership().activeCustomers();
    } catch (const std::exception& error) {
        if (guard)
            ToastService::error(
                ShownText::withDetail(::tr(QStringLiteral("failed_fetch_customers")), errorText(error)));
    }
    LayerStack* stack = guard ? LayerStack::of(guard) : nullptr;
    if (!stack)
        co_return std::nullopt;
    const QVariant answer = co_await stack->openModal(new CardRegistrationDialog(state, guard, customers), true);
    // save finishes with a string. The type is checked because toString would turn other kinds of
    // answer into text and make a dismissal look like a card number.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}
