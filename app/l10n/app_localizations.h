#pragma once

#include "l10n/translation_table.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// Texts of the screens and printed documents in the languages of the built-in table
// (":/l10n/translations.tsv"), looked up by key. The table's first language (Khmer) is the
// fallback for every missing text, and a key that no language holds comes back unchanged, so a
// lookup never fails.
class AppLocalizations {
public:
    // Any spelling of a language ("kh", "KM", "Khmer", "ch", "zh", "en", ...); see
    // normalizeLanguageCode.
    explicit AppLocalizations(const QString& languageCode = QString());
    // Only the locale's language is read: a locale of one of the table's languages gives that
    // language, every other locale the first one.
    explicit AppLocalizations(const QLocale& locale);

    // The table's languages in its column order ("km", "en", "zh"), each with its own name,
    // flag and font: every list or choice of languages iterates this.
    static const QList<Language>& languages();

    // A language's code, any case, or one of the older spellings its "@aliases" row lists, to
    // the table's code ("kh" → "km"); anything else is the first language's code.
    static QString normalizeLanguageCode(const QString& code);

    // One of the table's codes: "km", "en" or "zh".
    QString languageCode() const { return m_code; }

    // This language's text, else the first language's text, else the key itself. Placeholders such as
    // "{seconds}" are left in place (see fill).
    QString translate(const QString& key) const;

    // A role name from the back office in this language when the table has a row for it (the
    // name trimmed and in lower case is the key); otherwise the name exactly as received.
    QString roleName(const QString& role) const;

    // The language's name in this language: the text of "language_<code>", else its own name.
    QString nameOf(const Language& language) const;
    // The languages the shift and sales reports are offered in, in the table's order.
    static QList<Language> reportLanguages();

    // Whether this language's own column holds the key (no fallback).
    bool contains(const QString& key) const;
    // The keys this language's own column holds, in no particular order.
    QStringList keys() const;

    // The instance for the interface language, which follows the default QLocale that the root
    // view sets from the store's language.
    static const AppLocalizations& current();

    // Replaces every "{name}" in text by its value: fill(text, {{"seconds", "45"}}).
    static QString fill(QString text, const QHash<QString, QString>& values);

private:
    QString m_code;
    const QHash<QString, QString>* m_texts;
};

// The interface's text for a key (AppLocalizations::current().translate). Inside a QObject
// class QObject::tr hides this function: call it as ::tr(...) there.
QString tr(const QString& key);

// A back-office role name in the interface language; see AppLocalizations::roleName.
QString translateRoleName(const QString& role);
