/*
 * Shows a membership card against the order's total and runs the reader that finds one. A code
 * from the reader goes through read(), which looks it up and then stores the card in the Checkout,
 * keeps it as m_candidate for display only, or tells the reader why it was refused. refresh()
 * draws the pane from the Checkout, m_candidate and m_notCharged, so code that changes these calls
 * it afterwards. The two coroutines hold the pane by QPointer because it can be deleted while they
 * wait. Completing the sale is left to the listener of readyToPay().
 */
#include "screens/checkout/checkout_membership_pane.h"

#include "l10n/app_localizations.h"
#include "models/card_status.h"
#include "models/payment_kind.h"
#include "screens/common/card_reader_prompt.h"
#include "services/shown_text.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/membership/membership.h"
#include "state/pos_state.h"
#include "state/sale_completion/sale_completion.h"
#include "state/terminal_settings/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/look.h"
#include "ui/kit/text_label.h"
#include "ui/kit/word_wrap_label.h"
#include "ui/layer_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

// Card balances are kept in dollars whatever the till's base currency.
QString dollars(double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); }

// Leaves a label alone when its text is unchanged, so repeated refreshes do not reset it.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

QFrame* rule(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    Look::fill(line, theme, &AppTheme::panelBorder);
    return line;
}

// Hands back the same label, so wrapping can be switched on inside an addWidget() call.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}
} // namespace

CheckoutMembershipPane::CheckoutMembershipPane(PosState& state, QWidget* parent) : QFrame(parent), m_state(state)
{
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    setObjectName(QStringLiteral("membershipPane"));
    setAttribute(Qt::WA_StyledBackground);
    Look::box(this, theme, &AppTheme::card, &AppTheme::panelBorder, 1, T::Radius::tile);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::xl);

    column->addLayout(buildHeader(theme));
    column->addWidget(buildEmptyNote(theme));
    column->addWidget(buildCardBox(theme));
    column->addWidget(buildNotChargedNote(theme));

    // The pane is not visible yet, so this returns at once and the labels stay empty until
    // showEvent() does the first real fill.
    refresh();
}

// The card's icon and title, and the button that opens the reader.
QHBoxLayout* CheckoutMembershipPane::buildHeader(const AppTheme& theme)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(T::Space::md);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::membershipCard, T::Size::icon, theme.accent));
    header->addWidget(icon);
    header->addWidget(textLabel(::tr(QStringLiteral("membership_card")), T::Type::heading, theme, &AppTheme::title,
                                T::Weight::bold, this));
    header->addStretch();
    // Created without text: refresh() picks between the scan and rescan labels, depending on
    // whether a card is shown.
    m_scan = new QPushButton(this);
    m_scan->setObjectName(QStringLiteral("membershipScan"));
    // Reached by Tab and pressed by Space, for a counter that works from the keyboard.
    m_scan->setFocusPolicy(Qt::TabFocus);
    m_scan->setCursor(Qt::PointingHandCursor);
    Look::button(m_scan, theme, Look::Button::secondary, T::Size::touch, T::Type::label);
    connect(m_scan, &QPushButton::clicked, this, &CheckoutMembershipPane::openCardReader);
    header->addWidget(m_scan);
    return header;
}

QWidget* CheckoutMembershipPane::buildEmptyNote(const AppTheme& theme)
{
    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(T::Space::sm);
    empty->addWidget(wrapped(textLabel(::tr(QStringLiteral("no_membership_scanned")), T::Type::body, theme,
                                       &AppTheme::textSecondary, T::Weight::semiBold, m_empty)));
    empty->addWidget(wrapped(textLabel(::tr(QStringLiteral("authorize_nfc_prompt")), T::Type::label, theme,
                                       &AppTheme::textMuted, T::Weight::regular, m_empty)));
    return m_empty;
}

// The card read: who holds it, its balance against the total, and whether it can pay.
QFrame* CheckoutMembershipPane::buildCardBox(const AppTheme& theme)
{
    m_cardBox = new QFrame(this);
    m_cardBox->setObjectName(QStringLiteral("membershipCardBox"));
    m_cardBox->setAttribute(Qt::WA_StyledBackground);
    auto* card = new QVBoxLayout(m_cardBox);
    card->setContentsMargins(T::Space::section, T::Space::xl, T::Space::section, T::Space::xl);
    card->setSpacing(T::Space::md);
    buildHolderLines(card, theme);
    card->addWidget(rule(theme, m_cardBox));
    buildAmountLines(card, theme);
    card->addWidget(rule(theme, m_cardBox));
    buildStatusLines(card, theme);
    // Hidden until refresh() has a card to put in it; the box and the empty note are shown in
    // turn, never together.
    m_cardBox->hide();
    return m_cardBox;
}

