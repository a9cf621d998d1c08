#include "posctl_command.h"
#include "services/api_service.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <map>

// posctl api OPERATION [args] --base URL [--branch B]: one back-office call, its result as JSON
// or its error text.

namespace {
using Json = nlohmann::ordered_json;
using Args = QStringList;
using Call = QCoro::Task<Json> (*)(Args);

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
int whole(const Args& a, int i) { return a.value(i).toInt(); }
double real(const Args& a, int i) { return a.value(i).toDouble(); }
Json parsed(const QString& text) { return Json::parse(text.toStdString()); }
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
    int minArgs;
    Call call;
};

const std::map<QString, Operation>& operations()
{
    static const std::map<QString, Operation> all{
        {"orders", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchOrders()); }}},
        {"order", {"get ID | pending-table ID | pending-type TYPE | pass CODE | create JSON | update ID JSON | void ID | delete ID | clear ID", 2,
                   [](Args a) -> QCoro::Task<Json> {
                       const QString verb = a[0].toLower();
                       if (verb == QLatin1String("get"))
                           co_return optionalJson(co_await ApiService::fetchOrderById(whole(a, 1)));
                       if (verb == QLatin1String("pending-table"))
                           co_return optionalJson(co_await ApiService::fetchPendingOrderByTable(whole(a, 1)));
                       if (verb == QLatin1String("pending-type"))
                           co_return optionalJson(co_await ApiService::fetchPendingOrderByServiceType(a[1]));
                       if (verb == QLatin1String("pass"))
                           co_return optionalJson(co_await ApiService::fetchOrderByPassCode(a[1]));
                       if (verb == QLatin1String("create"))
                           co_return co_await ApiService::createOrder(parsed(a[1]));
                       if (verb == QLatin1String("update"))
                           co_return co_await ApiService::updateOrder(whole(a, 1), parsed(a.value(2)));
                       if (verb == QLatin1String("void"))
                           co_await ApiService::voidOrder(whole(a, 1));
                       else if (verb == QLatin1String("delete"))
                           co_await ApiService::deleteOrder(whole(a, 1));
                       else if (verb == QLatin1String("clear"))
                           co_await ApiService::clearOrderItems(whole(a, 1));
                       else
                           throw std::invalid_argument("unknown order operation " + s(verb));
                       co_return Json{{"ok", true}};
                   }}},
        {"menu", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchMenuProducts()); }}},
        {"products", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchAllProducts()); }}},
        {"product", {"ID", 1, [](Args a) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::fetchProductById(whole(a, 0))); }}},
        {"categories", {"[all]", 0, [](Args a) -> QCoro::Task<Json> {
             co_return listJson(co_await ApiService::fetchCategories(a.value(0) == QLatin1String("all")));
         }}},
        {"sizes", {"[PRODUCT_ID]", 0, [](Args a) -> QCoro::Task<Json> {
             if (a.isEmpty())
                 co_return listJson(co_await ApiService::fetchAllSizes());
             co_return listJson(co_await ApiService::fetchSizesForProduct(whole(a, 0)));
         }}},
        {"modifiers", {"[PRODUCT_ID [CATEGORY_ID]]", 0, [](Args a) -> QCoro::Task<Json> {
             if (a.isEmpty())
                 co_return listJson(co_await ApiService::fetchModifierGroups());
             co_return listJson(co_await ApiService::fetchModifiersForProduct(whole(a, 0), whole(a, 1)));
         }}},
        {"stock", {"PRODUCT_ID", 1, [](Args a) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchAvailableStockItems(whole(a, 0))); }}},
        {"settings", {"", 0, [](Args) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::fetchSystemSettings()); }}},
        {"tenders", {"[BRANCH]", 0, [](Args a) -> QCoro::Task<Json> {
             const int branch = a.isEmpty() ? 1 : whole(a, 0);
             co_return listJson(co_await ApiService::fetchPaymentMethods(branch));
         }}},
        {"presets", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchNotePresets()); }}},
        {"floors", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchFloors()); }}},
        {"promotions", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchPromotions()); }}},
        {"login", {"PIN", 1, [](Args a) -> QCoro::Task<Json> { co_return co_await ApiService::loginPin(a[0]); }}},
        {"permissions", {"", 0, [](Args) -> QCoro::Task<Json> {
             const auto table = co_await ApiService::fetchAllRolePermissions();
             if (!table)
                 co_return Json(nullptr);
             Json out = Json::object();
             for (const auto& [role, names] : *table) {
                 Json list = Json::array();
                 for (const QString& name : names)
                     list.push_back(s(name));
                 out[s(role)] = list;
             }
             co_return out;
         }}},
        {"branches", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchBranches()); }}},
        {"employees", {"[SEARCH]", 0, [](Args a) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchEmployees(a.value(0))); }}},
        {"shift", {"CASHIER_ID", 1, [](Args a) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::fetchActiveShift(a[0])); }}},
        {"shifts", {"CASHIER_ID", 1, [](Args a) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchClosedShifts(a[0])); }}},
        {"shift-open", {"CASHIER_ID USD KHR", 3, [](Args a) -> QCoro::Task<Json> {
             co_return (co_await ApiService::openShift(a[0], real(a, 1), real(a, 2))).toJson();
         }}},
        {"shift-close", {"SHIFT_ID USD KHR [NOTES]", 3, [](Args a) -> QCoro::Task<Json> {
             const std::optional<QString> notes = optionalArg(a, 3);
             co_await ApiService::closeShift(whole(a, 0), notes, real(a, 1), real(a, 2));
             co_return Json{{"ok", true}};
         }}},
        {"customers", {"[SEARCH]", 0, [](Args a) -> QCoro::Task<Json> {
             const std::optional<QString> search = optionalArg(a, 0);
             co_return listJson(co_await ApiService::fetchCustomerList(search));
         }}},
        {"customer", {"ID", 1, [](Args a) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::fetchCustomerModelById(whole(a, 0))); }}},
        {"customer-scan", {"CODE", 1, [](Args a) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::lookupCustomerByScan(a[0])); }}},
        {"customer-create", {"NAME PHONE", 2, [](Args a) -> QCoro::Task<Json> {
             const NewCustomer customer{.name = a[0], .phone = a[1]};
             co_return co_await ApiService::createCustomer(customer);
         }}},
        {"cards", {"[SEARCH]", 0, [](Args a) -> QCoro::Task<Json> {
             const std::optional<QString> search = optionalArg(a, 0);
             co_return listJson(co_await ApiService::fetchMembershipCards(search));
         }}},
        {"card", {"NUMBER_OR_CHIP", 1, [](Args a) -> QCoro::Task<Json> { co_return optionalJson(co_await ApiService::lookupMembershipCard(a[0])); }}},
        {"card-transactions", {"[CARD_ID]", 0, [](Args a) -> QCoro::Task<Json> {
             if (a.isEmpty())
                 co_return listJson(co_await ApiService::fetchAllMembershipCardTransactions());
             co_return listJson(co_await ApiService::fetchMembershipCardTransactions(whole(a, 0)));
         }}},
        {"card-topup", {"NUMBER AMOUNT TENDER OPERATOR", 4, [](Args a) -> QCoro::Task<Json> {
             const CardMovement topUp{.cardNumber = a[0], .amount = real(a, 1), .paymentMethod = a[2], .operationBy = a[3]};
             co_return co_await ApiService::topUpMembershipCard(topUp);
         }}},
        {"card-pay", {"NUMBER AMOUNT OPERATOR", 3, [](Args a) -> QCoro::Task<Json> {
             const CardMovement payment{.cardNumber = a[0], .amount = real(a, 1), .operationBy = a[2]};
             co_return co_await ApiService::payWithMembershipCard(payment);
         }}},
        {"notifications", {"", 0, [](Args) -> QCoro::Task<Json> { co_return listJson(co_await ApiService::fetchNotifications()); }}},
        {"upload", {"FILE", 1, [](Args a) -> QCoro::Task<Json> {
             QFile file(a[0]);
             if (!file.open(QIODevice::ReadOnly))
                 throw std::runtime_error("cannot read " + s(a[0]));
             const QString url = co_await ApiService::uploadImageBytes(file.readAll(), QFileInfo(a[0]).fileName());
             co_return Json{{"url", s(url)}, {"resolved", s(ApiService::resolveImageUrl(url))}};
         }}},
        {"lookup", {"CLIENT_CODE", 1, [](Args a) -> QCoro::Task<Json> {
             co_return optionalJson(co_await ApiService::lookupClient(a[0].trimmed().toUpper()));
         }}},
        {"image-url", {"PATH", 1, [](Args a) -> QCoro::Task<Json> { co_return Json(s(ApiService::resolveImageUrl(a[0]))); }}},
    };
    return all;
}

QCoro::Task<> runCall(Call call, Args args, Json& result, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        result = co_await call(args);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

int runApi(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    const QString base = takeOption(args, QStringLiteral("--base"));
    const QString branch = takeOption(args, QStringLiteral("--branch"));
    if (args.isEmpty() || !operations().count(args.first().toLower())) {
        err << "usage: posctl api OPERATION [args] --base URL [--branch B]\noperations:\n";
        for (const auto& [name, op] : operations())
            err << "  " << name << " " << op.args << "\n";
        return 2;
    }
    const Operation& op = operations().at(args.takeFirst().toLower());
    if (args.size() < op.minArgs) {
        err << "posctl api: this operation takes " << op.args << "\n";
        return 2;
    }
    if (!base.isEmpty())
        ApiService::setBaseUrl(base);
    if (!branch.isNull())
        ApiService::branchId = branch;

    QEventLoop loop;
    Json result;
    std::exception_ptr error;
    bool done = false;
    runCall(op.call, args, result, error, done, loop);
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
    out << QString::fromStdString(result.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)) << "\n";
    return 0;
}

PosctlRegistry::Add reg({"api", "OPERATION [args] --base URL [--branch B]  one back-office call (posctl api lists them)", runApi});
} // namespace
