/*
 * Keeps stored-value cards and an append-only ledger of their money movements in the shared store
 * and serves both over HTTP. Handlers check a request completely before they change a card, then
 * add any ledger row, save the store and reply. Balances change only through the movement handlers
 * built near the end, and each change goes through the record helper, so a card and its ledger
 * move together. Customer details and card numbers are joined in when a reply is built, not copied
 * into cards or ledger rows.
 */
#include "backoffice_server.h"

#include <QDateTime>

// Stored-value membership cards: registration, edits, money movements and the ledger.

namespace {
// A missing key counts as no match, so callers can test optional fields such as the chip directly.
// Case is ignored: "mb-0007" finds "MB-0007".
bool textIs(const Json& object, const char* key, const QString& value)
{
    return bo::contains(object, key) && bo::text(object[key]).compare(value, Qt::CaseInsensitive) == 0;
}

// A card with no expiry, or with one that does not parse, counts as not expired. The comparison is
// strict, so a card is still good at the exact moment it names.
bool expired(const Json& card)
{
    if (!bo::contains(card, "expiresAt"))
        return false;
    const QDateTime at = QDateTime::fromString(bo::text(card["expiresAt"]), Qt::ISODateWithMs);
    return at.isValid() && at < QDateTime::currentDateTimeUtc();
}

// A moment sent by the terminal: ISO-8601 text or null; anything else is refused.
std::optional<Json> moment(const Json& body, const char* key)
{
    // Two kinds of "nothing" come back from here: a JSON null means that no expiry was sent and is
    // stored as such, while nullopt means that the value was refused and the caller must answer
    // 400.
    if (!bo::contains(body, key))
        return Json(nullptr);
    if (!body[key].is_string() || !QDateTime::fromString(bo::text(body[key]), Qt::ISODateWithMs).isValid())
        return std::nullopt;
    return body[key];
}
} // namespace

// Builds the card as the terminal sees it. The card must hold id, cardNumber and customerId, which
// are read without a fallback; the other fields may be absent and then read as null.
Json BackofficeServer::cardView(const Json& card)
{
    Json out{{"id", card["id"]},
             {"cardNumber", card["cardNumber"]},
             {"cardChip", card.value("cardChip", Json(nullptr))},
             {"customerId", card["customerId"]}};
    // The holder is looked up on each call, so a renamed customer shows at once on the card. If
    // the customer is gone, the three customer keys are left out and the card is still answered.
    if (const Json* c = m_store.find("customers", card["customerId"].get<qint64>())) {
        out["customer"] = Json{{"id", (*c)["id"]},
                               {"name", (*c)["name"]},
                               {"phone", (*c)["phone"]},
                               {"isActive", (*c).value("isActive", true)}};
        out["customerName"] = (*c)["name"];
        out["customerPhone"] = (*c)["phone"];
    }
    for (const char* key : {"balance", "status", "issuedAt", "lastUsedAt", "expiresAt"})
        out[key] = card.value(key, Json(nullptr));
    return out;
}

