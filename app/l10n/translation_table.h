#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

// One language of the table, as its own column describes it.
struct Language {
    QString code;               // the column's header: "km"
    QString ownName;            // its name in itself, as the chooser lists it: "ភាសាខ្មែរ"
    QString shortName;          // the chooser button's label: "ខ្មែរ"
    QString flag;               // the flag's SVG resource: ":/assets/icon/kh-flag-icon.svg"
    QString font;               // the font family its script is set in: "Noto Sans Khmer"; may be empty
    QStringList aliases;        // other spellings stored preferences hold, in lower case: "kh", "khmer"
    bool printsReports = false; // offered when a report is printed
};

// The translation table's text as read: a header line naming the key column and then one column
// per language ("key km en zh"), then one row per key. A row with another number of cells than
// the header is refused whole and named in `errors`, so a stray tab or a missing cell shows at
// once instead of shifting a text into another language's column.
//
// A language is its column: rows whose key starts with "@" describe the column they sit in
// instead of holding a text, so that adding a language is adding a column (and its flag and
// font files), nothing else:
//   @name     its own name                          ភាសាខ្មែរ | English | 中文
//   @short    the chooser button's short label      ខ្មែរ | EN | 中文
//   @flag     the flag's SVG resource path           :/assets/icon/kh-flag-icon.svg
//   @font     the font family of its script: the printed and shown texts fall back through the
//             languages' fonts in column order, so the first column's script wins on shared marks
//             (the build bundles a family's "<Family>-Regular.ttf"/"-Bold.ttf" where the system's
//             Noto folder has them)
//   @aliases  other spellings of it that stored preferences hold, separated by spaces
//   @reports  "yes" where the shift and sales reports are offered in it
// Its name as the other languages call it is the text of the key "language_<code>"; without
// that row, its own name stands.
// The first column is the fallback language: a text it lacks shows as its key, an unknown code
// means it. Descriptive rows are never texts: no lookup finds them.
struct TranslationTable {
    QStringList languages;                         // the header's language codes, in order
    QHash<QString, QHash<QString, QString>> texts; // language → key → text
    QHash<QString, QHash<QString, QString>> about; // "@name", "@flag", … → language → cell
    QStringList errors;                            // "<source> line N: …", one per refused line

    // The languages in column order, each described by its "@" rows.
    QList<Language> languageList() const;

    // Cells are tab-separated; a text never holds a tab and writes a line break as the two
    // characters \n. An empty cell means the language has no text for the key.
    static TranslationTable parse(QStringView tsv, const QString& source);
};
