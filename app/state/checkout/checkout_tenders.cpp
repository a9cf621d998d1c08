/*
 * Decides which tenders the till offers, how each reads and which one is selected. A tender
 * travels as a key, its kind for a system tender and otherwise its name; setPaymentMethod stores
 * that key and activePaymentMethod looks it up again in the catalogue. The tender row comes from
 * the catalogue, with built-in tiles when no tender there passes. prepareCheckout then readies
 * tender and cash for an opening of the dialog, and the small setters at the end announce changes
 * through the same signal.
 */
#include "state/checkout/checkout.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/payment_kind.h"
#include "state/active_order/active_order.h"
#include "state/catalogue/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings/terminal_settings.h"

namespace {
// Makes " Cash " and "cash" equal wherever names, codes and types are compared.
QString folded(const QString& text) { return text.trimmed().toLower(); }

// A tender's type matches a key by its own word or by one of the kind's other names.
bool typeMatches(const QString& key, const QString& type)
{
    // Compared as plain words first, so a type that names no known kind can still match a key
    // spelled the same.
    if (folded(type) == folded(key))
        return true;
    const std::optional<PaymentKind> named = paymentKindNamed(key);
    // The test that `named` holds a kind is needed: two empty optionals compare equal, and an
    // unknown key would otherwise match a tender of any unknown type.
    return named && fromText<PaymentKind>(type, Qt::CaseInsensitive) == named;
}

} // namespace

QString Checkout::shownTenderName(const StoredWord<PaymentKind>& key, const QString& name)
{
    // The QR and membership tenders read as such under any name; cash and card only under their
    // own words, so a system cash tender the owner named stays as named.
    std::optional<PaymentKind> kind = paymentKindNamed(name);
    // The key outranks the name: a QR tender named "Card" still reads as the QR tender.
    if (key == PaymentKind::qr || key == PaymentKind::membershipCard)
        kind = key.value();
    if (!kind)
        return name; // the back office's own name for its tender
    switch (*kind) {
    case PaymentKind::qr: return QStringLiteral("ABA KHQR"); // the bank's brand
    case PaymentKind::membershipCard: return ::tr(QStringLiteral("member_card"));
    case PaymentKind::cash: return ::tr(QStringLiteral("cash"));
    case PaymentKind::card: return ::tr(QStringLiteral("card"));
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return name;
    }
    return name;
}

QString Checkout::shownTenderName(const QString& paymentMethod)
{
    return shownTenderName(StoredWord<PaymentKind>::fromStored(paymentMethod), paymentMethod);
}

Checkout::Checkout(PosState& state) : QObject(&state), m_state(state)
{
    // The order must already exist when the checkout is built, because its signal is connected
    // here. Each emptied cart then clears the typed amounts and references but not the tender.
    connect(&state.order(), &ActiveOrder::cartEmptied, this, &Checkout::clearPaymentEntry);
}

StoredWord<PaymentKind> Checkout::tenderKey(const PaymentMethod& method)
{
    const std::optional<PaymentKind> kind = fromText<PaymentKind>(method.type);
    // Both conditions count: a tender the back office added with the type of a built-in one is
    // keyed by its own name, so several of one type stay apart.
    if (method.isSystem && kind && isTender(*kind))
        return *kind;
    return StoredWord<PaymentKind>::fromStored(method.name);
}

std::optional<PaymentMethod> Checkout::resolveTender(const QList<PaymentMethod>& methods, const QString& key)
{
    const QString k = folded(key);
    // Two passes, not one combined test: for the key "card", a tender named "Card" wins even if
    // one named "Terminal" with the type card stands before it.
    for (const PaymentMethod& m : methods)
        if (folded(m.name) == k || folded(m.code) == k)
            return m;
    for (const PaymentMethod& m : methods)
        if (typeMatches(key, m.type))
            return m;
    return std::nullopt;
}

std::optional<PaymentMethod> Checkout::activePaymentMethod() const
{
    // Searches the whole catalogue, inactive tenders included. None is a normal result, for
    // example with a built-in tile over an empty catalogue, and proceedCheck then requires no
    // reference.
    return resolveTender(m_state.catalogue().paymentMethods, m_paymentMethod.text());
}

