#include "screens/checkout/checkout_dialog.h"

#include "l10n/app_localizations.h"
#include "models/currency_code.h"
#include "models/money_format.h"
#include "screens/checkout/checkout_card_pane.h"
#include "screens/checkout/checkout_cash_pane.h"
#include "screens/checkout/checkout_khqr_pane.h"
#include "screens/checkout/checkout_membership_pane.h"
#include "screens/checkout/checkout_other_pane.h"
#include "screens/checkout/checkout_quick_cash.h"
#include "screens/checkout/checkout_summary.h"
#include "screens/checkout/checkout_tender_row.h"
#include "screens/checkout/payment_progress_dialog.h"
#include "screens/checkout/payment_success_dialog.h"
#include "shell/toast_service.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/khqr_payment/khqr_payment.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/look.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>

namespace {
using T = AppTheme;
using Field = CheckoutEntry::Field;

constexpr int twoColumnWidth = 880;
constexpr int oneColumnWidth = 480;

// The pane each tender pays in; any tender that is not built in pays in the generic one.
enum class Pane { cash, card, qr, member, other };

Pane paneFor(const StoredWord<PaymentKind>& tender)
{
    if (!tender.value())
        return Pane::other;
    switch (*tender.value()) {
    case PaymentKind::cash: return Pane::cash;
    case PaymentKind::card: return Pane::card;
    case PaymentKind::qr: return Pane::qr;
    case PaymentKind::membershipCard: return Pane::member;
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return Pane::other;
    }
    return Pane::other;
}

} // namespace

QCoro::Task<void> CheckoutDialog::open(QWidget* anchor, PosState& state)
{
    LayerStack* stack = LayerStack::of(anchor);
    Checkout& checkout = state.checkout();
    if (!stack || checkout.isCheckoutActive())
        co_return;
    checkout.prepareCheckout();
    checkout.setCheckoutActive(true);
    auto* dialog = new CheckoutDialog(state, stack);
    co_await stack->openModal(dialog, true);
    state.khqr().stopAbaPolling(); // however it closed
    checkout.setCheckoutActive(false);
}

CheckoutDialog::CheckoutDialog(PosState& state, QWidget* parent) : ModalDialog(parent), m_state(state), m_entry(state)
{
    setObjectName(QStringLiteral("checkoutDialog"));
    // The dialog takes what is typed into its fields but is no stop of Tab: a ring would go
    // round the whole dialog; the active field shows where the keys go.
    setFocusPolicy(Qt::ClickFocus);
    const QSize host = hostSize();
    const bool twoColumns = host.width() > host.height();
    const bool narrow = !twoColumns && host.width() - 2 * T::Space::block < oneColumnWidth;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setAttribute(Qt::WA_StyledBackground);
    Look::dialogCard(this, theme);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("checkoutContent"));
    auto* columns = new QBoxLayout(twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, content);
    columns->setContentsMargins(0, 0, T::Space::xs, 0);
    columns->setSpacing(twoColumns ? T::Space::card : T::Space::block);
    columns->addWidget(buildSummary(twoColumns), 4);
    if (!twoColumns) {
        auto* rule = new QWidget(content);
        rule->setFixedHeight(1);
        Look::fill(rule, theme, &AppTheme::panelBorder);
        columns->addWidget(rule);
    }
    columns->addWidget(buildPanes(content, twoColumns, narrow), 5);
    scrollContent(content, theme);
    followSale();
    refresh();
}

CheckoutSummary* CheckoutDialog::buildSummary(bool twoColumns)
{
    m_summary = new CheckoutSummary(m_state, twoColumns);
    connect(m_summary, &CheckoutSummary::proceedPressed, this, &CheckoutDialog::proceed);
    connect(m_summary->tenders(), &CheckoutTenderRow::chosen, this, &CheckoutDialog::chooseTender);
    connect(m_summary->tenders(), &CheckoutTenderRow::keysLeave, this, [this](Qt::FocusReason reason) {
        if (reason == Qt::OtherFocusReason || !moveKeys(reason == Qt::TabFocusReason))
            setFocus(reason);
    });
    return m_summary;
}