void CheckoutMembershipPane::buildHolderLines(QVBoxLayout* card, const AppTheme& theme)
{
    auto* numberRow = new QHBoxLayout;
    m_number = textLabel(QString(), T::Type::body, theme, &AppTheme::title, T::Weight::bold, m_cardBox);
    m_number->setObjectName(QStringLiteral("membershipNumber"));
    // The stretch gives the number the spare width and keeps the badge at the right edge.
    numberRow->addWidget(m_number, 1);
    m_badge = new QLabel(m_cardBox);
    m_badge->setObjectName(QStringLiteral("membershipBadge"));
    numberRow->addWidget(m_badge);
    card->addLayout(numberRow);
    m_holder = new WordWrapLabel(QString(), m_cardBox); // the customer's name, Khmer whole
    Look::text(m_holder, theme, T::Type::body, &AppTheme::title, T::Weight::regular);
    m_holder->setObjectName(QStringLiteral("membershipHolder"));
    card->addWidget(m_holder);
    m_expires = textLabel(QString(), T::Type::label, theme, &AppTheme::textSecondary, T::Weight::regular, m_cardBox);
    m_expires->setObjectName(QStringLiteral("membershipExpires"));
    card->addWidget(m_expires);
}

void CheckoutMembershipPane::buildAmountLines(QVBoxLayout* card, const AppTheme& theme)
{
    // Takes the address of the member to fill, so one lambda can create both m_balance and
    // m_total. The captions are fixed here; the amounts start empty and come from refreshCard().
    const auto amountRow = [&](const QString& key, QLabel** value, const QString& name, Look::Ink ink) {
        auto* line = new QHBoxLayout;
        line->addWidget(
            textLabel(::tr(key), T::Type::body, theme, &AppTheme::textSecondary, T::Weight::semiBold, m_cardBox));
        line->addStretch();
        *value = textLabel(QString(), T::Type::bodyStrong, theme, ink, T::Weight::bold, m_cardBox, name);
        line->addWidget(*value);
        card->addLayout(line);
    };
    amountRow(QStringLiteral("available_balance"), &m_balance, QStringLiteral("membershipBalance"),
              &AppTheme::statusFree);
    amountRow(QStringLiteral("order_total"), &m_total, QStringLiteral("membershipTotal"), &AppTheme::title);
}

void CheckoutMembershipPane::buildStatusLines(QVBoxLayout* card, const AppTheme& theme)
{
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(T::Space::md);
    m_statusIcon = new QLabel(m_cardBox);
    // Aligned to the top so that the icon stays beside the first line when the status text wraps.
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_status = wrapped(new QLabel(m_cardBox));
    m_status->setObjectName(QStringLiteral("membershipStatus"));
    statusRow->addWidget(m_status, 1);
    card->addLayout(statusRow);
    m_searchOnly = wrapped(textLabel(::tr(QStringLiteral("membership_search_only")), T::Type::label, theme,
                                     &AppTheme::warningText, T::Weight::semiBold, m_cardBox));
    m_searchOnly->setObjectName(QStringLiteral("membershipSearchOnly"));
    card->addWidget(m_searchOnly);
}

QLabel* CheckoutMembershipPane::buildNotChargedNote(const AppTheme& theme)
{
    m_notChargedNote = wrapped(textLabel(::tr(QStringLiteral("membership_card_not_charged")), T::Type::body, theme,
                                         &AppTheme::dangerText, T::Weight::bold, this));
    m_notChargedNote->setObjectName(QStringLiteral("membershipNotCharged"));
    // Its text never changes; refresh() shows or hides it by m_notCharged.
    m_notChargedNote->hide();
    return m_notChargedNote;
}

// m_reader is a QPointer, so a reader already deleted reads as null here, and one that is already
// done is not finished a second time.
CheckoutMembershipPane::~CheckoutMembershipPane()
{
    // The reader belongs to this checkout: it does not outlive it.
    if (m_reader && !m_reader->isDone())
        m_reader->done();
}

// refresh() does nothing while the pane is hidden, so a card, total or theme that changed
// meanwhile is caught up with here. The pane already counts as visible when this event arrives.
void CheckoutMembershipPane::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    refresh();
}