QList<Checkout::TenderTab> Checkout::tenderTabs() const
{
    QList<TenderTab> tabs;
    for (const PaymentMethod& m : m_state.catalogue().paymentMethods) {
        const std::optional<PaymentKind> type = fromText<PaymentKind>(m.type);
        // A tender whose type names no known kind has no setting to switch it off; only its active
        // flag decides.
        if (!m.isActive || (type && !isTenderAllowed(*type)))
            continue;
        const StoredWord<PaymentKind> key = tenderKey(m);
        tabs.append({key, m.name, shownTenderName(key, m.name), m.type, m.icon.value_or(QString()),
                     m.colorHex.value_or(QString()), m});
    }
    // The built-in tiles also appear when the catalogue has tenders but each is inactive or
    // switched off.
    if (!tabs.isEmpty())
        return tabs;
    const auto builtIn = [](PaymentKind kind, const QString& name, const char* icon, const char* color) {
        return TenderTab{kind,
                         name,
                         shownTenderName(kind, name),
                         toText(kind),
                         QString::fromLatin1(icon),
                         QString::fromLatin1(color),
                         {}};
    };
    // The built-in row, in its own order: a new tender with a tile of its own takes its place here.
    for (const PaymentKind kind :
         {PaymentKind::cash, PaymentKind::qr, PaymentKind::membershipCard, PaymentKind::card}) {
        // Cash and QR pass under any settings, so this row is never empty.
        if (!isTenderAllowed(kind))
            continue;
        switch (kind) {
        case PaymentKind::cash: tabs.append(builtIn(kind, QStringLiteral("Cash"), "wallet", "#10b981")); break;
        case PaymentKind::qr: tabs.append(builtIn(kind, QStringLiteral("ABA KHQR"), "qrcode", "#005f73")); break;
        case PaymentKind::membershipCard:
            tabs.append(builtIn(kind, QStringLiteral("Member Card"), "idcard", "#722ed1"));
            break;
        case PaymentKind::card: tabs.append(builtIn(kind, QStringLiteral("Card"), "credit-card", "#1890ff")); break;
        case PaymentKind::unpaidBill:
        case PaymentKind::orderPass: break;
        }
    }
    return tabs;
}

// The settings that switch a built-in tender off at this till.
bool Checkout::isTenderAllowed(PaymentKind kind) const
{
    const TerminalSettings& settings = m_state.settings();
    // Only the card and the membership card have a switch. Cash must stay allowed, as
    // prepareCheckout falls back to it without testing again.
    switch (kind) {
    case PaymentKind::card: return settings.enableCardPaymentMethod;
    case PaymentKind::membershipCard: return settings.enableMembershipCard;
    case PaymentKind::cash:
    case PaymentKind::qr:
    case PaymentKind::unpaidBill:
    case PaymentKind::orderPass: return true;
    }
    return true;
}

bool Checkout::isSelected(const TenderTab& tab) const
{
    // The name counts beside the key, so a method stored under a tender's name still marks the
    // tile whose key is a kind.
    const QString key = m_paymentMethod.text().toLower();
    return key == tab.key.text().toLower() || key == tab.name.toLower();
}

void Checkout::setPaymentMethod(const StoredWord<PaymentKind>& key)
{
    m_paymentMethod = key;
    m_transactionRef.clear();
    // The sum is zeroed along with its parts, so it stays true without a recompute, and the one
    // notification comes after all fields are set.
    m_cashReceived = 0;
    m_cashReceivedUsd = 0;
    m_cashReceivedKhr = 0;
    notify();
}

void Checkout::prepareCheckout()
{
    // A tender known by name only is not tested and stays selected. When the fallback applies, the
    // reference goes too, since it was typed for the dropped tender.
    if (const std::optional<PaymentKind> kind = m_paymentMethod.value(); kind && !isTenderAllowed(*kind)) {
        m_paymentMethod = PaymentKind::cash;
        m_transactionRef.clear();
    }
    const double total = m_state.order().total();
    m_selectedQrCurrency = baseCurrency();
    // The QR currency was just set to the base currency, so it also tells which part takes the
    // total: a riel total of 48000 gives 48000 riel and 0 dollars, with no change due. This
    // happens for any tender, not just cash.
    if (m_selectedQrCurrency == CurrencyCode::usd) {
        m_cashReceivedUsd = total;
        m_cashReceivedKhr = 0;
    } else {
        m_cashReceivedKhr = total;
        m_cashReceivedUsd = 0;
    }
    updateTotalCashReceived(); // notifies
}

CurrencyCode Checkout::baseCurrency() const { return m_state.money().baseCurrency; }

double Checkout::exchangeRate() const { return m_state.money().exchangeRate; }

void Checkout::setCheckoutActive(bool active)
{
    // Not compared with the old value, so each call notifies, even one that changes nothing.
    m_isCheckoutActive = active;
    notify();
}

void Checkout::forgetScannedCard()
{
    if (!m_scannedMembershipCard)
        return;
    m_scannedMembershipCard.reset();
    notify();
}

void Checkout::showPaidSale(const PaidSale& sale)
{
    // A sale still shown as paid is replaced by the new one.
    m_paidSale = sale;
    notify();
}

void Checkout::endPaidSale()
{
    // Ending twice is harmless: with no paid sale nothing changes and no notification goes out.
    if (!m_paidSale)
        return;
    m_paidSale.reset();
    notify();
}
