/*
 * Runs one back-office operation from the command line and prints its answer as indented JSON.
 * runApi takes the options out, looks the operation up in a static table and checks its argument
 * count. The order writes then go through the PendingWrites of a PosState, while everything else
 * calls ApiService directly. Either way the work is a coroutine awaited by runCall, which stores
 * the result or the exception while runApi waits in a local event loop. The exit status is 0 for
 * an answer, 1 for a failed call and 2 for wrong usage.
 */
#include "posctl_command.h"
#include "services/api_service.h"
#include "state/pending_writes/pending_writes.h"
#include "state/pos_state.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <map>
#include <memory>

// posctl api OPERATION [args] --base URL [--branch B] [--data DIR]: one back-office call, its
// result as JSON or its error text.

namespace {
using Json = nlohmann::ordered_json;
using Args = QStringList;
using Call = QCoro::Task<Json> (*)(ApiService&, Args);

// Keeps the order of the list, and an empty list prints as []. The if constexpr matters because
// Json has no toJson(): the branch that does not fit T is never instantiated.
template <class T>
Json listJson(const QList<T>& items)
{
    Json out = Json::array();
    for (const T& item : items) {
        if constexpr (std::is_same_v<T, Json>)
            out.push_back(item);
        else
            out.push_back(item.toJson());
    }
    return out;
}

// An absent value becomes null, so a lookup that finds nothing is still an answer with exit status
// 0, not an error.
template <class T>
Json optionalJson(const std::optional<T>& value)
{
    if (!value)
        return Json(nullptr);
    if constexpr (std::is_same_v<T, Json>)
        return *value;
    else
        return value->toJson();
}

std::string s(const QString& text) { return text.toStdString(); }
// value() gives an empty string past the end of the list and toInt() gives 0 for text that is not
// a whole number, so a missing argument and "12a" both read as 0. real() follows the same rule.
int whole(const Args& a, int i) { return a.value(i).toInt(); }
double real(const Args& a, int i) { return a.value(i).toDouble(); }
// Throws on malformed JSON. writeOrder calls it inside its coroutine, so the parse error reaches
// the co_await in runCall and is printed like a failed call.
Json parsed(const QString& text) { return Json::parse(text.toStdString()); }
// Keeps a left-out argument apart from an empty one: "customers" alone gives nullopt, while an
// explicit "" gives an empty string.
std::optional<QString> optionalArg(const Args& a, int i)
{
    if (i < a.size())
        return a[i];
    return std::nullopt;
}

// Each operation: its argument list (for the usage text) and its call. Arguments are built into
// locals before the co_await: g++ 12 miscompiles a conditional or braced temporary inside it.
struct Operation {
    const char* args;
    // Counted after the operation name has been removed: "order get 5" has two, the verb and the
    // ID. It is a lower bound only, which leaves room for the optional arguments.
    int minArgs;
    // A plain function pointer, so the lambdas in the table cannot capture and get what they need
    // as parameters. Args goes by value because the coroutine then owns its copy across a
    // suspension.
    Call call;
};

// Built on first use and kept until the process ends, so the reference runApi takes to an entry
// stays valid throughout the call. Keys must be lower case, since runApi lowers the typed name
// before the lookup. The map's ordering also makes the usage text alphabetical.
const std::map<QString, Operation>& operations()
{
    static const std::map<QString, Operation> all{
        {"orders",
         {"", 0, [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchOrders()); }}},
        {"order",
         {"get ID | pending-table ID | pending-type TYPE | pass CODE | create JSON | update ID JSON | void ID | delete "
          "ID | clear ID",
          2,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              const QString verb = a[0].toLower();
              if (verb == QLatin1String("get"))
                  co_return optionalJson(co_await api.fetchOrderById(whole(a, 1)));
              if (verb == QLatin1String("pending-table"))
                  co_return optionalJson(co_await api.fetchPendingOrderByTable(whole(a, 1)));
              if (verb == QLatin1String("pending-type"))
                  co_return optionalJson(co_await api.fetchPendingOrderByServiceType(a[1]));
              if (verb == QLatin1String("pass"))
                  co_return optionalJson(co_await api.fetchOrderByPassCode(a[1]));
              // The writes never come here: runApi sends them through the door.
              throw std::invalid_argument("unknown order operation " + s(verb));
          }}},
        {"menu",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchMenuProducts()); }}},
        {"products",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchAllProducts()); }}},
        {"product",
         {"ID", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.fetchProductById(whole(a, 0)));
          }}},
        {"categories",
         {"[all]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // The comparison is case-sensitive: "ALL" or any other word acts as if the argument
              // were left out.
              co_return listJson(co_await api.fetchCategories(a.value(0) == QLatin1String("all")));
          }}},
        {"sizes",
         {"[PRODUCT_ID]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // The list is tested rather than the number, because whole() would turn a missing ID
              // into 0.
              if (a.isEmpty())
                  co_return listJson(co_await api.fetchAllSizes());
              co_return listJson(co_await api.fetchSizesForProduct(whole(a, 0)));
          }}},
        {"modifiers",
         {"[PRODUCT_ID [CATEGORY_ID]]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              if (a.isEmpty())
                  co_return listJson(co_await api.fetchModifierGroups());
              // With "modifiers 12" the category lies past the end of the list, so whole() passes
              // 0 for it.
              co_return listJson(co_await api.fetchModifiersForProduct(whole(a, 0), whole(a, 1)));
          }}},
        {"stock",
         {"PRODUCT_ID", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return listJson(co_await api.fetchAvailableStockItems(whole(a, 0)));
          }}},
        {"settings",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.fetchSystemSettings());
          }}},
        {"tenders",
         {"[BRANCH]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // Falls back to branch 1 when no argument is given. The --branch option is not
              // consulted here; runApi sets that one on the ApiService.
              const int branch = a.isEmpty() ? 1 : whole(a, 0);
              co_return listJson(co_await api.fetchPaymentMethods(branch));
          }}},
        {"presets",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchNotePresets()); }}},
        {"floors",
         {"", 0, [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchFloors()); }}},
        {"promotions",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchPromotions()); }}},
        {"login",
         {"PIN", 1, [](ApiService& api, Args a) -> QCoro::Task<Json> { co_return co_await api.loginPin(a[0]); }}},
        {"permissions",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> {
              const auto table = co_await api.fetchAllRolePermissions();
              if (!table)
                  co_return Json(nullptr);
              // Starts as an explicit object so that a table without roles prints {}; a default
              // Json would print null, which is the answer for no table at all.
              Json out = Json::object();
              for (const auto& [role, names] : *table) {
                  Json list = Json::array();
                  for (const QString& name : names)
                      list.push_back(s(name));
                  out[s(role)] = list;
              }
              co_return out;
          }}},
        {"branches",
         {"", 0, [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchBranches()); }}},
        {"employees",
         {"[SEARCH]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return listJson(co_await api.fetchEmployees(a.value(0)));
          }}},
        {"shift",
         {"CASHIER_ID", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.fetchActiveShift(a[0]));
          }}},
        {"shifts",
         {"CASHIER_ID", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return listJson(co_await api.fetchClosedShifts(a[0]));
          }}},
        {"shift-open",
         {"CASHIER_ID USD KHR", 3,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return (co_await api.openShift(a[0], real(a, 1), real(a, 2))).toJson();
          }}},
        {"shift-close",
         {"SHIFT_ID USD KHR [NOTES]", 3,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // NOTES comes last on the command line because it is optional, whereas closeShift
              // takes it before the two amounts.
              const std::optional<QString> notes = optionalArg(a, 3);
              co_await api.closeShift(whole(a, 0), notes, real(a, 1), real(a, 2));
              co_return Json{{"ok", true}};
          }}},
        {"customers",
         {"[SEARCH]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              const std::optional<QString> search = optionalArg(a, 0);
              co_return listJson(co_await api.fetchCustomerList(search));
          }}},
        {"customer",
         {"ID", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.fetchCustomerModelById(whole(a, 0)));
          }}},
        {"customer-scan",
         {"CODE", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.lookupCustomerByScan(a[0]));
          }}},
        {"customer-create",
         {"NAME PHONE", 2,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              const NewCustomer customer{.name = a[0], .phone = a[1]};
              co_return co_await api.createCustomer(customer);
          }}},
        {"cards",
         {"[SEARCH]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              const std::optional<QString> search = optionalArg(a, 0);
              co_return listJson(co_await api.fetchMembershipCards(search));
          }}},
        {"card",
         {"NUMBER_OR_CHIP", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              co_return optionalJson(co_await api.lookupMembershipCard(a[0]));
          }}},
        {"card-transactions",
         {"[CARD_ID]", 0,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              if (a.isEmpty())
                  co_return listJson(co_await api.fetchAllMembershipCardTransactions());
              co_return listJson(co_await api.fetchMembershipCardTransactions(whole(a, 0)));
          }}},
        {"card-topup",
         {"NUMBER AMOUNT TENDER OPERATOR", 4,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // Designated initialisers have to follow the order in which CardMovement declares
              // its fields. The card-pay operation below names no paymentMethod, which leaves that
              // field at its default.
              const CardMovement topUp{
                  .cardNumber = a[0], .amount = real(a, 1), .paymentMethod = a[2], .operationBy = a[3]};
              co_return co_await api.topUpMembershipCard(topUp);
          }}},
        {"card-pay",
         {"NUMBER AMOUNT OPERATOR", 3,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              const CardMovement payment{.cardNumber = a[0], .amount = real(a, 1), .operationBy = a[2]};
              co_return co_await api.payWithMembershipCard(payment);
          }}},
        {"notifications",
         {"", 0,
          [](ApiService& api, Args) -> QCoro::Task<Json> { co_return listJson(co_await api.fetchNotifications()); }}},
        {"upload",
         {"FILE", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // Opened before the upload starts, so an unreadable path ends in the error text
              // without a request for it.
              QFile file(a[0]);
              if (!file.open(QIODevice::ReadOnly))
                  throw std::runtime_error("cannot read " + s(a[0]));
              // fileName() drops the folders: "pics/tea.png" is sent under the name "tea.png".
              const QString url = co_await api.uploadImageBytes(file.readAll(), QFileInfo(a[0]).fileName());
              co_return Json{{"url", s(url)}, {"resolved", s(api.resolveImageUrl(url))}};
          }}},
        {"lookup",
         {"CLIENT_CODE", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> {
              // Normalised first, so " ab12 " is looked up as "AB12".
              co_return optionalJson(co_await api.lookupClient(a[0].trimmed().toUpper()));
          }}},
        {"image-url",
         {"PATH", 1,
          [](ApiService& api, Args a) -> QCoro::Task<Json> { co_return Json(s(api.resolveImageUrl(a[0]))); }}},
    };
    return all;
}

