/*
 * Turns back-office order maps into the sums, tallies and category groups that a sales report
 * prints. One pass over the orders adds up the invoice and voided figures and spreads the invoice
 * totals over service types and tenders; an optional second pass reads the order lines into
 * category groups and their items. Both passes ask isVoided(), so a voided order stays out of the
 * invoice tallies and the items alike. The finders return references into growing lists, so a
 * result must be used before the same list gets another entry.
 */
#include "printing/sales_history_figures.h"

#include "models/json_read.h"
#include "models/order_status.h"
#include "models/payment_kind.h"

namespace {
using Json = nlohmann::ordered_json;

double amount(const Json& object, JsonKeys keys, double fallback = 0)
{
    return JsonRead::real(object, keys).value_or(fallback);
}

SalesTally& tally(QList<SalesTally>& list, const QString& name)
{
    for (SalesTally& t : list)
        if (t.name == name)
            return t;
    list.append({name, 0, 0});
    return list.last();
}

QString firstNonEmpty(std::initializer_list<QString> candidates)
{
    for (const QString& c : candidates)
        if (!c.isEmpty())
            return c;
    return {};
}

QString textIfText(const Json& object, const char* key)
{
    // An absent or blank value comes back empty, which makes firstNonEmpty() move on to the next
    // key.
    return JsonRead::text(object, {key}, JsonRead::Mode::lenient).value_or(QString()).trimmed();
}

// The category name a line's own keys, its product map or the catalogue give; empty when none.
QString categoryOf(const Json& line, const SalesHistoryCatalog& catalog)
{
    QString name = firstNonEmpty({textIfText(line, "category"), textIfText(line, "categoryName")});
    if (!name.isEmpty())
        return name;

    const Json* product = JsonRead::find(line, {"product"});
    if (product && !product->is_object())
        product = nullptr;
    if (product) {
        const Json* category = JsonRead::find(*product, {"category"});
        // A category map settles the product's answer: if its name is empty, the product's
        // categoryName and categoryId are not tried, and the search goes on with the product id.
        if (category && category->is_object())
            name = JsonRead::anyText(*category, {"name"}, true).value_or(QString());
        else if (const auto text = JsonRead::anyText(*product, {"categoryName", "category"}, true))
            name = *text;
        else if (const auto id = JsonRead::cutWhole(*product, {"categoryId"}))
            name = catalog.categoryNames.value(*id).trimmed();
        if (!name.isEmpty())
            return name;
    }

    // Last resort, by id: the line's own productId wins over the id inside the product map. A
    // category id without a name gives an empty text, which compute() files under the
    // uncategorised name.
    std::optional<int> productId = JsonRead::cutWhole(line, {"productId"});
    if (!productId && product)
        productId = JsonRead::cutWhole(*product, {"id"});
    if (productId && catalog.productCategoryIds.contains(*productId))
        return catalog.categoryNames.value(catalog.productCategoryIds.value(*productId)).trimmed();
    return {};
}

const Json& linesOf(const Json& order)
{
    // Static because it is returned by reference and has to outlive the call.
    static const Json none = Json::array();
    const Json* lines = JsonRead::find(order, {"orderItems", "items"});
    if (!lines)
        return none;
    if (!lines->is_array())
        throw RecordError("orderItems: expected a list of lines, found " + lines->dump());
    return *lines;
}
} // namespace

ItemSaleRecord& CategorySalesGroup::item(const QString& itemName)
{
    for (ItemSaleRecord& r : items)
        if (r.name == itemName)
            return r;
    items.append({itemName, 0, 0});
    return items.last();
}

bool SalesHistoryFigures::isVoided(const Json& order)
{
    // An order without a status counts as an invoice.
    return fromText<OrderStatus>(JsonRead::anyText(order, {"status"}).value_or(QStringLiteral("Invoice")),
                                 Qt::CaseInsensitive)
        == OrderStatus::voided;
}

