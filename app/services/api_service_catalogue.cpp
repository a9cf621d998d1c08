/*
 * Turns calls about the menu and its settings into HTTP requests to the back office, and the
 * replies into typed records. A method builds a path, awaits the reply, checks the status and
 * hands the body to _records for a list or _object for a single record. A failed call ends in one
 * of three ways: an ApiError, an empty value or false, or built-in defaults. The OrNone variants
 * keep a failure apart from an empty list, and their plain twins fold the two together. Results go
 * straight to the caller; no method here stores them in the service.
 */
#include "services/api_service.h"

#include "services/reply_summary.h"
#include "shell/log_categories.h"
#include "shell/log_service.h"

// The catalogue, settings, tenders, note presets, floors and promotions.

namespace {
// Gives decimal digits with at most a leading minus sign, so the result goes into a path or a
// query without encoding. Text ids need _segment or encodeComponent instead.
QString id(int value) { return QString::number(value); }
} // namespace

// ---------------------------------------------------------------------------------------------
// Products and recipes

QCoro::Task<QList<Product>> ApiService::fetchMenuProducts()
{
    // Has two ways to the same list: elements are first streamed one by one into a reserved list,
    // and if the streaming reports failure the whole reply is read again through _records.
    const ApiReply reply = co_await _getList(_url(QStringLiteral("/products/menu")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load products"));
    // A long menu goes into a list reserved once, for as many products as the text holds at the
    // first one's length: grown a step at a time, the list would move every product read so far
    // into new memory at each step, which at tens of thousands costs as much as reading them.
    const QByteArray bytes = reply.utf8.isNull() ? reply.body.toUtf8() : reply.utf8;
    // Both objects are captured by reference in the lambda below and live in the coroutine's
    // frame, so they must be declared before it and outlast the streaming.
    QList<Product> products;
    RecordSkips skips;
    const auto append = [&](const Json& item) {
        // An empty list marks the first element. Should that element add no product, the list is
        // still empty and the next one makes the estimate again. An empty menu reserves nothing.
        if (products.isEmpty()) {
            const auto length = qsizetype(item.dump().size()) + 1;
            // Estimates the count from the first product, adds a quarter and 16 to spare, and caps
            // it at one product per 64 bytes. With 1,000,000 bytes and a length of 200 that is
            // 5000 + 1250 + 16 = 6266, under the cap of 15626. A first product of length 20 would
            // ask for 62516 and gets 15626, so a short first record cannot claim far too much
            // memory.
            products.reserve(qMin(bytes.size() / length + bytes.size() / length / 4 + 16, bytes.size() / 64 + 1));
        }
        _appendRecord(products, item, skips);
    };
    // The streamed list is returned only when the whole reply was read. Otherwise the products
    // gathered so far are dropped and _records starts afresh, so no product appears twice.
    if (_streamList(reply, append)) {
        skips.log(products.size());
        co_return products;
    }
    co_return _records<Product>(reply);
}

// Reads the full list in one step through _records, without the reserved streaming that
// fetchMenuProducts uses.
QCoro::Task<QList<Product>> ApiService::fetchAllProducts()
{
    const ApiReply reply = co_await _getList(_url(QStringLiteral("/products")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load products"));
    co_return _records<Product>(reply);
}

// An empty result means that no product was read, whatever the status was: a 404 and a 500 look
// the same to the caller.
QCoro::Task<std::optional<Product>> ApiService::fetchProductById(int productId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/products/") + id(productId)));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return Product::fromJson(_object(reply.body));
}

// The product is taken by value because the coroutine is suspended at the request, when a caller's
// temporary could already be gone. The result is built from the reply and not from what was sent,
// which is why a 204 without a body does not count as success.
QCoro::Task<Product> ApiService::createProduct(Json product)
{
    const ApiReply reply = co_await _post(_url(QStringLiteral("/products")), _jsonHeaders(), _dump(product));
    if (reply.status != 200 && reply.status != 201)
        throw ApiError(_refusal(QStringLiteral("Failed to create product"), reply));
    co_return Product::fromJson(_object(reply.body));
}

// A 204 is accepted here, unlike in createProduct, because nothing is read from the reply. A
// caller that needs the stored state has to fetch it.
QCoro::Task<void> ApiService::updateProduct(int productId, Json product)
{
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/products/") + id(productId)), _jsonHeaders(), _dump(product));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to update product"), reply));
}

// Returns normally on 200 or 204. A 404 is an error too, so deleting a product that is already
// gone can throw.
QCoro::Task<void> ApiService::deleteProduct(int productId)
{
    const ApiReply reply = co_await _delete(_url(QStringLiteral("/products/") + id(productId)));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to delete product"), reply));
}

// Sends the whole list in a single request. A refusal comes back as false and not as an ApiError,
// so the caller has to look at the result.
QCoro::Task<bool> ApiService::saveBOMItems(int productId, QList<BillOfMaterialItem> items)
{
    // Starts as an explicit array because a default Json is null: with no items the body is then
    // [] and not null.
    Json body = Json::array();
    for (const auto& item : items)
        body.push_back(item.toJson());
    const ApiReply reply = co_await _post(_url(QStringLiteral("/products/") + id(productId) + QStringLiteral("/bom")),
                                          _jsonHeaders(), _dump(body));
    co_return reply.status == 200 || reply.status == 201 || reply.status == 204;
}

// ---------------------------------------------------------------------------------------------
// Categories

QCoro::Task<QList<Category>> ApiService::fetchCategories(bool all)
{
    // The path is chosen before the co_await: g++ 12 miscompiles a conditional inside it.
    QString path = QStringLiteral("/categories");
    // Without the flag the path goes out bare, and the back office decides which categories it
    // lists.
    if (all)
        path += QStringLiteral("?all=true");
    const ApiReply reply = co_await _get(_url(path));
    if (reply.status != 200)
        throw ApiError(_refusal(QStringLiteral("Failed to load categories"), reply));
    co_return _records<Category>(reply);
}

// Accepts 200 or 201 and reads the created category out of the reply, so a caller that needs its
// id must use the returned object.
QCoro::Task<Category> ApiService::createCategory(Json category)
{
    const ApiReply reply = co_await _post(_url(QStringLiteral("/categories")), _jsonHeaders(), _dump(category));
    if (reply.status != 200 && reply.status != 201)
        throw ApiError(_refusal(QStringLiteral("Failed to create category"), reply));
    co_return Category::fromJson(_object(reply.body));
}

// The id in the path comes from categoryId; the JSON is sent as given and is not compared with it.
QCoro::Task<void> ApiService::updateCategory(int categoryId, Json category)
{
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/categories/") + id(categoryId)), _jsonHeaders(), _dump(category));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to update category"), reply));
}

