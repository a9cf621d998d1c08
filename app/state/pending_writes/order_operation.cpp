/*
 * Takes rows off an order to make a new document for it, and turns an operation of several writes
 * into JSON and back. To take rows off, the flat row lists are first grouped into lines with their
 * options; each moved line is then matched against the order's lines and subtracted by quantity,
 * and what is left is flattened again into the rows a till writes. Saving and reading share the
 * word tables and key names, so a change on one side needs the same change on the other. Reading
 * throws RecordError on a record it cannot use whole, while optional parts of a step that are
 * absent stay null.
 */
#include "state/pending_writes/order_operation.h"

#include "models/discount_type.h"
#include "models/json_read.h"
#include "models/record_error.h"
#include "models/stored_word.h"
#include "state/order_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;
using OperationKind = OrderOperation::Kind;
using WriteKind = OrderOperation::WriteKind;

// These words are what a stored record holds: with one renamed, fromJson throws on records saved
// under the old word.
constexpr std::pair<OperationKind, const char*> kOperationKinds[] = {{OperationKind::move, "move"},
                                                                     {OperationKind::split, "split"},
                                                                     {OperationKind::merge, "merge"},
                                                                     {OperationKind::orderPass, "orderPass"}};
constexpr std::pair<WriteKind, const char*> kStepKinds[] = {
    {WriteKind::create, "create"}, {WriteKind::update, "update"}, {WriteKind::voidOrder, "void"}};

// A value that is not in the table gives an empty word, which operationWordValue matches to
// nothing when the record is read.
template <typename E, std::size_t N>
const char* operationWordOf(const std::pair<E, const char*> (&names)[N], E value)
{
    const auto it =
        std::find_if(std::begin(names), std::end(names), [value](const auto& p) { return p.first == value; });
    return it == std::end(names) ? "" : it->second;
}

// An unknown or empty name gives nullopt, so the caller decides whether that is an error; the
// match is case-sensitive.
template <typename E, std::size_t N>
std::optional<E> operationWordValue(const std::pair<E, const char*> (&names)[N], const QString& name)
{
    const auto it = std::find_if(std::begin(names), std::end(names),
                                 [&name](const auto& p) { return name == QLatin1String(p.second); });
    return it == std::end(names) ? std::nullopt : std::optional<E>(it->first);
}

