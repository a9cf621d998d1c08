#include "services/shown_text.h"

#include "l10n/app_localizations.h"
#include "models/json_read.h"
#include "models/membership_transaction_type.h"
#include "services/api_error.h"

#include <QHash>
#include <QRegularExpression>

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

namespace {
// The key whose English text is `text`, or an empty string. Of two keys with the same English
// the first in order wins, so the choice does not depend on hashing.
QString keyOfEnglish(const QString& text)
{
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
    return keyOf.value(text.trimmed());
}

// A text without a closing status code: the code says nothing to a cashier.
QString withoutStatus(const QString& text)
{
    static const QRegularExpression status(QStringLiteral("\\s*\\((?:HTTP|Status) \\d+\\)\\s*$"));
    return QString(text).remove(status);
}

// An error text without its "Exception: " marks and without a closing status code.
QString bare(const QString& text)
{
    return withoutStatus(QString(text).remove(QStringLiteral("Exception: "))).trimmed();
}

// What a back-office answer gives as its reason: the "message" field of a JSON object, or a short
// line of plain words. A JSON body without one, a page or a long text gives none.
QString answerReason(const QString& body)
{
    const QString answer = body.trimmed();
    if (answer.startsWith(QLatin1Char('{')) || answer.startsWith(QLatin1Char('['))) {
        const auto json = JsonRead::Json::parse(answer.toStdString(), nullptr, false);
        if (!json.is_object())
            return {};
        return JsonRead::text(json, {"message"}, JsonRead::Mode::lenient).value_or(QString()).trimmed();
    }
    constexpr qsizetype longestPlainReason = 160;
    if (answer.startsWith(QLatin1Char('<')) || answer.size() > longestPlainReason || answer.contains(QLatin1Char('\n')))
        return {};
    return answer;
}

// The client's fixed sentence and the answer after it, when the text is "Sentence: answer" and the
// table holds the sentence; otherwise no key.
struct ClientError {
    QString key;
    QString answer;
};
ClientError splitClientError(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString key = keyOfEnglish(text.left(colon));
    if (key.isEmpty())
        return {};
    return {key, text.mid(colon + 1).trimmed()};
}
} // namespace

namespace {
// The exchange itself failed: its kind and Qt's description ("TimeoutError: no complete reply
// within 10000 ms") belong in the log; the cashier reads what happened in their language.
QString networkFailureKey(const QString& error)
{
    if (error.startsWith(NetworkError::kindName(NetworkError::Kind::timeout) + QLatin1Char(':')))
        return QStringLiteral("back_office_no_reply");
    for (const NetworkError::Kind kind :
         {NetworkError::Kind::socket, NetworkError::Kind::httpClient, NetworkError::Kind::tlsHandshake}) {
        if (error.startsWith(NetworkError::kindName(kind) + QLatin1Char(':')))
            return QStringLiteral("back_office_unreachable");
    }
    return {};
}
} // namespace

QString ShownText::message(const QString& text)
{
    if (const QString key = keyOfEnglish(text); !key.isEmpty())
        return ::tr(key);
    const QString error = bare(text);
    if (const QString key = keyOfEnglish(error); !key.isEmpty())
        return ::tr(key);
    if (const QString key = networkFailureKey(error); !key.isEmpty())
        return ::tr(key);
    if (const ClientError client = splitClientError(error); !client.key.isEmpty()) {
        const QString why = answerReason(client.answer);
        return withDetail(::tr(client.key), why.isEmpty() ? QString() : message(why));
    }
    if (error.startsWith(QLatin1Char('{'))) {
        const QString why = answerReason(error);
        return why.isEmpty() ? ::tr(QStringLiteral("back_office_refused")) : message(why);
    }
    return withoutStatus(text);
}

QString ShownText::reason(const QString& text)
{
    const QString error = bare(text);
    if (!keyOfEnglish(error).isEmpty() || !networkFailureKey(error).isEmpty())
        return {};
    const ClientError client = splitClientError(error);
    const QString why = answerReason(client.key.isEmpty() ? error : client.answer);
    return why.isEmpty() ? QString() : message(why);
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

QString ShownText::cardActivity(const QString& type)
{
    const std::optional<MembershipTransactionType> kind = membershipTransactionTypeOf(type);
    if (!kind)
        return type;
    switch (*kind) {
    case MembershipTransactionType::registration: return ::tr(QStringLiteral("registration"));
    case MembershipTransactionType::topUp: return ::tr(QStringLiteral("top_up"));
    case MembershipTransactionType::withdraw: return ::tr(QStringLiteral("withdraw"));
    case MembershipTransactionType::payment: return ::tr(QStringLiteral("card_activity_payment"));
    }
    return type;
}

QString ShownText::billCount(int count)
{
    return AppLocalizations::fill(::tr(QStringLiteral("bills_count")),
                                  {{QStringLiteral("count"), QString::number(count)}});
}
