#include "l10n/app_localizations.h"

#include "l10n/translation_table.h"

#include <QFile>
#include <QtGlobal>

namespace {
// The built-in table, read once at the first lookup and never changed after. A refused row is
// said in the log at start-up; the test of the table refuses to pass with one.
const TranslationTable& table()
{
    static const TranslationTable loaded = [] {
        const QString source = QStringLiteral(":/l10n/translations.tsv");
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("translation table missing: every text shows as its key");
            return TranslationTable{};
        }
        TranslationTable read = TranslationTable::parse(QString::fromUtf8(file.readAll()), source);
        for (const QString& error : std::as_const(read.errors))
            qCritical("translation table: %s", qUtf8Printable(error));
        return read;
    }();
    return loaded;
}

const QHash<QString, QString>* columnFor(const QString& code)
{
    static const QHash<QString, QString> none;
    const auto column = table().texts.constFind(code);
    return column == table().texts.constEnd() ? &none : &*column;
}

QString codeForLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::English: return QStringLiteral("en");
    case QLocale::Chinese: return QStringLiteral("zh");
    default: return QStringLiteral("km");
    }
}
} // namespace

AppLocalizations::AppLocalizations(const QString& languageCode)
    : m_code(normalizeLanguageCode(languageCode)), m_texts(columnFor(m_code))
{ }

AppLocalizations::AppLocalizations(const QLocale& locale)
    : m_code(codeForLocale(locale)), m_texts(columnFor(m_code)) { }

QString AppLocalizations::normalizeLanguageCode(const QString& code)
{
    const QString lower = code.toLower();
    if (lower == QLatin1String("km") || lower == QLatin1String("kh") || lower == QLatin1String("khmer"))
        return QStringLiteral("km");
    if (lower == QLatin1String("zh") || lower == QLatin1String("cn") || lower == QLatin1String("ch")
        || lower == QLatin1String("chinese"))
        return QStringLiteral("zh");
    if (lower == QLatin1String("en") || lower == QLatin1String("english"))
        return QStringLiteral("en");
    return QStringLiteral("km");
}

QString AppLocalizations::translate(const QString& key) const
{
    const auto own = m_texts->constFind(key);
    if (own != m_texts->constEnd())
        return *own;
    static const QHash<QString, QString>* const khmer = columnFor(QStringLiteral("km"));
    const auto fallback = khmer->constFind(key);
    if (fallback != khmer->constEnd())
        return *fallback;
    return key;
}

QString AppLocalizations::roleName(const QString& role) const
{
    const QString key = role.trimmed().toLower();
    const QString text = translate(key);
    return text == key ? role : text;
}

bool AppLocalizations::contains(const QString& key) const { return m_texts->contains(key); }

QStringList AppLocalizations::keys() const { return m_texts->keys(); }

const AppLocalizations& AppLocalizations::current()
{
    static const AppLocalizations khmer(QStringLiteral("km"));
    static const AppLocalizations english(QStringLiteral("en"));
    static const AppLocalizations chinese(QStringLiteral("zh"));
    // Compared by enum so that a lookup costs no allocation.
    switch (QLocale().language()) {
    case QLocale::English: return english;
    case QLocale::Chinese: return chinese;
    default: return khmer;
    }
}

QString AppLocalizations::fill(QString text, const QHash<QString, QString>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

QString tr(const QString& key) { return AppLocalizations::current().translate(key); }

QString translateRoleName(const QString& role) { return AppLocalizations::current().roleName(role); }
