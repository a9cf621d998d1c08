#pragma once

#include "models/bill_of_material_item.h"
#include "models/card_status.h"
#include "models/category.h"
#include "models/customer_model.h"
#include "models/employee.h"
#include "models/floor_model.h"
#include "models/happy_hour_promotion.h"
#include "models/json_object_stream.h"
#include "models/membership_card.h"
#include "models/membership_transaction.h"
#include "models/note_preset.h"
#include "models/payment_method.h"
#include "models/product.h"
#include "models/product_modifier_group.h"
#include "models/product_size.h"
#include "models/product_stock_item.h"
#include "models/record_error.h"
#include "models/shift.h"
#include "models/stored_word.h"
#include "services/answer_limits.h"
#include "services/api_error.h"
#include "services/network_reply.h"
#include "shell/back_office_watch.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// What a transport returns whatever the status: the endpoints judge the status themselves.
struct ApiReply {
    int status = 0;
    QHash<QString, QString> headers; // names in lower case
    QString body;                    // decoded with the reply's charset (see decodeBody); null for a
                                     // 200 list reply that is read from `utf8` (see _getList)
    QByteArray utf8{};               // the body's bytes when they are UTF-8 text, else null
    AnswerLimit limit{};             // what it was read under, for the reading of its elements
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
    StoredWord<CardStatus> status = CardStatus::active;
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

// The terminal's one client of the back office. Every endpoint is a coroutine that builds its URL
// on the base address, goes through a transport (branch header, time limit, network-failure
// signal), judges the status and reads the reply into records. Refusals raise ApiError, failed
// exchanges NetworkError, replies of the wrong shape RecordError. All traffic goes through one
// QNetworkAccessManager, given or made, so tests can script the network.
class ApiService : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApiService)
public:
    using Json = nlohmann::ordered_json;

    // Whole-exchange limits in milliseconds; tests shorten them.
    struct Timeouts {
        int requestMs = BackOfficeWatch::defaultRequestLimitMs;
        int uploadMs = 15000;     // until the status and headers of an upload arrive
        int lookupRetryMs = 5000; // the second attempt of the client lookup
        int downloadMs = 5000;    // fetchBytes
    };

    // Without a manager the client makes its own; a given one is not taken over.
    explicit ApiService(QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);
    ~ApiService() override;

    QNetworkAccessManager& network() const { return *m_network; }

    // --- Where and as whom ---
    // The tenant's API base address, always in normal form; on first use that of the
    // installation's default address.
    QString baseUrl() const;
    void setBaseUrl(const QString& address); // stores normalizeUrl(address)
    // The terminal's branch: none at start, the empty text still sends an empty header.
    const std::optional<QString>& branchId() const { return m_branchId; }
    void setBranchId(std::optional<QString> branch) { m_branchId = std::move(branch); }
    // The base address without its "/api" ending; picture addresses are built on it.
    QString apiRoot() const;

    const Timeouts& timeouts() const { return m_timeouts; }
    // Also published to the wait lines (BackOfficeWatch), which time a wait by the request limit.
    void setTimeouts(const Timeouts& timeouts);

    static QString normalizeUrl(const QString& address);
    static bool _isPrivate172(const QString& host);
    QString resolveImageUrl(const QString& pathOrUrl) const;
    // The headers of one request: the extras, then "X-Branch-Id" when a branch is set.
    QHash<QString, QString> _headers(const QHash<QString, QString>& extra = {}) const;
    // A reply body: the charset the Content-Type names; else UTF-8 for application/json and
    // Latin-1 for anything else (also for a charset Qt does not know).
    static QString decodeBody(const QByteArray& bytes, const QString& contentType);
    // Whether decodeBody reads such a body as UTF-8.
    static bool isUtf8Body(const QString& contentType);

    // What counts as a network-level failure (networkFailure is emitted for those).
    static bool isNetworkFailure(const std::exception& error);

    static const QList<PaymentMethod>& defaultPaymentMethods();
    static const QList<NotePreset>& defaultNotePresets();

    // --- Orders (an order is the back office's JSON object, unchanged both ways) ---
    QCoro::Task<QList<Json>> fetchOrders();
    // The same list read one order at a time from the reply's bytes, for a caller that keeps a
    // few of them: `each` sees every order in list order (the object is reused, so it copies what
    // it keeps) and the list itself is never held. Orders `pass` refuses by one top-level field
    // are passed over unread. Raises as fetchOrders does, and what `each` raised; a list that holds
    // something else than an order raises ListElementError once the orders before it have reached
    // `each`.
    QCoro::Task<void> readOrders(std::function<void(const Json&)> each, JsonObjectStream::Pass pass = {});
    class ListElementError : public RecordError {
    public:
        using RecordError::RecordError;
    };
    // These two answer none for any status but 200, except a server error (5xx), which raises.
    QCoro::Task<std::optional<Json>> fetchOrderById(int id);
    QCoro::Task<std::optional<Json>> fetchPendingOrderByServiceType(QString serviceType);
    QCoro::Task<std::optional<Json>> fetchPendingOrderByTable(int tableId);
    QCoro::Task<std::optional<Json>> fetchOrderByPassCode(QString passCode);
    // The order writes are OrderWriteClient's, which only the pending-writes door can make.

    // --- Products, recipes, categories ---
    QCoro::Task<QList<Product>> fetchMenuProducts();
    QCoro::Task<QList<Product>> fetchAllProducts();
    QCoro::Task<std::optional<Product>> fetchProductById(int id);
    QCoro::Task<Product> createProduct(Json product);
    QCoro::Task<void> updateProduct(int id, Json product);
    QCoro::Task<void> deleteProduct(int id);
    QCoro::Task<bool> saveBOMItems(int productId, QList<BillOfMaterialItem> items);
    QCoro::Task<QList<Category>> fetchCategories(bool all = false);
    QCoro::Task<Category> createCategory(Json category);
    QCoro::Task<void> updateCategory(int id, Json category);
    QCoro::Task<void> deleteCategory(int id);

    // --- Sizes, modifier groups, stock units ---
    QCoro::Task<QList<ProductSize>> fetchAllSizes();                      // empty when the list cannot be read
    QCoro::Task<std::optional<QList<ProductSize>>> fetchAllSizesOrNone(); // none for any status but 200
    QCoro::Task<QList<ProductSize>> fetchSizesForProduct(int productId);
    QCoro::Task<std::optional<QList<ProductSize>>>
    fetchSizesForProductOrNone(int productId); // none for any status but 200
    QCoro::Task<bool> saveSizesForProduct(int productId, QList<ProductSize> sizes);
    QCoro::Task<bool> deleteSizesForProduct(int productId);
    QCoro::Task<QList<ProductModifierGroup>> fetchModifierGroups();
    QCoro::Task<QList<ProductModifierGroup>> fetchModifiersForProduct(int productId, int categoryId);
    QCoro::Task<std::optional<QList<ProductModifierGroup>>> fetchModifiersForProductOrNone(int productId,
                                                                                           int categoryId);
    QCoro::Task<bool> saveModifiersForProduct(int productId, QList<ProductModifierGroup> groups, int categoryId);
    QCoro::Task<bool> saveSharedModifierGroup(ProductModifierGroup group, int defaultCategoryId);
    QCoro::Task<bool> deleteModifierGroup(QString groupId);
    QCoro::Task<QList<ProductStockItem>> fetchAvailableStockItems(int productId);

    // --- Settings, tenders, note presets, floors, promotions ---
    QCoro::Task<std::optional<Json>> fetchSystemSettings();
    QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods(int branchId); // never raises
    // The branch's tenders as the back office answers them (possibly none), or std::nullopt when
    // it could not be asked or read; the error is logged. Never raises.
    QCoro::Task<std::optional<QList<PaymentMethod>>> fetchPaymentMethodsOrNone(int branchId);
    QCoro::Task<QList<NotePreset>> fetchNotePresets(); // never raises
    QCoro::Task<QList<FloorModel>> fetchFloors();
    QCoro::Task<QList<HappyHourPromotion>> fetchPromotions();

    // --- Sign-in, permissions, branches ---
    QCoro::Task<Json> loginPin(QString pin);
    QCoro::Task<std::optional<RolePermissions>> fetchAllRolePermissions(); // never raises
    QCoro::Task<QList<Json>> fetchBranches();

    // --- Employees and shifts ---
    QCoro::Task<QList<Employee>> fetchEmployees(QString search);
    QCoro::Task<void> updateEmployee(Employee employee);
    // The attendance clock: {"employeeCode": code}, only a JSON content type, no branch header,
    // the usual request limit and no network-failure signal (a dead clock must not take the
    // till offline). Any status is returned; NetworkError when no reply came.
    QCoro::Task<ApiBytes> clockAttendance(QString employeeCode);
    // The cashier's open shift; none when the back office answers "not found". Any other
    // refusal raises: the shift is then unknown, not absent.
    QCoro::Task<std::optional<Shift>> fetchActiveShift(QString cashierId);
    QCoro::Task<QList<Shift>> fetchClosedShifts(QString cashierId);
    QCoro::Task<Shift> openShift(QString cashierId, double openingBalance, double openingBalanceKhr);
    QCoro::Task<void> closeShift(int shiftId, std::optional<QString> notes, double closingBalance,
                                 double closingBalanceKhr);

    // --- Customers ---
    QCoro::Task<QList<Json>> fetchCustomers();
    QCoro::Task<QList<CustomerModel>> fetchCustomerList(std::optional<QString> search = std::nullopt);
    QCoro::Task<std::optional<Json>> fetchCustomerById(int id);
    QCoro::Task<std::optional<CustomerModel>> fetchCustomerModelById(int id);
    QCoro::Task<std::optional<CustomerModel>> lookupCustomerByScan(QString code); // never raises
    QCoro::Task<Json> createCustomer(NewCustomer customer);
    QCoro::Task<Json> updateCustomer(int id, QString name, QString phone);

    // --- Membership cards ---
    QCoro::Task<QList<MembershipCard>> fetchMembershipCards(std::optional<QString> query = std::nullopt);
    QCoro::Task<std::optional<MembershipCard>> lookupMembershipCard(QString code);
    QCoro::Task<MembershipCard> registerMembershipCard(CardRegistration card);
    QCoro::Task<MembershipCard> updateMembershipCard(int id, CardUpdate card);
    QCoro::Task<Json> topUpMembershipCard(CardMovement movement);
    QCoro::Task<Json> withdrawMembershipCard(CardMovement movement);
    QCoro::Task<Json> payWithMembershipCard(CardMovement movement);
    QCoro::Task<QList<MembershipTransaction>> fetchMembershipCardTransactions(int cardId);
    QCoro::Task<QList<MembershipTransaction>> fetchAllMembershipCardTransactions(); // never raises

    // --- Notifications ---
    QCoro::Task<QList<Json>> fetchNotifications();
    QCoro::Task<void> markNotificationAsRead(int id);
    QCoro::Task<void> clearAllNotifications();

    // --- Pictures and the client directory ---
    // One multipart part "file" named `fileName`, of `contentType`; no branch header.
    QCoro::Task<QString> uploadImageBytes(QByteArray bytes, QString fileName,
                                          QString contentType = QStringLiteral("application/octet-stream"));
    // The directory's record for the code, or none when it answers that it does not know it (a
    // refusal other than 429 and 5xx). Raises "TOO_MANY_REQUESTS" on 429, and an error when the
    // directory failed (5xx) or could not be reached or read in two attempts.
    QCoro::Task<std::optional<Json>> lookupClient(QString clientCode);
    // A plain GET of any address (the store logo): no branch header, no network-failure signal,
    // the whole exchange limited to timeouts().downloadMs. Any status is returned.
    QCoro::Task<ApiBytes> fetchBytes(QString address);

    // A path or query value inserted as one URI component (letters, digits and -_.!~*'() kept).
    static QString encodeComponent(const QString& text);
    // A moment as the back office expects it: UTC, milliseconds, "Z".
    static QString isoUtc(const QDateTime& moment);

