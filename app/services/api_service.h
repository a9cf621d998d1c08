#pragma once

#include "models/bill_of_material_item.h"
#include "models/category.h"
#include "models/customer_model.h"
#include "models/employee.h"
#include "models/floor_model.h"
#include "models/happy_hour_promotion.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/note_preset.h"
#include "models/payment_method.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "models/shift.h"
#include "services/api_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

// What a transport returns whatever the status: the endpoints judge the status themselves.
struct ApiReply {
    int status = 0;
    QHash<QString, QString> headers; // names in lower case
    QString body;                    // decoded with the reply's charset (see decodeBody)
};

// Role name to its permission names, in the order the back office lists them.
using RolePermissions = QList<QPair<QString, QStringList>>;

// Arguments of the membership-card calls, named as the back office names them.
struct CardRegistration {
    int customerId = 0;
    std::optional<QString> cardNumber{};
    std::optional<QString> cardChip{};
    double initialBalance = 0;
    QString paymentMethod{};
    std::optional<QString> notes{};
    double registrationFee = 0;
    std::optional<QDateTime> expiresAt{}; // an instant; sent in UTC
};
struct CardUpdate {
    QString cardNumber{};
    std::optional<QString> cardChip{};
    QString status{};
    std::optional<QDateTime> expiresAt{}; // an instant; sent in UTC
};
struct CardMovement {
    QString cardNumber{};
    double amount = 0;
    QString paymentMethod{}; // read by the top-up only; withdrawal and payment send their own
    std::optional<QString> referenceNo{};
    std::optional<QString> notes{};
    QString operationBy{}; // the signed-in cashier's id
};
struct NewCustomer {
    QString name{};
    QString phone{};
    QString gender{};
    QString email{};
    QString address{};
    QString notes{};
};

// The terminal's one client of the back office: static members only. Every endpoint is a
// coroutine that builds its URL on the base address, goes through a transport (branch header,
// time limit, network-failure hook), judges the status and reads the reply into records.
// Refusals raise ApiError, failed exchanges NetworkError, replies of the wrong shape RecordError.
class ApiService {
public:
    using Json = nlohmann::ordered_json;


    // --- Shared state ---
    // The tenant's API base address, always in normal form; on first use that of the
    // installation's default address.
    static QString baseUrl();
    static void setBaseUrl(const QString& address); // stores normalizeUrl(address)
    // The terminal's branch: none at start, the empty text still sends an empty header.
    static inline std::optional<QString> branchId;
    // The base address without its "/api" ending; picture addresses are built on it.
    static QString apiRoot();

    static QString normalizeUrl(const QString& address);
    static bool _isPrivate172(const QString& host);
    static QString resolveImageUrl(const QString& pathOrUrl);
    // The headers of one request: the extras, then "X-Branch-Id" when a branch is set.
    static QHash<QString, QString> _headers(const QHash<QString, QString>& extra = {});
    // A reply body: the charset the Content-Type names; else UTF-8 for application/json and
    // Latin-1 for anything else (also for a charset Qt does not know).
    static QString decodeBody(const QByteArray& bytes, const QString& contentType);

    // Called on every network-level failure (the picture upload excepted); the connectivity
    // watch installs it to mark the terminal offline. Never logged, never raises.
    static void setNetworkFailureHandler(std::function<void()> handler);
    static bool isNetworkFailure(const std::exception& error);

    // Whole-exchange limits, shortened by tests; 0 restores the shipped value.
    static void setRequestTimeoutForTesting(int ms);    // 10 s
    static void setUploadTimeoutForTesting(int ms);     // 15 s
    static void setLookupRetryTimeoutForTesting(int ms); // 5 s

    static const QList<PaymentMethod>& defaultPaymentMethods();
    static const QList<NotePreset>& defaultNotePresets();

