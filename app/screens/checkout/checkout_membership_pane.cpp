#include "screens/checkout/checkout_membership_pane.h"

#include "l10n/app_localizations.h"
#include "services/rfid_nfc_service.h"
#include "shell/keyboard_hook.h"
#include "state/active_order.h"
#include "state/checkout.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"
#include "ui/kit/app_icons.h"
#include "ui/kit/app_style.h"
#include "ui/kit/app_theme.h"
#include "ui/kit/busy_spinner.h"
#include "ui/kit/shown_text.h"
#include "ui/kit/text_label.h"
#include "ui/layer_stack.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using T = AppTheme;

constexpr int quietMs = 300;

// Card balances are kept in dollars whatever the till's base currency.
QString dollars(double amount) { return QStringLiteral("$") + QString::number(amount, 'f', 2); }

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setLook(QWidget* widget, const QString& look)
{
    if (widget->styleSheet() != look)
        widget->setStyleSheet(look);
}

QFrame* rule(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(AppStyle::fill(theme.panelBorder));
    return line;
}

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
    setStyleSheet(AppStyle::box(QStringLiteral("QFrame#membershipPane"), theme.card, theme.panelBorder, 1, T::Radius::tile));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(T::Space::block, T::Space::section, T::Space::block, T::Space::block);
    column->setSpacing(T::Space::xl);

    auto* header = new QHBoxLayout;
    header->setSpacing(T::Space::md);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Kind::membershipCard, T::Size::icon, theme.accent));
    header->addWidget(icon);
    header->addWidget(textLabel(::tr(QStringLiteral("membership_card")), T::Type::heading, theme.title, T::Weight::bold, this));
    header->addStretch();
    m_scan = new QPushButton(this);
    m_scan->setObjectName(QStringLiteral("membershipScan"));
    m_scan->setFocusPolicy(Qt::NoFocus);
    m_scan->setCursor(Qt::PointingHandCursor);
    m_scan->setStyleSheet(AppStyle::button(AppStyle::Button::secondary, theme, T::Size::touch, T::Type::label));
    connect(m_scan, &QPushButton::clicked, this, &CheckoutMembershipPane::rearm);
    header->addWidget(m_scan);
    column->addLayout(header);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(T::Space::sm);
    empty->addWidget(wrapped(textLabel(::tr(QStringLiteral("no_membership_scanned")), T::Type::body, theme.textSecondary,
                                       T::Weight::semiBold, m_empty)));
    empty->addWidget(wrapped(textLabel(::tr(QStringLiteral("authorize_nfc_prompt")), T::Type::label, theme.textMuted,
                                       T::Weight::regular, m_empty)));
    column->addWidget(m_empty);

    m_busyRow = new QWidget(this);
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(T::Space::md);
    m_spinner = new BusySpinner(18, theme.accent, m_busyRow);
    busy->addWidget(m_spinner);
    busy->addWidget(textLabel(::tr(QStringLiteral("membership_looking_up")), T::Type::label, theme.textSecondary, T::Weight::semiBold,
                              m_busyRow));
    busy->addStretch();
    m_busyRow->setObjectName(QStringLiteral("membershipBusy"));
    m_busyRow->hide();
    column->addWidget(m_busyRow);

    m_errorBox = new QFrame(this);
    m_errorBox->setObjectName(QStringLiteral("membershipErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    m_errorBox->setStyleSheet(AppStyle::box(QStringLiteral("QFrame#membershipErrorBox"), theme.dangerSoft, theme.dangerBorder, 1,
                                            T::Radius::control));
    auto* errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(T::Space::xl, T::Space::lg, T::Space::xl, T::Space::lg);
    errorRow->setSpacing(T::Space::md);
    auto* errorIcon = new QLabel(m_errorBox);
    errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Kind::error, 20, theme.dangerText));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    m_error = wrapped(textLabel(QString(), T::Type::label, theme.dangerText, T::Weight::semiBold, m_errorBox));
    m_error->setObjectName(QStringLiteral("membershipError"));
    errorRow->addWidget(m_error, 1);
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    m_cardBox = new QFrame(this);
    m_cardBox->setObjectName(QStringLiteral("membershipCardBox"));
    m_cardBox->setAttribute(Qt::WA_StyledBackground);
    auto* card = new QVBoxLayout(m_cardBox);
    card->setContentsMargins(T::Space::section, T::Space::xl, T::Space::section, T::Space::xl);
    card->setSpacing(T::Space::md);
    auto* numberRow = new QHBoxLayout;
    m_number = textLabel(QString(), T::Type::body, theme.title, T::Weight::bold, m_cardBox);
    m_number->setObjectName(QStringLiteral("membershipNumber"));
    numberRow->addWidget(m_number, 1);
    m_badge = new QLabel(m_cardBox);
    m_badge->setObjectName(QStringLiteral("membershipBadge"));
    numberRow->addWidget(m_badge);
    card->addLayout(numberRow);
    m_holder = wrapped(textLabel(QString(), T::Type::body, theme.title, T::Weight::regular, m_cardBox));
    m_holder->setObjectName(QStringLiteral("membershipHolder"));
    card->addWidget(m_holder);
    m_expires = textLabel(QString(), T::Type::label, theme.textSecondary, T::Weight::regular, m_cardBox);
    m_expires->setObjectName(QStringLiteral("membershipExpires"));
    card->addWidget(m_expires);
    card->addWidget(rule(theme, m_cardBox));
    const auto amountRow = [&](const QString& key, QLabel** value, const QString& name, const QColor& ink) {
        auto* line = new QHBoxLayout;
        line->addWidget(textLabel(::tr(key), T::Type::body, theme.textSecondary, T::Weight::semiBold, m_cardBox));
        line->addStretch();
        *value = textLabel(QString(), T::Type::bodyStrong, ink, T::Weight::bold, m_cardBox);
        (*value)->setObjectName(name);
        line->addWidget(*value);
        card->addLayout(line);
    };
    amountRow(QStringLiteral("available_balance"), &m_balance, QStringLiteral("membershipBalance"), theme.statusFree);
    amountRow(QStringLiteral("order_total"), &m_total, QStringLiteral("membershipTotal"), theme.title);
    card->addWidget(rule(theme, m_cardBox));
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(T::Space::md);
    m_statusIcon = new QLabel(m_cardBox);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_status = wrapped(new QLabel(m_cardBox));
    m_status->setObjectName(QStringLiteral("membershipStatus"));
    statusRow->addWidget(m_status, 1);
    card->addLayout(statusRow);
    m_searchOnly = wrapped(textLabel(::tr(QStringLiteral("membership_search_only")), T::Type::label, theme.warningText,
                                     T::Weight::semiBold, m_cardBox));
    m_searchOnly->setObjectName(QStringLiteral("membershipSearchOnly"));
    card->addWidget(m_searchOnly);
    m_cardBox->hide();
    column->addWidget(m_cardBox);

    m_notChargedNote = wrapped(textLabel(::tr(QStringLiteral("membership_card_not_charged")), T::Type::body, theme.dangerText,
                                         T::Weight::bold, this));
    m_notChargedNote->setObjectName(QStringLiteral("membershipNotCharged"));
    m_notChargedNote->hide();
    column->addWidget(m_notChargedNote);

    // A dialog on its way out stays registered until it is deleted: it reads nothing by then.
    connect(RfidNfcService::instance(), &RfidNfcService::cardScanned, this, [this](const QString& code) {
        if (m_listening && LayerStack::isInFront(this))
            read(this, code);
    });
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(quietMs);
    connect(m_quiet, &QTimer::timeout, this, &CheckoutMembershipPane::readWhenQuiet);
    // Only watches: the card input service collects the keys themselves.
    KeyboardHook::instance()->addHandler(this, [this](const QKeyEvent& event, QObject*) {
        if (!m_listening || event.type() != QEvent::KeyPress || !LayerStack::isInFront(this))
            return false;
        if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
            m_quiet->stop();
        else if (!event.text().trimmed().isEmpty())
            m_quiet->start();
        return false;
    });
    refresh();
}

