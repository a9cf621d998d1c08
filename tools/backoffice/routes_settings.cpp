/*
 * Registers routes that mostly read shop configuration out of m_store, filtered by query values
 * where a list supports it. Where a reply needs derived data, such as gateway details or table
 * status, the handler works on a copy, so the stored data stays as it was. Marking a notification
 * read and clearing the list are the writes here, and both save before they reply.
 */
#include "backoffice_server.h"

// Store settings, tenders, note presets, floors with their tables, promotions, branches, role
// permissions and notifications.

void BackofficeServer::addSettingsRoutes()
{
    m_router.add("GET", "/api/settings", [this](const HttpRequest&, const QStringList&) {
        // A copy, so the gateway values added below go out in the reply without being stored.
        Json settings = m_store.data()["settings"];
        // The branch's KHQR merchant is the stand-in gateway beside this API, unless the data
        // names another.
        if (settings.is_object() && !settings.contains("abaApiUrl")) {
            // The test looks at abaApiUrl alone: once the data names a URL, the merchant id and
            // key must come from the data as well.
            settings["abaMerchantId"] = m_gateway.merchantId.toStdString();
            settings["abaPublicKey"] = m_gateway.key.toStdString();
            settings["abaApiUrl"] =
                QStringLiteral("http://127.0.0.1:%1/payway/api/payment-gateway/v1/payments/purchase")
                    .arg(m_port)
                    .toStdString();
        }
        return HttpResponse::json(settings);
    });
    m_router.add("GET", "/api/branches", [this](const HttpRequest&, const QStringList&) {
        return HttpResponse::json(m_store.list("branches"));
    });
    m_router.add("GET", "/api/permissions", [this](const HttpRequest&, const QStringList&) {
        return HttpResponse::json(m_store.data()["permissions"]);
    });

    auto tenders = [this](const HttpRequest& request, const QStringList&) {
        // Just the word "true", in any letter case, turns the filter on; "1" or a missing value
        // lists inactive tenders too.
        const bool activeOnly =
            request.queryValue(QStringLiteral("activeOnly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        const auto branch = bo::toId(request.queryValue(QStringLiteral("branchId")));
        Json list = Json::array();
        for (const auto& t : m_store.list("paymentMethods")) {
            // A tender without the isActive key counts as active.
            if (activeOnly && !t.value("isActive", true))
                continue;
            // A tender with no branch of its own is offered at each branch.
            if (branch && bo::contains(t, "branchId") && t["branchId"].get<qint64>() != *branch)
                continue;
            list.push_back(t);
        }
        return HttpResponse::json(list);
    };
    // Paths compare without regard to case, so "/PaymentMethods" lands here too.
    m_router.add("GET", "/api/paymentmethods", tenders);
    // Ignoring case does not cover the hyphen, so this spelling needs its own entry for the same
    // handler.
    m_router.add("GET", "/api/payment-methods", tenders);

    auto presets = [this](const HttpRequest& request, const QStringList&) {
        const bool activeOnly =
            request.queryValue(QStringLiteral("activeOnly")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        Json list = Json::array();
        for (const auto& p : m_store.list("notePresets")) {
            if (!activeOnly || p.value("isActive", true))
                list.push_back(p);
        }
        return HttpResponse::json(list);
    };
    m_router.add("GET", "/api/notepresets", presets);
    m_router.add("GET", "/api/note-presets", presets);

    m_router.add("GET", "/api/floors", [this](const HttpRequest& request, const QStringList&) {
        const auto branch = branchOf(request);
        Json floors = Json::array();
        // Taken by value on purpose: the status written below belongs to this reply, and the
        // stored table keeps its own.
        for (Json floor : m_store.list("floors")) {
            // A floor without a branchId counts as branch 1. A request that names no branch gets
            // the floors of all branches.
            if (branch && floor.value("branchId", Json(1)).get<qint64>() != *branch)
                continue;
            // A table's status follows the open orders on it.
            for (auto& t : floor["tables"]) {
                QString status = QStringLiteral("Available");
                for (const auto& o : m_store.list("orders")) {
                    if (!isOpenOrder(o) || !bo::contains(o, "tableId") || !o["tableId"].is_number()
                        || o["tableId"].get<qint64>() != t["id"].get<qint64>())
                        continue;
                    // Billing wins whatever the order of the rows: with one open order in Billing
                    // and another not, the table shows Billing, because Occupied replaces nothing
                    // but Available.
                    if (bo::text(o["status"]).compare(QLatin1String("Billing"), Qt::CaseInsensitive) == 0)
                        status = QStringLiteral("Billing");
                    else if (status == QLatin1String("Available"))
                        status = QStringLiteral("Occupied");
                }
                t["status"] = bo::str(status);
            }
            floors.push_back(floor);
        }
        return HttpResponse::json(floors);
    });

    // Sent as stored, inactive or ended promotions included; dates, hours and weekdays are not
    // applied here.
    m_router.add("GET", "/api/promotions", [this](const HttpRequest&, const QStringList&) {
        return HttpResponse::json(m_store.list("promotions"));
    });

    m_router.add("GET", "/api/notifications", [this](const HttpRequest&, const QStringList&) {
        Json list = Json::array();
        const Json& all = m_store.list("notifications");
        // Walks the list backwards, so the entry added last comes first.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            list.push_back(*it);
        return HttpResponse::json(list);
    });
    m_router.add("PUT", "/api/notifications/{}/read", [this](const HttpRequest&, const QStringList& args) {
        const auto id = bo::toId(args[0]);
        Json* n = id ? m_store.find("notifications", *id) : nullptr;
        if (!n)
            return HttpResponse::message(QStringLiteral("Notification not found"), 404);
        (*n)["isRead"] = true;
        m_store.save();
        return HttpResponse::message(QStringLiteral("Marked as read"), 200);
    });
    m_router.add("DELETE", "/api/notifications", [this](const HttpRequest&, const QStringList&) {
        m_store.list("notifications") = Json::array();
        m_store.save();
        return HttpResponse::message(QStringLiteral("Notifications cleared"), 200);
    });
}
