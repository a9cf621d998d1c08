#pragma once

#include "models/currency_code.h"
#include "models/membership_card.h"
#include "models/payment_kind.h"
#include "models/payment_method.h"
#include "models/stored_word.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class PosState;

// Checkout: the tender of the order being paid and what the cashier has entered for it. The
// checkout dialog writes here as the cashier types, not on confirmation, so a cancelled checkout
// finds its tender, amounts and references again; a completed sale empties them through the
// cart's clear, which leaves the tender itself selected for the next sale. The order push and the
// move of a whole order write `paymentMethod` into the order. Its fields are read by anyone and
// changed only by its own operations (and, as typed, by the dialog's entry).
class Checkout : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Checkout)
public:
    explicit Checkout(PosState& state);

    // ---- Tender (checkout_tenders.cpp) -----------------------------------------------------
    // The tender: a system tender by its kind, any other tender by its name; cash until chosen.
    const StoredWord<PaymentKind>& paymentMethod() const { return m_paymentMethod; }
    // The checkout dialog is open; the sale screen's code reader keeps out of its typing.
    bool isCheckoutActive() const { return m_isCheckoutActive; }
    // Set by the dialog's opening and closing. Notifies.
    void setCheckoutActive(bool active);
    // A customer's membership card recognised by a scan: the tender, with the holder's name and
    // the card number the payment shows.
    const std::optional<MembershipCard>& scannedMembershipCard() const { return m_scannedMembershipCard; }
    // The card read is not one that pays (refused, or found by a search only). Notifies when
    // there was one.
    void forgetScannedCard();
    // The sale just paid, while the sale screen shows it as paid (its success dialog, or a few
    // seconds without one), for the customer display; none otherwise.
    struct PaidSale {
        double amount = 0; // in the base currency
        StoredWord<PaymentKind> paymentMethod = PaymentKind::cash;
        CurrencyCode qrCurrency = CurrencyCode::usd; // of a QR payment's code
    };
    const std::optional<PaidSale>& paidSale() const { return m_paidSale; }
    bool isPaymentSuccess() const { return m_paidSale.has_value(); }
    // The sale screen shows `sale` as paid, then no longer. Each notifies.
    void showPaidSale(const PaidSale& sale);
    void endPaidSale();

    // One tile of the checkout dialog's tender row. `model` is absent for the built-in tiles.
    struct TenderTab {
        StoredWord<PaymentKind> key;
        QString name;
        QString label; // what the tile reads: shownTenderName of its key and name
        QString type;
        QString icon;
        QString colorHex;
        std::optional<PaymentMethod> model;
    };

    static StoredWord<PaymentKind> tenderKey(const PaymentMethod& method);
    // A tender as the cashier reads it, from its key and name: "ABA KHQR" for the QR tender, the
    // membership card and the built-in words ("Cash", "Card") in the cashier's language, any name
    // the back office gave a tender as written.
    static QString shownTenderName(const StoredWord<PaymentKind>& key, const QString& name);
    // The same for an order's "paymentMethod", which is both key and name.
    static QString shownTenderName(const QString& paymentMethod);
    // The tender a key stands for: a match by name or code wins over one by type anywhere in
    // the list; "KHQR" and "member card" find the QR and membership types. None for no match.
    static std::optional<PaymentMethod> resolveTender(const QList<PaymentMethod>& methods, const QString& key);
    std::optional<PaymentMethod> activePaymentMethod() const;
    // The tender row: the active tenders the settings allow, else the built-in tiles.
    QList<TenderTab> tenderTabs() const;
    bool isSelected(const TenderTab& tab) const;

    // Selects a tender; the amounts and the reference typed for the previous one are dropped.
    // Notifies.
    void setPaymentMethod(const StoredWord<PaymentKind>& key);

    // ---- Amounts and references (checkout_amounts.cpp) --------------------------------------
    double cashReceivedUsd() const { return m_cashReceivedUsd; }
    double cashReceivedKhr() const { return m_cashReceivedKhr; }
    double cashReceived() const { return m_cashReceived; } // both together in the base currency, unrounded
    // Written as typed by the dialog's entry, without a notification; read by the sale completion.
    const QString& cardName() const { return m_cardName; }
    const QString& cardSuffix() const { return m_cardSuffix; }     // last four digits of a bank card
    const QString& approvalCode() const { return m_approvalCode; } // of the card terminal
    const QString& qrRef() const { return m_qrRef; }
    const QString& transactionRef() const { return m_transactionRef; } // of other tenders (slip or transfer number)
    // The gateway's transaction the QR payment was confirmed by: the sale's QR reference. No
    // notification.
    void setQrReference(const QString& transactionId) { m_qrRef = transactionId; }
    // Currency of the KHQR code; set to the base currency at each opening.
    CurrencyCode selectedQrCurrency() const { return m_selectedQrCurrency; }

    // Each stores its part and recomputes cashReceived; notifies.
    void setCashReceivedUSD(double amount);
    void setCashReceivedKHR(double amount);
    void setSelectedQrCurrency(CurrencyCode currency); // notifies

    // An amount in the base currency and the same in the other one (0 with a rate that is not
    // positive).
    struct DualAmount {
        double base = 0;
        double secondary = 0;
    };
    DualAmount amountDue() const;
    DualAmount cashReceivedAmount() const;
    // Cash received minus the total: negative while the cash is short.
    double changeReturn() const;
    DualAmount change() const;
    // What is still missing of the total; 0 once the cash covers it.
    DualAmount remaining() const;
    // A base-currency amount in the other currency.
    double toSecondary(double baseAmount) const;
    // The total in either currency (the KHQR amount).
    double totalInCurrency(CurrencyCode currency) const;

    using CashCurrency = CurrencyCode;
    // Amounts to offer as one-tap cash for the total, ascending, each once.
    QList<double> quickCashAmounts(CashCurrency currency) const;
    // The same for an amount due already in that currency.
    static QList<double> quickCashFor(CashCurrency currency, double due);
    // A quick-cash tap: the whole payment in that currency, the other part 0. Notifies.
    void applyQuickCash(CashCurrency currency, double amount);

    // Opening the dialog: a disabled card or membership tender falls back to cash, the total is
    // prefilled in the base currency, and the KHQR currency becomes the base currency. Notifies.
    void prepareCheckout();

    // ---- Proceeding (checkout_amounts.cpp) ------------------------------------------------
    enum class ProceedBlock { none, cashShort, referenceMissing, membershipCardCannotPay };
    struct ProceedCheck {
        bool allowed = true;
        ProceedBlock block = ProceedBlock::none;
        QString labelKey; // the proceed button's text key
        // A QR sale completed by hand, not by the gateway poll: the status must be checked
        // once more, or a supervisor must approve, before it counts as paid.
        bool needsGatewayConfirmation = false;
    };
    // The one rule the proceed button and the Enter key both follow.
    ProceedCheck proceedCheck() const;
    bool canProceed() const { return proceedCheck().allowed; }

    // Forgets the cash amounts and the card, QR and reference texts of one payment; the tender,
    // the KHQR currency and the scanned card stay. No notification: the cart's clear sends it.
    void clearPaymentEntry();

    // The membership payment of the sale: set just before completion, cleared by the cart clear;
    // the balance is set once more to the card's new balance after the charge.
    const std::optional<QString>& membershipCardNumber() const { return m_membershipCardNumber; }
    const std::optional<double>& membershipOldBalance() const { return m_membershipOldBalance; }
    const std::optional<double>& membershipPaidAmount() const { return m_membershipPaidAmount; }
    const std::optional<double>& membershipBalance() const { return m_membershipBalance; }
    void setMembershipCardPayment(const QString& cardNumber, double balanceAfter, double balanceBefore, double paid)
    {
        m_membershipCardNumber = cardNumber;
        m_membershipBalance = balanceAfter;
        m_membershipOldBalance = balanceBefore;
        m_membershipPaidAmount = paid;
    }
    // `shownBalance` stays for the success screen: the card's new balance after a charge.
    void clearMembershipCardPayment(std::optional<double> shownBalance = std::nullopt)
    {
        m_membershipCardNumber.reset();
        m_membershipOldBalance.reset();
        m_membershipPaidAmount.reset();
        m_membershipBalance = shownBalance;
    }
    // The card's charge landed: its new balance is shown, and the card read is spent. No
    // notification: the completion's close of the cart sends it.
    void takeCardCharge(std::optional<double> newBalance)
    {
        m_membershipBalance = newBalance;
        m_scannedMembershipCard.reset();
    }

    // ---- Membership card at checkout (checkout_membership.cpp) ----------------------------
    // A card is looked up by the membership part (Membership::findCard); only one found by its
    // own code is accepted here.
    // The card becomes the sale's tender card and the membership card its tender; the payment
    // shows the holder's name and only the last four characters of the number. Notifies.
    void acceptMembershipCard(const MembershipCard& card, const QString& holderName);
    // The card's holder as the cashier reads it: the name, else "Customer #" and the id.
    static QString holderNameOf(const MembershipCard& card);
    // A card read for this sale that cannot pay its total (it cannot transact or is short).
    bool membershipCardCannotPay() const;

    void notify() { emit changed(); }

