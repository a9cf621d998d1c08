/*
 * Turns the carts that terminals send into stored orders and serves them over HTTP. New orders and
 * updates both pass through composeOrder, which merges the body with the stored order, has
 * priceLines price the lines, and fills in the totals and the server's own keys. The routes then
 * put the result in the store, save it and announce it, in that order. Voiding and clearing edit
 * the stored order in place instead. The seeding method at the end sends made-up sales through the
 * same composition, so they have the shape of real ones.
 */
#include "backoffice_server.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

// Orders: the terminal sends its lines without prices under "items"; the back office prices them
// from the catalogue and answers them under "orderItems", with the id, order number, date and,
// for order passes, the pass code that it assigns. It files every order under the shift that its
// cashier has open when the order is first written with one, and keeps it there on every update
// until the write that makes it an invoice: one drawer is kept per shift, and the money lies in
// the drawer of the cashier who took it, so the sale moves to the open shift of the cashier that
// invoice names (when that cashier has none open, it stays where it was).

namespace {
// An order in one of these states can still be picked up again by the pending lookups. Other
// states, such as "Invoice" or "Voided", count as closed.
const char* const kOpenStatuses[] = {"Pending", "Editing", "Billing"};

// Modifier lines are known only by their name's prefix: the corner mark, with up to two spaces
// before it. They are priced from the modifier groups instead of the products.
bool isModifierLine(const QString& name)
{
    return name.startsWith(QStringLiteral("  └")) || name.startsWith(QStringLiteral(" └"))
        || name.startsWith(QStringLiteral("└"));
}

// Draws six characters from an alphabet of 32 without I, O, 0 and 1, which are easily misread, and
// draws again until no stored order has the code. Closed orders count too, so a code points to one
// order.
QString newPassCode(const Json& orders)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    for (;;) {
        QString code;
        // The size of the array includes its closing NUL, so one is taken off; bounded then gives
        // 0 to 31 and the NUL is never picked.
        for (int i = 0; i < 6; ++i)
            code += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
        bool taken = false;
        for (const auto& o : orders)
            taken = taken || (bo::contains(o, "passCode") && bo::text(o["passCode"]) == code);
        if (!taken)
            return code;
    }
}

// Rounds to two decimals, so 12.3456 becomes 12.35.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
} // namespace

