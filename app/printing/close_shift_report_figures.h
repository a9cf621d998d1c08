#pragma once

#include "models/currency_code.h"
#include "models/membership_transaction.h"
#include "models/shift.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// What a close-shift report adds up: the tenders of the shift's invoiced orders and of the
// membership movements around it, the items sold by category, and the cash the drawer should
// hold against what was counted. Amounts are added as the back office gives them and count as
// base-currency amounts.
struct CloseShiftFigures {
    struct Tally {
        int count = 0;
        double amount = 0;
        void add(double value)
        {
            ++count;
            amount += value;
        }
    };
    struct Product {
        QString name;
        double qty = 0;
        double discount = 0;
        double total = 0;
    };
    struct Group {
        QString categoryName;
        QList<Product> products; // largest quantity first
        double totalQty = 0;
        double totalDiscount = 0;
        double totalAmount = 0;
    };
    // The groups flattened for the item pages.
    struct Row {
        enum class Kind { categoryHeader, product, categoryTotal };
        Kind kind = Kind::product;
        QString name;
        double qty = 0;
        double discount = 0;
        double total = 0;
    };

    // What the figures are made from.
    struct Input {
        Shift shift;
        QList<nlohmann::ordered_json> orders; // the shift's orders, of any status
        QList<MembershipTransaction> transactions;
        double countedUsd = 0;
        double countedKhr = 0;
        CurrencyCode baseCurrency = CurrencyCode::usd;
        double exchangeRate = 0; // riel per dollar
        QDateTime now;           // business time; the window's end while the shift is open
        QString uncategorisedLabel;
        // The category name of an order line (productId, productName, unitPrice); none when the
        // product or its category is unknown here.
        std::function<std::optional<QString>(int, const QString&, double)> categoryOf;
    };

    Tally cash, card, qr, membershipCard, orderPass;
    QList<QPair<QString, Tally>> otherTenders; // in the order first met
    Tally invoiceDiscount;
    Tally registration, topUp, withdrawal;
    QList<Group> groups; // by category name
    double grandQty = 0;
    double grandDiscount = 0;
    double grandTotal = 0;
    QList<Row> rows;

    CurrencyCode baseCurrency = CurrencyCode::usd;
    double exchangeRate = 0;
    double openingUsd = 0; // the float as counted at opening
    double openingKhr = 0;
    double countedUsd = 0; // the cash as counted at closing
    double countedKhr = 0;
    double openingTotal = 0;
    double expectedCash = 0; // drawerCash's, with the movements' cash as membershipCash counts it
    double countedTotal = 0;
    double difference = 0;

    // A shift's drawer in the base currency: the float, the cash it should hold (the float, the
    // cash sales the back office books to the shift and the cash of the shift's own card
    // movements) and the cash counted. The close form, the shift details and the report each
    // show this one figure.
    struct DrawerCash {
        double opening = 0;
        double expected = 0;
        double counted = 0;
        double difference() const { return counted - expected; }
    };
    // Riel turn into dollars (on a dollar base) only at a rate above 0; on a riel base the
    // shift's cashSales is the riel figure.
    static DrawerCash drawerCash(const Shift& shift, double membershipCash, double countedUsd, double countedKhr,
                                 CurrencyCode baseCurrency, double exchangeRate);

    bool isUsdBase() const { return baseCurrency == CurrencyCode::usd; }
    // A base-currency amount in dollars (0 without a rate) and in riel.
    double toUsd(double amount) const;
    double toKhr(double amount) const;
    // Every tender: the five and the others.
    Tally allTenders() const;

    // Throws RecordError when an order holds a value of the wrong type. Logs each membership
    // movement it takes or skips: it counts registrations, top-ups and withdrawals; a card
    // payment or a type it does not know is none of them.
    static CloseShiftFigures compute(const Input& input);
    // What the input's membership movements put into the drawer (top-ups and registrations in
    // cash, less withdrawals), counted as compute() counts them, without its log lines; the
    // orders are not read.
    static double membershipCash(const Input& input);
};
