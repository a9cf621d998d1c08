/*
 * Turns a back-office notification into what the screen shows: pieces() cuts the message into
 * plain and bold runs, and the other functions read single fields out of the JSON. The field
 * readers share one lenient mode and supply a default where a value cannot be used. Nothing is
 * kept between calls except the compiled pattern.
 */
#include "state/notification_center/notification_message.h"

#include "models/json_read.h"
#include "shell/date_helper.h"

#include <QRegularExpression>

namespace NotificationMessage {

QList<Piece> pieces(const QString& message, const QString& currencySymbol)
{
    static const QRegularExpression marked(QStringLiteral("\\*\\*([^\\n]*?)\\*\\*"));
    QList<Piece> list;
    qsizetype from = 0;
    auto it = marked.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > from)
            list.append({message.mid(from, match.capturedStart() - from)});
        const QString inner = match.captured(1);
        // The symbol is tested for emptiness first because startsWith() is true for an empty
        // string, which would make every bold piece money.
        const bool money =
            inner.startsWith(QLatin1Char('$')) || (!currencySymbol.isEmpty() && inner.startsWith(currencySymbol));
        list.append({inner, true, money});
        // For "Pay **$5** now" the match spans 4 to 10, so the pieces are "Pay ", bold "$5" and "
        // now".
        from = match.capturedEnd();
    }
    if (from < message.size() || list.isEmpty())
        list.append({message.mid(from)});
    return list;
}

namespace {
constexpr JsonRead::Mode kLenient = JsonRead::Mode::lenient;
} // namespace

QString text(const nlohmann::ordered_json& notification, const char* key, const QString& fallback)
{
    return JsonRead::text(notification, {key}, kLenient).value_or(fallback);
}

QString timeText(const nlohmann::ordered_json& notification)
{
    if (!JsonRead::find(notification, {"timestamp"}))
        return {};
    // A time that cannot be read, one of another kind included, shows as now.
    return DateHelper::parseUtcToTz7(JsonRead::text(notification, {"timestamp"}, kLenient))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isRead(const nlohmann::ordered_json& notification)
{
    return JsonRead::flag(notification, {"isRead"}, kLenient).value_or(false);
}

std::optional<int> id(const nlohmann::ordered_json& notification)
{
    return JsonRead::whole(notification, {"id"}, kLenient);
}

} // namespace NotificationMessage
