#include "state/order_json.h"

#include "l10n/app_localizations.h"
#include "models/cart_item.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
using Json = OrderJson::Json;

bool beyondAnyAmount(double value) { return !std::isfinite(value) || std::abs(value) > JsonRead::largestReal; }

// A quantity a line (or a modifier's row, which may carry none) can be sold in.
bool saleQuantity(double quantity, bool modifier)
{
    return !beyondAnyAmount(quantity) && (quantity > 0 || (modifier && quantity == 0));
}

bool salePrice(double price) { return !beyondAnyAmount(price) && price >= 0; }

QString saleValueText(double value) { return QString::number(value, 'g', 12); }

[[noreturn]] void refuseRows(std::size_t rows)
{
    throw OrderJson::NotASale(::tr(QStringLiteral("order_too_many_lines"))
                                  .replace(QStringLiteral("{count}"), QString::number(rows))
                                  .replace(QStringLiteral("{most}"), QString::number(OrderJson::mostSaleRows))
                                  .toStdString());
}

[[noreturn]] void refuseLine(const char* key, const QString& name, const char* placeholder, double value)
{
    QString said = ::tr(QString::fromLatin1(key));
    said.replace(QStringLiteral("{name}"), name.trimmed());
    said.replace(QString::fromLatin1(placeholder), saleValueText(value));
    throw OrderJson::NotASale(said.toStdString());
}

void refuseQuantity(const QString& name, double quantity)
{
    refuseLine("order_line_quantity_not_a_sale", name, "{quantity}", quantity);
}

void refusePrice(const QString& name, double price)
{
    refuseLine("order_line_price_not_a_sale", name, "{price}", price);
}

// A number the row holds under `key`; none for an absent value or one of another kind.
std::optional<double> saleNumberIn(const Json& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}
} // namespace

void OrderJson::requireSale(const Json& orderItems)
{
    if (!orderItems.is_array())
        return;
    if (orderItems.size() > mostSaleRows)
        refuseRows(orderItems.size());
    for (const Json& row : orderItems) {
        if (!row.is_object())
            continue;
        // The name is read only where a quantity of 0 asks whether the row is a modifier's.
        const auto written = [&row] { return textOf(row, "productName").value_or(QString()); };
        const auto shown = [&written] {
            const QString name = written();
            return isModifierRow(name) ? modifierName(name) : name;
        };
        if (const std::optional<double> quantity = saleNumberIn(row, "quantity");
            quantity && !saleQuantity(*quantity, *quantity == 0 && isModifierRow(written())))
            refuseQuantity(shown(), *quantity);
        if (const std::optional<double> price = saleNumberIn(row, "unitPrice"); price && !salePrice(*price))
            refusePrice(shown(), *price);
    }
}

void OrderJson::requireSale(const QList<CartItem>& lines)
{
    // Written, the cart would make an order no till reads back.
    std::size_t rows = 0;
    for (const CartItem& line : lines)
        rows += 1 + std::size_t(line.selectedModifiers.size());
    if (rows > mostSaleRows)
        refuseRows(rows);
    for (const CartItem& line : lines) {
        if (!saleQuantity(line.quantity, false))
            refuseQuantity(line.product.name, line.quantity);
        if (!salePrice(line.product.price))
            refusePrice(line.product.name, line.product.price);
        for (const CartItemModifier& modifier : line.selectedModifiers) {
            if (!salePrice(modifier.price))
                refusePrice(modifier.name, modifier.price);
        }
    }
}

bool OrderJson::isSale(const QList<CartItem>& lines)
{
    try {
        requireSale(lines);
        return true;
    } catch (const NotASale&) {
        return false;
    }
}

