/*
 * Plain functions filter the category list, walk its parent links and build the request body;
 * coroutines load, save and remove on the back office. The tree exists only as the
 * parentCategoryId of each category, so parentChoices and makesCycle both rest on descendantsOf. A
 * save sends its body once. When the outcome is in doubt it is not sent again:
 * CatalogueWriteCheck::settle calls findStored with that same body until the matter is decided or
 * nobody waits.
 */
#include "state/catalogue/category_admin.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "state/pos_state.h"

#include <algorithm>
#include <exception>

namespace CategoryAdmin {

namespace {
const Json* firstOf(const Json& object, const char* key, const char* pascal)
{
    // A null counts as missing, so {"id": null, "Id": 4} yields the 4. The pointer returned leads
    // into `object` and is good only as long as that lives.
    for (const char* k : {key, pascal}) {
        const auto it = object.find(k);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}
} // namespace

Branch branchFromJson(const Json& branch)
{
    Branch b;
    if (!branch.is_object())
        return b;
    if (const Json* id = firstOf(branch, "id", "Id"))
        b.id = JsonRead::parseWhole(JsonRead::textForm(*id)).value_or(0);
    if (const Json* name = firstOf(branch, "name", "Name"); name && name->is_string())
        b.name = QString::fromStdString(name->get<std::string>());
    return b;
}

QString branchLabel(const Branch& branch)
{
    return branch.name.isEmpty() ? QStringLiteral("Branch ") + QString::number(branch.id) : branch.name;
}

bool appliesTo(const Category& category, int branchId)
{
    return category.branchIds.isEmpty() || category.branchIds.contains(branchId);
}

QList<Category> shownUnder(const QList<Category>& categories, std::optional<int> branchId)
{
    if (!branchId)
        return categories;
    QList<Category> shown;
    for (const Category& c : categories)
        if (appliesTo(c, *branchId))
            shown.append(c);
    return shown;
}

int countFor(const QList<Category>& categories, int branchId)
{
    return int(std::count_if(categories.begin(), categories.end(),
                             [branchId](const Category& c) { return appliesTo(c, branchId); }));
}

QSet<int> descendantsOf(const QList<Category>& categories, int id)
{
    QSet<int> found;
    QList<int> frontier{id};
    // Breadth first, with `found` also serving as the visited set. With 2 under 1, 3 under 2 and 1
    // wrongly under 3, starting at 1 finds 2, then 3, then skips 1 as the start, and ends with {2,
    // 3}.
    while (!frontier.isEmpty()) {
        const int parent = frontier.takeFirst();
        for (const Category& c : categories) {
            if (c.parentCategoryId == parent && c.id != id && !found.contains(c.id)) {
                found.insert(c.id);
                frontier.append(c.id);
            }
        }
    }
    return found;
}

QList<Category> parentChoices(const QList<Category>& categories, std::optional<int> editedId)
{
    if (!editedId)
        return categories;
    const QSet<int> below = descendantsOf(categories, *editedId);
    QList<Category> choices;
    for (const Category& c : categories)
        if (c.id != *editedId && !below.contains(c.id))
            choices.append(c);
    return choices;
}

bool makesCycle(const QList<Category>& categories, int id, std::optional<int> parentId)
{
    if (!parentId)
        return false;
    // With 5 under 2 and 2 under 1, placing 1 under 5 is a cycle, as 5 is among the descendants
    // {2, 5}; placing 5 under 1 is not.
    return *parentId == id || descendantsOf(categories, id).contains(*parentId);
}

Json body(const Draft& draft, std::optional<int> id)
{
    Json j;
    j["name"] = JsonWrite::text(draft.name.trimmed());
    j["imageUrl"] = JsonWrite::text(draft.imageUrl.trimmed());
    j["isActive"] = draft.isActive;
    j["parentCategoryId"] = JsonWrite::whole(draft.parentCategoryId);
    j["branchIds"] = JsonWrite::wholeList(draft.branchIds);
    if (id)
        j["id"] = *id;
    return j;
}

QCoro::Task<Listing> load(PosState& state)
{
    ApiService& api = state.api();
    // Both requests leave before either answer is awaited.
    QCoro::Task<QList<Category>> categoriesCall = api.fetchCategories(true);
    QCoro::Task<QList<Json>> branchesCall = api.fetchBranches();
    Listing listing;
    try {
        const QList<Json> branches = co_await std::move(branchesCall);
        for (const Json& branch : branches)
            listing.branches.append(branchFromJson(branch));
    } catch (const std::exception& error) {
        qCDebug(lcState).noquote() << QStringLiteral("Error loading branches: ") + QString::fromUtf8(error.what());
    }
    // Awaited outside the try, so that a failed category request reaches the caller, while a
    // failed branch request has only left the branches empty.
    listing.categories = co_await std::move(categoriesCall);
    co_return listing;
}

QCoro::Task<SaveOutcome> save(PosState& state, Draft draft, std::optional<int> id, QList<int> known,
                              CatalogueWriteCheck::Watcher watcher)
{
    namespace Check = CatalogueWriteCheck;
    const Json request = body(draft, id);
    // Taken before the request leaves, since the window for a late landing is counted from here
    // after a time-out.
    const QDateTime sentAt = DateHelper::nowUtc();
    SaveOutcome outcome;
    QString failure;
    QDateTime settledAfter;
    try {
        if (id)
            co_await state.api().updateCategory(*id, request);
        else
            co_await state.api().createCategory(request);
        outcome.saved = true;
        co_return outcome;
    } catch (const std::exception& error) {
        if (!Check::mayHaveLanded(error)) {
            outcome.errorText = Check::failureText(error);
            co_return outcome;
        }
        // Only the text and the deadline are kept here: C++ allows no co_await inside a handler,
        // so the read-back has to follow after it.
        failure = QString::fromUtf8(error.what());
        settledAfter = Check::settledAfter(state, sentAt, error);
    }
    qCWarning(lcState).noquote() << QStringLiteral("Category save without an answer: ") + failure;
    // May run many times, so the body, id and known ids are held by copy and handed to each
    // findStored anew.
    Check::ReadBack readBack = [&state, request, id, known] { return findStored(state, request, id, known); };
    const Check::Finding found = co_await Check::settle(state, settledAfter, std::move(readBack), std::move(watcher));
    // When nobody waits any more, `saved` stays false and the error text empty: the outcome is
    // unknown, not a failure.
    outcome.saved = found.kind == Check::Finding::Kind::stored;
    if (found.kind == Check::Finding::Kind::notStored)
        outcome.errorText = ::tr(QStringLiteral("catalogue_save_not_stored"));
    co_return outcome;
}

QCoro::Task<std::optional<int>> findStored(PosState& state, Json sent, std::optional<int> id, QList<int> known)
{
    const Category wanted = Category::fromJson(sent);
    const QList<Category> stored = co_await state.api().fetchCategories(true);
    // Branch ids are compared as sorted copies, so {3, 1} sent and {1, 3} stored count as equal.
    auto sorted = [](QList<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Every value the body sends, whether it made a category or changed one.
    auto holds = [&wanted, &sorted](const Category& c) {
        return c.name == wanted.name && c.imageUrl == wanted.imageUrl && c.isActive == wanted.isActive
            && c.parentCategoryId == wanted.parentCategoryId && sorted(c.branchIds) == sorted(wanted.branchIds);
    };
    for (const Category& c : stored) {
        // An update looks at its own id alone. A create passes over the known ids, so that an
        // older category with the same values is not taken for the new one: with 1 and 2 known and
        // 1, 2 and 3 stored, only 3 is compared.
        const bool ours = id ? c.id == *id : !known.contains(c.id);
        if (ours && holds(c))
            co_return c.id;
    }
    co_return std::nullopt;
}

QCoro::Task<void> remove(PosState& state, int id) { co_await state.api().deleteCategory(id); }

} // namespace CategoryAdmin
