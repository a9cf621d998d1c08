#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

// The translation table's text as read: a header line naming the key column and then one column
// per language ("key km en zh"), then one row per key. A row with another number of cells than
// the header is refused whole and named in `errors`, so a stray tab or a missing cell shows at
// once instead of shifting a text into another language's column.
struct TranslationTable {
    QStringList languages;                         // the header's language codes, in order
    QHash<QString, QHash<QString, QString>> texts; // language → key → text
    QStringList errors;                            // "<source> line N: …", one per refused line

    // Cells are tab-separated; a text never holds a tab and writes a line break as the two
    // characters \n. An empty cell means the language has no text for the key.
    static TranslationTable parse(QStringView tsv, const QString& source);
};
