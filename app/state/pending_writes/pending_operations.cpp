#include "l10n/app_localizations.h"
#include "models/order_status.h"
#include "services/api_error.h"
#include "services/api_service.h"
#include "shell/date_helper.h"
#include "shell/log_categories.h"
#include "shell/signal_wait.h"
#include "state/order_json.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"

#include <QPointer>
#include <qcorotimer.h>

// The operations of several writes: each kept whole on disk before its first write, its writes
// sent in turn, and what a kill, a lost or a late answer left unknown read back and finished.

namespace {
using Json = nlohmann::ordered_json;
using WriteKind = OrderOperation::WriteKind;

// An update or void sent again after a lost answer changes nothing where the first one landed;
// a few repeats settle a flaky moment without keeping the cashier waiting for a minute.
constexpr int kTriesAtOnce = 3;

// The write that takes an operation's first write back by `fallback`: the rows it carried taken
// off that order as it will stand then (the document is made when the undo goes), or a void of
// the order the first write made. An older record's fallback is the order's whole document.
OrderOperation::Step undoStep(const OrderOperation::Step& first, const Json& fallback)
{
    OrderOperation::Step undo;
    undo.orderId = first.kind == WriteKind::create ? first.madeOrderId : first.orderId;
    undo.kind = fallback.is_object() ? WriteKind::update : WriteKind::voidOrder;
    if (fallback.is_object() && fallback.contains("takeBack"))
        undo.takeBack = fallback["takeBack"];
    else if (fallback.is_object())
        undo.body = fallback;
    undo.reference = PendingWrites::newReference();
    return undo;
}

// The door's record of an operation's write.
SaleOutbox::OrderWrite writeOfStep(const OrderOperation::Step& step)
{
    SaleOutbox::OrderWrite write;
    write.kind = step.kind;
    write.orderId = step.orderId;
    write.tableId = step.tableId;
    write.reference = step.reference;
    write.ofCart = false;
    write.base = step.base;
    return write;
}

// The last write of an operation being taken back is its undo.
bool undoes(const OrderOperation& operation, int index)
{
    return operation.takenBack && index == operation.steps.size() - 1;
}

void keepLinesAddedElsewhere(OrderOperation::Step& step, const Json& current)
{
    if (step.carriedOff.is_null() || !current.is_object())
        return;
    // Lines another till added after the operation read the order are on no other order: the
    // order stays open at its table with them, only what the operation carried off comes off.
    try {
        Json document = OrderOperation::withoutRows(current, step.carriedOff, Json::object());
        if (document["items"].empty())
            return;
        OrderJson::requireSale(document["items"]);
        step.kind = WriteKind::update;
        step.body = std::move(document);
        step.base = OrderJson::shapeOf(current)["lines"];
        step.carriedOff = Json();
        qCDebug(lcState).noquote()
            << QStringLiteral("Order %1 holds lines added elsewhere: it stays open with them").arg(*step.orderId);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("An order's lines added elsewhere could not be kept: ")
                + QString::fromUtf8(error.what());
    }
}
} // namespace

const QList<OrderOperation>& PendingWrites::owedOperations() { return outbox().operations(); }

const OrderOperation* PendingWrites::owedOperationOn(std::optional<int> orderId, std::optional<int> tableId)
{
    for (const OrderOperation& operation : outbox().operations()) {
        if ((orderId && operation.touchesOrder(*orderId)) || (tableId && operation.touchesTable(*tableId)))
            return &operation;
    }
    return nullptr;
}

QString PendingWrites::ownerOf(const OrderWrite& write)
{
    const OrderOperation* owed =
        write.kind == WriteKind::create ? owedOperationOn(std::nullopt, write.tableId) : owedOperationOn(write.orderId);
    if (owed && std::none_of(owed->steps.begin(), owed->steps.end(), [&write](const OrderOperation::Step& step) {
            return step.reference == write.reference;
        }))
        return QStringLiteral("order_operation_unfinished");
    return {};
}

void PendingWrites::keepOperation(const OrderOperation& operation)
{
    if (!outbox().putOperation(operation))
        qCWarning(lcState).noquote() << QStringLiteral("An order operation's progress is kept in memory only: ")
                + operation.id;
}

