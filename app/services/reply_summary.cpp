#include "services/reply_summary.h"

#include "models/json_read.h"

#include <QRegularExpression>
#include <QUrl>

QString replySummary(const QByteArray& verb, const QString& url, int status, qsizetype bytes,
                     const QString& contentType)
{
    // Joined rather than filled in: a path may hold a '%' that arg() would take for a marker.
    const QString path = QUrl(url).path(QUrl::FullyEncoded);
    return QString::fromLatin1(verb) + QLatin1Char(' ') + (path.isEmpty() ? QStringLiteral("/") : path)
        + QStringLiteral(": ") + QString::number(status) + QStringLiteral(", ") + QString::number(bytes)
        + QStringLiteral(" bytes, ") + (contentType.isEmpty() ? QStringLiteral("no content type") : contentType);
}

namespace {
// As long as a reason a notice can hold; a longer text is a dump, not a reason.
constexpr qsizetype longestReason = 160;

// A word that reads as a key, a token or an identifier rather than as words: long and holding a
// digit (a hex key, a JWT, a GUID), or very long whatever it holds.
bool holdsToken(const QString& reason)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& word : reason.split(space, Qt::SkipEmptyParts)) {
        const bool digit = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        if (word.size() >= 32 || (word.size() >= 16 && digit))
            return true;
    }
    return false;
}
} // namespace

QString replyReason(const QString& body)
{
    const QString answer = body.trimmed();
    QString reason;
    if (answer.startsWith(QLatin1Char('{')) || answer.startsWith(QLatin1Char('['))) {
        const auto json = JsonRead::Json::parse(answer.toStdString(), nullptr, false);
        if (!json.is_object())
            return {};
        reason = JsonRead::text(json, {"message"}, JsonRead::Mode::lenient).value_or(QString()).simplified();
    } else if (!answer.startsWith(QLatin1Char('<')) && !answer.contains(QLatin1Char('\n'))
               && !answer.contains(QLatin1Char('\r'))) {
        reason = answer;
    }
    if (reason.size() > longestReason || holdsToken(reason))
        return {};
    return reason;
}
