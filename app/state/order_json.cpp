#include "state/order_json.h"

#include "l10n/app_localizations.h"
#include "models/cart_item.h"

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