signals:
    void changed();

private:
    void updateTotalCashReceived();
    ProceedBlock tenderBlock() const;
    bool isTenderAllowed(PaymentKind kind) const;
    CurrencyCode baseCurrency() const;
    double exchangeRate() const;

    // The dialog's entry writes what is typed straight in (checkout_entry.h); tests plant a
    // checkout through CheckoutSeed (tests/support/checkout_seed.h).
    friend class CheckoutEntry;
    friend class CheckoutSeed;

    PosState& m_state;
    StoredWord<PaymentKind> m_paymentMethod = PaymentKind::cash;
    bool m_isCheckoutActive = false;
    std::optional<MembershipCard> m_scannedMembershipCard;
    std::optional<PaidSale> m_paidSale;
    double m_cashReceivedUsd = 0;
    double m_cashReceivedKhr = 0;
    double m_cashReceived = 0;
    QString m_cardName;
    QString m_cardSuffix;
    QString m_approvalCode;
    QString m_qrRef;
    QString m_transactionRef;
    CurrencyCode m_selectedQrCurrency = CurrencyCode::usd;
    std::optional<QString> m_membershipCardNumber;
    std::optional<double> m_membershipOldBalance;
    std::optional<double> m_membershipPaidAmount;
    std::optional<double> m_membershipBalance;
};