// The order writes of "order", by their verb. They go through the terminal's door as every order
// write does: on disk before they leave, with a create's or update's "transactionNumber" (when the
// document gives one, else a new one) as the reference a read-back finds it by.
const std::map<QString, PendingWrites::OrderWrite::Kind>& orderWrites()
{
    using Kind = PendingWrites::OrderWrite::Kind;
    // These keys also decide the route of an "order" command: a verb found here goes to
    // writeOrder, any other to the reads in operations(). A new write verb therefore needs an
    // entry here and a place in the usage text there.
    static const std::map<QString, Kind> all{{"create", Kind::create},
                                             {"update", Kind::update},
                                             {"void", Kind::voidOrder},
                                             {"delete", Kind::remove},
                                             {"clear", Kind::clear}};
    return all;
}

// The list still begins with the verb, so index 1 holds the order ID, except for create, which has
// none. The JSON document is at index 1 in "create JSON" and at index 2 in "update 5 JSON". The
// door is held by reference and has to outlive the coroutine.
QCoro::Task<Json> writeOrder(PendingWrites& door, PendingWrites::OrderWrite::Kind kind, Args a)
{
    using Kind = PendingWrites::OrderWrite::Kind;
    PendingWrites::OrderWrite write;
    write.kind = kind;
    write.ofCart = false;
    if (kind != Kind::create)
        write.orderId = whole(a, 1);
    Json body = Json::object();
    if (kind == Kind::create || kind == Kind::update) {
        // A missing document reads as an empty string, which is not valid JSON, so "order update
        // 5" on its own throws here before anything is handed to the door.
        body = parsed(a.value(kind == Kind::create ? 1 : 2));
        // is_object() is tested first because indexing an array by key throws. A transactionNumber
        // that is not a string stays in the body but does not become the reference.
        if (body.is_object() && body.contains("transactionNumber") && body["transactionNumber"].is_string())
            write.reference = QString::fromStdString(body["transactionNumber"].get<std::string>());
    }
    // For void, delete and clear the body is still the empty object, and their answer is dropped
    // in favour of a fixed {"ok": true}. An exception from send() skips both returns.
    const Json answer = co_await door.send(write, body);
    if (kind == Kind::create || kind == Kind::update)
        co_return answer;
    co_return Json{{"ok", true}};
}

