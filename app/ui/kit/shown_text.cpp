#include "ui/kit/shown_text.h"

#include "l10n/app_localizations.h"

#include <QHash>

namespace {
// Marks that end a sentence: ASCII, Khmer (khan and bariyoosan) and full-width.
bool endsSentence(QChar c) { return QStringView(u".!?\u17D4\u17D5\u3002\uFF01\uFF0E\uFF1F").contains(c); }
bool isKhmer(char16_t c) { return (c >= 0x1780 && c <= 0x17FF) || (c >= 0x19E0 && c <= 0x19FF); }
bool isWide(char16_t c) { return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF); }
} // namespace

QString ShownText::withDetail(const QString& text, const QString& detail)
{
    QString head = text;
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    if (detail.isEmpty())
        return head;
    const bool endsInColon = !head.isEmpty() && QStringView(u":\u17D6\uFF1A").contains(head.back());
    if (endsInColon)
        return head + QLatin1Char(' ') + detail;
    // A sentence's own full stop or exclamation gives way to the colon ("failed。" + detail reads
    // "failed：detail", never "failed。：detail"); the colon follows the script of its sentence.
    const char16_t mark = head.isEmpty() ? 0 : head.back().unicode();
    while (!head.isEmpty() && endsSentence(head.back()))
        head.chop(1);
    const char16_t last = head.isEmpty() ? mark : head.back().unicode();
    // A Khmer or Chinese sentence takes its own colon, not an ASCII one.
    if (isKhmer(last) || isKhmer(mark))
        return head + QStringLiteral("\u17D6 ") + detail;
    if (isWide(last) || isWide(mark))
        return head + QStringLiteral("\uFF1A") + detail;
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
