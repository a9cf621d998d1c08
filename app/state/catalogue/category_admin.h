#pragma once

#include "models/category.h"
#include "state/catalogue/catalogue_write_check.h"

#include <QList>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>

class PosState;

// The tenant's categories as the category manager keeps them on the back office: the rules of
// its list and dialog, and the calls behind them. After a write the caller reloads the sale
// screen's catalogue (PosState::refreshMenuData) and its own list.
namespace CategoryAdmin {
using Json = nlohmann::ordered_json;

struct Branch {
    int id = 0;
    QString name;
    bool operator==(const Branch&) const = default;
};

// What the manager shows: every category (inactive ones too) in the order sent, and the branches.
struct Listing {
    QList<Category> categories;
    QList<Branch> branches;
};

// The working values of the category dialog.
struct Draft {
    QString name;
    QString imageUrl;
    bool isActive = true;
    std::optional<int> parentCategoryId;
    QList<int> branchIds; // empty: every branch
};

// A branch object as the back office sends it: id from "id", else "Id" (0 when neither); name
// from "name", else "Name".
Branch branchFromJson(const Json& branch);
// The branch's name, else "Branch " and its id.
QString branchLabel(const Branch& branch);

// Whether the category is offered in the branch: its list is empty or names the branch.
bool appliesTo(const Category& category, int branchId);
// The categories of the list under a branch filter (none: all), in their order.
QList<Category> shownUnder(const QList<Category>& categories, std::optional<int> branchId);
int countFor(const QList<Category>& categories, int branchId);

// Every category below `id`, however deep; a cycle already in the data does not loop.
QSet<int> descendantsOf(const QList<Category>& categories, int id);
// The categories the dialog offers as parent of `editedId` (none: a new category), in their
// order: all but the category itself and those below it, so that it never becomes its own
// ancestor.
QList<Category> parentChoices(const QList<Category>& categories, std::optional<int> editedId);
// Whether placing `id` under `parentId` would make the category its own ancestor.
bool makesCycle(const QList<Category>& categories, int id, std::optional<int> parentId);

// The body of a create, or of an update when `id` is given (appended as the last key): name and
// picture address trimmed.
Json body(const Draft& draft, std::optional<int> id);

// Categories and branches asked for at once. A failed category request raises; a failed branch
// request gives no branches (logged).
QCoro::Task<Listing> load(PosState& state);
// How a save ended: stored, or what the cashier is told (empty when nobody waits any more).
struct SaveOutcome {
    bool saved = false;
    QString errorText;
};
// Creates (`id` none) or updates the category. A refusal is said as the client raised it; a save
// whose answer was lost, cut or late is read back (CatalogueWriteCheck) before it ends, `known`
// being the categories the caller listed, which a create's read-back passes over.
QCoro::Task<SaveOutcome> save(PosState& state, Draft draft, std::optional<int> id, QList<int> known,
                              CatalogueWriteCheck::Watcher watcher = {});
// Where the back office holds the save whose body was `sent`: the category `id` once it holds
// every value sent, or for a create (`id` none) a category that is not among `known` and holds
// every value sent. None when there is no such category; raises when the list cannot be read.
QCoro::Task<std::optional<int>> findStored(PosState& state, Json sent, std::optional<int> id, QList<int> known);
QCoro::Task<void> remove(PosState& state, int id);
} // namespace CategoryAdmin
