/*
 * Puts money on a card or takes it off, in one form whose wording, colour and tender field follow
 * the kind. Confirm refuses what cannot move, takes the request, has the card presented and only
 * then sends the movement. A movement that was made closes the form and prints a receipt, and a
 * failed one is reported. When the outcome is not known, the form waits for the membership state's
 * signal about this card. What is needed after a wait is copied first, because the form may be
 * gone by then.
 */
#include "screens/membership/card_movement_dialog.h"

#include "l10n/app_localizations.h"
#include "services/api_service.h"
#include "services/shown_text.h"
#include "shell/toast_service.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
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
bool isTopUp(CardMovementDialog::Kind kind) { return kind == CardMovementDialog::Kind::topUp; }

// Gives a pointer to a theme member and not a colour, so one choice serves both the tints, read
// through `t.*`, and the label helper, which takes the member itself.
Look::Ink inkOf(CardMovementDialog::Kind kind)
{
    return isTopUp(kind) ? &AppTheme::statusFree : &AppTheme::statusBilling;
}

QString titleOf(CardMovementDialog::Kind kind, const MembershipCard& card)
{
    const QString key = isTopUp(kind) ? QStringLiteral("top_up_card_title") : QStringLiteral("withdraw_balance_title");
    return ::tr(key) + QStringLiteral(" (") + card.cardNumber + QLatin1Char(')');
}