void CheckoutMembershipPane::openCardReader()
{
    // A reader on its way out (cancelled, not yet gone) does not stand in the way of the next.
    if ((m_reader && !m_reader->isDone()) || !LayerStack::of(this))
        return;
    // The task is not awaited: it runs straight away up to its first wait and carries on by itself
    // from there.
    runCardReader(this);
}

// Static, with the pane passed as a QPointer by value: the copy lives in the coroutine's own
// frame, so after the wait it can still tell whether the pane exists. A plain member coroutine
// would be left with a dangling this.
QCoro::Task<void> CheckoutMembershipPane::runCardReader(QPointer<CheckoutMembershipPane> self)
{
    // openCardReader() has just checked that there is a stack, and nothing is awaited in between,
    // so it is used without another test.
    LayerStack* stack = LayerStack::of(self);
    PosState& state = self->m_state;
    const AppTheme& theme = AppTheme::forMode(state.settings().isDarkMode);
    // A fresh start for the next card: what was shown of the last one goes.
    self->m_candidate.reset();
    self->m_notCharged = false;
    // Only the candidate and the not-charged note are cleared. A card already accepted stays in
    // the Checkout and is still shown behind the reader.
    self->refresh();
    CardReaderPrompt::Texts texts;
    texts.titleIcon = AppIcons::Kind::nfc;
    texts.title = ::tr(QStringLiteral("scan_nfc_rfid"));
    texts.bigIcon = AppIcons::Kind::contactless;
    texts.heading = ::tr(QStringLiteral("tap_or_scan_physical_card"));
    // The placeholder in the translated text takes the order's total with two decimals, so 12.5
    // reads $12.50.
    texts.prose = ::tr(QStringLiteral("tap_card_authorize_payment"))
                      .replace(QStringLiteral("{amount}"), dollars(state.order().total()));
    texts.action = ::tr(QStringLiteral("cancel"));
    auto* reader = new CardReaderPrompt(theme, texts, false, QStringLiteral("cardReaderDialog"));
    // Set before the wait, so that a second press of the scan button finds this reader open and
    // does nothing.
    self->m_reader = reader;
    // Paying takes the card as the sale's rule has it: a tap, a scan or its number typed.
    connect(reader, &CardReaderPrompt::codeRead, self,
            [self, reader](const QString& code) { read(self, reader, code); });
    co_await stack->openModal(reader, true);
    // A new reader may have been opened while this one was still closing. The comparison keeps the
    // old task from clearing the pointer to the new one.
    if (self && self->m_reader == reader)
        self->m_reader = nullptr;
}

// The note needs a saved sale: (true, false) turns it on, while (true, true) and (false, false)
// both turn it off, since without a sale there is nothing left unpaid.
void CheckoutMembershipPane::showChargeOutcome(bool saved, bool charged)
{
    m_notCharged = saved && !charged;
    refresh();
}

// Gives the reason a card cannot be used, or an empty string when it can. The first match wins, so
// an expired card is reported as expired even if it is inactive too. The balance is not looked at
// here; read() compares it with the total.
QString CheckoutMembershipPane::refusalOf(const MembershipCard& card) const
{
    if (card.isExpired())
        return ::tr(QStringLiteral("card_expired_error"));
    if (card.status != CardStatus::active)
        return SaleCompletion::inactiveCardText(card);
    if (!card.isCustomerActive)
        return ::tr(QStringLiteral("customer_inactive_error"));
    return {};
}