    // --- Orders (an order is the back office's JSON object, unchanged both ways) ---
    static QCoro::Task<QList<Json>> fetchOrders();
    // These two answer none for any status but 200, except a server error (5xx), which raises.
    static QCoro::Task<std::optional<Json>> fetchOrderById(int id);
    static QCoro::Task<std::optional<Json>> fetchPendingOrderByServiceType(QString serviceType);
    static QCoro::Task<std::optional<Json>> fetchPendingOrderByTable(int tableId);
    static QCoro::Task<std::optional<Json>> fetchOrderByPassCode(QString passCode);
    static QCoro::Task<Json> createOrder(Json order);
    static QCoro::Task<Json> updateOrder(int id, Json order);
    static QCoro::Task<void> voidOrder(int id);
    static QCoro::Task<void> deleteOrder(int id);
    static QCoro::Task<void> clearOrderItems(int id);

    // --- Products, recipes, categories ---
    static QCoro::Task<QList<Product>> fetchMenuProducts();
    static QCoro::Task<QList<Product>> fetchAllProducts();
    static QCoro::Task<std::optional<Product>> fetchProductById(int id);
    static QCoro::Task<Product> createProduct(Json product);
    static QCoro::Task<void> updateProduct(int id, Json product);
    static QCoro::Task<void> deleteProduct(int id);
    static QCoro::Task<bool> saveBOMItems(int productId, QList<BillOfMaterialItem> items);
    static QCoro::Task<QList<Category>> fetchCategories(bool all = false);
    static QCoro::Task<Category> createCategory(Json category);
    static QCoro::Task<void> updateCategory(int id, Json category);
    static QCoro::Task<void> deleteCategory(int id);

    // --- Sizes, modifier groups, stock units ---
    static QCoro::Task<QList<ProductSize>> fetchAllSizes();
    static QCoro::Task<QList<ProductSize>> fetchSizesForProduct(int productId);
    static QCoro::Task<bool> saveSizesForProduct(int productId, QList<ProductSize> sizes);
    static QCoro::Task<bool> deleteSizesForProduct(int productId);
    static QCoro::Task<QList<ProductModifierGroup>> fetchModifierGroups();
    static QCoro::Task<QList<ProductModifierGroup>> fetchModifiersForProduct(int productId, int categoryId);
    static QCoro::Task<bool> saveModifiersForProduct(int productId, QList<ProductModifierGroup> groups, int categoryId);
    static QCoro::Task<bool> saveSharedModifierGroup(ProductModifierGroup group, int defaultCategoryId);
    static QCoro::Task<bool> deleteModifierGroup(QString groupId);
    static QCoro::Task<QList<ProductStockItem>> fetchAvailableStockItems(int productId);

    // --- Settings, tenders, note presets, floors, promotions ---
    static QCoro::Task<std::optional<Json>> fetchSystemSettings();
    static QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods(int branchId); // never raises
    static QCoro::Task<QList<NotePreset>> fetchNotePresets();                   // never raises
    static QCoro::Task<QList<FloorModel>> fetchFloors();
    static QCoro::Task<QList<HappyHourPromotion>> fetchPromotions();

    // --- Sign-in, permissions, branches ---
    static QCoro::Task<Json> loginPin(QString pin);
    static QCoro::Task<std::optional<RolePermissions>> fetchAllRolePermissions(); // never raises
    static QCoro::Task<QList<Json>> fetchBranches();

    // --- Employees and shifts ---
    static QCoro::Task<QList<Employee>> fetchEmployees(QString search);
    static QCoro::Task<void> updateEmployee(Employee employee);
    static QCoro::Task<std::optional<Shift>> fetchActiveShift(QString cashierId);
    static QCoro::Task<QList<Shift>> fetchClosedShifts(QString cashierId);
    static QCoro::Task<Shift> openShift(QString cashierId, double openingBalance, double openingBalanceKhr);
    static QCoro::Task<void> closeShift(int shiftId, std::optional<QString> notes, double closingBalance,
                                        double closingBalanceKhr);

