/*
 * Filters fetched stock units down to those on offer and keeps the chosen list within the target
 * while the cashier taps, scans or changes the quantity. toggle and submitCode check for room
 * before they append, and lower trims the list after the target falls.
 */
#include "state/active_order/serial_selection.h"

namespace {
bool hasSerial(const ProductStockItem& unit) { return unit.serialNumber && !unit.serialNumber->isEmpty(); }
} // namespace

void SerialSelection::offer(const QList<ProductStockItem>& fetched, const QStringList& excludedSerials)
{
    units.clear();
    for (const ProductStockItem& unit : fetched) {
        if (hasSerial(unit) && !excludedSerials.contains(*unit.serialNumber))
            units.append(unit);
    }
}

QList<ProductStockItem> SerialSelection::filtered() const
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return units;
    QList<ProductStockItem> shown;
    for (const ProductStockItem& unit : units) {
        if (unit.serialNumber.value_or(QString()).toLower().contains(needle)
            || unit.lotBatchNumber.value_or(QString()).toLower().contains(needle))
            shown.append(unit);
    }
    return shown;
}

bool SerialSelection::isChosen(const ProductStockItem& unit) const
{
    for (const ProductStockItem& c : chosen)
        if (c.id == unit.id)
            return true;
    return false;
}

void SerialSelection::toggle(const ProductStockItem& unit)
{
    for (int i = 0; i < chosen.size(); ++i) {
        if (chosen.at(i).id == unit.id) {
            chosen.removeAt(i);
            return;
        }
    }
    // With a target of 3, a third unit is appended and a fourth tap changes nothing.
    if (chosen.size() < target)
        chosen.append(unit);
    else if (target == 1)
        chosen = {unit};
}

bool SerialSelection::submitCode(const QString& text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return false;
    const ProductStockItem* found = nullptr;
    for (const ProductStockItem& unit : units) {
        if (unit.serialNumber.value_or(QString()).compare(code, Qt::CaseInsensitive) == 0) {
            found = &unit;
            break;
        }
    }
    // Reached without an exact match only, so code 12 picks serial 12 even when 512 stands earlier
    // in the list.
    for (int i = 0; !found && i < units.size(); ++i) {
        if (units.at(i).serialNumber.value_or(QString()).contains(code, Qt::CaseInsensitive))
            found = &units.at(i);
    }
    // A repeated scan ends here with false and leaves the query as typed.
    if (!found || isChosen(*found) || chosen.size() >= target)
        return false;
    chosen.append(*found);
    query.clear();
    return true;
}

void SerialSelection::lower()
{
    if (!canLower())
        return;
    --target;
    // One removal is enough because the target fell by one: 3 chosen at target 3 become 2 at
    // target 2.
    if (chosen.size() > target)
        chosen.removeLast();
}

void SerialSelection::raise()
{
    if (canRaise())
        ++target;
}
