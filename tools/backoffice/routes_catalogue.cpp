/*
 * Serves the menu data and its pictures out of the JSON lists held in m_store. A write looks up
 * the id from the path, checks the body, builds the new value apart from the stored one, puts it
 * in its list and then saves, so a refused request leaves the lists as they were. The lists point
 * at each other by id: products name a category, sizes name a product, and modifier groups name
 * products or categories. The helpers and lambdas at the head of each section hold the rules its
 * handlers share, and the handlers copy those lambdas because the router keeps them after this
 * function has returned.
 */
#include "backoffice_server.h"
#include "demo_pictures.h"
#include "menu_seed.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Products (with recipes), categories, sizes, modifier groups, stock units and pictures.

namespace {
// Copies the fields of body onto target; PascalCase keys are taken as their camel-case form.
void overlay(Json& target, const Json& body)
{
    // Only top-level keys are renamed, and a value replaces the old one whole, so a list in the
    // body is not merged with the one in target. Fields the body leaves out keep what target had,
    // which is how a PUT can send a single field.
    for (auto it = body.begin(); it != body.end(); ++it) {
        std::string key = it.key();
        // Two names do not follow the first-letter rule: lowering one letter would give "sKU" and
        // "bOMItems", so they skip this step and are mapped below. The cast is needed because
        // isupper and tolower are undefined for negative char values.
        if (!key.empty() && std::isupper(static_cast<unsigned char>(key[0])) && key != "SKU" && key != "BOMItems")
            key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
        if (key == "SKU")
            key = "sku";
        if (key == "BOMItems")
            key = "bomItems";
        // The body cannot renumber a record through here; callers set the id themselves. "Id" is
        // caught too, as it was lowered above.
        if (key == "id")
            continue;
        target[key] = it.value();
    }
}

// Runs on the merged product rather than on the body, so a PUT with only a price passes on the
// stored name and category. The three keys must already be present, because operator[] on a const
// Json does not add a missing one. A name of blanks counts as missing and a price of 0 is
// accepted.
std::optional<QString> invalidProduct(const Json& p)
{
    if (!p["name"].is_string() || bo::text(p["name"]).trimmed().isEmpty())
        return QStringLiteral("Product name is required");
    if (!p["price"].is_number() || p["price"].get<double>() < 0)
        return QStringLiteral("Price must be a number of zero or more");
    // The menu list and the category delete read this field as qint64, so text, null or 2.5 must
    // not get into the store.
    if (!p["categoryId"].is_number_integer())
        return QStringLiteral("categoryId must be a whole number");
    return std::nullopt;
}

// Null becomes an empty string, which the callers treat, like "0", as a request for a new id.
QString idText(const Json& value) { return value.is_null() ? QString() : bo::text(value); }

void eraseWhere(Json& list, const std::function<bool(const Json&)>& pred)
{
    // erase returns the position after the removed element, so the loop steps on only when nothing
    // was removed; otherwise the element behind a removed one would be skipped.
    for (auto it = list.begin(); it != list.end();) {
        if (pred(*it))
            it = list.erase(it);
        else
            ++it;
    }
}
} // namespace