// Registers the card routes. The handlers run long after this method returns, so they capture the
// helper lambdas below by value; a reference to one would dangle.
void BackofficeServer::addMembershipRoutes()
{
    // Ledger rows store only the card's id. The number is added on reading, so after a card is
    // renumbered its old rows show the new number.
    auto transactionView = [this](const Json& t) {
        Json out = t;
        if (const Json* card = m_store.find("membershipCards", t["cardId"].get<qint64>()))
            out["cardNumber"] = (*card)["cardNumber"];
        return out;
    };
    // Appends one ledger row and returns it, without saving. The card must already carry its new
    // balance, because balanceAfter is read from it, while the old balance has to be passed in.
    auto record = [this](const Json& card, const char* type, double amount, double before, const Json& body) {
        Json t{{"id", m_store.nextId("membershipTransaction")},
               {"cardId", card["id"]},
               {"transactionType", type},
               {"amount", amount},
               {"balanceBefore", before},
               {"balanceAfter", card["balance"]},
               {"paymentMethod", body.value("paymentMethod", Json("Cash"))},
               {"referenceNo", body.value("referenceNo", Json(nullptr))},
               {"notes", body.value("notes", Json(nullptr))},
               {"operationBy", body.value("operationBy", Json(nullptr))},
               {"createdAt", bo::str(bo::nowIso())}};
        // Rows go on the end, which keeps the list in order of time; the two transaction routes
        // rely on that when they walk it backwards to answer the newest first.
        m_store.list("membershipTransactions").push_back(t);
        return t;
    };
    // Compares number with number and chip with chip, ignoring case. The values come wrapped under
    // "v" so that the same presence test works for them as for a request body; an empty chip never
    // clashes.
    auto duplicate = [this](const Json& number, const Json& chip, const Json* self) {
        for (const auto& c : m_store.list("membershipCards")) {
            // On an edit the card is skipped by id, otherwise saving it with its number unchanged
            // would be refused as a duplicate of itself.
            if (self && c["id"] == (*self)["id"])
                continue;
            if ((bo::contains(number, "v") && textIs(c, "cardNumber", bo::text(number["v"])))
                || (bo::contains(chip, "v") && !bo::text(chip["v"]).isEmpty()
                    && textIs(c, "cardChip", bo::text(chip["v"]))))
                return true;
        }
        return false;
    };

    m_router.add("GET", "/api/membership-cards/transactions",
                 [this, transactionView](const HttpRequest&, const QStringList&) {
                     Json list = Json::array();
                     const Json& all = m_store.list("membershipTransactions");
                     for (auto it = all.rbegin(); it != all.rend(); ++it)
                         list.push_back(transactionView(*it));
                     return HttpResponse::json(list);
                 });
    m_router.add("GET", "/api/membership-cards/lookup/{}", [this](const HttpRequest&, const QStringList& args) {
        for (const auto& c : m_store.list("membershipCards")) {
            // One path argument serves both a typed number and a chip read by a scanner, and the
            // first card in stored order that matches either is answered.
            if (textIs(c, "cardNumber", args[0]) || textIs(c, "cardChip", args[0]))
                return HttpResponse::json(cardView(c));
        }
        return HttpResponse::message(QStringLiteral("Membership card not found"), 404);
    });
    m_router.add("GET", "/api/membership-cards", [this](const HttpRequest& request, const QStringList&) {
        const QString search = request.queryValue(QStringLiteral("search")).trimmed();
        Json list = Json::array();
        for (const auto& c : m_store.list("membershipCards")) {
            // The search runs on the view rather than the stored card, because the customer's name
            // and phone exist only there.
            const Json view = cardView(c);
            auto has = [&](const char* key) {
                return bo::contains(view, key) && bo::text(view[key]).contains(search, Qt::CaseInsensitive);
            };
            if (search.isEmpty() || has("cardNumber") || has("cardChip") || has("customerName") || has("customerPhone"))
                list.push_back(view);
        }
        return HttpResponse::json(list);
    });
    m_router.add("GET", "/api/membership-cards/{}/transactions",
                 [this, transactionView](const HttpRequest&, const QStringList& args) {
                     const auto id = bo::toId(args[0]);
                     // An unknown card gets a 404, so the caller can tell it from a card whose
                     // list is merely empty.
                     if (!id || !m_store.find("membershipCards", *id))
                         return HttpResponse::message(QStringLiteral("Membership card not found"), 404);
                     Json list = Json::array();
                     const Json& all = m_store.list("membershipTransactions");
                     for (auto it = all.rbegin(); it != all.rend(); ++it) {
                         if ((*it)["cardId"].get<qint64>() == *id)
                             list.push_back(transactionView(*it));
                     }
                     return HttpResponse::json(list);
                 });
    m_router.add(
        "POST", "/api/membership-cards/register",
        [this, record, duplicate](const HttpRequest& request, const QStringList&) {
            const auto body = request.jsonBody();
            if (!body || !body->is_object())
                return HttpResponse::message(QStringLiteral("The card must be a JSON object"), 400);
            const Json& b = *body;
            const auto customerId = bo::contains(b, "customerId") ? bo::toId(bo::text(b["customerId"])) : std::nullopt;
            if (!customerId || !m_store.find("customers", *customerId))
                return HttpResponse::message(QStringLiteral("Customer not found"), 400);
            // One card per customer, whatever the state of the existing one: a card that is
            // expired or no longer active still blocks a second registration.
            for (const auto& c : m_store.list("membershipCards")) {
                if (c["customerId"].get<qint64>() == *customerId)
                    return HttpResponse::message(QStringLiteral("This customer already has a membership card"), 400);
            }
            const double initial = bo::number(b, "initialBalance");
            if (initial < 0)
                return HttpResponse::message(QStringLiteral("The initial balance cannot be negative"), 400);
            const auto expiresAt = moment(b, "expiresAt");
            if (!expiresAt)
                return HttpResponse::message(QStringLiteral("expiresAt must be an ISO-8601 time"), 400);
            // The id is needed before the number, since a blank number is made from it: id 7 gives
            // "MB-0007", and id 12345 gives "MB-12345" because four digits is only the minimum
            // width.
            const qint64 id = m_store.nextId("membershipCard");
            QString number = bo::contains(b, "cardNumber") ? bo::text(b["cardNumber"]).trimmed() : QString();
            if (number.isEmpty())
                number = QStringLiteral("MB-%1").arg(id, 4, 10, QLatin1Char('0'));
            // A blank chip becomes null instead of empty text, so cards without a chip all look
            // the same in the store.
            const Json chip = bo::contains(b, "cardChip") && !bo::text(b["cardChip"]).trimmed().isEmpty()
                ? Json(bo::str(bo::text(b["cardChip"]).trimmed()))
                : Json(nullptr);
            // Generated numbers are checked too, because someone may have typed the same "MB-"
            // number by hand for another card. There is no card to skip yet, hence the null.
            if (duplicate(Json{{"v", bo::str(number)}}, Json{{"v", chip}}, nullptr))
                return HttpResponse::message(QStringLiteral("The card number or chip is already in use"), 400);
            Json card{{"id", id},
                      {"cardNumber", bo::str(number)},
                      {"cardChip", chip},
                      {"customerId", *customerId},
                      {"balance", initial},
                      {"status", "Active"},
                      {"issuedAt", bo::str(bo::nowIso())},
                      {"lastUsedAt", nullptr},
                      {"expiresAt", *expiresAt}};
            m_store.list("membershipCards").push_back(card);
            // The opening balance gets a row even when it is zero, so the ledger starts with the
            // registration: an initial 50 is logged as 0 before and 50 after.
            record(card, "Registration", initial, 0.0, b);
            m_store.save();
            return HttpResponse::json(cardView(card), 201);
        });
    m_router.add(
        "PUT", "/api/membership-cards/{}", [this, duplicate](const HttpRequest& request, const QStringList& args) {
            const auto id = bo::toId(args[0]);
            // The pointer leads straight into the store, so every check has to come before the
            // first assignment; a refusal halfway would leave the card partly edited.
            Json* card = id ? m_store.find("membershipCards", *id) : nullptr;
            if (!card)
                return HttpResponse::message(QStringLiteral("Membership card not found"), 404);
            const auto body = request.jsonBody();
            if (!body || !body->is_object())
                return HttpResponse::message(QStringLiteral("The card must be a JSON object"), 400);
            const Json& b = *body;
            // An edit replaces the expiry and the chip as a whole: leaving either out of the body
            // clears it. Only the status keeps its old value when it is not sent, and the balance
            // cannot be edited here at all.
            const auto expiresAt = moment(b, "expiresAt");
            if (!expiresAt)
                return HttpResponse::message(QStringLiteral("expiresAt must be an ISO-8601 time"), 400);
            const QString number = bo::contains(b, "cardNumber") ? bo::text(b["cardNumber"]).trimmed() : QString();
            if (number.isEmpty())
                return HttpResponse::message(QStringLiteral("The card number is required"), 400);
            const Json chip = bo::contains(b, "cardChip") && !bo::text(b["cardChip"]).trimmed().isEmpty()
                ? Json(bo::str(bo::text(b["cardChip"]).trimmed()))
                : Json(nullptr);
            if (duplicate(Json{{"v", bo::str(number)}}, Json{{"v", chip}}, card))
                return HttpResponse::message(QStringLiteral("The card number or chip is already in use"), 400);
            (*card)["cardNumber"] = bo::str(number);
            (*card)["cardChip"] = chip;
            if (bo::contains(b, "status"))
                (*card)["status"] = bo::str(bo::text(b["status"]));
            (*card)["expiresAt"] = *expiresAt;
            const Json view = cardView(*card);
            m_store.save();
            return HttpResponse::json(view);
        });

    // Money movements share their checks; the sign says which way the balance moves.
    auto movement = [this, record](const char* type, double sign, const char* forcedTender) {
        // Returns a handler with the type, sign and tender fixed in it. The two text pointers are
        // kept as they are, so callers must pass string literals or other text that outlives the
        // router.
        return [this, record, type, sign, forcedTender](const HttpRequest& request, const QStringList&) {
            const auto body = request.jsonBody();
            if (!body || !body->is_object())
                return HttpResponse::message(QStringLiteral("The request must be a JSON object"), 400);
            // A copy is taken because the tender may be overwritten below. A forced tender beats
            // whatever the terminal sent; without one, record falls back to "Cash" if the body
            // names none.
            Json b = *body;
            if (forcedTender)
                b["paymentMethod"] = forcedTender;
            const QString number = bo::contains(b, "cardNumber") ? bo::text(b["cardNumber"]) : QString();
            Json* card = nullptr;
            for (auto& c : m_store.list("membershipCards")) {
                if (textIs(c, "cardNumber", number))
                    card = &c;
            }
            if (!card)
                return HttpResponse::message(QStringLiteral("Membership card not found"), 404);
            // The amount is positive for every type of movement; the direction comes from the sign
            // alone, so a negative top-up cannot act as a withdrawal.
            if (!bo::contains(b, "amount") || !b["amount"].is_number() || b["amount"].get<double>() <= 0)
                return HttpResponse::message(QStringLiteral("The amount must be greater than zero"), 400);
            // The match is exact, including case, so any status other than "Active" stops money
            // from moving in either direction.
            if (bo::text((*card)["status"]) != QLatin1String("Active"))
                return HttpResponse::message(QStringLiteral("The card is not active"), 400);
            if (expired(*card))
                return HttpResponse::message(QStringLiteral("The card has expired"), 400);
            // Only a holder who is found and marked inactive blocks the movement; a missing
            // isActive counts as active.
            const Json* holder = m_store.find("customers", (*card)["customerId"].get<qint64>());
            if (holder && !(*holder).value("isActive", true))
                return HttpResponse::message(QStringLiteral("The card holder is inactive"), 400);
            // The old balance is kept before it is overwritten, for the ledger and the reply.
            // Withdrawing 12.5 from 50 gives 50 + (-1 * 12.5) = 37.5, rounded to two decimals so
            // that binary fractions do not pile up.
            const double amount = b["amount"].get<double>();
            const double before = (*card)["balance"].get<double>();
            // The small margin lets a card be emptied when the amount is a hair above the balance
            // through binary rounding, such as 0.1 + 0.2 against 0.3. Top-ups skip the test.
            if (sign < 0 && before + 1e-9 < amount)
                return HttpResponse::message(QStringLiteral("Insufficient balance"), 400);
            (*card)["balance"] = std::round((before + sign * amount) * 100.0) / 100.0;
            (*card)["lastUsedAt"] = bo::str(bo::nowIso());
            // Must follow the balance update above, since the row takes balanceAfter from the
            // card.
            const Json t = record(*card, type, amount, before, b);
            const Json reply{{"success", true},
                             {"message", bo::str(QStringLiteral("%1 completed").arg(QLatin1String(type)))},
                             {"cardNumber", (*card)["cardNumber"]},
                             {"previousBalance", before},
                             {"amount", amount},
                             {"newBalance", (*card)["balance"]},
                             {"transactionId", t["id"]}};
            // Saved once, after both the balance and its ledger row are in place.
            m_store.save();
            return HttpResponse::json(reply);
        };
    };
    m_router.add("POST", "/api/membership-cards/topup", movement("TopUp", 1, nullptr));
    m_router.add("POST", "/api/membership-cards/withdraw", movement("Withdraw", -1, "Cash"));
    m_router.add("POST", "/api/membership-cards/pay", movement("Payment", -1, "MembershipCard"));
}