// The function object is taken by value so that it, and the arguments it captured, live in this
// coroutine's frame across suspensions. The other parameters refer to locals of runApi, which must
// not return before done is set.
QCoro::Task<> runCall(std::function<QCoro::Task<Json>()> call, Json& result, std::exception_ptr& error, bool& done,
                      QEventLoop& loop)
{
    try {
        result = co_await call();
    } catch (...) {
        // Kept for runApi to rethrow once the loop has ended. runApi discards the returned task,
        // so an exception leaving this coroutine would never be reported.
        error = std::current_exception();
    }
    // When the call finishes without suspending, this runs before loop.exec(), and quit() has no
    // effect on a loop that is not running. The flag is what keeps runApi from then waiting
    // forever.
    done = true;
    loop.quit();
}

int runApi(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    // The options are taken out first because the code below treats args as just the operation
    // name followed by its own arguments.
    const QString base = takeOption(args, QStringLiteral("--base"));
    const QString branch = takeOption(args, QStringLiteral("--branch"));
    const QString data = takeOption(args, QStringLiteral("--data"));
    // This also guarantees that at() below finds its entry, since both lower the name in the same
    // way.
    if (args.isEmpty() || !operations().count(args.first().toLower())) {
        err << "usage: posctl api OPERATION [args] --base URL [--branch B] [--data DIR]\n"
               "  (an order write is kept in DIR's pending writes until answered; DIR: a scratch folder)\n"
               "operations:\n";
        for (const auto& [name, op] : operations())
            err << "  " << name << " " << op.args << "\n";
        return 2;
    }
    const QString name = args.takeFirst().toLower();
    const Operation& op = operations().at(name);
    if (args.size() < op.minArgs) {
        err << "posctl api: this operation takes " << op.args << "\n";
        return 2;
    }
    // An order write needs the terminal's door, and the door a store over a data folder.
    const auto write = orderWrites().find(args.value(0).toLower());
    // The verb was looked up whatever the operation is, so the name has to be tested too:
    // "customers void" matches a write verb but must remain a search.
    const bool writesOrder = name == QLatin1String("order") && write != orderWrites().end();
    // Declared before state so that it is destroyed after it: the temporary folder has to outlast
    // the PosState built over it. Its path is used only when --data is missing or empty.
    QTemporaryDir scratch;
    std::unique_ptr<PosState> state;
    std::unique_ptr<ApiService> own;
    if (writesOrder)
        state = std::make_unique<PosState>(PosState::Options::quiet(data.isEmpty() ? scratch.path() : data));
    else
        own = std::make_unique<ApiService>();
    // Exactly one of state and own is set. For an order write the base URL and branch below
    // therefore land on the ApiService of the PosState.
    ApiService& api = state ? state->api() : *own;
    if (!base.isEmpty())
        api.setBaseUrl(base);
    // An empty --branch is still passed on, because only a null string counts as not given; an
    // empty --base is skipped.
    if (!branch.isNull())
        api.setBranchId(branch);

    // op and api outlive the call and are captured by reference, while args is copied. An order
    // write replaces this function just below.
    std::function<QCoro::Task<Json>()> call = [&op, &api, args] { return op.call(api, args); };
    if (writesOrder) {
        PendingWrites& door = state->pendingWrites();
        // The iterator may be dereferenced only under writesOrder, which has ruled out end().
        const PendingWrites::OrderWrite::Kind kind = write->second;
        call = [&door, kind, args] { return writeOrder(door, kind, args); };
    }
    QEventLoop loop;
    Json result;
    std::exception_ptr error;
    bool done = false;
    // QCoro starts a coroutine at once, so this returns either at the first suspension or with the
    // work already finished.
    runCall(call, result, error, done, loop);
    if (!done)
        loop.exec();
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            err << QString::fromUtf8(e.what()) << "\n";
        }
        return 1;
    }
    // The replace handler substitutes invalid UTF-8 instead of throwing. A throw here would
    // escape, since the call's own try block has already ended.
    out << QString::fromStdString(result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) << "\n";
    return 0;
}

// Constructing this static object hands the name, the help line and runApi to the registry.
PosctlRegistry::Add
    reg({"api", "OPERATION [args] --base URL [--branch B] [--data DIR]  one back-office call (posctl api lists them)",
         runApi});
} // namespace