SalesHistoryFigures::Tender SalesHistoryFigures::tenderOf(const QString& paymentMethod)
{
    const std::optional<PaymentKind> kind = paymentKindNamed(paymentMethod);
    if (!kind)
        return tenderClasses;
    switch (*kind) {
    case PaymentKind::cash: return cash;
    case PaymentKind::card: return card;
    case PaymentKind::qr: return qr;
    case PaymentKind::membershipCard: return memberCard;
    case PaymentKind::orderPass: return orderPass;
    // An unpaid bill has no slot of its own, so compute() tallies it under its own text among the
    // other methods.
    case PaymentKind::unpaidBill: return tenderClasses;
    }
    return tenderClasses;
}

SalesHistoryFigures SalesHistoryFigures::compute(const QList<Json>& orders, bool withItems,
                                                 const SalesHistoryCatalog& catalog, const QString& uncategorized)
{
    SalesHistoryFigures f;
    for (const Json& order : orders) {
        const double total = amount(order, {"totalAmount"});
        if (isVoided(order)) {
            ++f.voidedCount;
            f.voidedTotal += total;
            continue;
        }
        const double discount = amount(order, {"discountAmount"});
        ++f.invoiceCount;
        // Without a subTotal the gross is rebuilt from the other two: total 9 and discount 1 give
        // 10.
        f.grossSales += amount(order, {"subTotal"}, total + discount);
        f.totalDiscount += discount;
        f.netSales += total;

        QString serviceType = JsonRead::anyText(order, {"serviceType"}).value_or(QString());
        if (serviceType.isEmpty())
            serviceType = QStringLiteral("Walk-in");
        SalesTally& service = tally(f.serviceTypes, serviceType);
        ++service.count;
        service.total += total;

        const QString method = JsonRead::anyText(order, {"paymentMethod"}).value_or(QString());
        const Tender tender = tenderOf(method);
        // tenderClasses is the size of the tenders array, not a valid index, so it has to take the
        // otherMethods branch. Both branches yield a reference, so the additions below land in the
        // stored tally.
        SalesTally& t = tender == tenderClasses
            ? tally(f.otherMethods, method.trimmed().isEmpty() ? QStringLiteral("Other") : method.trimmed())
            : f.tenders[tender];
        ++t.count;
        t.total += total;
    }
    // With items off the line lists are not looked at, so a malformed one does not stop such a
    // report.
    if (!withItems)
        return f;

    for (const Json& order : orders) {
        if (isVoided(order))
            continue;
        for (const Json& line : linesOf(order)) {
            if (!line.is_object())
                continue;
            const QString name = JsonRead::anyText(line, {"productName", "name"}, true).value_or(QString());
            if (name.isEmpty())
                continue;
            const double quantity = amount(line, {"quantity", "qty"}, 1);
            double lineAmount;
            // A stated line total wins over price times quantity: quantity 3 at price 2 with a
            // subTotal of 5 adds 5, and without that subTotal 6.
            if (const auto given = JsonRead::real(line, {"subTotal", "total"}))
                lineAmount = *given;
            else
                lineAmount = amount(line, {"unitPrice", "price"}) * quantity;

            QString category = categoryOf(line, catalog);
            if (category.isEmpty())
                category = uncategorized;
            // Looked up afresh for each line, because appending a category may move the groups in
            // memory.
            CategorySalesGroup* group = nullptr;
            for (CategorySalesGroup& g : f.categories)
                if (g.name == category)
                    group = &g;
            if (!group) {
                f.categories.append({category, 0, 0, {}});
                group = &f.categories.last();
            }
            group->quantity += quantity;
            group->total += lineAmount;
            ItemSaleRecord& record = group->item(name);
            record.quantity += quantity;
            record.total += lineAmount;
            f.itemsQuantity += quantity;
            f.itemsTotal += lineAmount;
        }
    }
    return f;
}
