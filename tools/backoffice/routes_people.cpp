/*
 * Registers the JSON routes for staff and customers on m_router and answers them from the lists
 * held in m_store. A handler that changes data checks the request, edits or adds a stored row and
 * calls m_store.save() before it replies. Replies for shifts and customers are views: a copy of
 * the row plus data joined from orders, groups and cards at read time. Sign-in keeps its recent
 * failures in m_pinFailures, and the clock works out its step from the scans already stored for
 * the day.
 */
#include "backoffice_server.h"

#include <QDateTime>

// PIN sign-in, employees, cash shifts, customers and the attendance clock.

namespace {
constexpr int kPinAttempts = 5;        // refused PINs allowed within the window
constexpr qint64 kPinWindowMs = 60000; // before sign-in answers 429

// Copies a fixed list of keys, so pin, username and roles stay out of the employee replies. A key
// the row lacks comes out as null, which gives clients the same shape for each employee.
Json employeeView(const Json& e)
{
    Json out = Json::object();
    for (const char* key : {"id", "firstName", "lastName", "employeeCode", "position", "department", "phoneNumber",
                            "email", "hireDate", "status", "rfidSerialNumber", "notes"})
        out[key] = e.value(key, Json(nullptr));
    return out;
}

// Case-insensitive substring test: "okh" finds "Sokha". An empty needle is contained in any text,
// so callers test for an empty search themselves.
bool matches(const Json& object, const char* key, const QString& needle)
{
    return bo::contains(object, key) && bo::text(object[key]).contains(needle, Qt::CaseInsensitive);
}

// Adds up totalAmount over the orders of one shift whose status is Invoice, in any letter case. An
// empty tender means no payment filter; otherwise paymentMethod must equal it exactly, case
// included.
double sumOf(const Json& orders, qint64 shiftId, const QString& tender)
{
    double sum = 0;
    for (const auto& o : orders) {
        if (!bo::contains(o, "shiftId") || !o["shiftId"].is_number() || o["shiftId"].get<qint64>() != shiftId)
            continue;
        if (bo::text(o.value("status", Json(""))).compare(QLatin1String("Invoice"), Qt::CaseInsensitive) != 0)
            continue;
        if (!tender.isEmpty() && bo::text(o.value("paymentMethod", Json(""))) != tender)
            continue;
        sum += bo::number(o, "totalAmount");
    }
    // Binary fractions drift when added, so the sum is brought back to cents: 0.1 + 0.2 gives
    // 0.30000000000000004, times 100 rounds to 30, and the result is 0.3.
    return std::round(sum * 100.0) / 100.0;
}
} // namespace

// Works out the takings afresh from the orders on each call. The figures go into a copy and not
// into the stored shift, so a later change to an order shows up even in a closed shift.
Json BackofficeServer::shiftView(const Json& shift)
{
    Json out = shift;
    const qint64 id = shift["id"].get<qint64>();
    const Json& orders = m_store.list("orders");
    out["cashSales"] = sumOf(orders, id, QStringLiteral("Cash"));
    out["cashSalesKhr"] = 0.0;
    out["cardSales"] = sumOf(orders, id, QStringLiteral("Card"));
    out["qrSales"] = sumOf(orders, id, QStringLiteral("QR"));
    // With no tender filter the total also takes in payments outside the three tenders above, so
    // it can exceed their sum.
    out["totalSales"] = sumOf(orders, id, QString());
    return out;
}

// Returns the cashier's first shift without an end time, or null. A new shift is stored with
// endTime null, so this relies on bo::contains treating null as absent. The pointer leads into the
// stored array: adding a shift may move the rows, so don't hold it across a push_back.
Json* BackofficeServer::openShiftOf(const QString& cashierId)
{
    for (auto& s : m_store.list("shifts")) {
        if (bo::text(s["cashierId"]) == cashierId && !bo::contains(s, "endTime"))
            return &s;
    }
    return nullptr;
}

