/*
 * Answers text lookups from one translation table that is parsed at first use and then kept for
 * the life of the process. An object holds only its language code and a pointer to that language's
 * column, so copying one copies no texts. translate gives back the key itself on a miss, and
 * roleName and nameOf rely on that to notice a missing row. current() picks a ready-made object by
 * the default QLocale on each call, so a changed default locale shows at the next lookup.
 */
#include "l10n/app_localizations.h"

#include "l10n/translation_table.h"

#include <QFile>
#include <QtGlobal>

namespace {
// The built-in table, read once at the first lookup and never changed after. A refused row is
// said in the log at start-up; the test of the table refuses to pass with one.
const TranslationTable& table()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // the others wait until it is filled.
    static const TranslationTable loaded = [] {
        const QString source = QStringLiteral(":/l10n/translations.tsv");
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            qCritical("translation table missing: every text shows as its key");
            return TranslationTable{};
        }
        // The path goes along only to name the source in error texts. Refused rows are logged, and
        // the rows that were read still serve.
        TranslationTable read = TranslationTable::parse(QString::fromUtf8(file.readAll()), source);
        for (const QString& error : std::as_const(read.errors))
            qCritical("translation table: %s", qUtf8Printable(error));
        return read;
    }();
    return loaded;
}

// Never gives nullptr: an unknown code gets the shared empty map, so callers use the pointer
// without a check. It stays valid because the table is static and const.
const QHash<QString, QString>* columnFor(const QString& code)
{
    static const QHash<QString, QString> none;
    const auto column = table().texts.constFind(code);
    return column == table().texts.constEnd() ? &none : &*column;
}

// The literal "km" only counts when the table has no language, as after a failed open; otherwise
// the first column decides.
QString fallbackCode()
{
    const QList<Language>& all = AppLocalizations::languages();
    return all.isEmpty() ? QStringLiteral("km") : all.first().code;
}

// The language whose code names the locale's language, else the first one; by enum so that a
// lookup costs no allocation.
int indexForLocale(const QLocale& locale)
{
    // Built in the order of languages(), so an index found here fits that list and the one in
    // current().
    static const QList<QLocale::Language> spoken = [] {
        QList<QLocale::Language> list;
        for (const Language& language : AppLocalizations::languages())
            list.append(QLocale::codeToLanguage(language.code));
        return list;
    }();
    const qsizetype at = spoken.indexOf(locale.language());
    // An unlisted language gives 0, and so does an empty list, so callers must make sure that an
    // entry 0 exists before using it.
    return at < 0 ? 0 : int(at);
}

QString codeForLocale(const QLocale& locale)
{
    const QList<Language>& all = AppLocalizations::languages();
    return all.isEmpty() ? fallbackCode() : all.at(indexForLocale(locale)).code;
}
} // namespace

const QList<Language>& AppLocalizations::languages()
{
    static const QList<Language> list = table().languageList();
    return list;
}

// m_code must stay declared before m_texts: members are initialised in that order, and columnFor
// needs the normalised code.
AppLocalizations::AppLocalizations(const QString& languageCode)
    : m_code(normalizeLanguageCode(languageCode)), m_texts(columnFor(m_code))
{ }

AppLocalizations::AppLocalizations(const QLocale& locale)
    : m_code(codeForLocale(locale)), m_texts(columnFor(m_code)) { }

QString AppLocalizations::normalizeLanguageCode(const QString& code)
{
    // languageList() stores aliases in lower case, so only the input needs lowering: "KH" becomes
    // "kh", matches an alias of "km" and returns "km".
    const QString lower = code.toLower();
    for (const Language& language : languages())
        if (language.code.toLower() == lower || language.aliases.contains(lower))
            return language.code;
    return fallbackCode();
}

QString AppLocalizations::translate(const QString& key) const
{
    const auto own = m_texts->constFind(key);
    if (own != m_texts->constEnd())
        return *own;
    // Found once and kept, which works because the table does not change after loading.
    static const QHash<QString, QString>* const first = columnFor(fallbackCode());
    const auto fallback = first->constFind(key);
    if (fallback != first->constEnd())
        return *fallback;
    return key;
}

QString AppLocalizations::roleName(const QString& role) const
{
    const QString key = role.trimmed().toLower();
    // " Cashier " is looked up as "cashier". On a miss translate returns that key, and the role
    // goes back with its own capitals and spaces.
    const QString text = translate(key);
    return text == key ? role : text;
}

QString AppLocalizations::nameOf(const Language& language) const
{
    const QString key = QStringLiteral("language_") + language.code;
    const QString name = translate(key);
    return name == key ? language.ownName : name;
}

QList<Language> AppLocalizations::reportLanguages()
{
    QList<Language> list;
    for (const Language& language : languages())
        if (language.printsReports)
            list.append(language);
    return list;
}

bool AppLocalizations::contains(const QString& key) const { return m_texts->contains(key); }

QStringList AppLocalizations::keys() const { return m_texts->keys(); }

const AppLocalizations& AppLocalizations::current()
{
    // One object per language in table order, so the locale's index selects directly and current()
    // can return a lasting reference.
    static const QList<AppLocalizations> each = [] {
        QList<AppLocalizations> list;
        for (const Language& language : languages())
            list.append(AppLocalizations(language.code));
        // Keeps at(0) valid when the table is empty; this object finds no texts and returns each
        // key.
        if (list.isEmpty())
            list.append(AppLocalizations(fallbackCode()));
        return list;
    }();
    return each.at(indexForLocale(QLocale()));
}

// text is taken by value, so filling in a table text leaves the table's own string unchanged.
QString AppLocalizations::fill(QString text, const QHash<QString, QString>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

QString tr(const QString& key) { return AppLocalizations::current().translate(key); }

QString translateRoleName(const QString& role) { return AppLocalizations::current().roleName(role); }