// Moments are stored in UTC with milliseconds, so a record reads the same after a change of time
// zone; no moment is stored as null.
Json momentText(const std::optional<QDateTime>& at)
{
    return at ? Json(at->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json();
}
Json wholeOrNull(const std::optional<int>& value) { return value ? Json(*value) : Json(); }

// One line of an order: its row and the rows of its options after it.
struct RowLine {
    Json row;
    QList<Json> options;
};

// Row order carries meaning here: an option has no link to its dish but its place after it. Rows
// dish, option, option, dish give two lines, the first with two options. Anything but an array
// gives no lines.
QList<RowLine> rowLines(const Json& rows)
{
    QList<RowLine> lines;
    if (!rows.is_array())
        return lines;
    for (const Json& row : rows) {
        if (!row.is_object())
            continue;
        // An option row with no line before it becomes a line of its own, so it is not lost from
        // the order.
        if (OrderJson::isModifierRow(OrderJson::textOf(row, "productName").value_or(QString())) && !lines.isEmpty())
            lines.last().options.append(row);
        else
            lines.append(RowLine{row, {}});
    }
    return lines;
}

// A key that is missing, null or text counts as `absent`: callers pass 1 for a quantity and 0 for
// discounts and printed counts.
double rowNumber(const Json& row, const char* key, double absent)
{
    const auto it = row.find(key);
    return it != row.end() && it->is_number() ? it->get<double>() : absent;
}

// Whether two lines are one dish as a move or merge joins them (prices and stock unit aside).
bool alikeLines(const RowLine& a, const RowLine& b)
{
    // A row without a discount type counts as a percentage one, so it still matches a row that
    // spells that out.
    const auto discountType = [](const Json& row) {
        return StoredWord<DiscountType>::fromStored(
            OrderJson::textOf(row, "discountType").value_or(toText(DiscountType::percentage)));
    };
    const auto comment = [](const Json& row) {
        return OrderJson::textOf(row, "comment").value_or(QString()).trimmed();
    };
    // Options are compared by product id, 0 when there is none, and by the name modifierName gives
    // rather than the raw row text.
    const auto option = [](const Json& row) {
        return std::make_pair(OrderJson::wholeOf(row, "productId").value_or(0),
                              OrderJson::modifierName(OrderJson::textOf(row, "productName").value_or(QString())));
    };
    // The quantity and "discountAmount" are left out of the comparison, as takeOff lowers both
    // when only part of a line is taken.
    if (OrderJson::wholeOf(a.row, "productId") != OrderJson::wholeOf(b.row, "productId")
        || OrderJson::textOf(a.row, "productName") != OrderJson::textOf(b.row, "productName")
        || comment(a.row) != comment(b.row) || !(discountType(a.row) == discountType(b.row))
        || rowNumber(a.row, "discountValue", 0) != rowNumber(b.row, "discountValue", 0)
        || a.options.size() != b.options.size())
        return false;
    return std::all_of(a.options.begin(), a.options.end(), [&](const Json& mine) {
        return std::any_of(b.options.begin(), b.options.end(),
                           [&](const Json& theirs) { return option(mine) == option(theirs); });
    });
}

// A row as a till writes it: the back office's own keys (its line id, prices, sums) left out.
Json writtenRow(const Json& row, bool option)
{
    // Only the keys listed here survive a rewrite: a new field of a line must be added, or an
    // order written again through withoutRows loses it.
    static const char* const lineKeys[] = {"productId",          "productName",   "quantity",       "printedQuantity",
                                           "discountType",       "discountValue", "discountAmount", "comment",
                                           "productStockItemId", "serialNumber",  "lotBatchNumber", "expirationDate"};
    static const char* const optionKeys[] = {"productId",    "productName",   "quantity",
                                             "discountType", "discountValue", "discountAmount"};
    Json out = Json::object();
    // A key the row lacks is not made up, while one that is there with null is copied as null.
    const auto keep = [&](const char* key) {
        if (const auto it = row.find(key); it != row.end())
            out[key] = *it;
    };
    if (option)
        std::for_each(std::begin(optionKeys), std::end(optionKeys), keep);
    else
        std::for_each(std::begin(lineKeys), std::end(lineKeys), keep);
    return out;
}

// Sums worked out by subtraction keep no trailing binary noise.
double tidy(double value) { return std::round(value * 1e6) / 1e6; }

constexpr double kNone = 1e-9; // a quantity this small is none

// Takes `moved` (a line as the operation wrote it) off the first alike lines of `lines`.
void takeOff(QList<RowLine>& lines, const RowLine& moved)
{
    const double quantity = rowNumber(moved.row, "quantity", 1);
    double left = quantity;
    double printedLeft = rowNumber(moved.row, "printedQuantity", 0);
    const double discount = rowNumber(moved.row, "discountAmount", 0);
    for (auto line = lines.begin(); line != lines.end() && left > kNone;) {
        if (!alikeLines(*line, moved)) {
            ++line;
            continue;
        }
        const double had = rowNumber(line->row, "quantity", 1);
        const double taken = std::min(left, had);
        left -= taken;
        const double rest = tidy(had - taken);
        if (rest <= kNone) {
            // The line goes with its options. erase() returns the next line, so the iterator must
            // not be advanced again here.
            line = lines.erase(line);
            continue;
        }
        const double printed = rowNumber(line->row, "printedQuantity", 0);
        // A line of 5 with 4 printed, losing 2 of which 1 was printed, keeps 3 with 3 printed. The
        // printed count is also held to the quantity left, so no more shows as printed than is
        // there.
        const double printedTaken = std::min({printedLeft, taken, printed});
        printedLeft -= printedTaken;
        line->row["quantity"] = rest;
        if (line->row.contains("printedQuantity"))
            line->row["printedQuantity"] = std::min(rest, tidy(printed - printedTaken));
        // The moved line's discount comes off in proportion to what is taken here: with a discount
        // of 6 on a quantity of 3, taking 1 lowers this line's amount by 2, though not below zero.
        if (quantity > kNone && line->row.contains("discountAmount"))
            line->row["discountAmount"] =
                std::max(0.0, tidy(rowNumber(line->row, "discountAmount", 0) - discount * taken / quantity));
        // Options follow the quantity of their line, so they are set to what is left of it.
        for (Json& option : line->options)
            option["quantity"] = rest;
        ++line;
    }
}
} // namespace

