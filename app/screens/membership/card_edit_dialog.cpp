/*
 * Edits a card and its holder in one form and sends both through one call to the membership state.
 * Opening fills the fields from the card and, when the name or phone is blank, asks for the
 * holder's record alongside. Confirm checks the fields, takes the request, asks a supervisor if
 * the status or expiry differs, then sends. A wait may outlast the form, so the coroutines hold it
 * by QPointer and look again after resuming. The saved code travels back as the modal's answer.
 */
#include "screens/membership/card_edit_dialog.h"

#include "l10n/app_localizations.h"
#include "screens/common/supervisor_approval.h"
#include "screens/membership/card_scan_prompts.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/toast_service.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/session/session.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/choice_box.h"

#include <QVBoxLayout>

using T = AppTheme;

namespace {
// Who may change a card's status or expiry without asking a supervisor.
const QString kCardRightsPermission = QStringLiteral("manage_membership_cards");

// A missing or null value gives an empty text. A string is taken without the quotes that dump()
// would keep; another value is shown as JSON writes it, so the number 5550 becomes "5550".
QString jsonText(const nlohmann::ordered_json& record, const char* key)
{
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return {};
    return found->is_string() ? QString::fromStdString(found->get<std::string>())
                              : QString::fromStdString(found->dump());
}

// A reader that types like a keyboard may have written the code into the focused field.
void cutTypedCode(QLineEdit* field, const QString& code)
{
    // Only an ending is cut: with the code "0412", "Ann 0412" becomes "Ann" while "0412 Ann"
    // stays. The caller rules out an empty code, which would match any text.
    if (field->text().endsWith(code))
        field->setText(field->text().chopped(code.size()).trimmed());
}
} // namespace

// `host` is the widget the form opens over and is watched because it may vanish during a wait. The
// card is kept as it was given, since the later checks compare the fields with it.
CardEditDialog::CardEditDialog(PosState& state, QWidget* host, MembershipCard card, QWidget* parent)
    : MembershipForm(state, "CardEditDialog", 420, AppIcons::Kind::note, T::forMode(state.settings().isDarkMode).accent,
                     ::tr(QStringLiteral("edit_card_customer_details")), ::tr(QStringLiteral("save_changes")), parent),
      m_host(host), m_card(std::move(card))
{
    setObjectName(QStringLiteral("cardEditDialog"));
    const AppTheme& t = theme();

    addLabel(::tr(QStringLiteral("customer_name_req")));
    m_name = addField(::tr(QStringLiteral("eg_customer_name")), QStringLiteral("editName"));
    m_name->setText(m_card.customerName.value_or(QString()));
    addLabel(::tr(QStringLiteral("phone_number_req")));
    m_phone =
        addField(::tr(QStringLiteral("eg_phone_number")), QStringLiteral("editPhone"), Qt::ImhDialableCharactersOnly);
    m_phone->setText(m_card.phoneNumber.value_or(QString()));
    addDivider();

    addLabel(::tr(QStringLiteral("card_name_code_req")));
    m_code = addField(::tr(QStringLiteral("eg_card_code")), QStringLiteral("editCode"));
    m_code->setText(m_card.cardNumber);
    m_chip = new ChipField(t,
                           {::tr(QStringLiteral("tap_physical_card_hint")),
                            QStringLiteral("No RFID/NFC chip serial bound. Tap physical card to scan & bind."),
                            QStringLiteral("RFID/NFC chip serial bound (masked for security). Tap card to update.")});
    m_chip->setSerial(m_card.cardChip.value_or(QString()));
    connect(m_chip, &ChipField::tapped, this, [this] { scanChip(this); });
    body()->addSpacing(T::Space::xs);
    body()->addWidget(m_chip);
    addDivider();

    addLabel(::tr(QStringLiteral("status")));
    m_status = addChoice({}, {}, QStringLiteral("editStatus"));
    for (const CardStatus status : {CardStatus::active, CardStatus::blocked, CardStatus::expired})
        addStatus(status);
    // A status of the back office's own stays as it is unless another is chosen.
    if (m_status->findData(m_card.status.text()) < 0)
        addStatus(m_card.status);
    // The card's status is in the list by now, either as one of the three or as the extra entry,
    // so the lookup finds it.
    m_status->setCurrentIndex(m_status->findData(m_card.status.text()));

    addLabel(::tr(QStringLiteral("lbl_expires_at")));
    m_expiry = new ExpiryField(state, 1825);
    if (m_card.expiresAt)
        m_expiry->setDay(m_card.expiresAt->date());
    body()->addWidget(m_expiry);
    body()->addStretch();
}

// The stored text serves as both label and data: the constructor looks a status up by it and
// chosenStatus() reads it back, so both sides must use the same text.
void CardEditDialog::addStatus(const StoredWord<CardStatus>& status)
{
    const AppTheme& t = theme();
    const bool active = status == CardStatus::active;
    const QColor ink = active ? t.statusFree : t.dangerText;
    m_status->addItem(QIcon(AppIcons::pixmap(active ? AppIcons::Kind::checkCircle : AppIcons::Kind::cancelCircle,
                                             T::Size::icon, active ? t.statusFree : t.danger)),
                      status.text(), status.text());
    m_status->setItemData(m_status->count() - 1, ink, Qt::ForegroundRole);
}

StoredWord<CardStatus> CardEditDialog::chosenStatus() const
{
    return StoredWord<CardStatus>::fromStored(m_status->currentData().toString());
}