CheckoutMembershipPane::~CheckoutMembershipPane() { stopListening(); }

void CheckoutMembershipPane::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    startListening();
    refresh();
}

void CheckoutMembershipPane::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    stopListening();
}

void CheckoutMembershipPane::startListening()
{
    if (m_listening)
        return;
    m_listening = true;
    RfidNfcService::instance()->registerModalListener(this);
}

void CheckoutMembershipPane::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_quiet->stop();
    RfidNfcService::instance()->unregisterModalListener(this);
}

void CheckoutMembershipPane::readWhenQuiet()
{
    RfidNfcService* service = RfidNfcService::instance();
    const QString code = service->takePendingCode();
    if (m_listening && !code.isEmpty())
        service->emitCardCode(code);
}

void CheckoutMembershipPane::rearm()
{
    // A fresh start for the next card: what was shown goes, and a tap right after is ignored
    // as the reader's own echo.
    m_errorText.clear();
    m_candidate.reset();
    m_notCharged = false;
    if (m_listening) {
        stopListening();
        startListening();
    }
    refresh();
}

void CheckoutMembershipPane::showChargeOutcome(bool saved, bool charged)
{
    m_notCharged = saved && !charged;
    refresh();
}

QString CheckoutMembershipPane::refusalOf(const MembershipCard& card) const
{
    if (card.isExpired())
        return ::tr(QStringLiteral("card_expired_error"));
    if (card.status != QLatin1String("Active"))
        return ::tr(QStringLiteral("membership_card")) + QStringLiteral(" (") + card.cardNumber + QStringLiteral(") ")
            + ShownText::withDetail(::tr(QStringLiteral("card_status_inactive_error")), card.status);
    if (!card.isCustomerActive)
        return ::tr(QStringLiteral("customer_inactive_error"));
    return {};
}