// Looks up one code and settles what becomes of the card. The pane, the reader and the code are
// passed by value because all three are needed after the wait, when the caller's copies may be
// gone.
QCoro::Task<void> CheckoutMembershipPane::read(QPointer<CheckoutMembershipPane> self, QPointer<CardReaderPrompt> reader,
                                               QString code)
{
    code = code.trimmed();
    // A code that comes while one is looked up is not queued: one card at a time.
    if (!self || !reader || code.isEmpty() || self->m_busy)
        co_return;
    PosState& state = self->m_state;
    // Set before the wait and cleared right after it, also when the lookup throws a
    // std::exception; left set, it would turn away the codes that follow.
    self->m_busy = true;
    self->m_notCharged = false;
    reader->setBusy(true, CardReaderPrompt::Lookup::atBackOffice);
    // The message about the previous code goes before the new lookup starts.
    reader->clearError();
    self->refresh();
    Membership::CardLookup found;
    QString failure;
    try {
        found = co_await state.membership().findCard(code);
    } catch (const std::exception& error) {
        // Kept as text and reported further down, once it is known that the pane and the reader
        // outlived the wait.
        failure = QString::fromUtf8(error.what());
    }
    // From here on members are used again, so a pane deleted during the lookup has to end the task
    // first.
    if (!self)
        co_return;
    self->m_busy = false;
    // Tested apart from the pane, as the reader can be gone while the pane is still there.
    if (reader)
        reader->setBusy(false);
    Checkout& checkout = state.checkout();
    QString refused;
    // The order of the tests matters. A failed lookup comes before a missing card, so that an
    // error is not reported as an unknown code, and the refusal comes before the exact match, so
    // that an expired card found by a search is refused rather than kept as a candidate.
    if (!failure.isEmpty()) {
        refused = ShownText::withDetail(::tr(QStringLiteral("search_error")), failure);
    } else if (!found.card) {
        refused = ::tr(QStringLiteral("no_membership_card_for_code")).replace(QStringLiteral("{code}"), code);
    } else if (const QString refusal = self->refusalOf(*found.card); !refusal.isEmpty()) {
        refused = refusal;
    } else if (!found.exact) {
        // Shown so the cashier can tell whose card it is; the card itself must be read to pay.
        self->m_candidate = found.card;
        // refresh() prefers the Checkout's card to m_candidate, so an earlier card has to go for
        // this one to be shown. It also keeps the sale from being paid with a card other than the
        // one on screen.
        checkout.forgetScannedCard();
        refused = ::tr(QStringLiteral("membership_search_only"));
    } else {
        const MembershipCard card = *found.card;
        self->m_candidate.reset();
        // Stored before the balance is compared, so a card that falls short still appears in the
        // pane with the amount it lacks.
        checkout.acceptMembershipCard(card, Checkout::holderNameOf(card));
        const double total = state.order().total();
        // A balance equal to the total is enough: 20.00 pays 20.00. With 15.00 the test fails, and
        // the reader is told that $15.00 is available and $20.00 required.
        if (card.balance >= total) {
            self->refresh();
            if (reader)
                reader->done();
            // The signal leads to the sale being completed, so it is held back if the pane was
            // hidden or another tender chosen during the lookup. Nothing of the pane is used after
            // the emit, so a slot may close the checkout.
            if (self->isVisible() && checkout.paymentMethod() == PaymentKind::membershipCard)
                emit self->readyToPay();
            co_return;
        }
        refused = ::tr(QStringLiteral("insufficient_balance_detail"))
                      .replace(QStringLiteral("{available}"), dollars(card.balance))
                      .replace(QStringLiteral("{required}"), dollars(total));
    }
    // Reached by the branches that set a reason. The reader is not told to finish, so another card
    // can be tried straight away.
    if (reader)
        reader->showError(refused);
    self->refresh();
}

void CheckoutMembershipPane::refresh()
{
    // Also false while a parent is hidden, so nothing is restyled for a pane that is not on
    // screen.
    if (!isVisible())
        return;
    const Checkout& checkout = m_state.checkout();
    // An accepted card wins over a candidate. With neither, shown is empty and the note about no
    // card takes the box's place.
    const bool searchOnly = !checkout.scannedMembershipCard() && m_candidate;
    const std::optional<MembershipCard>& shown = searchOnly ? m_candidate : checkout.scannedMembershipCard();
    const QString scanLabel =
        Look::buttonLabel(::tr(shown ? QStringLiteral("rescan_card") : QStringLiteral("scan_card")));
    // Compared in the form buttonLabel() gives it, since that is the text the button holds.
    if (m_scan->text() != scanLabel)
        m_scan->setText(scanLabel);
    m_empty->setVisible(!shown);
    m_cardBox->setVisible(shown.has_value());
    if (shown)
        refreshCard(*shown, searchOnly);
    m_notChargedNote->setVisible(m_notCharged);
}

