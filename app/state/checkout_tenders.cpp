/*
 * Translates tenders between the catalogue's records, the key the checkout holds as its selection
 * and the name shown on a tab. tenderTabs() gives each usable record a key, setPaymentMethod()
 * stores a key, and activePaymentMethod() resolves the stored key back to a record.
 * prepareCheckout() swaps a switched-off card tender for cash and then fills in the received
 * amounts from the order total.
 */
#include "state/checkout.h"

#include "l10n/app_localizations.h"
#include "models/money_format.h"
#include "models/payment_kind.h"
#include "state/active_order.h"
#include "state/catalogue.h"
#include "state/pos_state.h"
#include "state/terminal_settings.h"

namespace {
const QString cashKey = QStringLiteral("Cash");
const QString qrKey = QStringLiteral("QR");
const QString cardKey = QStringLiteral("Card");
const QString memberKey = QStringLiteral("MembershipCard");

QString folded(const QString& text) { return text.trimmed().toLower(); }

// The type a key names beyond its own word: the gateway's and the card reader's other names.
bool typeMatches(const QString& foldedKey, const QString& type)
{
    const QString t = type.toLower();
    if (t == foldedKey)
        return true;
    // The literals are lower case, so the key must come in already folded. Both "qr" and "khqr"
    // reach a record of type "QR".
    if (foldedKey == QLatin1String("qr") || foldedKey == QLatin1String("khqr"))
        return t == QLatin1String("qr");
    if (foldedKey == QLatin1String("card"))
        return t == QLatin1String("card");
    if (foldedKey == QLatin1String("membershipcard") || foldedKey == QLatin1String("member card"))
        return t == QLatin1String("membershipcard");
    return false;
}

} // namespace

QString Checkout::shownTenderName(const QString& key, const QString& name)
{
    // The trimmed word serves the comparisons only; a name that matches none of them is returned
    // as it came, spaces included.
    const QString word = name.trimmed();
    const std::optional<PaymentKind> kind = fromText<PaymentKind>(word);
    if (key == qrKey || kind == PaymentKind::qr)
        return QStringLiteral("ABA KHQR"); // the bank's brand
    if (key == memberKey || kind == PaymentKind::membershipCard || word == QLatin1String("Member Card"))
        return ::tr(QStringLiteral("member_card"));
    if (kind == PaymentKind::cash)
        return ::tr(QStringLiteral("cash"));
    if (kind == PaymentKind::card)
        return ::tr(QStringLiteral("card"));
    return name; // the back office's own name for its tender
}

Checkout::Checkout(PosState& state) : QObject(&state), m_state(state) { }

QString Checkout::tenderKey(const PaymentMethod& method)
{
    // A system record of a known type is keyed by that type, so renaming it leaves its key
    // unchanged. The type comparison is case-sensitive, and other records are keyed by name, which
    // makes a rename change their key.
    if (method.isSystem
        && (method.type == cashKey || method.type == qrKey || method.type == cardKey || method.type == memberKey))
        return method.type;
    return method.name;
}

std::optional<PaymentMethod> Checkout::resolveTender(const QList<PaymentMethod>& methods, const QString& key)
{
    const QString k = folded(key);
    // Names and codes are tried on the whole list before any type. With the key "Card", a record
    // named "Card" wins over an earlier one named "Visa" whose type is "Card". Inactive records
    // can match as well.
    for (const PaymentMethod& m : methods)
        if (folded(m.name) == k || folded(m.code) == k)
            return m;
    for (const PaymentMethod& m : methods)
        if (typeMatches(k, m.type))
            return m;
    return std::nullopt;
}

std::optional<PaymentMethod> Checkout::activePaymentMethod() const
{
    return resolveTender(m_state.catalogue().paymentMethods, paymentMethod);
}

QList<Checkout::TenderTab> Checkout::tenderTabs() const
{
    const TerminalSettings& settings = m_state.settings();
    QList<TenderTab> tabs;
    for (const PaymentMethod& m : m_state.catalogue().paymentMethods) {
        // The two switches go by type, so they hide a card or membership record whether or not it
        // is a system one.
        if (!m.isActive || (m.type == cardKey && !settings.enableCardPaymentMethod)
            || (m.type == memberKey && !settings.enableMembershipCard))
            continue;
        const QString key = tenderKey(m);
        tabs.append({key, m.name, shownTenderName(key, m.name), m.type, m.icon.value_or(QString()),
                     m.colorHex.value_or(QString()), m});
    }
    // The built-in tabs appear only when no catalogue record survived the filter. Cash and QR are
    // then always offered, while the other two still obey their switches.
    if (!tabs.isEmpty())
        return tabs;
    const auto builtIn = [](const QString& key, const QString& name, const char* icon, const char* color) {
        return TenderTab{
            key, name, shownTenderName(key, name), key, QString::fromLatin1(icon), QString::fromLatin1(color), {}};
    };
    tabs.append(builtIn(cashKey, QStringLiteral("Cash"), "wallet", "#10b981"));
    tabs.append(builtIn(qrKey, QStringLiteral("ABA KHQR"), "qrcode", "#005f73"));
    if (settings.enableMembershipCard)
        tabs.append(builtIn(memberKey, QStringLiteral("Member Card"), "idcard", "#722ed1"));
    if (settings.enableCardPaymentMethod)
        tabs.append(builtIn(cardKey, QStringLiteral("Card"), "credit-card", "#1890ff"));
    return tabs;
}

bool Checkout::isSelected(const TenderTab& tab) const
{
    // The selection may hold a tab's key or its name, so either one marks the tab, in any letter
    // case.
    const QString key = paymentMethod.toLower();
    return key == tab.key.toLower() || key == tab.name.toLower();
}

void Checkout::setPaymentMethod(const QString& key)
{
    paymentMethod = key;
    // The reference and the received amounts belong to the tender just left, so they are cleared
    // even when the same key is chosen again.
    transactionRef.clear();
    cashReceived = 0;
    cashReceivedUsd = 0;
    cashReceivedKhr = 0;
    notify();
}

void Checkout::prepareCheckout()
{
    const TerminalSettings& settings = m_state.settings();
    // The settings may have changed since the tender was chosen, so it is checked again before the
    // amounts are filled in.
    if ((paymentMethod == cardKey && !settings.enableCardPaymentMethod)
        || (paymentMethod == memberKey && !settings.enableMembershipCard)) {
        paymentMethod = cashKey;
        transactionRef.clear();
    }
    const double total = m_state.order().total();
    // The exact total goes into one currency and the other is zeroed, so that nothing is counted
    // twice. A total of 12.50 in USD gives 12.50 and 0; with any other base currency the total
    // lands in the KHR field.
    if (baseCurrency() == QLatin1String("USD")) {
        cashReceivedUsd = total;
        cashReceivedKhr = 0;
    } else {
        cashReceivedKhr = total;
        cashReceivedUsd = 0;
    }
    selectedQrCurrency = baseCurrency();
    updateTotalCashReceived(); // notifies
}

QString Checkout::baseCurrency() const { return m_state.money().baseCurrency; }

double Checkout::exchangeRate() const { return m_state.money().exchangeRate; }