QWidget* CheckoutDialog::buildPanes(QWidget* parent, bool twoColumns, bool narrow)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(T::Space::section);
    m_cashPane = new CheckoutCashPane(m_state, m_entry, twoColumns, narrow);
    layout->addWidget(m_cashPane);
    m_cardPane = new CheckoutCardPane(m_state, m_entry);
    layout->addWidget(m_cardPane);
    m_otherPane = new CheckoutOtherPane(m_state, m_entry);
    layout->addWidget(m_otherPane);
    connect(m_cashPane, &CheckoutCashPane::edited, this, &CheckoutDialog::refresh);
    connect(m_cashPane->quickCash(), &CheckoutQuickCash::keysLeave, this, [this](Qt::FocusReason reason) {
        if (reason == Qt::OtherFocusReason || !moveKeys(reason == Qt::TabFocusReason))
            setFocus(reason);
    });
    connect(m_cardPane, &CheckoutCardPane::edited, this, &CheckoutDialog::refresh);
    connect(m_otherPane, &CheckoutOtherPane::edited, this, &CheckoutDialog::refresh);
    m_memberPane = new CheckoutMembershipPane(m_state, column);
    m_memberPane->hide();
    connect(m_memberPane, &CheckoutMembershipPane::readyToPay, this, &CheckoutDialog::proceed);
    layout->addWidget(m_memberPane);
    m_khqrPane = new CheckoutKhqrPane(m_state, column);
    layout->addWidget(m_khqrPane);
    connect(m_khqrPane, &CheckoutKhqrPane::paymentConfirmed, this, [this] { runProceed(this, true); });
    connect(m_khqrPane, &CheckoutKhqrPane::confirmingChanged, this, &CheckoutDialog::refresh);
    layout->addStretch();
    return column;
}

void CheckoutDialog::scrollContent(QWidget* content, const AppTheme& theme)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("checkoutScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Look::thinScrollArea(scroll, theme);
    scroll->setFocusPolicy(Qt::NoFocus);
    KineticScroll::enable(scroll);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(T::Space::card, T::Space::card, T::Space::card, T::Space::card);
    outer->addWidget(scroll);
}

void CheckoutDialog::followSale()
{
    connect(&m_state.checkout(), &Checkout::changed, this, &CheckoutDialog::refresh);
    connect(&m_state.order(), &ActiveOrder::changed, this, &CheckoutDialog::refresh);
    // The cart's held sale has ended (paid, or stopped and told by a notice): this checkout has
    // nothing left to pay, and a Proceed now would pay an emptied cart.
    m_cartSaleHeld = m_state.saleCompletion().saleIsHeld();
    const auto closeWhenResolved = [this] {
        if (m_cartSaleHeld && !m_proceeding && !m_state.saleCompletion().saleIsHeld())
            done(false);
    };
    connect(&m_state.saleCompletion(), &SaleCompletion::heldSaleSaved, this, closeWhenResolved);
    connect(&m_state.saleCompletion(), &SaleCompletion::heldSaleStopped, this, closeWhenResolved);
    // Another terminal paid (or changed) the order: left open, this would show an emptied cart
    // with nothing to pay and no word why.
    connect(&m_state.order(), &ActiveOrder::orderEndedElsewhere, this, [this] {
        if (m_proceeding || isDone())
            return;
        ToastService::warning(::tr(QStringLiteral("order_changed_elsewhere")));
        done(false);
    });
}

void CheckoutDialog::chooseTender(const StoredWord<PaymentKind>& key)
{
    m_state.checkout().setPaymentMethod(key);
    // Back on Cash, the cash starts from the total again, as at the opening: the change empties
    // it and a cashier would otherwise have to type the total.
    if (paneFor(key) == Pane::cash)
        m_state.checkout().prepareCheckout();
    m_entry.selectFieldForTender();
    refresh();
    // Choosing the membership tender is choosing to read a card.
    if (paneFor(key) == Pane::member)
        m_memberPane->openCardReader();
}

