#pragma once

#include "models/product_stock_item.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the cashier has done so far in the serial picker: the units offered (in the back office's
// order), how many are to be sold and which are chosen (in the order chosen). Units are told
// apart by their id. The count of chosen units never exceeds the target.
struct SerialSelection {
    QList<ProductStockItem> units;
    QList<ProductStockItem> chosen;
    int target = 1;
    QString query;

    // Offers the units that have a serial number not already on the cart (exact comparison).
    void offer(const QList<ProductStockItem>& fetched, const QStringList& excludedSerials);

    // The units whose serial or batch number holds the trimmed query, ignoring case.
    QList<ProductStockItem> filtered() const;
    bool isChosen(const ProductStockItem& unit) const;

    // A tap on a row: off when chosen; else on while there is room; with a target of one it
    // replaces the unit chosen; else nothing.
    void toggle(const ProductStockItem& unit);
    // A scanned or typed code: the unit whose serial equals it (ignoring case), else the first
    // whose serial holds it. True when a unit was chosen by it.
    bool submitCode(const QString& text);

    bool canLower() const { return target >= 2; }
    bool canRaise() const { return target < units.size(); }
    // Lowering below the number chosen drops the unit chosen last.
    void lower();
    void raise();
    bool isComplete() const { return chosen.size() == target; }
};
