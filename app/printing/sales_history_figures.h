#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// One item within a category group of the sales-history report.
struct ItemSaleRecord {
    QString name;
    double quantity = 0;
    double total = 0;
};

// One category of the report's items section; its items keep the order they were first met in.
struct CategorySalesGroup {
    QString name;
    double quantity = 0;
    double total = 0;
    QList<ItemSaleRecord> items;

    ItemSaleRecord& item(const QString& itemName);
};

// A count and a sum of order totals under one name (a tender or a service type).
struct SalesTally {
    QString name;
    int count = 0;
    double total = 0;
};

// What the catalogue tells about a line that names no category itself.
struct SalesHistoryCatalog {
    QHash<int, QString> categoryNames;  // category id -> name (the first category of an id)
    QHash<int, int> productCategoryIds; // product id -> its category id (the first product of an id)
};

// The figures of one sales-history report, read once from the back office's order maps. Sums are
// in the store's base currency. A voided order counts only in the voided figures; every other
// status is an invoice.
struct SalesHistoryFigures {
    enum Tender { cash, qr, card, memberCard, orderPass, tenderClasses };

    int invoiceCount = 0;
    double grossSales = 0;
    double totalDiscount = 0;
    double netSales = 0;
    int voidedCount = 0;
    double voidedTotal = 0;
    SalesTally tenders[tenderClasses];
    QList<SalesTally> otherMethods; // by their trimmed name, "Other" for none, first met first
    QList<SalesTally> serviceTypes; // by the text as stored, "Walk-in" for none, first met first
    QList<CategorySalesGroup> categories;
    double itemsQuantity = 0;
    double itemsTotal = 0;

    // withItems: whether the lines are read into category groups at all. A numeric key holding
    // another kind of value, or a line list that is not a list, throws RecordError.
    static SalesHistoryFigures compute(const QList<nlohmann::ordered_json>& orders, bool withItems,
                                       const SalesHistoryCatalog& catalog, const QString& uncategorized);

    static bool isVoided(const nlohmann::ordered_json& order);
    // The tender class of a "paymentMethod" text, or tenderClasses for any other method.
    static Tender tenderOf(const QString& paymentMethod);
};