// Blank text becomes no value, so a movement carries real words or nothing: two spaces give none,
// " A17 " gives "A17".
std::optional<QString> unlessBlank(const QLineEdit* field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

// The base class is built first, so the title reads `card` before it is moved into m_card. The
// constructor's body uses the member, since the parameter has been moved from by then.
CardMovementDialog::CardMovementDialog(PosState& state, QWidget* host, Kind kind, MembershipCard card, Verifier verify,
                                       QWidget* parent)
    : MembershipForm(state, "CardMovementDialog", 400, isTopUp(kind) ? AppIcons::Kind::plus : AppIcons::Kind::minus,
                     T::forMode(state.settings().isDarkMode).*inkOf(kind), titleOf(kind, card),
                     ::tr(isTopUp(kind) ? QStringLiteral("confirm_topup") : QStringLiteral("confirm_withdraw")),
                     parent),
      m_host(host), m_kind(kind), m_card(std::move(card)), m_verify(std::move(verify))
{
    setObjectName(isTopUp(kind) ? QStringLiteral("cardTopUpDialog") : QStringLiteral("cardWithdrawDialog"));
    const AppTheme& t = theme();
    const QColor ink = t.*inkOf(kind);

    auto* balanceBox = new QFrame;
    balanceBox->setObjectName(QStringLiteral("movementBalanceBox"));
    Look::box(balanceBox, T::tinted(ink, T::Tint::wash), T::tinted(ink, T::Tint::edge), 1, T::Radius::control);
    auto* balanceRow = new QHBoxLayout(balanceBox);
    balanceRow->setContentsMargins(T::Space::xl, T::Space::lg, T::Space::xl, T::Space::lg);
    const QString balanceKey =
        isTopUp(kind) ? QStringLiteral("current_balance_colon") : QStringLiteral("available_balance_colon");
    auto* balanceLabel =
        textLabel(::tr(balanceKey), T::Type::body, t, &AppTheme::title, T::Weight::semiBold, balanceBox);
    balanceLabel->setWordWrap(true);
    balanceRow->addWidget(balanceLabel, 1);
    auto* balance = textLabel(dollars(m_card.balance), T::Type::lead, t, inkOf(kind), T::Weight::bold, balanceBox);
    balance->setObjectName(QStringLiteral("movementBalance"));
    balanceRow->addWidget(balance);
    body()->addWidget(balanceBox);

    addLabel(::tr(isTopUp(kind) ? QStringLiteral("topup_amount_req") : QStringLiteral("withdraw_amount_req")));
    m_amount = addField({}, QStringLiteral("movementAmount"), Qt::ImhFormattedNumbersOnly);
    if (isTopUp(kind))
        m_amount->setText(QStringLiteral("10.00"));
    // The field already sits in the body's column, so it is taken out before it joins the row
    // beside the dollar sign.
    body()->removeWidget(m_amount);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(textLabel(QStringLiteral("$ "), T::Type::body, t, &AppTheme::textSecondary,
                                   T::Weight::semiBold, m_amount->parentWidget()));
    amountRow->addWidget(m_amount, 1);
    body()->addLayout(amountRow);

    // Only a top-up has a tender to choose. For a withdrawal m_tender stays null, and move() must
    // not read it.
    if (isTopUp(kind)) {
        addLabel(::tr(QStringLiteral("payment_method_bold")));
        m_tender = addChoice(tenders(), {}, QStringLiteral("movementTender"));
        m_tender->setCurrentIndex(0);
        addLabel(::tr(QStringLiteral("ref_trans_no")));
        // A receipt or transfer number from the tender, printed on the card's receipt.
        m_reference = addField(::tr(QStringLiteral("ref_trans_no")), QStringLiteral("movementReference"));
    } else {
        addLabel(::tr(QStringLiteral("ref_reason")));
        m_reference = addField({}, QStringLiteral("movementReference"));
    }
    addLabel(::tr(QStringLiteral("notes_bold")));
    m_notes =
        addField(::tr(isTopUp(kind) ? QStringLiteral("top_up_notes_hint") : QStringLiteral("withdraw_notes_hint")),
                 QStringLiteral("movementNotes"));
    body()->addStretch();
}

QString CardMovementDialog::refusal(double amount) const
{
    // The card is judged before the amount. Expiry is named first; failing that, an active
    // customer means the card itself is the obstacle, and what remains is an inactive customer.
    if (!m_card.canTransact()) {
        if (m_card.isExpired())
            return ::tr(QStringLiteral("card_expired_error"));
        if (m_card.isCustomerActive)
            return SaleCompletion::inactiveCardText(m_card);
        return ::tr(QStringLiteral("customer_inactive_error"));
    }
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative amounts.
    if (!(amount > 0))
        return ::tr(QStringLiteral("invalid_amount_positive"));
    // The whole balance may be taken out: with 25.00 on the card, 25.00 passes and 25.01 is
    // refused. A top-up has no upper limit here.
    if (!isTopUp(m_kind) && amount > m_card.balance)
        return ::tr(QStringLiteral("amount_exceeds_balance")) + QStringLiteral(" (") + dollars(m_card.balance)
            + QLatin1Char(')');
    return {};
}

void CardMovementDialog::confirm() { move(this); }

QCoro::Task<void> CardMovementDialog::move(QPointer<CardMovementDialog> self)
{
    const double amount = amountOf(self->m_amount->text());
    if (const QString refused = self->refusal(amount); !refused.isEmpty()) {
        ToastService::error(refused);
        co_return;
    }
    // Taken before the card is asked for, so the wait at the reader already counts as a running
    // request.
    if (!self->beginRequest())
        co_return;
    // Everything the movement needs after a wait, so a form closed meanwhile takes nothing with it.
    PosState& state = self->m_state;
    const QPointer<QWidget> host = self->m_host;
    const bool topUp = isTopUp(self->m_kind);
    const MembershipCard card = self->m_card;
    CardMovement movement;
    movement.cardNumber = card.cardNumber;
    movement.amount = amount;
    movement.paymentMethod = topUp ? self->m_tender->currentText() : QStringLiteral("Cash");
    movement.referenceNo = unlessBlank(self->m_reference);
    movement.notes = unlessBlank(self->m_notes);

    // The copy lives in this coroutine, so the callable and whatever it captured last through the
    // wait even if the form and its m_verify are destroyed.
    const Verifier verify = self->m_verify;
    const QString action = ::tr(topUp ? QStringLiteral("topup_action") : QStringLiteral("withdrawal_action"));
    const bool verified = co_await verify(self, state, card, action, amount);
    // The notice needs the host and the release needs the form, and either may have gone during
    // the wait, so each is checked for itself.
    if (!verified) {
        if (host)
            ToastService::error(
                ::tr(topUp ? QStringLiteral("topup_auth_required") : QStringLiteral("withdrawal_auth_required")));
        if (self)
            self->endRequest();
        co_return;
    }
    // The last point where closing the form stops the movement: the card has been presented, but
    // nothing has been sent.
    if (!self || !host)
        co_return;
    self->awaitBackOffice();
    try {
        double after = 0;
        if (topUp)
            after = co_await state.membership().topUp(movement);
        else
            after = co_await state.membership().withdraw(movement);
        // The money has moved by now, so a closed form no longer matters: finish() accepts a null
        // form and still prints. Only a vanished host ends it here.
        if (!host)
            co_return;
        co_await finish(self, state, topUp, card, movement, after);
    } catch (const Membership::MovementHeld& held) {
        if (!host)
            co_return;
        ToastService::error(QString::fromUtf8(held.what()));
        if (self) {
            // The notice goes before the back office answers: the form itself keeps saying why
            // Confirm stays disabled.
            self->showWaiting(::tr(QStringLiteral("card_movement_waiting")));
            self->holdUntilSettled(movement);
        }
    } catch (const std::exception& error) {
        requestFailed(self, host, error);
    }
}

// Takes the card and the movement by value because holdUntilSettled() starts it without awaiting
// it, and the form and the slot that hold them may be gone while the receipt prints. The form
// closes first, so it does not stay open for the printing.
QCoro::Task<void> CardMovementDialog::finish(QPointer<CardMovementDialog> self, PosState& state, bool topUp,
                                             MembershipCard card, CardMovement movement, double balanceAfter)
{
    if (self)
        self->done(true);
    ToastService::success(::tr(topUp ? QStringLiteral("topup_success") : QStringLiteral("withdrawal_success"))
                          + QStringLiteral(" (") + dollars(movement.amount) + QLatin1Char(')'));
    // The balance after is the one reported for the movement, not a sum made here; the balance
    // before is that of the card as the form was opened. A card opened at 20.00 and reported at
    // 30.00 after a top-up of 10.00 prints those three figures.
    co_await state.membership().printMembershipReceipt(
        topUp ? MembershipTransactionType::topUp : MembershipTransactionType::withdraw, card.cardNumber,
        card.customerName.value_or(QString()), card.phoneNumber.value_or(QString()), movement.notes, movement.amount,
        balanceAfter, card.balance, movement.paymentMethod, movement.referenceNo);
}

// The form is the connection's context, so destroying it ends the wait and a later settlement
// prints nothing from here.
void CardMovementDialog::holdUntilSettled(CardMovement movement)
{
    // The slot has to disconnect itself, but its connection is known only once connect() has
    // returned. The shared pointer gives the slot a place to read it from later.
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = connect(&m_state.membership(), &Membership::movementSettled, this,
                    [this, link, movement](const QString& number, bool made, double balanceAfter, const QString& why) {
                        // The signal names the card it concerns, and other cards are passed over.
                        // Case is ignored, so "ab12" settles a form opened for "AB12".
                        if (number.compare(m_card.cardNumber, Qt::CaseInsensitive) != 0)
                            return;
                        // Dropped before anything else, so one settlement is handled once. Left
                        // connected, the slot would answer a later movement of the same card with
                        // this old one's details.
                        disconnect(*link);
                        if (!m_host)
                            return;
                        if (made) {
                            finish(this, m_state, isTopUp(m_kind), m_card, movement, balanceAfter);
                            return;
                        }
                        // The money did not move, so the request ends and the form is free for
                        // another try, with the reason shown.
                        endRequest();
                        ToastService::error(why);
                    });
}

QCoro::Task<bool> CardMovementDialog::open(QWidget* host, PosState& state, Kind kind, MembershipCard card,
                                           Verifier verify)
{
    LayerStack* stack = host ? LayerStack::of(host) : nullptr;
    if (!stack)
        co_return false;
    auto* form = new CardMovementDialog(state, host, kind, std::move(card), std::move(verify));
    const QVariant answer = co_await stack->openModal(form, true);
    // A form closed without an answer gives an invalid QVariant, which toBool() turns into false;
    // finish() is what answers true.
    co_return answer.toBool();
}
