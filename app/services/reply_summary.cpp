#include "services/reply_summary.h"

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
