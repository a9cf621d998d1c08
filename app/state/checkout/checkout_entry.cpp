/*
 * Applies each key to the text of the active field and writes the result to the checkout.
 * updateBuffer, deleteChar and clearField edit a text and hand it on: cash texts are parsed and go
 * through the checkout's notifying setters, reference texts are copied in silently. The cardholder
 * name has no copy here and is edited in the checkout itself. One flag, m_replace, serves both
 * cash fields: while it is set, the next digit starts a new amount instead of extending the shown
 * one.
 */
#include "state/checkout/checkout_entry.h"

#include "models/currency_code.h"
#include "models/money_format.h"
#include "models/money_rounding.h"
#include "models/payment_kind.h"
#include "state/active_order/active_order.h"
#include "state/checkout/checkout.h"
#include "state/pos_state.h"

namespace {
// One character from 0 to 9 only; digits of other scripts are refused, as are longer key names.
bool isDigit(const QString& key) { return key.size() == 1 && key[0] >= QLatin1Char('0') && key[0] <= QLatin1Char('9'); }

QString fixed(double amount, int decimals) { return QString::fromStdString(moneyFixedText(amount, decimals)); }

// Appends a digit while the text is shorter than the limit (0: no limit).
void appendDigit(QString& text, const QString& key, int limit)
{
    if (isDigit(key) && (limit == 0 || text.size() < limit))
        text += key;
}
} // namespace

CheckoutEntry::CheckoutEntry(PosState& state) : m_state(state), m_checkout(state.checkout())
{
    // The texts come from the order's total, not from the checkout's cash; they agree because
    // prepareCheckout has just stored that same total as the base currency's part.
    const double total = state.order().total();
    if (state.money().baseCurrency == CurrencyCode::usd) {
        m_usd = fixed(total, 2);
        m_khr = QStringLiteral("0");
    } else {
        m_usd = QStringLiteral("0.00");
        m_khr = fixed(total, 0);
    }
    // Copied so that typing extends what an earlier opening left, rather than overwriting it.
    m_cardSuffix = m_checkout.m_cardSuffix;
    m_approval = m_checkout.m_approvalCode;
    m_qrRef = m_checkout.m_qrRef;
    m_reference = m_checkout.m_transactionRef;
    // m_replace starts out true, so with a prefilled 12.50 the first digit 2 makes the text 2, not
    // 12.502.
    m_active = fieldForTender();
}

CheckoutEntry::Field CheckoutEntry::baseCashField() const
{
    return m_state.money().baseCurrency == CurrencyCode::usd ? Field::cashUsd : Field::cashKhr;
}

// By the tender key, as the dialog chooses its pane: a field the pane does not show never
// receives keys.
CheckoutEntry::Field CheckoutEntry::fieldForTender() const
{
    if (const std::optional<PaymentKind> kind = m_checkout.m_paymentMethod.value()) {
        switch (*kind) {
        case PaymentKind::cash: return baseCashField();
        case PaymentKind::card: return Field::cardName;
        case PaymentKind::qr: return Field::qrRef;
        // This field has no text: textOf gives null for it and updateBuffer ignores its digits.
        case PaymentKind::membershipCard: return Field::membership;
        case PaymentKind::unpaidBill:
        case PaymentKind::orderPass: break; // not tenders: the generic pane's rule
        }
    }
    // Any other tender takes keys only when the back office requires a reference for it; with
    // Field::none they are dropped.
    const std::optional<PaymentMethod> tender = m_checkout.activePaymentMethod();
    return tender && tender->requireReference ? Field::reference : Field::none;
}

void CheckoutEntry::selectField(Field field)
{
    m_active = field;
    // Only the cash fields start over after a tap; a reference text goes on from where it stood.
    if (field == Field::cashUsd || field == Field::cashKhr)
        m_replace = true;
}

void CheckoutEntry::applyQuickCash(bool riel, double amount)
{
    // The amount goes to the checkout as a number and the texts are set beside it, so it is not
    // parsed back from rounded text and listeners get one notification, not two.
    m_checkout.applyQuickCash(riel ? Checkout::CashCurrency::khr : Checkout::CashCurrency::usd, amount);
    m_usd = riel ? QStringLiteral("0.00") : fixed(amount, 2);
    m_khr = riel ? fixed(amount, 0) : QStringLiteral("0");
    m_replace = true;
}

void CheckoutEntry::selectFieldForTender()
{
    // Call after Checkout::setPaymentMethod: the field follows from the tender stored there, and
    // the cash texts from the amounts it reset.
    m_active = fieldForTender();
    m_usd = fixed(m_checkout.m_cashReceivedUsd, 2);
    m_khr = fixed(m_checkout.m_cashReceivedKhr, 0);
    m_replace = true;
}

bool CheckoutEntry::tab()
{
    if (m_checkout.m_paymentMethod != PaymentKind::cash)
        return false;
    // Any active field other than dollars leads to dollars, so the first Tab from elsewhere lands
    // there.
    m_active = m_active == Field::cashUsd ? Field::cashKhr : Field::cashUsd;
    m_replace = true;
    return true;
}