QCoro::Task<void> CheckoutMembershipPane::read(QPointer<CheckoutMembershipPane> self, QString code)
{
    code = code.trimmed();
    // A code that comes while one is looked up is not queued: one card at a time.
    if (!self || code.isEmpty() || self->m_busy)
        co_return;
    PosState& state = self->m_state;
    self->m_busy = true;
    self->m_errorText.clear();
    self->m_notCharged = false;
    self->refresh();
    Checkout::CardLookup found;
    QString failure;
    try {
        found = co_await state.checkout().lookUpMembershipCard(code);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    self->m_busy = false;
    Checkout& checkout = state.checkout();
    if (!failure.isEmpty()) {
        self->m_errorText = ShownText::withDetail(::tr(QStringLiteral("search_error")), failure);
    } else if (!found.card) {
        self->m_errorText = QStringLiteral("No membership card found for card chip code \"") + code + QLatin1Char('"');
    } else if (const QString refusal = self->refusalOf(*found.card); !refusal.isEmpty()) {
        self->m_errorText = refusal;
    } else if (!found.exact) {
        // Shown so the cashier can tell whose card it is; the card itself must be read to pay.
        self->m_candidate = found.card;
        if (checkout.scannedMembershipCard) {
            checkout.scannedMembershipCard.reset();
            checkout.notify();
        }
    } else {
        const MembershipCard card = *found.card;
        self->m_candidate.reset();
        checkout.acceptMembershipCard(card, Checkout::holderNameOf(card));
        const double total = state.order().total();
        if (card.balance >= total) {
            self->refresh();
            if (self->isVisible() && checkout.paymentMethod == QLatin1String("MembershipCard"))
                emit self->readyToPay();
            co_return;
        }
        self->m_errorText = QStringLiteral("Insufficient balance (%1 available, %2 required)").arg(dollars(card.balance), dollars(total));
    }
    self->refresh();
}

void CheckoutMembershipPane::refresh()
{
    if (!isVisible() && !m_listening)
        return;
    const Checkout& checkout = m_state.checkout();
    const bool searchOnly = !checkout.scannedMembershipCard && m_candidate;
    const std::optional<MembershipCard>& shown = searchOnly ? m_candidate : checkout.scannedMembershipCard;
    const QString scanLabel = AppStyle::buttonLabel(::tr(shown ? QStringLiteral("rescan_card") : QStringLiteral("scan_card")));
    if (m_scan->text() != scanLabel)
        m_scan->setText(scanLabel);
    m_empty->setVisible(!shown && !m_busy);
    m_busyRow->setVisible(m_busy);
    setText(m_error, m_errorText);
    m_errorBox->setVisible(!m_errorText.isEmpty() && !m_busy);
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
    const bool pays = transacts && covers && !searchOnly;

    // A card found only by search is neither refused nor accepted: it waits for the card itself.
    const QColor tone = pays ? theme.statusFree : searchOnly && transacts ? theme.statusBilling : theme.statusOccupied;
    const QString look = AppStyle::box(QStringLiteral("QFrame#membershipCardBox"), AppTheme::tinted(tone, AppTheme::Tint::wash),
                                       AppTheme::tinted(tone, AppTheme::Tint::half), 2, T::Radius::control);
    if (m_cardLook != look) {
        m_cardLook = look;
        m_cardBox->setStyleSheet(look);
    }

    setText(m_number, ::tr(QStringLiteral("card_number_colon")) + QLatin1Char(' ') + card.cardNumber);
    QString badge = card.isExpired() ? QStringLiteral("Expired") : card.isCustomerActive ? card.status : QStringLiteral("Customer Inactive");
    setText(m_badge, badge);
    const QColor badgeInk = transacts ? theme.statusFree : theme.statusOccupied;
    setLook(m_badge, AppStyle::chipLabel(badgeInk, AppTheme::tinted(badgeInk, AppTheme::Tint::mark), T::Type::small, T::Weight::bold,
                                         T::Radius::small, T::Space::xxs, T::Space::md));

    QString holder = ::tr(QStringLiteral("holder_colon")) + QLatin1Char(' ') + Checkout::holderNameOf(card);
    if (card.phoneNumber && !card.phoneNumber->isEmpty())
        holder += QStringLiteral(" (") + *card.phoneNumber + QLatin1Char(')');
    setText(m_holder, holder);

    m_expires->setVisible(card.expiresAt.has_value());
    if (card.expiresAt) {
        QString expires = ShownText::withDetail(::tr(QStringLiteral("lbl_expires_at")),
                                                card.expiresAt->toString(QStringLiteral("yyyy-MM-dd")));
        if (card.isExpired())
            expires += QStringLiteral(" (EXPIRED)");
        setText(m_expires, expires);
        setLook(m_expires, AppStyle::text(T::Type::label, card.isExpired() ? theme.statusOccupied : theme.textSecondary));
    }
    setText(m_balance, dollars(card.balance));
    setText(m_total, dollars(total));

    QString status;
    AppIcons::Kind icon = AppIcons::Kind::error;
    if (card.isExpired()) {
        status = ::tr(QStringLiteral("card_expired_error"));
    } else if (!card.isCustomerActive) {
        status = ::tr(QStringLiteral("customer_inactive_error"));
    } else if (card.status != QLatin1String("Active")) {
        status = ShownText::withDetail(::tr(QStringLiteral("card_status_inactive_error")), card.status);
    } else if (covers) {
        status = ::tr(QStringLiteral("sufficient_balance"));
        icon = AppIcons::Kind::checkCircle;
    } else {
        status = ::tr(QStringLiteral("insufficient_balance_short")).replace(QStringLiteral("{amount}"), dollars(total - card.balance));
        icon = AppIcons::Kind::warning;
    }
    const QColor statusInk = transacts && covers ? theme.statusFree : theme.statusOccupied;
    setText(m_status, status);
    setLook(m_status, AppStyle::text(T::Type::label, statusInk, T::Weight::semiBold));
    if (m_statusIcon->property("kind").toInt() != int(icon) + 1 || m_statusIcon->property("ink").value<QColor>() != statusInk) {
        m_statusIcon->setProperty("kind", int(icon) + 1);
        m_statusIcon->setProperty("ink", statusInk);
        m_statusIcon->setPixmap(AppIcons::pixmap(icon, 18, statusInk));
    }
    m_searchOnly->setVisible(searchOnly);
}