void BackofficeServer::addCatalogueRoutes()
{
    // A category id that is not in the store counts as active: a product is hidden only by a
    // category that exists and is switched off.
    auto categoryActive = [this](qint64 categoryId) {
        const Json* c = m_store.find("categories", categoryId);
        return !c || (*c).value("isActive", true);
    };

    // Products
    m_router.add("GET", "/api/products/menu", [this, categoryActive](const HttpRequest&, const QStringList&) {
        Json list = Json::array();
        for (const auto& p : m_store.list("products")) {
            // A product without isActive reads as active, so only an explicit false takes it off
            // the menu.
            if (p.value("isActive", true) && categoryActive(p["categoryId"].get<qint64>()))
                list.push_back(p);
        }
        return HttpResponse::json(list);
    });
    m_router.add("GET", "/api/products", [this](const HttpRequest&, const QStringList&) {
        return HttpResponse::json(m_store.list("products"));
    });
    m_router.add("GET", "/api/products/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        // Text that is no id and an id that no product has both end in the same 404.
        const Json* p = id ? m_store.find("products", *id) : nullptr;
        return p ? HttpResponse::json(*p) : HttpResponse::message(QStringLiteral("Product not found"), 404);
    });
    m_router.add("POST", "/api/products", [this](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The product must be a JSON object"), 400);
        // The defaults go in first and the body over them, so a field the client omits still gets
        // its default in the stored product.
        Json p = menu_seed::productDefaults();
        overlay(p, *body);
        if (const auto problem = invalidProduct(p))
            return HttpResponse::message(*problem, 400);
        // Drawn only after the check has passed, so a refused product uses up no number.
        p["id"] = m_store.nextId("product");
        m_store.list("products").push_back(p);
        m_store.save();
        return HttpResponse::json(p, 201);
    });
    m_router.add("PUT", "/api/products/{}", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* p = id ? m_store.find("products", *id) : nullptr;
        if (!p)
            return HttpResponse::message(QStringLiteral("Product not found"), 404);
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The product must be a JSON object"), 400);
        // The body is laid over a copy, so a failed check returns with the stored product
        // unchanged.
        Json updated = *p;
        overlay(updated, *body);
        if (const auto problem = invalidProduct(updated))
            return HttpResponse::message(*problem, 400);
        *p = updated;
        m_store.save();
        return HttpResponse::empty(204);
    });
    m_router.add("DELETE", "/api/products/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        if (!id || !m_store.find("products", *id))
            return HttpResponse::message(QStringLiteral("Product not found"), 404);
        eraseWhere(m_store.list("products"), [&](const Json& p) { return p["id"].get<qint64>() == *id; });
        // Sizes live in their own list and would outlive the product unless removed here; the
        // recipe is part of the product and goes with it.
        eraseWhere(m_store.list("sizes"), [&](const Json& s) { return s["productId"].get<qint64>() == *id; });
        m_store.save();
        return HttpResponse::empty(204);
    });
    m_router.add("POST", "/api/products/{}/bom", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* p = id ? m_store.find("products", *id) : nullptr;
        if (!p)
            return HttpResponse::message(QStringLiteral("Product not found"), 404);
        const auto body = request.jsonBody();
        if (!body || !body->is_array())
            return HttpResponse::message(QStringLiteral("The recipe must be a JSON array"), 400);
        // The new recipe is gathered here and swapped in whole after the loop, so one bad line
        // leaves the old recipe in place. An empty array clears the recipe and sets
        // isCompositeItem to false.
        Json lines = Json::array();
        for (Json line : *body) {
            if (!line.is_object() || !bo::contains(line, "ingredientProductId"))
                return HttpResponse::message(QStringLiteral("Each recipe line needs an ingredientProductId"), 400);
            // A positive whole id is kept as sent; a missing id, 0, -3 or the text "7" is replaced
            // by a fresh number. The default is a Json and not an int so that value returns text
            // or null as it is instead of throwing, and the type test can run before get.
            if (!line.value("id", Json(0)).is_number_integer() || line.value("id", Json(0)).get<qint64>() <= 0)
                line["id"] = m_store.nextId("bomItem");
            // Taken from the path, overwriting whatever parent the line named.
            line["parentProductId"] = *id;
            // Only an absent quantity becomes 1; one that was sent is kept, 0 included.
            if (!line.contains("quantity"))
                line["quantity"] = 1.0;
            lines.push_back(line);
        }
        (*p)["bomItems"] = lines;
        (*p)["isCompositeItem"] = !lines.empty();
        m_store.save();
        return HttpResponse::empty(204);
    });

    // Categories
    m_router.add("GET", "/api/categories", [this](const HttpRequest& request, const QStringList&) {
        // Only the text "true", in any letter case, brings in the inactive categories; "1" or no
        // parameter leaves them out.
        const bool all =
            request.queryValue(QStringLiteral("all")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        Json list = Json::array();
        for (const auto& c : m_store.list("categories")) {
            if (all || c.value("isActive", true))
                list.push_back(c);
        }
        return HttpResponse::json(list);
    });
    // Shared by POST and PUT and run on the merged category. branchIds may be absent, but a null
    // is refused because it is not an array.
    auto validCategory = [](const Json& c) -> std::optional<QString> {
        if (!c.value("name", Json()).is_string() || bo::text(c["name"]).trimmed().isEmpty())
            return QStringLiteral("Category name is required");
        if (c.contains("branchIds") && !c["branchIds"].is_array())
            return QStringLiteral("branchIds must be a list");
        return std::nullopt;
    };
    m_router.add("POST", "/api/categories", [this, validCategory](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The category must be a JSON object"), 400);
        // The id of 0 is a placeholder: overlay never touches it, and nextId fills it in once the
        // check has passed.
        Json c{{"id", 0},
               {"name", ""},
               {"imageUrl", ""},
               {"isActive", true},
               {"parentCategoryId", nullptr},
               {"displayOrder", 0},
               {"branchIds", Json::array()}};
        overlay(c, *body);
        if (const auto problem = validCategory(c))
            return HttpResponse::message(*problem, 400);
        c["id"] = m_store.nextId("category");
        m_store.list("categories").push_back(c);
        m_store.save();
        return HttpResponse::json(c, 201);
    });
    m_router.add("PUT", "/api/categories/{}",
                 [this, validCategory](const HttpRequest& request, const QStringList& args) {
                     const auto id = bo::toId(args[0]);
                     Json* c = id ? m_store.find("categories", *id) : nullptr;
                     if (!c)
                         return HttpResponse::message(QStringLiteral("Category not found"), 404);
                     const auto body = request.jsonBody();
                     if (!body || !body->is_object())
                         return HttpResponse::message(QStringLiteral("The category must be a JSON object"), 400);
                     // A body of {"isActive": false} is enough, since the other fields come from
                     // the stored copy. That change also takes the category's products off the
                     // menu list, though the products themselves are not written.
                     Json updated = *c;
                     overlay(updated, *body);
                     if (const auto problem = validCategory(updated))
                         return HttpResponse::message(*problem, 400);
                     *c = updated;
                     m_store.save();
                     return HttpResponse::empty(204);
                 });
    m_router.add("DELETE", "/api/categories/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        if (!id || !m_store.find("categories", *id))
            return HttpResponse::message(QStringLiteral("Category not found"), 404);
        // One product is enough to refuse, an inactive one included. Without this, products would
        // keep the id of a category that is gone, and categoryActive would count them as being in
        // an active one.
        for (const auto& p : m_store.list("products")) {
            if (p["categoryId"].get<qint64>() == *id)
                return HttpResponse::message(QStringLiteral("The category still holds products"), 400);
        }
        eraseWhere(m_store.list("categories"), [&](const Json& c) { return c["id"].get<qint64>() == *id; });
        m_store.save();
        return HttpResponse::empty(204);
    });

    // Sizes
    m_router.add("GET", "/api/sizes",
                 [this](const HttpRequest&, const QStringList&) { return HttpResponse::json(m_store.list("sizes")); });
    m_router.add("GET", "/api/sizes/product/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        // The product is not looked up, so an unknown or unreadable id gives an empty list and no
        // 404.
        Json list = Json::array();
        for (const auto& s : m_store.list("sizes")) {
            if (id && s["productId"].get<qint64>() == *id)
                list.push_back(s);
        }
        return HttpResponse::json(list);
    });
    m_router.add("POST", "/api/sizes/product/{}", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* p = id ? m_store.find("products", *id) : nullptr;
        if (!p)
            return HttpResponse::message(QStringLiteral("Product not found"), 404);
        const auto body = request.jsonBody();
        if (!body || !body->is_array())
            return HttpResponse::message(QStringLiteral("The sizes must be a JSON array"), 400);
        // The posted sizes replace the whole set of the product. They are collected here first, so
        // one bad entry returns before the stored sizes are touched.
        Json saved = Json::array();
        // Copied by value because the id and productId are written into the entry while the parsed
        // body is const.
        for (Json s : *body) {
            if (!s.is_object() || !s.value("name", Json()).is_string() || !s.value("price", Json()).is_number())
                return HttpResponse::message(QStringLiteral("Each size needs a name and a price"), 400);
            const QString sid = idText(s.value("id", Json()));
            // A usable id is kept, so references to that size survive the replacement. A missing
            // id, null, "0" or text that bo::toId cannot read gets the next number, stored as
            // text: 12 becomes "12".
            if (sid.isEmpty() || sid == QLatin1String("0") || !bo::toId(sid))
                s["id"] = std::to_string(m_store.nextId("size"));
            s["productId"] = *id;
            saved.push_back(s);
        }
        // The old sizes must go before the new ones are added: both carry the same productId, so
        // the other order would erase the new ones too.
        eraseWhere(m_store.list("sizes"), [&](const Json& s) { return s["productId"].get<qint64>() == *id; });
        // After this isMultiSize follows whether any size was saved, so posting an empty array has
        // the same effect on the store as the DELETE below.
        for (const auto& s : saved)
            m_store.list("sizes").push_back(s);
        (*p)["isMultiSize"] = !saved.empty();
        m_store.save();
        // The saved list is sent back so that the client learns the ids given out above.
        return HttpResponse::json(saved);
    });
    m_router.add("DELETE", "/api/sizes/product/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* p = id ? m_store.find("products", *id) : nullptr;
        if (!p)
            return HttpResponse::message(QStringLiteral("Product not found"), 404);
        // A product without sizes is no error: nothing is erased and the answer is still 204.
        eraseWhere(m_store.list("sizes"), [&](const Json& s) { return s["productId"].get<qint64>() == *id; });
        (*p)["isMultiSize"] = false;
        m_store.save();
        return HttpResponse::empty(204);
    });

    // Modifier groups
    auto normaliseGroup = [this](Json g) {
        // Starts from a group that has every field, so that validGroup, appliesTo and the routes
        // can index a const group without testing for each key.
        Json out{{"id", ""},
                 {"productId", 0},
                 {"name", ""},
                 {"type", "Optional"},
                 {"scope", "Product"},
                 {"targetCategoryIds", Json::array()},
                 {"targetProductIds", Json::array()},
                 {"options", Json::array()}};
        overlay(out, g);
        // overlay has dropped the id, so it is read from the raw group in either spelling, "id"
        // winning over "Id". An empty id, null or "0" means a new group and draws a number; any
        // other is kept. The result is text in each case, so ids can be compared directly in
        // upsertGroup.
        const QString gid = idText(g.value("id", g.value("Id", Json())));
        out["id"] = bo::str(
            gid.isEmpty() || gid == QLatin1String("0") ? QString::number(m_store.nextId("modifierGroup")) : gid);
        Json options = Json::array();
        for (Json o : out["options"]) {
            // An option sent without a price passes validGroup with this 0.0 and so costs nothing
            // extra.
            Json option{{"id", ""}, {"productModifierGroupId", ""}, {"name", ""}, {"price", 0.0}};
            overlay(option, o);
            // The same rule as for the group id, but with numbers from a counter of its own.
            const QString oid = idText(o.value("id", o.value("Id", Json())));
            option["id"] = bo::str(
                oid.isEmpty() || oid == QLatin1String("0") ? QString::number(m_store.nextId("modifierOption")) : oid);
            // Overwrites what the client sent, because the options of a new group cannot know the
            // id that was settled above.
            option["productModifierGroupId"] = out["id"];
            options.push_back(option);
        }
        out["options"] = options;
        return out;
    };
    // Expects a group filled in by normaliseGroup, as the keys are read without testing for them.
    // A group sent without a name arrives with the default "" and is refused here.
    auto validGroup = [](const Json& g) -> std::optional<QString> {
        if (!g["name"].is_string() || bo::text(g["name"]).trimmed().isEmpty())
            return QStringLiteral("Modifier group name is required");
        for (const auto& o : g["options"]) {
            if (!o["name"].is_string() || !o["price"].is_number())
                return QStringLiteral("Each option needs a name and a price");
        }
        return std::nullopt;
    };
    // A group with the same id is replaced where it stands, which keeps the order of the list; an
    // unknown id goes to the end. The replacement is whole: a field the client left out ends up
    // with the default from normaliseGroup and not with the value stored before.
    auto upsertGroup = [this](const Json& g) {
        for (auto& existing : m_store.list("modifierGroups")) {
            if (existing["id"] == g["id"]) {
                existing = g;
                return;
            }
        }
        m_store.list("modifierGroups").push_back(g);
    };
    // The scope alone decides which fields count. Global fits everything, Category looks only at
    // the category, and any other text is handled as product scope: the owning productId or an
    // entry in targetProductIds.
    auto appliesTo = [](const Json& g, qint64 productId, qint64 categoryId) {
        const QString scope = bo::text(g["scope"]);
        auto listHas = [](const Json& list, qint64 v) {
            for (const auto& x : list) {
                // Entries that are not numbers are passed over, since get would throw on text: [3,
                // "4"] matches 3 but not 4.
                if (x.is_number() && x.get<qint64>() == v)
                    return true;
            }
            return false;
        };
        if (scope.compare(QLatin1String("Global"), Qt::CaseInsensitive) == 0)
            return true;
        // A category id of 0 stands for an unknown category, so no category group fits then,
        // whatever its list holds.
        if (scope.compare(QLatin1String("Category"), Qt::CaseInsensitive) == 0)
            return categoryId > 0 && listHas(g["targetCategoryIds"], categoryId);
        return g["productId"].get<qint64>() == productId || listHas(g["targetProductIds"], productId);
    };
    // The shared groups only: a "Product" group that belongs to one product is that product's own
    // and is listed with it (GET /api/modifiers/product/{id}).
    m_router.add("GET", "/api/modifiers", [this](const HttpRequest&, const QStringList&) {
        Json shared = Json::array();
        for (const auto& g : m_store.list("modifierGroups")) {
            // A productId of 0 is the default of a group without an owner, so a "Product" group
            // that reaches its products only through targetProductIds is still listed as shared.
            const bool ownedByAProduct =
                bo::text(g["scope"]).compare(QLatin1String("Product"), Qt::CaseInsensitive) == 0
                && g["productId"].is_number() && g["productId"].get<qint64>() > 0;
            if (!ownedByAProduct)
                shared.push_back(g);
        }
        return HttpResponse::json(shared);
    });
    m_router.add("GET", "/api/modifiers/product/{}",
                 [this, appliesTo](const HttpRequest& request, const QStringList& args) {
                     const qint64 productId = bo::toId(args[0]).value_or(0);
                     qint64 categoryId = bo::toId(request.queryValue(QStringLiteral("categoryId"))).value_or(0);
                     // A positive category in the query wins over the stored one. Otherwise it is
                     // looked up from the product, and if the product is unknown too, category
                     // groups drop out of the answer.
                     if (categoryId <= 0) {
                         if (const Json* p = m_store.find("products", productId))
                             categoryId = (*p)["categoryId"].get<qint64>();
                     }
                     Json list = Json::array();
                     for (const auto& g : m_store.list("modifierGroups")) {
                         if (appliesTo(g, productId, categoryId))
                             list.push_back(g);
                     }
                     return HttpResponse::json(list);
                 });
    m_router.add("POST", "/api/modifiers/product/{}",
                 [this, normaliseGroup, validGroup, upsertGroup](const HttpRequest& request, const QStringList& args) {
                     const auto productId = bo::toId(args[0]);
                     if (!productId || !m_store.find("products", *productId))
                         return HttpResponse::message(QStringLiteral("Product not found"), 404);
                     const auto body = request.jsonBody();
                     if (!body || !body->is_array())
                         return HttpResponse::message(QStringLiteral("The modifier groups must be a JSON array"), 400);
                     // Each group is normalised and checked before the stored list is touched, so
                     // one bad group refuses the whole request.
                     Json groups = Json::array();
                     for (const auto& g : *body) {
                         if (!g.is_object())
                             return HttpResponse::message(QStringLiteral("Each modifier group must be a JSON object"),
                                                          400);
                         Json group = normaliseGroup(g);
                         if (const auto problem = validGroup(group))
                             return HttpResponse::message(*problem, 400);
                         // Only product groups are tied to the product in the path. A Global or
                         // Category group keeps its own productId, so it can be updated from here
                         // without becoming this product's.
                         if (bo::text(group["scope"]).compare(QLatin1String("Product"), Qt::CaseInsensitive) == 0)
                             group["productId"] = *productId;
                         groups.push_back(group);
                     }
                     // The product's own groups are replaced by the list; shared groups are only updated.
                     eraseWhere(m_store.list("modifierGroups"), [&](const Json& g) {
                         // Groups of other scopes and of other products stay even when the body
                         // does not name them. If product 5 owns groups 10 and 11 and the body
                         // holds only 10, then 11 is erased, while 10 stays so that upsertGroup
                         // can replace it in its place. An empty array removes all groups the
                         // product owns.
                         if (bo::text(g["scope"]).compare(QLatin1String("Product"), Qt::CaseInsensitive) != 0
                             || g["productId"].get<qint64>() != *productId)
                             return false;
                         for (const auto& kept : groups) {
                             if (kept["id"] == g["id"])
                                 return false;
                         }
                         return true;
                     });
                     for (const auto& g : groups)
                         upsertGroup(g);
                     m_store.save();
                     return HttpResponse::empty(204);
                 });
    m_router.add("POST", "/api/modifiers/shared",
                 [this, normaliseGroup, validGroup, upsertGroup](const HttpRequest& request, const QStringList&) {
                     const auto body = request.jsonBody();
                     if (!body || !body->is_object())
                         return HttpResponse::message(QStringLiteral("The modifier group must be a JSON object"), 400);
                     Json group = normaliseGroup(*body);
                     if (const auto problem = validGroup(group))
                         return HttpResponse::message(*problem, 400);
                     const qint64 defaultCategory =
                         bo::toId(request.queryValue(QStringLiteral("defaultCategoryId"))).value_or(0);
                     // The default fills in only a category group that names no category; with an
                     // empty list appliesTo would match it to nothing. Categories the client did
                     // send are left alone.
                     if (defaultCategory > 0
                         && bo::text(group["scope"]).compare(QLatin1String("Category"), Qt::CaseInsensitive) == 0
                         && group["targetCategoryIds"].empty())
                         group["targetCategoryIds"] = Json::array({defaultCategory});
                     // A group the back office did not hold yet is answered as created.
                     bool known = false;
                     // Has to run before upsertGroup, after which the id is in the list in either
                     // case.
                     for (const auto& existing : m_store.list("modifierGroups"))
                         known = known || existing["id"] == group["id"];
                     upsertGroup(group);
                     m_store.save();
                     return HttpResponse::json(group, known ? 200 : 201);
                 });
    m_router.add("DELETE", "/api/modifiers/{}", [this](const HttpRequest&, const QStringList& args) {
        Json& groups = m_store.list("modifierGroups");
        const auto before = groups.size();
        // The path segment is compared as text with the stored id, and the change in size then
        // tells whether a group was found.
        eraseWhere(groups, [&](const Json& g) { return bo::text(g["id"]) == args[0]; });
        if (groups.size() == before)
            return HttpResponse::message(QStringLiteral("Modifier group not found"), 404);
        m_store.save();
        return HttpResponse::empty(204);
    });

    // Stock units
    m_router.add("GET", "/api/productstockitems/available", [this](const HttpRequest& request, const QStringList&) {
        const auto productId = bo::toId(request.queryValue(QStringLiteral("productId")));
        const auto branchId = bo::toId(request.queryValue(QStringLiteral("branchId")));
        if (!productId)
            return HttpResponse::message(QStringLiteral("productId is required"), 400);
        Json list = Json::array();
        for (const auto& s : m_store.list("stockItems")) {
            // Only units with status 0 are listed. Without a readable branchId the units of all
            // branches pass.
            if (s["productId"].get<qint64>() == *productId && s["status"].get<int>() == 0
                && (!branchId || s["branchId"].get<qint64>() == *branchId))
                list.push_back(s);
        }
        return HttpResponse::json(list);
    });

    // Pictures: uploaded as a multipart form with one part "file", served outside "/api".
    m_router.add("POST", "/api/images/upload", [this](const HttpRequest& request, const QStringList&) {
        const QByteArray type = request.header("content-type").value_or(QByteArray());
        const qsizetype b = type.indexOf("boundary=");
        if (!type.startsWith("multipart/form-data") || b < 0)
            return HttpResponse::message(QStringLiteral("Expected a multipart form"), 400);
        // 9 is the length of "boundary=". A quoted value is cut at its closing quote: for "ab" in
        // quotes that quote is at index 3, so mid(1, 2) leaves ab.
        QByteArray boundary = type.mid(b + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
        // In the body each boundary is led by two dashes. The closing one has two more behind it,
        // but this search still finds it, so it also marks the end of the last part.
        const QByteArray delimiter = "--" + boundary;
        qsizetype pos = request.body.indexOf(delimiter);
        while (pos >= 0) {
            // The 2 steps over the line break (CR LF) that ends the delimiter line.
            const qsizetype headStart = pos + delimiter.size() + 2;
            const qsizetype headEnd = request.body.indexOf("\r\n\r\n", headStart);
            const qsizetype next = request.body.indexOf(delimiter, headStart);
            // Behind the closing delimiter there is no further one, so next is -1 and the loop
            // ends; a form that was cut short stops here as well.
            if (headEnd < 0 || next < 0)
                break;
            const QByteArray head = request.body.mid(headStart, headEnd - headStart);
            // The content starts after the four bytes of the blank line and ends before the CR LF
            // that belongs to the next delimiter. With headEnd 100 and next 250 it starts at 104
            // and is 250 - 100 - 4 - 2 = 144 bytes long, the last one at 247.
            const QByteArray content = request.body.mid(headEnd + 4, next - headEnd - 4 - 2);
            static const QRegularExpression nameRe(QStringLiteral("name=\"([^\"]*)\""));
            static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
            const QString headText = QString::fromUtf8(head);
            if (nameRe.match(headText).captured(1) == QLatin1String("file")) {
                QString fileName = fileRe.match(headText).captured(1);
                // Path separators are replaced along with everything else outside the set, so the
                // name stays a single path segment: "my cat/1.png" becomes "my_cat_1.png".
                fileName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
                if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')))
                    fileName = QStringLiteral("image.bin");
                // The number in front keeps two uploads of the same name apart, for example
                // "12-cake.png" and "13-cake.png".
                const QString stored = QStringLiteral("%1-%2").arg(m_store.nextId("image")).arg(fileName);
                QDir dir(m_store.dataDir());
                // QFile does not create folders, so the folder must exist before the open; mkpath
                // also succeeds when it is already there.
                dir.mkpath(QStringLiteral("images"));
                QFile file(dir.filePath(QStringLiteral("images/") + stored));
                if (!file.open(QIODevice::WriteOnly))
                    return HttpResponse::message(QStringLiteral("Cannot store the picture"), 500);
                file.write(content);
                file.close();
                // No list has changed; the store is saved for the image number drawn above.
                m_store.save();
                // The address is the one that the GET route below serves.
                return HttpResponse::json(Json{{"url", bo::str(QStringLiteral("/images/") + stored)}});
            }
            pos = next;
        }
        return HttpResponse::message(QStringLiteral("The form has no part named file"), 400);
    });
    m_router.add("GET", "/images/{}", [this](const HttpRequest&, const QStringList& args) {
        const QString name = args[0];
        // The segment arrives decoded, so an encoded slash shows up here as a real one. Such names
        // are turned away before a file path is built from them.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
            return HttpResponse::empty(404);
        QFile file(QDir(m_store.dataDir()).filePath(QStringLiteral("images/") + name));
        HttpResponse r;
        // A stored file wins over a demo picture of the same name.
        if (file.open(QIODevice::ReadOnly))
            r.body = file.readAll();
        else
            r.body = demoPicture(name); // the demo tenant's pictures, as though uploaded
        // No bytes means that neither source had the picture; a stored file that is empty is
        // answered with 404 as well.
        if (r.body.isEmpty())
            return HttpResponse::empty(404);
        const QString lower = name.toLower();
        // The type follows the extension alone, in any letter case, and the content is not looked
        // at. An upload stored under the name "image.bin" therefore goes out as
        // application/octet-stream.
        r.contentType = lower.endsWith(QLatin1String(".png")) ? "image/png"
            : (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
            ? "image/jpeg"
            : "application/octet-stream";
        return r;
    });
}
