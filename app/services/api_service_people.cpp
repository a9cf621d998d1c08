/*
 * Carries the requests about staff, customers and their cards to the back office, and decides what
 * each answer means to the till. A method makes a path or JSON body from its arguments, awaits the
 * reply and returns typed records or raw JSON. Refusals of writes become an ApiError, worded by
 * the back office where the method looks for its reason and by a fixed text elsewhere. Some reads
 * settle for an empty result, among them closed shifts, notifications and the list of all card
 * transactions. That last one falls back from a single request to one request per card.
 */
#include "services/api_service.h"

#include "models/json_read.h"
#include "models/payment_kind.h"
#include "services/reply_summary.h"
#include "shell/log_service.h"

// Sign-in, permissions, branches, employees, shifts, customers, membership cards and
// notifications.

namespace {
QString id(int value) { return QString::number(value); }

// Keeps the key in the body with a JSON null when the text is absent. A text that is present but
// empty is sent as an empty string, so the two remain distinct.
ApiService::Json textOrNull(const std::optional<QString>& text)
{
    return text ? ApiService::Json(text->toStdString()) : ApiService::Json(nullptr);
}

// Blank or absent search text leaves the path as it is, which asks for the whole list; " 42 "
// gives ?search=42. The path passed in must not have a query yet, because the question mark is
// added here.
QString searchPath(const QString& path, const std::optional<QString>& search)
{
    const QString trimmed = search ? search->trimmed() : QString();
    if (trimmed.isEmpty())
        return path;
    return path + QStringLiteral("?search=") + ApiService::encodeComponent(trimmed);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Sign-in, permissions, branches

QCoro::Task<ApiService::Json> ApiService::loginPin(QString pin)
{
    // The double braces matter: a list of pairs that start with a string becomes a JSON object,
    // while a single brace pair around the same two values would make an array.
    const Json body{{"pin", pin.toStdString()}};
    const ApiReply reply = co_await _post(_url(QStringLiteral("/auth/login-pin")), _jsonHeaders(), _dump(body));
    if (reply.status == 200)
        co_return _object(reply.body);
    // Tested before the reply's reason is read, so that too many attempts reach the caller as this
    // fixed word, whatever the body says.
    if (reply.status == 429)
        throw ApiError(QStringLiteral("TOO_MANY_REQUESTS"));
    // The back office's own words are shown on the sign-in screen; a reply without a reason
    // (empty, a page, a dump) reads as a refused PIN.
    const QString reason = replyReason(reply.body);
    if (reason.isEmpty())
        throw ApiError(QStringLiteral("Invalid PIN"));
    throw ApiError(reason);
}

// An empty optional means the permissions could not be read, because of a refusal, a failed
// request or a body that did not parse. A table without entries is returned as such, so a caller
// can tell no permissions from no answer.
QCoro::Task<std::optional<RolePermissions>> ApiService::fetchAllRolePermissions()
{
    try {
        const ApiReply reply = co_await _get(_url(QStringLiteral("/permissions")));
        if (reply.status != 200)
            co_return std::nullopt;
        const Json table = _object(reply.body);
        RolePermissions out;
        for (auto it = table.begin(); it != table.end(); ++it) {
            // An entry whose value is not an array is passed over and the rest are kept: {"a":
            // ["x"], "b": 5} yields one entry, for a. An empty array still yields an entry, with
            // no names.
            if (!it.value().is_array())
                continue;
            QStringList names;
            for (const Json& name : it.value())
                names << JsonRead::textForm(name);
            out.append({QString::fromStdString(it.key()), names});
        }
        co_return out;
    } catch (const std::exception& error) {
        // Only exceptions are logged; a status other than 200 returned above without a line in the
        // log.
        LogService::error(QStringLiteral("Error fetching role permissions: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ApiService::Json>> ApiService::fetchBranches()
{
    // Branches are handed on as raw JSON objects through _objects, not as a record type.
    const ApiReply reply = co_await _get(_url(QStringLiteral("/branches")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load branches"));
    co_return _objects(reply.body);
}

// ---------------------------------------------------------------------------------------------
// Employees and shifts

QCoro::Task<QList<Employee>> ApiService::fetchEmployees(QString search)
{
    // The text becomes a filled optional for searchPath, which trims it, so an empty or blank
    // search loads all employees.
    const ApiReply reply = co_await _get(_url(searchPath(QStringLiteral("/employees"), search)));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load employees"));
    co_return _records<Employee>(reply);
}

// The address comes from the record's own id and the whole record is sent, so the employee must
// carry the id it was loaded with and the fields that are to stay.
QCoro::Task<void> ApiService::updateEmployee(Employee employee)
{
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/employees/") + id(employee.id)), _jsonHeaders(), _dump(employee.toJson()));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(QStringLiteral("Failed to update employee"));
}

// Returns the raw answer without looking at its status, so the caller must judge success itself.
// It calls _exchange directly and therefore passes the time limit and the answer's size limits by
// hand.
QCoro::Task<ApiBytes> ApiService::clockAttendance(QString employeeCode)
{
    const Json body{{"employeeCode", employeeCode.toStdString()}};
    co_return co_await _exchange("POST", _url(QStringLiteral("/Attendance/clock")), _jsonHeaders(), _dump(body),
                                 m_timeouts.requestMs, AnswerLimits::record());
}

QCoro::Task<std::optional<Shift>> ApiService::fetchActiveShift(QString cashierId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/shifts/active/") + _segment(cashierId, "cashier id")));
    // The back office answers another status than 200 when the cashier has no open shift; a
    // server or gateway failure (5xx) says nothing of the shift, and the till must not offer to
    // open a second one on it.
    if (reply.status >= 500)
        throw ApiError(QStringLiteral("Failed to load the active shift (HTTP %1)").arg(reply.status));
    // What is left here is below 500: a 404 means no open shift, while a 503 has already thrown
    // above.
    if (reply.status != 200)
        co_return std::nullopt;
    co_return Shift::fromJson(_object(reply.body));
}

// The cashier id is a query value here, so it is encoded with encodeComponent and not as a path
// segment. A refusal gives an empty list, the same as a cashier without closed shifts.
QCoro::Task<QList<Shift>> ApiService::fetchClosedShifts(QString cashierId)
{
    const ApiReply reply =
        co_await _get(_url(QStringLiteral("/shifts?status=Closed&cashierId=") + encodeComponent(cashierId)));
    if (reply.status != 200)
        co_return QList<Shift>();
    co_return _records<Shift>(reply);
}

// The two opening balances are sent as separate fields and as given; nothing is converted or added
// up here. The returned shift comes from the reply and so carries the id that closeShift needs.
QCoro::Task<Shift> ApiService::openShift(QString cashierId, double openingBalance, double openingBalanceKhr)
{
    const Json body{{"cashierId", cashierId.toStdString()},
                    {"openingBalance", openingBalance},
                    {"openingBalanceKhr", openingBalanceKhr}};
    const ApiReply reply = co_await _post(_url(QStringLiteral("/shifts")), _jsonHeaders(), _dump(body));
    if (reply.status == 200 || reply.status == 201)
        co_return Shift::fromJson(_object(reply.body));
    // The back office's own reason is the error; without one, the refusal and its status.
    if (const QString reason = replyReason(reply.body); !reason.isEmpty())
        throw ApiError(reason);
    throw ApiError(_refusal(QStringLiteral("The back office refused the request"), reply));
}

// Missing notes are sent as null, so the key is in the body either way. Nothing is read from the
// reply, which is why 204 is as good as 200.
QCoro::Task<void> ApiService::closeShift(int shiftId, std::optional<QString> notes, double closingBalance,
                                         double closingBalanceKhr)
{
    const Json body{
        {"closingBalance", closingBalance}, {"closingBalanceKhr", closingBalanceKhr}, {"notes", textOrNull(notes)}};
    const ApiReply reply = co_await _post(_url(QStringLiteral("/shifts/") + id(shiftId) + QStringLiteral("/close")),
                                          _jsonHeaders(), _dump(body));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(_refusal(QStringLiteral("Failed to close shift"), reply));
}

// ---------------------------------------------------------------------------------------------
// Customers

QCoro::Task<QList<ApiService::Json>> ApiService::fetchCustomers()
{
    // Gives the raw JSON objects of all customers; fetchCustomerList reads the same resource into
    // CustomerModel and can narrow it by a search.
    const ApiReply reply = co_await _get(_url(QStringLiteral("/customers")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load customers"));
    co_return _objects(reply.body);
}

// An absent or blank search loads every customer the back office lists. Failure throws, which
// lookupCustomerByScan catches.
QCoro::Task<QList<CustomerModel>> ApiService::fetchCustomerList(std::optional<QString> search)
{
    const ApiReply reply = co_await _get(_url(searchPath(QStringLiteral("/customers"), search)));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load customers"));
    co_return _records<CustomerModel>(reply);
}

// Any status other than 200 gives an empty optional, so the caller cannot tell an unknown customer
// from a failed server. A body that is not an object is left to _object.
QCoro::Task<std::optional<ApiService::Json>> ApiService::fetchCustomerById(int customerId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/customers/") + id(customerId)));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return _object(reply.body);
}

// The same request as fetchCustomerById, with the object turned into a CustomerModel.
QCoro::Task<std::optional<CustomerModel>> ApiService::fetchCustomerModelById(int customerId)
{
    const ApiReply reply = co_await _get(_url(QStringLiteral("/customers/") + id(customerId)));
    if (reply.status != 200)
        co_return std::nullopt;
    co_return CustomerModel::fromJson(_object(reply.body));
}

QCoro::Task<std::optional<CustomerModel>> ApiService::lookupCustomerByScan(QString code)
{
    // Trimmed first, since scanned text may carry spaces or a line end. A blank code has to stop
    // here: searchPath would drop it and the whole customer list would be fetched.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    try {
        // The search matches parts of names and numbers: only a customer whose own code,
        // phone, card number or chip is the scanned code is meant, never the first of a list.
        const QList<CustomerModel> customers = co_await fetchCustomerList(trimmed);
        // Compares whole texts without regard to case. A scan of 0123 does not match the phone
        // number 01234, though the search may return that customer. As the scanned code is not
        // empty, a customer's empty field cannot match either.
        auto same = [&](const QString& text) { return text.compare(trimmed, Qt::CaseInsensitive) == 0; };
        for (const CustomerModel& customer : customers) {
            // The card is optional and so is its chip; each is tested before it is dereferenced,
            // and the order of the conditions keeps that true. If several customers match, the
            // first in the reply's order is returned.
            const auto& card = customer.membershipCard;
            if (same(customer.phone) || same(customer.code) || (card && same(card->cardNumber))
                || (card && card->cardChip && same(*card->cardChip)))
                co_return customer;
        }
    } catch (const std::exception&) {
        // A scan that cannot be looked up is simply not a customer.
    }
    co_return std::nullopt;
}

// Name and phone are always sent, even when empty. The other fields are left out when empty, in
// contrast to the card requests below, which send null for a missing value.
QCoro::Task<ApiService::Json> ApiService::createCustomer(NewCustomer customer)
{
    Json body{{"name", customer.name.toStdString()}, {"phone", customer.phone.toStdString()}};
    if (!customer.email.isEmpty())
        body["email"] = customer.email.toStdString();
    if (!customer.address.isEmpty())
        body["address"] = customer.address.toStdString();
    if (!customer.gender.isEmpty())
        body["gender"] = customer.gender.toStdString();
    if (!customer.notes.isEmpty())
        body["notes"] = customer.notes.toStdString();
    const ApiReply reply = co_await _post(_url(QStringLiteral("/customers")), _jsonHeaders(), _dump(body));
    if (reply.status == 200 || reply.status == 201)
        co_return _object(reply.body);
    // Starts as JSON null and stays so when the body does not parse. The three errors that follow
    // depend on it: no object gives the status, an object without a message gives the fixed text,
    // and a message is raised in its own words.
    Json refusal;
    try {
        refusal = _parse(reply.body);
    } catch (const RecordError&) { }
    if (!refusal.is_object())
        throw ApiError(QStringLiteral("Failed to create customer (Status %1)").arg(reply.status));
    // A message that is missing and one that is null are treated alike, so the text null is not
    // shown as a reason.
    const auto message = refusal.find("message");
    if (message == refusal.end() || message->is_null())
        throw ApiError(QStringLiteral("Failed to create customer"));
    throw ApiError(JsonRead::textForm(*message));
}

// Returns the body that was sent and not the reply, which lets a 204 succeed. The result thus
// holds only id, name and phone, and nothing the back office may have changed besides.
QCoro::Task<ApiService::Json> ApiService::updateCustomer(int customerId, QString name, QString phone)
{
    const Json body{{"id", customerId}, {"name", name.toStdString()}, {"phone", phone.toStdString()}};
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/customers/") + id(customerId)), _jsonHeaders(), _dump(body));
    if (reply.status != 200 && reply.status != 204)
        throw ApiError(QStringLiteral("Failed to update customer"));
    co_return body;
}

// ---------------------------------------------------------------------------------------------
// Membership cards

QCoro::Task<QList<MembershipCard>> ApiService::fetchMembershipCards(std::optional<QString> query)
{
    // The query is optional and follows searchPath's rule. Called without one, as the transaction
    // fallback below does, it asks for all cards.
    const ApiReply reply = co_await _get(_url(searchPath(QStringLiteral("/membership-cards"), query)));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load membership cards"));
    co_return _records<MembershipCard>(reply);
}

// Separates an unknown card from a failed look-up: only 404 gives an empty optional, and any other
// status but 200 throws. A 500 is therefore not taken for a card that does not exist.
QCoro::Task<std::optional<MembershipCard>> ApiService::lookupMembershipCard(QString code)
{
    const ApiReply reply =
        co_await _get(_url(QStringLiteral("/membership-cards/lookup/") + _segment(code, "card code")));
    if (reply.status == 200)
        co_return MembershipCard::fromJson(_object(reply.body));
    if (reply.status == 404)
        co_return std::nullopt;
    throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to lookup membership card")));
}

// Every key is always in the body, with null for a missing card number, chip, note or expiry. The
// expiry passes through isoUtc, so it leaves as text. The card is read from the reply, so 204 does
// not count as success.
QCoro::Task<MembershipCard> ApiService::registerMembershipCard(CardRegistration card)
{
    const Json body{{"customerId", card.customerId},
                    {"cardNumber", textOrNull(card.cardNumber)},
                    {"cardChip", textOrNull(card.cardChip)},
                    {"initialBalance", card.initialBalance},
                    {"paymentMethod", card.paymentMethod.toStdString()},
                    {"notes", textOrNull(card.notes)},
                    {"registrationFee", card.registrationFee},
                    {"expiresAt", card.expiresAt ? Json(isoUtc(*card.expiresAt).toStdString()) : Json(nullptr)}};
    const ApiReply reply =
        co_await _post(_url(QStringLiteral("/membership-cards/register")), _jsonHeaders(), _dump(body));
    if (reply.status != 200 && reply.status != 201)
        throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to register membership card")));
    co_return MembershipCard::fromJson(_object(reply.body));
}

// Sends number, chip, status and expiry together, so a caller changing one must fill in the others
// too: a missing chip or expiry goes out as null and not as left unchanged. Balances have no place
// in this request.
QCoro::Task<MembershipCard> ApiService::updateMembershipCard(int cardId, CardUpdate card)
{
    const Json body{{"cardNumber", card.cardNumber.toStdString()},
                    {"cardChip", textOrNull(card.cardChip)},
                    {"status", card.status.toStdString()},
                    {"expiresAt", card.expiresAt ? Json(isoUtc(*card.expiresAt).toStdString()) : Json(nullptr)}};
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/membership-cards/") + id(cardId)), _jsonHeaders(), _dump(body));
    if (reply.status != 200)
        throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to update membership card")));
    co_return MembershipCard::fromJson(_object(reply.body));
}

namespace {
// Builds the common body of top-up, withdrawal and payment. The payment method is a parameter of
// its own because only a top-up takes it from the movement; the other two set a fixed one.
ApiService::Json movementBody(const CardMovement& m, const QString& paymentMethod)
{
    return ApiService::Json{{"cardNumber", m.cardNumber.toStdString()},
                            {"amount", m.amount},
                            {"paymentMethod", paymentMethod.toStdString()},
                            {"referenceNo", textOrNull(m.referenceNo)},
                            {"notes", textOrNull(m.notes)},
                            {"operationBy", m.operationBy.toStdString()}};
}
} // namespace

// The customer picks how the money is paid in, so the movement's own payment method is sent. Only
// 200 counts as done, and the reply is returned as raw JSON.
QCoro::Task<ApiService::Json> ApiService::topUpMembershipCard(CardMovement movement)
{
    const ApiReply reply = co_await _post(_url(QStringLiteral("/membership-cards/topup")), _jsonHeaders(),
                                          _dump(movementBody(movement, movement.paymentMethod)));
    if (reply.status != 200)
        throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to process top-up")));
    co_return _object(reply.body);
}

// Always sent as cash: whatever payment method the movement holds is ignored.
QCoro::Task<ApiService::Json> ApiService::withdrawMembershipCard(CardMovement movement)
{
    const ApiReply reply = co_await _post(_url(QStringLiteral("/membership-cards/withdraw")), _jsonHeaders(),
                                          _dump(movementBody(movement, toText(PaymentKind::cash))));
    if (reply.status != 200)
        throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to process withdrawal")));
    co_return _object(reply.body);
}

// The card itself is the means of payment, so the fixed name MembershipCard replaces the
// movement's payment method. The amount is sent as given; the balance is not checked here, and a
// refusal arrives as an ApiError.
QCoro::Task<ApiService::Json> ApiService::payWithMembershipCard(CardMovement movement)
{
    const ApiReply reply = co_await _post(_url(QStringLiteral("/membership-cards/pay")), _jsonHeaders(),
                                          _dump(movementBody(movement, QStringLiteral("MembershipCard"))));
    if (reply.status != 200)
        throw ApiError(_messageOr(reply.body, QStringLiteral("Failed to process card payment")));
    co_return _object(reply.body);
}

// Throws when one card's ledger cannot be read; fetchAllMembershipCardTransactions catches that
// card by card.
QCoro::Task<QList<MembershipTransaction>> ApiService::fetchMembershipCardTransactions(int cardId)
{
    const ApiReply reply =
        co_await _get(_url(QStringLiteral("/membership-cards/") + id(cardId) + QStringLiteral("/transactions")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to load card transactions"));
    co_return _records<MembershipTransaction>(reply);
}

// Tries the single request for all transactions first and goes card by card if that is refused or
// throws. Its own requests' failures end in a shorter or empty list and a log line, so the caller
// cannot take the result as proof that nothing is missing.
QCoro::Task<QList<MembershipTransaction>> ApiService::fetchAllMembershipCardTransactions()
{
    try {
        const ApiReply reply = co_await _get(_url(QStringLiteral("/membership-cards/transactions")));
        // A 200 is final even with an empty list; the fallback is for failures only.
        if (reply.status == 200)
            co_return _records<MembershipTransaction>(reply);
        LogService::warn(QStringLiteral("[ApiService] GET /membership-cards/transactions returned HTTP %1. "
                                        "Falling back to per-card transaction fetch...")
                             .arg(reply.status));
    } catch (const std::exception& error) {
        LogService::warn(QStringLiteral("[ApiService] Exception in /membership-cards/transactions: %1. "
                                        "Falling back to per-card fetch...")
                             .arg(QString::fromUtf8(error.what())));
    }
    // Declared before the try because the loop and the log line after it need the list.
    QList<MembershipCard> cards;
    try {
        cards = co_await fetchMembershipCards();
    } catch (const std::exception& error) {
        LogService::error(QStringLiteral("[ApiService] Fallback card transaction fetch failed: ")
                          + QString::fromUtf8(error.what()));
        // Without the cards there is nothing to ask for, so the second failure ends in an empty
        // list and not in an exception.
        co_return QList<MembershipTransaction>();
    }
    QList<MembershipTransaction> all;
    // Each card's request is awaited before the next starts, so 40 cards cost 40 requests in a row
    // on top of the two above. The result is grouped by card and is not sorted by time.
    for (const MembershipCard& card : cards) {
        // The try stands inside the loop so that a failing card costs only its own transactions
        // and the rest are still read.
        try {
            all += co_await fetchMembershipCardTransactions(card.id);
        } catch (const std::exception&) {
            // A card whose ledger cannot be read is left out.
        }
    }
    // The second number counts all cards that were asked, including those whose ledger was left
    // out.
    LogService::info(QStringLiteral("[ApiService] Fallback fetched %1 transactions across %2 cards.")
                         .arg(all.size())
                         .arg(cards.size()));
    co_return all;
}

// ---------------------------------------------------------------------------------------------
// Notifications

QCoro::Task<QList<ApiService::Json>> ApiService::fetchNotifications()
{
    // Three checks stand between the reply and the list: status, content type and parsing. A
    // failure in one of them is logged and gives an empty list, so a back office without this
    // resource does not disturb the till.
    const ApiReply reply = co_await _get(_url(QStringLiteral("/notifications")));
    if (reply.status != 200) {
        LogService::error(
            QStringLiteral("fetchNotifications: HTTP %1 — endpoint may not be available.").arg(reply.status));
        co_return QList<Json>();
    }
    const QString type = reply.headers.value(QStringLiteral("content-type"));
    // Tests for a part of the header and not for equality, so that application/json; charset=utf-8
    // passes. It catches a web page sent with status 200 before the parser sees it.
    if (!type.contains(QLatin1String("application/json"))) {
        LogService::error(
            QStringLiteral("fetchNotifications: Expected JSON but got %1 — endpoint may not exist on this server.")
                .arg(type));
        co_return QList<Json>();
    }
    // The return stands inside the try because _objects does the parsing there; outside, its
    // exception would reach the caller.
    try {
        co_return _objects(reply.body);
    } catch (const std::exception& error) {
        LogService::error(QStringLiteral("fetchNotifications: Failed to parse response — ")
                          + QString::fromUtf8(error.what()));
    }
    co_return QList<Json>();
}

// The path says everything, so the PUT goes out without headers or a body of its own. Only 200
// counts as done, and a 204 throws.
QCoro::Task<void> ApiService::markNotificationAsRead(int notificationId)
{
    const ApiReply reply =
        co_await _put(_url(QStringLiteral("/notifications/") + id(notificationId) + QStringLiteral("/read")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to mark notification as read"));
}

// Deletes the whole collection in one request, with no id in the path. As above, any status other
// than 200 is an error, so the caller should clear its own list only after this returns.
QCoro::Task<void> ApiService::clearAllNotifications()
{
    const ApiReply reply = co_await _delete(_url(QStringLiteral("/notifications")));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Failed to clear notifications"));
}
