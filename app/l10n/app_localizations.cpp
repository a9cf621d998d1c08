#include "l10n/app_localizations.h"

#include <QFile>
#include <QtGlobal>

namespace {
// The three columns of the table, read once at the first lookup and never changed after.
struct Table {
    QHash<QString, QString> km, en, zh;
};

// The table is tab-separated with a header line "key km en zh". A text never holds a tab; a
// line break inside a text is written as the two characters \n. An empty cell means the
// language has no text for the key.
Table loadTable()
{
    Table table;
    QFile file(QStringLiteral(":/l10n/translations.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("translation table missing: every text shows as its key");
        return table;
    }
    const QString all = QString::fromUtf8(file.readAll());
    const QList<QStringView> lines = QStringView(all).split(QLatin1Char('\n'));
    QHash<QString, QString>* columns[] = {&table.km, &table.en, &table.zh};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QList<QStringView> cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 4 || cells.at(0).isEmpty())
            continue;
        const QString key = cells.at(0).toString();
        for (int c = 0; c < 3; ++c) {
            if (cells.at(c + 1).isEmpty())
                continue;
            QString text = cells.at(c + 1).toString();
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            columns[c]->insert(key, text);
        }
    }
    return table;
}

const Table& table()
{
    static const Table loaded = loadTable();
    return loaded;
}

const QHash<QString, QString>* columnFor(const QString& code)
{
    if (code == QLatin1String("en"))
        return &table().en;
    if (code == QLatin1String("zh"))
        return &table().zh;
    return &table().km;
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
    const auto khmer = table().km.constFind(key);
    if (khmer != table().km.constEnd())
        return *khmer;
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
