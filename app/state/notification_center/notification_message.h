#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// How a back-office notification reads on screen. The back office marks the words it wants
// seen with double asterisks; the marks are read here and never as markup, so a notification's
// text is shown as plain text whatever it holds.
namespace NotificationMessage {
struct Piece {
    QString text;
    bool bold = false;
    bool money = false; // bold and starting with "$" or the store's currency symbol
    bool operator==(const Piece&) const = default;
};

// The message cut at each "**...**" that closes on its own line (the shortest, left to right);
// the text between them is plain. An empty message is one empty piece.
QList<Piece> pieces(const QString& message, const QString& currencySymbol);

// The notification's time in business time as "yyyy-MM-dd HH:mm:ss"; empty without "timestamp".
QString timeText(const nlohmann::ordered_json& notification);
// A field read leniently: the default when absent or of another kind.
QString text(const nlohmann::ordered_json& notification, const char* key, const QString& fallback = {});
bool isRead(const nlohmann::ordered_json& notification);
std::optional<int> id(const nlohmann::ordered_json& notification);
} // namespace NotificationMessage