signals:
    // A request through the transports or the client lookup met a network-level failure.
    void networkFailure();

private:
    friend class OrderWriteClient; // the order writes, walled off behind the door

    // How a reply's text is kept: decoded into `body`, or, for a reply read only as JSON (a list
    // through _records, an order write's answer), left in its UTF-8 bytes when it answers 2xx:
    // decoding a long menu costs as much as reading it, and a long order's answer comes once a tap.
    enum class ReplyText { decoded, okBytes };

    QCoro::Task<ApiReply> _get(QString url);
    QCoro::Task<ApiReply> _getList(QString url);
    QCoro::Task<ApiReply> _post(QString url, QHash<QString, QString> headers = {},
                                std::optional<QByteArray> body = std::nullopt, ReplyText text = ReplyText::decoded);
    QCoro::Task<ApiReply> _put(QString url, QHash<QString, QString> headers = {},
                               std::optional<QByteArray> body = std::nullopt, ReplyText text = ReplyText::decoded);
    QCoro::Task<ApiReply> _delete(QString url);
    void _handleNetworkFailure(const std::exception& error) noexcept;

    // One exchange with the given headers and limits; raises NetworkError, no failure signal, and
    // AnswerTooLarge for a read whose answer passes `limit` (a write's: NetworkError).
    QCoro::Task<ApiBytes> _exchange(QByteArray verb, QString url, QHash<QString, QString> headers,
                                    std::optional<QByteArray> body, int timeoutMs, AnswerLimit limit);
    // The limit of an answer to `verb` on `url`: by its path below the base address, else a record's.
    AnswerLimit _limitFor(const QByteArray& verb, const QString& url) const;
    // _exchange with the body decoded.
    QCoro::Task<ApiReply> _send(QByteArray verb, QString url, QHash<QString, QString> headers,
                                std::optional<QByteArray> body, int timeoutMs, ReplyText text = ReplyText::decoded);
    // _send with the branch headers and the request limit, through the failure hook.
    QCoro::Task<ApiReply> _transport(QByteArray verb, QString url, QHash<QString, QString> headers,
                                     std::optional<QByteArray> body, ReplyText text = ReplyText::decoded);
    QCoro::Task<std::optional<Json>> _lookupAttempt(QString url, int timeoutMs);
    QCoro::Task<QList<Json>> _membershipLedger();

    // Reading replies: parse errors and wrong shapes raise RecordError.
    static Json _parse(const QString& body);
    static Json _object(const QString& body);
    // The same from a reply, read from its UTF-8 bytes when it kept them.
    static Json _replyJson(const ApiReply& reply);
    static Json _replyObject(const ApiReply& reply);
    static QList<Json> _objects(const QString& body);
    static Json _objectArray(const QString& body); // a JSON array of objects, else RecordError
    // A list keeps the records it can read: one that cannot be read (a field of the wrong kind, a
    // number no till holds, an element that is no object) is left out and logged with its id and
    // the field at fault, so one bad product never hides the whole menu.
    struct RecordSkips {
        int count = 0;
        void log(qsizetype kept) const;
    };
    template <class T>
    static void _appendRecord(QList<T>& out, const Json& item, RecordSkips& skips)
    {
        try {
            if (!item.is_object())
                throw RecordError("The list holds an element that is not a JSON object");
            out.append(T::fromJson(item));
        } catch (const RecordError& error) {
            _skipRecord(item, error, skips);
        } catch (const nlohmann::json::exception& error) {
            _skipRecord(item, error, skips);
        }
    }
    static void _skipRecord(const Json& item, const std::exception& error, RecordSkips& skips);
    template <class T>
    static QList<T> _records(const QString& body)
    {
        // Read in place: a long catalogue is not worth a second copy of every parsed object.
        const Json list = _parse(body);
        if (!list.is_array())
            throw RecordError("The reply is not a JSON array");
        QList<T> out;
        RecordSkips skips;
        out.reserve(qsizetype(list.size()));
        for (const Json& item : list)
            _appendRecord(out, item, skips);
        skips.log(out.size());
        return out;
    }
    // A list reply read element by element from its bytes, so a long one builds no tree; a reply
    // that is no list of objects is read as above, which reports the fault.
    template <class T>
    static QList<T> _records(const ApiReply& reply)
    {
        QList<T> out;
        RecordSkips skips;
        const auto append = [&out, &skips](const Json& item) { _appendRecord(out, item, skips); };
        if (_streamList(reply, append)) {
            skips.log(out.size());
            return out;
        }
        return _records<T>(reply.body.isNull() && !reply.utf8.isNull() ? QString::fromUtf8(reply.utf8) : reply.body);
    }
    // Reads a list reply element by element, each within its limit's elementBytes; false when it
    // is no list of objects (or `each` threw), for the caller to name the fault the ordinary way.
    // Raises AnswerTooLarge at an element past the limit: one such record is a broken back office,
    // not a record to skip.
    static bool _streamList(const ApiReply& reply, const std::function<void(const Json&)>& each,
                            const JsonObjectStream::Pass& pass = {});
    // The reply's "message" when it is a JSON object holding one, else the fallback; a body
    // that is not a JSON object raises the reading error.
    static QString _messageOr(const QString& body, const QString& fallback);
    // A refused request's error text: the client's sentence, the back office's reason where it
    // gives one (see replyReason) and the status, as "Failed to void order: Order locked (HTTP
    // 409)" or "Failed to void order (HTTP 500)"; never the body, which errors carry into logs.
    static QString _refusal(const QString& sentence, const ApiReply& reply);
    static QHash<QString, QString> _jsonHeaders();
    static QByteArray _dump(const Json& value);
    QString _url(const QString& path) const;
    // A text sent as one path segment, encoded; "." and ".." would move the request to another
    // path, so they are refused (ApiError naming `what`).
    static QString _segment(const QString& value, const char* what);

    QNetworkAccessManager* m_network;
    mutable std::optional<QString> m_baseUrl; // made from the installation's default on first use
    std::optional<QString> m_branchId;
    Timeouts m_timeouts;
};
