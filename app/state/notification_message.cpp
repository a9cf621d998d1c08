/*
 * Splits a notification's message into plain and bold pieces and reads its fields by checking each
 * JSON value's kind before converting it. The check comes first because nlohmann's get() throws on
 * a kind that does not fit. No state is kept apart from the pattern, compiled on the first call.
 */
#include "state/notification_message.h"

#include "shell/date_helper.h"

#include <QRegularExpression>

namespace NotificationMessage {

QList<Piece> pieces(const QString& message, const QString& currencySymbol)
{
    // The lazy quantifier stops at the nearest closing marks, so "**a** b **c**" gives bold "a"
    // and "c" with " b " between.
    static const QRegularExpression marked(QStringLiteral("\\*\\*([^\\n]*?)\\*\\*"));
    QList<Piece> list;
    qsizetype from = 0;
    auto it = marked.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > from)
            list.append({message.mid(from, match.capturedStart() - from)});
        const QString inner = match.captured(1);
        const bool money =
            inner.startsWith(QLatin1Char('$')) || (!currencySymbol.isEmpty() && inner.startsWith(currencySymbol));
        list.append({inner, true, money});
        from = match.capturedEnd();
    }
    // The second test gives an empty message its one piece, while "**a**" gets no empty tail.
    if (from < message.size() || list.isEmpty())
        list.append({message.mid(from)});
    return list;
}

QString text(const nlohmann::ordered_json& notification, const char* key, const QString& fallback)
{
    const auto it = notification.find(key);
    if (it == notification.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

QString timeText(const nlohmann::ordered_json& notification)
{
    const auto it = notification.find("timestamp");
    if (it == notification.end() || it->is_null())
        return {};
    const QString raw = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    return DateHelper::parseUtcToTz7(raw).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isRead(const nlohmann::ordered_json& notification)
{
    const auto it = notification.find("isRead");
    return it != notification.end() && it->is_boolean() && it->get<bool>();
}

std::optional<int> id(const nlohmann::ordered_json& notification)
{
    const auto it = notification.find("id");
    // A number written 4.0 is held as a float, so it gives none, just as a quoted "4" does.
    if (it == notification.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

} // namespace NotificationMessage