// Case does not matter, and an order without a status counts as closed.
bool BackofficeServer::isOpenOrder(const Json& order)
{
    const QString status = bo::contains(order, "status") ? bo::text(order["status"]) : QString();
    for (const char* s : kOpenStatuses) {
        if (status.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Prices each line by the first source that applies: a numeric unitPrice in the line, then the
// modifier groups for modifier lines, or else the product and its sizes. A line that matches
// nothing is priced at 0, not refused.
Json BackofficeServer::priceLines(const Json& lines) const
{
    // The cast only gets at the store's data from a const method; the loops below read the
    // catalogue and assign nothing to it.
    Json& data = const_cast<Store&>(m_store).data();
    Json priced = Json::array();
    if (!lines.is_array())
        return priced;
    // Line ids start at 1 in each order and are given afresh whenever lines are priced, so they
    // are not stable across updates. Entries that are not objects are dropped and use up no id.
    qint64 lineId = 1;
    for (const auto& line : lines) {
        if (!line.is_object())
            continue;
        // Starting from a copy keeps the terminal's other fields, such as comments and discounts;
        // the keys set further down replace what was sent.
        Json out = line;
        const qint64 productId =
            bo::contains(line, "productId") && line["productId"].is_number() ? line["productId"].get<qint64>() : 0;
        const QString name = bo::contains(line, "productName") ? bo::text(line["productName"]) : QString();
        double unitPrice = 0;
        // A price already on the line wins over the catalogue, so lines sent back with their
        // prices keep them even if the catalogue has changed since.
        if (bo::contains(line, "unitPrice") && line["unitPrice"].is_number()) {
            unitPrice = line["unitPrice"].get<double>();
        } else if (isModifierLine(name)) {
            // Cuts off everything up to the mark: "  └ Milk - Oat" leaves "Milk - Oat", which
            // matches group "Milk" with option "Oat". A bare "└ Oat" matches by the option's name
            // alone. If several options match, the last one sets the price.
            const QString chosen = name.mid(name.indexOf(QStringLiteral("└")) + 1).trimmed();
            for (const auto& group : data["modifierGroups"]) {
                for (const auto& option : group["options"]) {
                    const QString full = bo::text(group["name"]) + QStringLiteral(" - ") + bo::text(option["name"]);
                    const bool byProduct = productId > 0 && bo::contains(option, "modifierProductId")
                        && option["modifierProductId"].get<qint64>() == productId;
                    if (byProduct || full == chosen || bo::text(option["name"]) == chosen)
                        unitPrice = option["price"].get<double>();
                }
            }
        } else {
            // The plain product's price comes first and stands unless a size below replaces it, so
            // the two loops must stay in this order.
            for (const auto& p : data["products"]) {
                if (p["id"].get<qint64>() == productId)
                    unitPrice = p["price"].get<double>();
            }
            // A size sold under its parent's id is named "Product (Size)".
            const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
            // For "Latte (Large)" the bracket is found at 5 and the length is 13, so mid(7, 5)
            // gives "Large". A name that is nothing but the bracketed part yields no size.
            const QString sizeName =
                name.endsWith(QLatin1Char(')')) && open > 0 ? name.mid(open + 2, name.size() - open - 3) : QString();
            for (const auto& s : data["sizes"]) {
                // A size may have a product id of its own, which is enough to identify it.
                // Otherwise the line carries the parent's id, and the size's name must match as
                // well.
                const bool bySizeProduct =
                    bo::contains(s, "sizeProductId") && s["sizeProductId"].get<qint64>() == productId;
                const bool byName =
                    !sizeName.isEmpty() && s["productId"].get<qint64>() == productId && bo::text(s["name"]) == sizeName;
                if (bySizeProduct || byName)
                    unitPrice = s["price"].get<double>();
            }
        }
        // A line without a quantity counts as one, both in the sum here and in the quantity stored
        // below.
        const double quantity = bo::number(line, "quantity", 1);
        const double discount = bo::number(line, "discountAmount", 0);
        out["id"] = lineId++;
        out["productId"] = productId;
        out["productName"] = bo::str(name);
        out["unitPrice"] = unitPrice;
        out["quantity"] = line.contains("quantity") ? line["quantity"] : Json(1.0);
        if (!bo::contains(out, "printedQuantity"))
            out["printedQuantity"] = 0.0;
        // Three at 2.50 with 1.00 off give 6.50. A discount larger than the line gives 0, so it
        // cannot eat into the other lines.
        out["subTotal"] = round2(std::max(0.0, quantity * unitPrice - discount));
        priced.push_back(out);
    }
    return priced;
}

// Builds the full order from a body and, for an update, the stored order; the caller stores the
// result. An update replaces rather than patches: apart from the keys copied first and the lines,
// whatever the body leaves out is dropped, and a missing status becomes "Pending". The previous
// order may be the very one to be overwritten, since the result is built in an object of its own.
Json BackofficeServer::composeOrder(const Json& body, const Json* previous, std::optional<qint64> branch)
{
    Json order = Json::object();
    if (previous) {
        // Copied before the body is merged, because the merge skips keys that are already there;
        // that is what stops a terminal from changing them on an update.
        for (const char* key : {"id", "orderNumber", "orderDate", "passCode", "branchId", "shiftId"})
            order[key] = (*previous).value(key, Json(nullptr));
    }
    // An update that names no cashier still belongs to the one on the stored order, so the shift
    // can be found for it.
    const Json* cashier = bo::contains(body, "cashierId")  ? &body["cashierId"]
        : previous && bo::contains(*previous, "cashierId") ? &(*previous)["cashierId"]
                                                           : nullptr;
    const Json* cashierShift = cashier ? openShiftOf(bo::text(*cashier)) : nullptr;
    if (!bo::contains(order, "shiftId"))
        order["shiftId"] = cashierShift ? (*cashierShift)["id"] : Json(nullptr);
    const auto isInvoice = [](const Json& o) {
        return bo::text(o.value("status", Json(""))).compare(QLatin1String("Invoice"), Qt::CaseInsensitive) == 0;
    };
    // Only the step into "Invoice" moves the sale: Pending to Invoice does, while a later write of
    // an order that is already an invoice leaves the shift alone.
    if (cashierShift && isInvoice(body) && !(previous && isInvoice(*previous)))
        order["shiftId"] = (*cashierShift)["id"];
    for (auto it = body.begin(); it != body.end(); ++it) {
        // Lines are left out here because they must be priced first. The shift is already set, so
        // a shiftId in the body is ignored for new orders as well.
        if (it.key() == "items" || it.key() == "orderItems" || order.contains(it.key()))
            continue;
        order[it.key()] = it.value();
    }
    const Json* lines = body.contains("items") ? &body["items"]
        : body.contains("orderItems")          ? &body["orderItems"]
                                               : nullptr;
    // With no lines in the body the stored ones stay as they were, prices included; an empty list,
    // by contrast, removes them all.
    if (lines)
        order["orderItems"] = priceLines(*lines);
    else
        order["orderItems"] = previous ? (*previous).value("orderItems", Json::array()) : Json::array();
    if (!bo::contains(order, "status"))
        order["status"] = "Pending";
    double subTotal = 0;
    for (const auto& l : order["orderItems"])
        subTotal += l["subTotal"].get<double>();
    // A numeric subtotal from the terminal stands as sent; the sum of the lines only fills the
    // gap.
    if (!bo::contains(order, "subTotal") || !order["subTotal"].is_number())
        order["subTotal"] = round2(subTotal);
    if (!bo::contains(order, "totalAmount") || !order["totalAmount"].is_number()) {
        // Under the store's inclusive tax the prices already hold it: the tax is only reported.
        const Json& settings = m_store.data()["settings"];
        const bool taxIncluded = settings.is_object() && settings.value("taxType", Json("")) == "Inclusive";
        const double tax = taxIncluded ? 0.0 : bo::number(order, "taxAmount");
        // With a subtotal of 20, a discount of 2 and tax of 1.80 the total is 19.80, or 18 when
        // the tax is included. It does not go below zero.
        order["totalAmount"] =
            round2(std::max(0.0, bo::number(order, "subTotal") - bo::number(order, "discountAmount") + tax));
    }
    // Set after the merge, so values that a new order's body sends for these keys are overwritten.
    // Id 42 gives a number ending in "-0042".
    if (!previous) {
        const qint64 id = m_store.nextId("order");
        order["id"] = id;
        order["orderNumber"] =
            bo::str(QStringLiteral("ORD-%1-%2").arg(bo::businessDate()).arg(id, 4, 10, QLatin1Char('0')));
        order["orderDate"] = bo::str(bo::nowIso());
        const QString serviceType = bo::contains(order, "serviceType") ? bo::text(order["serviceType"]) : QString();
        // A code is issued only at creation. An order that becomes an order pass through a later
        // update keeps the null it was given here.
        order["passCode"] = serviceType.startsWith(QStringLiteral("Order Pass"))
            ? Json(bo::str(newPassCode(m_store.list("orders"))))
            : Json(nullptr);
        order["branchId"] = branch.value_or(1);
    }
    order["updatedAt"] = bo::str(bo::nowIso());
    // The back office's own keys first, as its replies list them.
    Json ordered = Json::object();
    for (const char* key : {"id", "orderNumber", "orderDate", "status", "branchId", "shiftId", "passCode"})
        ordered[key] = order[key];
    for (auto it = order.begin(); it != order.end(); ++it) {
        if (!ordered.contains(it.key()))
            ordered[it.key()] = it.value();
    }
    return ordered;
}

// Registers the order routes. Handlers that change an order save before they announce it, so
// whoever reacts to the announcement finds the change already in the store.
void BackofficeServer::addOrderRoutes()
{
    // The request's branch matters only for a new order; an update keeps the branch it was stored
    // with.
    auto compose = [this](const Json& body, const Json* previous, const HttpRequest& request) {
        return composeOrder(body, previous, branchOf(request));
    };
    // A request that names no branch sees the orders of all branches. One that does name a branch
    // does not see orders without a branchId.
    auto sameBranch = [](const Json& order, const HttpRequest& request) {
        const auto branch = branchOf(request);
        return !branch || (order.contains("branchId") && order["branchId"].get<qint64>() == *branch);
    };
    // Returns a pointer into the stored list, or null for a bad or unknown id. Writing through it
    // edits the store, and adding or erasing orders may leave it dangling.
    auto findOrder = [this](const QString& idText) -> Json* {
        const auto id = bo::toId(idText);
        return id ? m_store.find("orders", *id) : nullptr;
    };
    // New orders are appended, so the last match is the newest. Finding none is a normal answer
    // here, a JSON null and not a 404.
    auto latestOpen = [this, sameBranch](const HttpRequest& request, const std::function<bool(const Json&)>& pick) {
        const Json* found = nullptr;
        for (const auto& o : m_store.list("orders")) {
            if (isOpenOrder(o) && sameBranch(o, request) && pick(o))
                found = &o;
        }
        return found ? HttpResponse::json(*found) : HttpResponse::json(Json(nullptr));
    };

    m_router.add("GET", "/api/orders", [this, sameBranch](const HttpRequest& request, const QStringList&) {
        Json list = Json::array();
        for (const auto& o : m_store.list("orders")) {
            if (sameBranch(o, request))
                list.push_back(o);
        }
        return HttpResponse::json(list);
    });
    m_router.add("GET", "/api/orders/service-type/{}/pending",
                 [latestOpen](const HttpRequest& request, const QStringList& args) {
                     // Capturing by reference is fine because latestOpen calls the test before
                     // this handler returns.
                     return latestOpen(
                         request, [&](const Json& o) { return bo::text(o.value("serviceType", Json(""))) == args[0]; });
                 });
    m_router.add("GET", "/api/orders/table/{}/pending",
                 [latestOpen](const HttpRequest& request, const QStringList& args) {
                     const auto tableId = bo::toId(args[0]);
                     return latestOpen(request, [&](const Json& o) {
                         // A table id that does not parse matches no order, so the reply is null,
                         // as for a free table.
                         return tableId && bo::contains(o, "tableId") && o["tableId"].is_number()
                             && o["tableId"].get<qint64>() == *tableId;
                     });
                 });
    // Unlike the pending lookups, this one finds an order in any state, so a pass code still works
    // after payment.
    m_router.add(
        "GET", "/api/orders/by-passcode/{}", [this, sameBranch](const HttpRequest& request, const QStringList& args) {
            const Json* found = nullptr;
            for (const auto& o : m_store.list("orders")) {
                if (sameBranch(o, request) && bo::contains(o, "passCode") && bo::text(o["passCode"]) == args[0])
                    found = &o;
            }
            return found ? HttpResponse::json(*found) : HttpResponse::message(QStringLiteral("Order not found"), 404);
        });
    m_router.add("GET", "/api/orders/{}", [findOrder](const HttpRequest&, const QStringList& args) {
        const Json* order = findOrder(args[0]);
        return order ? HttpResponse::json(*order) : HttpResponse::message(QStringLiteral("Order not found"), 404);
    });
    m_router.add("POST", "/api/orders", [this, compose](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The order must be a JSON object"), 400);
        // Composed before it is added, so the search for a free pass code sees only the other
        // orders.
        Json order = compose(*body, nullptr, request);
        m_store.list("orders").push_back(order);
        m_store.save();
        announceOrder(order);
        return HttpResponse::json(order, 201);
    });
    m_router.add("PUT", "/api/orders/{}",
                 [this, compose, findOrder](const HttpRequest& request, const QStringList& args) {
                     Json* previous = findOrder(args[0]);
                     if (!previous)
                         return HttpResponse::message(QStringLiteral("Order not found"), 404);
                     const auto body = request.jsonBody();
                     if (!body || !body->is_object())
                         return HttpResponse::message(QStringLiteral("The order must be a JSON object"), 400);
                     // The next statement overwrites the stored order, so its old state is copied
                     // first; the note below needs both states to compare.
                     const Json before = *previous;
                     *previous = compose(*body, previous, request);
                     const Json order = *previous;
                     m_reopened.note(before, order, request, m_applying);
                     m_store.save();
                     announceOrder(order);
                     return HttpResponse::json(order);
                 });
    // The order and its lines stay in the store; only the status and the time change. "Voided" is
    // not an open status, so the pending lookups no longer return it.
    m_router.add("POST", "/api/orders/{}/void", [this, findOrder](const HttpRequest&, const QStringList& args) {
        Json* order = findOrder(args[0]);
        if (!order)
            return HttpResponse::message(QStringLiteral("Order not found"), 404);
        (*order)["status"] = "Voided";
        (*order)["updatedAt"] = bo::str(bo::nowIso());
        // The copy is what gets announced and answered, so neither depends on the pointer into the
        // store.
        const Json copy = *order;
        m_store.save();
        announceOrder(copy);
        return HttpResponse::json(copy);
    });
    // Empties an order but keeps its id, number, pass code and shift, and sets it back to
    // "Pending" so that the terminal can fill it again.
    m_router.add("POST", "/api/orders/{}/clear-items",
                 [this, findOrder](const HttpRequest& request, const QStringList& args) {
                     Json* order = findOrder(args[0]);
                     if (!order)
                         return HttpResponse::message(QStringLiteral("Order not found"), 404);
                     Json& o = *order;
                     const Json before = o;
                     o["orderItems"] = Json::array();
                     // Nothing is recomputed on this path, so the totals must be zeroed by hand or
                     // they would still show the removed lines.
                     for (const char* key : {"subTotal", "discountAmount", "taxAmount", "totalAmount"})
                         o[key] = 0.0;
                     o["status"] = "Pending";
                     o["updatedAt"] = bo::str(bo::nowIso());
                     const Json copy = o;
                     m_reopened.note(before, copy, request, m_applying);
                     m_store.save();
                     announceOrder(copy);
                     return HttpResponse::json(copy);
                 });
    m_router.add("DELETE", "/api/orders/{}", [this, findOrder](const HttpRequest&, const QStringList& args) {
        Json* order = findOrder(args[0]);
        if (!order)
            return HttpResponse::message(QStringLiteral("Order not found"), 404);
        // Copied before the erase, after which the pointer is no longer valid; the announcement
        // still needs the order's last state.
        const Json copy = *order;
        Json& orders = m_store.list("orders");
        // Erasing needs an iterator, so the list is walked until the element's address matches.
        // The loop must stop there, because erase makes its iterator invalid.
        for (auto it = orders.begin(); it != orders.end(); ++it) {
            if (&*it == order) {
                orders.erase(it);
                break;
            }
        }
        m_store.save();
        announceOrder(copy);
        return HttpResponse::empty(204);
    });
}

// Adds count paid sales to the store for one cashier. They are appended directly, without an
// announcement for each, and saved once at the end.
void BackofficeServer::seedDayOrders(int count, const QString& cashierId)
{
    if (count <= 0)
        return;
    const Json& products = m_store.list("products");
    if (!products.is_array() || products.empty())
        return;
    // The day so far: the orders a second to ten apart up to now, within today's business day
    // (UTC+7), filed under the cashier's open shift, which began before the first of them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Shifts to UTC+7 to find the date, then shifts its midnight back. At 20:00 UTC on the 5th it
    // is 03:00 on the 6th there, so the day began at 17:00 UTC on the 5th.
    const QDateTime dayStart(QDateTime(now.addSecs(7 * 3600).date(), QTime(0, 0), Qt::UTC).addSecs(-7 * 3600));
    // Ten minutes into the day, 100 orders give 600 / 101 = 5 seconds apart, and the first lies
    // 500 seconds back. Later in the day the cap of 10 applies.
    const qint64 spacing = std::clamp<qint64>(dayStart.secsTo(now) / (count + 1), 1, 10);
    const QDateTime first = now.addSecs(-spacing * count);
    const auto iso = [](const QDateTime& at) {
        return bo::str(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")));
    };
    // A shift that starts after the first order, or whose start cannot be read, is moved to a
    // minute before it. An earlier start is left as it is.
    if (Json* shift = openShiftOf(cashierId)) {
        const QDateTime started = QDateTime::fromString(bo::text((*shift)["startTime"]), Qt::ISODateWithMs);
        if (!started.isValid() || started > first)
            (*shift)["startTime"] = iso(first.addSecs(-60));
    }
    Json& orders = m_store.list("orders");
    for (int i = 0; i < count; ++i) {
        // As a till sends them: the cart's lines pushed as a pending order, then paid in cash.
        Json lines = Json::array();
        for (int line = 0; line <= i % 3; ++line) {
            const Json& product = products[std::size_t((i * 7 + line * 3) % products.size())];
            lines.push_back(Json{{"productId", product["id"]},
                                 {"productName", product["name"]},
                                 {"quantity", double(1 + (i + line) % 2)},
                                 {"printedQuantity", 0.0},
                                 {"discountType", "Percentage"},
                                 {"discountValue", 0.0},
                                 {"discountAmount", 0.0},
                                 {"comment", nullptr},
                                 {"productStockItemId", nullptr},
                                 {"serialNumber", nullptr},
                                 {"lotBatchNumber", nullptr},
                                 {"expirationDate", nullptr}});
        }
        // No subtotal or total is given, so composeOrder works them out from the priced lines.
        Json cart{{"cashierId", bo::str(cashierId)},
                  {"paymentMethod", "Cash"},
                  {"serviceType", "Takeaway"},
                  {"tableId", nullptr},
                  {"customerId", nullptr},
                  {"customerName", nullptr},
                  {"customerPhone", nullptr},
                  {"loyaltyPointsRedeemed", 0},
                  {"loyaltyPointsDiscountAmount", 0.0},
                  {"loyaltyPointsEarned", 0},
                  {"status", "Pending"},
                  {"paidAmount", 0.0},
                  {"discountType", "Percentage"},
                  {"discountValue", 0.0},
                  {"discountAmount", 0.0},
                  {"taxAmount", 0.0},
                  {"items", lines}};
        // The first pass gives the order its id, number and shift; the second, further down,
        // receives it as the previous order and so keeps them.
        Json order = composeOrder(cart, nullptr, 1);
        double subTotal = 0;
        for (const Json& row : order["orderItems"])
            subTotal += row["subTotal"].get<double>();
        subTotal = round2(subTotal);
        // Starts from the whole cart again because an update drops what its body leaves out. The
        // lines carry no prices, so they are priced from the catalogue a second time.
        Json paid = cart;
        paid["subTotal"] = subTotal;
        paid["status"] = "Invoice";
        paid["paidAmount"] = subTotal;
        paid["cardholderName"] = nullptr;
        paid["cardNumber"] = nullptr;
        paid["transactionNumber"] = nullptr;
        // The customer pays with the next whole amount: for 12.35 that is 13 received and 0.65
        // change.
        paid["cashReceived"] = std::ceil(subTotal);
        paid["cashChange"] = round2(std::ceil(subTotal) - subTotal);
        order = composeOrder(paid, &order, 1);
        // composeOrder stamps the present time, so both times are replaced afterwards. The update
        // comes at most 5 seconds after the order and no later than the next one starts; for the
        // last order that is no later than now.
        const QDateTime at = first.addSecs(spacing * i);
        order["orderDate"] = iso(at);
        order["updatedAt"] = iso(at.addSecs(std::min<qint64>(spacing, 5)));
        orders.push_back(std::move(order));
    }
    m_store.save();
}