void CheckoutDialog::refresh()
{
    const Checkout& checkout = m_state.checkout();
    const MoneyFormat& money = m_state.money();
    m_summary->setTotal(money.formatPrice(m_state.order().total()));
    m_summary->tenders()->refresh();

    const Pane pane = paneFor(checkout.paymentMethod());
    const bool qr = pane == Pane::qr;
    m_cashPane->setVisible(pane == Pane::cash);
    m_cardPane->setVisible(pane == Pane::card);
    m_otherPane->setVisible(pane == Pane::other);
    m_khqrPane->setVisible(qr);
    m_khqrPane->setActive(qr);
    m_memberPane->setVisible(pane == Pane::member);
    const Checkout::DualAmount due = checkout.amountDue();
    const QString dueText =
        money.formatPrice(due.base) + QStringLiteral(" / ") + money.formatSecondaryPrice(due.secondary);
    switch (pane) {
    case Pane::cash: m_cashPane->refresh(dueText); break;
    case Pane::card: m_cardPane->refresh(); break;
    case Pane::other: m_otherPane->refresh(dueText); break;
    case Pane::member: m_memberPane->refresh(); break;
    case Pane::qr: break;
    }
    m_cashPane->dressFields();
    m_cardPane->dressFields();
    m_otherPane->dressFields();

    const Checkout::ProceedCheck check = checkout.proceedCheck();
    m_cartSaleHeld = m_cartSaleHeld || m_state.saleCompletion().saleIsHeld();
    m_summary->setProceed(Look::buttonLabel(::tr(check.labelKey)),
                          check.allowed && !m_proceeding && !m_state.order().items().isEmpty()
                              && !(qr && m_khqrPane->isConfirming()));
}

void CheckoutDialog::proceed()
{
    // Enter comes here too: it does what the enabled button does and nothing else.
    if (m_proceeding || !m_state.checkout().canProceed())
        return;
    // A QR sale by hand goes through the pane's status check or a supervisor first.
    if (m_state.checkout().proceedCheck().needsGatewayConfirmation) {
        m_khqrPane->confirmByHand();
        return;
    }
    runProceed(this);
}

QCoro::Task<void> CheckoutDialog::runProceed(QPointer<CheckoutDialog> self, bool gatewayConfirmed)
{
    // A QR sale must be confirmed by the gateway before it counts as paid; that pane decides.
    if (!gatewayConfirmed && self->m_state.checkout().proceedCheck().needsGatewayConfirmation)
        co_return;
    if (self->m_proceeding)
        co_return;
    const StoredWord<PaymentKind> tender = self->m_state.checkout().paymentMethod();
    self->m_proceeding = true;
    self->m_summary->setError(QString());
    self->refresh();
    PosState& state = self->m_state;
    QPointer<LayerStack> stack = LayerStack::of(self);
    QPointer<PaymentProgressDialog> progress = new PaymentProgressDialog(state, stack);
    stack->openModal(progress, false);
    SaleCompletion::Result result;
    try {
        result = co_await state.saleCompletion().finalizePayment();
    } catch (const std::exception& error) {
        result.errorDetail = QString::fromUtf8(error.what());
    }
    if (progress)
        progress->done();
    // Only a sale the back office holds is paid; a held one keeps the dialog and its error.
    if (result.completed && result.saved) {
        if (self)
            self->done(true);
        if (stack)
            PaymentSuccessDialog::afterSale(stack, state, std::move(result.receipt));
        co_return;
    }
    if (!self)
        co_return;
    self->m_proceeding = false;
    if (paneFor(tender) == Pane::member)
        self->m_memberPane->showChargeOutcome(result.saved && !result.held && !result.cardChargeUnknown,
                                              result.cardCharged);
    self->m_summary->setError(result.errorKey.isEmpty() ? result.errorDetail : result.message());
    self->refresh();
}

QList<CheckoutDialog::KeyStop> CheckoutDialog::keyStops() const
{
    QList<KeyStop> stops;
    switch (paneFor(m_state.checkout().paymentMethod())) {
    case Pane::cash: {
        // From the field the pane opens on, the base currency's, to the other; then the quick
        // amounts of the field the keys left, so Backtab from the first reaches its own.
        const bool usdFirst = m_state.money().baseCurrency == CurrencyCode::usd;
        stops = {{usdFirst ? Field::cashUsd : Field::cashKhr}, {usdFirst ? Field::cashKhr : Field::cashUsd}};
        stops.append({Field::none, true});
        break;
    }
    case Pane::card: stops = {{Field::cardName}, {Field::cardSuffix}, {Field::approvalCode}}; break;
    case Pane::other:
        if (const std::optional<PaymentMethod> tender = m_state.checkout().activePaymentMethod();
            tender && tender->requireReference)
            stops.append({Field::reference});
        break;
    case Pane::qr:
    case Pane::member: return {};
    }
    stops.append({Field::none, false, true});
    return stops;
}

