#pragma once

#include <QString>

class Checkout;
class PosState;

// What the cashier is typing in one opening of the checkout dialog: which field receives keys,
// the texts the fields show, and the rules each field types by (characters, limits, how a cash
// text becomes an amount). Every key is written through to the checkout at once: the cash texts
// through its setters (which notify), the reference texts straight into its fields. The dialog
// makes one at opening and drops it at closing; the keypads and the physical keys call it.
class CheckoutEntry {
public:
    enum class Field { cashUsd, cashKhr, cardName, cardSuffix, approvalCode, qrRef, reference, membership, none };

    // The opening: texts from the prefilled cash and the checkout's stored references, and the
    // field the tender types into. Call after Checkout::prepareCheckout.
    explicit CheckoutEntry(PosState& state);

    Field activeField() const { return m_active; }
    bool replacesOnNextKey() const { return m_replace; }
    QString usdText() const { return m_usd; }
    QString khrText() const { return m_khr; }
    QString cardSuffixText() const { return m_cardSuffix; }
    QString approvalCodeText() const { return m_approval; }
    QString qrRefText() const { return m_qrRef; }
    QString referenceText() const { return m_reference; }

    // A tap on a field; a cash field's next digit replaces its text.
    void selectField(Field field);
    // After a tender tab: the field of the new tender's type. A tab empties the checkout's cash,
    // so the cash texts read zero again rather than show what no longer counts.
    void selectFieldForTender();
    // Tab moves between the two cash fields, with the tender "Cash" only; false when not handled.
    bool tab();

    // One key of the numeric pad: "0" to "9" or ".".
    void updateBuffer(const QString& key);
    void deleteChar();
    void clearBuffer();
    // A field's own clear button: as clearBuffer for that field, the active field unchanged.
    void clearField(Field field);
    // A quick-cash tap: the whole payment in that currency, the other text "0"; the next digit
    // replaces the amount.
    void applyQuickCash(bool riel, double amount);
    // A letter or a blank for the cardholder name, written in upper case; false when refused
    // (another field is active, or not a letter A to Z or a blank).
    bool typeNameCharacter(QChar character);

    // A cash text as an amount: "12." reads 12, an unreadable text 0.
    static double amountOf(const QString& cashText);

private:
    Field fieldForTender() const;
    Field baseCashField() const;
    void writeCash(Field field);
    QString* textOf(Field field);
    void store(Field field);

    PosState& m_state;
    Checkout& m_checkout;
    Field m_active = Field::none;
    bool m_replace = true;
    QString m_usd;
    QString m_khr;
    QString m_cardSuffix;
    QString m_approval;
    QString m_qrRef;
    QString m_reference;
};