QCoro::Task<void> ApiService::deleteCategory(int categoryId)
{
    const ApiReply reply = co_await _delete(_url(QStringLiteral("/categories/") + id(categoryId)));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to delete category"), reply));
}

// ---------------------------------------------------------------------------------------------
// Sizes, modifier groups, stock units

QCoro::Task<QList<ProductSize>> ApiService::fetchAllSizes()
{
    // Folds a failed load into an empty list. A caller that must tell the two apart uses
    // fetchAllSizesOrNone.
    const std::optional<QList<ProductSize>> sizes = co_await fetchAllSizesOrNone();
    co_return sizes.value_or(QList<ProductSize>());
}

// Empty optional means the status was not 200; an optional holding an empty list means the back
// office answered and has no sizes.
QCoro::Task<std::optional<QList<ProductSize>>> ApiService::fetchAllSizesOrNone()
{
    const ApiReply reply = co_await _getList(_url(QStringLiteral("/sizes")));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _records<ProductSize>(reply);
}

// Same folding as fetchAllSizes, for one product: a refusal reads as a product without sizes.
QCoro::Task<QList<ProductSize>> ApiService::fetchSizesForProduct(int productId)
{
    const std::optional<QList<ProductSize>> sizes = co_await fetchSizesForProductOrNone(productId);
    co_return sizes.value_or(QList<ProductSize>());
}

// Keeps a refusal apart from a product without sizes. This matters before a save, since an empty
// list taken from a failed read could otherwise be sent back as the real one.
QCoro::Task<std::optional<QList<ProductSize>>> ApiService::fetchSizesForProductOrNone(int productId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/sizes/product/") + id(productId)));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _records<ProductSize>(reply);
}

// Posts all the sizes as one array, which is [] for an empty list. Refusals are reported as false.
QCoro::Task<bool> ApiService::saveSizesForProduct(int productId, QList<ProductSize> sizes)
{
    Json body = Json::array();
    for (const auto& size : sizes)
        body.push_back(size.toJson());
    const ApiReply reply =
        co_await _post(_url(QStringLiteral("/sizes/product/") + id(productId)), _jsonHeaders(), _dump(body));
    co_return reply.status == 200 || reply.status == 201 || reply.status == 204;
}

// Reports a refusal as false, where deleteProduct and deleteCategory throw.
QCoro::Task<bool> ApiService::deleteSizesForProduct(int productId)
{
    const ApiReply reply = co_await _delete(_url(QStringLiteral("/sizes/product/") + id(productId)));
    co_return reply.status == 200 || reply.status == 201 || reply.status == 204;
}