// The object with this key is what undoStep looks for to make an update of the undo; a fallback
// that is not an object makes a void.
Json OrderOperation::takeBackOf(Json rows) { return Json{{"takeBack", std::move(rows)}}; }

Json OrderOperation::withoutRows(const Json& order, const Json& rows, const Json& written)
{
    // An order as read has its rows under "orderItems", the document made here under "items". An
    // order that is not a JSON object makes value() throw, which readyUndo catches.
    QList<RowLine> lines = rowLines(order.value("orderItems", Json()));
    for (const RowLine& moved : rowLines(rows))
        takeOff(lines, moved);
    Json document = Json::object();
    for (const char* key : {"cashierId", "paymentMethod", "serviceType", "tableId", "customerId", "customerName",
                            "customerPhone", "status", "discountType", "discountValue"}) {
        // A null in the order counts as a missing key and falls back to `written`; a key that
        // neither has is left out.
        if (const auto it = order.find(key); it != order.end() && !it->is_null())
            document[key] = *it;
        else if (const auto was = written.find(key); was != written.end())
            document[key] = *was;
    }
    Json items = Json::array();
    // Each line is followed at once by its options, the order rowLines relies on to group them
    // again.
    for (const RowLine& line : lines) {
        items.push_back(writtenRow(line.row, false));
        for (const Json& option : line.options)
            items.push_back(writtenRow(option, true));
    }
    document["items"] = std::move(items);
    return document;
}

namespace {
OrderOperation::Step stepFrom(const Json& item)
{
    JsonRead::requireObject(item, "operation step");
    OrderOperation::Step step;
    const std::optional<WriteKind> kind =
        operationWordValue(kStepKinds, JsonRead::text(item, {"write"}).value_or(QString()));
    step.reference = JsonRead::text(item, {"reference"}).value_or(QString());
    step.orderId = JsonRead::whole(item, {"orderId"});
    // Step's kind defaults to update, so an unknown word has to throw here or it would pass for an
    // update. Only a create may lack an order id.
    if (!kind || step.reference.isEmpty() || (*kind != WriteKind::create && !step.orderId))
        throw RecordError("An operation's write without its kind, order or reference");
    step.kind = *kind;
    step.tableId = JsonRead::whole(item, {"tableId"});
    if (const auto takeBack = item.find("takeBack"); takeBack != item.end() && takeBack->is_array())
        step.takeBack = *takeBack;
    // An undo's document is made when it goes: until then it has only the rows it takes back.
    const auto body = item.find("body");
    // A void sends no document, and a step with rows to take back gets its own from readyUndo, so
    // neither is refused for lacking one.
    const bool bodyLater = *kind == WriteKind::voidOrder || !step.takeBack.is_null();
    if (!bodyLater && (body == item.end() || !body->is_object()))
        throw RecordError("An operation's write without its document");
    if (body != item.end() && body->is_object())
        step.body = *body;
    // A step read with this moment set is judged by reading its order back before it is sent
    // again.
    step.sentAt = JsonRead::isoDate(item, {"sentAt"}, false);
    step.done = JsonRead::flag(item, {"done"}).value_or(false);
    step.madeOrderId = JsonRead::whole(item, {"madeOrderId"});
    // Kept whatever its type, since a fallback may be a word or an object.
    if (const auto fallback = item.find("fallback"); fallback != item.end())
        step.fallback = *fallback;
    if (const auto base = item.find("base"); base != item.end() && base->is_array())
        step.base = *base;
    if (const auto carried = item.find("carriedOff"); carried != item.end() && carried->is_array())
        step.carriedOff = *carried;
    return step;
}
} // namespace

