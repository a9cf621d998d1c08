#include "ui/kit/shown_text.h"

#include "l10n/app_localizations.h"

#include <QHash>

QString ShownText::withDetail(const QString& text, const QString& detail)
{
    QString head = text;
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    if (detail.isEmpty())
        return head;
    const bool endsInColon = !head.isEmpty() && QStringView(u":៖：").contains(head.back());
    if (endsInColon)
        return head + QLatin1Char(' ') + detail;
    // A Khmer or Chinese sentence takes its own colon, not an ASCII one.
    const char16_t last = head.isEmpty() ? 0 : head.back().unicode();
    if ((last >= 0x1780 && last <= 0x17FF) || (last >= 0x19E0 && last <= 0x19FF))
        return head + QStringLiteral("៖ ") + detail;
    if ((last >= 0x3000 && last <= 0x9FFF) || (last >= 0xFF00 && last <= 0xFFEF))
        return head + QStringLiteral("：") + detail;
    return head + QStringLiteral(": ") + detail;
}

QString ShownText::message(const QString& text)
{
    // English text to key, made once; of two keys with the same English the first in order wins,
    // so the choice does not depend on hashing.
    static const QHash<QString, QString> keyOf = [] {
        QHash<QString, QString> map;
        const AppLocalizations english(QStringLiteral("en"));
        for (const QString& key : english.keys()) {
            const QString words = english.translate(key);
            const auto it = map.constFind(words);
            if (it == map.constEnd() || key < *it)
                map.insert(words, key);
        }
        return map;
    }();
    const auto it = keyOf.constFind(text.trimmed());
    return it != keyOf.constEnd() ? ::tr(*it) : text;
}

QString ShownText::status(const QString& status)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("available"), QStringLiteral("status_available")},
        {QStringLiteral("occupied"), QStringLiteral("status_occupied")},
        {QStringLiteral("billing"), QStringLiteral("status_billing")},
        {QStringLiteral("pending"), QStringLiteral("status_pending")},
        {QStringLiteral("editing"), QStringLiteral("status_editing")},
    };
    const auto it = keys.constFind(status.trimmed().toLower());
    return it != keys.constEnd() ? ::tr(*it) : status;
}

QString ShownText::billCount(int count)
{
    return AppLocalizations::fill(::tr(QStringLiteral("bills_count")),
                                  {{QStringLiteral("count"), QString::number(count)}});
}