// Decides whether a supervisor is needed. An expiry field that was not touched counts as
// unchanged, and only days are compared: a card expiring at 14:00 with the same day picked again
// has not changed. Setting a first day, clearing the old one or choosing another has.
bool CardEditDialog::changesStatusOrExpiry() const
{
    if (chosenStatus() != m_card.status)
        return true;
    if (!m_expiry->touched())
        return false;
    const std::optional<QDate> after = m_expiry->day();
    if (!m_card.expiresAt)
        return after.has_value();
    return !after || *after != m_card.expiresAt->date();
}

std::optional<QDateTime> CardEditDialog::expiryToSend() const
{
    const std::optional<QDate> day = m_expiry->day();
    if (!day)
        return std::nullopt;
    // The day as given keeps its instant, so saving again never moves it.
    if (m_card.expiresAt && m_card.expiresAt->date() == *day)
        return DateHelper::fromBusinessTime(*m_card.expiresAt);
    // A newly picked day is sent as its first moment, 00:00 local time.
    return QDateTime(*day, QTime(0, 0), Qt::LocalTime);
}

void CardEditDialog::confirm() { save(this); }

// Started before the form is shown and runs beside it. A closed form, a vanished host or no record
// ends it quietly, and a key missing from the record leaves its field as it is.
QCoro::Task<void> CardEditDialog::fillHolder(QPointer<CardEditDialog> self)
{
    const int customerId = self->m_card.customerId;
    const std::optional<Membership::Json> record = co_await self->m_state.membership().customer(customerId);
    if (!self || !self->m_host || !record)
        co_return;
    if (record->contains("name"))
        self->m_name->setText(jsonText(*record, "name"));
    if (record->contains("phone"))
        self->m_phone->setText(jsonText(*record, "phone"));
}

QCoro::Task<void> CardEditDialog::scanChip(QPointer<CardEditDialog> self)
{
    const std::optional<QString> code = co_await CardScanPrompts::waitForCard(self, self->m_state);
    // No code, or one made of blanks alone, leaves the chip's serial as it was.
    if (!self || !code || code->trimmed().isEmpty())
        co_return;
    const QString serial = code->trimmed();
    // Which field had the focus during the scan is not known here, so all three are checked for
    // the code.
    for (QLineEdit* field : {self->m_name, self->m_phone, self->m_code})
        cutTypedCode(field, serial);
    self->m_chip->setSerial(serial);
    ToastService::info(::tr(QStringLiteral("rfid_chip_scanned")));
}

QCoro::Task<void> CardEditDialog::save(QPointer<CardEditDialog> self)
{
    const QString name = self->m_name->text().trimmed();
    const QString phone = self->m_phone->text().trimmed();
    const QString code = self->m_code->text().trimmed();
    const QString serial = self->m_chip->serial().trimmed();
    // These checks stand before beginRequest(), so a save refused here has no request to end.
    if (name.isEmpty() || phone.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("cust_name_phone_req")));
        co_return;
    }
    if (code.isEmpty()) {
        ToastService::error(::tr(QStringLiteral("card_name_code_req_err")));
        co_return;
    }
    if (!self->beginRequest())
        co_return;
    // Read before the first wait. The state and the host are used again after waits that the form
    // may not survive.
    PosState& state = self->m_state;
    const QPointer<QWidget> host = self->m_host;
    const int cardId = self->m_card.id;
    const int customerId = self->m_card.customerId;
    CardUpdate update;
    update.cardNumber = code;
    // An empty serial leaves cardChip unset instead of sending a blank one.
    if (!serial.isEmpty())
        update.cardChip = serial;
    update.status = self->chosenStatus();
    update.expiresAt = self->expiryToSend();

    // A changed name, phone, code or chip needs no approval. The request stays taken while the
    // supervisor is asked, so a refusal has to end it before the form can be used again.
    if (self->changesStatusOrExpiry() && !state.session().isManager()) {
        const bool approved = co_await SupervisorApproval::request(self, state, kCardRightsPermission);
        if (!self)
            co_return;
        if (!approved || !host) {
            self->endRequest();
            co_return;
        }
    }
    self->awaitBackOffice();
    try {
        co_await state.membership().updateCard(cardId, customerId, name, phone, update);
        // The update has gone through, so a form closed meanwhile does not silence the success
        // notice; only a vanished host does. The code given to done() is what open() receives.
        if (!host)
            co_return;
        if (self)
            self->done(code);
        ToastService::success(::tr(QStringLiteral("card_customer_updated")));
    } catch (const std::exception& error) {
        requestFailed(self, host, error);
    }
}

QCoro::Task<std::optional<QString>> CardEditDialog::open(QWidget* host, PosState& state, MembershipCard card)
{
    LayerStack* stack = host ? LayerStack::of(host) : nullptr;
    if (!stack)
        co_return std::nullopt;
    // Worked out before the card is moved into the form. A customer id of zero or less has no
    // record to ask for.
    const bool askHolder =
        (!card.customerName || card.customerName->isEmpty() || !card.phoneNumber || card.phoneNumber->isEmpty())
        && card.customerId > 0;
    QPointer<CardEditDialog> form = new CardEditDialog(state, host, std::move(card));
    if (askHolder)
        fillHolder(form);
    const QVariant answer = co_await stack->openModal(form, true);
    // A save answers with a string, so a form closed without an answer comes out as none.
    if (answer.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer.toString();
}