namespace {
// Quantities closer than this are the same: they come as doubles from either side.
constexpr double sameQuantity = 1e-9;

// One line of a list: its rows (the line's, then its option rows), what it is, and how many.
struct Line {
    Json group;
    std::string identity;
    double quantity = 0;
};

QList<Line> linesByIdentity(const Json& rows)
{
    QList<Line> lines;
    for (const Json& group : OrderJson::lineGroups(rows)) {
        const Json key = OrderJson::rowKey(group[0]);
        const double quantity = key.size() > 2 && key[2].is_number() ? key[2].get<double>() : 1.0;
        lines.append({group, OrderJson::lineIdentity(group).dump(), quantity});
    }
    return lines;
}

std::optional<double> printedOf(const Json& row)
{
    const auto it = row.is_object() ? row.find("printedQuantity") : row.end();
    if (!row.is_object() || it == row.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// `group` (a line's document rows) at `quantity`: its option rows that carry the line's
// quantity (as the cart writes them) go with it.
Json atQuantity(const Json& group, double quantity, std::optional<double> printed)
{
    Json out = Json::array();
    const double was = OrderJson::numberOr(group[0], "quantity", 1.0);
    for (std::size_t i = 0; i < group.size(); ++i) {
        Json row = group[i];
        const auto held = row.find("quantity");
        const bool ofTheLine =
            i == 0 || (held != row.end() && held->is_number() && std::abs(held->get<double>() - was) < sameQuantity);
        if (ofTheLine && std::abs(quantity - was) > sameQuantity)
            row["quantity"] = quantity;
        if (i == 0 && printed)
            row["printedQuantity"] = *printed;
        out.push_back(std::move(row));
    }
    return out;
}

Json documentRows(const Json& group)
{
    Json out = Json::array();
    for (const Json& row : group)
        out.push_back(OrderJson::documentRow(row));
    return out;
}

// What the till did to one line from base: the k-th line of an identity in base beside the
// k-th in mine (either may be missing).
struct Change {
    const Line* before = nullptr;
    const Line* own = nullptr;
    double delta = 0;
    bool done = false;
};
} // namespace

OrderJson::Json OrderJson::lineIdentity(const Json& group)
{
    Json identity = Json::array();
    for (const Json& row : group) {
        Json key = rowKey(row);
        if (key.is_array() && key.size() > 2)
            key.erase(2);
        identity.push_back(std::move(key));
    }
    return identity;
}

OrderJson::Json OrderJson::rebaseLines(const Json& theirs, const Json& base, const Json& mine)
{
    const QList<Line> was = linesByIdentity(base);
    const QList<Line> wanted = linesByIdentity(mine);
    const QList<Line> now = linesByIdentity(theirs);

    // The k-th line of an identity in base is the k-th in mine and in theirs.
    std::map<std::string, std::vector<Change>> changes;
    std::map<std::string, std::size_t> seen;
    for (const Line& line : was)
        changes[line.identity].push_back({&line, nullptr, -line.quantity});
    for (const Line& line : wanted) {
        std::vector<Change>& of = changes[line.identity];
        const std::size_t k = seen[line.identity]++;
        if (k < of.size()) {
            of[k].own = &line;
            of[k].delta += line.quantity;
        } else {
            of.push_back({nullptr, &line, line.quantity});
        }
    }

    struct Out {
        std::string identity;
        Json rows;
        double quantity;
        std::optional<double> printed;
    };
    std::vector<Out> out;
    std::map<std::string, double> unmade; // quantities the till took off that no line had left
    seen.clear();
    for (const Line& line : now) {
        const std::size_t k = seen[line.identity]++;
        const auto of = changes.find(line.identity);
        if (of == changes.end() || k >= of->second.size()) {
            out.push_back({line.identity, documentRows(line.group), line.quantity, printedOf(line.group[0])});
            continue;
        }
        Change& change = of->second[k];
        change.done = true;
        const double quantity = line.quantity + change.delta;
        if (quantity < 0)
            unmade[line.identity] += quantity;
        // What the kitchen holds of the line is not known from base (which keeps no printed
        // quantity): the least it can be is taken, so that a line is sent to the kitchen again
        // rather than never. A till that took quantity off took at most that much printed with it.
        const std::optional<double> ownPrinted = change.own ? printedOf(change.own->group[0]) : std::nullopt;
        const std::optional<double> theirPrinted = printedOf(line.group[0]);
        std::optional<double> printed;
        if (ownPrinted || theirPrinted)
            printed = std::max({0.0, ownPrinted.value_or(0), theirPrinted.value_or(0) - std::max(0.0, -change.delta)});
        out.push_back({line.identity, change.own ? change.own->group : documentRows(line.group),
                       std::max(0.0, quantity), printed});
    }
    // Lines the till added, or raised where the other till took them out.
    for (const Line& line : wanted) {
        for (Change& change : changes[line.identity]) {
            if (change.own != &line || change.done || change.delta <= sameQuantity)
                continue;
            change.done = true;
            std::optional<double> printed = printedOf(line.group[0]);
            if (printed && change.before)
                printed = std::max(0.0, *printed - change.before->quantity);
            out.push_back({line.identity, line.group, change.delta, printed});
        }
    }
    // Lines of base the till took quantity off that the other till no longer has as such: the
    // rest comes off the other lines of the same identity, the last first.
    for (auto& [identity, list] : changes) {
        for (const Change& change : list) {
            if (!change.done && change.delta < 0)
                unmade[identity] += change.delta;
        }
    }
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        double& left = unmade[it->identity];
        const double taken = std::min(it->quantity, -left);
        if (taken > 0) {
            it->quantity -= taken;
            left += taken;
        }
    }

    Json rows = Json::array();
    for (const Out& line : out) {
        if (line.quantity <= sameQuantity)
            continue;
        for (Json& row : atQuantity(line.rows, line.quantity, line.printed))
            rows.push_back(std::move(row));
    }
    return rows;
}

bool OrderJson::holdsChange(const Json& current, const Json& base, const Json& mine)
{
    const auto totals = [](const Json& rows) {
        std::map<std::string, double> of;
        for (const Line& line : linesByIdentity(rows))
            of[line.identity] += line.quantity;
        return of;
    };
    const std::map<std::string, double> before = totals(base);
    const std::map<std::string, double> after = totals(mine);
    const std::map<std::string, double> now = totals(current);
    const auto quantity = [](const std::map<std::string, double>& of, const std::string& identity) {
        const auto it = of.find(identity);
        return it == of.end() ? 0.0 : it->second;
    };
    bool changed = false;
    std::map<std::string, double> identities = before;
    identities.insert(after.begin(), after.end());
    for (const auto& [identity, unused] : identities) {
        const double was = quantity(before, identity);
        const double wanted = quantity(after, identity);
        const double is = quantity(now, identity);
        if (wanted > was + sameQuantity && is < wanted - sameQuantity)
            return false; // fewer than it raised the line to
        if (wanted < was - sameQuantity && is > wanted + sameQuantity)
            return false; // more than it left of the line
        changed = changed || std::abs(wanted - was) > sameQuantity;
    }
    return changed;
}