double CheckoutEntry::amountOf(const QString& cashText)
{
    QString text = cashText.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // An empty or unreadable text becomes 0, so the checkout does not keep the amount of an
    // earlier text.
    bool ok = false;
    const double amount = text.toDouble(&ok);
    return ok ? amount : 0;
}

// Points at the live text, so callers edit it in place and then call store. Null means the field
// has no text, and callers must stop there.
QString* CheckoutEntry::textOf(Field field)
{
    switch (field) {
    case Field::cashUsd: return &m_usd;
    case Field::cashKhr: return &m_khr;
    case Field::cardName: return &m_checkout.m_cardName;
    case Field::cardSuffix: return &m_cardSuffix;
    case Field::approvalCode: return &m_approval;
    case Field::qrRef: return &m_qrRef;
    case Field::reference: return &m_reference;
    case Field::membership:
    case Field::none: break;
    }
    return nullptr;
}

// The reference texts go straight into the checkout, without a notification.
void CheckoutEntry::store(Field field)
{
    switch (field) {
    case Field::cardSuffix: m_checkout.m_cardSuffix = m_cardSuffix; break;
    case Field::approvalCode: m_checkout.m_approvalCode = m_approval; break;
    case Field::qrRef: m_checkout.m_qrRef = m_qrRef; break;
    case Field::reference: m_checkout.m_transactionRef = m_reference; break;
    case Field::cashUsd:
    case Field::cashKhr: writeCash(field); break;
    // The cardholder name needs no copying, since textOf hands out the checkout's own string.
    default: break;
    }
}

void CheckoutEntry::writeCash(Field field)
{
    if (field == Field::cashUsd)
        m_checkout.setCashReceivedUSD(amountOf(m_usd));
    else
        m_checkout.setCashReceivedKHR(amountOf(m_khr));
}

void CheckoutEntry::updateBuffer(const QString& key)
{
    // A point has a meaning in the dollar field only: riel are whole, and appendDigit refuses it
    // for the references.
    const bool point = key == QLatin1String(".");
    if (!point && !isDigit(key))
        return;
    switch (m_active) {
    case Field::cashUsd:
        // A point typed first becomes "0." so that the text still reads as a number.
        if (m_replace) {
            m_usd = point ? QStringLiteral("0.") : key;
            m_replace = false;
        } else if (const qsizetype dot = m_usd.indexOf(QLatin1Char('.')); point) {
            // A second point is ignored.
            if (dot < 0)
                m_usd += key;
        } else if (dot < 0 || m_usd.size() - dot - 1 < 2) {
            // At most two decimals: "12.5" has one and takes another digit, "12.50" has two and
            // refuses it.
            m_usd += key;
        }
        writeCash(Field::cashUsd); // also when the key was refused
        return;
    case Field::cashKhr:
        if (point)
            return;
        if (m_replace) {
            m_khr = key;
            m_replace = false;
        } else {
            m_khr += key;
        }
        writeCash(Field::cashKhr);
        return;
    // A full text refuses further digits; it does not shift the earlier ones out.
    case Field::cardSuffix: appendDigit(m_cardSuffix, key, 4); break;
    case Field::approvalCode: appendDigit(m_approval, key, 6); break;
    case Field::qrRef: appendDigit(m_qrRef, key, 0); break;
    case Field::reference: appendDigit(m_reference, key, 0); break;
    default: return;
    }
    store(m_active);
}

void CheckoutEntry::deleteChar()
{
    QString* text = textOf(m_active);
    if (!text)
        return;
    const bool cash = m_active == Field::cashUsd || m_active == Field::cashKhr;
    // Deleting means the cashier is correcting the shown amount, so the next digit must extend it:
    // "12.50" becomes "12.5", and a 5 then makes "12.55".
    if (cash)
        m_replace = false;
    text->chop(1);
    if (cash && text->isEmpty()) {
        *text = QStringLiteral("0");
        // The 0 is only a placeholder; without the flag the next digit 5 would read "05".
        m_replace = true;
    }
    store(m_active);
}

void CheckoutEntry::clearBuffer() { clearField(m_active); }

void CheckoutEntry::clearField(Field field)
{
    QString* text = textOf(field);
    if (!text)
        return;
    if (field == Field::cashUsd || field == Field::cashKhr) {
        *text = QStringLiteral("0");
        m_replace = true;
    } else {
        text->clear();
    }
    store(field);
}

bool CheckoutEntry::typeNameCharacter(QChar character)
{
    // Plain A to Z only, so accented letters are refused too.
    const bool letter = (character >= QLatin1Char('a') && character <= QLatin1Char('z'))
        || (character >= QLatin1Char('A') && character <= QLatin1Char('Z'));
    if (m_active != Field::cardName || !(letter || character == QLatin1Char(' ')))
        return false;
    // Written straight into the checkout, so no store call follows and no notification goes out.
    m_checkout.m_cardName += character.toUpper();
    return true;
}