// Throws on a refusal, while the per-product reads below answer with an empty result instead.
QCoro::Task<QList<ProductModifierGroup>> ApiService::fetchModifierGroups()
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/modifiers")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load modifier groups"));
    co_return _records<ProductModifierGroup>(reply);
}

// Turns a refusal into an empty list, so the caller sees a product without modifiers; the OrNone
// variant shows the difference.
QCoro::Task<QList<ProductModifierGroup>> ApiService::fetchModifiersForProduct(int productId, int categoryId)
{
    const std::optional<QList<ProductModifierGroup>> groups =
        co_await fetchModifiersForProductOrNone(productId, categoryId);
    co_return groups.value_or(QList<ProductModifierGroup>());
}

QCoro::Task<std::optional<QList<ProductModifierGroup>>> ApiService::fetchModifiersForProductOrNone(int productId,
                                                                                                   int categoryId)
{
    QString path = QStringLiteral("/modifiers/product/") + id(productId);
    // Zero or a negative number stands for no category and leaves the query out. Product 7 with
    // category 3 asks for /modifiers/product/7?categoryId=3, and with category 0 for
    // /modifiers/product/7.
    if (categoryId > 0)
        path += QStringLiteral("?categoryId=") + id(categoryId);
    const ApiReply reply = co_await _get(_url(path));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _records<ProductModifierGroup>(reply);
}

