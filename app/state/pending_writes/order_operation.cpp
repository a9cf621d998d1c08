#include "state/pending_writes/order_operation.h"

#include "models/json_read.h"
#include "models/record_error.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
using Json = nlohmann::ordered_json;
using OperationKind = OrderOperation::Kind;
using WriteKind = OrderOperation::WriteKind;

constexpr std::pair<OperationKind, const char*> kOperationKinds[] = {{OperationKind::move, "move"},
                                                                     {OperationKind::split, "split"},
                                                                     {OperationKind::merge, "merge"},
                                                                     {OperationKind::orderPass, "orderPass"}};
constexpr std::pair<WriteKind, const char*> kStepKinds[] = {
    {WriteKind::create, "create"}, {WriteKind::update, "update"}, {WriteKind::voidOrder, "void"}};

template <typename E, std::size_t N>
const char* operationWordOf(const std::pair<E, const char*> (&names)[N], E value)
{
    const auto it =
        std::find_if(std::begin(names), std::end(names), [value](const auto& p) { return p.first == value; });
    return it == std::end(names) ? "" : it->second;
}

template <typename E, std::size_t N>
std::optional<E> operationWordValue(const std::pair<E, const char*> (&names)[N], const QString& name)
{
    const auto it = std::find_if(std::begin(names), std::end(names),
                                 [&name](const auto& p) { return name == QLatin1String(p.second); });
    return it == std::end(names) ? std::nullopt : std::optional<E>(it->first);
}

Json momentText(const std::optional<QDateTime>& at)
{
    return at ? Json(at->toUTC().toString(Qt::ISODateWithMs).toStdString()) : Json();
}
Json wholeOrNull(const std::optional<int>& value) { return value ? Json(*value) : Json(); }

OrderOperation::Step stepFrom(const Json& item)
{
    JsonRead::requireObject(item, "operation step");
    OrderOperation::Step step;
    const std::optional<WriteKind> kind =
        operationWordValue(kStepKinds, JsonRead::text(item, {"write"}).value_or(QString()));
    step.reference = JsonRead::text(item, {"reference"}).value_or(QString());
    step.orderId = JsonRead::whole(item, {"orderId"});
    if (!kind || step.reference.isEmpty() || (*kind != WriteKind::create && !step.orderId))
        throw RecordError("An operation's write without its kind, order or reference");
    step.kind = *kind;
    step.tableId = JsonRead::whole(item, {"tableId"});
    const auto body = item.find("body");
    if (*kind != WriteKind::voidOrder && (body == item.end() || !body->is_object()))
        throw RecordError("An operation's write without its document");
    if (body != item.end())
        step.body = *body;
    step.sentAt = JsonRead::isoDate(item, {"sentAt"}, false);
    step.done = JsonRead::flag(item, {"done"}).value_or(false);
    step.madeOrderId = JsonRead::whole(item, {"madeOrderId"});
    if (const auto fallback = item.find("fallback"); fallback != item.end())
        step.fallback = *fallback;
    return step;
}
} // namespace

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
        if (!step.fallback.is_null())
            out["steps"].back()["fallback"] = step.fallback;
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
    if (!kind || operation.id.isEmpty() || !startedAt || steps == item.end() || !steps->is_array() || steps->empty()
        || tables == item.end() || !tables->is_array())
        throw RecordError("An order operation without its kind, id, time, tables or writes");
    operation.kind = *kind;
    operation.startedAt = *startedAt;
    operation.tableName = JsonRead::text(item, {"tableName"}).value_or(QString());
    operation.takenBack = JsonRead::flag(item, {"takenBack"}).value_or(false);
    for (const Json& table : *tables) {
        const std::optional<int> id = JsonRead::checkedNumber<int>(table);
        if (!id)
            throw RecordError("An order operation's table that is not a whole number");
        operation.tableIds.append(*id);
    }
    for (const Json& step : *steps)
        operation.steps.append(stepFrom(step));
    return operation;
}
