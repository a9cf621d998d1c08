#pragma once

#include "models/money_format.h"
#include "models/tax_type.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

// The customer display's reading of one snapshot from the till: every member with its default
// when it is missing, null or of another type, and the display's own number texts made from the
// snapshot's formats (the display has no store to ask).
struct CustomerDisplayReading {
    struct Line {
        QString name;
        double qty = 1;
        double price = 0;
        double total = 0;
        QStringList modifiers;
        QString comment;
        QString itemDeductUnit;
    };

    bool isDarkMode = false;
    QString selectedLanguage = QStringLiteral("km");
    QString storeName = QStringLiteral("KIRRALO");
    QString storePhone;
    std::optional<QString> storeLogo;
    MoneyFormat money;
    QList<Line> items;
    double subTotal = 0, discountAmount = 0, loyaltyPointsDiscountAmount = 0, taxAmount = 0, totalAmount = 0;
    double cashReceived = 0, changeReturn = 0;
    int loyaltyPointsRedeemed = 0;
    bool enableTax = true;
    double taxPercentage = 10;
    TaxType taxType = TaxType::exclusive;
    bool isCheckoutActive = false, isPaymentSuccess = false, isLoadingAbaQr = false;
    QString paymentMethod = QStringLiteral("Cash");
    std::optional<QString> selectedQrCurrency; // else the snapshot's currencyCode, else none
    std::optional<QString> abaQrString;

    static CustomerDisplayReading fromJson(const nlohmann::ordered_json& snapshot);

    QString formatPrice(double amount) const;
    // A base-currency amount converted and written in the other currency.
    QString formatSecondaryPrice(double amount) const;
    static QString formatQty(double quantity);
    // "Tax (7.5% Incl)" with the translated word for tax.
    QString taxLabel(const QString& taxWord) const;
    // The QR code is asked for in riel (the selected QR currency, else the base currency).
    bool qrCurrencyIsRiel() const;
};