    // --- Customers ---
    static QCoro::Task<QList<Json>> fetchCustomers();
    static QCoro::Task<QList<CustomerModel>> fetchCustomerList(std::optional<QString> search = std::nullopt);
    static QCoro::Task<std::optional<Json>> fetchCustomerById(int id);
    static QCoro::Task<std::optional<CustomerModel>> fetchCustomerModelById(int id);
    static QCoro::Task<std::optional<CustomerModel>> lookupCustomerByScan(QString code); // never raises
    static QCoro::Task<Json> createCustomer(NewCustomer customer);
    static QCoro::Task<Json> updateCustomer(int id, QString name, QString phone);

    // --- Membership cards ---
    static QCoro::Task<QList<MembershipCard>> fetchMembershipCards(std::optional<QString> query = std::nullopt);
    static QCoro::Task<std::optional<MembershipCard>> lookupMembershipCard(QString code);
    static QCoro::Task<MembershipCard> registerMembershipCard(CardRegistration card);
    static QCoro::Task<MembershipCard> updateMembershipCard(int id, CardUpdate card);
    static QCoro::Task<Json> topUpMembershipCard(CardMovement movement);
    static QCoro::Task<Json> withdrawMembershipCard(CardMovement movement);
    static QCoro::Task<Json> payWithMembershipCard(CardMovement movement);
    static QCoro::Task<QList<MembershipTransaction>> fetchMembershipCardTransactions(int cardId);
    static QCoro::Task<QList<MembershipTransaction>> fetchAllMembershipCardTransactions(); // never raises

    // --- Notifications ---
    static QCoro::Task<QList<Json>> fetchNotifications();
    static QCoro::Task<void> markNotificationAsRead(int id);
    static QCoro::Task<void> clearAllNotifications();

    // --- Pictures and the client directory ---
    static QCoro::Task<QString> uploadImageBytes(QByteArray bytes, QString fileName);
    static QCoro::Task<std::optional<Json>> lookupClient(QString clientCode);

    // A path or query value inserted as one URI component (letters, digits and -_.!~*'() kept).
    static QString encodeComponent(const QString& text);
    // A moment as the back office expects it: UTC, milliseconds, "Z".
    static QString isoUtc(const QDateTime& moment);

private:
    static QCoro::Task<ApiReply> _get(QString url);
    static QCoro::Task<ApiReply> _post(QString url, QHash<QString, QString> headers = {},
                                       std::optional<QByteArray> body = std::nullopt);
    static QCoro::Task<ApiReply> _put(QString url, QHash<QString, QString> headers = {},
                                      std::optional<QByteArray> body = std::nullopt);
    static QCoro::Task<ApiReply> _delete(QString url);
    static void _handleNetworkFailure(const std::exception& error) noexcept;

    // One exchange with the given headers and limit; raises NetworkError, no failure hook.
    static QCoro::Task<ApiReply> _send(QByteArray verb, QString url, QHash<QString, QString> headers,
                                       std::optional<QByteArray> body, int timeoutMs);
    // _send with the branch headers and the request limit, through the failure hook.
    static QCoro::Task<ApiReply> _transport(QByteArray verb, QString url, QHash<QString, QString> headers,
                                            std::optional<QByteArray> body);
    static QCoro::Task<std::optional<Json>> _lookupAttempt(QString url, int timeoutMs);
    static QCoro::Task<QList<Json>> _membershipLedger();

    // Reading replies: parse errors and wrong shapes raise RecordError.
    static Json _parse(const QString& body);
    static Json _object(const QString& body);
    static QList<Json> _objects(const QString& body);
    template <class T>
    static QList<T> _records(const QString& body)
    {
        QList<T> out;
        for (const Json& item : _objects(body))
            out.append(T::fromJson(item));
        return out;
    }
    // The reply's "message" when it is a JSON object holding one, else the fallback; a body
    // that is not a JSON object raises the reading error.
    static QString _messageOr(const QString& body, const QString& fallback);
    static QHash<QString, QString> _jsonHeaders();
    static QByteArray _dump(const Json& value);
    static QString _url(const QString& path);

    static int requestTimeoutMs();
    static int uploadTimeoutMs();
    static int lookupRetryTimeoutMs();
};