bool CheckoutDialog::moveKeys(bool next)
{
    const QList<KeyStop> stops = keyStops();
    if (stops.isEmpty())
        return false;
    // Where the keyboard is: on a tender, on a quick amount, else in the active field.
    const QWidget* at = focusWidget();
    KeyStop here{m_entry.activeField()};
    if (at && m_summary->tenders()->isAncestorOf(at))
        here = {Field::none, false, true};
    else if (at && m_cashPane->quickCash()->isAncestorOf(at))
        here = {Field::none, true};
    qsizetype index = stops.indexOf(here);
    if (index < 0) // a field outside the round (none yet): Tab starts it, Backtab ends it
        index = next ? -1 : 0;
    const qsizetype count = stops.size();
    const auto after = [&](qsizetype i) { return (i + (next ? 1 : count - 1)) % count; };
    index = after(index);
    // A field without quick amounts (nothing due) has no stop for them.
    if (stops.at(index).chips && !m_cashPane->quickCash()->hasChips())
        index = after(index);
    keysTo(stops.at(index), next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CheckoutDialog::keysTo(const KeyStop& stop, Qt::FocusReason reason)
{
    if (stop.tenders) {
        m_summary->tenders()->focusTenders();
        return;
    }
    if (stop.chips) {
        m_cashPane->quickCash()->takeKeys();
        return;
    }
    setFocus(reason);
    if (m_entry.activeField() != stop.field) {
        m_entry.selectField(stop.field);
        refresh();
    }
}

bool CheckoutDialog::focusNextPrevChild(bool next)
{
    // Tab goes round the chosen pane's fields and the tenders; the fields are the dialog's own.
    return moveKeys(next) || ModalDialog::focusNextPrevChild(next);
}

void CheckoutDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const int key = event->key();
    const QString typed = event->text();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_state.checkout().canProceed()) {
            proceed();
            event->accept();
            return;
        }
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        m_entry.deleteChar();
    } else if (key == Qt::Key_Escape && fieldHoldsTyping()) {
        m_entry.clearBuffer(); // the next Esc leaves
    } else if (key == Qt::Key_Period || key == Qt::Key_Comma) {
        m_entry.updateBuffer(QStringLiteral("."));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        m_entry.updateBuffer(QString(QChar(u'0' + (key - Qt::Key_0))));
    } else if (typed.size() == 1 && m_entry.typeNameCharacter(typed.front())) {
        // taken by the cardholder name
    } else {
        ModalDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    refresh();
}

bool CheckoutDialog::rejectByKey()
{
    if (m_proceeding)
        return false;
    done(false);
    return true;
}

bool CheckoutDialog::fieldHoldsTyping() const
{
    switch (m_entry.activeField()) {
    case Field::cashUsd:
    case Field::cashKhr: return !m_entry.replacesOnNextKey();
    case Field::cardName: return !m_state.checkout().cardName().isEmpty();
    case Field::cardSuffix: return !m_entry.cardSuffixText().isEmpty();
    case Field::approvalCode: return !m_entry.approvalCodeText().isEmpty();
    case Field::qrRef: return !m_entry.qrRefText().isEmpty();
    case Field::reference: return !m_entry.referenceText().isEmpty();
    case Field::membership:
    case Field::none: break;
    }
    return false;
}

void CheckoutDialog::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

QSize CheckoutDialog::sizeHint() const
{
    const QSize host = hostSize();
    const bool twoColumns = host.width() > host.height();
    const int width = std::min(twoColumns ? twoColumnWidth : oneColumnWidth, host.width() - 2 * T::Space::block);
    return {width, host.height() - 2 * T::Space::page};
}