// Returns true or throws, never false, so a caller has to catch ApiError to notice a refusal. The
// path follows the same category rule as the read above.
QCoro::Task<bool> ApiService::saveModifiersForProduct(int productId, QList<ProductModifierGroup> groups, int categoryId)
{
    QString path = QStringLiteral("/modifiers/product/") + id(productId);
    if (categoryId > 0)
        path += QStringLiteral("?categoryId=") + id(categoryId);
    Json body = Json::array();
    for (const auto& group : groups)
        body.push_back(group.toJson());
    const ApiReply reply = co_await _post(_url(path), _jsonHeaders(), _dump(body));
    if (reply.status != 200 && reply.status != 201 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to save modifiers"), reply));
    co_return true;
}

// Stores one group that is not tied to a product in the path. The default category is sent only
// when it is above zero; as with saveModifiersForProduct, failure is an exception and not false.
QCoro::Task<bool> ApiService::saveSharedModifierGroup(ProductModifierGroup group, int defaultCategoryId)
{
    QString path = QStringLiteral("/modifiers/shared");
    if (defaultCategoryId > 0)
        path += QStringLiteral("?defaultCategoryId=") + id(defaultCategoryId);
    const ApiReply reply = co_await _post(_url(path), _jsonHeaders(), _dump(group.toJson()));
    // A new group may come back as 201 Created: it was stored all the same.
    if (reply.status != 200 && reply.status != 201 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to save shared modifier"), reply));
    co_return true;
}

// The group id is text, so it goes through _segment before it joins the path; the numeric ids
// elsewhere need no such step.
QCoro::Task<bool> ApiService::deleteModifierGroup(QString groupId)
{
    const ApiReply reply =
        co_await _delete(_url(QStringLiteral("/modifiers/") + _segment(groupId, "modifier group id")));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to delete modifier group"), reply));
    co_return true;
}

QCoro::Task<QList<ProductStockItem>> ApiService::fetchAvailableStockItems(int productId)
{
    QString path = QStringLiteral("/productstockitems/available?productId=") + id(productId);
    // The branch is added only when one is set and not empty, so the query never carries a blank
    // branchId. It follows productId, hence the & and not a question mark.
    if (m_branchId && !m_branchId->isEmpty())
        path += QStringLiteral("&branchId=") + encodeComponent(*m_branchId);
    const ApiReply reply = co_await _get(_url(path));
    // A refusal gives the same empty list as a product with nothing available.
    if (reply.status != 200)
        co_return QList<ProductStockItem>();
    co_return _records<ProductStockItem>(reply);
}

// ---------------------------------------------------------------------------------------------
// Settings, tenders, note presets, floors, promotions

QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchSystemSettings()
{
    // Settings stay raw JSON, with no record type in between. An empty optional stands for any
    // status other than 200.
    const ApiReply reply = co_await _get(_url(QStringLiteral("/settings")));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _object(reply.body);
}

// Falls back to the default methods both when the load failed and when the back office lists none,
// so that an empty answer does not leave the till without a tender.
QCoro::Task<QList<PaymentMethod>> ApiService::fetchPaymentMethods(int branch)
{
    const std::optional<QList<PaymentMethod>> methods = co_await fetchPaymentMethodsOrNone(branch);
    if (methods && !methods->isEmpty()) {
        // The optional is const, so its list is copied into a local before it is returned.
        QList<PaymentMethod> answer = *methods;
        co_return answer;
    }
    co_return defaultPaymentMethods();
}

// Refusals and exceptions both end as an empty optional, while a 200 with no methods gives an
// empty list. fetchPaymentMethods relies on this call not throwing for a failed request.
QCoro::Task<std::optional<QList<PaymentMethod>>> ApiService::fetchPaymentMethodsOrNone(int branch)
{
    const QString query = QStringLiteral("activeOnly=true&branchId=") + id(branch);
    try {
        // Declared outside the loop because the last reply is judged after it. If all three
        // spellings give 404, that last 404 is what gets logged; a 500 on the first one ends the
        // loop at once.
        ApiReply reply;
        // Back offices spell this resource three ways; each is tried only after a 404.
        for (const char* path : {"/paymentmethods?", "/PaymentMethods?", "/payment-methods?"}) {
            reply = co_await _get(_url(QLatin1String(path) + query));
            if (reply.status != 404)
                break;
        }
        if (reply.status == 200) {
            QList<PaymentMethod> methods = _records<PaymentMethod>(reply);
            co_return methods;
        }
        // A refusal goes to the debug log only, whereas an exception below is also written through
        // LogService.
        qCDebug(lcApi).noquote() << QStringLiteral("Payment methods refused (HTTP %1)").arg(reply.status);
    } catch (const std::exception& error) {
        const QString line = QStringLiteral("Error fetching payment methods: ") + QString::fromUtf8(error.what());
        qCDebug(lcApi).noquote() << line;
        LogService::error(line);
    }
    co_return std::nullopt;
}

// Returns presets in every case handled here: a refusal, an empty list or an exception leads to
// the built-in ones. No OrNone variant exists in this group, so the caller learns of the fallback
// only from the log.
QCoro::Task<QList<NotePreset>> ApiService::fetchNotePresets()
{
    qCDebug(lcApi).noquote() << QStringLiteral("FETCH NOTE PRESETS BASE URL: ") + baseUrl();
    try {
        ApiReply reply;
        for (const char* path :
             {"/notepresets?activeOnly=true", "/NotePresets?activeOnly=true", "/note-presets?activeOnly=true"}) {
            reply = co_await _get(_url(QLatin1String(path)));
            // Logged inside the loop, before the status is judged, so each spelling that was tried
            // leaves its own line. The size counts bytes when utf8 is set and QString characters
            // otherwise.
            qCDebug(lcApi).noquote() << QStringLiteral("Note presets: ")
                    + replySummary("GET", _url(QLatin1String(path)), reply.status,
                                   reply.utf8.isNull() ? reply.body.size() : reply.utf8.size(),
                                   reply.headers.value(QStringLiteral("content-type")));
            if (reply.status != 404)
                break;
        }
        if (reply.status == 200) {
            QList<NotePreset> presets = _records<NotePreset>(reply);
            qCDebug(lcApi).noquote()
                << QStringLiteral("Successfully loaded %1 note presets from API").arg(presets.size());
            // An empty list does not return here but runs on to the defaults after the catch.
            if (!presets.isEmpty())
                co_return presets;
        }
    } catch (const std::exception& error) {
        const QString line = QStringLiteral("Error fetching note presets: ") + QString::fromUtf8(error.what());
        qCDebug(lcApi).noquote() << line;
        LogService::error(line);
    }
    qCDebug(lcApi).noquote()
        << QStringLiteral("Using default fallback note presets (%1 items)").arg(defaultNotePresets().size());
    co_return defaultNotePresets();
}

// Throws with a fixed text on any status but 200, so a failed load is not mistaken for a shop
// without floors.
QCoro::Task<QList<FloorModel>> ApiService::fetchFloors()
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/floors")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load floors"));
    co_return _records<FloorModel>(reply);
}

// Unlike fetchFloors, the error text is built from the reply as well, through _refusal. The list
// is held in a local so that its size can be logged before it is returned.
QCoro::Task<QList<HappyHourPromotion>> ApiService::fetchPromotions()
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/promotions")));
    if (reply.status != 200)
        throw ApiError(_refusal(QStringLiteral("Failed to load promotions"), reply));
    QList<HappyHourPromotion> promotions = _records<HappyHourPromotion>(reply);
    qCDebug(lcApi).noquote()
        << QStringLiteral("Successfully fetched promotions from API: %1 items").arg(promotions.size());
    co_return promotions;
}