QCoro::Task<PendingWrites::WriteFound> PendingWrites::readBackStep(const OrderOperation& operation, int index)
{
    const OrderOperation::Step step = operation.steps[index];
    WriteLook look;
    for (const OrderOperation::Step& other : operation.steps) {
        for (const std::optional<int>& id : {other.orderId, other.madeOrderId})
            if (id)
                look.notMadeBy.insert(*id);
    }
    look.write = writeOfStep(step);
    look.write.sentAt = step.sentAt.value_or(QDateTime());
    if (step.body.is_object())
        look.write.shape = OrderJson::shapeOf(step.body);
    look.carriedOff = step.carriedOff;
    const WriteFound found = co_await readBack(look);
    co_return found;
}

bool PendingWrites::readyUndo(OrderOperation& operation, int index, const WriteFound& found)
{
    OrderOperation::Step& undo = operation.steps[index];
    if (found.current.is_object())
        learnOrder(found.current);
    // Never backwards: an order paid or voided since is left as it is, as the door withholds any
    // write over it.
    if (found.closed) {
        const std::optional<OrderStatus> closed = undo.orderId ? closedStatus(*undo.orderId) : std::nullopt;
        qCWarning(lcState).noquote() << QStringLiteral("An order operation's undo was withheld: order %1 is %2")
                                            .arg(undo.orderId.value_or(0))
                                            .arg(closed ? toText(*closed) : QStringLiteral("gone"));
        if (closed)
            emit writeWithheld(*undo.orderId, *closed);
        return false;
    }
    if (undo.takeBack.is_null())
        return true;
    // Only what the operation moved comes off: what another till added there meanwhile stays.
    try {
        Json document = OrderOperation::withoutRows(found.current, undo.takeBack, operation.steps.first().body);
        OrderJson::requireSale(document["items"]);
        undo.body = std::move(document);
    } catch (const std::exception& error) {
        qCWarning(lcState).noquote() << QStringLiteral("An order operation's undo was given up: ")
                + QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

QCoro::Task<PendingWrites::StepEnd> PendingWrites::runStep(OrderOperation* operation, int index, bool later,
                                                           std::exception_ptr* refusal)
{
    QPointer<PendingWrites> self(this);
    // An operation finished after it was cut short reads each order before its first write goes
    // (it read them long ago), and so does an undo: one paid or voided elsewhere since is never
    // written over (an update would reopen it, a void undo a payment). Run at once, an operation
    // has just read its orders.
    // So does a write that ends an order, at once too: another till may have added to it since.
    const OrderOperation::Step& first = operation->steps[index];
    const bool readFirst = (later || operation->takenBack || !first.carriedOff.is_null()) && !first.sentAt
        && first.kind != WriteKind::create;
    if (readFirst) {
        const std::optional<StepEnd> ended = co_await readBeforeSending(operation, index);
        if (!self)
            co_return StepEnd::unknown;
        if (ended)
            co_return *ended;
    }
    for (int attempt = 0; attempt < kTriesAtOnce; ++attempt) {
        if (operation->steps[index].sentAt) {
            const std::optional<StepEnd> ended = co_await judgeSentStep(operation, index);
            if (!self)
                co_return StepEnd::unknown;
            if (ended)
                co_return *ended;
        }
        const std::optional<StepEnd> ended = co_await sendStep(operation, index, refusal);
        if (!self)
            co_return StepEnd::unknown;
        if (ended)
            co_return *ended;
        // Lost or late: read back at once, and an update or void goes again if it is not there.
    }
    co_return StepEnd::unknown;
}

QCoro::Task<std::optional<PendingWrites::StepEnd>> PendingWrites::readBeforeSending(OrderOperation* operation,
                                                                                    int index)
{
    QPointer<PendingWrites> self(this);
    const WriteFound found = co_await readBackStep(*operation, index);
    if (!self || found.unread)
        co_return StepEnd::unknown;
    if (found.fate == WriteFound::Fate::landed)
        co_return StepEnd::landed; // a void of an order voided meanwhile has nothing to do
    if (undoes(*operation, index) && !readyUndo(*operation, index, found))
        co_return StepEnd::closed;
    if (found.closed)
        co_return StepEnd::closed;
    keepLinesAddedElsewhere(operation->steps[index], found.current);
    co_return std::nullopt;
}

QCoro::Task<std::optional<PendingWrites::StepEnd>> PendingWrites::judgeSentStep(OrderOperation* operation, int index)
{
    QPointer<PendingWrites> self(this);
    const WriteFound found = co_await readBackStep(*operation, index);
    if (!self)
        co_return StepEnd::unknown;
    OrderOperation::Step& step = operation->steps[index];
    if (found.fate == WriteFound::Fate::landed) {
        step.madeOrderId = found.madeOrderId;
        step.answer = found.order;
        co_return StepEnd::landed;
    }
    if (found.unread)
        co_return StepEnd::unknown;
    const bool undo = undoes(*operation, index);
    if (found.closed) {
        if (undo)
            readyUndo(*operation, index, found); // tells it is not sent
        co_return StepEnd::closed;
    }
    // A write that may still arrive holds its order: a create sent again could be made twice, an
    // update sent again could be overtaken by the first one landing after a payment. Only a void
    // is harmless to repeat: landing late, it finds its order voided.
    if (step.kind != WriteKind::voidOrder && found.fate == WriteFound::Fate::unknown)
        co_return StepEnd::unknown;
    // Sent again, an undo takes its lines off the order as it stands now.
    if (undo && !readyUndo(*operation, index, found))
        co_return StepEnd::closed;
    co_return std::nullopt;
}

QCoro::Task<std::optional<PendingWrites::StepEnd>> PendingWrites::sendStep(OrderOperation* operation, int index,
                                                                           std::exception_ptr* refusal)
{
    QPointer<PendingWrites> self(this);
    operation->steps[index].sentAt = DateHelper::nowUtc();
    keepOperation(*operation); // on disk as "may be there" before it goes
    const OrderWrite write = writeOfStep(operation->steps[index]);
    Json body = operation->steps[index].body;
    try {
        const Json answer = co_await send(write, std::move(body));
        if (!self)
            co_return StepEnd::unknown;
        OrderOperation::Step& step = operation->steps[index];
        if (step.kind == WriteKind::create)
            step.madeOrderId = OrderJson::wholeOf(answer, "id");
        step.answer = answer;
        co_return StepEnd::landed;
    } catch (const std::exception& error) {
        if (!self)
            co_return StepEnd::unknown;
        // Withheld by the door: its order was found paid or voided just now. The first write is
        // refused as such: nothing of the operation was made.
        const OrderOperation::Step& step = operation->steps[index];
        if (index > 0 && step.orderId && step.kind != WriteKind::create && closedStatus(*step.orderId))
            co_return StepEnd::closed;
        if (nothingApplied(error)) {
            *refusal = std::current_exception();
            co_return StepEnd::refused;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<PendingWrites::OperationEnd> PendingWrites::runOperation(OrderOperation operation, OrderOperation* ended)
{
    // Orders no till can sell are refused before anything is kept or sent (a merge or a move can
    // join lines past what one order may hold).
    for (const OrderOperation::Step& step : operation.steps) {
        if (step.body.is_object())
            OrderJson::requireSale(step.body.value("items", Json()));
    }
    if (operation.id.isEmpty())
        operation.id = newReference();
    operation.startedAt = DateHelper::nowUtc();
    for (OrderOperation::Step& step : operation.steps) {
        if (step.reference.isEmpty())
            step.reference = newReference();
    }
    // Not one write goes before the whole operation is on disk: cut after it, nothing would say
    // what is owed.
    if (!outbox().putOperation(operation)) {
        outbox().removeOperation(operation.id);
        throw std::runtime_error(::tr(QStringLiteral("order_operation_not_kept")).toStdString());
    }
    co_return co_await driveOperation(std::move(operation), false, ended);
}

QCoro::Task<PendingWrites::OperationEnd> PendingWrites::driveOperation(OrderOperation operation, bool later,
                                                                       OrderOperation* ended)
{
    QPointer<PendingWrites> self(this);
    const QString id = operation.id;
    m_driving.insert(id);
    OperationEnd end = OperationEnd::done;
    std::exception_ptr refusal;
    for (int i = 0; i < operation.steps.size(); ++i) {
        if (operation.steps[i].done)
            continue;
        const bool nothingLanded = std::none_of(operation.steps.begin(), operation.steps.end(),
                                                [](const OrderOperation::Step& step) { return step.done; });
        const StepEnd stepEnd = co_await runStep(&operation, i, later, &refusal);
        if (!self)
            co_return OperationEnd::owed;
        if (stepEnd == StepEnd::landed) {
            operation.steps[i].done = true;
            dropOrderWrite(operation.steps[i].reference); // the operation tells it, not the write
            keepOperation(operation);
            emit operationStepLanded(id, i);
            continue;
        }
        if (stepEnd == StepEnd::refused && nothingLanded && i == 0)
            co_return endRefused(operation, later, refusal, ended);
        end = stepEnd == StepEnd::closed ? OperationEnd::abandoned : OperationEnd::owed;
        if (stepEnd == StepEnd::closed && takeBackFirstWrite(operation, i)) {
            i = int(operation.steps.size()) - 2; // the loop runs the undo next
            continue;
        }
        break;
    }
    if (operation.takenBack && end == OperationEnd::done)
        end = OperationEnd::abandoned;
    co_return closeOperation(operation, end, later, ended);
}

PendingWrites::OperationEnd PendingWrites::endRefused(const OrderOperation& operation, bool later,
                                                      std::exception_ptr refusal, OrderOperation* ended)
{
    // Refused before anything of it landed: nothing changed.
    outbox().removeOperation(operation.id);
    m_driving.remove(operation.id);
    if (!later)
        std::rethrow_exception(refusal);
    qCWarning(lcState).noquote() << QStringLiteral("An order operation was refused; nothing of it landed: ")
            + operation.id;
    if (ended)
        *ended = operation;
    emit operationEnded(operation, OperationEnd::refused, later);
    return OperationEnd::refused;
}

bool PendingWrites::takeBackFirstWrite(OrderOperation& operation, int closedAt)
{
    if (closedAt == 0 || !operation.steps[0].done || operation.steps[closedAt].fallback.is_null())
        return false;
    // The first write holds lines of an order closed elsewhere: it is taken back as far as that
    // order's share, and what is left of the operation is given up.
    operation.steps = operation.steps.mid(0, closedAt)
        << undoStep(operation.steps[0], operation.steps[closedAt].fallback);
    operation.takenBack = true;
    keepOperation(operation);
    return true;
}

PendingWrites::OperationEnd PendingWrites::closeOperation(const OrderOperation& operation, OperationEnd end, bool later,
                                                          OrderOperation* ended)
{
    m_driving.remove(operation.id);
    if (end == OperationEnd::owed) {
        keepOperation(operation);
        scheduleSettle();
    } else {
        if (end == OperationEnd::abandoned)
            qCWarning(lcState).noquote()
                << QStringLiteral("An order operation was given up: an order it writes was closed elsewhere: %1 %2")
                       .arg(operation.id, QString::fromStdString(operation.toJson().dump()));
        outbox().removeOperation(operation.id);
    }
    if (ended)
        *ended = operation;
    emit operationEnded(operation, end, later);
    return end;
}

QCoro::Task<bool> PendingWrites::finishOperations(std::optional<int> tableId, bool withPasses)
{
    QPointer<PendingWrites> self(this);
    const auto concerned = [tableId, withPasses](const OrderOperation& operation) {
        if (operation.kind == OrderOperation::Kind::orderPass)
            return withPasses && !tableId;
        return !tableId || operation.touchesTable(*tableId);
    };
    const QList<OrderOperation> owed = outbox().operations(); // a copy: finishing changes the list
    for (const OrderOperation& operation : owed) {
        if (!concerned(operation))
            continue;
        while (m_driving.contains(operation.id)) {
            co_await SignalWait(this, &PendingWrites::operationEnded);
            if (!self)
                co_return false;
        }
        if (const OrderOperation* still = outbox().findOperation(operation.id)) {
            co_await driveOperation(*still, true);
            if (!self)
                co_return false;
        }
    }
    co_return std::none_of(outbox().operations().begin(), outbox().operations().end(), concerned);
}