// Includes the order a create made once its id is known, so a later write to that order is also
// seen as touching this operation. Each id is listed once.
QList<int> OrderOperation::orderIds() const
{
    QList<int> ids;
    for (const Step& step : steps) {
        for (const std::optional<int>& id : {step.orderId, step.madeOrderId})
            if (id && !ids.contains(*id))
                ids.append(*id);
    }
    return ids;
}

bool OrderOperation::touchesTable(int tableId) const { return tableIds.contains(tableId); }

bool OrderOperation::touchesOrder(int orderId) const { return orderIds().contains(orderId); }

// sendStep sets sentAt before the write goes, so this is true even for a write that never arrived.
bool OrderOperation::begun() const
{
    return std::any_of(steps.begin(), steps.end(), [](const Step& step) { return step.sentAt || step.done; });
}

Json OrderOperation::toJson() const
{
    Json out{{"kind", recordKind},        {"operation", operationWordOf(kOperationKinds, kind)},
             {"id", id.toStdString()},    {"startedAt", momentText(startedAt)},
             {"tableIds", Json::array()}, {"tableName", tableName.toStdString()},
             {"steps", Json::array()}};
    // Without this flag, an operation read back after a restart would not know its last step for
    // an undo, and would end as done rather than given up.
    if (takenBack)
        out["takenBack"] = true;
    for (int table : tableIds)
        out["tableIds"].push_back(table);
    for (const Step& step : steps) {
        out["steps"].push_back(Json{{"write", operationWordOf(kStepKinds, step.kind)},
                                    {"reference", step.reference.toStdString()},
                                    {"orderId", wholeOrNull(step.orderId)},
                                    {"tableId", wholeOrNull(step.tableId)},
                                    {"body", step.body},
                                    {"sentAt", momentText(step.sentAt)},
                                    {"done", step.done},
                                    {"madeOrderId", wholeOrNull(step.madeOrderId)}});
        // The optional parts are written only when set; back() is the step just added above.
        if (!step.fallback.is_null())
            out["steps"].back()["fallback"] = step.fallback;
        if (!step.takeBack.is_null())
            out["steps"].back()["takeBack"] = step.takeBack;
        if (!step.base.is_null())
            out["steps"].back()["base"] = step.base;
        if (!step.carriedOff.is_null())
            out["steps"].back()["carriedOff"] = step.carriedOff;
    }
    return out;
}

OrderOperation OrderOperation::fromJson(const Json& item)
{
    OrderOperation operation;
    const std::optional<OperationKind> kind =
        operationWordValue(kOperationKinds, JsonRead::text(item, {"operation"}).value_or(QString()));
    operation.id = JsonRead::text(item, {"id"}).value_or(QString());
    const std::optional<QDateTime> startedAt = JsonRead::isoDate(item, {"startedAt"}, false);
    const auto steps = item.find("steps");
    const auto tables = item.find("tableIds");
    // An empty list of steps is refused too, as an operation with nothing to write could not be
    // finished or taken back.
    if (!kind || operation.id.isEmpty() || !startedAt || steps == item.end() || !steps->is_array() || steps->empty()
        || tables == item.end() || !tables->is_array())
        throw RecordError("An order operation without its kind, id, time, tables or writes");
    operation.kind = *kind;
    operation.startedAt = *startedAt;
    operation.tableName = JsonRead::text(item, {"tableName"}).value_or(QString());
    operation.takenBack = JsonRead::flag(item, {"takenBack"}).value_or(false);
    for (const Json& table : *tables) {
        const std::optional<int> id = JsonRead::checkedNumber<int>(table);
        // One bad table refuses the whole record: skipped, it would leave touchesTable answering
        // false for a table the operation changes.
        if (!id)
            throw RecordError("An order operation's table that is not a whole number");
        operation.tableIds.append(*id);
    }
    // Steps keep their stored order, which is the order they are sent in; one that cannot be read
    // throws out of here and no partial operation is returned.
    for (const Json& step : *steps)
        operation.steps.append(stepFrom(step));
    return operation;
}