void CheckoutMembershipPane::refreshCard(const MembershipCard& card, bool searchOnly)
{
    const AppTheme& theme = AppTheme::forMode(m_state.settings().isDarkMode);
    const double total = m_state.order().total();
    const bool transacts = card.canTransact();
    const bool covers = card.balance >= total;
    // The three flags colour different parts: pays the box, transacts the badge, and transacts
    // with covers the status line. A usable card found by search with 50.00 against a total of
    // 20.00 therefore has a status that says the balance is enough, but a box in the waiting
    // colour, because it still has to be read.
    const bool pays = transacts && covers && !searchOnly;

    // A card found only by search is neither refused nor accepted: it waits for the card itself.
    const QColor tone = pays ? theme.statusFree : searchOnly && transacts ? theme.statusBilling : theme.statusOccupied;
    Look::box(m_cardBox, AppTheme::tinted(tone, AppTheme::Tint::wash), AppTheme::tinted(tone, AppTheme::Tint::half), 2,
              T::Radius::control);

    setText(m_number, ::tr(QStringLiteral("card_number_colon")) + QLatin1Char(' ') + card.cardNumber);
    // Shows one state at a time: expiry first, then an inactive customer, and the card's own
    // status only when neither applies.
    QString badge = card.isExpired() ? ::tr(QStringLiteral("card_status_expired"))
        : card.isCustomerActive      ? SaleCompletion::shownCardStatus(card.status)
                                     : ::tr(QStringLiteral("customer_inactive_badge"));
    setText(m_badge, badge);
    // The badge tells of the card and its holder, not of the money: a usable card with too small a
    // balance keeps the good colour here.
    const QColor badgeInk = transacts ? theme.statusFree : theme.statusOccupied;
    Look::chipLabel(m_badge, badgeInk, AppTheme::tinted(badgeInk, AppTheme::Tint::mark), T::Type::small,
                    T::Weight::bold, T::Radius::small, T::Space::xxs, T::Space::md);

    QString holder = ::tr(QStringLiteral("holder_colon")) + QLatin1Char(' ') + Checkout::holderNameOf(card);
    // A number that is absent and one that is empty are treated alike, so no empty brackets follow
    // the name.
    if (card.phoneNumber && !card.phoneNumber->isEmpty())
        holder += QStringLiteral(" (") + *card.phoneNumber + QLatin1Char(')');
    setText(m_holder, holder);

    // A card without an expiry date hides the line; the text left in it from an earlier card is
    // then not seen.
    m_expires->setVisible(card.expiresAt.has_value());
    if (card.expiresAt) {
        QString expires = ShownText::withDetail(::tr(QStringLiteral("lbl_expires_at")),
                                                card.expiresAt->toString(QStringLiteral("yyyy-MM-dd")));
        if (card.isExpired())
            expires += QStringLiteral(" (EXPIRED)");
        setText(m_expires, expires);
        // Set on each pass, because the label is reused and may still wear the colour of the card
        // before.
        Look::text(m_expires, theme, T::Type::label,
                   card.isExpired() ? &AppTheme::statusOccupied : &AppTheme::textSecondary);
    }
    setText(m_balance, dollars(card.balance));
    setText(m_total, dollars(total));

    QString status;
    // The default for the three branches where the card cannot be used at all; the balance
    // branches replace it.
    AppIcons::Kind icon = AppIcons::Kind::error;
    if (card.isExpired()) {
        status = ::tr(QStringLiteral("card_expired_error"));
    } else if (!card.isCustomerActive) {
        status = ::tr(QStringLiteral("customer_inactive_error"));
    } else if (card.status != CardStatus::active) {
        status = ShownText::withDetail(::tr(QStringLiteral("card_status_inactive_error")),
                                       SaleCompletion::shownCardStatus(card.status));
    } else if (covers) {
        status = ::tr(QStringLiteral("sufficient_balance"));
        icon = AppIcons::Kind::checkCircle;
    } else {
        // The amount is what is missing, not what is there: a total of 20.00 and a balance of
        // 12.50 give $7.50.
        status = ::tr(QStringLiteral("insufficient_balance_short"))
                     .replace(QStringLiteral("{amount}"), dollars(total - card.balance));
        icon = AppIcons::Kind::warning;
    }
    // The icon needs a colour value and the text a theme member, so the same choice is written
    // twice here and has to stay in step.
    const QColor statusInk = transacts && covers ? theme.statusFree : theme.statusOccupied;
    setText(m_status, status);
    Look::text(m_status, theme, T::Type::label, transacts && covers ? &AppTheme::statusFree : &AppTheme::statusOccupied,
               T::Weight::semiBold);
    // The pixmap is drawn again only when the icon or its colour changes. The kind is stored plus
    // one because a property not yet set reads as 0, which would otherwise match the enum value 0
    // on the first pass and leave the label blank.
    if (m_statusIcon->property("kind").toInt() != int(icon) + 1
        || m_statusIcon->property("ink").value<QColor>() != statusInk) {
        m_statusIcon->setProperty("kind", int(icon) + 1);
        m_statusIcon->setProperty("ink", statusInk);
        m_statusIcon->setPixmap(AppIcons::pixmap(icon, 18, statusInk));
    }
    // Needed beside the status line, which judges only the card and its balance and can sound like
    // approval for a card that was merely searched for.
    m_searchOnly->setVisible(searchOnly);
}