// Both joined keys are written as null first, so they exist in each view, and a group id that
// finds nothing leaves null instead of an error. The card loop does not stop at a match: of
// several cards for one customer, the latest in the list is shown.
Json BackofficeServer::customerView(const Json& customer)
{
    Json out = customer;
    out["customerGroup"] = nullptr;
    if (bo::contains(customer, "customerGroupId")) {
        if (const Json* g = m_store.find("customerGroups", customer["customerGroupId"].get<qint64>()))
            out["customerGroup"] = *g;
    }
    out["membershipCard"] = nullptr;
    for (const auto& card : m_store.list("membershipCards")) {
        if (card["customerId"] == customer["id"])
            out["membershipCard"] = cardView(card);
    }
    return out;
}

void BackofficeServer::addPeopleRoutes()
{
    m_router.add("POST", "/api/auth/login-pin", [this](const HttpRequest& request, const QStringList&) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Failures are appended in time order, so dropping old ones from the front is enough. With
        // failures at 0, 10, 20, 30 and 40 s, a try at 45 s is answered 429; just after 60 s the
        // first one leaves the window and a new try is let through.
        while (!m_pinFailures.isEmpty() && now - m_pinFailures.first() > kPinWindowMs)
            m_pinFailures.removeFirst();
        // Checked before the body is read, so a correct PIN is held back too. A try refused here
        // is not added to the list, which lets the window run out.
        if (m_pinFailures.size() >= kPinAttempts)
            return HttpResponse::text(QStringLiteral("Too many attempts. Please wait a few minutes."), 429);
        const auto body = request.jsonBody();
        if (!body || !body->is_object() || !bo::contains(*body, "pin") || !(*body)["pin"].is_string())
            return HttpResponse::text(QStringLiteral("PIN is required"), 400);
        const QString pin = bo::text((*body)["pin"]);
        for (const auto& e : m_store.list("employees")) {
            // An employee without a pin reads as empty text, hence the test that the given PIN is
            // not empty. A missing status counts as Active.
            if (bo::text(e.value("pin", Json(""))) == pin && !pin.isEmpty()
                && bo::text(e.value("status", Json("Active"))) == QLatin1String("Active")) {
                m_pinFailures.clear();
                // On a const Json, operator[] needs the key to exist, so an employee row must
                // carry all of these fields.
                return HttpResponse::json(Json{{"id", e["id"]},
                                               {"username", e["username"]},
                                               {"firstName", e["firstName"]},
                                               {"lastName", e["lastName"]},
                                               {"employeeCode", e["employeeCode"]},
                                               {"roles", e["roles"]}});
            }
        }
        m_pinFailures.append(now);
        return HttpResponse::text(QStringLiteral("Invalid PIN"), 401);
    });

    // Employees
    m_router.add("GET", "/api/employees", [this](const HttpRequest& request, const QStringList&) {
        const QString search = request.queryValue(QStringLiteral("search")).trimmed();
        Json list = Json::array();
        for (const auto& e : m_store.list("employees")) {
            if (search.isEmpty() || matches(e, "firstName", search) || matches(e, "lastName", search)
                || matches(e, "employeeCode", search) || matches(e, "phoneNumber", search)
                || matches(e, "rfidSerialNumber", search))
                list.push_back(employeeView(e));
        }
        return HttpResponse::json(list);
    });
    m_router.add("PUT", "/api/employees/{}", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* e = id ? m_store.find("employees", *id) : nullptr;
        if (!e)
            return HttpResponse::message(QStringLiteral("Employee not found"), 404);
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The employee must be a JSON object"), 400);
        for (const char* key : {"firstName", "lastName", "employeeCode", "position", "department", "phoneNumber",
                                "email", "hireDate", "status", "rfidSerialNumber", "notes"}) {
            // Plain contains lets an explicit null through, so a client can clear a field by
            // sending null, while a field left out keeps its value.
            if (!body->contains(key))
                continue;
            const Json& v = (*body)[key];
            if (!v.is_null() && !v.is_string())
                return HttpResponse::message(QStringLiteral("%1 must be text").arg(QLatin1String(key)), 400);
            (*e)[key] = v;
        }
        m_store.save();
        return HttpResponse::empty(204);
    });

    // Shifts
    auto activeShift = [this](const QString& cashierId) { return openShiftOf(cashierId); };
    m_router.add("GET", "/api/shifts/active/{}", [this, activeShift](const HttpRequest&, const QStringList& args) {
        Json* s = activeShift(args[0]);
        return s ? HttpResponse::json(shiftView(*s)) : HttpResponse::message(QStringLiteral("No active shift"), 404);
    });
    m_router.add("GET", "/api/shifts", [this](const HttpRequest& request, const QStringList&) {
        const QString status = request.queryValue(QStringLiteral("status"));
        const QString cashierId = request.queryValue(QStringLiteral("cashierId"));
        // Tells a missing cashierId from an empty one: without the parameter all cashiers are
        // listed, but an empty value keeps the filter on. An empty status simply switches its
        // filter off.
        const bool hasCashier = request.query.hasQueryItem(QStringLiteral("cashierId"));
        Json list = Json::array();
        const Json& shifts = m_store.list("shifts");
        // New shifts are appended at the end, so walking backwards lists the newest first.
        for (auto it = shifts.rbegin(); it != shifts.rend(); ++it) {
            const Json& s = *it;
            if (!status.isEmpty() && bo::text(s["status"]).compare(status, Qt::CaseInsensitive) != 0)
                continue;
            if (hasCashier && bo::text(s["cashierId"]) != cashierId)
                continue;
            list.push_back(shiftView(s));
        }
        return HttpResponse::json(list);
    });
    m_router.add("POST", "/api/shifts", [this, activeShift](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object() || !bo::contains(*body, "cashierId"))
            return HttpResponse::text(QStringLiteral("cashierId is required"), 400);
        const Json& b = *body;
        const QString cashierId = bo::text(b["cashierId"]);
        // Keeps one open shift per cashier, which openShiftOf depends on when it returns the first
        // match.
        if (activeShift(cashierId))
            return HttpResponse::text(QStringLiteral("Cashier already has an open shift"), 400);
        Json shift{{"id", m_store.nextId("shift")},
                   {"cashierId", bo::str(cashierId)},
                   {"branchId", branchOf(request).value_or(1)},
                   {"status", "Open"},
                   {"startTime", bo::str(bo::nowIso())},
                   {"endTime", nullptr},
                   {"notes", nullptr},
                   {"openingBalance", bo::number(b, "openingBalance")},
                   {"openingBalanceKhr", bo::number(b, "openingBalanceKhr")},
                   {"closingBalance", nullptr},
                   {"closingBalanceKhr", nullptr}};
        m_store.list("shifts").push_back(shift);
        m_store.save();
        return HttpResponse::json(shiftView(shift), 201);
    });
    m_router.add("POST", "/api/shifts/{}/close", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* s = id ? m_store.find("shifts", *id) : nullptr;
        if (!s)
            return HttpResponse::text(QStringLiteral("Shift not found"), 404);
        // Refusing a second close keeps the first end time and balances from being overwritten.
        if (bo::contains(*s, "endTime"))
            return HttpResponse::text(QStringLiteral("Shift is already closed"), 400);
        const auto body = request.jsonBody();
        // A missing or non-object body is taken as an empty object, so a shift can be closed
        // without one.
        const Json b = body && body->is_object() ? *body : Json::object();
        (*s)["endTime"] = bo::str(bo::nowIso());
        (*s)["status"] = "Closed";
        (*s)["closingBalance"] = bo::number(b, "closingBalance");
        (*s)["closingBalanceKhr"] = bo::number(b, "closingBalanceKhr");
        (*s)["notes"] = b.value("notes", Json(nullptr));
        const Json view = shiftView(*s);
        m_store.save();
        return HttpResponse::json(view);
    });

    // Customers
    m_router.add("GET", "/api/customers", [this](const HttpRequest& request, const QStringList&) {
        const QString search = request.queryValue(QStringLiteral("search")).trimmed();
        Json list = Json::array();
        for (const auto& c : m_store.list("customers")) {
            // Built before the search is applied, because the card number and chip live in the
            // joined card, not in the customer row.
            const Json view = customerView(c);
            const Json& card = view["membershipCard"];
            if (search.isEmpty() || matches(c, "name", search) || matches(c, "phone", search)
                || matches(c, "code", search) || matches(card, "cardNumber", search)
                || matches(card, "cardChip", search))
                list.push_back(view);
        }
        return HttpResponse::json(list);
    });
    m_router.add("GET", "/api/customers/{}", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        const Json* c = id ? m_store.find("customers", *id) : nullptr;
        return c ? HttpResponse::json(customerView(*c))
                 : HttpResponse::message(QStringLiteral("Customer not found"), 404);
    });
    m_router.add("POST", "/api/customers", [this](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The customer must be a JSON object"), 400);
        const Json& b = *body;
        const QString name = bo::contains(b, "name") ? bo::text(b["name"]).trimmed() : QString();
        const QString phone = bo::contains(b, "phone") ? bo::text(b["phone"]).trimmed() : QString();
        if (name.isEmpty())
            return HttpResponse::message(QStringLiteral("Name is required"), 400);
        // The phone is optional, so the duplicate check is skipped when it is empty and several
        // customers may have none.
        if (!phone.isEmpty() && m_store.findBy("customers", "phone", phone))
            return HttpResponse::message(QStringLiteral("A customer with this phone number already exists"), 400);
        // Taken after the checks, so a refused request uses up no number. The code below pads it
        // to four digits: 4 becomes C0004, and 12345 stays whole as C12345.
        const qint64 id = m_store.nextId("customer");
        Json c{{"id", id},
               {"code", bo::str(QStringLiteral("C%1").arg(id, 4, 10, QLatin1Char('0')))},
               {"name", bo::str(name)},
               {"phone", bo::str(phone)},
               {"email", b.value("email", Json(""))},
               {"address", b.value("address", Json(""))},
               {"gender", b.value("gender", Json("Other"))},
               {"customerGroupId", nullptr},
               {"loyaltyPoints", 0},
               {"totalSpent", 0.0},
               {"totalOrders", 0},
               {"notes", b.value("notes", Json(""))},
               {"isActive", true}};
        m_store.list("customers").push_back(c);
        m_store.save();
        return HttpResponse::json(customerView(c), 201);
    });
    m_router.add("PUT", "/api/customers/{}", [this](const HttpRequest& request, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* c = id ? m_store.find("customers", *id) : nullptr;
        if (!c)
            return HttpResponse::message(QStringLiteral("Customer not found"), 404);
        const auto body = request.jsonBody();
        if (!body || !body->is_object())
            return HttpResponse::message(QStringLiteral("The customer must be a JSON object"), 400);
        // Group, points and spending totals are not in the list, so a client can't change them
        // here.
        for (const char* key : {"name", "phone", "email", "address", "gender", "notes"}) {
            if (bo::contains(*body, key))
                (*c)[key] = bo::str(bo::text((*body)[key]));
        }
        m_store.save();
        return HttpResponse::empty(204);
    });

    // The attendance clock: four scans a day (in, break, back, out), by card serial or code.
    m_router.add("POST", "/api/Attendance/clock", [this](const HttpRequest& request, const QStringList&) {
        const auto body = request.jsonBody();
        const QString code = body && body->is_object() && bo::contains(*body, "employeeCode")
            ? bo::text((*body)["employeeCode"]).trimmed()
            : QString();
        // An empty code matches nobody and ends in 404. The card serial must match exactly, while
        // the employee code ignores case. The loop runs to the end, so if two rows match, the
        // later one is used.
        const Json* employee = nullptr;
        for (const auto& e : m_store.list("employees")) {
            if (!code.isEmpty()
                && (bo::text(e.value("rfidSerialNumber", Json(""))) == code
                    || bo::text(e.value("employeeCode", Json(""))).compare(code, Qt::CaseInsensitive) == 0))
                employee = &e;
        }
        if (!employee)
            return HttpResponse::message(QStringLiteral("Employee not found"), 404);
        // Moves the UTC clock on by seven hours, so day and time follow UTC+7 whatever the host's
        // time zone. A scan at 17:30 UTC on 10 January is filed under 11 January.
        const QDateTime business = QDateTime::currentDateTimeUtc().addSecs(7 * 3600);
        const QString day = business.toString(QStringLiteral("yyyy-MM-dd"));
        Json today = Json::array();
        for (const auto& a : m_store.list("attendance")) {
            if (a["employeeId"] == (*employee)["id"] && bo::text(a["day"]) == day)
                today.push_back(a);
        }
        // Stops a fifth scan and so keeps step within 0 to 3, the range of the three parallel
        // arrays below.
        if (today.size() >= 4)
            return HttpResponse::message(QStringLiteral("You have already completed all 4 scans for today"), 400);
        static const char* const actions[] = {"clock_in", "break_in", "break_out", "clock_out"};
        static const char* const titles[] = {"Clock In", "Break Start", "Break End", "Clock Out"};
        static const char* const messages[] = {"Clocked in successfully", "Break started successfully",
                                               "Break ended successfully", "Clocked out successfully"};
        // With two scans stored, step is 2: the action is break_out and the client sees scanStep 3
        // of 4.
        const int step = int(today.size());
        const QString name =
            (bo::text((*employee)["firstName"]) + QLatin1Char(' ') + bo::text((*employee)["lastName"])).trimmed();
        Json reply{{"message", messages[step]},
                   {"employeeName", bo::str(name)},
                   {"actionType", actions[step]},
                   {"actionTitle", titles[step]},
                   {"scanStep", step + 1},
                   {"totalSteps", 4},
                   {"scanTime", bo::str(business.toString(QStringLiteral("HH:mm")))}};
        if (step == 0) {
            // Minutes past 08:00, seconds dropped: 08:15 gives 495 - 480 = 15 and Late; 07:50
            // gives -10, which reads as Present with 0 late minutes.
            const int late = business.time().hour() * 60 + business.time().minute() - 8 * 60;
            reply["status"] = late > 0 ? "Late" : "Present";
            reply["lateMinutes"] = std::max(0, late);
        }
        if (step == 3) {
            // The first row of the day is the clock-in. A time that can't be parsed gives 0 hours
            // instead of failing the scan.
            const QDateTime in = QDateTime::fromString(bo::text(today[0]["at"]), Qt::ISODateWithMs);
            // Measured on the plain UTC clock, since business would add its seven hours. The break
            // is not taken off: in at 08:00 and out at 17:15 is 9.25 hours, of which 1.25 are
            // overtime.
            const double hours = in.isValid() ? in.secsTo(QDateTime::currentDateTimeUtc()) / 3600.0 : 0.0;
            reply["workedHours"] = std::round(hours * 100.0) / 100.0;
            reply["message"] =
                bo::str(QStringLiteral("Clocked out successfully (Total worked: %1h)").arg(hours, 0, 'f', 2));
            reply["overtimeHours"] = std::max(0.0, std::round((hours - 8.0) * 100.0) / 100.0);
        }
        // This row is what moves the employee's next scan on by one step.
        m_store.list("attendance")
            .push_back(Json{{"id", m_store.nextId("attendance")},
                            {"employeeId", (*employee)["id"]},
                            {"day", bo::str(day)},
                            {"action", actions[step]},
                            {"at", bo::str(bo::nowIso())}});
        m_store.save();
        return HttpResponse::json(reply);
    });
}
